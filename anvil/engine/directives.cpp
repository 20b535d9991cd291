// Directives: org, equ, end, ds, db, dw, the text family, conditional assembly, the processor words
// and the listing keywords; every other statement goes on to the instruction path.
#include <algorithm>

#include "engine/hex_text.h"
#include "engine/mod_anvil.h"

namespace anvil {

namespace {

// The kinds of statement this file handles itself; Other covers every mnemonic that is not a
// directive, and ProcessStatement sends those to InstructionPath.
enum class Word {
    Other,
    Org,
    Equ,
    End,
    Ds,
    Db,
    Dw,
    Text,
    Texz,
    Texts,
    IfZero,
    IfNonZero,
    IfGt,
    IfGe,
    IfLt,
    IfLe,
    Else,
    Endif,
    Page,
    Title,
    Z80,
    Z180,
    I8080,
};

// Several spellings share one kind: text and dt, texz and textz, ifz, iff and ifeq, and ifnz,
// ifne, ift and if. These case labels only compile if PackLower can run at compile time and gives
// each spelling a different key.
Word Classify(std::uint64_t mnemonicKey) {
    switch (mnemonicKey) {
        case PackLower("org"):
            return Word::Org;
        case PackLower("equ"):
            return Word::Equ;
        case PackLower("end"):
            return Word::End;
        case PackLower("ds"):
            return Word::Ds;
        case PackLower("db"):
            return Word::Db;
        case PackLower("dw"):
            return Word::Dw;
        case PackLower("text"):
        case PackLower("dt"):
            return Word::Text;
        case PackLower("texz"):
        case PackLower("textz"):
            return Word::Texz;
        case PackLower("texts"):
            return Word::Texts;
        case PackLower("ifz"):
        case PackLower("iff"):
        case PackLower("ifeq"):
            return Word::IfZero;
        case PackLower("ifnz"):
        case PackLower("ifne"):
        case PackLower("ift"):
        case PackLower("if"):
            return Word::IfNonZero;
        case PackLower("ifgt"):
            return Word::IfGt;
        case PackLower("ifge"):
            return Word::IfGe;
        case PackLower("iflt"):
            return Word::IfLt;
        case PackLower("ifle"):
            return Word::IfLe;
        case PackLower("else"):
            return Word::Else;
        case PackLower("endif"):
            return Word::Endif;
        case PackLower("page"):
            return Word::Page;
        case PackLower("title"):
            return Word::Title;
        case PackLower("z80"):
            return Word::Z80;
        case PackLower("z180"):
            return Word::Z180;
        case PackLower("i8080"):
            return Word::I8080;
        default:
            return Word::Other;
    }
}

// Strips blanks only, not tabs, so callers that want tabs gone must replace them first, as
// DirectiveText does for its comment.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

// The z80, z180 and i8080 words change the processor in the middle of a pass. The front end hears
// of it through ProcessorChanged, when that hook is set.
void ModAnvil::SetProcessor(bool z80, bool z180) {
    Z80Enabled = z80;
    Z180Enabled = z180;
    if (hooks_.ProcessorChanged) hooks_.ProcessorChanged();
}

void ModAnvil::ProcessStatement(const Statement& st, std::string& hex, std::string_view& listOperands,
                                std::string_view& listComment) {
    // The same key goes on to InstructionPath, so the mnemonic is packed once per statement.
    const std::uint64_t key = PackLower(st.Mnemonic);  // looked up once for directives and instructions
    const Word word = Classify(key);
    // Else and endif are handled before the skip test so that they still work inside a skipped
    // region. There is one flag with no depth: each else toggles it and each endif clears it.
    if (word == Word::Else) SkipFlag = !SkipFlag;
    if (word == Word::Endif) SkipFlag = false;
    if (SkipFlag) return;
    const std::string_view ops = st.Operands;

    switch (word) {
        case Word::Page:
        case Word::Title:
        case Word::Else:
        case Word::Endif:
            return;
        case Word::IfZero:
        case Word::IfNonZero:
        case Word::IfGt:
        case Word::IfGe:
        case Word::IfLt:
        case Word::IfLe: {
            // The condition must be known in this pass, because it decides which lines are
            // assembled. An unresolved value ends the pass with ValueNotResolved. For example,
            // "ifgt 0" is false, so SkipFlag becomes true until the next else or endif.
            const Value v = EvalExpr(ops, 16);
            if (!v) throw TerminalStop{Diag::ValueNotResolved, std::string(st.Mnemonic)};
            bool condition = false;
            switch (word) {
                case Word::IfZero:
                    condition = *v == 0;
                    break;
                case Word::IfNonZero:
                    condition = *v != 0;
                    break;
                case Word::IfGt:
                    condition = *v > 0;
                    break;
                case Word::IfGe:
                    condition = *v >= 0;
                    break;
                case Word::IfLt:
                    condition = *v < 0;
                    break;
                default:
                    condition = *v <= 0;
                    break;
            }
            SkipFlag = !condition;
            hex += "  " + HexText(*v, 16);
            return;
        }
        case Word::Z180:
            SetProcessor(true, true);
            return;
        case Word::Z80:
            SetProcessor(true, false);
            return;
        case Word::I8080:
            SetProcessor(false, false);
            return;
        case Word::Equ: {
            // An equ with no label reports only, which the listing shows as "-Missing Label for  -
            // equ".
            if (st.Label.empty()) {
                Report(Diag::MissingLabel, st.Mnemonic);
                return;
            }
            const Value v = EvalExpr(ops, 16);
            hex += "  " + HexText(v.value_or(0), 16);
            // An unresolved value is still passed on to DefineSymbol, while the hex column shows
            // 0000 through value_or(0).
            DefineSymbol(st.Label, v);
            return;
        }
        case Word::Org: {
            Value v = EvalExpr(ops, 16);
            // The origin is kept to 16 bits. For example, 12345h becomes 2345h.
            if (v) v = *v & 0xFFFF;
            hex += "  " + HexText(v.value_or(0), 16);
            // The counter and the writers' block are set before the unresolved check, so a failed
            // org leaves them at 0 when the pass stops.
            LocationCounter = v.value_or(0);
            Writers.StartBlock(LocationCounter);
            if (!v) throw TerminalStop{Diag::ValueNotResolved, std::string(st.Mnemonic)};
            // Setting LineAddress to the new counter makes RunPass leave the address column blank
            // for this line; the hex column already shows the origin.
            LineAddress = LocationCounter;
            if (!st.Label.empty()) DefineSymbol(st.Label, EvalExpr(ops, 16));
            return;
        }
        default:
            break;
    }

    // Every remaining statement's label takes the counter before anything is stored. In "start: db
    // 1", start gets the address of that byte.
    if (!st.Label.empty()) DefineSymbol(st.Label, LocationCounter);
    switch (word) {
        case Word::End: {
            // With no operand the entry address is 0. The S-record and Intel HEX writers get
            // EntryAddress when the pass finishes.
            Value v = ops.empty() ? Value(0) : EvalExpr(ops, 16);
            if (v) v = *v & 0xFFFF;
            hex += "  " + HexText(v.value_or(0), 16);
            EntryAddress = v.value_or(0);
            return;
        }
        // Nothing is stored; the counter only moves. With the counter at FFF0 and "ds 20h" it
        // reaches 10010, and the next store ends the pass with AddressOutsideImage.
        case Word::Ds:
            // The counter is a 32-bit value that wraps around; the next store reports where it ended.
            LocationCounter =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(LocationCounter) +
                                          static_cast<std::uint32_t>(EvalExpr(ops, 16).value_or(0)));
            // A new block starts at the new counter, so the object texts skip the reserved range.
            Writers.StartBlock(LocationCounter);
            return;
        case Word::Db:
        case Word::Dw: {
            const int width = word == Word::Db ? 8 : 16;
            // The hex column breaks to a new indented row after every 4 bytes or every 2 words.
            // "db 1,2,3,4,5" puts 05 on the second row.
            const std::size_t perLine = word == Word::Db ? 4 : 2;
            std::size_t start = 0;
            for (std::size_t k = 0;; ++k) {
                const std::size_t comma = ops.find(',', start);
                const std::string_view item =
                    TrimSpaces(ops.substr(start, comma == std::string_view::npos ? comma : comma - start));
                if (k != 0 && k % perLine == 0) hex += "\r\n\t";
                // Emit stores the value at the counter even when no listing is kept; only the hex
                // text depends on the listing.
                Emit(hex, EvalExpr(item, width), width);
                hex += ' ';
                if (comma == std::string_view::npos) break;
                start = comma + 1;
            }
            return;
        }
        case Word::Text:
        case Word::Texz:
        case Word::Texts:
            DirectiveText(st,
                          word == Word::Texts  ? TextKind::Texts
                          : word == Word::Texz ? TextKind::Texz
                                               : TextKind::Text,
                          hex, listOperands, listComment);
            return;
        default:
            InstructionPath(st, key, hex);
    }
}

// The text family reads its operand from the source line itself, so that blanks, ";" and "!" inside
// the string survive. The first character is the delimiter.
void ModAnvil::DirectiveText(const Statement& st, TextKind kind, std::string& hex,
                             std::string_view& listOperands, std::string_view& listComment) {
    // An empty operand field reports at once, before the line itself is examined.
    if (st.Operands.empty()) {
        Report(Diag::MissingOperand, st.Operands);
        return;
    }
    // The operand starts behind the mnemonic field, counted in the line's own columns (a statement
    // after "!" or with an indented colon label starts further right in the line than in itself).
    std::size_t from = st.LineColumn + st.MovedBlanks + st.OperandColumn + 1;
    while (from < line_.size() && (line_[from] == ' ' || line_[from] == '\t')) ++from;
    // Only trailing blanks are trimmed, so a tab at the end of the line stays in the string.
    std::size_t to = line_.size();
    while (to > from && line_[to - 1] == ' ') --to;
    const std::string_view s = from < to ? line_.substr(from, to - from) : std::string_view();
    if (s.empty()) {
        Report(Diag::MissingOperand, s);
        return;
    }

    // "'Hi'" uses the quote as its delimiter and stores 48 69; any character can serve as the
    // delimiter.
    const char delimiter = s[0];
    std::size_t close = std::string_view::npos;
    std::size_t count = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == delimiter) {
            close = i;
            break;
        }
        ++count;
        // The hex column breaks before the 7th, 13th, 19th character, and so on.
        if (count > 1 && (count - 1) % 6 == 0) hex += "\r\n\t";
        int code = static_cast<unsigned char>(s[i]);
        // For texts, the last character before the closing delimiter gets bit 7 set. For example,
        // 'AB' stores 41 C2.
        if (kind == TextKind::Texts && i + 1 < s.size() && s[i + 1] == delimiter) code += 128;
        Emit(hex, code);
    }
    // Without a closing delimiter, every character up to the end of the line has already been
    // stored.
    if (close == std::string_view::npos) Report(Diag::MissingClosing, s);
    // The zero of texz is stored even when the string is not closed.
    if (kind == TextKind::Texz) Emit(hex, 0);

    // Statements that began inside the string belong to it; the listing's comment column shows
    // what follows the string up to the next statement.
    const std::size_t closeInLine = close == std::string_view::npos ? line_.size() : from + close;
    while (nextPiece_ < pieceStarts_.size() && pieceStarts_[nextPiece_] <= closeInLine) ++nextPiece_;
    textOperands_ = TrimSpaces(close == std::string_view::npos ? s : s.substr(0, close + 1));
    // listOperands and listComment refer to members, not locals, because RunPass lists them after
    // this call returns.
    listOperands = textOperands_;
    std::string rest;
    if (close != std::string_view::npos) {
        std::size_t restEnd = s.size();
        if (nextPiece_ < pieceStarts_.size())
            restEnd = std::min(restEnd, pieceStarts_[nextPiece_] - 1 - from);
        if (restEnd > close + 1)
            rest = std::string(s.substr(close + 1, std::min<std::size_t>(restEnd - close - 1, 99)));
        for (char& c : rest)
            if (c == '\t') c = ' ';
    }
    textComment_ = TrimSpaces(rest);
    listComment = textComment_;
}

}  // namespace anvil
