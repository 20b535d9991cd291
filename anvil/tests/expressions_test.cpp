// Numbers, expressions and the symbol table.
#include <gtest/gtest.h>

#include "harness.h"

namespace anvil::test {

namespace {
// Evaluates an operand in a listed pass after defining a few symbols; returns the value (or
// "undefined") and the diagnostics.
struct Eval {
    Assembly A;
    // Defines m and big in a full run, clears that run's listing and sets LineAddress to 1234h, so
    // $ evaluates to 4660.
    Eval() {
        A.Run("m equ 15\nbig equ 7FFFFFFFh\n");
        A.Listing.Clear();
        A.Engine.LineAddress = 0x1234;
    }
    std::string operator()(std::string_view text, int width = 16,
                           ModAnvil::Mode mode = ModAnvil::Mode::Plain) {
        // The listing is cleared before each evaluation, so the diagnostics returned belong to
        // this expression only.
        A.Listing.Clear();
        // width selects the range that is checked and mode the kind of check. A Value without
        // content prints as undefined.
        const Value v = A.Engine.EvalExpr(text, width, mode);
        std::string out = v ? std::to_string(*v) : "undefined";
        const std::string d = A.Diagnostics();
        return d.empty() ? out : out + " " + d;
    }
};
}  // namespace

TEST(Expressions, NumberFormsOperatorsAndMessages) {
    Eval eval;
    struct Case {
        const char* Text;
        int Width;
        const char* Expected;
    };
    // $ between binary digits is skipped, so 1010$0101b is 10100101b = 165. 0Fh@3Ch is 15 AND 60 =
    // 12, and 0Fh^3Ch is 15 XOR 60 = 51. # gives the bitwise complement, so #m is −16 and #$ is
    // −4661.
    const Case cases[] = {
        {"0FFh", 8, "255"},
        {"0ffH", 8, "255"},
        {"377o", 8, "255"},
        {"11111111b", 8, "255"},
        {"'A'", 8, "65"},
        {"059", 8, "59"},  // leading zeros do not make octal
        {"&H1F", 8, "31"},
        {"&hFFFF", 16, "65535"},
        {"&O17", 8, "15"},
        {"1010$0101b", 8, "165"},
        {"FFh", 8, "undefined -Undefined Symbol - FFh"},  // a hex number must start with a digit
        {"12x", 8, "undefined -Undefined Symbol - 12x"},
        {"0Gh", 8, "undefined -Undefined Symbol - 0Gh"},
        {"1.5", 8, "undefined -Undefined Symbol - 1.5"},
        {"12b", 8, "1 -Invalid digit in Binary Number - 12"},
        {"1111$0000$1111$0000b", 16, "61680 -Binary Number greater than 16 bits - 1111$0000$1111$0000"},
        {"10-2-3", 16, "8"},  // the third piece is ignored
        {"-5", 16, "-5"},
        {"+5", 16, "5"},
        {"6|9", 16, "15"},
        {"0Fh@3Ch", 16, "12"},
        {"0Fh^3Ch", 16, "51"},
        {"6*7", 16, "42"},
        {"-7/2", 16, "undefined -Undefined Symbol - 7/2"},  // split at "-" first
        {"7/2", 16, "3"},
        {"7%3", 16, "1"},
        {"m+1*2", 16, "undefined -Undefined Symbol - 1*2"},  // no precedence: split at "+"
        {"m", 16, "15"},
        {"#m", 16, "-16"},
        {"$", 16, "4660"},
        {"#$", 16, "-4661"},
        {"#m", 8, "-16"},
        {"-1", 8, "-1"},
        {"256", 8, "256 -Value out of Range - 256 - 256"},
        {"-129", 8, "-129 -Value out of Range - -129 - -129"},
        {"65535", 16, "65535"},
        {"65536", 16, "65536 -Value out of Range - 65536 - 65536"},
        {"-32769", 16, "-32769 -Value out of Range - -32769 - -32769"},
        {"99", 3, "99"},  // width 3: no range check
        {"", 16, "0 -Null operand - "},
        {"*5", 16, "0 -Null operand - "},
        {"5-", 16, "5 -Null operand - "},
        {"nothere", 16, "undefined -Undefined Symbol - nothere"},
        {"a+b", 16, "undefined -Undefined Symbol - a|-Undefined Symbol - b"},
        // Beyond the language's 32 bits, and division by zero: an error and no value.
        {"5/0", 16, "undefined -Division by zero - 5/0"},
        {"5%0", 16, "undefined -Division by zero - 5%0"},
        {"big+1", 16, "undefined -Result beyond 32 bits - big+1 - 2147483648"},
        {"65536*65536", 16, "undefined -Result beyond 32 bits - 65536*65536 - 4294967296"},
        {"2147483648", 16, "undefined -Number beyond 32 bits - 2147483648"},
        {"1+100000000h", 16, "undefined -Number beyond 32 bits - 100000000h"},
        {"2147483647", 16, "2147483647 -Value out of Range - 2147483647 - 2147483647"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.Text, c.Width), c.Expected) << c.Text;
}

TEST(Expressions, SignedDisplacementRange) {
    Eval eval;
    // In Signed mode, width 8 accepts −128 to 127.
    EXPECT_EQ(eval("127", 8, ModAnvil::Mode::Signed), "127");
    EXPECT_EQ(eval("-128", 8, ModAnvil::Mode::Signed), "-128");
    EXPECT_EQ(eval("128", 8, ModAnvil::Mode::Signed), "128 -Signed Value out of Range - 128 - 128");
}

TEST(Expressions, ForwardReferenceIsQuietInEarlyPassesAndDefinedInTheFinalPass) {
    Assembly a;
    a.Engine.ListAllPasses = true;
    // ListAllPasses keeps pass 1's listing, where later is not yet defined.
    a.Run(" jmp later\nlater nop\n");
    EXPECT_EQ(a.Diagnostics(), "-Undefined Symbol - later");  // pass 1 only; passes 2 and 0 see it
    Assembly b;
    b.Run(" jmp later\nlater nop\n");
    EXPECT_EQ(b.Diagnostics(), "");
    EXPECT_EQ(b.Bytes(), "C3 03 00 00");
}

TEST(Symbols, CaseLabelsDollarAndDuplicates) {
    Assembly a;
    a.Run(" org 100h\nStart nop\nstart nop\n jmp $\n jmp Start\nStart hlt\n jmp Start\n");
    // Start and start are different names. The second Start, at 108h, is refused, so both jmp
    // Start go to 100h, and jmp $ at 102h targets itself.
    EXPECT_EQ(a.Bytes(), "00 00 C3 02 01 C3 00 01 76 C3 00 01");
    EXPECT_EQ(a.Diagnostics(), "-Symbol Already Defined - Start");
}

TEST(Symbols, LocalLabelsSeeTheNearestPrecedingDefinition) {
    Assembly a;
    // Each ..l is defined again, and each jmp takes the one just above it: 10h, 14h and 18h.
    a.Run(" org 10h\n..l nop\n jmp ..l\n..l nop\n jmp ..l\n..l nop\n jmp ..l\n");
    EXPECT_EQ(a.Bytes(), "00 C3 10 00 00 C3 14 00 00 C3 18 00");
    EXPECT_EQ(a.Diagnostics(), "");

    Assembly forward;
    forward.Run(" jmp ..x\n..x nop\n");
    // A local label cannot be used before its definition.
    EXPECT_EQ(forward.Diagnostics(), "-Invalid forward reference - ..x");
}

TEST(Symbols, TableHolds4097NamesAndReportsTheNext) {
    std::string source;
    // Writes 4098 equates, s0 to s4097. The table takes s0 to s4096 and refuses s4097.
    for (int i = 0; i < 4098; ++i) source += "s" + std::to_string(i) + " equ " + std::to_string(i) + "\n";
    source += " dw s4096,s4097\n";
    Assembly a;
    a.Run(source);
    EXPECT_EQ(a.Diagnostics(), "-Symbol Table is full - s4097|-Undefined Symbol - s4097");
    // dw s4096 stores 4096 = 1000h low byte first, and the undefined s4097 stores 0.
    EXPECT_EQ(a.Bytes(), "00 10 00 00");
}

TEST(Symbols, ReferencedAndUnreferencedTablesInOrderOfDefinition) {
    Assembly a;
    // The ifz 1 block is skipped, so alpha is never referenced and lands in the unreferenced
    // table. Referenced symbols keep their order of definition, zeta before mid, and −2 prints as
    // FFFE.
    a.Run("zeta equ 1\nalpha equ -2\nmid equ 3\n dw mid,zeta\n ifz 1\n dw alpha\n endif\n");
    const std::string& t = a.Listing.Text();
    EXPECT_NE(t.find("----Symbol Table-----\r\n\tzeta\t1\t0001\r\n\tmid\t3\t0003\r\n\r\n"
                     "----Unreferenced Symbol Table-----\r\n\talpha\t-2\tFFFE\r\n"),
              std::string::npos)
        << t;
}

}  // namespace anvil::test
