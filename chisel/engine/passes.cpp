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
    char text[8] = {};
    std::uint8_t size = 0;

    std::string_view view() const { return {text, size}; }
    void Assign(const ByteText& byte) {
        std::memset(text, 0, sizeof text);
        std::memcpy(text, byte.text, byte.size);
        size = byte.size;
    }
    // Hex4 of a jump target, below zero "M" and the digits of its distance below zero.
    void AssignTarget(std::int64_t target) {
        static const char kDigits[] = "0123456789ABCDEF";
        std::memset(text, 0, sizeof text);
        std::size_t at = 0;
        if (target < 0) {
            text[at++] = 'M';
            target = -target;
        }
        const auto v = static_cast<std::uint32_t>(target);  // at most 1007F: five digits
        std::size_t n = 4;
        while (n < 7 - at && (v >> (4 * n)) != 0) ++n;
        for (std::size_t i = 0; i < n; ++i) text[at + i] = kDigits[(v >> (4 * (n - 1 - i))) & 15];
        size = static_cast<std::uint8_t>(at + n);
    }
    void Assign(const ByteText& hi, const ByteText& lo) {
        std::memcpy(text, hi.text, 2);
        std::memcpy(text + hi.size, lo.text, 2);
        size = static_cast<std::uint8_t>(hi.size + lo.size);
        std::memset(text + size, 0, sizeof text - size);
    }
};

struct Disassembler::Segment {
    char separator;  // '\t' before the mnemonic and first operand, ',' before the second
    bool isValue;
    std::string_view word;  // a literal word (of the page entries, which a run does not change)
    SmallText value;
    SymbolKind kind;
    const char* suffix;  // "(ix)" or "(iy)" behind a displacement, else ""
};

// Everything about one instruction as it is read. An instruction has at most five operand and
// mnemonic segments and six bytes (DD CB d op with a 16-bit second operand, in a page file
// that says so), so all of it lives in fixed arrays. The texts are built only when kText is
// true (in an output pass); the values are kept in every pass.
struct Disassembler::Instruction {
    char hex[40];  // bytes as the listing shows them
    std::uint8_t hexSize = 0;
    char chars[16];  // character text ("Gen Ascii")
    std::uint8_t charCount = 0;
    Segment segments[5];
    std::uint8_t segmentCount = 0;
    ByteText bytes[8];  // every byte read, in memory order
    std::uint8_t byteCount = 0;
    bool truncated = false;
    bool blue = false;
    bool ascii = false;  // the character text is built

    template <bool kText>
    void AddHex(const char* text) {  // two letters
        if constexpr (kText) {
            std::memcpy(hex + hexSize, text, 2);
            hexSize = static_cast<std::uint8_t>(hexSize + 2);
        }
    }
    template <bool kText>
    void AddHex(const ByteText& byte) {
        if constexpr (kText) {
            std::memcpy(hex + hexSize, byte.text, 2);
            hexSize = static_cast<std::uint8_t>(hexSize + byte.size);
        }
    }
    // The first byte behind the opcode: its text and a blank.
    template <bool kText>
    void AddOpcodeHex(const ByteText& byte) {
        if constexpr (kText) {
            std::memcpy(hex + hexSize, byte.text, 2);
            hex[hexSize + byte.size] = ' ';
            hexSize = static_cast<std::uint8_t>(hexSize + byte.size + 1);
        }
    }
    template <bool kText>
    void Chars(char c) {
        if constexpr (kText)
            if (ascii) chars[charCount++] = c;
    }
    template <bool kText>
    void Chars(const ByteText& byte) {
        Chars<kText>(byte.value < 32 ? '.' : static_cast<char>(byte.value));
    }
    template <bool kText>
    void Literal(char separator, std::string_view word) {
        if constexpr (kText) {
            Segment& s = segments[segmentCount++];
            s.separator = separator;
            s.isValue = false;
            s.word = word;
        }
    }
    Segment& Value(char separator, SymbolKind kind, const char* suffix = "") {
        Segment& s = segments[segmentCount++];
        s.separator = separator;
        s.isValue = true;
        s.kind = kind;
        s.suffix = suffix;
        return s;
    }
    void Value(char separator, const ByteText& byte, SymbolKind kind, const char* suffix = "") {
        Value(separator, kind, suffix).value.Assign(byte);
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

void Disassembler::ShowError(const std::string& message) {
    ++ProblemCount;
    if (Hooks.ShowError) Hooks.ShowError(message);
}

// Input faults are met again in every pass; the user hears of each once per run.
void Disassembler::ShowErrorOnce(const std::string& message) {
    if (shownThisRun_.insert(message).second) ShowError(message);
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
    if (!listingPending_.empty()) listing_.Append(listingPendingColor_, listingPending_.view());
    listingPending_.clear();
    listingPendingColor_ = color;
    return listingPending_;
}

TextBuffer& Disassembler::FlushSourceBuffer() {
    source_.Append(sourcePending_.view());
    sourcePending_.clear();
    return sourcePending_;
}

void Disassembler::FlushViews() {
    if (!listingPending_.empty()) listing_.Append(listingPendingColor_, listingPending_.view());
    listingPending_.clear();
    listing_.SetColor(richtext::kBlack);  // the insertion colour returns to black after each line
    if (!sourcePending_.empty()) source_.Append(sourcePending_.view());
    sourcePending_.clear();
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
        ShowError(fileio::CannotRead(inputName, input.Reason));
        return RunResult::NoInput;
    }
    if (!LoadPages()) return RunResult::PagesFailed;
    const InputKind kind = InputKindFor(inputName);
    StopRequested = false;
    listing_.Clear();
    source_.Clear();
    hex_.Clear();
    listingPending_.clear();
    sourcePending_.clear();
    hexPending_.clear();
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
            ShowError(fileio::CannotRead(inputName, read.Reason));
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
                return text == "m" ? Word::m : Word::Other;
            case 2:
                if (text == "YY") return Word::YY;
                if (text == "IX") return Word::IX;
                if (text == "IY") return Word::IY;
                return Word::Other;
            case 3:
                return text == "lxi" ? Word::lxi : Word::Other;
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
            w.mnemonic = word(e.Mnemonic);
            w.operand1 = word(e.Operand1);
            w.operand2 = word(e.Operand2);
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
        if (w.mnemonic == Word::PBED || w.mnemonic == Word::PBCB || w.mnemonic == Word::PBDD ||
            w.mnemonic == Word::PBFD)
            continue;
        f.usable = true;
        f.blue = IsZ80OnlyOpcode(static_cast<std::uint32_t>(i));
        f.lxi = w.mnemonic == Word::lxi;
        std::size_t pieceStart = at;
        auto closePiece = [&] {
            f.pieces[f.valueCount] = std::string_view(pieceArena_.data() + pieceStart, at - pieceStart);
            f.textSize += at - pieceStart;
            pieceStart = at;
        };
        auto value = [&](std::string_view separator, ValueForm form, std::uint8_t size) {
            put(separator);
            closePiece();
            f.forms[f.valueCount] = form;
            f.offsets[f.valueCount] = f.length;
            ++f.valueCount;
            f.length = static_cast<std::uint8_t>(f.length + size);
        };
        put("\t");
        put(e.Mnemonic);
        switch (w.operand1) {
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
        switch (w.operand2) {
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
    return Opt.chkAll8Byte ? SymbolKind::ByteData : SymbolKind::Displacement;
}

// A 16-bit second operand is data only for "lxi", and only while "All 16 bit EQUs as Address" is off.
SymbolKind Disassembler::SecondWordKind(Word mnemonic) const {
    return mnemonic == Word::lxi && !Opt.chkAll16Add ? SymbolKind::WordData : SymbolKind::Address;
}

// The bytes of an instruction taken straight from a binary input. Used only while the longest
// instruction still fits in what is left of the input and of the image, so no byte needs a check;
// Finish then does for all of them at once what the byte reader does for each.
struct Disassembler::DirectBytes {
    Disassembler& d;
    const std::uint8_t* bytes;
    std::int32_t start;  // address of the first byte
    std::int32_t count = 0;

    bool Next(ByteText& b) {
        const std::uint8_t v = bytes[count++];
        b.value = v;
        std::memcpy(b.text, &kHexPairs[2 * v], 2);
        b.size = 2;
        return true;
    }
    std::int32_t Address() const { return start + count - 1; }  // ByteAddress of the byte read last
    void Finish() {
        CopyShort(&d.LoadedImage[static_cast<std::size_t>(start)], bytes, count);
        d.inputPos_ += static_cast<std::size_t>(count);
        d.NextByteAddress = start + count;
        d.ByteAddress = start + count - 1;
        if (start < d.LowAddress) d.LowAddress = start;
        if (d.ByteAddress > d.HighAddress) d.HighAddress = d.ByteAddress;
        if (d.outputPass_) d.AddHexViewBytes(bytes, count, start);
    }
};

// The bytes of an instruction one at a time from the byte reader: dumps, and the last bytes of a
// binary input or of the image, where the reader's checks and messages count.
struct Disassembler::ReaderBytes {
    Disassembler& d;

    bool Next(ByteText& b) { return d.NextByte(b); }
    std::int32_t Address() const { return d.ByteAddress; }
    void Finish() {}
};

// The decoder of one instruction over a byte source, once with the texts of an output pass (kText)
// and once with the values alone.
template <bool kText, class Bytes>
struct Disassembler::Decoder {
    Disassembler& d;
    Instruction& in;
    Bytes& src;

    bool Fetch(ByteText& byte) {
        if (!src.Next(byte)) {
            in.truncated = true;
            return false;
        }
        if constexpr (kText) in.bytes[in.byteCount++] = byte;  // for the "db" of an instruction cut short
        return true;
    }

    // A byte operand: its hex and character texts and its value.
    bool FetchByte(char separator, SymbolKind kind, const char* suffix = "") {
        ByteText b;
        if (!Fetch(b)) return false;
        in.AddHex<kText>(b);
        in.Chars<kText>(b);
        in.Value(separator, b, kind, suffix);
        return true;
    }

    // A 16-bit operand, low byte first; the value text is high byte then low byte, and so is the
    // hex text. With only the low byte present the hex text shows that byte.
    bool FetchWord(char separator, SymbolKind kind) {
        ByteText lo, hi;
        if (!Fetch(lo)) return false;
        if (!Fetch(hi)) {
            in.AddHex<kText>(lo);
            return false;
        }
        in.AddHex<kText>(hi);
        in.AddHex<kText>(lo);
        in.Chars<kText>(lo);
        in.Chars<kText>(hi);
        in.Value(separator, kind).value.Assign(hi, lo);
        return true;
    }

    void Decode(const ByteText& b1) {
        const std::uint32_t opcode = b1.value;
        const Word form = d.words0_[opcode].mnemonic;
        if (form == Word::PBED) {
            in.blue = true;
            ED();
        } else if (form == Word::PBCB) {
            in.blue = true;
            CB();
        } else if (form == Word::PBDD) {
            in.blue = true;
            Indexed("DD", d.wordsDD_, d.Pages.PageDD, Word::IX, "(ix)");
        } else if (form == Word::PBFD) {
            in.blue = true;
            Indexed("FD", d.wordsFD_, d.Pages.PageFD, Word::IY, "(iy)");
        } else {
            in.blue = IsZ80OnlyOpcode(opcode);
            Unprefixed(b1);
        }
    }

    void Unprefixed(const ByteText& b1) {
        const EntryWords& w = d.words0_[b1.value];
        const PageEntry& e = d.Pages.Page0[b1.value];
        in.AddOpcodeHex<kText>(b1);
        in.Chars<kText>(b1);
        in.Literal<kText>('\t', e.Mnemonic);

        switch (w.operand1) {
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
                in.AddHex<kText>(b);
                in.Chars<kText>(b);
                // The displacement's own address: the target counts from the byte behind it.
                const std::int64_t target =
                    std::int64_t{b.value >= 128 ? b.value - 256 : b.value} + src.Address() + 1;
                in.Value('\t', SymbolKind::Address).value.AssignTarget(target);
                break;
            }
            default:
                in.Literal<kText>('\t', e.Operand1);
        }

        switch (w.operand2) {
            case Word::Null:
                break;
            case Word::YY:
                FetchByte(',', SymbolKind::ByteData);
                break;
            case Word::AAAA:
                FetchWord(',', d.SecondWordKind(w.mnemonic));
                break;
            default:
                in.Literal<kText>(',', e.Operand2);
        }
    }

    void ED() {
        ByteText b2;
        in.AddHex<kText>("ED");
        in.Chars<kText>('\xED');  // AsciiChar("ED")
        if (!Fetch(b2)) return;
        in.AddOpcodeHex<kText>(b2);
        in.Chars<kText>(b2);
        const EntryWords& w = d.wordsED_[b2.value];
        const PageEntry& e = d.Pages.PageED[b2.value];
        in.Literal<kText>('\t', e.Mnemonic);

        switch (w.operand1) {
            case Word::Null:
                break;
            case Word::YY:
                if (!FetchByte('\t', SymbolKind::ByteData)) return;
                break;
            case Word::AAAA:
                if (!FetchWord('\t', SymbolKind::Address)) return;
                break;
            default:
                in.Literal<kText>('\t', e.Operand1);
        }

        switch (w.operand2) {
            case Word::Null:
                break;
            case Word::YY:
                FetchByte(',', SymbolKind::ByteData);
                break;
            default:
                in.Literal<kText>(',', e.Operand2);
        }
    }

    void CB() {
        ByteText b2;
        in.AddHex<kText>("CB");
        in.Chars<kText>('\xCB');  // AsciiChar("CB")
        if (!Fetch(b2)) return;
        in.AddOpcodeHex<kText>(b2);
        in.Chars<kText>(b2);
        const EntryWords& w = d.wordsCB_[b2.value];
        const PageEntry& e = d.Pages.PageCB[b2.value];
        in.Literal<kText>('\t', e.Mnemonic);
        if (w.operand1 != Word::Null) in.Literal<kText>('\t', e.Operand1);
        if (w.operand2 != Word::Null) in.Literal<kText>(',', e.Operand2);
    }

    void Indexed(const char* letters, const PageWords& words, const OpcodePage& page, Word marker,
                 const char* suffix) {
        ByteText b2;
        in.AddHex<kText>(letters);
        if constexpr (kText) in.Chars<kText>(AsciiChar(letters));
        if (!Fetch(b2)) return;
        in.AddOpcodeHex<kText>(b2);
        in.Chars<kText>(b2);
        const EntryWords& w = words[b2.value];
        const PageEntry& e = page[b2.value];
        if (w.mnemonic != Word::PBCB) in.Literal<kText>('\t', e.Mnemonic);

        if (w.operand1 == Word::Null) {
        } else if (w.operand1 == marker) {
            if (!FetchByte('\t', d.DisplacementKind(), suffix)) return;
        } else if (w.operand1 == Word::AAAA) {
            if (!FetchWord('\t', SymbolKind::Address)) return;
        } else if (w.operand1 == Word::PBCB) {
            // The indexed bit form: displacement d, then the opcode op decoded on page CB, where "m"
            // stands for the indexed memory operand.
            ByteText disp, op;
            if (!Fetch(disp)) return;
            in.AddHex<kText>(disp);
            in.Chars<kText>(disp);
            if (!Fetch(op)) return;
            in.AddHex<kText>(op);
            in.Chars<kText>(op);
            const EntryWords& gw = d.wordsCB_[op.value];
            const PageEntry& g = d.Pages.PageCB[op.value];
            in.Literal<kText>('\t', g.Mnemonic);
            if (gw.operand1 == Word::Null) {
            } else if (gw.operand1 == Word::m) {
                in.Value('\t', disp, d.DisplacementKind(), suffix);
            } else {
                in.Literal<kText>('\t', g.Operand1);
            }
            if (gw.operand2 == Word::Null) {
            } else if (gw.operand2 == Word::m) {
                in.Value(',', disp, d.DisplacementKind(), suffix);
            } else {
                in.Literal<kText>(',', g.Operand2);
            }
        } else {
            in.Literal<kText>('\t', e.Operand1);
        }

        if (w.operand2 == Word::Null || w.operand2 == Word::PBCB) {
        } else if (w.operand2 == marker) {
            FetchByte(',', d.DisplacementKind(), suffix);
        } else if (w.operand2 == Word::YY) {
            FetchByte(',', SymbolKind::ByteData);
        } else if (w.operand2 == Word::AAAA) {
            FetchWord(',', d.SecondWordKind(w.mnemonic));
        } else {
            in.Literal<kText>(',', e.Operand2);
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
    in.segmentCount = 0;
    in.truncated = false;
    const std::int32_t start = src.Address();
    if constexpr (kText) {
        in.charCount = 0;
        in.byteCount = 0;
        in.ascii = Opt.chkGenAscii;
        in.bytes[in.byteCount++] = b1;
        const auto a = static_cast<std::uint32_t>(start);  // 0000 to FFFF: a byte was read there
        std::memcpy(in.hex, &kHexPairs[2 * (a >> 8)], 2);
        std::memcpy(in.hex + 2, &kHexPairs[2 * (a & 0xFF)], 2);
        in.hex[4] = '\t';
        in.hexSize = 5;
    }
    Decoder<kText, Bytes>{*this, in, src}.Decode(b1);
    src.Finish();
    // Pass 2 needs no label; pass 1 marks one; pass 0 writes it.
    const int labelEntry = CurrentPass == kCollectPass ? -1 : LabelEntryAt(start);
    if constexpr (kText) {
        WriteInstruction(in, labelEntry);
    } else if (CurrentPass == kCollectPass && !in.truncated) {
        // Pass 2 records the values; pass 1 needs nothing more of the instruction.
        for (std::size_t i = 0; i < in.segmentCount; ++i)
            RecordValue(in.segments[i].value.view(), in.segments[i].kind);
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
                                       ? Opt.chkPrintEQUs16
                                       : Opt.chkPrintEQUs8;
        bool named = namedByOption;
        char prefix = "DBWL"[static_cast<int>(kind)];
        if (!named) {
            const int entry = FindSymbol(value.view(), kind);
            named = entry >= 0 && OperandSymbols[static_cast<std::size_t>(entry)].IsCodeLabel;
            prefix = 'L';
        }
        if (named) {
            p = PutTwo(p, prefix, '_');
            std::memcpy(p, value.text, 8);
            return p + value.size;
        }
    }
    // ConstantFor: "&H" and the digits, "-&H" below zero.
    if (value.text[0] == 'M') {
        *p++ = '-';
        p = PutTwo(p, '&', 'H');
        std::memcpy(p, value.text + 1, 7);
        return p + value.size - 1;
    }
    p = PutTwo(p, '&', 'H');
    std::memcpy(p, value.text, 8);
    return p + value.size;
}

void Disassembler::WriteInstruction(const Instruction& in, int labelEntry) {
    // Pass 2 records the values also when it writes (SymbolFor does this for a line that is written).
    if (CurrentPass == kCollectPass && !in.truncated)
        for (std::size_t i = 0; i < in.segmentCount; ++i)
            if (in.segments[i].isValue) RecordValue(in.segments[i].value.view(), in.segments[i].kind);

    TextBuffer& listing = ListingBuffer(in.blue ? kBlue : richtext::kBlack);
    std::string_view label;
    if (labelEntry >= 0) label = OperandSymbols[static_cast<std::size_t>(labelEntry)].ValueText;
    if (in.truncated) {
        // The bytes that exist, as data that assembles back to themselves.
        std::string assembly;
        if (!label.empty()) {
            assembly = "L_";
            assembly += label;
        }
        assembly += "\tdb\t";
        for (std::size_t i = 0; i < in.byteCount; ++i) {
            if (i > 0) assembly += ',';
            assembly += '0';
            assembly += in.bytes[i].view();
            assembly += 'H';
        }
        assembly += "\t; incomplete instruction: the input ends inside it\r\n";
        listing.Append(std::string_view(in.hex, in.hexSize));
        listing.Append("\t");
        if (Opt.chkGenAscii) {
            listing.Append(std::string_view(in.chars, in.charCount));
            listing.Append("\t");
        }
        listing.Append(assembly);
        SourceBuffer().Append(assembly);
        return;
    }

    // Room for the whole line: words as long as they are, and at most 48 characters for the rest
    // of a segment, the label, the hex and character texts and the separators.
    std::size_t room = 128 + label.size();
    for (std::size_t i = 0; i < in.segmentCount; ++i) room += 48 + in.segments[i].word.size();
    char* const start = listing.Reserve(room);
    char* p = start;
    std::memcpy(p, in.hex, 32);
    p += in.hexSize;
    *p++ = '\t';
    if (Opt.chkGenAscii) {
        std::memcpy(p, in.chars, 8);
        p += in.charCount;
        *p++ = '\t';
    }
    char* const assembly = p;
    if (!label.empty()) {
        p = PutTwo(p, 'L', '_');
        std::memcpy(p, label.data(), label.size());
        p += label.size();
    }
    for (std::size_t i = 0; i < in.segmentCount; ++i) {
        const Segment& s = in.segments[i];
        *p++ = s.separator;
        if (!s.isValue) {
            std::memcpy(p, s.word.data(), s.word.size());
            p += s.word.size();
            continue;
        }
        p = PutSymbol(p, s.value, s.kind);
        if (s.suffix[0] != '\0') {
            std::memcpy(p, s.suffix, 4);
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
        if (!form.usable) break;
        if (outputPass_ || (CurrentPass == kCollectPass && form.valueCount != 0))
            DecodePlain(form, data + pos, address);
        else
            LabelEntryAt(address);  // all that pass 1 does; nothing in pass 2 without values
        pos += form.length;
        address += form.length;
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
    for (std::size_t i = 0; i < form.valueCount; ++i) {
        const std::uint8_t* v = bytes + form.offsets[i];
        SmallText& t = values[i];
        switch (form.forms[i]) {
            case ValueForm::Byte:
                std::memcpy(t.text, &kHexPairs[2 * v[0]], 2);
                t.size = 2;
                kinds[i] = SymbolKind::ByteData;
                break;
            case ValueForm::Address:
            case ValueForm::SecondWord:
                std::memcpy(t.text, &kHexPairs[2 * v[1]], 2);
                std::memcpy(t.text + 2, &kHexPairs[2 * v[0]], 2);
                t.size = 4;
                kinds[i] = form.forms[i] == ValueForm::Address || !form.lxi || Opt.chkAll16Add
                               ? SymbolKind::Address
                               : SymbolKind::WordData;
                break;
            case ValueForm::Target:
                t.AssignTarget(std::int64_t{v[0] >= 128 ? v[0] - 256 : v[0]} + start + form.offsets[i] + 1);
                kinds[i] = SymbolKind::Address;
                break;
        }
    }
    if (CurrentPass == kCollectPass)
        for (std::size_t i = 0; i < form.valueCount; ++i) RecordValue(values[i].view(), kinds[i]);
    const int labelEntry = CurrentPass == kCollectPass ? -1 : LabelEntryAt(start);
    if (!outputPass_) return;

    TextBuffer& listing = ListingBuffer(form.blue ? kBlue : richtext::kBlack);
    std::string_view label;
    if (labelEntry >= 0) label = OperandSymbols[static_cast<std::size_t>(labelEntry)].ValueText;
    char* p = listing.Reserve(160 + label.size() + form.textSize);
    // The hex text: address, opcode and a blank, then the operand bytes, a 16-bit one high byte first.
    const auto a = static_cast<std::uint32_t>(start);
    std::memcpy(p, &kHexPairs[2 * (a >> 8)], 2);
    std::memcpy(p + 2, &kHexPairs[2 * (a & 0xFF)], 2);
    p[4] = '\t';
    std::memcpy(p + 5, &kHexPairs[2 * bytes[0]], 2);
    p[7] = ' ';
    p += 8;
    for (std::size_t i = 0; i < form.valueCount; ++i) {
        const std::uint8_t* v = bytes + form.offsets[i];
        if (form.forms[i] == ValueForm::Address || form.forms[i] == ValueForm::SecondWord) {
            std::memcpy(p, &kHexPairs[2 * v[1]], 2);
            p += 2;
        }
        std::memcpy(p, &kHexPairs[2 * v[0]], 2);
        p += 2;
    }
    *p++ = '\t';
    if (Opt.chkGenAscii) {
        for (std::size_t i = 0; i < form.length; ++i)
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
    piece(form.pieces[0]);
    for (std::size_t i = 0; i < form.valueCount; ++i) {
        p = PutSymbol(p, values[i], kinds[i]);
        piece(form.pieces[i + 1]);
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
