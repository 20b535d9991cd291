// Input loading: binary and dump readers, the image and its bounds, the hex view as it is fed,
// and the faults that end the input of a pass.
#include <gtest/gtest.h>

#include "engine/output_forms.h"
#include "tables/text_helpers.h"
#include "test_support.h"

using namespace chisel;
using chisel::testing::Bench;
using chisel::testing::Bytes;

namespace {
// A dump data line: the address and sixteen bytes from `first` upwards, as the hex view writes them.
std::string DataLine(int address, int first) {
    std::string line = Hex4(address);
    for (int i = 0; i < 16; ++i) line += " " + Hex2((first + i) & 0xFF);
    return line;
}

std::string Nops(int n) {
    return std::string(static_cast<std::size_t>(n), '\0');
}
}  // namespace

TEST(ChiselInput, KindFollowsTheEndOfTheName) {
    const struct {
        const char* Name;
        InputKind Kind;
    } cases[] = {{"PROG.COM", InputKind::Bin},   {"prog.bin", InputKind::Bin}, {"notes.txt", InputKind::Bin},
                 {"data.DUMP", InputKind::Dump}, {"x.ddump", InputKind::Dump}, {"dump", InputKind::Bin},
                 {"a.dump.bin", InputKind::Bin}};
    for (const auto& c : cases) EXPECT_EQ(InputKindFor(c.Name), c.Kind) << c.Name;
}

TEST(ChiselInput, BinaryBytesTakeAddressesFromTheOffset) {
    Bench b;
    b.RunBinary(Bytes({0x00, 0x00, 0x00}));
    EXPECT_EQ(b.Engine.LowAddress, 0x0100);
    EXPECT_EQ(b.Engine.HighAddress, 0x0102);
    EXPECT_EQ(b.Engine.ByteAddress, 0x0102);
}

TEST(ChiselInput, HexViewOfBinaryStartsWithEmptyLineAndHoldsSixteenBytesALine) {
    Bench b;
    std::string bytes;
    for (int i = 0; i < 17; ++i) bytes.push_back(static_cast<char>(i == 16 ? 0x10 : 0));
    b.RunBinary(bytes);
    EXPECT_EQ(b.Hex.Text(), "\r\n0100 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n0110 10");
}

TEST(ChiselInput, EmptyBinaryReadsNothing) {
    Bench b;
    EXPECT_EQ(b.RunBinary(""), RunResult::Done);
    EXPECT_EQ(b.Engine.LowAddress, 0xFFFF);
    EXPECT_EQ(b.Engine.HighAddress, 0);
    EXPECT_EQ(b.Listing.Text(), "");
    EXPECT_EQ(b.Hex.Text(), "");
    EXPECT_EQ(BinaryDump(b.Engine), "");
}

TEST(ChiselInput, DumpLinesSetTheirOwnAddressesAndShortLinesAreSkipped) {
    Bench b;
    const std::string shortLine = DataLine(0x0300, 0).substr(0, 51);
    b.Files.Files["x.dump"] = "Memory dump\r\n" + shortLine + "\r\n" + DataLine(0x0200, 0) +
                              " ................\r\n\r\n" + DataLine(0x0100, 0x10) + "\r\n";
    b.Engine.OffsetText = "4000";  // ignored by a dump
    EXPECT_EQ(b.Engine.Run("x.dump"), RunResult::Done);
    EXPECT_EQ(b.Errors, "");
    EXPECT_EQ(b.Engine.LowAddress, 0x0100);
    EXPECT_EQ(b.Engine.HighAddress, 0x020F);
    EXPECT_EQ(b.Hex.Text(), DataLine(0x0200, 0) + " ................\r\n" + DataLine(0x0100, 0x10) + "\r\n");
    // Decoded in line order: the first instruction is the nop at 0200.
    const std::string& t = b.Listing.Text();
    EXPECT_EQ(t.substr(t.find("\n0") + 1, 13), "0200\t00 \t\tnop");
}

TEST(ChiselInput, DumpBytesKeepTheirLetterCase) {
    Bench b;
    std::string line = "0100 3e 0a";
    for (int i = 0; i < 14; ++i) line += " 00";
    b.Files.Files["x.ddump"] = line + "\r\n";
    b.Engine.Run("x.ddump");
    EXPECT_NE(b.Listing.Text().find("0100\t3e 0a\t\tmvi\ta,B_0a\r\n"), std::string::npos) << b.Listing.Text();
    EXPECT_EQ(b.Engine.LoadedImage[0x0100], 0x3E);
}

TEST(ChiselInput, SavedDumpOfABinaryReproducesTheListing) {
    std::string bytes;
    for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    Bench fromBinary;
    fromBinary.RunBinary(bytes);
    Bench fromDump;
    fromDump.Files.Files["again.ddump"] = ViewFile(fromBinary.Hex, ViewKind::Hex, TextFormat::Plain);
    fromDump.Engine.Run("again.ddump");
    EXPECT_EQ(fromDump.Listing.Text(), fromBinary.Listing.Text());
    EXPECT_EQ(BinaryDump(fromDump.Engine), bytes);
}

TEST(ChiselInput, BinaryDumpOfADumpFillsGapsWithZeros) {
    Bench b;
    b.Files.Files["x.dump"] = DataLine(0x0100, 1) + "\r\n" + DataLine(0x0120, 1) + "\r\n";
    b.Engine.Run("x.dump");
    const std::string image = BinaryDump(b.Engine);
    ASSERT_EQ(image.size(), 48u);
    EXPECT_EQ(image[0], 1);
    EXPECT_EQ(image.substr(16, 16), Nops(16));
    EXPECT_EQ(image[47], 16);
}

// Faults that the format leaves open end the input of the pass with one message per run; what was
// read before stays decoded.
TEST(ChiselInput, DumpFaultsEndTheInputWithAMessage) {
    std::string badField = DataLine(0x0110, 0);
    badField.replace(5 + 3 * 3, 2, "G1");
    std::string wideField = "0110 1FF";
    for (int i = 0; i < 15; ++i) wideField += " 00";
    const struct {
        const char* Name;
        std::string SecondLine;
        std::string Message;
        int HighAddress;
    } cases[] = {
        {"few fields", "0110 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0000000000000",
         "x.dump, line 2: a data line needs an address and sixteen byte fields, this one has 16 fields; the "
         "input ends here",
         0x010F},
        {"not hexadecimal", badField,
         "x.dump, line 2: byte field 4 \"G1\" is not a hexadecimal byte 00 to FF; the input ends here",
         0x0112},
        {"above FF", wideField,
         "x.dump, line 2: byte field 1 \"1FF\" is not a hexadecimal byte 00 to FF; the input ends here",
         0x010F},
        {"passes FFFF", DataLine(0xFFF8, 0),
         "x.dump, line 2: byte field 9 would lie above address FFFF; the input ends here", 0xFFFF},
    };
    for (const auto& c : cases) {
        Bench b;
        b.Files.Files["x.dump"] =
            DataLine(0x0100, 0) + "\r\n" + c.SecondLine + "\r\n" + DataLine(0x0200, 0) + "\r\n";
        b.Engine.Run("x.dump");
        EXPECT_EQ(b.Errors, c.Message + "\n") << c.Name;
        EXPECT_EQ(b.Engine.HighAddress, c.HighAddress) << c.Name;
        EXPECT_EQ(b.Engine.ProblemCount, 1) << c.Name;
        EXPECT_NE(b.Listing.Text().find("0100\t00 \t\tnop"), std::string::npos) << c.Name;
    }
}

TEST(ChiselInput, BinaryBytesAboveFFFFAreNotRead) {
    Bench b;
    b.RunBinary(Bytes({0x00, 0x00, 0x3E, 0x05}), "FFFE");
    EXPECT_EQ(b.Errors,
              "in.bin: byte 2 of the file would lie above address FFFF; the input ends before it (2 bytes "
              "not read)\n");
    EXPECT_EQ(b.Engine.HighAddress, 0xFFFF);
    EXPECT_EQ(b.Engine.LoadedImage[0], 0);  // nothing wrapped round to 0000
    EXPECT_EQ(BinaryDump(b.Engine), Bytes({0, 0}));
}

// Pass 2 takes the input as read before the run; passes 1 and 0 read it afresh. A pass that cannot
// read it produces nothing and the next pass tries again.
TEST(ChiselInput, PassThatCannotReadTheInputIsEmptyAndTheNextTriesAgain) {
    struct FailingSecondRead : fileio::Reader {
        fileio::MemoryReader Inner;
        mutable int InputReads = 0;
        fileio::ReadResult Read(const std::string& path) const override {
            if (path == "in.bin" && ++InputReads == 2) return {{}, "Permission denied"};
            return Inner.Read(path);
        }
    } files;
    Bench shipped;
    files.Inner.Files = shipped.Files.Files;
    files.Inner.Files["in.bin"] = Bytes({0xC3, 0x00, 0x01});
    richtext::Document listing, source, hex;
    Disassembler engine(files, listing, source, hex);
    engine.PageFolder = "pages";
    std::string errors;
    engine.Hooks.ShowError = [&](const Message& m) { errors += MessageText(m) + "\n"; };
    EXPECT_EQ(engine.Run("in.bin"), RunResult::Done);
    EXPECT_EQ(files.InputReads, 3);
    EXPECT_EQ(errors, "in.bin: cannot read: Permission denied\n");
    // Pass 2 recorded the jump target, pass 1 could not mark it as a code label: it stays an EQU.
    EXPECT_EQ(source.Text(), "L_0100\tequ\t00100H\r\n\tjmp\tL_0100\r\n");
}

// The input and the page files are read before anything changes: a run that cannot start says why and
// leaves the views, the image, the symbols and the pages of the last run as they were.
TEST(ChiselInput, ARunThatCannotStartLeavesTheLastOneAsItWas) {
    struct Aftermath {
        std::string Listing, Source, Hex;
        std::vector<std::uint8_t> Image;
        std::int32_t Low, High;
        std::vector<std::string> Symbols;
        OpcodePages Pages;
        explicit Aftermath(Bench& b)
            : Listing(b.Listing.Text()),
              Source(b.Source.Text()),
              Hex(b.Hex.Text()),
              Image(b.Engine.LoadedImage),
              Low(b.Engine.LowAddress),
              High(b.Engine.HighAddress),
              Pages(b.Engine.Pages) {
            for (const OperandSymbol& s : b.Engine.OperandSymbols) Symbols.push_back(s.ValueText);
        }
        bool operator==(const Aftermath& o) const {
            return Listing == o.Listing && Source == o.Source && Hex == o.Hex && Image == o.Image &&
                   Low == o.Low && High == o.High && Symbols == o.Symbols && Pages.Page0 == o.Pages.Page0 &&
                   Pages.PageCB == o.Pages.PageCB && Pages.PageDD == o.Pages.PageDD &&
                   Pages.PageED == o.Pages.PageED && Pages.PageFD == o.Pages.PageFD;
        }
    };
    const struct {
        const char* What;
        const char* Input;  // the run's input; "in.bin" holds the bytes
        const char* Page;   // a page file to spoil, with its new text ("" removes it)
        const char* Text;
        RunResult Result;
        const char* Error;
    } cases[] = {
        {"no input", "gone.bin", nullptr, nullptr, RunResult::NoInput,
         "gone.bin: cannot read: No such file or directory\n"},
        {"no dump input", "gone.dump", nullptr, nullptr, RunResult::NoInput,
         "gone.dump: cannot read: No such file or directory\n"},
        {"no page file", "in.bin", "pages/PageED.ops", "", RunResult::PagesFailed,
         "pages/PageED.ops: cannot read: No such file or directory\n"},
        {"a malformed page file after good ones", "in.bin", "pages/PageCB.ops", "00,rlc,b\n",
         RunResult::PagesFailed, "pages/PageCB.ops: record 1 (line 1) has 3 of its four fields\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Bench b;
        ASSERT_EQ(b.RunBinary(Bytes({0x3E, 0x05, 0xC3, 0x00, 0x01, 0xED, 0xB0})), RunResult::Done);
        const Aftermath before(b);
        ASSERT_FALSE(before.Symbols.empty());
        if (c.Page && *c.Text)
            b.Files.Files[c.Page] = c.Text;
        else if (c.Page)
            b.Files.Files.erase(c.Page);
        b.Errors.clear();
        EXPECT_EQ(b.Engine.Run(c.Input), c.Result);
        EXPECT_EQ(b.Errors, c.Error);
        EXPECT_EQ(b.Engine.ProblemCount, 1);
        EXPECT_TRUE(Aftermath(b) == before);
    }
}

namespace {
// Unprefixed instructions of one, two and three bytes, a prefixed one, then nops: long enough
// for the readers' fast way through a binary input and its end.
const std::string kMixedProgram =
    Bytes({0x3E, 0x05, 0x00, 0xC3, 0x00, 0x01, 0x21, 0x34, 0x12, 0x18, 0xFE, 0xED, 0xB0}) +
    std::string(20, '\0');
const std::vector<int> kMixedEnds = {2,  3,  6,  9,  11, 13, 14, 15, 16, 17, 18, 19, 20,
                                     21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};

// The hex view of the first `count` bytes of a binary input at 0100.
std::string HexViewOf(const std::string& bytes, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i % 16 == 0) text += "\r\n" + Hex4(0x0100 + i);
        text += " " + Hex2(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]));
    }
    return text;
}
}  // namespace

// A window looks at the engine at every yield: by then the position, the bounds, the image and the
// hex view take in every byte of the instructions decoded so far, and no byte behind them.
TEST(ChiselInput, ReaderStateIsCurrentAtEveryYield) {
    Bench b;
    std::vector<int> ends[3];
    b.Engine.Hooks.ProcessEvents = [&] {
        Disassembler& e = b.Engine;
        const int end = e.NextByteAddress - 0x0100;
        if (end == 0 || (!ends[e.CurrentPass].empty() && ends[e.CurrentPass].back() == end)) return;
        ends[e.CurrentPass].push_back(end);
        EXPECT_EQ(e.ByteAddress, e.NextByteAddress - 1);
        EXPECT_EQ(e.LoadedImage[static_cast<std::size_t>(e.ByteAddress)],
                  static_cast<unsigned char>(kMixedProgram[static_cast<std::size_t>(end - 1)]));
        if (e.CurrentPass == kCollectPass) {
            EXPECT_EQ(e.HighAddress, e.ByteAddress);
            EXPECT_EQ(e.LoadedImage[static_cast<std::size_t>(e.NextByteAddress)], 0) << "read too early";
        }
        if (e.CurrentPass == kOutputPass) {
            EXPECT_EQ(b.Hex.Text(), HexViewOf(kMixedProgram, end)) << end;
        }
    };
    b.RunBinary(kMixedProgram);
    for (int pass : {kCollectPass, kMarkPass, kOutputPass}) EXPECT_EQ(ends[pass], kMixedEnds) << pass;
    EXPECT_EQ(b.Hex.Text(), HexViewOf(kMixedProgram, 33));
}

TEST(ChiselInput, StopBetweenInstructionsLeavesTheBytesBehindUnread) {
    Bench b;
    int yields = 0;
    b.Engine.Hooks.ProcessEvents = [&] {
        if (++yields == 4) b.Engine.StopRequested = true;
    };
    EXPECT_EQ(b.RunBinary(kMixedProgram), RunResult::Stopped);
    EXPECT_EQ(b.Engine.HighAddress, 0x0108);  // the end of the fourth instruction
    EXPECT_EQ(BinaryDump(b.Engine), kMixedProgram.substr(0, 9));
    EXPECT_EQ(b.Engine.UsedSymbols(), 3);  // B_05, L_0100 and W_1234
}
