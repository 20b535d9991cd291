// Text helpers of the disassembler (see text_helpers.h).
#include "text_helpers.h"

namespace chisel {

namespace {

// Gives 0 to 15 for one hexadecimal digit in either case and -1 for any other character; HexValue
// stops reading at a -1 and IsHexText rejects the text.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Collects digits least significant first in the buffer, then copies them back in reverse behind
// enough zeros to reach `width`: 0x123 with width 2 gives "123", -1 gives "FFFFFFFF". Sixteen
// digits at most, so the buffer always has room.
std::string HexPadded(std::int64_t value, std::size_t width) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Negative values show the 32-bit two's complement, as the original 32-bit conversion does.
    std::uint64_t v = value < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(value))
                                : static_cast<std::uint64_t>(value);
    char buffer[20];
    std::size_t n = 0;
    // A do-loop, so that zero still yields the single digit "0".
    do {
        buffer[n++] = kDigits[v & 15];
        v >>= 4;
    } while (v != 0);
    std::string text;
    text.reserve(n < width ? width : n);
    for (std::size_t i = n; i < width; ++i) text.push_back('0');
    while (n > 0) text.push_back(buffer[--n]);
    return text;
}

}  // namespace

std::uint32_t HexValue(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        const int d = DigitValue(c);
        // The first character that is neither a blank nor a digit ends the value: "3G5" reads as
        // 3. Each digit shifts the earlier ones up by four bits, so beyond eight digits the
        // leading ones drop out: "123456789" gives 0x23456789.
        if (d < 0) break;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return value & 0x7FFFFFFFu;  // the result is a non-negative 32-bit number
}

int SignedByteValue(std::string_view text) {
    const auto v = static_cast<int>(HexValue(text));
    // Folds 128 to 255 down by 256: "80" gives -128 and "7F" gives 127.
    return v >= 128 ? v - 256 : v;
}

std::string Hex2(std::int64_t value) {
    // Values 00 to FF build their two digits directly; any other value goes through HexPadded, so
    // 0x123 gives "123".
    if (value >= 0 && value <= 0xFF) {
        static const char kDigits[] = "0123456789ABCDEF";
        return std::string{kDigits[value >> 4], kDigits[value & 15]};
    }
    return HexPadded(value, 2);
}

std::string Hex4(std::int64_t value) {
    if (value >= 0 && value <= 0xFFFF) {
        static const char kDigits[] = "0123456789ABCDEF";
        return std::string{kDigits[value >> 12], kDigits[(value >> 8) & 15], kDigits[(value >> 4) & 15],
                           kDigits[value & 15]};
    }
    return HexPadded(value, 4);
}

char AsciiChar(std::string_view text) {
    const std::uint32_t code = HexValue(text);
    // Codes 0 to 31 give the dot, and so does anything above 255, such as "100".
    if (code < 32 || code > 255) return '.';
    return static_cast<char>(static_cast<unsigned char>(code));
}

// Needs at least one digit, so "" and "  " are false; ReadPageRecords checks a key with this
// before it takes HexValue.
bool IsHexText(std::string_view text) {
    bool any = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        if (DigitValue(c) < 0) return false;
        any = true;
    }
    return any;
}

}  // namespace chisel
