// Source line scanning: quoted characters that collide with the scanner's own characters become
// numbers, "!" separates statements, ";" starts a comment, the first ":" ends a label, and blanks
// separate the label, mnemonic and operand fields.
#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/mod_anvil.h"

namespace anvil {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

constexpr std::string_view kProtected = "-+*/|%!';,:@^ ";

// What ScanLine looks for in a character: bits of its class.
constexpr std::uint8_t kOrdinary = 0;
constexpr std::uint8_t kBlankChar = 1;
constexpr std::uint8_t kLineEnd = 2;
constexpr std::uint8_t kQuoteOrBang = 4;
constexpr std::uint8_t kSemicolon = 8;
constexpr std::uint8_t kColon = 16;
constexpr std::uint8_t kNul = 32;
constexpr auto kCharClass = [] {
    std::array<std::uint8_t, 256> t{};
    t[' '] = t['\t'] = kBlankChar;
    t['\r'] = t['\n'] = kLineEnd;
    t['\''] = t['!'] = kQuoteOrBang;
    t[';'] = kSemicolon;
    t[':'] = kColon;
    t[0] = kNul;
    return t;
}();

}  // namespace

std::string ModAnvil::ProtectQuotedChars(std::string_view text) {
    std::string line(text);
    std::size_t start = 0;
    for (;;) {
        std::size_t i = line.find('\'', start);
        while (i != std::string::npos && !(i + 2 < line.size() && line[i + 2] == '\''))
            i = line.find('\'', i + 1);
        if (i == std::string::npos) return line;
        const char c = line[i + 1];
        if (kProtected.find(c) != std::string_view::npos) {
            const int code = static_cast<unsigned char>(c);
            const char digits[3] = {char('0' + code / 100), char('0' + code / 10 % 10),
                                    char('0' + code % 10)};
            line.replace(i, 3, digits, 3);  // scan again from the same start
        } else {
            start = i + 4;
        }
    }
}

std::string ModAnvil::MoveColonLabel(std::string_view statement, std::size_t* removed) {
    std::string s(statement);
    std::size_t lead = 0;
    const std::size_t colon = s.find(':');
    if (colon != std::string::npos) {
        s[colon] = ' ';
        while (lead < s.size() && IsBlank(s[lead])) ++lead;
        s.erase(0, lead);
    }
    if (removed) *removed = lead;
    return s;
}

std::int16_t ModAnvil::CountChar(std::string_view text, char c) {
    std::int16_t n = 0;
    for (char ch : text) n = static_cast<std::int16_t>(n + (ch == c));
    return n;
}

Statement ModAnvil::ScanStatement(std::string_view piece, std::size_t lineColumn, std::string& movedBuffer) {
    Statement st;
    st.LineColumn = lineColumn;
    const std::size_t semi = piece.find(';');
    std::string_view body = piece;
    if (semi != std::string_view::npos) {
        std::string_view comment = piece.substr(semi);
        while (!comment.empty() && comment.back() == ' ') comment.remove_suffix(1);
        st.Comment = comment;
        body = piece.substr(0, semi);
    }
    if (body.find(':') != std::string_view::npos) {
        movedBuffer = MoveColonLabel(body, &st.MovedBlanks);
        body = movedBuffer;
    }
    // The first blank (or tab) of every run of blanks separates two fields.
    std::string_view fields[3];
    int field = 0;
    std::size_t fieldStart = 0;
    for (std::size_t i = 0; i < body.size() && field < 3; ++i) {
        if (IsBlank(body[i]) && (i == 0 || !IsBlank(body[i - 1]))) {
            fields[field] = body.substr(fieldStart, i - fieldStart);
            if (field == 1) st.OperandColumn = i;
            ++field;
            fieldStart = i + 1;
        }
    }
    if (field < 3) {
        fields[field] = body.substr(fieldStart);
        // The scanned statement ends in three separators: the second one may be among them.
        if (st.OperandColumn == std::string::npos) st.OperandColumn = body.size() + (field == 0 ? 1 : 0);
    }
    st.Label = TrimBlanks(fields[0]);
    st.Mnemonic = TrimBlanks(fields[1]);
    st.Operands = TrimBlanks(fields[2]);
    if (!st.Label.empty() && st.Label.back() == ':') st.Label.remove_suffix(1);
    return st;
}

}  // namespace anvil

namespace anvil {

ModAnvil::LineScan ModAnvil::ScanLine(const std::string& text, std::size_t from) {
    LineScan scan;
    // The text's terminating NUL stops every loop at its end; a NUL inside the text is an ordinary
    // character.
    const auto* const s = reinterpret_cast<const unsigned char*>(text.data()) + from;
    const auto* const e = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
    const unsigned char* p = s;
    const unsigned char* semicolon = nullptr;
    const unsigned char* firstColon = nullptr;
    // The first blank of each run of blanks before the comment (the first colon counts as a blank,
    // as MoveColonLabel makes it one): the field separators, and one more for a colon label.
    std::size_t separators[4];
    std::size_t runEnds[4];  // where the run of each separator ends: the next field's first character
    int count = 0;
    bool plain = true;
    for (;;) {
        while (kCharClass[*p] == kOrdinary) ++p;
        const std::uint8_t c = kCharClass[*p];
        if (c & kLineEnd) break;
        if (c & kNul) {
            if (p == e) break;
            ++p;
            continue;
        }
        if (c & kQuoteOrBang) {
            plain = false;
            ++p;
            continue;
        }
        if (c & kSemicolon) {
            semicolon = p;
            break;
        }
        if (c & kColon) {
            if (firstColon) {  // only the first colon stands for a blank
                ++p;
                continue;
            }
            firstColon = p;
        }
        const std::size_t separator = static_cast<std::size_t>(p - s);
        for (++p;; ++p) {  // the rest of the run
            const std::uint8_t d = kCharClass[*p];
            if (d & kBlankChar) continue;
            if ((d & kColon) && !firstColon) {
                firstColon = p;
                continue;
            }
            break;
        }
        if (count < 4) {
            separators[count] = separator;
            runEnds[count++] = static_cast<std::size_t>(p - s);
        }
    }
    if (semicolon) {  // the comment: only its end, quotes and "!" count
#ifdef __SSE2__
        // Sixteen characters at a time while sixteen are left.
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        const __m128i quote = _mm_set1_epi8('\''), bang = _mm_set1_epi8('!');
        while (e - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hits =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, bang)));
            const int mask = _mm_movemask_epi8(hits);
            if (mask == 0) {
                p += 16;
                continue;
            }
            p += __builtin_ctz(static_cast<unsigned>(mask));
            if (kCharClass[*p] & kLineEnd) break;
            plain = false;
            ++p;
        }
#endif
        for (;;) {
            while (!(kCharClass[*p] & (kLineEnd | kQuoteOrBang | kNul))) ++p;
            const std::uint8_t c = kCharClass[*p];
            if (c & kLineEnd) break;
            if ((c & kNul) && p == e) break;
            if (c & kQuoteOrBang) plain = false;
            ++p;
        }
    }
    const std::size_t i = static_cast<std::size_t>(p - s);
    scan.End = from + i;
    // A CR is followed by at least the text's terminating NUL.
    scan.Next = from + i + (*p == '\r' && p[1] == '\n' ? 2 : 1);
    if (!plain) return scan;
    scan.Split = true;
    Statement& st = scan.St;
    const std::string_view line(reinterpret_cast<const char*>(s), i);
    std::size_t bodyEnd = i;
    if (semicolon) {
        bodyEnd = static_cast<std::size_t>(semicolon - s);
        std::string_view comment = line.substr(bodyEnd);
        while (!comment.empty() && comment.back() == ' ') comment.remove_suffix(1);
        st.Comment = comment;
    }
    // A field runs from the end of one run of blanks to the start of the next; the last one to the
    // comment. A colon label: the statement loses its leading blanks (the colon among them when it
    // leads), and with them the separator at its start.
    std::size_t lead = 0;
    const std::size_t* sep = separators;
    const std::size_t* runEnd = runEnds;
    if (firstColon && count > 0 && separators[0] == 0) {
        lead = runEnds[0];
        ++sep;
        ++runEnd;
        --count;
    }
    std::string_view fields[3];
    const int split = count < 3 ? count : 3;
    std::size_t fieldStart = lead;
    for (int k = 0; k < split; ++k) {
        fields[k] = line.substr(fieldStart, sep[k] - fieldStart);
        fieldStart = runEnd[k];
    }
    st.MovedBlanks = lead;
    if (split < 3) {
        fields[split] = line.substr(fieldStart, bodyEnd - fieldStart);
        st.OperandColumn = split >= 2 ? sep[1] - lead : bodyEnd - lead + (split == 0 ? 1 : 0);
    } else {
        st.OperandColumn = sep[1] - lead;
    }
    st.Label = fields[0];
    st.Mnemonic = fields[1];
    st.Operands = fields[2];
    if (!st.Label.empty() && st.Label.back() == ':') st.Label.remove_suffix(1);
    return scan;
}

}  // namespace anvil
