// Reading Anvil's listing: the plain text and the kit's RTF, the final pass's statements, the symbol
// table, and the check of the listed bytes against memory.
#include "listing.h"

#include <algorithm>
#include <cctype>

namespace kestrel {

namespace {

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Nothing is validated here: callers check the digits first. `| 0x20` lowercases A-F, so "83F8"
// and "83f8" both give 0x83F8.
int HexValue(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + d;
    }
    return value;
}

bool IsHexField(std::string_view s, std::size_t digits) {
    return s.size() == digits && std::all_of(s.begin(), s.end(), IsHexDigit);
}

// The physical lines of a text, CR LF or LF ended.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // A final newline adds no empty last line, but empty lines in between are kept. For example,
    // "a\r\n\nb\n" gives "a", "", "b".
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Up to the next tab (the rest after it in `rest`, or nothing when there is no tab).
std::string_view TakeField(std::string_view& rest, bool* hadTab = nullptr) {
    // When there is no tab, substr(0, npos) takes the whole rest and leaves `rest` empty.
    const std::size_t tab = rest.find('\t');
    std::string_view field = rest.substr(0, tab);
    if (hadTab) *hadTab = tab != std::string_view::npos;
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    return field;
}

enum class Section { Statements, Statistics, Symbols, Unreferenced };

// Walks the lines once, keeping the current section and the reports seen since the last statement.
// Statement may consume continuation lines by advancing `next_` itself.
class Parser {
  public:
    explicit Parser(std::string_view text) : lines_(SplitLines(text)) {}

    // A "----" line switches the section. In the statistics or symbol sections, lines starting
    // with a tab are taken as table lines. Any other line there begins another pass, which throws
    // away everything gathered so far, so only the last pass is kept.
    ListingResult Run() {
        for (next_ = 0; next_ < lines_.size();) {
            const std::size_t at = next_++;
            const std::string_view line = lines_[at];
            if (line.empty()) continue;
            if (line.starts_with("----")) {
                if (!Header(line)) return Fail(at);
                continue;
            }
            if (section_ != Section::Statements) {
                if (line.front() == '\t' && Tabbed(line)) continue;
                // The next listed pass begins (List All Passes): the last pass is the final one.
                result_.Listing = Listing();
                statements_ = 0;
                reports_.clear();
                section_ = Section::Statements;
            }
            if (!Statement(at)) return Fail(at);
        }
        // A listing without statements still returns any symbols it read, but with a problem set.
        if (result_.Listing.Lines.empty()) result_.Problem = ListingProblem::NoStatements;
        return std::move(result_);
    }

  private:
    // Everything parsed so far is discarded; the result carries only the problem and the 1-based
    // line number.
    ListingResult Fail(std::size_t at) {
        ListingResult failed;
        failed.Problem = ListingProblem::NotAListing;
        failed.Line = static_cast<int>(at) + 1;
        return failed;
    }

    bool Header(std::string_view line) {
        if (line.starts_with("----Statistics")) {
            section_ = Section::Statistics;
        } else if (line.starts_with("----Symbol Table")) {
            section_ = Section::Symbols;
        } else if (line.starts_with("----Unreferenced Symbol Table")) {
            section_ = Section::Unreferenced;
        } else {
            return false;
        }
        return true;
    }

    // A line of the statistics or of a symbol table; false when it is none (a statement of the next
    // pass that was skipped).
    bool Tabbed(std::string_view line) {
        // Statistics lines are accepted whatever they hold.
        if (section_ == Section::Statistics) return true;
        std::string_view rest = line.substr(1);
        const std::string_view name = TakeField(rest);
        const std::string_view decimal = TakeField(rest);
        const std::string_view hex = TakeField(rest);
        // A symbol line must be a tab, a name, a decimal value, exactly four hex digits, and
        // nothing after. For example, "\tDISP\t33784\t83F8" gives value 0x83F8, and it counts as
        // referenced only under "----Symbol Table".
        if (name.empty() || decimal.empty() || !IsHexField(hex, 4) || !rest.empty()) return false;
        result_.Listing.Symbols.push_back(ListingSymbol{
            std::string(name), static_cast<uint16_t>(HexValue(hex)), section_ == Section::Symbols});
        return true;
    }

    // The address field must end in a tab. Four hex digits mean stored bytes; an empty field marks
    // a statement inside a false conditional; four blanks mean no bytes. Anything else is not a
    // listing line.
    bool Statement(std::size_t at) {
        const std::string_view line = lines_[at];
        if (line.front() == '-') {  // a report, listed before its statement
            reports_.emplace_back(line);
            return true;
        }
        std::string_view rest = line;
        bool hadTab = false;
        const std::string_view address = TakeField(rest, &hadTab);
        if (!hadTab) return false;
        ListingLine out;
        out.FileLine = static_cast<int>(at) + 1;
        if (IsHexField(address, 4)) {
            out.HasAddress = true;
            out.Address = static_cast<uint16_t>(HexValue(address));
        } else if (address.empty()) {
            out.Skipped = true;
        } else if (address != "    ") {
            return false;
        }
        std::string_view hex = TakeField(rest, &hadTab);
        out.Hex = hex;
        // A long hex field goes on in the following lines, each after a tab, up to the one that
        // carries the rest of the statement.
        while (!hadTab) {
            if (next_ >= lines_.size() || !lines_[next_].starts_with('\t')) return false;
            rest = lines_[next_++].substr(1);
            hex = TakeField(rest, &hadTab);
            out.Hex += ' ';
            out.Hex += hex;
        }
        // Only hex digits and blanks may appear. For an addressed line, "2183F8" has 6 digits and
        // so 3 bytes. Lines without an address may show any count, such as "  001C".
        int digits = 0;
        for (char c : out.Hex) {
            if (IsHexDigit(c)) {
                ++digits;
            } else if (c != ' ') {
                return false;
            }
        }
        if (out.HasAddress) {
            if (digits % 2 != 0) return false;
            out.Size = digits / 2;
        }
        // An empty rest, or one starting with ';', is only a comment. Otherwise the label and
        // mnemonic are the next two fields.
        if (!rest.empty() && rest.front() != ';') {
            out.Label = TakeField(rest);
            out.Mnemonic = TakeField(rest);
            // Operands may hold tabs and so may a comment, which starts with ";".
            std::size_t split = rest.find("\t;");
            // The operands end at the first "\t;". Without one, they end at the last tab, and
            // whatever follows becomes the comment. For example, "h,DISP\t; dark digits" gives
            // operands "h,DISP" and comment "; dark digits".
            if (split == std::string_view::npos) split = rest.rfind('\t');
            out.Operands = rest.substr(0, split);
            out.Comment = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
        } else {
            out.Comment = rest;
        }
        // Skipped statements are numbered too, so SourceLine keeps counting through false
        // conditionals.
        out.SourceLine = ++statements_;
        out.Reports = std::move(reports_);
        // A moved-from vector is in an unspecified state, so it is cleared before the next
        // statement's reports are collected.
        reports_.clear();
        result_.Listing.Lines.push_back(std::move(out));
        return true;
    }

    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;
    Section section_ = Section::Statements;
    int statements_ = 0;
    std::vector<std::string> reports_;
    ListingResult result_;
};

}  // namespace

std::string ListingLine::Instruction() const {
    if (Operands.empty()) return Mnemonic;
    if (Mnemonic.empty()) return Operands;
    return Mnemonic + " " + Operands;
}

// Scans linearly and returns the first statement covering the address. Covers subtracts in 16
// bits, so a statement near FFFF wraps around to 0000.
int Listing::IndexAt(uint16_t address) const {
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].Covers(address)) return static_cast<int>(i);
    return -1;
}

const ListingLine* Listing::LineAt(uint16_t address) const {
    const int i = IndexAt(address);
    return i < 0 ? nullptr : &Lines[static_cast<std::size_t>(i)];
}

int Listing::IndexStartingAt(uint16_t address) const {
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].HasAddress && Lines[i].Size > 0 && Lines[i].Address == address)
            return static_cast<int>(i);
    return -1;
}

// Tries three names in order. First, the label of a statement starting exactly at the address.
// Next, a symbol with that value. Last, walking back from the covering statement to the nearest
// labelled one at or below: with "count" at 8010, address 8017 gives "count+7". An address no
// statement covers gets no offset name.
std::string Listing::LabelFor(uint16_t address) const {
    for (const ListingLine& line : Lines)
        if (line.HasAddress && line.Address == address && !line.Label.empty()) return line.Label;
    for (const ListingSymbol& symbol : Symbols)
        if (symbol.Value == address) return symbol.Name;
    for (int i = IndexAt(address); i >= 0; --i) {
        const ListingLine& line = Lines[static_cast<std::size_t>(i)];
        if (line.HasAddress && !line.Label.empty() && line.Address <= address)
            return line.Label + "+" + std::to_string(address - line.Address);
    }
    return {};
}

bool Listing::HasCode() const {
    return std::any_of(Lines.begin(), Lines.end(),
                       [](const ListingLine& l) { return l.HasAddress && l.Size > 0; });
}

// Tracks brace depth. `skipFrom` is the depth of the group being skipped, and the closing brace at
// that depth ends the skip. In "{\fonttbl{\f0 Courier;}}", \fonttbl sets skipFrom to 1, the inner
// group is dropped, and the final brace clears it.
std::string RtfToText(std::string_view rtf) {
    std::string text;
    // The depth of the group being skipped (a font or colour table, a "{\*" destination), 0 for none.
    int depth = 0, skipFrom = 0;
    for (std::size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            ++i;
            if (skipFrom == 0 && rtf.substr(i).starts_with("\\*")) skipFrom = depth;
            continue;
        }
        if (c == '}') {
            if (skipFrom == depth) skipFrom = 0;
            --depth;
            ++i;
            continue;
        }
        // Raw CR and LF in RTF source carry no text; line breaks come only from \par, \line, or an
        // escaped newline.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (skipFrom == 0) text += c;
            ++i;
            continue;
        }
        // A control symbol or word.
        if (i + 1 >= rtf.size()) break;
        const char s = rtf[i + 1];
        if (!std::isalpha(static_cast<unsigned char>(s))) {
            i += 2;
            if (s == '\'') {
                if (i + 2 <= rtf.size() && IsHexDigit(rtf[i]) && IsHexDigit(rtf[i + 1])) {
                    if (skipFrom == 0) text += static_cast<char>(HexValue(rtf.substr(i, 2)));
                    i += 2;
                }
            } else if (skipFrom == 0) {
                if (s == '\\' || s == '{' || s == '}') text += s;
                if (s == '~') text += ' ';
                if (s == '\n' || s == '\r') text += "\r\n";
            }
            continue;
        }
        // A control word is its letters, an optional '-', digits, and one blank delimiter, all
        // consumed. For example, "\f0 " is the word "f" and adds nothing, while "\par" adds CR LF.
        std::size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string_view word = rtf.substr(i + 1, j - i - 1);
        if (j < rtf.size() && rtf[j] == '-') ++j;
        while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
        if (j < rtf.size() && rtf[j] == ' ') ++j;  // the delimiter belongs to the word
        i = j;
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") {
            if (skipFrom == 0) skipFrom = depth;
        } else if (skipFrom == 0) {
            if (word == "par" || word == "line") text += "\r\n";
            if (word == "tab") text += '\t';
        }
    }
    return text;
}

// Leading blanks and line ends are skipped before the "{\rtf" check, so a padded RTF file is still
// recognised.
ListingResult ParseListing(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\r' || text[first] == '\n')) ++first;
    if (text.substr(first).starts_with("{\\rtf")) return Parser(RtfToText(text)).Run();
    return Parser(text).Run();
}

ListingResult ReadListing(const fileio::Reader& files, const std::string& path) {
    const fileio::ReadResult in = files.Read(path);
    if (!in) {
        ListingResult failed;
        failed.Problem = ListingProblem::Unreadable;
        failed.Reason = in.Reason;
        return failed;
    }
    return ParseListing(in.Text);
}

// Each blank-separated group is matched greedily. A position is reached when a path of 2-digit
// bytes and 4-digit words read high byte first fits memory. For "C28005" at 8000 holding C2 05 80:
// "C2" matches byte 8000, then "8005" matches the word 05 | 80<<8, so all 6 digits are reached.
bool LineMatchesMemory(const ListingLine& line, const ReadByte& read) {
    if (!line.HasAddress || line.Size == 0) return true;
    std::size_t offset = 0;  // bytes before the current group of digits
    std::string_view rest = line.Hex;
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view group = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        // Repeated blanks make empty groups, which are skipped.
        if (group.empty()) continue;
        if (group.size() % 2 != 0) return false;
        // Which digit positions of the group a split into bytes and low-byte-first words reaches.
        std::vector<bool> reached(group.size() + 1, false);
        reached[0] = true;
        for (std::size_t k = 0; k < group.size(); k += 2) {
            if (!reached[k]) continue;
            const auto at = [&](std::size_t n) {
                return read(static_cast<uint16_t>(line.Address + offset + k / 2 + n));
            };
            if (HexValue(group.substr(k, 2)) == at(0)) reached[k + 2] = true;
            if (k + 4 <= group.size() && HexValue(group.substr(k, 4)) == (at(0) | at(1) << 8))
                reached[k + 4] = true;
        }
        if (!reached[group.size()]) return false;
        // A group of n digits always covers n/2 bytes, whichever split matched, so the offset of
        // the next group is the same either way.
        offset += group.size() / 2;
    }
    return true;
}

// Only statements that store bytes are counted and compared. Differ holds their indexes into
// Lines, in listing order.
ListingCheck CheckListing(const Listing& listing, const ReadByte& read) {
    ListingCheck check;
    for (std::size_t i = 0; i < listing.Lines.size(); ++i) {
        const ListingLine& line = listing.Lines[i];
        if (!line.HasAddress || line.Size == 0) continue;
        ++check.Checked;
        if (!LineMatchesMemory(line, read)) check.Differ.push_back(i);
    }
    return check;
}

}  // namespace kestrel
