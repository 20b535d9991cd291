// Chisel page files: the first input byte chooses the page, the rest is its text. The run refuses
// exactly the texts the record reader refuses, with a message, and otherwise disassembles every
// opcode of every page without losing a byte.
#include <cstddef>
#include <cstdint>

#include "chisel_common.h"
#include "engine/output_forms.h"
#include "tables/opcode_pages.h"

namespace {

std::string EveryOpcode() {
    std::string bytes;
    auto add = [&](std::initializer_list<int> values) {
        for (int v : values) bytes.push_back(static_cast<char>(v));
    };
    for (int k = 0; k < 256; ++k) add({k, 0x12, 0x34});
    for (int k = 0; k < 256; ++k)
        add({0xCB, k, 0xED, k, 0x56, 0x78, 0xDD, k, 0x05, 0x9A, 0xFD, k, 0x83, 0xBC});
    for (int k = 0; k < 256; ++k) add({0xDD, 0xCB, 0x05, k, 0xFD, 0xCB, 0xFB, k});
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536) return -1;
    const int page = data[0] % 5;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const std::string kBytes = EveryOpcode();

    chisel::OpcodePages pages;
    pages.SetDefaults();
    const auto readError = chisel::ReadPageRecords(text, fuzz::kPageNames[page], pages.Page0);

    fuzz::Chisel c;
    c.Files.Files[std::string("pages/") + fuzz::kPageNames[page]] = text;
    const chisel::RunResult r = c.Run("in.bin", kBytes);
    if (readError) {
        FUZZ_CHECK(r == chisel::RunResult::PagesFailed,
                   "a faulty page ran: " + chisel::MessageText(*readError));
        FUZZ_CHECK(!c.Errors.empty(), "a refused page without a message");
        return 0;
    }
    FUZZ_CHECK(r == chisel::RunResult::Done, "a page the reader takes was refused: " + c.Errors);
    FUZZ_CHECK(chisel::BinaryDump(c.Engine) == kBytes, "the image holds other bytes than the input");
    FUZZ_CHECK(!c.Listing.Text().empty() && !c.Source.Text().empty(), "no listing");
    return 0;
}
