/*
 * Maps Windows-1252 bytes to Unicode: only bytes 80–9F are looked up in the table, any other byte
 * is its own code point, and Cp1252ToUtf8 encodes each point as one, two or three UTF-8 bytes.
 */
#include "richtext/cp1252.h"

namespace richtext {

namespace {
// Bytes 80-9F of Windows-1252; every other byte is the Latin-1 code point of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};
}  // namespace

char32_t Cp1252ToUnicode(std::uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t(byte);
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    // Enough for all-ASCII text; each byte from 80 up adds one or two more bytes.
    out.reserve(text.size());
    for (char ch : text) {
        const char32_t u = Cp1252ToUnicode(static_cast<std::uint8_t>(ch));
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            // Example: byte E4 is code point E4, written as C3 A4.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

}  // namespace richtext
