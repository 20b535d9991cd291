/*
 * Saves a Document as its raw bytes or as RTF. WriteRtf gathers the runs' colours into a colour
 * table, writes a header with one font, the tab stops and the size, then each run as a colour
 * switch followed by its escaped text; ToRtf does the same into a string.
 */
#include "richtext/writers.h"

#include <sstream>

namespace richtext {

void WritePlain(const Document& doc, std::ostream& out) {
    out.write(doc.Text().data(), static_cast<std::streamsize>(doc.Text().size()));
}

std::vector<int> TabStopsInM(const std::vector<int>& multiples, int letterMTwips) {
    std::vector<int> stops;
    stops.reserve(multiples.size());
    // Example: multiples {0, 7} at 120 twips give stops at 0 and 840.
    for (int m : multiples) stops.push_back(m * letterMTwips);
    return stops;
}

namespace {

// Escapes RTF's special characters and writes every byte outside printable ASCII as \'hh, e.g. E4
// as \'e4, which the header's code page 1252 reads back.
void PutEscaped(std::ostream& out, const std::string& text, std::size_t from, std::size_t to) {
    static const char* const kHex = "0123456789abcdef";
    for (std::size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\':
                out << "\\\\";
                break;
            case '{':
                out << "\\{";
                break;
            case '}':
                out << "\\}";
                break;
            case '\t':
                out << "\\tab ";
                break;
            case '\r':
                if (i + 1 < to && text[i + 1] == '\n') ++i;  // CR LF is one paragraph end
                out << "\\par\r\n";
                break;
            case '\n':
                out << "\\par\r\n";
                break;
            default:
                if (c < 0x20 || c > 0x7E) {
                    out << "\\'" << kHex[c >> 4] << kHex[c & 15];
                } else {
                    out.put(static_cast<char>(c));
                }
        }
    }
}

}  // namespace

void WriteRtf(const Document& doc, const RtfStyle& style, std::ostream& out) {
    std::vector<Rgb> table;
    // Colour numbers start at 1: the table's first entry is left empty for the default colour.
    auto indexOf = [&](Rgb c) {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i] == c) return i + 1;
        table.push_back(c);
        return table.size();
    };
    // Filled in run order, so the first run's colour is 1.
    if (style.WithColors)
        for (std::size_t i = 0; i < doc.RunCount(); ++i) indexOf(doc.RunColor(i));

    out << "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 " << style.FontName
        << ";}}\r\n{\\colortbl ;";
    for (const Rgb& c : table)
        out << "\\red" << int(c.R) << "\\green" << int(c.G) << "\\blue" << int(c.B) << ';';
    // One paragraph format for the whole document: \pard with the tab stops, then font and size.
    out << "}\r\n\\pard";
    for (int t : style.TabStopsTwips) out << "\\tx" << t;
    out << "\\f0\\fs" << style.HalfPoints << ' ';
    // A run that crosses a CR LF is split there by the paragraph mark; colours carry across \par.
    // A CR LF split between two runs is one paragraph mark too: the LF that begins a run behind a CR
    // was written with it.
    const std::string& text = doc.Text();
    for (std::size_t i = 0; i < doc.RunCount(); ++i) {
        std::size_t from = doc.RunStart(i);
        // Skips the LF of a CR LF whose CR ended the previous run.
        if (from > 0 && text[from] == '\n' && text[from - 1] == '\r') ++from;
        if (style.WithColors) out << "\\cf" << indexOf(doc.RunColor(i)) << ' ';
        PutEscaped(out, text, from, doc.RunEnd(i));
    }
    out << "\r\n}\r\n";
}

std::string ToRtf(const Document& doc, const RtfStyle& style) {
    std::ostringstream s;
    WriteRtf(doc, style, s);
    return s.str();
}

}  // namespace richtext
