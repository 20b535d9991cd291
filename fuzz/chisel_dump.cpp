// Chisel dump input: whatever the text, the run ends, and the hex view it leaves, saved as a dump and
// read again, gives the same image and the same listing.
#include <cstddef>
#include <cstdint>

#include "chisel_common.h"
#include "engine/output_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return -1;
    fuzz::Chisel c;
    const chisel::RunResult r = c.Run("in.dump", std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(r == chisel::RunResult::Done, c.Errors);
    FUZZ_CHECK(c.Engine.LowAddress >= 0 && c.Engine.HighAddress <= 0xFFFF, "image bounds");
    const std::string image = chisel::BinaryDump(c.Engine);

    fuzz::Chisel again;
    const std::string saved = chisel::ViewFile(c.Hex, chisel::ViewKind::Hex, chisel::TextFormat::Plain);
    FUZZ_CHECK(again.Run("again.ddump", saved) == chisel::RunResult::Done, again.Errors);
    FUZZ_CHECK(chisel::BinaryDump(again.Engine) == image,
               "the saved dump reads back as other bytes:\n" + saved);
    FUZZ_CHECK(again.Listing.Text() == c.Listing.Text(), "the saved dump disassembles otherwise:\n" + saved);
    return 0;
}
