// The plain forms: page 0's instructions without a prefix, made ready once per run for the common
// case (their length, where their values lie and what they are, and their text around them).
#include <cstring>

#include "disassembler.h"

namespace chisel {

void Disassembler::ClassifyPages() {
    tables_.Classify(Pages);

    // The pieces of the plain forms go into one arena, one behind the other, with 16 zero bytes at
    // its end: PutShort copies 16 bytes of a piece, and what lies behind the piece is never kept.
    // An entry's pieces hold at most its three words and three separators.
    constexpr std::size_t kPad = 16;
    std::size_t total = kPad;
    for (const PageEntry& e : Pages.Page0)
        total += e.Mnemonic.size() + e.Operand1.size() + e.Operand2.size() + 3;
    pieceArena_.assign(total, '\0');
    std::size_t at = 0;
    auto put = [&](std::string_view text) {
        std::memcpy(pieceArena_.data() + at, text.data(), text.size());
        at += text.size();
    };

    // The plain forms of page 0: the decoder's segments for the unprefixed instructions, with the
    // literal words and separators between two values joined into one piece.
    struct AnyBytes {  // the operand bytes do not change the form
        std::int32_t Count = 0;
        bool Next(ByteText& byte) {
            byte = ByteOf(0);
            ++Count;
            return true;
        }
        std::int32_t Address() const { return Count - 1; }
    };
    Instruction in;
    for (std::size_t i = 0; i < 256; ++i) {
        const EntryWords& w = tables_.Words0[i];
        PlainForm& f = plainForms_[i];
        f = PlainForm{};
        if (w.Mnemonic == Word::PBED || w.Mnemonic == Word::PBCB || w.Mnemonic == Word::PBDD ||
            w.Mnemonic == Word::PBFD)
            continue;
        AnyBytes src{1};  // the opcode is read
        const ByteText b1 = ByteOf(static_cast<std::uint8_t>(i));
        in.Start<true>(b1, 0, false);
        Decoder<true, AnyBytes>{tables_, KindRules{}, in, src}.Unprefixed(b1);
        f.Usable = true;
        f.Blue = IsZ80OnlyOpcode(static_cast<std::uint32_t>(i));
        f.Lxi = w.Mnemonic == Word::Lxi;
        f.Length = in.ByteCount;
        std::size_t pieceStart = at;
        auto closePiece = [&] {
            f.Pieces[f.ValueCount] = std::string_view(pieceArena_.data() + pieceStart, at - pieceStart);
            f.TextSize += at - pieceStart;
            pieceStart = at;
        };
        for (std::size_t k = 0; k < in.SegmentCount; ++k) {
            const Segment& seg = in.Segments[k];
            put(std::string_view(&seg.Separator, 1));
            if (!seg.IsValue) {
                put(seg.Word);
                continue;
            }
            closePiece();
            f.Forms[f.ValueCount] = seg.Form;
            f.Offsets[f.ValueCount] = seg.Offset;
            ++f.ValueCount;
        }
        closePiece();
    }
}

}  // namespace chisel
