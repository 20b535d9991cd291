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
    for (std::size_t i = 0; i < 256; ++i) {
        const PageEntry& e = Pages.Page0[i];
        const EntryWords& w = tables_.Words0[i];
        PlainForm& f = plainForms_[i];
        f = PlainForm{};
        if (w.Mnemonic == Word::PBED || w.Mnemonic == Word::PBCB || w.Mnemonic == Word::PBDD ||
            w.Mnemonic == Word::PBFD)
            continue;
        f.Usable = true;
        f.Blue = IsZ80OnlyOpcode(static_cast<std::uint32_t>(i));
        f.Lxi = w.Mnemonic == Word::Lxi;
        std::size_t pieceStart = at;
        auto closePiece = [&] {
            f.Pieces[f.ValueCount] = std::string_view(pieceArena_.data() + pieceStart, at - pieceStart);
            f.TextSize += at - pieceStart;
            pieceStart = at;
        };
        auto value = [&](std::string_view separator, ValueForm form, std::uint8_t size) {
            put(separator);
            closePiece();
            f.Forms[f.ValueCount] = form;
            f.Offsets[f.ValueCount] = f.Length;
            ++f.ValueCount;
            f.Length = static_cast<std::uint8_t>(f.Length + size);
        };
        put("\t");
        put(e.Mnemonic);
        switch (w.Operand1) {
            case Word::Null:
                break;
            case Word::YY:
                value("\t", ValueForm::Byte, 1);
                break;
            case Word::AAAA:
                value("\t", ValueForm::Address, 2);
                break;
            case Word::DISP:
                value("\t", ValueForm::Target, 1);
                break;
            default:
                put("\t");
                put(e.Operand1);
        }
        switch (w.Operand2) {
            case Word::Null:
                break;
            case Word::YY:
                value(",", ValueForm::Byte, 1);
                break;
            case Word::AAAA:
                value(",", ValueForm::SecondWord, 2);
                break;
            default:
                put(",");
                put(e.Operand2);
        }
        closePiece();
    }
}

}  // namespace chisel
