// The text helpers: hexadecimal reading and writing, signed bytes and the character column.
#include "tables/text_helpers.h"

#include <gtest/gtest.h>

using namespace chisel;

// Each case is traced through HexValue: the leading blank of " 3e" is skipped, the blanks inside
// "0 1 0 0" are ignored to give 0100 = 256, "12x4" stops at the x to give 0x12, and text that
// starts with a non-digit, or is empty, gives 0.
TEST(ChiselTextHelpers, HexValueIgnoresBlanksAndStopsAtTheFirstNonDigit) {
    const struct {
        const char* Text;
        std::uint32_t Value;
    } cases[] = {{" 3e", 62}, {"0 1 0 0", 256}, {"G1", 0},         {"", 0},         {"3E", 62},
                 {"ff", 255}, {"12x4", 0x12},   {"\t0100\t", 256}, {"FFFF", 0xFFFF}};
    for (const auto& c : cases) EXPECT_EQ(HexValue(c.Text), c.Value) << '"' << c.Text << '"';
}

// Bytes from 80 upward count as negative: FE is 254 - 256 = -2 and 80 is 128 - 256 = -128.
TEST(ChiselTextHelpers, SignedByteValue) {
    EXPECT_EQ(SignedByteValue("FE"), -2);
    EXPECT_EQ(SignedByteValue("7F"), 127);
    EXPECT_EQ(SignedByteValue("80"), -128);
    EXPECT_EQ(SignedByteValue("00"), 0);
}

// Values wider than the field keep every digit, and -2 in Hex4 prints as its eight-digit 32-bit
// pattern.
TEST(ChiselTextHelpers, Hex2AndHex4PadButNeverCut) {
    EXPECT_EQ(Hex2(5), "05");
    EXPECT_EQ(Hex2(0xAB), "AB");
    EXPECT_EQ(Hex2(0x123), "123");
    EXPECT_EQ(Hex4(255), "00FF");
    EXPECT_EQ(Hex4(70000), "11170");
    EXPECT_EQ(Hex4(-2), "FFFFFFFE");
}

TEST(ChiselTextHelpers, AsciiCharKeepsWindows1252BytesAndDotsControls) {
    EXPECT_EQ(AsciiChar("41"), 'A');
    EXPECT_EQ(AsciiChar("1F"), '.');
    EXPECT_EQ(AsciiChar("20"), ' ');
    EXPECT_EQ(AsciiChar("E9"), '\xE9');  // e acute in Windows-1252
    EXPECT_EQ(AsciiChar("3e"), '>');
}
