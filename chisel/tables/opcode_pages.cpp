// Opcode page tables and the page-file reader (see opcode_pages.h).
//
// The reader takes fields four at a time from a stream in which a line end separates fields just
// as a comma does; a field may be enclosed in double quotes. Lines holding nothing but blanks give
// no field, so a file may group its records with empty lines without shifting them.
#include "opcode_pages.h"

#include <vector>

#include "text_helpers.h"

namespace chisel {

const std::array<PageFile, 5> kPageFiles = {{
    {"Page0.ops", &OpcodePages::Page0},
    {"PageED.ops", &OpcodePages::PageED},
    {"PageDD.ops", &OpcodePages::PageDD},
    {"PageFD.ops", &OpcodePages::PageFD},
    {"PageCB.ops", &OpcodePages::PageCB},
}};

void OpcodePages::SetDefaults() {
    auto fill = [](OpcodePage& page, const std::string& letters) {
        for (int i = 0; i < 256; ++i) page[i] = PageEntry{letters + Hex2(i), "NULL", "NULL"};
    };
    fill(Page0, "UI");
    fill(PageCB, "CB");
    fill(PageDD, "DD");
    fill(PageED, "ED");
    fill(PageFD, "FD");
}

namespace {

struct Field {
    std::string Text;
    int Line = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Splits the text into fields: separated by commas and line ends, blanks around unquoted fields
// dropped, quotes around a field removed.
std::vector<Field> SplitFields(std::string_view text) {
    std::vector<Field> fields;
    std::size_t p = 0;
    int line = 1;
    bool afterComma = false;  // a comma promised another field on this line
    auto skipLineEnd = [&] {
        if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
        ++p;
        ++line;
    };
    for (;;) {
        while (p < text.size() && IsBlank(text[p])) ++p;
        if (p >= text.size()) {
            if (afterComma) fields.push_back({"", line});
            break;
        }
        if (IsLineEnd(text[p])) {
            if (afterComma) fields.push_back({"", line});
            afterComma = false;
            skipLineEnd();
            continue;
        }
        Field f{"", line};
        if (text[p] == '"') {
            ++p;
            while (p < text.size() && text[p] != '"' && !IsLineEnd(text[p])) f.Text.push_back(text[p++]);
            if (p < text.size() && text[p] == '"') ++p;
            while (p < text.size() && text[p] != ',' && !IsLineEnd(text[p])) ++p;  // junk behind the quote
        } else {
            const std::size_t start = p;
            while (p < text.size() && text[p] != ',' && !IsLineEnd(text[p])) ++p;
            std::size_t end = p;
            while (end > start && IsBlank(text[end - 1])) --end;
            f.Text.assign(text.substr(start, end - start));
        }
        fields.push_back(std::move(f));
        afterComma = false;
        if (p < text.size()) {
            if (text[p] == ',') {
                ++p;
                afterComma = true;
            } else {
                skipLineEnd();
            }
        }
    }
    return fields;
}

}  // namespace

std::optional<std::string> ReadPageRecords(std::string_view text, const std::string& fileName,
                                           OpcodePage& page) {
    const std::vector<Field> fields = SplitFields(text);
    const std::size_t records = fields.size() / 4;
    for (std::size_t r = 0; r < records; ++r) {
        const Field& key = fields[4 * r];
        if (!IsHexText(key.Text) || HexValue(key.Text) > 0xFF) {
            return fileName + ": record " + std::to_string(r + 1) + " (line " + std::to_string(key.Line) +
                   "): key \"" + key.Text + "\" is not a byte value 00 to FF";
        }
        page[HexValue(key.Text)] =
            PageEntry{fields[4 * r + 1].Text, fields[4 * r + 2].Text, fields[4 * r + 3].Text};
    }
    if (const std::size_t rest = fields.size() % 4; rest != 0) {
        const Field& first = fields[4 * records];
        return fileName + ": record " + std::to_string(records + 1) + " (line " + std::to_string(first.Line) +
               ") has " + std::to_string(rest) + " of its four fields";
    }
    return std::nullopt;
}

std::optional<std::string> LoadOpcodePages(OpcodePages& pages, FileSystem& files, const std::string& folder) {
    pages.SetDefaults();
    for (const PageFile& pf : kPageFiles) {
        const std::string path = JoinPath(folder, pf.FileName);
        std::string error;
        const std::optional<std::string> text = files.ReadAll(path, error);
        if (!text) return "cannot read page file " + path + ": " + error;
        if (auto problem = ReadPageRecords(*text, path, pages.*(pf.Page))) return problem;
    }
    return std::nullopt;
}

}  // namespace chisel
