/*
 * Text helpers for the listing and object output: upper-case hexadecimal of 32-bit values in
 * minimum or fixed widths, turning blanks into zeros, and ASCII lower-casing into a buffer the
 * caller owns.
 */
#include "engine/hex_text.h"

namespace anvil {

std::string ZeroFill(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ' ') c = '0';
    return s;
}

std::string HexDigits(std::int64_t value, int width) {
    static const char* const kDigits = "0123456789ABCDEF";
    // Negative values wrap to 32-bit two's complement, so -1 gives "FFFFFFFF".
    auto v = static_cast<std::uint32_t>(value);
    char buf[8];
    int n = 0;
    // The do-while makes 0 yield the digit "0" before padding.
    do {
        buf[n++] = kDigits[v & 15];
        v >>= 4;
    } while (v != 0);
    std::string s;
    s.reserve(static_cast<std::size_t>(n > width ? n : width));
    for (int i = n; i < width; ++i) s += '0';
    while (n > 0) s += buf[--n];
    return s;
}

std::string HexText(std::int64_t value, int width) {
    return std::string(std::string_view(HexFixed(value, width)));
}

std::string_view LowerAscii(std::string_view text, std::string& buffer) {
    buffer.assign(text);
    for (char& c : buffer)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    // The view points into buffer and is valid only until buffer changes.
    return buffer;
}

}  // namespace anvil
