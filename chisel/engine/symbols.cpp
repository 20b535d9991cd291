// Operand symbols, code labels and the EQU blocks.
//
// `OperandSymbols` keeps every operand value met in pass 2, identified by its value text and kind,
// in first-met order (4,097 entries, no more). A hash index from (kind, text) to the entry makes
// every lookup constant-time, so a run stays linear in the input; the table itself and its order
// are what the EQU blocks are written from.
//
// A relative jump target below 0000 has the value text "M" and four digits of its distance below
// zero (M006E for -110): its symbol L_M006E and its EQU value -0006EH (or -&H006E) assemble again
// to the same displacement, where a 32-bit hexadecimal text would not.
#include <cstring>

#include "disassembler.h"
#include "tables/text_helpers.h"

namespace chisel {

namespace {

const char* PrefixOf(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::Displacement:
            return "D_";
        case SymbolKind::ByteData:
            return "B_";
        case SymbolKind::WordData:
            return "W_";
        case SymbolKind::Address:
            return "L_";
    }
    return "";
}

constexpr std::size_t kSlotCount = 8192;  // a power of two, twice the table's size

bool IsBelowZero(const std::string& valueText) {
    return !valueText.empty() && valueText[0] == 'M';
}

}  // namespace

namespace {
// The kind and the text of a value packed into one number, or 0 for a text of more than six
// characters (which only a caller of SymbolFor can make up); such entries compare their texts.
std::uint64_t PackedKey(std::string_view valueText, SymbolKind kind) {
    if (valueText.size() > 6) return 0;
    std::uint64_t key =
        (std::uint64_t{static_cast<std::uint8_t>(kind)} + 1) << 56 | std::uint64_t{valueText.size()} << 48;
    for (std::size_t i = 0; i < valueText.size(); ++i)
        key |= std::uint64_t{static_cast<unsigned char>(valueText[i])} << (8 * i);
    return key;
}
}  // namespace

void Disassembler::ClearSymbols() {
    OperandSymbols.clear();
    OperandSymbols.reserve(kOperandSymbolEntries);
    symbolKeys_.clear();
    symbolKeys_.reserve(kOperandSymbolEntries);
    symbolSlots_.assign(kSlotCount, 0);
    addressValues_.fill(0);
    UnrecordedValues = 0;
}

std::vector<Message> Disassembler::Warnings() const {
    std::vector<Message> warnings;
    if (UnrecordedValues > 0)
        warnings.push_back(
            {.Id = MessageId::OperandTableFull, .Count = UnrecordedValues, .Limit = kOperandSymbolEntries});
    return warnings;
}

// The slot that holds (valueText, kind), or the empty slot where it would go.
std::size_t Disassembler::SlotOf(std::string_view valueText, SymbolKind kind, std::uint64_t key) const {
    std::uint64_t hash;
    if (key != 0) {
        hash = key * 0x9E3779B97F4A7C15ull;
    } else {
        hash = 1469598103934665603ull ^ static_cast<std::uint64_t>(kind);
        for (char c : valueText) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    std::size_t slot = static_cast<std::size_t>(hash >> 40) & (kSlotCount - 1);
    for (;;) {
        const std::uint32_t entry = symbolSlots_[slot];
        if (entry == 0) return slot;
        const auto index = static_cast<std::size_t>(entry - 1);
        if (symbolKeys_[index] == key) {
            if (key != 0) return slot;
            const OperandSymbol& s = OperandSymbols[index];
            if (s.Kind == kind && s.ValueText == valueText) return slot;
        }
        slot = (slot + 1) & (kSlotCount - 1);
    }
}

int Disassembler::FindSymbol(std::string_view valueText, SymbolKind kind) const {
    return symbolSlots_[SlotOf(valueText, kind, PackedKey(valueText, kind))] - 1;
}

std::string Disassembler::ConstantFor(const std::string& valueText) const {
    if (IsBelowZero(valueText)) return "-&H" + valueText.substr(1);
    return "&H" + valueText;
}

std::string Disassembler::EquValueFor(const std::string& valueText) const {
    return EquNumber(valueText, Opt.AsmCompatible);
}

// Pass 2's part of SymbolFor: the value gets the first free entry unless it is there already.
void Disassembler::RecordValue(std::string_view valueText, SymbolKind kind) {
    const std::uint64_t key = PackedKey(valueText, kind);
    const std::size_t slot = SlotOf(valueText, kind, key);
    if (symbolSlots_[slot] != 0) return;
    if (UsedSymbols() >= kOperandSymbolEntries) {
        ++UnrecordedValues;
        return;
    }
    OperandSymbols.push_back(OperandSymbol{std::string(valueText), kind, false});
    symbolKeys_.push_back(key);
    const int used = UsedSymbols();
    symbolSlots_[slot] = static_cast<std::uint16_t>(used);
    if (kind == SymbolKind::Address && valueText.size() == 4) {
        const std::uint32_t address = HexValue(valueText);
        if (Hex4(address) == valueText) addressValues_[address >> 6] |= std::uint64_t{1} << (address & 63);
    }
}

std::string Disassembler::SymbolFor(const std::string& valueText, SymbolKind kind) {
    if (CurrentPass == kCollectPass) {
        RecordValue(valueText, kind);
        return ConstantFor(valueText);
    }
    if (CurrentPass != kOutputPass) return ConstantFor(valueText);
    const bool namedByOption = (kind == SymbolKind::Address || kind == SymbolKind::WordData)
                                   ? Opt.Write16BitEqus
                                   : Opt.Write8BitEqus;
    if (namedByOption) return PrefixOf(kind) + valueText;
    const int entry = FindSymbol(valueText, kind);
    if (entry >= 0 && OperandSymbols[entry].IsCodeLabel) return "L_" + valueText;
    return ConstantFor(valueText);
}

std::string Disassembler::LabelFor(const std::string& addressText) {
    if (CurrentPass == kCollectPass) return {};
    const int entry = FindSymbol(addressText, SymbolKind::Address);
    if (CurrentPass == kMarkPass) {
        if (entry >= 0) OperandSymbols[entry].IsCodeLabel = true;
        return {};
    }
    if (CurrentPass == kOutputPass && entry >= 0 && OperandSymbols[entry].IsCodeLabel)
        return "L_" + addressText;
    return {};
}

// LabelEntryAt for an address whose bit is set: its Address entry, marked in pass 1.
int Disassembler::MarkedLabelEntry(std::uint32_t address) {
    const std::string text = Hex4(address);
    const int entry = FindSymbol(text, SymbolKind::Address);
    if (entry < 0) return -1;
    OperandSymbol& symbol = OperandSymbols[static_cast<std::size_t>(entry)];
    if (CurrentPass == kMarkPass) {
        symbol.IsCodeLabel = true;
        return -1;
    }
    return CurrentPass == kOutputPass && symbol.IsCodeLabel ? entry : -1;
}

void Disassembler::WriteEquBlocks() {
    if (CurrentPass != kOutputPass) return;
    struct Block {
        SymbolKind Kind;
        bool On;
    };
    const Block blocks[] = {
        {SymbolKind::Displacement, Opt.Write8BitEqus},
        {SymbolKind::ByteData, Opt.Write8BitEqus},
        {SymbolKind::WordData, Opt.Write16BitEqus},
        {SymbolKind::Address, Opt.Write16BitEqus},
    };
    for (const Block& block : blocks) {
        if (!block.On) continue;
        for (int i = 0; i < UsedSymbols(); ++i) {
            const OperandSymbol& s = OperandSymbols[i];
            const bool belongs = s.Kind == block.Kind && !(s.Kind == SymbolKind::Address && s.IsCodeLabel);
            if (belongs) {
                const std::string& v = s.ValueText;
                std::string chars;
                if (Opt.AsciiColumn) {
                    const bool isByte = s.Kind == SymbolKind::Displacement || s.Kind == SymbolKind::ByteData;
                    if (isByte) {
                        chars.push_back(AsciiChar(v));
                    } else {
                        chars.push_back(
                            AsciiChar(v.size() > 2 ? std::string_view(v).substr(2, 2) : std::string_view()));
                        chars.push_back(AsciiChar(std::string_view(v).substr(0, 2)));
                    }
                }
                std::string equ = PrefixOf(s.Kind) + v + "\tequ\t";
                equ +=
                    s.Kind == SymbolKind::Displacement ? std::to_string(SignedByteValue(v)) : EquValueFor(v);

                std::string line = "\t" + v + "\t";
                if (Opt.AsciiColumn) line += chars + "\t";
                line += equ;
                line += "\r\n";
                ListingBuffer(richtext::kBlack).Append(line);
                equ += "\r\n";
                SourceBuffer().Append(equ);
            }
            YieldToWindow();
            if (StopRequested) return;
        }
    }
}

}  // namespace chisel
