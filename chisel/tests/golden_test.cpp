// The worked example of the output forms (binary 3E 05 C3 00 01 at 0100) as golden files for the
// listing, source and hex views, with and without "Gen Ascii" and "ASM Compatable", plus the RTF
// form of a listing with a Z80 line. Set CHISEL_UPDATE_GOLDEN=1 to rewrite the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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
