// The pass driver and the listing: passes, Stop, List All Passes, statistics, unreadable sources and
// stores outside the 64 KB image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "harness.h"

namespace anvil::test {

namespace {
// Counts the occurrences of what in text. Each search restarts one character past the last hit, so
// overlapping matches count too, and a text without the string gives 0.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

// A pass is repeated as long as it enters a new symbol, and then one final pass follows. In the
// equate chain, pass 1 can enter only z, pass 2 enters y, pass 3 enters x and pass 4 enters
// nothing, so pass 5 is the final one.
TEST(Driver, PassesUntilNoNewSymbolThenTheFinalPass) {
    struct Case {
        const char* Source;
        int Passes;
    };
    const Case cases[] = {
        {" nop\n", 2},                           // pass 1 enters nothing: final pass next
        {"a nop\n jmp a\n", 3},                  // 1, 2, 0
        {"x equ y+1\ny equ z+1\nz equ 1\n", 5},  // one more pass per link of the chain
    };
    for (const Case& c : cases) {
        Assembly a;
        a.Run(c.Source);
        EXPECT_EQ(a.Result.Passes, c.Passes) << c.Source;
        EXPECT_EQ(a.Result.Status, RunStatus::Assembled);
    }
}

// With ListAllPasses, each of the three passes writes its own statistics and symbol tables into
// the listing. Pass 1 enters later, pass 2 enters nothing, and then the final pass runs, so each
// header appears three times.
TEST(Driver, ListAllPassesListsEveryPassWithItsOwnCounts) {
    Assembly a;
    a.Engine.ListAllPasses = true;
    a.Run(" jmp later\nlater nop\n");
    const std::string& t = a.Listing.Text();
    EXPECT_EQ(Count(t, "----Statistics -----"), 3u);
    EXPECT_EQ(Count(t, "----Unreferenced Symbol Table-----"), 3u);
    // Only pass 1 meets later while it is still undefined, so an error count of 1 appears once.
    // The other two passes list 0.
    EXPECT_EQ(Count(t, "\tNumber of Errors   \t1\r\n"), 1u);  // pass 1 only: the forward reference
    EXPECT_EQ(a.Engine.ErrorCount, 0);                        // the final pass's count
}

TEST(Driver, StopInTheFirstPassRunsNoFinalPass) {
    // The pointer is null until the Assembly exists. The hooks go to its constructor, so the
    // lambda captures this pointer by reference and sees the later assignment.
    ModAnvil* engine = nullptr;
    Hooks hooks;
    hooks.Yield = [&] { engine->AbortRequested = true; };  // Stop pressed during the first statement
    Assembly a(KitOpTable(), hooks);
    engine = &a.Engine;
    // The abort requested during the first statement ends the run after pass 1. No final pass
    // follows, and none of the four views receives any text.
    a.Run(" org 100h\n nop\n");
    EXPECT_EQ(a.Result.Status, RunStatus::Stopped);
    EXPECT_EQ(a.Result.Passes, 1);
    EXPECT_EQ(a.Listing.Text(), "");
    EXPECT_EQ(a.Srec.Text(), "");
    EXPECT_EQ(a.Hex.Text(), "");
    EXPECT_EQ(a.Sde.Text(), "");
}

// With nothing emitted, the lowest address stays at 65535 and the highest at 0. The size, Highest
// − Lowest + 1, is therefore 0 − 65535 + 1 = −65534, which is FFFF0002 in 32-bit hex. Both symbol
// tables are still written, empty.
TEST(Driver, StatisticsOfASourceThatEmitsNothing) {
    Assembly a;
    a.Run("; nothing\n");
    EXPECT_EQ(a.Listing.Text(),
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
    // The two false arguments clear both boxes, so ldir and mlt also get warning lines, whose
    // colours are checked at the end.
    a.Run(" org 100h\n mvi a,5 ;load\n ldir\n mov a,2(ix)\n mlt b\n db 1\n", false, false);
    const auto& d = a.Listing;
    const std::string& t = d.Text();
    EXPECT_NE(t.find("0100\t3E05\t\tmvi\ta,5\t;load\r\n"), std::string::npos);
    // Returns the colour of the first character of the first occurrence of text. Several probes
    // start at the tab before a mnemonic, and the expected colour holds there.
    auto colourOf = [&](const std::string& text) { return d.ColorAt(t.find(text)); };
    EXPECT_EQ(colourOf("3E05"), listing_colors::kPlain);
    EXPECT_EQ(colourOf(";load"), listing_colors::kComment);
    EXPECT_EQ(colourOf("EDB0"), listing_colors::kZ80);
    EXPECT_EQ(colourOf("\tldir"), listing_colors::kZ80);
    EXPECT_EQ(colourOf("DD7E02"), listing_colors::kZ80);
    EXPECT_EQ(colourOf("2(ix)"), listing_colors::kZ80);
    // The +1 skips the tab and probes the mnemonic itself. mov stays plain even though its index
    // operand and its bytes are coloured Z80.
    EXPECT_EQ(d.ColorAt(t.find("\tmov") + 1),
              listing_colors::kPlain);  // an 8080 mnemonic with an index operand
    EXPECT_EQ(colourOf("ED4C"), listing_colors::kZ180);
    EXPECT_EQ(colourOf("\tmlt"), listing_colors::kZ180);
    // The trailing blank tells the db line's byte text "01 " apart from other 01 substrings.
    EXPECT_EQ(colourOf("01 "), listing_colors::kDirective);
    EXPECT_EQ(colourOf("\tdb"), listing_colors::kDirective);
    EXPECT_EQ(colourOf("-Z80 Warning - ldir"), listing_colors::kWarningLine);
    EXPECT_EQ(colourOf("-Z180 Warning - mlt"), listing_colors::kWarningLine);
}

TEST(Driver, UnreadableSourceIsReported) {
    Assembly a;
    // With the source removed from the in-memory reader, the message joins the requested name with
    // the system's text for a missing file.
    a.Files.Files.erase("src.asm");
    a.Result = a.Engine.Assemble("missing.asm");
    EXPECT_EQ(a.Result.Status, RunStatus::SourceUnreadable);
    EXPECT_EQ(a.Result.Message, "missing.asm: cannot read: No such file or directory");
}

namespace {
// What an assembly leaves behind: the four views, the image and its bounds, the symbols, the table.
struct Aftermath {
    // The text of the four output views, copied so that a later run cannot change the snapshot.
    std::string Listing, Srec, Hex, Sde;
    // The whole 64 KB image, so any byte that a later run writes or clears breaks equality.
    std::array<std::uint8_t, 65536> Image;
    std::int32_t Lowest, Highest, Entry, Errors, Warnings;
    std::vector<std::string> Symbols, Mnemonics;

    explicit Aftermath(const Assembly& a)
        : Listing(a.Listing.Text()),
          Srec(a.Srec.Text()),
          Hex(a.Hex.Text()),
          Sde(a.Sde.Text()),
          Image(a.Engine.MemoryImage),
          Lowest(a.Engine.LowestAddress),
          Highest(a.Engine.HighestAddress),
          Entry(a.Engine.EntryAddress),
          Errors(a.Engine.ErrorCount),
          Warnings(a.Engine.WarningCount) {
        // Each symbol becomes "name=value", so a renamed symbol and a changed value both show up
        // in the comparison.
        for (const SymbolRecord& r : a.Engine.SymbolTable)
            Symbols.push_back(r.Name + "=" + std::to_string(r.Value));
        for (const OpRecord& r : a.Engine.OpTable) Mnemonics.push_back(r.Mnemonic);
    }
    // Defaulted memberwise equality: every view, every image byte, the bounds, the counts and both
    // lists must match.
    bool operator==(const Aftermath&) const = default;
};
}  // namespace

// The table and the source are read before anything is cleared: an assembly that cannot start says
// why and leaves the views and the state of the last good one as they were.
TEST(Driver, AnAssemblyThatCannotStartLeavesTheLastOneAsItWas) {
    struct Case {
        const char* What;
        void (*Spoil)(fileio::MemoryReader& files);
        RunStatus Status;
        const char* Message;
    };
    // The last case spoils both files, and the source's error is the one reported, so the source
    // is checked before the table's fields.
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
        SCOPED_TRACE(c.What);
        Assembly a;
        // A good run comes first. Its undefined symbol and its Z80 instruction, with the boxes
        // clear, give the snapshot nonzero error and warning counts besides bytes and symbols.
        a.Run(" org 100h\nstart: mvi a,5\n ldir\n jmp nowhere\n end start\n", false, false);
        ASSERT_EQ(a.Result.Status, RunStatus::Assembled);
        const Aftermath before(a);
        // The first symbol record must not be an empty zero entry, so a table cleared by the
        // failed run cannot compare equal by chance.
        ASSERT_NE(before.Symbols.front(), "=0");
        c.Spoil(a.Files);
        const RunResult r = a.Engine.Assemble("src.asm");
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Message, c.Message);
        // A run that cannot start reports zero passes.
        EXPECT_EQ(r.Passes, 0);
        EXPECT_TRUE(Aftermath(a) == before);
    }
}

// The window's way: InitAssembly and the passes one by one. A table or a source that cannot be read
// changes nothing there either.
TEST(Driver, InitAssemblyAndAPassThatCannotReadChangeNothing) {
    Assembly a;
    // This good run sets the state that every failed step below must leave untouched.
    a.Run("here: db 1,2,3\n dw here\n", false, false);
    const Aftermath before(a);

    a.Files.Files.erase("OpTable.def");
    std::string message;
    // InitAssembly fails on the missing table and reports through its out parameter instead of
    // through a RunResult.
    EXPECT_FALSE(a.Engine.InitAssembly(&message));
    EXPECT_EQ(message, "OpTable.def: cannot read: No such file or directory");
    EXPECT_TRUE(Aftermath(a) == before);

    // A single pass on a missing source returns false and records the reason in the engine's
    // SourceUnreadable and SourceMessage fields.
    EXPECT_FALSE(a.Engine.AssemblePass(0, "gone.asm"));
    EXPECT_TRUE(a.Engine.SourceUnreadable);
    EXPECT_EQ(a.Engine.SourceMessage, "gone.asm: cannot read: No such file or directory");
    EXPECT_TRUE(Aftermath(a) == before);

    // A pass that reads its source clears both fields again. Its return value is not checked here.
    a.Engine.AssemblePass(0, "src.asm");
    EXPECT_FALSE(a.Engine.SourceUnreadable);
    EXPECT_EQ(a.Engine.SourceMessage, "");
}

TEST(Driver, StoresOutsideTheImageEndThePassWithAnError) {
    struct Case {
        const char* Source;
        const char* Error;
    };
    // org 0FFFFh puts the first nop at FFFF and the second at 10000, which is reported. ds -2
    // moves the counter to −2. org 0FFF0h plus ds 20h reaches FFF0 + 20 = 10010. After ds
    // 2147483647 the counter is 7FFFFFFF, and that ds value is itself out of 16-bit range. A word
    // stored there would end at 80000000, which is printed without wrapping. In the last case the
    // nop at 0 leaves the counter at 1, and 1 + 7FFFFFFF wraps to −80000000.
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
        a.Run(c.Source);
        EXPECT_EQ(a.Diagnostics(), c.Error) << c.Source;
        // Diagnostics joins lines with '|', so the error count is one more than the number of
        // separators. Every case here expects errors only.
        EXPECT_EQ(a.Engine.ErrorCount, std::count(c.Error, c.Error + std::strlen(c.Error), '|') + 1);
        // A refused store never raises the highest address past the image.
        EXPECT_LE(a.Engine.HighestAddress, 0xFFFF);
    }
    Assembly last;
    // The word at FFFE–FFFF ends exactly at the last byte and is stored low byte first.
    last.Run(" org 0FFFEh\n dw 1234h\n");  // the last word of memory is fine
    EXPECT_EQ(last.Diagnostics(), "");
    EXPECT_EQ(last.Bytes(), "34 12");
}

}  // namespace anvil::test

namespace anvil::test {

TEST(Driver, CounterLabelsFollowEveryPassAndReport) {
    std::vector<std::string> errors, warnings;
    // Renders a colour as "R,G,B", so the colours are compared as given.
    auto name = [](richtext::Rgb c) {
        return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B);
    };
    Hooks hooks;
    hooks.ErrorsLabel = [&](const std::string& t, richtext::Rgb c) { errors.push_back(t + "@" + name(c)); };
    hooks.WarningsLabel = [&](const std::string& t, richtext::Rgb c) {
        warnings.push_back(t + "@" + name(c));
    };
    Assembly a(KitOpTable(), hooks);
    // jmp nowhere gives one error and, with the boxes clear, ldir gives one warning.
    a.Run(" jmp nowhere\n ldir\n", false, false);
    // Two passes (nothing is entered); each starts at "0" in black; the final pass counts and shows.
    EXPECT_EQ(errors, (std::vector<std::string>{"0@0,0,0", "0@0,0,0", "1@160,0,0", "1@160,0,0"}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"0@0,0,0", "0@0,0,0", "1@80,80,0", "1@80,80,0"}));
}

}  // namespace anvil::test

namespace anvil::test {

// The hook a front end clears its views in and shows its pass number from: called once before each
// pass, the final one (pass number 0) last, and never when the table or the source cannot be read.
TEST(Driver, EachPassStartsThroughTheHookOnceBothFilesAreRead) {
    std::vector<std::string> starts;
    Hooks hooks;
    // Records the number of passes so far, the pass number and the source size. The final pass has
    // count 5 but pass number 0.
    hooks.PassStarting = [&](const PassStart& p) {
        starts.push_back(std::to_string(p.Count) + ":" + std::to_string(p.PassNumber) + ":" +
                         std::to_string(p.SourceBytes));
    };
    Assembly a(KitOpTable(), hooks);
    a.Run("x equ y+1\ny equ z+1\nz equ 1\n");  // 28 bytes, five passes
    // The three source lines are 10, 10 and 8 bytes long. The count keeps rising while the pass
    // number drops to 0 for the final pass.
    EXPECT_EQ(starts, (std::vector<std::string>{"1:1:28", "2:2:28", "3:3:28", "4:4:28", "5:0:28"}));
    EXPECT_EQ(a.Result.Passes, 5);

    starts.clear();
    a.Files.Files.erase("src.asm");
    a.Result = a.Engine.Assemble("src.asm");
    EXPECT_EQ(a.Result.Status, RunStatus::SourceUnreadable);
    // Reason holds only the system's text, without the file name that Message carries.
    EXPECT_EQ(a.Result.Reason, "No such file or directory");
    a.Files.Files["src.asm"] = " nop\n";
    // x0 in the opcode field makes the table fail to parse even though the file itself is read.
    a.Files.Files["OpTable.def"] = "nop,x0,0,blank,NO,8080\n";
    a.Result = a.Engine.Assemble("src.asm");
    EXPECT_EQ(a.Result.Status, RunStatus::NoOpTable);
    EXPECT_EQ(a.Result.Reason, "") << "read, but a field cannot be read as its type";
    // Neither failed run reached a pass, so the hook was never called.
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(a.Result.Passes, 0);
}

// Every error and warning of a listed pass reaches the front end as its id, the text after the
// message and the source line; its position is the start of its "-MESSAGE - TEXT" line.
TEST(Diagnostics, ReportsCarryTheIdTheLineAndTheTextOfTheirListingLine) {
    struct Seen {
        // The fields copied out of each Diagnostic inside the hook.
        Diag Id;
        std::string Text;
        std::int32_t Line;
        std::int16_t Pass;
        std::size_t Position;
    };
    std::vector<Seen> seen;
    Hooks hooks;
    hooks.Reported = [&](const Diagnostic& d) {
        // Text is stored as its own std::string, so the record does not depend on the Diagnostic
        // after the hook returns.
        seen.push_back({d.Id, std::string(d.Text), d.Line, d.Pass, d.ListingPosition});
    };
    Assembly a(KitOpTable(), hooks);
    a.Engine.ListAllPasses = true;
    // The Terminal stop ends each pass before "later" is defined: no new symbol, two passes.
    a.Run(" nop\n jmp nowhere\n ldir\n mov a,2(ix)\n push sp\n org later\nlater equ 5\n", false, false);
    std::vector<std::string> reports;
    int errors = 0, warnings = 0;
    for (const Seen& s : seen) {
        reports.push_back(std::to_string(s.Pass) + "@" + std::to_string(s.Line) + " " +
                          std::string(DiagText(s.Id)) + "|" + s.Text);
        // Rebuilds the listing line from the id's full text and the report's text. It must sit at
        // the reported position and end in CRLF.
        const std::string line = "-" + std::string(DiagText(s.Id)) + " - " + s.Text + "\r\n";
        EXPECT_EQ(a.Listing.Text().compare(s.Position, line.size(), line), 0) << line;
        // The position must be the first character of its line: mapping it to a line number and
        // back gives it again.
        EXPECT_EQ(a.Listing.LineStart(a.Listing.LineOf(s.Position)), s.Position);
        // Only reports from the final pass, pass 0, count toward the engine's totals. The
        // conditional picks by reference which local counter to increment.
        if (s.Pass == 0) ++(DiagSeverity(s.Id) == Severity::Error ? errors : warnings);
    }
    // The id's full text keeps its blanks and stars, as the listing prints it.
    const std::string terminal = "  *** Terminal - Value must be Resolved NOW **** ";
    // Each of the two passes reports the same six diagnostics in source order, pass 1 first and
    // then the final pass 0.
    EXPECT_EQ(reports,
              (std::vector<std::string>{
                  "1@2 Undefined Symbol|nowhere", "1@3 Z80 Warning|ldir", "1@4 z80 warning |(ix)",
                  "1@5 sp NOT allowed|sp", "1@6 Undefined Symbol|later", "1@6 " + terminal + "|org",
                  "0@2 Undefined Symbol|nowhere", "0@3 Z80 Warning|ldir", "0@4 z80 warning |(ix)",
                  "0@5 sp NOT allowed|sp", "0@6 Undefined Symbol|later", "0@6 " + terminal + "|org"}));
    EXPECT_EQ(errors, a.Engine.ErrorCount);
    EXPECT_EQ(warnings, a.Engine.WarningCount);
}

// DiagWords drops the surrounding blanks and stars that DiagText carries, such as those of the
// Terminal text and the trailing blank of "z80 warning " seen above.
TEST(Diagnostics, WordsLeaveOutTheListingsBlanksAndStars) {
    const std::pair<Diag, std::string_view> cases[] = {
        {Diag::ValueNotResolved, "Terminal - Value must be Resolved NOW"},
        {Diag::AddressOutsideImage, "Terminal - Address outside 0000-FFFF"},
        {Diag::MissingLabel, "Missing Label for"},
        {Diag::IndexRegister, "z80 warning"},
        {Diag::Z80Instruction, "Z80 Warning"},
        {Diag::UndefinedSymbol, "Undefined Symbol"},
    };
    for (const auto& [id, words] : cases) EXPECT_EQ(DiagWords(id), words);
    // Severity is tied to the id, not to the words: IndexRegister is a warning, and
    // AddressOutsideImage is an error.
    EXPECT_EQ(DiagSeverity(Diag::IndexRegister), Severity::Warning);
    EXPECT_EQ(DiagSeverity(Diag::AddressOutsideImage), Severity::Error);
}

}  // namespace anvil::test
