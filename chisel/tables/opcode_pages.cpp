// Opcode page tables and the page-file reader (see opcode_pages.h).
//
// The reader takes fields four at a time from a stream in which a line end separates fields just
// as a comma does; a field may be enclosed in double quotes. Lines holding nothing but blanks give
// no field, so a file may group its records with empty lines without shifting them.
#include "opcode_pages.h"

#include <memory>

#include "fileio/data_files.h"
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
    static const char kDigits[] = "0123456789ABCDEF";
    auto fill = [](OpcodePage& page, const char* letters) {
        for (int i = 0; i < 256; ++i) {
            PageEntry& e = page[static_cast<std::size_t>(i)];
            const char name[4] = {letters[0], letters[1], kDigits[i >> 4], kDigits[i & 15]};
            // Short texts are built in place and moved in: cheaper than assigning into a text.
            e.Mnemonic = std::string(name, 4);
            e.Operand1 = std::string("NULL", 4);
            e.Operand2 = std::string("NULL", 4);
        }
    };
    fill(Page0, "UI");
    fill(PageCB, "CB");
    fill(PageDD, "DD");
    fill(PageED, "ED");
    fill(PageFD, "FD");
}

namespace {

struct Field {
    std::string_view Text;
    int Line = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Splits the text into fields: separated by commas and line ends, blanks around unquoted fields
// dropped, quotes around a field removed. Hands each field to `take` as it is found, until `take`
// returns false.
template <class Take>
void ForEachField(std::string_view text, Take&& take) {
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
            if (afterComma) take(Field{{}, line});
            break;
        }
        if (IsLineEnd(text[p])) {
            if (afterComma && !take(Field{{}, line})) return;
            afterComma = false;
            skipLineEnd();
            continue;
        }
        Field f{{}, line};
        if (text[p] == '"') {
            const std::size_t start = ++p;
            while (p < text.size() && text[p] != '"' && !IsLineEnd(text[p])) ++p;
            f.Text = text.substr(start, p - start);
            if (p < text.size() && text[p] == '"') ++p;
            while (p < text.size() && text[p] != ',' && !IsLineEnd(text[p])) ++p;  // junk behind the quote
        } else {
            const std::size_t start = p;
            while (p < text.size() && text[p] != ',' && !IsLineEnd(text[p])) ++p;
            std::size_t end = p;
            while (end > start && IsBlank(text[end - 1])) --end;
            f.Text = text.substr(start, end - start);
        }
        if (!take(f)) return;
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
}

}  // namespace

std::optional<Message> ReadPageRecords(std::string_view text, const std::string& fileName, OpcodePage& page) {
    Field record[4];
    std::size_t count = 0;    // fields of the record being read
    std::size_t records = 0;  // records complete
    std::optional<Message> problem;
    ForEachField(text, [&](const Field& field) {
        record[count++] = field;
        if (count < 4) return true;
        count = 0;
        ++records;
        const Field& key = record[0];
        if (!IsHexText(key.Text) || HexValue(key.Text) > 0xFF) {
            problem = Message{.Id = MessageId::PageKeyNotByte,
                              .File = fileName,
                              .Line = key.Line,
                              .Record = static_cast<int>(records),
                              .Detail = std::string(key.Text)};
            return false;
        }
        PageEntry& e = page[HexValue(key.Text)];
        e.Mnemonic = std::string(record[1].Text);
        e.Operand1 = std::string(record[2].Text);
        e.Operand2 = std::string(record[3].Text);
        return true;
    });
    if (problem) return problem;
    if (count != 0) {
        return Message{.Id = MessageId::PageRecordShort,
                       .File = fileName,
                       .Line = record[0].Line,
                       .Record = static_cast<int>(records + 1),
                       .Count = static_cast<std::int64_t>(count)};
    }
    return std::nullopt;
}

std::optional<Message> LoadOpcodePages(OpcodePages& pages, const fileio::Reader& files,
                                       const std::string& folder) {
    // The pages are built apart (on the heap: 3,840 texts) and replace `pages` only when every file
    // could be read and taken.
    const auto loaded = std::make_unique<OpcodePages>();
    loaded->SetDefaults();
    for (const PageFile& pf : kPageFiles) {
        const std::string path = fileio::JoinPath(folder, pf.FileName);
        const fileio::ReadResult text = files.Read(path);
        if (!text) return Message{.Id = MessageId::FileUnreadable, .File = path, .Detail = text.Reason};
        if (auto problem = ReadPageRecords(text.Text, path, (*loaded).*(pf.Page))) return problem;
    }
    pages = std::move(*loaded);
    return std::nullopt;
}

}  // namespace chisel
