// The pass driver and the listing: passes, Stop, List All Passes, statistics, unreadable sources and
// stores outside the 64 KB image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "harness.h"

namespace anvil::test {

namespace {
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(Driver, PassesUntilNoNewSymbolThenTheFinalPass) {
    struct Case {
        const char* source;
        int passes;
    };
    const Case cases[] = {
        {" nop\n", 2},                           // pass 1 enters nothing: final pass next
        {"a nop\n jmp a\n", 3},                  // 1, 2, 0
        {"x equ y+1\ny equ z+1\nz equ 1\n", 5},  // one more pass per link of the chain
    };
    for (const Case& c : cases) {
        Assembly a;
        a.run(c.source);
        EXPECT_EQ(a.result.passes, c.passes) << c.source;
        EXPECT_EQ(a.result.status, RunStatus::Assembled);
    }
}

TEST(Driver, ListAllPassesListsEveryPassWithItsOwnCounts) {
    Assembly a;
    a.engine.chkAllPasses = true;
    a.run(" jmp later\nlater nop\n");
    const std::string& t = a.listing.Text();
    EXPECT_EQ(count(t, "----Statistics -----"), 3u);
    EXPECT_EQ(count(t, "----Unreferenced Symbol Table-----"), 3u);
    EXPECT_EQ(count(t, "\tNumber of Errors   \t1\r\n"), 1u);  // pass 1 only: the forward reference
    EXPECT_EQ(a.engine.ErrorCount, 0);                        // the final pass's count
}

TEST(Driver, StopInTheFirstPassRunsNoFinalPass) {
    ModAnvil* engine = nullptr;
    Hooks hooks;
    hooks.yield = [&] { engine->AbortRequested = true; };  // Stop pressed during the first statement
    Assembly a(KitOpTable(), hooks);
    engine = &a.engine;
    a.run(" org 100h\n nop\n");
    EXPECT_EQ(a.result.status, RunStatus::Stopped);
    EXPECT_EQ(a.result.passes, 1);
    EXPECT_EQ(a.listing.Text(), "");
    EXPECT_EQ(a.srec.Text(), "");
    EXPECT_EQ(a.hex.Text(), "");
    EXPECT_EQ(a.sde.Text(), "");
}

TEST(Driver, StatisticsOfASourceThatEmitsNothing) {
    Assembly a;
    a.run("; nothing\n");
    EXPECT_EQ(a.listing.Text(),
              "    \t\t; nothing\r\n"
              "\r\n----Statistics -----\r\n"
              "\tNumber of Errors   \t0\r\n"
              "\tNumber of Warnings \t0\r\n\r\n"
              "\tLowest Address  \t65535\tFFFF\r\n"
              "\tHighest Address \t0\t0000\r\n"
              "\tSize in Bytes   \t-65534\tFFFF0002\r\n"
              "\r\n----Symbol Table-----\r\n"
              "\r\n----Unreferenced Symbol Table-----\r\n");
}

TEST(Driver, ListingLineColours) {
    Assembly a;
    a.run(" org 100h\n mvi a,5 ;load\n ldir\n mov a,2(ix)\n mlt b\n db 1\n", false, false);
    const auto& d = a.listing;
    const std::string& t = d.Text();
    EXPECT_NE(t.find("0100\t3E05\t\tmvi\ta,5\t;load\r\n"), std::string::npos);
    auto colourOf = [&](const std::string& text) { return d.ColorAt(t.find(text)); };
    EXPECT_EQ(colourOf("3E05"), listing_colors::kPlain);
    EXPECT_EQ(colourOf(";load"), listing_colors::kComment);
    EXPECT_EQ(colourOf("EDB0"), listing_colors::kZ80);
    EXPECT_EQ(colourOf("\tldir"), listing_colors::kZ80);
    EXPECT_EQ(colourOf("DD7E02"), listing_colors::kZ80);
    EXPECT_EQ(colourOf("2(ix)"), listing_colors::kZ80);
    EXPECT_EQ(d.ColorAt(t.find("\tmov") + 1),
              listing_colors::kPlain);  // an 8080 mnemonic with an index operand
    EXPECT_EQ(colourOf("ED4C"), listing_colors::kZ180);
    EXPECT_EQ(colourOf("\tmlt"), listing_colors::kZ180);
    EXPECT_EQ(colourOf("01 "), listing_colors::kDirective);
    EXPECT_EQ(colourOf("\tdb"), listing_colors::kDirective);
    EXPECT_EQ(colourOf("-Z80 Warning - ldir"), listing_colors::kWarningLine);
    EXPECT_EQ(colourOf("-Z180 Warning - mlt"), listing_colors::kWarningLine);
}

TEST(Driver, UnreadableSourceIsReported) {
    Assembly a;
    a.files.Files.erase("src.asm");
    a.result = a.engine.Assemble("missing.asm");
    EXPECT_EQ(a.result.status, RunStatus::SourceUnreadable);
    EXPECT_EQ(a.result.message, "missing.asm: cannot read: No such file or directory");
}

namespace {
// What an assembly leaves behind: the four views, the image and its bounds, the symbols, the table.
struct Aftermath {
    std::string listing, srec, hex, sde;
    std::array<std::uint8_t, 65536> image;
    std::int32_t lowest, highest, entry, errors, warnings;
    std::vector<std::string> symbols, mnemonics;

    explicit Aftermath(const Assembly& a)
        : listing(a.listing.Text()),
          srec(a.srec.Text()),
          hex(a.hex.Text()),
          sde(a.sde.Text()),
          image(a.engine.MemoryImage),
          lowest(a.engine.LowestAddress),
          highest(a.engine.HighestAddress),
          entry(a.engine.EntryAddress),
          errors(a.engine.ErrorCount),
          warnings(a.engine.WarningCount) {
        for (const SymbolRecord& r : a.engine.SymbolTable)
            symbols.push_back(r.Name + "=" + std::to_string(r.Value));
        for (const OpRecord& r : a.engine.OpTable) mnemonics.push_back(r.Mnemonic);
    }
    bool operator==(const Aftermath&) const = default;
};
}  // namespace

// The table and the source are read before anything is cleared: an assembly that cannot start says
// why and leaves the views and the state of the last good one as they were.
TEST(Driver, AnAssemblyThatCannotStartLeavesTheLastOneAsItWas) {
    struct Case {
        const char* what;
        void (*spoil)(fileio::MemoryReader& files);
        RunStatus status;
        const char* message;
    };
    const Case cases[] = {
        {"no source", [](fileio::MemoryReader& f) { f.Files.erase("src.asm"); }, RunStatus::SourceUnreadable,
         "src.asm: cannot read: No such file or directory"},
        {"no table", [](fileio::MemoryReader& f) { f.Files.erase("OpTable.def"); }, RunStatus::NoOpTable,
         "OpTable.def: cannot read: No such file or directory"},
        {"a table field that is no number",
         [](fileio::MemoryReader& f) {
             f.Files["OpTable.def"] = "nop,0,0,blank,NO,8080\nmvi,x,0,data,NO,8080\n";
         },
         RunStatus::NoOpTable, "OpTable.def line 2: opcode \"x\" is not a number from 0 to 255"},
        {"no source and a table field that is no number",
         [](fileio::MemoryReader& f) {
             f.Files.erase("src.asm");
             f.Files["OpTable.def"] = "nop,0,0,blank,NO,8080\nmvi,x,0,data,NO,8080\n";
         },
         RunStatus::SourceUnreadable, "src.asm: cannot read: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assembly a;
        a.run(" org 100h\nstart: mvi a,5\n ldir\n jmp nowhere\n end start\n", false, false);
        ASSERT_EQ(a.result.status, RunStatus::Assembled);
        const Aftermath before(a);
        ASSERT_NE(before.symbols.front(), "=0");
        c.spoil(a.files);
        const RunResult r = a.engine.Assemble("src.asm");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.passes, 0);
        EXPECT_TRUE(Aftermath(a) == before);
    }
}

// The window's way: InitAssembly and the passes one by one. A table or a source that cannot be read
// changes nothing there either.
TEST(Driver, InitAssemblyAndAPassThatCannotReadChangeNothing) {
    Assembly a;
    a.run("here: db 1,2,3\n dw here\n", false, false);
    const Aftermath before(a);

    a.files.Files.erase("OpTable.def");
    std::string message;
    EXPECT_FALSE(a.engine.InitAssembly(&message));
    EXPECT_EQ(message, "OpTable.def: cannot read: No such file or directory");
    EXPECT_TRUE(Aftermath(a) == before);

    EXPECT_FALSE(a.engine.AssemblePass(0, "gone.asm"));
    EXPECT_TRUE(a.engine.SourceUnreadable);
    EXPECT_EQ(a.engine.SourceMessage, "gone.asm: cannot read: No such file or directory");
    EXPECT_TRUE(Aftermath(a) == before);

    a.engine.AssemblePass(0, "src.asm");
    EXPECT_FALSE(a.engine.SourceUnreadable);
    EXPECT_EQ(a.engine.SourceMessage, "");
}

TEST(Driver, StoresOutsideTheImageEndThePassWithAnError) {
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {" org 0FFFFh\n nop\n nop\n", "-  *** Terminal - Address outside 0000-FFFF ****  - 10000"},
        {" org 0FFFFh\n dw 1\n", "-  *** Terminal - Address outside 0000-FFFF ****  - 10000"},
        {" ds -2\n nop\n", "-  *** Terminal - Address outside 0000-FFFF ****  - -0002"},
        {" org 0FFF0h\n ds 20h\n db 1\n", "-  *** Terminal - Address outside 0000-FFFF ****  - 10010"},
        // A counter at the top of the 32-bit range: the last address of the store must not wrap.
        {" ds 2147483647\n nop\n",
         "-Value out of Range - 2147483647 - 2147483647|"
         "-  *** Terminal - Address outside 0000-FFFF ****  - 7FFFFFFF"},
        {" ds 2147483646\n dw 1\n",
         "-Value out of Range - 2147483646 - 2147483646|"
         "-  *** Terminal - Address outside 0000-FFFF ****  - 7FFFFFFF"},
        {" ds 2147483647\n dw 1\n",
         "-Value out of Range - 2147483647 - 2147483647|"
         "-  *** Terminal - Address outside 0000-FFFF ****  - 80000000"},
        {" ds 2147483647\n db 1,2\n",
         "-Value out of Range - 2147483647 - 2147483647|"
         "-  *** Terminal - Address outside 0000-FFFF ****  - 7FFFFFFF"},
        {" ds 2147483647\n text 'ab'\n",
         "-Value out of Range - 2147483647 - 2147483647|"
         "-  *** Terminal - Address outside 0000-FFFF ****  - 7FFFFFFF"},
        {" ds 2147483647\n jr $\n",
         "-Value out of Range - 2147483647 - 2147483647|-Value out of Range - $ - 2147483647|"
         "-  *** Terminal - Address outside 0000-FFFF ****  - 7FFFFFFF"},
        {" ds 2147483647\nhere nop\n",
         "-Value out of Range - 2147483647 - 2147483647|"
         "-  *** Terminal - Address outside 0000-FFFF ****  - 7FFFFFFF"},
        // The counter wraps around as a 32-bit value: past 7FFFFFFF it is negative.
        {" nop\n ds 2147483647\n nop\n",
         "-Value out of Range - 2147483647 - 2147483647|"
         "-  *** Terminal - Address outside 0000-FFFF ****  - -80000000"},
    };
    for (const Case& c : cases) {
        Assembly a;
        a.run(c.source);
        EXPECT_EQ(a.diagnostics(), c.error) << c.source;
        EXPECT_EQ(a.engine.ErrorCount, std::count(c.error, c.error + std::strlen(c.error), '|') + 1);
        EXPECT_LE(a.engine.HighestAddress, 0xFFFF);
    }
    Assembly last;
    last.run(" org 0FFFEh\n dw 1234h\n");  // the last word of memory is fine
    EXPECT_EQ(last.diagnostics(), "");
    EXPECT_EQ(last.bytes(), "34 12");
}

}  // namespace anvil::test

namespace anvil::test {

TEST(Driver, CounterLabelsFollowEveryPassAndReport) {
    std::vector<std::string> errors, warnings;
    auto name = [](richtext::Rgb c) {
        return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B);
    };
    Hooks hooks;
    hooks.errorsLabel = [&](const std::string& t, richtext::Rgb c) { errors.push_back(t + "@" + name(c)); };
    hooks.warningsLabel = [&](const std::string& t, richtext::Rgb c) {
        warnings.push_back(t + "@" + name(c));
    };
    Assembly a(KitOpTable(), hooks);
    a.run(" jmp nowhere\n ldir\n", false, false);
    // Two passes (nothing is entered); each starts at "0" in black; the final pass counts and shows.
    EXPECT_EQ(errors, (std::vector<std::string>{"0@0,0,0", "0@0,0,0", "1@160,0,0", "1@160,0,0"}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"0@0,0,0", "0@0,0,0", "1@80,80,0", "1@80,80,0"}));
}

}  // namespace anvil::test
