// The run and its three passes, and the decoding of one instruction by the opcode pages.
//
// Every instruction is decoded by the page 0 entry of its first byte: "PBED", "PBCB", "PBDD" and
// "PBFD" lead to the prefix pages, anything else is an unprefixed instruction. While the bytes are
// read, the hex text and the character text grow; the operands are kept as segments (literal words,
// or values with their kind) and named through SymbolFor only once the instruction is complete, so
// an instruction cut short by the end of the input records nothing and is written as a "db" of the
// bytes that exist, marked with a comment.
//
// Most instructions take a shorter way with the same result: while the longest instruction still
// fits in what is left of a binary input and of the image, the bytes are read straight from the
// input, and an unprefixed instruction is decoded by its plain form, made once per run from its
// page entry (length, values and the text around them).
#include <algorithm>
#include <cstring>

#include "byte_input.h"
#include "disassembler.h"
#include "tables/text_helpers.h"

namespace chisel {

namespace {
constexpr richtext::Rgb kBlue{0, 0, 255};

// The unprefixed Z80 instructions outside the 8080 set: exaf, djnz, the relative jumps and exx.
bool IsZ80OnlyOpcode(std::uint32_t b1) {
    return b1 == 0xD9 || (b1 < 0x40 && (b1 & 7) == 0 && b1 != 0);
}

// Copies the one to six bytes of an instruction (a library call would cost more than the copy).
void CopyShort(std::uint8_t* dst, const std::uint8_t* src, std::int32_t count) {
    switch (count) {
        case 6:
            dst[5] = src[5];
            [[fallthrough]];
        case 5:
            dst[4] = src[4];
            [[fallthrough]];
        case 4:
            dst[3] = src[3];
            [[fallthrough]];
        case 3:
            dst[2] = src[2];
            [[fallthrough]];
        case 2:
            dst[1] = src[1];
            [[fallthrough]];
        default:
            dst[0] = src[0];
    }
}
}  // namespace

// A value text: one or two byte texts, or a jump target's digits (five characters at most); the
// characters behind the text are zero, so the first eight bytes can be read as one number.
struct Disassembler::SmallText {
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

struct Disassembler::Segment {
    char Separator;  // '\t' before the mnemonic and first operand, ',' before the second
    bool IsValue;
    std::string_view Word;  // a literal word (of the page entries, which a run does not change)
    SmallText Value;
    SymbolKind Kind;
    const char* Suffix;  // "(ix)" or "(iy)" behind a displacement, else ""
};

// Everything about one instruction as it is read. An instruction has at most five operand and
// mnemonic segments and six bytes (DD CB d op with a 16-bit second operand, in a page file
// that says so), so all of it lives in fixed arrays. The texts are built only when kText is
// true (in an output pass); the values are kept in every pass.
struct Disassembler::Instruction {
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
    Segment& Value(char separator, SymbolKind kind, const char* suffix = "") {
        Segment& s = Segments[SegmentCount++];
        s.Separator = separator;
        s.IsValue = true;
        s.Kind = kind;
        s.Suffix = suffix;
        return s;
    }
    void Value(char separator, const ByteText& byte, SymbolKind kind, const char* suffix = "") {
        Value(separator, kind, suffix).Value.Assign(byte);
    }
};

Disassembler::Disassembler(const fileio::Reader& files, richtext::View& listing, richtext::View& source,
                           richtext::View& hex)
    : LoadedImage(kImageSize, 0),
      files_(files),
      listing_(listing),
      source_(source),
      hex_(hex),
      current_(std::make_unique<Instruction>()) {
    Pages.SetDefaults();
    ClearSymbols();
}

Disassembler::~Disassembler() = default;

void Disassembler::ShowError(const Message& message) {
    ++ProblemCount;
    if (Hooks.ShowError) Hooks.ShowError(message);
}

// Input faults are met again in every pass; the user hears of each once per run.
void Disassembler::ShowErrorOnce(const Message& message) {
    if (shownThisRun_.insert(MessageText(message)).second) ShowError(message);
}

void Disassembler::YieldToWindow() {
    if (EventsDue()) LetEventsThrough();
}

void Disassembler::LetEventsThrough() {
    if (inputKind_ == InputKind::Bin) BytesRead = inputPos_;  // a dump counts its fields as it takes them
    FlushViews();  // the window repaints exactly what has been written
    Hooks.ProcessEvents();
}

TextBuffer& Disassembler::FlushListingBuffer(richtext::Rgb color) {
    if (!listingPending_.Empty()) listing_.Append(listingPendingColor_, listingPending_.View());
    listingPending_.Clear();
    listingPendingColor_ = color;
    return listingPending_;
}

TextBuffer& Disassembler::FlushSourceBuffer() {
    source_.Append(sourcePending_.View());
    sourcePending_.Clear();
    return sourcePending_;
}

void Disassembler::FlushViews() {
    if (!listingPending_.Empty()) listing_.Append(listingPendingColor_, listingPending_.View());
    listingPending_.Clear();
    listing_.SetColor(richtext::kBlack);  // the insertion colour returns to black after each line
    if (!sourcePending_.Empty()) source_.Append(sourcePending_.View());
    sourcePending_.Clear();
    FlushHexView();
}

bool Disassembler::LoadPages() {
    if (auto problem = LoadOpcodePages(Pages, files_, PageFolder)) {
        ShowError(*problem);
        return false;
    }
    return true;
}

RunResult Disassembler::Run(const std::string& inputName) {
    if (inputName.empty()) return RunResult::NoInput;
    ProblemCount = 0;
    shownThisRun_.clear();
    // The input and the pages are read before anything changes: a run that cannot start leaves the
    // views, the image, the symbols and the pages of the last run as they were.
    fileio::ReadResult input = files_.Read(inputName);
    if (!input) {
        ShowError({.Id = MessageId::FileUnreadable, .File = inputName, .Detail = input.Reason});
        return RunResult::NoInput;
    }
    if (!LoadPages()) return RunResult::PagesFailed;
    const InputKind kind = InputKindFor(inputName);
    StopRequested = false;
    listing_.Clear();
    source_.Clear();
    hex_.Clear();
    listingPending_.Clear();
    sourcePending_.Clear();
    hexPending_.Clear();
    ClearSymbols();
    ClearImage();
    ClassifyPages();  // the pages stay as loaded for the whole run
    for (int pass : {kCollectPass, kMarkPass, kOutputPass}) {
        if (StopRequested) break;
        RunPass(pass, inputName, kind, pass == kCollectPass ? &input.Text : nullptr);
    }
    return StopRequested ? RunResult::Stopped : RunResult::Done;
}

void Disassembler::DisassemblePass(int pass, const std::string& inputName, InputKind kind) {
    ClassifyPages();  // a caller driving the passes may have changed the pages in between
    RunPass(pass, inputName, kind);
}

void Disassembler::RunPass(int pass, const std::string& inputName, InputKind kind, std::string* input) {
    CurrentPass = static_cast<std::int16_t>(pass);
    const auto offset = static_cast<std::int32_t>(HexValue(OffsetText));
    ByteAddress = offset;
    NextByteAddress = offset;
    HexViewCount = 0;
    DumpFieldIndex = 16;
    EndOfInput = false;
    InstructionsDecoded = 0;
    BytesRead = 0;
    inputName_ = inputName;
    inputKind_ = kind;
    inputPos_ = 0;
    dumpLineNumber_ = 0;

    if (input) {
        input_ = std::move(*input);
    } else {
        fileio::ReadResult read = files_.Read(inputName);
        if (!read) {
            ShowError({.Id = MessageId::FileUnreadable, .File = inputName, .Detail = read.Reason});
            return;
        }
        input_ = std::move(read.Text);
    }

    listing_.SetColor(richtext::kBlack);
    WriteEquBlocks();
    while (!EndOfInput && !StopRequested) {
        if (DecodeStretch()) continue;  // one or more instructions, each followed by the yield
        DecodeOne();
        YieldToWindow();
    }
    FlushViews();
    if (kind == InputKind::Bin) BytesRead = inputPos_;
    input_.clear();
    input_.shrink_to_fit();
}

void Disassembler::ClassifyPages() {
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
    const std::pair<const OpcodePage*, PageWords*> pages[] = {{&Pages.Page0, &words0_},
                                                              {&Pages.PageCB, &wordsCB_},
                                                              {&Pages.PageDD, &wordsDD_},
                                                              {&Pages.PageED, &wordsED_},
                                                              {&Pages.PageFD, &wordsFD_}};
    for (const auto& [page, words] : pages) {
        for (std::size_t i = 0; i < 256; ++i) {
            const PageEntry& e = (*page)[i];
            EntryWords& w = (*words)[i];
            w.Mnemonic = word(e.Mnemonic);
            w.Operand1 = word(e.Operand1);
            w.Operand2 = word(e.Operand2);
        }
    }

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
        const EntryWords& w = words0_[i];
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

SymbolKind Disassembler::DisplacementKind() const {
    return Opt.All8BitEqusAsByte ? SymbolKind::ByteData : SymbolKind::Displacement;
}

// A 16-bit second operand is data only for "lxi", and only while "All 16 bit EQUs as Address" is off.
SymbolKind Disassembler::SecondWordKind(Word mnemonic) const {
    return mnemonic == Word::Lxi && !Opt.All16BitEqusAsAddress ? SymbolKind::WordData : SymbolKind::Address;
}

// The bytes of an instruction taken straight from a binary input. Used only while the longest
// instruction still fits in what is left of the input and of the image, so no byte needs a check;
// Finish then does for all of them at once what the byte reader does for each.
struct Disassembler::DirectBytes {
    Disassembler& D;
    const std::uint8_t* Bytes;
    std::int32_t Start;  // address of the first byte
    std::int32_t Count = 0;

    bool Next(ByteText& b) {
        const std::uint8_t v = Bytes[Count++];
        b.Value = v;
        std::memcpy(b.Text, &kHexPairs[2 * v], 2);
        b.Size = 2;
        return true;
    }
    std::int32_t Address() const { return Start + Count - 1; }  // ByteAddress of the byte read last
    void Finish() {
        CopyShort(&D.LoadedImage[static_cast<std::size_t>(Start)], Bytes, Count);
        D.inputPos_ += static_cast<std::size_t>(Count);
        D.NextByteAddress = Start + Count;
        D.ByteAddress = Start + Count - 1;
        if (Start < D.LowAddress) D.LowAddress = Start;
        if (D.ByteAddress > D.HighAddress) D.HighAddress = D.ByteAddress;
        if (D.outputPass_) D.AddHexViewBytes(Bytes, Count, Start);
    }
};

// The bytes of an instruction one at a time from the byte reader: dumps, and the last bytes of a
// binary input or of the image, where the reader's checks and messages count.
struct Disassembler::ReaderBytes {
    Disassembler& D;

    bool Next(ByteText& b) { return D.NextByte(b); }
    std::int32_t Address() const { return D.ByteAddress; }
    void Finish() {}
};

// The decoder of one instruction over a byte source, once with the texts of an output pass (kText)
// and once with the values alone.
template <bool kText, class Bytes>
struct Disassembler::Decoder {
    Disassembler& D;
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
        In.Value(separator, b, kind, suffix);
        return true;
    }

    // A 16-bit operand, low byte first; the value text is high byte then low byte, and so is the
    // hex text. With only the low byte present the hex text shows that byte.
    bool FetchWord(char separator, SymbolKind kind) {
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
        In.Value(separator, kind).Value.Assign(hi, lo);
        return true;
    }

    void Decode(const ByteText& b1) {
        const std::uint32_t opcode = b1.Value;
        const Word form = D.words0_[opcode].Mnemonic;
        if (form == Word::PBED) {
            In.Blue = true;
            ED();
        } else if (form == Word::PBCB) {
            In.Blue = true;
            CB();
        } else if (form == Word::PBDD) {
            In.Blue = true;
            Indexed("DD", D.wordsDD_, D.Pages.PageDD, Word::IX, "(ix)");
        } else if (form == Word::PBFD) {
            In.Blue = true;
            Indexed("FD", D.wordsFD_, D.Pages.PageFD, Word::IY, "(iy)");
        } else {
            In.Blue = IsZ80OnlyOpcode(opcode);
            Unprefixed(b1);
        }
    }

    void Unprefixed(const ByteText& b1) {
        const EntryWords& w = D.words0_[b1.Value];
        const PageEntry& e = D.Pages.Page0[b1.Value];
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
                if (!FetchWord('\t', SymbolKind::Address)) return;
                break;
            case Word::DISP: {
                ByteText b;
                if (!Fetch(b)) return;
                In.AddHex<kText>(b);
                In.AddChar<kText>(b);
                // The displacement's own address: the target counts from the byte behind it.
                const std::int64_t target =
                    std::int64_t{b.Value >= 128 ? b.Value - 256 : b.Value} + Src.Address() + 1;
                In.Value('\t', SymbolKind::Address).Value.AssignTarget(target);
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
                FetchWord(',', D.SecondWordKind(w.Mnemonic));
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
        const EntryWords& w = D.wordsED_[b2.Value];
        const PageEntry& e = D.Pages.PageED[b2.Value];
        In.Literal<kText>('\t', e.Mnemonic);

        switch (w.Operand1) {
            case Word::Null:
                break;
            case Word::YY:
                if (!FetchByte('\t', SymbolKind::ByteData)) return;
                break;
            case Word::AAAA:
                if (!FetchWord('\t', SymbolKind::Address)) return;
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
        const EntryWords& w = D.wordsCB_[b2.Value];
        const PageEntry& e = D.Pages.PageCB[b2.Value];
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
            if (!FetchByte('\t', D.DisplacementKind(), suffix)) return;
        } else if (w.Operand1 == Word::AAAA) {
            if (!FetchWord('\t', SymbolKind::Address)) return;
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
            const EntryWords& gw = D.wordsCB_[op.Value];
            const PageEntry& g = D.Pages.PageCB[op.Value];
            In.Literal<kText>('\t', g.Mnemonic);
            if (gw.Operand1 == Word::Null) {
            } else if (gw.Operand1 == Word::M) {
                In.Value('\t', disp, D.DisplacementKind(), suffix);
            } else {
                In.Literal<kText>('\t', g.Operand1);
            }
            if (gw.Operand2 == Word::Null) {
            } else if (gw.Operand2 == Word::M) {
                In.Value(',', disp, D.DisplacementKind(), suffix);
            } else {
                In.Literal<kText>(',', g.Operand2);
            }
        } else {
            In.Literal<kText>('\t', e.Operand1);
        }

        if (w.Operand2 == Word::Null || w.Operand2 == Word::PBCB) {
        } else if (w.Operand2 == marker) {
            FetchByte(',', D.DisplacementKind(), suffix);
        } else if (w.Operand2 == Word::YY) {
            FetchByte(',', SymbolKind::ByteData);
        } else if (w.Operand2 == Word::AAAA) {
            FetchWord(',', D.SecondWordKind(w.Mnemonic));
        } else {
            In.Literal<kText>(',', e.Operand2);
        }
    }
};

void Disassembler::DecodeOne() {
    outputPass_ = IsOutputPass();
    // The longest instruction: a prefix, its opcode, two operand bytes and a 16-bit operand.
    constexpr std::int32_t kLongest = 6;
    if (inputKind_ == InputKind::Bin && input_.size() - inputPos_ >= kLongest &&
        NextByteAddress <= kImageSize - kLongest) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(input_.data()) + inputPos_;
        DirectBytes src{*this, bytes, NextByteAddress};
        if (outputPass_)
            DecodeFrom<true>(src);
        else
            DecodeFrom<false>(src);
    } else {
        ReaderBytes src{*this};
        if (outputPass_)
            DecodeFrom<true>(src);
        else
            DecodeFrom<false>(src);
    }
}

template <bool kText, class Bytes>
void Disassembler::DecodeFrom(Bytes& src) {
    ByteText b1;
    if (!src.Next(b1)) return;
    ++InstructionsDecoded;
    Instruction& in = *current_;
    in.SegmentCount = 0;
    in.Truncated = false;
    const std::int32_t start = src.Address();
    if constexpr (kText) {
        in.CharCount = 0;
        in.ByteCount = 0;
        in.Ascii = Opt.AsciiColumn;
        in.Bytes[in.ByteCount++] = b1;
        const auto a = static_cast<std::uint32_t>(start);  // 0000 to FFFF: a byte was read there
        std::memcpy(in.Hex, &kHexPairs[2 * (a >> 8)], 2);
        std::memcpy(in.Hex + 2, &kHexPairs[2 * (a & 0xFF)], 2);
        in.Hex[4] = '\t';
        in.HexSize = 5;
    }
    Decoder<kText, Bytes>{*this, in, src}.Decode(b1);
    src.Finish();
    // Pass 2 needs no label; pass 1 marks one; pass 0 writes it.
    const int labelEntry = CurrentPass == kCollectPass ? -1 : LabelEntryAt(start);
    if constexpr (kText) {
        WriteInstruction(in, labelEntry);
    } else if (CurrentPass == kCollectPass && !in.Truncated) {
        // Pass 2 records the values; pass 1 needs nothing more of the instruction.
        for (std::size_t i = 0; i < in.SegmentCount; ++i)
            RecordValue(in.Segments[i].Value.View(), in.Segments[i].Kind);
    }
}

namespace {
char* PutTwo(char* p, char a, char b) {
    p[0] = a;
    p[1] = b;
    return p + 2;
}
}  // namespace

// The text SymbolFor gives a value, written at `p`; the value's eight bytes are copied at once.
inline char* Disassembler::PutSymbol(char* p, const SmallText& value, SymbolKind kind) const {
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

void Disassembler::WriteInstruction(const Instruction& in, int labelEntry) {
    // Pass 2 records the values also when it writes (SymbolFor does this for a line that is written).
    if (CurrentPass == kCollectPass && !in.Truncated)
        for (std::size_t i = 0; i < in.SegmentCount; ++i)
            if (in.Segments[i].IsValue) RecordValue(in.Segments[i].Value.View(), in.Segments[i].Kind);

    TextBuffer& listing = ListingBuffer(in.Blue ? kBlue : richtext::kBlack);
    std::string_view label;
    if (labelEntry >= 0) label = OperandSymbols[static_cast<std::size_t>(labelEntry)].ValueText;
    if (in.Truncated) {
        // The bytes that exist, as data that assembles back to themselves.
        std::string assembly;
        if (!label.empty()) {
            assembly = "L_";
            assembly += label;
        }
        assembly += "\tdb\t";
        for (std::size_t i = 0; i < in.ByteCount; ++i) {
            if (i > 0) assembly += ',';
            assembly += '0';
            assembly += in.Bytes[i].View();
            assembly += 'H';
        }
        assembly += "\t; incomplete instruction: the input ends inside it\r\n";
        listing.Append(std::string_view(in.Hex, in.HexSize));
        listing.Append("\t");
        if (Opt.AsciiColumn) {
            listing.Append(std::string_view(in.Chars, in.CharCount));
            listing.Append("\t");
        }
        listing.Append(assembly);
        SourceBuffer().Append(assembly);
        return;
    }

    // Room for the whole line: words as long as they are, and at most 48 characters for the rest
    // of a segment, the label, the hex and character texts and the separators.
    std::size_t room = 128 + label.size();
    for (std::size_t i = 0; i < in.SegmentCount; ++i) room += 48 + in.Segments[i].Word.size();
    char* const start = listing.Reserve(room);
    char* p = start;
    std::memcpy(p, in.Hex, 32);
    p += in.HexSize;
    *p++ = '\t';
    if (Opt.AsciiColumn) {
        std::memcpy(p, in.Chars, 8);
        p += in.CharCount;
        *p++ = '\t';
    }
    char* const assembly = p;
    if (!label.empty()) {
        p = PutTwo(p, 'L', '_');
        std::memcpy(p, label.data(), label.size());
        p += label.size();
    }
    for (std::size_t i = 0; i < in.SegmentCount; ++i) {
        const Segment& s = in.Segments[i];
        *p++ = s.Separator;
        if (!s.IsValue) {
            std::memcpy(p, s.Word.data(), s.Word.size());
            p += s.Word.size();
            continue;
        }
        p = PutSymbol(p, s.Value, s.Kind);
        if (s.Suffix[0] != '\0') {
            std::memcpy(p, s.Suffix, 4);
            p += 4;
        }
    }
    p = PutTwo(p, '\r', '\n');
    listing.Commit(p);
    // The source line is the assembly part again, copied in 16-byte steps: the listing buffer has
    // room to spare behind the line.
    TextBuffer& source = SourceBuffer();
    const auto size = static_cast<std::size_t>(p - assembly);
    char* q = source.Reserve(size + 16);
    for (std::size_t i = 0; i < size; i += 16) std::memcpy(q + i, assembly + i, 16);
    source.Commit(q + size);
}

// Decodes the unprefixed instructions read straight from a binary input one after the other, by
// their plain forms, for as long as they come and the longest instruction still fits. The byte
// reader's state (position, addresses, image, bounds and hex view) is brought up to date for all
// of them at once: at the end, and before every call of the window's hook. False when the next
// instruction needs the full decoder.
bool Disassembler::DecodeStretch() {
    constexpr std::size_t kLongest = 6;
    if (inputKind_ != InputKind::Bin) return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(input_.data());
    const std::size_t size = input_.size();
    std::size_t pos = inputPos_;
    std::int32_t address = NextByteAddress;
    bool decoded = false;
    outputPass_ = IsOutputPass();
    auto bringUpToDate = [&] {
        const auto count = static_cast<std::int32_t>(pos - inputPos_);
        if (count == 0) return;
        const std::int32_t first = NextByteAddress;
        std::memcpy(&LoadedImage[static_cast<std::size_t>(first)], data + inputPos_,
                    static_cast<std::size_t>(count));
        if (outputPass_) AddHexViewBytes(data + inputPos_, count, first);
        inputPos_ = pos;
        NextByteAddress = address;
        ByteAddress = address - 1;
        LowAddress = std::min(LowAddress, first);
        HighAddress = std::max(HighAddress, ByteAddress);
    };
    while (size - pos >= kLongest && address <= kImageSize - static_cast<std::int32_t>(kLongest)) {
        const PlainForm& form = plainForms_[data[pos]];
        if (!form.Usable) break;
        if (outputPass_ || (CurrentPass == kCollectPass && form.ValueCount != 0))
            DecodePlain(form, data + pos, address);
        else
            LabelEntryAt(address);  // all that pass 1 does; nothing in pass 2 without values
        pos += form.Length;
        address += form.Length;
        decoded = true;
        ++InstructionsDecoded;
        if (EventsDue()) {
            bringUpToDate();
            LetEventsThrough();
            outputPass_ = IsOutputPass();
        }
        if (StopRequested) break;
    }
    bringUpToDate();
    return decoded;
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
    std::string_view label;
    if (labelEntry >= 0) label = OperandSymbols[static_cast<std::size_t>(labelEntry)].ValueText;
    char* p = listing.Reserve(160 + label.size() + form.TextSize);
    // The hex text: address, opcode and a blank, then the operand bytes, a 16-bit one high byte first.
    const auto a = static_cast<std::uint32_t>(start);
    std::memcpy(p, &kHexPairs[2 * (a >> 8)], 2);
    std::memcpy(p + 2, &kHexPairs[2 * (a & 0xFF)], 2);
    p[4] = '\t';
    std::memcpy(p + 5, &kHexPairs[2 * bytes[0]], 2);
    p[7] = ' ';
    p += 8;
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
    char* const assembly = p;
    if (!label.empty()) {
        p = PutTwo(p, 'L', '_');
        std::memcpy(p, label.data(), label.size());
        p += label.size();
    }
    auto piece = [&p](std::string_view text) {
        if (text.size() <= 16) {
            p = PutShort(p, text.data(), text.size());
        } else {
            std::memcpy(p, text.data(), text.size());
            p += text.size();
        }
    };
    piece(form.Pieces[0]);
    for (std::size_t i = 0; i < form.ValueCount; ++i) {
        p = PutSymbol(p, values[i], kinds[i]);
        piece(form.Pieces[i + 1]);
    }
    p = PutTwo(p, '\r', '\n');
    listing.Commit(p);
    TextBuffer& source = SourceBuffer();
    const auto size = static_cast<std::size_t>(p - assembly);
    char* q = source.Reserve(size + 16);
    for (std::size_t i = 0; i < size; i += 16) std::memcpy(q + i, assembly + i, 16);
    source.Commit(q + size);
}

}  // namespace chisel
