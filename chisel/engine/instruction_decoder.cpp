// The words of the page entries, the EQU numbers, and the standalone decoder over a memory reader.
#include "instruction_decoder.h"

#include <utility>

namespace chisel {

// Gives each of the 256 entries on each of the five opcode pages a marker for its mnemonic and its
// two operands, so decoding compares small enum values instead of strings. Any word that is not
// one of the listed markers becomes Word::Other.
void DecodeTables::Classify(const OpcodePages& pages) {
    auto word = [](std::string_view text) {
        switch (text.size()) {  // by length first: almost every word is no marker at all
            case 1:
                return text == "m" ? Word::M : Word::Other;
            case 2:
                if (text == "YY") return Word::YY;
                if (text == "IX") return Word::IX;
                if (text == "IY") return Word::IY;
                return Word::Other;
            case 3:
                return text == "lxi" ? Word::Lxi : Word::Other;
            case 4: {
                static const std::pair<std::string_view, Word> kWords[] = {
                    {"NULL", Word::Null}, {"AAAA", Word::AAAA}, {"DISP", Word::DISP}, {"PBCB", Word::PBCB},
                    {"PBDD", Word::PBDD}, {"PBED", Word::PBED}, {"PBFD", Word::PBFD}};
                for (const auto& [name, w] : kWords)
                    if (text == name) return w;
                return Word::Other;
            }
            default:
                return Word::Other;
        }
    };
    // Only the address of the pages is kept, so the pages must outlive these tables.
    Pages = &pages;
    const std::pair<const OpcodePage*, PageWords*> all[] = {{&pages.Page0, &Words0},
                                                            {&pages.PageCB, &WordsCB},
                                                            {&pages.PageDD, &WordsDD},
                                                            {&pages.PageED, &WordsED},
                                                            {&pages.PageFD, &WordsFD}};
    for (const auto& [page, words] : all) {
        for (std::size_t i = 0; i < 256; ++i) {
            const PageEntry& e = (*page)[i];
            EntryWords& w = (*words)[i];
            w.Mnemonic = word(e.Mnemonic);
            w.Operand1 = word(e.Operand1);
            w.Operand2 = word(e.Operand2);
        }
    }
}

// A leading 'M' marks a value below zero. For example, "M05" gives "-005H" in the assembler form
// and "-&H05" otherwise, and "FF" gives "0FFH", so the number always starts with a digit.
std::string EquNumber(std::string_view valueText, bool asmCompatible) {
    const bool below = !valueText.empty() && valueText[0] == 'M';
    const std::string_view digits = below ? valueText.substr(1) : valueText;
    std::string number = below ? "-" : "";
    number += asmCompatible ? "0" : "&H";
    number += digits;
    if (asmCompatible) number += 'H';
    return number;
}

namespace {

// The bytes of one instruction from a memory reader.
struct MemoryBytes {
    const MemoryReader& Read;
    std::uint32_t At;  // address of the next byte

    // Returns false when the reader has no byte at At; At is then left unchanged.
    bool Next(ByteText& byte) {
        const std::optional<std::uint8_t> value = Read(At);
        if (!value) return false;
        byte = ByteOf(*value);
        ++At;
        return true;
    }
    // The address of the byte read last: after reading the byte at 0100, At is 0101 and this gives
    // 0100.
    std::int32_t Address() const { return static_cast<std::int32_t>(At) - 1; }
};

// A value as its EQU line writes it, or an address's label.
std::string OperandText(const Segment& s, const LabelLookup& labels) {
    const std::string_view v = s.Value.View();
    std::string text;
    // Only a four-digit address that is not below zero is looked up. If the lookup returns an
    // empty label, the value is written as its number instead.
    if (s.Kind == SymbolKind::Address && labels && v.size() == 4 && v[0] != 'M')
        text = labels(static_cast<std::uint16_t>(HexValue(v)));
    if (text.empty())
        text = s.Kind == SymbolKind::Displacement ? std::to_string(SignedByteValue(v)) : EquNumber(v, true);
    return text + s.Suffix;
}

}  // namespace

InstructionDecoder::InstructionDecoder(const OpcodePages& pages) {
    tables_.Classify(pages);
}

DecodedInstruction InstructionDecoder::Decode(std::uint32_t address, const MemoryReader& memory,
                                              const LabelLookup& labels) const {
    DecodedInstruction out;
    out.Address = address;
    MemoryBytes src{memory, address};
    ByteText b1;
    // With no byte at the address, Length stays 0 and every text stays empty.
    if (!src.Next(b1)) return out;
    Instruction in;
    in.Start<true>(b1, static_cast<std::int32_t>(address), false);
    // The decoder pulls any further bytes through src. It fills in the byte count, the segments,
    // the Truncated flag and the Z80 mark read below.
    Decoder<true, MemoryBytes>{tables_, KindRules{}, in, src}.Decode(b1);

    out.Length = in.ByteCount;
    for (std::size_t i = 0; i < in.ByteCount; ++i) out.Bytes.push_back(in.Bytes[i].Value);
    out.Truncated = in.Truncated;
    out.Z80Only = in.Blue;
    if (in.Truncated) {
        // The bytes that exist, as data that assembles back to themselves.
        out.Mnemonic = "db";
        // For the bytes C3 00, this gives the operands "0C3H,000H".
        for (std::size_t i = 0; i < in.ByteCount; ++i) {
            if (i > 0) out.Operands += ',';
            out.Operands += '0';
            out.Operands += in.Bytes[i].View();
            out.Operands += 'H';
        }
        out.Comment = kIncompleteComment;
        return out;
    }
    // Segment 0 is the mnemonic. The first operand is added without its separator, because Text()
    // puts a tab there. Later operands keep their separator, as in "a" "," "005H".
    for (std::size_t i = 0; i < in.SegmentCount; ++i) {
        const Segment& s = in.Segments[i];
        const std::string text = s.IsValue ? OperandText(s, labels) : std::string(s.Word);
        if (i == 0) {
            out.Mnemonic = text;
            continue;
        }
        if (i > 1) out.Operands += s.Separator;
        out.Operands += text;
    }
    return out;
}

DecodedInstruction InstructionDecoder::Decode(std::uint32_t address, std::span<const std::uint8_t> memory,
                                              const LabelLookup& labels) const {
    // Reading at or past the span's end gives nullopt, so an instruction that runs off the span
    // comes back Truncated; addresses are not wrapped at FFFF.
    const MemoryReader read = [memory](std::uint32_t at) -> std::optional<std::uint8_t> {
        if (at >= memory.size()) return std::nullopt;
        return memory[at];
    };
    return Decode(address, read, labels);
}

}  // namespace chisel
