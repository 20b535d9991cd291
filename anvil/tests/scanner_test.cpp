// Source line scanning: fields, comments, colon labels, quoted characters, statements per line.
#include <gtest/gtest.h>

#include "harness.h"

namespace anvil::test {

TEST(Scanner, SplitsStatementsIntoFields) {
    struct Case {
        const char* Statement;
        const char* Label;
        const char* Mnemonic;
        const char* Operands;
        const char* Comment;
    };
    const Case cases[] = {
        {"start mvi a,5 ;init", "start", "mvi", "a,5", ";init"},
        {"  loop: dcr b", "loop", "dcr", "b", ""},
        {"  loop dcr b", "", "loop", "dcr", ""},  // indented without colon: no label
        {"mvi a,5", "mvi", "a,5", "", ""},        // from the first column: mvi is a label
        {" mvi a, 5", "", "mvi", "a,", ""},       // the blank ends the operand field
        {"\tmvi\ta,5\t; tabs  ", "", "mvi", "a,5", "; tabs"},
        {" jmp x:y", "jmp", "x", "y", ""},  // any colon makes the first word a label
        {"; only a comment", "", "", "", "; only a comment"},
        {"", "", "", "", ""},
        {"lbl", "lbl", "", "", ""},
        {" nop   more fields dropped", "", "nop", "more", ""},
    };
    for (const Case& c : cases) {
        std::string buffer;
        const Statement st = ModAnvil::ScanStatement(c.Statement, 0, buffer);
        EXPECT_EQ(st.Label, c.Label) << c.Statement;
        EXPECT_EQ(st.Mnemonic, c.Mnemonic) << c.Statement;
        EXPECT_EQ(st.Operands, c.Operands) << c.Statement;
        EXPECT_EQ(st.Comment, c.Comment) << c.Statement;
    }
}

TEST(Scanner, ProtectsQuotedCharactersThatWouldSplitTheLine) {
    struct Case {
        const char* In;
        const char* Out;
    };
    const Case cases[] = {
        {" mvi a,';'", " mvi a,059"},     {" mvi a,' '", " mvi a,032"},
        {" mvi a,'''", " mvi a,039"},     {" db ',',':','!'", " db 044,058,033"},
        {" mvi a,'A'", " mvi a,'A'"},    // harmless characters stay
        {" db 'A',';'", " db 'A',059"},  // scanning goes on behind a kept constant
        {" db 'x'+'-'", " db 'x'+045"},   {"'", "'"},
        {" text /it's/", " text /it's/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ModAnvil::ProtectQuotedChars(c.In), c.Out) << c.In;
}

TEST(Scanner, MoveColonLabelAndCountChar) {
    std::size_t removed = 0;
    EXPECT_EQ(ModAnvil::MoveColonLabel(" \t lab: nop", &removed), "lab  nop");
    EXPECT_EQ(removed, 3u);
    EXPECT_EQ(ModAnvil::MoveColonLabel(" nop"), " nop");
    EXPECT_EQ(ModAnvil::CountChar("a!b!c", '!'), 2);
    EXPECT_EQ(ModAnvil::CountChar("AaA", 'a'), 1);
}

TEST(Scanner, EveryStatementOfALineIsAssembledAndListedWithItsAddress) {
    Assembly a;
    a.Run(" org 100h\n mvi a,5 ! mvi b,6\n nop ! nop ! mvi c,';'");  // the last line has no line end
    EXPECT_EQ(a.Bytes(), "3E 05 06 06 00 00 0E 3B");
    EXPECT_NE(a.Listing.Text().find("0100\t3E05\t\tmvi\ta,5\t\r\n0102\t0606\t\tmvi\tb,6\t\r\n"),
              std::string::npos)
        << a.Listing.Text();
}

TEST(Scanner, AcceptsLfCrLfAndCrLineEnds) {
    for (const char* source :
         {" nop\n nop\n hlt\n", " nop\r\n nop\r\n hlt\r\n", " nop\r nop\r hlt\r", " nop\n nop\r\n hlt"}) {
        Assembly a;
        a.Run(source);
        EXPECT_EQ(a.Bytes(), "00 00 76") << source;
        EXPECT_EQ(a.Diagnostics(), "");
    }
}

TEST(Scanner, EmptyLineIsOneEmptyStatementAndACommentLineIsListedAsSuch) {
    Assembly a;
    a.Run("\n; hello\n");
    EXPECT_EQ(a.Listing.Text().substr(0, 23), "    \t\t\r\n    \t\t; hello\r\n");
}

}  // namespace anvil::test

namespace anvil::test {

// The one look at a line splits it as ScanStatement does, for every line of up to seven characters
// made of a letter, blanks, tabs, colons, semicolons and a line end; lines with a quote or "!" are
// left to ScanStatement.
TEST(Scanner, ScanLineSplitsEveryShortLineAsScanStatementDoes) {
    const std::string alphabet = "a \t:;\n";
    std::string line;
    std::string moved;
    int compared = 0;
    for (int length = 0; length <= 7; ++length) {
        std::vector<std::size_t> digits(static_cast<std::size_t>(length), 0);
        for (;;) {
            line.clear();
            for (std::size_t d : digits) line += alphabet[d];
            const std::string text = "x\r\n" + line + "\r";  // the line in the middle of a text
            const ModAnvil::LineScan scan = ModAnvil::ScanLine(text, 3);
            const std::size_t end = line.find('\n') == std::string::npos ? line.size() : line.find('\n');
            ASSERT_EQ(scan.End, 3 + end) << '"' << line << '"';
            ASSERT_EQ(scan.Next, 3 + end + 1);
            ASSERT_TRUE(scan.Split);
            const Statement want = ModAnvil::ScanStatement(std::string_view(line).substr(0, end), 0, moved);
            const Statement& got = scan.St;
            ASSERT_EQ(got.Label, want.Label) << '"' << line << '"';
            ASSERT_EQ(got.Mnemonic, want.Mnemonic) << '"' << line << '"';
            ASSERT_EQ(got.Operands, want.Operands) << '"' << line << '"';
            ASSERT_EQ(got.Comment, want.Comment) << '"' << line << '"';
            ASSERT_EQ(got.MovedBlanks + got.OperandColumn, want.MovedBlanks + want.OperandColumn)
                << '"' << line << '"';
            ++compared;
            std::size_t k = 0;
            while (k < digits.size() && ++digits[k] == alphabet.size()) digits[k++] = 0;
            if (k == digits.size()) break;
        }
    }
    EXPECT_GT(compared, 300000);
    for (const char* odd : {" mvi a,'!'", "a ! b", "x: db ';'"})
        EXPECT_FALSE(ModAnvil::ScanLine(odd, 0).Split) << odd;
    // CR LF is one line end, CR and LF alone are one each; the last line needs none.
    const std::string ends = "a\r\nb\rc\nd";
    std::size_t at = 0;
    std::vector<std::string> lines;
    while (at < ends.size()) {
        const ModAnvil::LineScan scan = ModAnvil::ScanLine(ends, at);
        lines.push_back(ends.substr(at, scan.End - at));
        at = scan.Next;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
}

}  // namespace anvil::test
