// The object writers: records, count fields, block starts, end records, the debugger dialects,
// colours, and the binary image.
#include "richtext/writers.h"

#include <gtest/gtest.h>

#include <sstream>

#include "harness.h"
#include "output/outputs.h"

namespace anvil::test {

TEST(Writers, WorkedExampleOfAllThreeTexts) {
    Assembly ddt;
    ddt.Run(" org 100h\n mvi a,5\n hlt\n end 100h\n");
    EXPECT_EQ(ddt.Srec.Text(), "S10601003E05763F\r\nS9030100FB");
    EXPECT_EQ(ddt.Hex.Text(), ":030100003E057643\r\n:00010000FF");
    EXPECT_EQ(ddt.Sde.Text(), "S0100\r\n3E\r\n05\r\n76\r\n.\r\n");

    Assembly sde;
    sde.Engine.Writers.DebugTextKind = "sde";
    sde.Run(" org 100h\n mvi a,5\n hlt\n end 100h\n");
    EXPECT_EQ(sde.Sde.Text(), ".\r\n\r\nE0100\r\n3E\r\n05\r\n76\r\n.");
}

TEST(Writers, RunsCarryTheFieldColours) {
    Assembly a;
    a.Run(" org 100h\n mvi a,5\n dw 1234h\n");
    // S1 | 07 | 0100 | 3E 05 | 34 12 | checksum, CR LF
    const auto& s = a.Srec;
    EXPECT_EQ(s.Text().substr(0, 18), "S10701003E0534126E");
    EXPECT_EQ(s.ColorAt(0), colors::kRecordMark);
    EXPECT_EQ(s.ColorAt(2), colors::kCount);
    EXPECT_EQ(s.ColorAt(4), colors::kAddress);
    EXPECT_EQ(s.ColorAt(8), colors::kByte8);
    EXPECT_EQ(s.ColorAt(12), colors::kByte16);
    EXPECT_EQ(s.ColorAt(16), colors::kTypeAndChecksum);
    EXPECT_EQ(a.Hex.ColorAt(7), colors::kTypeAndChecksum);  // the record type
    EXPECT_EQ(a.Sde.ColorAt(0), colors::kRecordMark);
}

TEST(Writers, RecordsBreakAtSixteenByteBoundariesAndBlockStarts) {
    Assembly a;
    a.Run(
        " org 10Ah\n db 1,2,3,4,5,6,7,8,9,10\n org 11Fh\n dw 0BBAAh\n org 200h\n org 210h\n db 1\n ds 3\n db "
        "2\n");
    EXPECT_EQ(a.Hex.Text(),
              ":06010A00010203040506DA\r\n"  // 10A..10F: a short first record
              ":040110000708090AC9\r\n"      // 110..113
              ":01011F00AA35\r\n"            // the low byte of the word closes its record ...
              ":01012000BB23\r\n"            // ... and its high byte opens the next
              ":0102100001EC\r\n"            // two orgs in a row open no empty record
              ":0102140002E7\r\n"            // after ds a new record starts behind the reserved bytes
              ":0000000000");
    EXPECT_EQ(a.Srec.Text(),
              "S109010A010203040506D6\r\nS10701100708090AC5\r\nS104011FAA31\r\nS1040120BB1F\r\n"
              "S104021001E8\r\nS104021402E3\r\nS9030000FC");
    EXPECT_EQ(a.Sde.Text(),
              "S010A\r\n01\r\n02\r\n03\r\n04\r\n05\r\n06\r\n07\r\n08\r\n09\r\n0A\r\n"
              "S011F\r\nAA\r\nBB\r\nS0210\r\n01\r\nS0214\r\n02\r\n.\r\n");
    // The line break and mark of a record opened inside a word are one green run.
    const std::size_t split = a.Hex.Text().find("\r\n:01012000");
    EXPECT_EQ(a.Hex.ColorAt(split), colors::kRecordMark);
}

TEST(Writers, NothingEmittedGivesOnlyTheEndRecords) {
    Assembly a;
    a.Run("; nothing\n");
    EXPECT_EQ(a.Srec.Text(), "S9030000FC");
    EXPECT_EQ(a.Hex.Text(), ":0000000000");
    EXPECT_EQ(a.Sde.Text(), ".\r\n");
    std::ostringstream bin;
    WriteBinaryImage(a.Engine.MemoryImage.data(), a.Engine.LowestAddress, a.Engine.HighestAddress, bin);
    EXPECT_EQ(bin.str(), "");
}

TEST(Writers, BinaryImageFillsGapsWithZeros) {
    Assembly a;
    a.Run(" org 100h\n db 1\n ds 2\n db 2\n org 0FEh\n db 3\n");
    std::ostringstream bin;
    WriteBinaryImage(a.Engine.MemoryImage.data(), a.Engine.LowestAddress, a.Engine.HighestAddress, bin);
    EXPECT_EQ(bin.str(), std::string("\x03\x00\x01\x00\x00\x02", 6));
}

TEST(Writers, StopInTheFinalPassStillEndsTheTextsWithCompleteRecords) {
    int statements = 0;
    ModAnvil* engine = nullptr;
    Hooks hooks;
    hooks.Yield = [&] {  // Stop pressed while the second statement of the final pass is listed
        if (engine->PassNumber == 0 && ++statements == 2) engine->AbortRequested = true;
    };
    Assembly a(KitOpTable(), hooks);
    engine = &a.Engine;
    a.Run(" org 100h\n db 1,2\n db 3\n db 4\n");
    EXPECT_EQ(a.Result.Status, RunStatus::Stopped);
    EXPECT_EQ(a.Hex.Text(), ":020100000102FA\r\n:0000000000");
    EXPECT_EQ(a.Listing.Text().find("Statistics"), std::string::npos);
}

// The object texts are only ever appended to (so that a view may stream them into a file), and
// give the same text as the in-memory views; a terminal stop leaves the open record as it stood,
// without count and checksum.
TEST(Writers, TextsAreOnlyAppendedToAndATerminalStopLeavesTheOpenRecordAsItStood) {
    class AppendOnly final : public richtext::View {
      public:
        void Clear() override { Written.clear(); }
        std::size_t Length() const override { return Written.size(); }
        std::size_t InsertionPoint() const override { return Written.size(); }
        void SetInsertionPoint(std::size_t position) override { MovedBack |= position != Written.size(); }
        richtext::Rgb Color() const override { return Current; }
        void SetColor(richtext::Rgb c) override { Current = c; }
        void Insert(std::string_view piece) override { Written.append(piece); }
        std::string Written;
        richtext::Rgb Current;
        bool MovedBack = false;
    };
    const std::string source =
        " org 10Ah\n db 1,2,3,4,5,6,7,8,9,10\n dw 1234h\n org 11Fh\n dw 0BBAAh\n"
        " org 0FFF0h\n db 1\n org 0FFFEh\n db 1,2,3\n";
    Assembly expected;
    expected.Run(source);
    fileio::MemoryReader files;
    files.Files["OpTable.def"] = KitOpTable();
    files.Files["src.asm"] = source;
    richtext::Document listing;
    AppendOnly srec, hex, sde;
    ModAnvil engine({listing, srec, hex, sde}, files);
    engine.OpTablePath = "OpTable.def";
    engine.Assemble("src.asm");
    for (const AppendOnly* v : {&srec, &hex, &sde}) EXPECT_FALSE(v->MovedBack);
    EXPECT_EQ(srec.Written, expected.Srec.Text());
    EXPECT_EQ(hex.Written, expected.Hex.Text());
    EXPECT_EQ(sde.Written, expected.Sde.Text());
    EXPECT_EQ(hex.Written,
              ":06010A00010203040506DA\r\n:060110000708090A341281\r\n:01011F00AA35\r\n:01012000BB23\r\n"
              ":01FFF000010F\r\n:FFFE000102");
    EXPECT_EQ(srec.Written.substr(srec.Written.rfind('\n') + 1), "S1FFFE0102");
}

}  // namespace anvil::test

namespace anvil::test {

// The kinds of output, one of them written as its file holds it, the listing's tab stops and the
// summary line: what anvil-cli and the window share.
TEST(Outputs, KindsExtensionsTabStopsAndTheSummaryLine) {
    std::string extensions;
    for (OutputKind kind : kOutputKinds) extensions += std::string(Extension(kind)) + " ";
    EXPECT_EQ(extensions, "ls mx hex txt bin ");
    EXPECT_EQ(ListingTabStops(), richtext::TabStopsInM({0, 7, 21, 28, 35, 49, 56, 63, 70, 77}));
    EXPECT_EQ(ListingTabStops(4, 10), (std::vector<int>{0, 30, 90, 120, 150, 210, 240, 270, 300, 330}));

    OutputTexts texts;
    fileio::MemoryReader files;
    files.Files["OpTable.def"] = KitOpTable();
    files.Files["src.asm"] = " org 100h\n mvi a,5\n jmp nowhere\n ldir\n";
    ModAnvil engine(texts.EngineViews(), files);
    engine.OpTablePath = "OpTable.def";
    engine.Z80Enabled = false;
    EXPECT_EQ(engine.Assemble("src.asm").Status, RunStatus::Assembled);
    EXPECT_EQ(SummaryLine(engine), "1 errors, 1 warnings, lowest 0100, highest 0106, size 0007");

    const auto written = [&](OutputKind kind, TextFormat format) {
        std::ostringstream out;
        WriteOutput(out, kind, format, texts, engine);
        return out.str();
    };
    EXPECT_EQ(written(OutputKind::Binary, TextFormat::Rtf), std::string("\x3E\x05\xC3\x00\x00\xED\xB0", 7));
    EXPECT_EQ(written(OutputKind::IntelHex, TextFormat::Plain), texts.IntelHex.Text());
    EXPECT_EQ(written(OutputKind::DebugText, TextFormat::Plain), texts.DebugText.Text());
    EXPECT_EQ(written(OutputKind::SRecord, TextFormat::Plain), texts.SRecords.Text());
    const std::string rtf = written(OutputKind::Listing, TextFormat::Rtf);
    EXPECT_NE(rtf.find("\\tx840\\tx2520"), std::string::npos) << "the listing's stops: 7 and 21 times M";
    EXPECT_EQ(written(OutputKind::SRecord, TextFormat::Rtf).find("\\tx"), std::string::npos);

    // A source that emits nothing: the lowest address lies above the highest, the size is 0000.
    files.Files["src.asm"] = "x equ 5\n";
    engine.Assemble("src.asm");
    EXPECT_EQ(SummaryLine(engine), "0 errors, 0 warnings, lowest FFFF, highest 0000, size 0000");
    EXPECT_EQ(written(OutputKind::Binary, TextFormat::Plain), "");
}

}  // namespace anvil::test
