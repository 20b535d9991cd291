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
    FUZZ_CHECK(r == chisel::RunResult::Done, c.errors);
    FUZZ_CHECK(c.engine.LowAddress >= 0 && c.engine.HighAddress <= 0xFFFF, "image bounds");
    const std::string image = chisel::BinaryDump(c.engine);

    fuzz::Chisel again;
    const std::string saved = chisel::ViewFile(c.hex, chisel::ViewKind::Hex, chisel::TextFormat::Plain);
    FUZZ_CHECK(again.Run("again.ddump", saved) == chisel::RunResult::Done, again.errors);
    FUZZ_CHECK(chisel::BinaryDump(again.engine) == image,
               "the saved dump reads back as other bytes:\n" + saved);
    FUZZ_CHECK(again.listing.Text() == c.listing.Text(), "the saved dump disassembles otherwise:\n" + saved);
    return 0;
}
