#include "richtext/writers.h"

#include <sstream>

namespace richtext {

void writePlain(const Document& doc, std::ostream& out) {
    out.write(doc.text().data(), static_cast<std::streamsize>(doc.text().size()));
}

std::vector<int> tabStopsInM(const std::vector<int>& multiples, int letterMTwips) {
    std::vector<int> stops;
    stops.reserve(multiples.size());
    for (int m : multiples) stops.push_back(m * letterMTwips);
    return stops;
}

namespace {

void putEscaped(std::ostream& out, const std::string& text, std::size_t from, std::size_t to) {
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

void writeRtf(const Document& doc, const RtfStyle& style, std::ostream& out) {
    std::vector<Rgb> table;
    auto indexOf = [&](Rgb c) {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i] == c) return i + 1;
        table.push_back(c);
        return table.size();
    };
    if (style.withColors)
        for (std::size_t i = 0; i < doc.runCount(); ++i) indexOf(doc.runColor(i));

    out << "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 " << style.fontName
        << ";}}\r\n{\\colortbl ;";
    for (const Rgb& c : table)
        out << "\\red" << int(c.r) << "\\green" << int(c.g) << "\\blue" << int(c.b) << ';';
    out << "}\r\n\\pard";
    for (int t : style.tabStopsTwips) out << "\\tx" << t;
    out << "\\f0\\fs" << style.halfPoints << ' ';
    // A run that crosses a CR LF is split there by the paragraph mark; colours carry across \par.
    // A CR LF split between two runs is one paragraph mark too: the LF that begins a run behind a CR
    // was written with it.
    const std::string& text = doc.text();
    for (std::size_t i = 0; i < doc.runCount(); ++i) {
        std::size_t from = doc.runStart(i);
        if (from > 0 && text[from] == '\n' && text[from - 1] == '\r') ++from;
        if (style.withColors) out << "\\cf" << indexOf(doc.runColor(i)) << ' ';
        putEscaped(out, text, from, doc.runEnd(i));
    }
    out << "\r\n}\r\n";
}

std::string toRtf(const Document& doc, const RtfStyle& style) {
    std::ostringstream s;
    writeRtf(doc, style, s);
    return s.str();
}

}  // namespace richtext
