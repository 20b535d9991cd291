// Directives: location, symbols, data, the text family, conditional assembly, processor words.
#include <gtest/gtest.h>

#include "harness.h"

namespace anvil::test {

using Case = SourceCase;

TEST(Directives, DataLocationAndText) {
    // Each case holds the source, the expected emitted bytes and the expected diagnostics. texts
    // sets the top bit of the last character (42 becomes C2). A label on an org line takes the new
    // origin, so dw here gives 0200. ds gaps count as zero bytes.
    const Case cases[] = {
        {" db 1,2,3,4,5", "01 02 03 04 05", ""},
        {" db 1,,2", "01 00 02", "-Null operand - "},
        {" db -1,255,'A'", "FF FF 41", ""},
        {" dw 1234h,-1", "34 12 FF FF", ""},
        {" texts /AB/", "41 C2", ""},
        {" textz /AB/", "41 42 00", ""},
        {" texz /AB/", "41 42 00", ""},
        {" dt 'Hi'", "48 69", ""},
        {" text //", "", ""},
        {" text /AB", "41 42", "-Missing closing  - /AB"},
        {" text", "", "-Missing Operand  - "},
        {" text /a;b!c/ ;tail", "61 3B 62 21 63", ""},  // ";" and "!" inside the string survive
        {" text \"two  blanks\"", "74 77 6F 20 20 62 6C 61 6E 6B 73", ""},
        {" mvi a,1 ! text /x!y/ ! mvi b,2", "3E 01 78 21 79 06 02", ""},  // a text statement after "!"
        {"   lbl: text /ok/\n dw lbl", "6F 6B 00 00", ""},                // after an indented colon label
        {"x equ y+1\ny equ 5\n db x", "06", ""},
        {" equ 5", "", "-Missing Label for  - equ"},
        {" org 10h\n nop\n ds 2\n nop", "00 00 00 00", ""},
        {" nop\n end 100h\n nop", "00 00", ""},  // statements after end are assembled
        {" org 100h\nhere org 200h\n dw here", "00 02", ""},
        {" ORG 100h\n Db 1", "01", ""},
    };
    for (const Case& c : cases) ExpectAssembles(c);
}

// Each listing line is address, bytes, label, operation, operands and comment, separated by tabs.
// db shows at most four bytes per line, and text shows six unspaced per line, with continuation
// lines starting with a tab. equ and org show their value in place of the address.
TEST(Directives, ListingColumnsOfDirectives) {
    Assembly a;
    a.Run(" ORG 100h\n db 1,2,3,4,5\n text /Hello, World!/ ;greet\nv equ 5\n end\n");
    const std::string& t = a.Listing.Text();
    for (const char* line : {
             "    \t  0100\t\tORG\t100h\t\r\n",
             "0100\t01 02 03 04 \r\n\t05 \t\tdb\t1,2,3,4,5\t\r\n",
             "0105\t48656C6C6F2C\r\n\t20576F726C64\r\n\t21\t\ttext\t/Hello, World!/\t;greet\r\n",
             "    \t  0005\tv\tequ\t5\t\r\n",
             "    \t  0000\t\tend\t\t\r\n",
         })
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
}

// The tests use signed comparisons: if −1 assembles as true, ifge −1 skips and iflt −1 assembles.
TEST(Directives, ConditionalsOnTheSignedValue) {
    struct Cond {
        const char* Word;
        int Value;
        bool Assembles;
    };
    const Cond cases[] = {
        {"ifz", 0, true},   {"iff", 1, false}, {"ifeq", 0, true},   {"ifnz", 0, false},
        {"ift", 2, true},   {"if", -1, true},  {"ifne", 0, false},  {"ifgt", 1, true},
        {"ifgt", 0, false}, {"ifge", 0, true}, {"ifge", -1, false}, {"iflt", -1, true},
        {"iflt", 0, false}, {"ifle", 0, true}, {"ifle", 1, false},  {"IFZ", 0, true},
    };
    for (const Cond& c : cases) {
        Assembly a;
        // db 2 follows endif, so it always appears; db 1 appears only when the condition holds.
        a.Run(std::string(" ") + c.Word + " " + std::to_string(c.Value) + "\n db 1\n endif\n db 2\n");
        EXPECT_EQ(a.Bytes(), c.Assembles ? "01 02" : "02") << c.Word << " " << c.Value;
    }
}

TEST(Directives, ConditionalsDoNotNestAndElseToggles) {
    // The first endif ends every open conditional. An inner if inside a skipped one does not
    // restart assembly. A label on a skipped line is never defined.
    const Case cases[] = {
        {" ifz 0\n ifnz 1\n db 1\n endif\n db 2", "01 02", ""},
        {" ifz 1\n db 1\n else\n db 2\n endif", "02", ""},
        {" else\n db 1\n endif\n db 2", "02", ""},  // else outside a conditional starts skipping
        {" ifz 1\n ifz 0\n db 1\n endif\n db 2", "02", ""},
        {" ifz 1\nlab db 1\n endif\n dw lab", "00 00", "-Undefined Symbol - lab"},  // skipped: no label
    };
    for (const Case& c : cases) ExpectAssembles(c);
}

TEST(Directives, SkippedStatementsAreListedInOrangeWithoutAddress) {
    Assembly a;
    // A skipped line keeps its columns but has no address; its text is orange while its comment
    // keeps the comment colour.
    a.Run(" ifz 1\n mvi a,5 ;x\n endif\n");
    const std::string& t = a.Listing.Text();
    EXPECT_NE(t.find("\t  0001\t\tifz\t1\t\r\n\t\t\tmvi\ta,5\t;x\r\n    \t\t\tendif\t\t\r\n"),
              std::string::npos)
        << t;
    const auto at = t.find("mvi");
    EXPECT_EQ(a.Listing.ColorAt(at), listing_colors::kSkipped);
    EXPECT_EQ(a.Listing.ColorAt(t.find(";x")), listing_colors::kComment);
}

TEST(Directives, TerminalStopOnUnresolvedOrgOrConditional) {
    for (const char* word : {"org", "ifz"}) {
        Assembly a;
        // An org or ifz operand that is still unresolved in the final pass stops assembly at that
        // line. The listing ends with the undefined-symbol and terminal lines, and the run is
        // counted as two errors after two passes.
        a.Run(std::string(" nop\n ") + word + " later\nlater nop\n");
        const std::string& t = a.Listing.Text();
        const std::string tail =
            "0000\t00\t\tnop\t\t\r\n-Undefined Symbol - later\r\n-  *** Terminal - Value must be Resolved "
            "NOW ****  - " +
            std::string(word) + "\r\n";
        ASSERT_GE(t.size(), tail.size());
        EXPECT_EQ(t.substr(t.size() - tail.size()), tail) << t;  // the listing ends there
        EXPECT_EQ(a.Engine.ErrorCount, 2);
        EXPECT_EQ(a.Result.Passes, 2);
    }
}

TEST(Directives, DsWithForwardReferenceKeepsTheFirstPassAddresses) {
    Assembly a;
    // ds n with n defined later moves "after" in the final pass to 0004, but dw still emits the
    // 0000 that was recorded in pass 1.
    a.Run(" ds n\nafter nop\nn equ 4\n dw after\n");
    EXPECT_EQ(a.Engine.SymbolTable[0].Name, "after");
    EXPECT_EQ(a.Engine.SymbolTable[0].Value, 0);  // entered in pass 1, before n was known
    EXPECT_NE(a.Listing.Text().find("0004\t00\tafter\tnop"), std::string::npos);
    EXPECT_NE(a.Listing.Text().find("0005\t0000 \t\tdw\tafter"), std::string::npos);
}

TEST(Directives, ProcessorWordsSetTheBoxesForTheRestOfTheAssembly) {
    Assembly a;
    // A later processor word overrides an earlier one, so i8080 after z180 clears both flags and
    // ldir warns.
    a.Run(" z180\n i8080\n ldir\n", true, true);
    EXPECT_FALSE(a.Engine.Z80Enabled);
    EXPECT_FALSE(a.Engine.Z180Enabled);
    EXPECT_EQ(a.Diagnostics(), "-Z80 Warning - ldir");

    Assembly b;
    // Both mlt lines warn, because z80 does not allow Z180 words; the ldir stays silent because
    // z80 is already in force from the earlier passes.
    b.Run(" mlt b\n z80\n mlt b\n ldir\n", false, false);
    // In the final pass the z80 word of the earlier passes is already in force.
    EXPECT_EQ(b.Diagnostics(), "-Z180 Warning - mlt|-Z180 Warning - mlt");
    EXPECT_TRUE(b.Engine.Z80Enabled);

    Assembly c;
    c.Run(" z180\n mlt b\n", false, false);
    EXPECT_EQ(c.Diagnostics(), "");
}

TEST(Directives, EndSetsTheEntryAddressOfTheEndRecords) {
    Assembly a;
    // end sets the entry address without ending assembly, so the nop after it is still emitted;
    // the S9 record ends in checksum F6 for entry 0105.
    a.Run(" org 100h\n nop\n end 105h\n nop\n");
    EXPECT_EQ(a.Engine.EntryAddress, 0x105);
    EXPECT_EQ(a.Bytes(), "00 00");
    EXPECT_EQ(a.Srec.Text().substr(a.Srec.Text().rfind("S9")), "S9030105F6");
}

}  // namespace anvil::test
