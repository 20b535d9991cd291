// The standalone decoder with the shipped page files: one instruction of every page, undefined
// opcodes, the number and label forms of the operands, and instructions cut short by the end of
// memory; and agreement with the engine's source view.
#include "engine/instruction_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "test_support.h"

using namespace chisel;

namespace {

OpcodePages ShippedPages() {
    OpcodePages pages;
    fileio::MemoryReader files;
    for (const char* name : {"Page0.ops", "PageCB.ops", "PageDD.ops", "PageED.ops", "PageFD.ops"})
        files.Files[std::string("pages/") + name] =
            chisel::testing::ReadDiskFile(chisel::testing::SourceDir() + "/chisel/tables/" + name);
    EXPECT_FALSE(LoadOpcodePages(pages, files, "pages").has_value());
    return pages;
}

const std::string kCut = "\t; incomplete instruction: the input ends inside it";

std::string Labels(std::uint16_t address) {
    return address == 0x0200 ? "START" : address == 0x0100 ? "HERE" : "";
}

}  // namespace

TEST(ChiselInstructionDecoder, OneInstructionOfEveryPage) {
    const OpcodePages pages = ShippedPages();
    const InstructionDecoder decoder(pages);
    const struct {
        std::vector<std::uint8_t> Bytes;  // memory from 0100 on; memory ends behind them
        std::string Text;                 // without the label lookup
        std::string Labelled;             // with it
        int Length;
        bool Truncated;
        bool Z80Only;
    } cases[] = {
        // Unprefixed.
        {{0x00}, "nop", "nop", 1, false, false},
        {{0x3E, 0x05}, "mvi\ta,005H", "mvi\ta,005H", 2, false, false},
        {{0xC3, 0x00, 0x02}, "jmp\t00200H", "jmp\tSTART", 3, false, false},
        {{0x21, 0x00, 0x02}, "lxi\th,00200H", "lxi\th,00200H", 3, false, false},  // data, never a label
        {{0x32, 0x34, 0x12}, "sta\t01234H", "sta\t01234H", 3, false, false},
        {{0x18, 0xFE}, "jr\t00100H", "jr\tHERE", 2, false, true},
        {{0x10, 0x05}, "djnz\t00107H", "djnz\t00107H", 2, false, true},
        {{0xD9}, "exx", "exx", 1, false, true},
        {{0xDB, 0x10}, "in\t010H", "in\t010H", 2, false, false},
        // CB, ED.
        {{0xCB, 0x7E}, "bit\t7,m", "bit\t7,m", 2, false, true},
        {{0xED, 0x43, 0x00, 0x02}, "sbcd\t00200H", "sbcd\tSTART", 4, false, true},
        {{0xED, 0x39, 0x12}, "out0\t012H,a", "out0\t012H,a", 3, false, true},
        // DD, FD: displacements as signed decimals.
        {{0xDD, 0x7E, 0x05}, "mov\ta,5(ix)", "mov\ta,5(ix)", 3, false, true},
        {{0xFD, 0x77, 0xFE}, "mov\t-2(iy),a", "mov\t-2(iy),a", 3, false, true},
        {{0xDD, 0x36, 0x02, 0x41}, "mvi\t2(ix),041H", "mvi\t2(ix),041H", 4, false, true},
        {{0xFD, 0x2A, 0x00, 0x02}, "liyd\t00200H", "liyd\tSTART", 4, false, true},
        // DD CB, FD CB.
        {{0xDD, 0xCB, 0x05, 0x06}, "rlcr\t5(ix)", "rlcr\t5(ix)", 4, false, true},
        {{0xFD, 0xCB, 0x80, 0x7E}, "bit\t7,-128(iy)", "bit\t7,-128(iy)", 4, false, true},
        // Undefined opcodes: the page files' data forms.
        {{0xED, 0x77}, "db\t0EDH,077H", "db\t0EDH,077H", 2, false, true},
        {{0xDD, 0x00}, "db\t0DDH,000H", "db\t0DDH,000H", 2, false, true},
        // Cut short by the end of memory: the bytes that exist as data.
        {{0xC3, 0x00}, "db\t0C3H,000H" + kCut, "db\t0C3H,000H" + kCut, 2, true, false},
        {{0xDD}, "db\t0DDH" + kCut, "db\t0DDH" + kCut, 1, true, true},
        {{0xFD, 0xCB, 0x05}, "db\t0FDH,0CBH,005H" + kCut, "db\t0FDH,0CBH,005H" + kCut, 3, true, true},
        {{0xED, 0x43, 0x34}, "db\t0EDH,043H,034H" + kCut, "db\t0EDH,043H,034H" + kCut, 3, true, true},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> memory(0x100, 0xFF);
        memory.insert(memory.end(), c.Bytes.begin(), c.Bytes.end());
        const DecodedInstruction in = decoder.Decode(0x0100, memory);
        EXPECT_EQ(in.Text(), c.Text);
        EXPECT_EQ(decoder.Decode(0x0100, memory, Labels).Text(), c.Labelled);
        EXPECT_EQ(in.Address, 0x0100u);
        EXPECT_EQ(in.Length, c.Length) << c.Text;
        EXPECT_EQ(in.Bytes, std::vector<std::uint8_t>(c.Bytes.begin(), c.Bytes.begin() + c.Length)) << c.Text;
        EXPECT_EQ(in.Truncated, c.Truncated) << c.Text;
        EXPECT_EQ(in.Z80Only, c.Z80Only) << c.Text;
    }
}

TEST(ChiselInstructionDecoder, ReaderWrapsOrEndsAsTheCallerSays) {
    const OpcodePages pages = ShippedPages();
    const InstructionDecoder decoder(pages);
    std::vector<std::uint8_t> ram(0x10000, 0);
    ram[0xFFFF] = 0xC3;
    ram[0x0000] = 0x34;
    ram[0x0001] = 0x12;
    const MemoryReader wrapping = [&](std::uint32_t a) -> std::optional<std::uint8_t> {
        return ram[a & 0xFFFF];
    };
    const DecodedInstruction jmp = decoder.Decode(0xFFFF, wrapping);
    EXPECT_EQ(jmp.Text(), "jmp\t01234H");
    EXPECT_EQ(jmp.Bytes, (std::vector<std::uint8_t>{0xC3, 0x34, 0x12}));
    const DecodedInstruction cut = decoder.Decode(0xFFFF, ram);  // a span ends at FFFF
    EXPECT_TRUE(cut.Truncated);
    EXPECT_EQ(cut.Text(), "db\t0C3H" + kCut);
    const DecodedInstruction none = decoder.Decode(0x10000, ram);
    EXPECT_EQ(none.Length, 0);
    EXPECT_TRUE(none.Bytes.empty());
    EXPECT_EQ(none.Text(), "");
    // A relative jump below zero and past FFFF: numbers the assembler reads back, never a label.
    const std::uint8_t low[] = {0x18, 0x80};
    EXPECT_EQ(decoder.Decode(0, low, [](std::uint16_t) { return std::string("X"); }).Text(), "jr\t-0007EH");
}

// The decoder's text is the source view's line with every symbol replaced by its EQU value: run
// the engine with the 8-bit and 16-bit EQU blocks and substitute.
TEST(ChiselInstructionDecoder, AgreesWithTheSourceView) {
    const OpcodePages pages = ShippedPages();
    const InstructionDecoder decoder(pages);
    std::vector<std::uint8_t> code;
    for (int b = 0; b < 256; ++b)
        for (const std::vector<int>& prefix :
             {std::vector<int>{}, {0xCB}, {0xDD}, {0xED}, {0xFD}, {0xDD, 0xCB, 0x11}, {0xFD, 0xCB, 0xF0}}) {
            for (int p : prefix) code.push_back(static_cast<std::uint8_t>(p));
            code.push_back(static_cast<std::uint8_t>(b));
            for (int operand : {0x23, 0x01, 0x45})
                code.push_back(static_cast<std::uint8_t>(operand));  // enough for any operand
        }
    chisel::testing::Bench bench;
    bench.Engine.Opt.Write8BitEqus = false;   // values as &H.. constants, no EQU lines
    bench.Engine.Opt.Write16BitEqus = false;  // addresses as L_ labels only where they are code
    bench.RunBinary(std::string(code.begin(), code.end()), "0000");
    ASSERT_TRUE(bench.Errors.empty()) << bench.Errors;

    const std::string& source = bench.Source.Text();
    std::vector<std::uint8_t> memory(code);
    std::uint32_t address = 0;
    std::size_t at = 0;
    while (address < memory.size()) {
        const std::size_t end = source.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = source.substr(at, end - at);
        at = end + 2;
        // The source line: an optional code label, a tab, the instruction.
        line = line.substr(line.find('\t') + 1);
        const DecodedInstruction in =
            decoder.Decode(address, memory, [](std::uint16_t a) { return "L_" + Hex4(a); });
        ASSERT_GT(in.Length, 0);
        // The engine writes a value as &H.. (-&H.. below zero); the decoder as the EQU form, and
        // an address that is a code label in the run as its label.
        std::string expected = in.Text();
        std::string got;
        for (std::size_t i = 0; i < line.size();) {
            if (line.compare(i, 3, "-&H") == 0 || line.compare(i, 2, "&H") == 0) {
                const bool below = line[i] == '-';
                i += below ? 3 : 2;
                std::string digits;
                while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])))
                    digits += line[i++];
                got += (below ? "-0" : "0") + digits + "H";
            } else {
                got += line[i++];
            }
        }
        if (got != expected) {
            // The decoder names every address, the run only code labels: compare by value.
            for (std::size_t p; (p = expected.find("L_")) != std::string::npos;)
                expected.replace(p, 6, "0" + expected.substr(p + 2, 4) + "H");
            for (std::size_t p; (p = got.find("L_")) != std::string::npos;)
                got.replace(p, 6, "0" + got.substr(p + 2, 4) + "H");
        }
        ASSERT_EQ(got, expected) << "at " << Hex4(address);
        address += static_cast<std::uint32_t>(in.Length);
    }
}
