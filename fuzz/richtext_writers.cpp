// The rich-text model and its two writers, fed with arbitrary text and colours through the View
// operations the engines use. The document keeps each character's colour as a plain model says; the
// plain writer gives the text as it stands; the RTF writer gives printable ASCII only, balanced in its
// braces and escapes, whose text and colours read back to the document's (a line break, CR LF or a
// lone CR or LF, as one paragraph mark).
#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "richtext/document.h"
#include "richtext/writers.h"

namespace {

using richtext::Rgb;

// Cursor over the fuzz bytes. Byte returns 0 once the input is used up, so reading past the end
// gives zeros, not a failure. The main loop stops when More is false.
struct Input {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
    bool More() const { return Pos < Size; }
    std::uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
    std::string Text() {
        // The length comes from one byte modulo 24, clipped by what is left of the input.
        const std::size_t n = std::min<std::size_t>(Byte() % 24, Size - Pos);
        std::string t(reinterpret_cast<const char*>(Data) + Pos, n);
        Pos += n;
        return t;
    }
    Rgb Color() {
        static const Rgb kFew[4] = {{0, 0, 0}, {160, 0, 0}, {0, 0, 160}, {255, 255, 255}};
        const std::uint8_t k = Byte();
        // Byte values below 192 pick one of four fixed colours, so equal colours recur often. Any
        // other value takes three more bytes as an arbitrary colour.
        if (k < 192) return kFew[k % 4];
        return {Byte(), Byte(), Byte()};
    }
};

// What the RTF says: the colour table and the characters of the body with their colours.
struct Reading {
    // Text and Colors run in parallel: one colour per character read.
    std::string Text;
    std::vector<Rgb> Colors;
};

// Reads a run of decimal digits starting at i and leaves i just past them. At least one digit is
// required.
std::size_t Number(const std::string& s, std::size_t& i) {
    FUZZ_CHECK(i < s.size() && s[i] >= '0' && s[i] <= '9',
               "a number expected at " + std::to_string(i) + ": " + s);
    std::size_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + std::size_t(s[i++] - '0');
    return v;
}

// Checks in order: only printable ASCII or CR/LF, balanced braces, the exact header, the colour
// table, the paragraph format, then the body character by character.
Reading ReadRtf(const std::string& rtf, const richtext::RtfStyle& style) {
    for (unsigned char c : rtf)
        FUZZ_CHECK((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n', "a raw byte in the RTF");
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            FUZZ_CHECK(i + 1 < rtf.size(), "a backslash at the end");
            ++i;  // the escaped character or the first letter of a control word
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}') {
            FUZZ_CHECK(--depth >= 0, "a closing brace too many");
            // Depth may return to 0 only at the outermost closing brace, and only CR LF may follow
            // it (i + 3 == size).
            FUZZ_CHECK(depth > 0 || i + 3 == rtf.size(), "text behind the document's group");
        }
    }
    FUZZ_CHECK(depth == 0, "braces not balanced");

    const std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 " +
                             style.FontName + ";}}\r\n{\\colortbl ;";
    FUZZ_CHECK(rtf.compare(0, head.size(), head) == 0, "header");
    std::size_t i = head.size();
    std::vector<Rgb> table;
    while (rtf.compare(i, 4, "\\red") == 0) {
        i += 4;
        Rgb c;
        c.R = std::uint8_t(Number(rtf, i));
        FUZZ_CHECK(rtf.compare(i, 6, "\\green") == 0, "colour table");
        i += 6;
        c.G = std::uint8_t(Number(rtf, i));
        FUZZ_CHECK(rtf.compare(i, 5, "\\blue") == 0, "colour table");
        i += 5;
        c.B = std::uint8_t(Number(rtf, i));
        FUZZ_CHECK(rtf.compare(i, 1, ";") == 0, "colour table");
        ++i;
        table.push_back(c);
    }
    // Group close, \pard, one \tx per tab stop, the font, and the size in half points, ending in a
    // space.
    std::string tail = "}\r\n\\pard";
    for (int t : style.TabStopsTwips) tail += "\\tx" + std::to_string(t);
    tail += "\\f0\\fs" + std::to_string(style.HalfPoints) + " ";
    FUZZ_CHECK(rtf.compare(i, tail.size(), tail) == 0, "paragraph format");
    i += tail.size();
    // The body ends before the final CR LF } CR LF, which is five bytes.
    const std::size_t end = rtf.size() - 5;
    FUZZ_CHECK(rtf.compare(end, 5, "\r\n}\r\n") == 0, "document end");

    Reading r;
    Rgb color{};
    bool colored = false;
    // Each character gets the colour of the last \cf. With colours on, a \cf must come before the
    // first character.
    auto put = [&](char c) {
        FUZZ_CHECK(colored || !style.WithColors, "a character before the first colour");
        r.Text.push_back(c);
        r.Colors.push_back(color);
    };
    while (i < end) {
        const char c = rtf[i];
        if (c != '\\') {
            FUZZ_CHECK(c != '{' && c != '}' && c != '\r' && c != '\n', "an unescaped character in the text");
            put(c);
            ++i;
        } else if (rtf.compare(i, 3, "\\cf") == 0) {
            i += 3;
            const std::size_t n = Number(rtf, i);
            // \cfN needs N in 1..table size and a space after the number.
            FUZZ_CHECK(n >= 1 && n <= table.size() && rtf[i] == ' ', "colour index");
            ++i;
            color = table[n - 1];
            colored = true;
        } else if (rtf.compare(i, 6, "\\par\r\n") == 0) {
            put('\n');
            i += 6;
        } else if (rtf.compare(i, 5, "\\tab ") == 0) {
            put('\t');
            i += 5;
        } else if (rtf.compare(i, 2, "\\'") == 0 && i + 4 <= end) {
            const int hi = fuzz::HexDigit(char(std::toupper(rtf[i + 2]))),
                      lo = fuzz::HexDigit(char(std::toupper(rtf[i + 3])));
            FUZZ_CHECK(hi >= 0 && lo >= 0, "a hex escape");
            put(char(hi * 16 + lo));
            i += 4;
        } else {
            // Any other backslash pair must escape a backslash or a brace, and stands for that
            // character.
            FUZZ_CHECK(rtf[i + 1] == '\\' || rtf[i + 1] == '{' || rtf[i + 1] == '}',
                       "an unknown control word");
            put(rtf[i + 1]);
            i += 2;
        }
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    Input in{data, size};
    // The low bit of the first byte decides whether the RTF carries colours.
    const bool withColors = (in.Byte() & 1) == 0;
    richtext::Document doc;
    std::string text;         // the model: the characters
    std::vector<Rgb> colors;  // and the colour of each
    Rgb current{};
    std::size_t point = 0;
    // The model inserts t at point in the current colour and moves point past it, as the document
    // must.
    auto insertModel = [&](const std::string& t) {
        text.insert(point, t);
        colors.insert(colors.begin() + std::ptrdiff_t(point), t.size(), current);
        point += t.size();
    };
    while (in.More()) {
        // One byte chooses the operation modulo 7. Value 6 falls to default: an insert at the
        // current point.
        switch (in.Byte() % 7) {
            case 0:
                current = in.Color();
                doc.SetColor(current);
                break;
            case 1: {
                const std::string t = in.Text();
                doc.Append(t);
                // Append writes at the end whatever the insertion point was, so the model moves
                // point to the end first.
                point = text.size();
                insertModel(t);
                break;
            }
            case 2: {
                // A position up to 65535 may lie past the text; the document must clamp it to the
                // end, as the min does. Example: 258 in a 10-character text gives point 10.
                const std::size_t at = std::size_t(in.Byte()) << 8 | in.Byte();
                doc.SetInsertionPoint(at);
                point = std::min(at, text.size());
                FUZZ_CHECK(doc.InsertionPoint() == point, "insertion point");
                const std::string t = in.Text();
                doc.Insert(t);
                insertModel(t);
                break;
            }
            case 3: {
                current = in.Color();
                const std::string a = in.Text(), b = in.Text();
                // The model keeps this colour as current, so later inserts are expected in it too.
                doc.Append(current, a, b);
                point = text.size();
                insertModel(a + b);
                break;
            }
            case 4:
                // Clear empties the text and puts point at 0; the current colour stays.
                doc.Clear();
                text.clear();
                colors.clear();
                point = 0;
                break;
            case 5: {  // a line of pieces, each of its own colour
                std::vector<std::string> texts;
                std::vector<Rgb> pieceColors;
                // A line has 0 to 4 pieces, each with its own colour and text.
                for (int n = in.Byte() % 5; n > 0; --n) {
                    pieceColors.push_back(in.Color());
                    texts.push_back(in.Text());
                }
                std::vector<richtext::Piece> pieces;
                for (std::size_t k = 0; k < texts.size(); ++k) pieces.push_back({pieceColors[k], texts[k]});
                doc.Append(std::span<const richtext::Piece>(pieces));
                point = text.size();
                for (std::size_t k = 0; k < texts.size(); ++k) {
                    current = pieceColors[k];
                    insertModel(texts[k]);
                }
                // The document's colour must be the last piece's colour. With no pieces, current
                // is unchanged.
                FUZZ_CHECK(doc.Color() == current, "the colour after a line of pieces");
                break;
            }
            default: {
                const std::string t = in.Text();
                doc.Insert(t);
                insertModel(t);
            }
        }
        // After every operation the insertion point must match the model's point.
        FUZZ_CHECK(doc.InsertionPoint() == point, "insertion point after an operation");
    }
    FUZZ_CHECK(doc.Text() == text, "the document's text");
    // An empty text has no runs. The checks below require runs to start at 0, be non-empty and
    // never share a colour with the run before, so each run is as long as it can be.
    FUZZ_CHECK(text.empty() == (doc.RunCount() == 0), "runs of an empty document");
    for (std::size_t k = 0; k < doc.RunCount(); ++k) {
        FUZZ_CHECK(k > 0 || doc.RunStart(k) == 0, "the first run starts at 0");
        FUZZ_CHECK(doc.RunStart(k) < doc.RunEnd(k), "an empty run");
        FUZZ_CHECK(k == 0 || !(doc.RunColor(k) == doc.RunColor(k - 1)), "adjacent runs of one colour");
    }
    // Every character must have the colour the model gave it.
    for (std::size_t p = 0; p < text.size(); ++p)
        FUZZ_CHECK(doc.ColorAt(p) == colors[p], "colour at " + std::to_string(p));
    // The line index: every line starts behind an LF (or at 0), and every position is in its line.
    std::size_t line = 0;
    // Only LF starts a line. Example: "a\nb\n" has lines at 0, 2 and 4, LineCount 3, and LineOf(4)
    // = 2.
    FUZZ_CHECK(doc.LineStart(0) == 0, "the first line starts at 0");
    for (std::size_t p = 0; p <= text.size(); ++p) {
        if (p > 0 && text[p - 1] == '\n') {
            ++line;
            FUZZ_CHECK(line < doc.LineCount() && doc.LineStart(line) == p,
                       "line start at " + std::to_string(p));
        }
        FUZZ_CHECK(doc.LineOf(p) == line, "line of " + std::to_string(p));
    }
    FUZZ_CHECK(doc.LineCount() == line + 1, "the line count");

    std::ostringstream plain;
    // The plain writer must give the text byte for byte, CRs included.
    richtext::WritePlain(doc, plain);
    FUZZ_CHECK(plain.str() == text, "the plain text");

    richtext::RtfStyle style;
    style.TabStopsTwips = richtext::TabStopsInM({0, 7, 21});
    style.WithColors = withColors;
    const Reading r = ReadRtf(richtext::ToRtf(doc, style), style);
    std::string expected;
    std::vector<Rgb> expectedColors;
    // In the RTF every line break becomes one paragraph mark read as '\n'. CR LF takes the CR's
    // colour, and its LF is skipped, so "a\r\nb" is expected as "a\nb".
    for (std::size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        expected.push_back(c == '\r' ? '\n' : c);
        expectedColors.push_back(colors[p]);
        if (c == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;  // CR LF is one paragraph mark
    }
    FUZZ_CHECK(r.Text == expected, "the RTF's text");
    // Colours are compared only when the RTF writes them; otherwise every character reads with the
    // default Rgb{}.
    if (withColors) FUZZ_CHECK(r.Colors == expectedColors, "the RTF's colours");
    return 0;
}
