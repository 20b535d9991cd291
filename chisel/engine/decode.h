// The decoding of one instruction by the opcode pages, over any source of bytes: the one decoder of
// the kit. The engine runs it over its input (engine/passes.cpp) and the standalone decoder over a
// memory reader (engine/instruction_decoder.h); both get the same bytes, segments and values.
//
// Every instruction is decoded by the page 0 entry of its first byte: "PBED", "PBCB", "PBDD" and
// "PBFD" lead to the prefix pages, anything else is an unprefixed instruction. While the bytes are
// read, the hex text and the character text grow; the operands are kept as segments (literal words,
// or values with their kind) and named only once the instruction is complete, so an instruction cut
// short by the end of the input records nothing and is written as a "db" of the bytes that exist.
//
// A byte source has `bool Next(ByteText&)` (false at the end of the input) and `std::int32_t
// Address()` (the address of the byte read last).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tables/opcode_pages.h"
#include "tables/run_state.h"
#include "tables/text_helpers.h"

namespace chisel {

// One byte as the input gives it: its text (two digits, or as a dump writes it) and its value.
struct ByteText {
    char Text[2] = {'0', '0'};
    std::uint8_t Size = 0;
    std::uint8_t Value = 0;
    std::string_view View() const { return std::string_view(Text, Size); }
};

// "00" "01" ... "FF": the two digits of every byte value.
inline constexpr std::array<char, 512> kHexPairs = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (int i = 0; i < 256; ++i) {
        pairs[2 * i] = kDigits[i >> 4];
        pairs[2 * i + 1] = kDigits[i & 15];
    }
    return pairs;
}();

// The byte `value` with its two digits.
inline ByteText ByteOf(std::uint8_t value) {
    ByteText b;
    b.Value = value;
    std::memcpy(b.Text, &kHexPairs[2 * value], 2);
    b.Size = 2;
    return b;
}

// Writes the address (0000-FFFF) in four digits and a tab, as a listing line starts; returns the end.
inline char* PutAddress(char* p, std::int32_t address) {
    const auto a = static_cast<std::uint32_t>(address);
    std::memcpy(p, &kHexPairs[2 * ((a >> 8) & 0xFF)], 2);
    std::memcpy(p + 2, &kHexPairs[2 * (a & 0xFF)], 2);
    p[4] = '\t';
    return p + 5;
}

// The unprefixed Z80 instructions outside the 8080 set: exaf, djnz, the relative jumps and exx.
inline bool IsZ80OnlyOpcode(std::uint32_t b1) {
    return b1 == 0xD9 || (b1 < 0x40 && (b1 & 7) == 0 && b1 != 0);
}

// The words of the page entries that the decoder gives a meaning, found once per set of pages so
// that decoding compares small numbers instead of texts.
enum class Word : std::uint8_t { Other, Null, YY, AAAA, DISP, IX, IY, M, PBCB, PBDD, PBED, PBFD, Lxi };
struct EntryWords {
    Word Mnemonic = Word::Other, Operand1 = Word::Other, Operand2 = Word::Other;
};
using PageWords = std::array<EntryWords, 256>;

// The pages and the words of their entries. Holds a pointer to the pages: Classify again after
// they change.
struct DecodeTables {
    const OpcodePages* Pages = nullptr;
    PageWords Words0, WordsCB, WordsDD, WordsED, WordsFD;

    void Classify(const OpcodePages& pages);
};

// The kinds the options give two sorts of operand value.
struct KindRules {
    bool All8BitEqusAsByte = false;      // displacements count as ByteData
    bool All16BitEqusAsAddress = false;  // the 16-bit operand of "lxi" counts as Address

    SymbolKind DisplacementKind() const {
        return All8BitEqusAsByte ? SymbolKind::ByteData : SymbolKind::Displacement;
    }
    // A 16-bit second operand is data only for "lxi", and only while "All 16 bit EQUs as Address" is
    // off.
    SymbolKind SecondWordKind(Word mnemonic) const {
        return mnemonic == Word::Lxi && !All16BitEqusAsAddress ? SymbolKind::WordData : SymbolKind::Address;
    }
};

// A value text: one or two byte texts, or a jump target's digits (five characters at most); the
// characters behind the text are zero, so the first eight bytes can be read as one number.
struct SmallText {
    char Text[8] = {};
    std::uint8_t Size = 0;

    std::string_view View() const { return {Text, Size}; }
    void Assign(const ByteText& byte) {
        std::memset(Text, 0, sizeof Text);
        std::memcpy(Text, byte.Text, byte.Size);
        Size = byte.Size;
    }
    // Hex4 of a jump target, below zero "M" and the digits of its distance below zero.
    void AssignTarget(std::int64_t target) {
        static const char kDigits[] = "0123456789ABCDEF";
        std::memset(Text, 0, sizeof Text);
        std::size_t at = 0;
        if (target < 0) {
            Text[at++] = 'M';
            target = -target;
        }
        const auto v = static_cast<std::uint32_t>(target);  // at most 1007F: five digits
        std::size_t n = 4;
        while (n < 7 - at && (v >> (4 * n)) != 0) ++n;
        for (std::size_t i = 0; i < n; ++i) Text[at + i] = kDigits[(v >> (4 * (n - 1 - i))) & 15];
        Size = static_cast<std::uint8_t>(at + n);
    }
    void Assign(const ByteText& hi, const ByteText& lo) {
        std::memcpy(Text, hi.Text, 2);
        std::memcpy(Text + hi.Size, lo.Text, 2);
        Size = static_cast<std::uint8_t>(hi.Size + lo.Size);
        std::memset(Text + Size, 0, sizeof Text - Size);
    }
};

// Where a value comes from: a byte, a 16-bit first operand, a 16-bit second operand, or the target
// of a relative jump.
enum class ValueForm : std::uint8_t { Byte, Address, SecondWord, Target };

struct Segment {
    char Separator;  // '\t' before the mnemonic and first operand, ',' before the second
    bool IsValue;
    ValueForm Form;         // of a value, with the texts
    std::uint8_t Offset;    // of a value's first byte in the instruction, with the texts
    std::string_view Word;  // a literal word (of the page entries, which a run does not change)
    SmallText Value;
    SymbolKind Kind;
    const char* Suffix;  // "(ix)" or "(iy)" behind a displacement, else ""
};

// Everything about one instruction as it is read. An instruction has at most five operand and
// mnemonic segments and six bytes (DD CB d op with a 16-bit second operand, in a page file
// that says so), so all of it lives in fixed arrays. The texts are built only when kText is
// true; the values are kept always.
struct Instruction {
    char Hex[40];  // bytes as the listing shows them
    std::uint8_t HexSize = 0;
    char Chars[16];  // character text ("Gen Ascii")
    std::uint8_t CharCount = 0;
    Segment Segments[5];
    std::uint8_t SegmentCount = 0;
    ByteText Bytes[8];  // every byte read, in memory order
    std::uint8_t ByteCount = 0;
    bool Truncated = false;
    bool Blue = false;
    bool Ascii = false;  // the character text is built

    template <bool kText>
    void AddHex(const char* text) {  // two letters
        if constexpr (kText) {
            std::memcpy(Hex + HexSize, text, 2);
            HexSize = static_cast<std::uint8_t>(HexSize + 2);
        }
    }
    template <bool kText>
    void AddHex(const ByteText& byte) {
        if constexpr (kText) {
            std::memcpy(Hex + HexSize, byte.Text, 2);
            HexSize = static_cast<std::uint8_t>(HexSize + byte.Size);
        }
    }
    // The first byte behind the opcode: its text and a blank.
    template <bool kText>
    void AddOpcodeHex(const ByteText& byte) {
        if constexpr (kText) {
            std::memcpy(Hex + HexSize, byte.Text, 2);
            Hex[HexSize + byte.Size] = ' ';
            HexSize = static_cast<std::uint8_t>(HexSize + byte.Size + 1);
        }
    }
    template <bool kText>
    void AddChar(char c) {
        if constexpr (kText)
            if (Ascii) Chars[CharCount++] = c;
    }
    template <bool kText>
    void AddChar(const ByteText& byte) {
        AddChar<kText>(byte.Value < 32 ? '.' : static_cast<char>(byte.Value));
    }
    template <bool kText>
    void Literal(char separator, std::string_view word) {
        if constexpr (kText) {
            Segment& s = Segments[SegmentCount++];
            s.Separator = separator;
            s.IsValue = false;
            s.Word = word;
        }
    }
    // A value whose first byte lies `back` bytes before the end of those read so far (known with
    // kText, where the bytes are kept).
    template <bool kText>
    Segment& Value(char separator, SymbolKind kind, ValueForm form, std::uint8_t back,
                   const char* suffix = "") {
        Segment& s = Segments[SegmentCount++];
        s.Separator = separator;
        s.IsValue = true;
        s.Kind = kind;
        s.Suffix = suffix;
        if constexpr (kText) {
            s.Form = form;
            s.Offset = static_cast<std::uint8_t>(ByteCount - back);
        }
        return s;
    }

    // Empties the instruction for one that starts with `b1` at `address` (0000-FFFF); with kText the
    // hex text starts with the address and a tab.
    template <bool kText>
    void Start(const ByteText& b1, std::int32_t address, bool ascii) {
        SegmentCount = 0;
        Truncated = false;
        if constexpr (kText) {
            CharCount = 0;
            ByteCount = 0;
            Ascii = ascii;
            Bytes[ByteCount++] = b1;
            HexSize = static_cast<std::uint8_t>(PutAddress(Hex, address) - Hex);
        }
    }
};

// The decoder of one instruction over a byte source, once with the texts (kText) and once with
// the values alone.
template <bool kText, class Bytes>
struct Decoder {
    const DecodeTables& Tables;
    KindRules Kinds;
    Instruction& In;
    Bytes& Src;

    bool Fetch(ByteText& byte) {
        if (!Src.Next(byte)) {
            In.Truncated = true;
            return false;
        }
        if constexpr (kText) In.Bytes[In.ByteCount++] = byte;  // for the "db" of an instruction cut short
        return true;
    }

    // A byte operand: its hex and character texts and its value.
    bool FetchByte(char separator, SymbolKind kind, const char* suffix = "") {
        ByteText b;
        if (!Fetch(b)) return false;
        In.AddHex<kText>(b);
        In.AddChar<kText>(b);
        In.Value<kText>(separator, kind, ValueForm::Byte, 1, suffix).Value.Assign(b);
        return true;
    }

    // A 16-bit operand, low byte first; the value text is high byte then low byte, and so is the
    // hex text. With only the low byte present the hex text shows that byte.
    bool FetchWord(char separator, SymbolKind kind, ValueForm form) {
        ByteText lo, hi;
        if (!Fetch(lo)) return false;
        if (!Fetch(hi)) {
            In.AddHex<kText>(lo);
            return false;
        }
        In.AddHex<kText>(hi);
        In.AddHex<kText>(lo);
        In.AddChar<kText>(lo);
        In.AddChar<kText>(hi);
        In.Value<kText>(separator, kind, form, 2).Value.Assign(hi, lo);
        return true;
    }

    void Decode(const ByteText& b1) {
        const std::uint32_t opcode = b1.Value;
        const Word form = Tables.Words0[opcode].Mnemonic;
        if (form == Word::PBED) {
            In.Blue = true;
            ED();
        } else if (form == Word::PBCB) {
            In.Blue = true;
            CB();
        } else if (form == Word::PBDD) {
            In.Blue = true;
            Indexed("DD", Tables.WordsDD, Tables.Pages->PageDD, Word::IX, "(ix)");
        } else if (form == Word::PBFD) {
            In.Blue = true;
            Indexed("FD", Tables.WordsFD, Tables.Pages->PageFD, Word::IY, "(iy)");
        } else {
            In.Blue = IsZ80OnlyOpcode(opcode);
            Unprefixed(b1);
        }
    }

    void Unprefixed(const ByteText& b1) {
        const EntryWords& w = Tables.Words0[b1.Value];
        const PageEntry& e = Tables.Pages->Page0[b1.Value];
        In.AddOpcodeHex<kText>(b1);
        In.AddChar<kText>(b1);
        In.Literal<kText>('\t', e.Mnemonic);

        switch (w.Operand1) {
            case Word::Null:
                break;
            case Word::YY:
                if (!FetchByte('\t', SymbolKind::ByteData)) return;
                break;
            case Word::AAAA:
                if (!FetchWord('\t', SymbolKind::Address, ValueForm::Address)) return;
                break;
            case Word::DISP: {
                ByteText b;
                if (!Fetch(b)) return;
                In.AddHex<kText>(b);
                In.AddChar<kText>(b);
                // The displacement's own address: the target counts from the byte behind it.
                const std::int64_t target =
                    std::int64_t{b.Value >= 128 ? b.Value - 256 : b.Value} + Src.Address() + 1;
                In.Value<kText>('\t', SymbolKind::Address, ValueForm::Target, 1).Value.AssignTarget(target);
                break;
            }
            default:
                In.Literal<kText>('\t', e.Operand1);
        }

        switch (w.Operand2) {
            case Word::Null:
                break;
            case Word::YY:
                FetchByte(',', SymbolKind::ByteData);
                break;
            case Word::AAAA:
                FetchWord(',', Kinds.SecondWordKind(w.Mnemonic), ValueForm::SecondWord);
                break;
            default:
                In.Literal<kText>(',', e.Operand2);
        }
    }

    void ED() {
        ByteText b2;
        In.AddHex<kText>("ED");
        In.AddChar<kText>('\xED');  // AsciiChar("ED")
        if (!Fetch(b2)) return;
        In.AddOpcodeHex<kText>(b2);
        In.AddChar<kText>(b2);
        const EntryWords& w = Tables.WordsED[b2.Value];
        const PageEntry& e = Tables.Pages->PageED[b2.Value];
        In.Literal<kText>('\t', e.Mnemonic);

        switch (w.Operand1) {
            case Word::Null:
                break;
            case Word::YY:
                if (!FetchByte('\t', SymbolKind::ByteData)) return;
                break;
            case Word::AAAA:
                if (!FetchWord('\t', SymbolKind::Address, ValueForm::Address)) return;
                break;
            default:
                In.Literal<kText>('\t', e.Operand1);
        }

        switch (w.Operand2) {
            case Word::Null:
                break;
            case Word::YY:
                FetchByte(',', SymbolKind::ByteData);
                break;
            default:
                In.Literal<kText>(',', e.Operand2);
        }
    }

    void CB() {
        ByteText b2;
        In.AddHex<kText>("CB");
        In.AddChar<kText>('\xCB');  // AsciiChar("CB")
        if (!Fetch(b2)) return;
        In.AddOpcodeHex<kText>(b2);
        In.AddChar<kText>(b2);
        const EntryWords& w = Tables.WordsCB[b2.Value];
        const PageEntry& e = Tables.Pages->PageCB[b2.Value];
        In.Literal<kText>('\t', e.Mnemonic);
        if (w.Operand1 != Word::Null) In.Literal<kText>('\t', e.Operand1);
        if (w.Operand2 != Word::Null) In.Literal<kText>(',', e.Operand2);
    }

    void Indexed(const char* letters, const PageWords& words, const OpcodePage& page, Word marker,
                 const char* suffix) {
        ByteText b2;
        In.AddHex<kText>(letters);
        if constexpr (kText) In.AddChar<kText>(AsciiChar(letters));
        if (!Fetch(b2)) return;
        In.AddOpcodeHex<kText>(b2);
        In.AddChar<kText>(b2);
        const EntryWords& w = words[b2.Value];
        const PageEntry& e = page[b2.Value];
        if (w.Mnemonic != Word::PBCB) In.Literal<kText>('\t', e.Mnemonic);

        if (w.Operand1 == Word::Null) {
        } else if (w.Operand1 == marker) {
            if (!FetchByte('\t', Kinds.DisplacementKind(), suffix)) return;
        } else if (w.Operand1 == Word::AAAA) {
            if (!FetchWord('\t', SymbolKind::Address, ValueForm::Address)) return;
        } else if (w.Operand1 == Word::PBCB) {
            // The indexed bit form: displacement d, then the opcode op decoded on page CB, where "m"
            // stands for the indexed memory operand.
            ByteText disp, op;
            if (!Fetch(disp)) return;
            In.AddHex<kText>(disp);
            In.AddChar<kText>(disp);
            if (!Fetch(op)) return;
            In.AddHex<kText>(op);
            In.AddChar<kText>(op);
            const EntryWords& gw = Tables.WordsCB[op.Value];
            const PageEntry& g = Tables.Pages->PageCB[op.Value];
            In.Literal<kText>('\t', g.Mnemonic);
            if (gw.Operand1 == Word::Null) {
            } else if (gw.Operand1 == Word::M) {
                In.Value<kText>('\t', Kinds.DisplacementKind(), ValueForm::Byte, 2, suffix)
                    .Value.Assign(disp);
            } else {
                In.Literal<kText>('\t', g.Operand1);
            }
            if (gw.Operand2 == Word::Null) {
            } else if (gw.Operand2 == Word::M) {
                In.Value<kText>(',', Kinds.DisplacementKind(), ValueForm::Byte, 2, suffix).Value.Assign(disp);
            } else {
                In.Literal<kText>(',', g.Operand2);
            }
        } else {
            In.Literal<kText>('\t', e.Operand1);
        }

        if (w.Operand2 == Word::Null || w.Operand2 == Word::PBCB) {
        } else if (w.Operand2 == marker) {
            FetchByte(',', Kinds.DisplacementKind(), suffix);
        } else if (w.Operand2 == Word::YY) {
            FetchByte(',', SymbolKind::ByteData);
        } else if (w.Operand2 == Word::AAAA) {
            FetchWord(',', Kinds.SecondWordKind(w.Mnemonic), ValueForm::SecondWord);
        } else {
            In.Literal<kText>(',', e.Operand2);
        }
    }
};

// What follows the "db" of an instruction cut short by the end of the input, behind a tab.
inline constexpr std::string_view kIncompleteComment = "; incomplete instruction: the input ends inside it";

// The number an EQU line gives a value text: "0" + digits + "H" (AsmCompatible) or "&H" + digits,
// with "-" before either for a text below zero ("M" and the digits of its distance below zero).
std::string EquNumber(std::string_view valueText, bool asmCompatible);

}  // namespace chisel
