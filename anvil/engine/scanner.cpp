// Source line scanning: quoted characters that collide with the scanner's own characters become
// numbers, "!" separates statements, ";" starts a comment, the first ":" ends a label, and blanks
// separate the label, mnemonic and operand fields.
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
