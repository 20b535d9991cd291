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

// Two or four hex digits held by value, for the paths that run once per byte.
struct HexChars {
    char Text[4];
    std::size_t Size;
    operator std::string_view() const { return {Text, Size}; }
};
inline HexChars HexFixed(std::int64_t value, int width) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    HexChars h{};
    const auto v = static_cast<std::uint32_t>(value);
    if (width == 8) {
        h.Text[0] = kDigits[(v >> 4) & 15];
        h.Text[1] = kDigits[v & 15];
        h.Size = 2;
    } else {
        h.Text[0] = kDigits[(v >> 12) & 15];
        h.Text[1] = kDigits[(v >> 8) & 15];
        h.Text[2] = kDigits[(v >> 4) & 15];
        h.Text[3] = kDigits[v & 15];
        h.Size = 4;
    }
    return h;
}

// ASCII lower case into a reusable buffer (mnemonics, registers and directive words are ASCII).
std::string_view LowerAscii(std::string_view text, std::string& buffer);

// Up to seven characters, ASCII lower-cased, with their count, packed into one integer: a quick key
// for the short words of the language (mnemonics, registers, directives). 0 for longer texts.
constexpr std::uint64_t PackLower(std::string_view s) {
    if (s.empty() || s.size() > 7) return 0;
    std::uint64_t key = std::uint64_t(s.size()) << 56;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        key |= std::uint64_t(static_cast<unsigned char>(c)) << (8 * i);
    }
    return key;
}

// Two (width 8) or four (any other width) digits of the value masked to 8 or 16 bits; an undefined
// value counts as 0.
std::string HexText(std::int64_t value, int width);

// Right-aligned in four positions with the blanks turned into zeros; a longer value is shown in full,
// a negative one as its 32-bit two's complement.
inline std::string Hex4Full(std::int64_t value) {
    return HexDigits(value, 4);
}

}  // namespace anvil
