// The opcode table read from OpTable.def, the fixed register table, and InitAssembly. What a record
// says beyond its six fields (its processor family as an enumeration, the rules of single
// instructions) is worked out here, once, when the table loads.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/hex_text.h"
#include "engine/mod_anvil.h"

namespace anvil {

// Searched in this order; the first matching name wins, so the last two rows are never reached.
const std::array<RegRecord, 22> ModAnvil::RegTable = {{
    {"b", 0, 0, 3},       {"c", 1, 0, 1},       {"d", 2, 0, 3},    {"e", 3, 0, 1},     {"h", 4, 0, 3},
    {"l", 5, 0, 1},       {"m", 6, 0, 1},       {"a", 7, 0, 1},    {"bc", 0, 0, 2},    {"de", 2, 0, 2},
    {"hl", 4, 0, 2},      {"sp", 6, 0, 2},      {"psw", 6, 0, 2},  {"ix", 4, 0xDD, 2}, {"iy", 4, 0xFD, 2},
    {"(ix)", 6, 0xDD, 1}, {"(iy)", 6, 0xFD, 1}, {"(hl)", 6, 0, 1}, {"x", 4, 0xDD, 2},  {"y", 4, 0xFD, 2},
    {"(ix)", 6, 0xDD, 1}, {"(iy)", 6, 0xFD, 1},
}};

namespace {

constexpr std::string_view kKindWords[] = {
    "",          "blank",     "data",    "regormems",    "regormemsrev", "numberregormems",
    "regormemd", "regs",      "mems",    "regd",         "memd",         "label",
    "disp",      "rp1",       "rp2",     "rpdata16",     "regreg",       "regmem",
    "memreg",    "memregmem", "memdata", "regormemdata", "regdata",      "number",
    "address",   "port",      "portreg", "regport",
};

// Rules of single instructions that the six fields of a record cannot say; a record of that
// mnemonic gets them when the table loads.
struct InstructionRule {
    std::string_view Mnemonic;
    bool OpRecord::*Rule;
};
constexpr InstructionRule kInstructionRules[] = {
    {"inp", &OpRecord::NoIndexOperand},  // IN r,(C) and OUT (C),r have no indexed form
    {"outp", &OpRecord::NoIndexOperand},
    {"push", &OpRecord::NoStackPointer},  // the pair code of sp is psw's here
    {"pop", &OpRecord::NoStackPointer},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The fields a record has beyond the file's six: its family and the rules of its instruction.
void SetDerivedFields(OpRecord& record) {
    const std::string family = Lower(record.Cpu);
    record.Family = family == "8080"   ? CpuFamily::I8080
                    : family == "z80"  ? CpuFamily::Z80
                    : family == "z180" ? CpuFamily::Z180
                                       : CpuFamily::Other;
    record.ListedAsZ80 = record.Cpu == "z80";
    record.ListedAsZ180 = record.Cpu == "z180";
    for (const InstructionRule& rule : kInstructionRules)
        if (record.Mnemonic == rule.Mnemonic) record.*rule.Rule = true;
}

struct Field {
    std::string Text;
    int Line;
};

// Fields of the table: separated by commas or line breaks; a field may be quoted; leading and
// trailing blanks of an unquoted field are dropped; lines holding only blanks hold no field.
std::vector<Field> TableFields(const std::string& text) {
    std::vector<Field> fields;
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        std::size_t eol = i;
        while (eol < n && text[eol] != '\r' && text[eol] != '\n') ++eol;
        std::string_view l(text.data() + i, eol - i);
        if (l.find_first_not_of(" \t") != std::string_view::npos) {
            std::size_t p = 0;
            for (;;) {
                while (p < l.size() && (l[p] == ' ' || l[p] == '\t')) ++p;
                std::string value;
                if (p < l.size() && l[p] == '"') {
                    const std::size_t close = l.find('"', p + 1);
                    value =
                        std::string(l.substr(p + 1, close == std::string_view::npos ? close : close - p - 1));
                    p = close == std::string_view::npos ? l.size() : close + 1;
                    const std::size_t comma = l.find(',', p);
                    p = comma == std::string_view::npos ? l.size() : comma;
                } else {
                    const std::size_t comma = l.find(',', p);
                    const std::size_t end = comma == std::string_view::npos ? l.size() : comma;
                    std::string_view v = l.substr(p, end - p);
                    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
                    value = std::string(v);
                    p = end;
                }
                fields.push_back({std::move(value), line});
                if (p >= l.size()) break;
                ++p;  // the comma
            }
        }
        if (eol < n && text[eol] == '\r' && eol + 1 < n && text[eol + 1] == '\n') ++eol;
        i = eol + 1;
        ++line;
    }
    return fields;
}

bool ParseInt(std::string_view s, long& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;
    auto [ptr, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && ptr == e;
}

}  // namespace

OperandKind ModAnvil::ClassifyKind(std::string_view word) {
    const std::string w = Lower(word);
    for (std::size_t k = 1; k < std::size(kKindWords); ++k)
        if (kKindWords[k] == w) return static_cast<OperandKind>(k);
    return OperandKind::None;
}

bool ModAnvil::LoadOpTable(const std::string& text, std::string* message) {
    const std::vector<Field> fields = TableFields(text);
    const std::string name = OpTablePath.substr(OpTablePath.find_last_of('/') + 1);
    auto fail = [&](int line, const std::string& what) {
        if (message) *message = name + " line " + std::to_string(line) + ": " + what;
        return false;
    };
    // The records are collected apart and take the table's place only when all of them could be read.
    std::vector<OpRecord> table;
    std::size_t f = 0;
    while (table.size() < kOpTableSize && f < fields.size()) {
        if (fields.size() - f < 6) return fail(fields[f].Line, "incomplete record (a record has six fields)");
        OpRecord r;
        r.Mnemonic = fields[f].Text;
        long v = 0;
        if (!ParseInt(fields[f + 1].Text, v) || v < 0 || v > 255)
            return fail(fields[f + 1].Line,
                        "opcode \"" + fields[f + 1].Text + "\" is not a number from 0 to 255");
        r.Opcode = static_cast<std::uint8_t>(v);
        if (!ParseInt(fields[f + 2].Text, v) || v < -32768 || v > 32767)
            return fail(fields[f + 2].Line,
                        "spare field \"" + fields[f + 2].Text + "\" is not a number from -32768 to 32767");
        r.Spare = static_cast<std::int16_t>(v);
        r.Kind = ClassifyKind(fields[f + 3].Text);
        const std::string& prefix = fields[f + 4].Text;
        if (ParseInt(prefix, v)) {
            if (v < 0 || v > 255)
                return fail(fields[f + 4].Line, "prefix \"" + prefix + "\" is not a byte from 0 to 255");
            r.Prefix = static_cast<std::uint8_t>(v);
        }
        r.Cpu = fields[f + 5].Text;
        SetDerivedFields(r);
        table.push_back(std::move(r));
        f += 6;
    }
    OpTable = std::move(table);
    OpCount = static_cast<std::int16_t>(OpTable.size());
    mnemonicIndex_.clear();
    packedMnemonics_.clear();
    for (int i = 0; i < OpCount; ++i) {
        // The first record of a name wins. Lookups lower-case the source's mnemonic, so a name
        // written with capitals in the table is never found.
        const std::string& m = OpTable[i].Mnemonic;
        const bool lowerCase = std::none_of(m.begin(), m.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (lowerCase && PackLower(m) != 0)
            packedMnemonics_.emplace(PackLower(m), i);
        else if (lowerCase)
            mnemonicIndex_.emplace(m, i);
    }
    return true;
}

int ModAnvil::LookupMnemonic(std::string_view mnemonic) {
    return LookupMnemonic(mnemonic, PackLower(mnemonic));
}

int ModAnvil::LookupMnemonic(std::string_view mnemonic, std::uint64_t key) {
    int index = -1;
    if (key != 0) {
        if (const auto it = packedMnemonics_.find(key); it != packedMnemonics_.end()) index = it->second;
    } else if (const auto it = mnemonicIndex_.find(LowerAscii(mnemonic, lowerBuffer_));
               it != mnemonicIndex_.end()) {
        index = it->second;
    }
    if (index < 0) {
        Report(Diag::InvalidOperation, mnemonic);
        return -1;
    }
    const OpRecord& record = OpTable[static_cast<std::size_t>(index)];
    if (record.ListedAsZ80) UsedZ80 = true;
    if (record.ListedAsZ180) UsedZ180 = true;
    return index;
}

bool ModAnvil::InitAssembly(std::string* message) {
    const fileio::ReadResult table = files_.Read(OpTablePath);
    if (!table) {
        if (message) *message = fileio::CannotRead(OpTablePath, table.Reason);
        return false;
    }
    return InitAssemblyFrom(table.Text, message);
}

bool ModAnvil::InitAssemblyFrom(const std::string& table, std::string* message) {
    if (!LoadOpTable(table, message)) return false;
    SymbolTable.assign(kSymbolTableSize, SymbolRecord{});
    symbolIndex_.clear();
    symbolsUsed_ = 0;
    MemoryImage.fill(0);
    LocationCounter = 0;
    LowestAddress = 65535;
    HighestAddress = 0;
    EntryAddress = 0;
    return true;
}

}  // namespace anvil
