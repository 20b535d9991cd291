// Chisel binary input: the disassembled source, with an org line in front, assembles with Anvil back
// to the very input bytes.
//
// The one form no page entry gives back is an undocumented indexed bit form whose last byte names a
// register (DD CB d op or FD CB d op with op's low bits other than 6): page CB prints it as the plain
// register form. Such last bytes are turned into the memory form first, which keeps every instruction
// boundary where it was.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "anvil_common.h"
#include "chisel_common.h"
#include "engine/output_forms.h"
#include "tables/text_helpers.h"

namespace {

void MapRegisterBitForms(const std::string& listing, std::string& bytes) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 10 || line[4] != '\t') continue;
        const std::string head = line.substr(5, 5);
        if (head != "DDCB " && head != "FDCB ") continue;
        const std::size_t opAt = std::size_t(chisel::HexValue(line.substr(0, 4))) + 3 - 0x0100;
        if (opAt >= bytes.size()) continue;  // cut short by the end
        auto& op = reinterpret_cast<unsigned char&>(bytes[opAt]);
        if ((op & 7) != 6) {
            op = static_cast<unsigned char>((op & 0xF8) | 6);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The symbol table holds 4,097 operand values; a few kilobytes never fill it.
    if (size > 2048) return -1;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        fuzz::Chisel first;
        first.Run("in.bin", bytes);
        MapRegisterBitForms(first.Listing.Text(), bytes);
    }
    fuzz::Chisel c;
    const chisel::RunResult r = c.Run("in.bin", bytes);
    if (size == 0) {
        FUZZ_CHECK(r == chisel::RunResult::NoInput || r == chisel::RunResult::Done, c.Errors);
        return 0;
    }
    FUZZ_CHECK(r == chisel::RunResult::Done, c.Errors);
    FUZZ_CHECK(c.Errors.empty(), c.Errors);
    FUZZ_CHECK(chisel::BinaryDump(c.Engine) == bytes, "the image holds other bytes than the input");
    if (c.Engine.UnrecordedValues != 0) return 0;

    static const std::string kOpTable = fuzz::ReadFile(fuzz::SourcePath("anvil/OpTable.def"));
    fuzz::Assembly a(kOpTable, " org 0100h\r\n" + c.Source.Text());
    FUZZ_CHECK(a.Result.Status == anvil::RunStatus::Assembled, a.Result.Message);
    FUZZ_CHECK(a.Engine.ErrorCount == 0 && a.Engine.WarningCount == 0,
               "Anvil complains:\n" + a.Listing.Text());
    FUZZ_CHECK(a.Engine.LowestAddress == 0x0100 && a.Engine.HighestAddress == 0x0100 + std::int32_t(size) - 1,
               "the assembly covers " + fuzz::Hex(a.Engine.LowestAddress) + "-" +
                   fuzz::Hex(a.Engine.HighestAddress));
    const std::string back(reinterpret_cast<const char*>(a.Engine.MemoryImage.data()) + 0x0100, size);
    FUZZ_CHECK(back == bytes, "the source assembles to other bytes:\n" + c.Source.Text());
    fuzz::CheckObjectTexts(a);
    return 0;
}
