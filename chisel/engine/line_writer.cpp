// The line writer: an instruction's line in the listing (hex text, character text, label and
// assembly text) and the same assembly text in the source, for the decoder's instructions and for
// those decoded by their plain forms; and the text of an operand value.
#include <cstring>

#include "disassembler.h"

namespace chisel {

namespace {
constexpr richtext::Rgb kBlue{0, 0, 255};

char* PutTwo(char* p, char a, char b) {
    p[0] = a;
    p[1] = b;
    return p + 2;
}
}  // namespace

// The text SymbolFor gives a value, written at `p`; the value's eight bytes are copied at once.
char* Disassembler::PutSymbol(char* p, const SmallText& value, SymbolKind kind) const {
    if (CurrentPass == kOutputPass) {
        const bool namedByOption = (kind == SymbolKind::Address || kind == SymbolKind::WordData)
                                       ? Opt.Write16BitEqus
                                       : Opt.Write8BitEqus;
        bool named = namedByOption;
        char prefix = "DBWL"[static_cast<int>(kind)];
        if (!named) {
            const int entry = FindSymbol(value.View(), kind);
            named = entry >= 0 && OperandSymbols[static_cast<std::size_t>(entry)].IsCodeLabel;
            prefix = 'L';
        }
        if (named) {
            p = PutTwo(p, prefix, '_');
            std::memcpy(p, value.Text, 8);
            return p + value.Size;
        }
    }
    // ConstantFor: "&H" and the digits, "-&H" below zero.
    if (value.Text[0] == 'M') {
        *p++ = '-';
        p = PutTwo(p, '&', 'H');
        std::memcpy(p, value.Text + 1, 7);
        return p + value.Size - 1;
    }
    p = PutTwo(p, '&', 'H');
    std::memcpy(p, value.Text, 8);
    return p + value.Size;
}

std::string_view Disassembler::LabelText(int labelEntry) const {
    if (labelEntry < 0) return {};
    return OperandSymbols[static_cast<std::size_t>(labelEntry)].ValueText;
}

// Ends a line whose hex and character texts lie in `listing` up to `p`: the label, the assembly
// text that `putAssembly(p)` writes (returning its end), CR LF; then the assembly text again in the
// source, copied in 16-byte steps (the listing buffer has room to spare behind the line).
template <class PutAssembly>
void Disassembler::FinishLine(TextBuffer& listing, char* p, std::string_view label,
                              PutAssembly&& putAssembly) {
    char* const assembly = p;
    if (!label.empty()) {
        p = PutTwo(p, 'L', '_');
        std::memcpy(p, label.data(), label.size());
        p += label.size();
    }
    p = putAssembly(p);
    p = PutTwo(p, '\r', '\n');
    listing.Commit(p);
    TextBuffer& source = SourceBuffer();
    const auto size = static_cast<std::size_t>(p - assembly);
    char* q = source.Reserve(size + 16);
    for (std::size_t i = 0; i < size; i += 16) std::memcpy(q + i, assembly + i, 16);
    source.Commit(q + size);
}

void Disassembler::WriteInstruction(const Instruction& in, int labelEntry) {
    // Pass 2 records the values also when it writes (SymbolFor does this for a line that is written).
    if (CurrentPass == kCollectPass && !in.Truncated)
        for (std::size_t i = 0; i < in.SegmentCount; ++i)
            if (in.Segments[i].IsValue) RecordValue(in.Segments[i].Value.View(), in.Segments[i].Kind);

    TextBuffer& listing = ListingBuffer(in.Blue ? kBlue : richtext::kBlack);
    const std::string_view label = LabelText(labelEntry);
    // Room for the whole line: words as long as they are, and at most 48 characters for the rest
    // of a segment, the label, the hex and character texts and the separators (or the bytes of an
    // instruction cut short, five characters each, and their comment).
    std::size_t room = 128 + label.size();
    for (std::size_t i = 0; i < in.SegmentCount; ++i) room += 48 + in.Segments[i].Word.size();
    if (in.Truncated) room += 8 * in.ByteCount + kIncompleteComment.size();
    char* p = listing.Reserve(room);
    std::memcpy(p, in.Hex, 32);
    p += in.HexSize;
    *p++ = '\t';
    if (Opt.AsciiColumn) {
        std::memcpy(p, in.Chars, 8);
        p += in.CharCount;
        *p++ = '\t';
    }
    if (in.Truncated) {
        // The bytes that exist, as data that assembles back to themselves, marked.
        FinishLine(listing, p, label, [&](char* q) {
            std::memcpy(q, "\tdb\t", 4);
            q += 4;
            for (std::size_t i = 0; i < in.ByteCount; ++i) {
                if (i > 0) *q++ = ',';
                *q++ = '0';
                std::memcpy(q, in.Bytes[i].Text, 2);
                q += in.Bytes[i].Size;
                *q++ = 'H';
            }
            *q++ = '\t';
            std::memcpy(q, kIncompleteComment.data(), kIncompleteComment.size());
            return q + kIncompleteComment.size();
        });
        return;
    }
    FinishLine(listing, p, label, [&](char* q) {
        for (std::size_t i = 0; i < in.SegmentCount; ++i) {
            const Segment& s = in.Segments[i];
            *q++ = s.Separator;
            if (!s.IsValue) {
                std::memcpy(q, s.Word.data(), s.Word.size());
                q += s.Word.size();
                continue;
            }
            q = PutSymbol(q, s.Value, s.Kind);
            if (s.Suffix[0] != '\0') {
                std::memcpy(q, s.Suffix, 4);
                q += 4;
            }
        }
        return q;
    });
}

// An unprefixed instruction by its plain form: the same values, label and line as the decoder and
// WriteInstruction give it, without taking it apart again.
void Disassembler::DecodePlain(const PlainForm& form, const std::uint8_t* bytes, std::int32_t start) {
    SmallText values[2];
    SymbolKind kinds[2];
    for (std::size_t i = 0; i < form.ValueCount; ++i) {
        const std::uint8_t* v = bytes + form.Offsets[i];
        SmallText& t = values[i];
        switch (form.Forms[i]) {
            case ValueForm::Byte:
                std::memcpy(t.Text, &kHexPairs[2 * v[0]], 2);
                t.Size = 2;
                kinds[i] = SymbolKind::ByteData;
                break;
            case ValueForm::Address:
            case ValueForm::SecondWord:
                std::memcpy(t.Text, &kHexPairs[2 * v[1]], 2);
                std::memcpy(t.Text + 2, &kHexPairs[2 * v[0]], 2);
                t.Size = 4;
                kinds[i] = form.Forms[i] == ValueForm::Address || !form.Lxi || Opt.All16BitEqusAsAddress
                               ? SymbolKind::Address
                               : SymbolKind::WordData;
                break;
            case ValueForm::Target:
                t.AssignTarget(std::int64_t{v[0] >= 128 ? v[0] - 256 : v[0]} + start + form.Offsets[i] + 1);
                kinds[i] = SymbolKind::Address;
                break;
        }
    }
    if (CurrentPass == kCollectPass)
        for (std::size_t i = 0; i < form.ValueCount; ++i) RecordValue(values[i].View(), kinds[i]);
    const int labelEntry = CurrentPass == kCollectPass ? -1 : LabelEntryAt(start);
    if (!outputPass_) return;

    TextBuffer& listing = ListingBuffer(form.Blue ? kBlue : richtext::kBlack);
    const std::string_view label = LabelText(labelEntry);
    char* p = listing.Reserve(160 + label.size() + form.TextSize);
    // The hex text: address, opcode and a blank, then the operand bytes, a 16-bit one high byte first.
    p = PutAddress(p, start);
    std::memcpy(p, &kHexPairs[2 * bytes[0]], 2);
    p[2] = ' ';
    p += 3;
    for (std::size_t i = 0; i < form.ValueCount; ++i) {
        const std::uint8_t* v = bytes + form.Offsets[i];
        if (form.Forms[i] == ValueForm::Address || form.Forms[i] == ValueForm::SecondWord) {
            std::memcpy(p, &kHexPairs[2 * v[1]], 2);
            p += 2;
        }
        std::memcpy(p, &kHexPairs[2 * v[0]], 2);
        p += 2;
    }
    *p++ = '\t';
    if (Opt.AsciiColumn) {
        for (std::size_t i = 0; i < form.Length; ++i)
            *p++ = bytes[i] < 32 ? '.' : static_cast<char>(bytes[i]);
        *p++ = '\t';
    }
    FinishLine(listing, p, label, [&](char* q) {
        auto piece = [&q](std::string_view text) {
            if (text.size() <= 16) {
                q = PutShort(q, text.data(), text.size());
            } else {
                std::memcpy(q, text.data(), text.size());
                q += text.size();
            }
        };
        piece(form.Pieces[0]);
        for (std::size_t i = 0; i < form.ValueCount; ++i) {
            q = PutSymbol(q, values[i], kinds[i]);
            piece(form.Pieces[i + 1]);
        }
        return q;
    });
}

}  // namespace chisel
