// The worked example of the output forms (binary 3E 05 C3 00 01 at 0100) as golden files for the
// listing, source and hex views, with and without "Gen Ascii" and "ASM Compatable", plus the RTF
// form of a listing with a Z80 line. Set CHISEL_UPDATE_GOLDEN=1 to rewrite the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "engine/output_forms.h"
#include "test_support.h"

using namespace chisel;
using chisel::testing::Bench;
using chisel::testing::Bytes;

namespace {

void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::string path = chisel::testing::SourceDir() + "/chisel/tests/golden/" + name;
    if (std::getenv("CHISEL_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, chisel::testing::ReadDiskFile(path)) << "golden file " << name;
}

const std::string kWorkedExample = Bytes({0x3E, 0x05, 0xC3, 0x00, 0x01});

}  // namespace

TEST(ChiselGolden, WorkedExampleInEveryView) {
    const struct {
        const char* Stem;
        bool GenAscii, AsmComp;
    } variants[] = {{"example", false, true}, {"example_ascii", true, true}, {"example_noasm", false, false}};
    for (const auto& v : variants) {
        Bench b;
        b.Engine.Opt.AsciiColumn = v.GenAscii;
        b.Engine.Opt.AsmCompatible = v.AsmComp;
        ASSERT_EQ(b.RunBinary(kWorkedExample), RunResult::Done);
        ExpectGolden(std::string(v.Stem) + ".dls", ViewFile(b.Listing, ViewKind::Listing, TextFormat::Plain));
        ExpectGolden(std::string(v.Stem) + ".ds", ViewFile(b.Source, ViewKind::Source, TextFormat::Plain));
        ExpectGolden(std::string(v.Stem) + ".ddump", ViewFile(b.Hex, ViewKind::Hex, TextFormat::Plain));
    }
}

TEST(ChiselGolden, WorkedExampleTextAsTheDocumentShowsIt) {
    Bench b;
    b.RunBinary(kWorkedExample);
    EXPECT_EQ(b.Listing.Text(),
              "\t05\tB_05\tequ\t005H\r\n"
              "0100\t3E 05\tL_0100\tmvi\ta,B_05\r\n"
              "0102\tC3 0100\t\tjmp\tL_0100\r\n");
    EXPECT_EQ(b.Source.Text(), "B_05\tequ\t005H\r\nL_0100\tmvi\ta,B_05\r\n\tjmp\tL_0100\r\n");
    EXPECT_EQ(b.Hex.Text(), "\r\n0100 3E 05 C3 00 01");
}

// A prefixed instruction is blue in the RTF listing; the source and hex RTF carry no colour, and
// the plain text has none at all.
TEST(ChiselGolden, RtfFormsKeepFontTabsAndListingColours) {
    Bench b;
    b.RunBinary(Bytes({0x3E, 0x05, 0xDD, 0x7E, 0x05, 0xC3, 0x00, 0x01}));
    ExpectGolden("z80.dls.rtf", ViewFile(b.Listing, ViewKind::Listing, TextFormat::Rtf));
    ExpectGolden("z80.ds.rtf", ViewFile(b.Source, ViewKind::Source, TextFormat::Rtf));
    ExpectGolden("z80.ddump.rtf", ViewFile(b.Hex, ViewKind::Hex, TextFormat::Rtf));
    const std::string listingRtf = ViewFile(b.Listing, ViewKind::Listing, TextFormat::Rtf);
    EXPECT_NE(listingRtf.find("\\red0\\green0\\blue255"), std::string::npos);
    EXPECT_NE(listingRtf.find("\\tx0\\tx840\\tx2520\\tx3360"), std::string::npos);
    EXPECT_NE(listingRtf.find("Courier New"), std::string::npos);
    EXPECT_EQ(ViewFile(b.Listing, ViewKind::Listing, TextFormat::Plain), b.Listing.Text());
}

// A run starts from the same state whatever ran before it in the same engine: a run cut short by
// Stop, one with input faults, one whose operand table filled up, one that could not start. Its
// saved forms, summary, warnings and messages are those of a fresh engine.
TEST(ChiselRun, StartsFromTheSameStateWhateverRanBefore) {
    // The run compared: Z80 and 8080 lines, labels, EQUs, a relative jump.
    const std::string program =
        Bytes({0x3E, 0x05, 0xED, 0xB0, 0xC3, 0x00, 0x01, 0x18, 0xF7, 0xDD, 0x7E, 0x05, 0x00});
    std::string fullTable;  // 5,000 different lxi values: more than the operand table holds
    for (int i = 0; i < 5000; ++i) fullTable += Bytes({0x21, i & 0xFF, (i >> 8) & 0xFF});
    struct Before {
        const char* What;
        std::function<void(Bench&)> Run;
    };
    const Before befores[] = {
        {"a finished run ending on a Z80 line",
         [](Bench& b) {
             b.RunBinary(Bytes({0x00, 0xED, 0xB0}), "8000");
         }},
        {"a run with input faults",
         [](Bench& b) {
             b.Files.Files["bad.dump"] = "0100 3E 05 G1\r\n";
             b.Engine.Run("bad.dump");
         }},
        {"a run whose operand table filled up", [&](Bench& b) { b.RunBinary(fullTable, "0000"); }},
        {"a run stopped in pass 0 after a Z80 line",
         [&](Bench& b) {
             int calls = 0;
             b.Engine.Hooks.ProcessEvents = [&] {
                 if (b.Engine.CurrentPass == kOutputPass && ++calls == 3) b.Engine.StopRequested = true;
             };
             b.RunBinary(Bytes({0xED, 0xB0, 0xED, 0xB0, 0xED, 0xB0}) + fullTable, "0000");
             b.Engine.Hooks.ProcessEvents = nullptr;
         }},
        {"a run that could not start", [](Bench& b) { b.Engine.Run("missing.bin"); }},
    };
    for (const bool ascii : {false, true}) {
        Bench fresh;
        fresh.Engine.Opt.AsciiColumn = ascii;
        fresh.Engine.Opt.ListAllPasses = ascii;
        ASSERT_EQ(fresh.RunBinary(program), RunResult::Done);
        for (const Before& before : befores) {
            SCOPED_TRACE(before.What);
            Bench b;
            b.Engine.Opt = fresh.Engine.Opt;
            before.Run(b);
            b.Errors.clear();
            ASSERT_EQ(b.RunBinary(program), RunResult::Done);
            for (const TextFormat format : {TextFormat::Plain, TextFormat::Rtf}) {
                EXPECT_EQ(ViewFile(b.Listing, ViewKind::Listing, format),
                          ViewFile(fresh.Listing, ViewKind::Listing, format));
                EXPECT_EQ(ViewFile(b.Source, ViewKind::Source, format),
                          ViewFile(fresh.Source, ViewKind::Source, format));
                EXPECT_EQ(ViewFile(b.Hex, ViewKind::Hex, format), ViewFile(fresh.Hex, ViewKind::Hex, format));
            }
            EXPECT_EQ(b.Listing.Color(), fresh.Listing.Color());
            EXPECT_EQ(BinaryDump(b.Engine), BinaryDump(fresh.Engine));
            EXPECT_EQ(b.Engine.LowAddress, fresh.Engine.LowAddress);
            EXPECT_EQ(b.Engine.HighAddress, fresh.Engine.HighAddress);
            EXPECT_EQ(b.Engine.UsedSymbols(), fresh.Engine.UsedSymbols());
            EXPECT_TRUE(b.Engine.Warnings().empty());
            EXPECT_EQ(b.Engine.ProblemCount, 0);
            EXPECT_EQ(b.Errors, "");
            EXPECT_EQ(b.Engine.InstructionsDecoded, fresh.Engine.InstructionsDecoded);
            EXPECT_EQ(b.Engine.BytesRead, fresh.Engine.BytesRead);
        }
    }
}
