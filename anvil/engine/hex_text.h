// HexText and ZeroFill: every fixed-width hexadecimal number of the assembler is its upper-case
// hexadecimal right-aligned in a field and passed through ZeroFill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace anvil {

// Replaces every blank by the digit 0: ZeroFill(" 1A") is "01A".
std::string ZeroFill(std::string_view text);

// Upper-case hexadecimal of a 32-bit value (two's complement when negative), at least `width` digits.
std::string HexDigits(std::int64_t value, int width);

// Two (width 8) or four (any other width) digits of the value masked to 8 or 16 bits; an undefined
// value counts as 0.
std::string HexText(std::int64_t value, int width);

// Right-aligned in four positions with the blanks turned into zeros; a longer value is shown in full,
// a negative one as its 32-bit two's complement.
inline std::string Hex4Full(std::int64_t value) { return HexDigits(value, 4); }

}  // namespace anvil
