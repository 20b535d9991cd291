// Numbers and expressions: an operand is one term, or two terms joined by one operator chosen by a
// fixed priority list; no parentheses, no precedence. Values are 32-bit signed or undefined.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "engine/mod_anvil.h"

namespace anvil {

namespace {

// Bounds of the value type: literals and results outside them are reported as beyond 32 bits.
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A character that is not a hexadecimal digit gets 99, which is at least every base used, so
// ParseDigits rejects it.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Digits in a base; nullopt when a digit is invalid or the body is empty. Sets *big when the value
// does not fit in 31 bits.
std::optional<std::int64_t> ParseDigits(std::string_view body, int base, bool* big) {
    if (body.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : body) {
        const int d = DigitValue(c);
        if (d >= base) return std::nullopt;
        v = v * base + d;
        // In base 16, "FFFFFFFFF" passes kMax32 and stays at kMax32 + 1, so *big is set while the
        // remaining digits are still checked.
        if (v > kMax32) {
            *big = true;
            v = kMax32 + 1;  // keep going to find invalid digits, without overflowing
        }
    }
    return v;
}

}  // namespace

// Reads binary digits, skipping '$'. The length check counts the separators too, so 16 digits plus
// one '$' is already reported. On an invalid digit it reports and returns the value of the digits
// before it.
std::int64_t ModAnvil::ParseBinary(std::string_view digits) {
    if (digits.size() > 16) Report(Diag::BinaryTooLong, digits);
    std::int64_t v = 0;
    for (char c : digits) {
        if (c == '$') continue;  // a digit-group separator
        if (c != '0' && c != '1') {
            Report(Diag::InvalidBinaryDigit, digits);
            break;
        }
        v = v * 2 + (c - '0');
        if (v > kMax32) v = kMax32 + 1;  // flagged as too big by the caller
    }
    return v;
}

// Tries, in order: all decimal digits, an &H or &O prefix, a leading digit with an h, o or b
// suffix, one quoted character, and otherwise a symbol. "0FFh" gives 255, and empty text gives 0.
// A leading digit with any other last character is undefined without a symbol lookup. A literal
// that is too big sets literalTooBig_ and returns undefined, so callers can tell it from an
// undefined symbol.
Value ModAnvil::EvalTerm(std::string_view s) {
    if (s.empty()) return 0;
    bool big = false;
    std::optional<std::int64_t> v;
    // More than two characters are required, so "&H" alone is not hex; an &H or &O term whose
    // digits fail falls through to the symbol lookup.
    const bool ampersand = s.size() > 2 && s[0] == '&';
    if (std::all_of(s.begin(), s.end(), IsDigit)) {
        v = ParseDigits(s, 10, &big);
    } else if (ampersand && (s[1] == 'H' || s[1] == 'h') && (v = ParseDigits(s.substr(2), 16, &big))) {
    } else if (ampersand && (s[1] == 'O' || s[1] == 'o') && (v = ParseDigits(s.substr(2), 8, &big))) {
    } else if (IsDigit(s[0])) {
        const std::string_view body = s.substr(0, s.size() - 1);
        switch (s.back()) {
            case 'h':
            case 'H':
                v = ParseDigits(body, 16, &big);
                break;
            case 'o':
            case 'O':
                v = ParseDigits(body, 8, &big);
                break;
            case 'b':
            case 'B':
                v = ParseBinary(body);
                // ParseBinary stops growing at kMax32 + 1, so this comparison detects overflow.
                big = *v > kMax32;
                break;
            default:
                return std::nullopt;
        }
        if (!v) return std::nullopt;
    } else if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') {
        return static_cast<unsigned char>(s[1]);
    } else {
        return LookupSymbol(s);
    }
    if (big) {
        literalTooBig_ = true;
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*v);
}

// Picks, among all characters of the text, the operator that comes earliest in kOperators, splits
// the text at that operator's first occurrence and applies it to the two terms. The right term
// ends at the next occurrence of the same operator. In "-5" the left term is empty, EvalTerm makes
// it 0, and the result is -5. An empty left term is reported only for *, / and %. If either term
// is undefined, both are reported and the result is undefined.
Value ModAnvil::EvalExpr(std::string_view t, int width, Mode mode) {
    static constexpr std::string_view kOperators = "-+|@^*/%";
    // Priority of each character as an operator (its place in kOperators), or 8 for the others.
    static constexpr auto kPriority = [] {
        std::array<std::uint8_t, 256> p{};
        p.fill(8);
        for (std::size_t k = 0; k < kOperators.size(); ++k)
            p[static_cast<unsigned char>(kOperators[k])] = std::uint8_t(k);
        return p;
    }();
    // Starts at kOperators.size() and stays there when no character is an operator, which selects
    // the single-term path.
    std::size_t best = kOperators.size();
    for (char c : t) best = std::min<std::size_t>(best, kPriority[static_cast<unsigned char>(c)]);
    std::int64_t v = 0;
    // Cleared here and again between the terms, so each side's too-big flag comes from its own
    // EvalTerm call.
    literalTooBig_ = false;
    if (best < kOperators.size()) {
        const char op = kOperators[best];
        const std::size_t first = t.find(op);
        const std::size_t second = t.find(op, first + 1);
        const std::string_view left = TrimSpaces(t.substr(0, first));
        const std::string_view right =
            TrimSpaces(t.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
        if (left.empty() && (op == '*' || op == '/' || op == '%')) Report(Diag::NullOperand, left);
        if (right.empty()) Report(Diag::NullOperand, right);
        const Value a = EvalTerm(left);
        const bool leftTooBig = literalTooBig_;
        literalTooBig_ = false;
        const Value b = EvalTerm(right);
        const bool rightTooBig = literalTooBig_;
        if (leftTooBig)
            Report(Diag::NumberBeyond32Bits, left);
        else if (!a)
            Report(Diag::UndefinedSymbol, left);
        if (rightTooBig)
            Report(Diag::NumberBeyond32Bits, right);
        else if (!b)
            Report(Diag::UndefinedSymbol, right);
        if (!a || !b) return std::nullopt;
        // Working in 64 bits means even the product of two 32-bit values cannot overflow before
        // the range check below.
        const std::int64_t x = *a, y = *b;
        switch (op) {
            case '-':
                v = x - y;
                break;
            case '+':
                v = x + y;
                break;
            case '|':
                v = x | y;
                break;
            case '@':
                v = x & y;
                break;
            case '^':
                v = x ^ y;
                break;
            case '*':
                v = x * y;
                break;
            case '/':
            case '%':
                if (y == 0) {
                    Report(Diag::DivisionByZero, t);
                    return std::nullopt;
                }
                // C++ division truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
                v = op == '/' ? x / y : x % y;
                break;
        }
        if (v < kMin32 || v > kMax32) {
            Report(Diag::ResultBeyond32Bits, std::string(t) + " - " + std::to_string(v));
            return std::nullopt;
        }
    } else {
        const Value a = EvalTerm(t);
        if (t.empty()) Report(Diag::NullOperand, t);
        if (literalTooBig_) {
            Report(Diag::NumberBeyond32Bits, t);
            return std::nullopt;
        }
        if (!a) {
            Report(Diag::UndefinedSymbol, t);
            return std::nullopt;
        }
        v = *a;
    }
    if (width != 3) {
        const bool isSigned = mode == Mode::Signed;
        const std::int64_t low = width == 8 ? -128 : -32768;
        // Width 8 accepts -128 to 255, or -128 to 127 when signed; any other width accepts -32768
        // to 65535, or to 32767. So 200 passes as a plain byte but is reported as a signed one. A
        // value out of range is reported and still returned.
        const std::int64_t high = width == 8 ? (isSigned ? 127 : 255) : (isSigned ? 32767 : 65535);
        if (v < low || v > high)
            Report(isSigned ? Diag::SignedValueOutOfRange : Diag::ValueOutOfRange,
                   std::string(t) + " - " + std::to_string(v));
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace anvil
