// The run and its three passes, and the decoding of one instruction by the opcode pages.
//
// Every instruction is decoded by the page 0 entry of its first byte: "PBED", "PBCB", "PBDD" and
// "PBFD" lead to the prefix pages, anything else is an unprefixed instruction. While the bytes are
// read, the hex text and the character text grow; the operands are kept as segments (literal words,
// or values with their kind) and named through SymbolFor only once the instruction is complete, so
// an instruction cut short by the end of the input records nothing and is written as a "db" of the
// bytes that exist, marked with a comment.
#include <algorithm>
#include <cstring>

#include "disassembler.h"
#include "tables/text_helpers.h"

namespace chisel {

namespace {
constexpr richtext::Rgb kBlue{0, 0, 255};

// The unprefixed Z80 instructions outside the 8080 set: exaf, djnz, the relative jumps and exx.
bool IsZ80OnlyOpcode(std::uint32_t b1) {
    switch (b1) {
        case 0x08:
        case 0x10:
        case 0x18:
        case 0x20:
        case 0x28:
        case 0x30:
        case 0x38:
        case 0xD9:
            return true;
        default:
            return false;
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
    std::string_view word;  // a literal word (in the word arena)
    SmallText value;
    SymbolKind kind;
    const char* suffix;  // "(ix)" or "(iy)" behind a displacement, else ""
};

// Everything about one instruction as it is read. An instruction has at most five operand and
// mnemonic segments and six bytes (DD CB d op with a 16-bit second operand, in a page file
// that says so), so all of it lives in fixed arrays.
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
    bool building = true;  // texts are built only in an output pass; values are kept in every pass
    bool ascii = false;    // the character text is built

    void AddHex(const char* text, std::size_t size) {
        if (!building) return;
        std::memcpy(hex + hexSize, text, size);
        hexSize = static_cast<std::uint8_t>(hexSize + size);
    }
    void AddHex(char c) {
        if (building) hex[hexSize++] = c;
    }
    void AddHex(const ByteText& byte) {
        if (!building) return;
        std::memcpy(hex + hexSize, byte.text, 2);
        hexSize = static_cast<std::uint8_t>(hexSize + byte.size);
    }
    void Chars(char c) {
        if (ascii) chars[charCount++] = c;
    }
    void Chars(const ByteText& byte) { Chars(byte.value < 32 ? '.' : static_cast<char>(byte.value)); }
    void Clear() {
        hexSize = 0;
        charCount = 0;
        segmentCount = 0;
        byteCount = 0;
        truncated = false;
        blue = false;
    }

    void Literal(char separator, std::string_view word) {
        if (!building) return;
        Segment& s = segments[segmentCount++];
        s.separator = separator;
        s.isValue = false;
        s.word = word;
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

Disassembler::Disassembler(FileSystem& files, richtext::View& listing, richtext::View& source,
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
    if (!Hooks.ProcessEvents) return;
    FlushViews();  // the window repaints exactly what has been written
    Hooks.ProcessEvents();
}

namespace {
constexpr std::size_t kChunkBytes = 16384;
}

TextBuffer& Disassembler::ListingBuffer(richtext::Rgb color) {
    if (!(color == listingPendingColor_) || listingPending_.size() >= kChunkBytes) {
        if (!listingPending_.empty()) listing_.append(listingPendingColor_, listingPending_.view());
        listingPending_.clear();
        listingPendingColor_ = color;
    }
    return listingPending_;
}

TextBuffer& Disassembler::SourceBuffer() {
    if (sourcePending_.size() >= kChunkBytes) {
        source_.append(sourcePending_.view());
        sourcePending_.clear();
    }
    return sourcePending_;
}

void Disassembler::FlushViews() {
    if (!listingPending_.empty()) listing_.append(listingPendingColor_, listingPending_.view());
    listingPending_.clear();
    listing_.setColor(richtext::kBlack);  // the insertion colour returns to black after each line
    if (!sourcePending_.empty()) source_.append(sourcePending_.view());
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
    if (inputName.empty() || !files_.Exists(inputName)) return RunResult::NoInput;
    const InputKind kind = InputKindFor(inputName);
    StopRequested = false;
    ProblemCount = 0;
    shownThisRun_.clear();
    listing_.clear();
    source_.clear();
    hex_.clear();
    listingPending_.clear();
    sourcePending_.clear();
    hexPending_.clear();
    if (!LoadPages()) return RunResult::PagesFailed;
    ClearSymbols();
    ClearImage();
    ClassifyPages();  // the pages stay as loaded for the whole run
    for (int pass : {kCollectPass, kMarkPass, kOutputPass}) {
        if (StopRequested) break;
        RunPass(pass, inputName, kind);
    }
    return StopRequested ? RunResult::Stopped : RunResult::Done;
}

void Disassembler::DisassemblePass(int pass, const std::string& inputName, InputKind kind) {
    ClassifyPages();  // a caller driving the passes may have changed the pages in between
    RunPass(pass, inputName, kind);
}

void Disassembler::RunPass(int pass, const std::string& inputName, InputKind kind) {
    CurrentPass = static_cast<std::int16_t>(pass);
    const auto offset = static_cast<std::int32_t>(HexValue(OffsetText));
    ByteAddress = offset;
    NextByteAddress = offset;
    HexViewCount = 0;
    DumpFieldIndex = 16;
    EndOfInput = false;
    inputName_ = inputName;
    inputKind_ = kind;
    inputPos_ = 0;
    dumpLineNumber_ = 0;

    std::string error;
    std::optional<std::string> content = files_.ReadAll(inputName, error);
    if (!content) {
        ShowError("cannot open " + inputName + ": " + error);
        return;
    }
    input_ = std::move(*content);

    listing_.setColor(richtext::kBlack);
    WriteEquBlocks();
    while (!EndOfInput && !StopRequested) {
        DecodeOne();
        YieldToWindow();
    }
    FlushViews();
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
    // Every text goes into the arena with 16 zero bytes behind it, so PutShort may read past it.
    constexpr std::size_t kPad = 16;
    std::size_t total = 0;
    for (const auto& [page, words] : pages)
        for (const PageEntry& e : *page)
            total += e.Mnemonic.size() + e.Operand1.size() + e.Operand2.size() + 3 * kPad;
    wordArena_.assign(total, '\0');
    std::size_t at = 0;
    auto place = [&](const std::string& text) {
        std::memcpy(wordArena_.data() + at, text.data(), text.size());
        const std::string_view placed(wordArena_.data() + at, text.size());
        at += text.size() + kPad;
        return placed;
    };
    for (const auto& [page, words] : pages) {
        for (std::size_t i = 0; i < 256; ++i) {
            const PageEntry& e = (*page)[i];
            EntryWords& w = (*words)[i];
            w.mnemonic = word(e.Mnemonic);
            w.operand1 = word(e.Operand1);
            w.operand2 = word(e.Operand2);
            w.mnemonicText = place(e.Mnemonic);
            w.operand1Text = place(e.Operand1);
            w.operand2Text = place(e.Operand2);
        }
    }
}

bool Disassembler::Fetch(Instruction& in, ByteText& byte) {
    if (!NextByte(byte)) {
        in.truncated = true;
        return false;
    }
    if (in.building) in.bytes[in.byteCount++] = byte;  // kept for the "db" of an instruction cut short
    return true;
}

// Reads a 16-bit operand, low byte first; the value text is high byte then low byte, and so is
// the hex text. With only the low byte present the hex text shows that byte.
bool Disassembler::FetchWord(Instruction& in, SmallText& value) {
    ByteText lo, hi;
    if (!Fetch(in, lo)) return false;
    if (!Fetch(in, hi)) {
        in.AddHex(lo);
        return false;
    }
    in.AddHex(hi);
    in.AddHex(lo);
    in.Chars(lo);
    in.Chars(hi);
    value.Assign(hi, lo);
    return true;
}

SymbolKind Disassembler::DisplacementKind() const {
    return Opt.chkAll8Byte ? SymbolKind::ByteData : SymbolKind::Displacement;
}

// A 16-bit second operand is data only for "lxi", and only while "All 16 bit EQUs as Address" is off.
SymbolKind Disassembler::SecondWordKind(Word mnemonic) const {
    return mnemonic == Word::lxi && !Opt.chkAll16Add ? SymbolKind::WordData : SymbolKind::Address;
}

void Disassembler::DecodeOne() {
    outputPass_ = IsOutputPass();
    ByteText b1;
    if (!NextByte(b1)) return;
    Instruction& in = *current_;
    in.Clear();
    in.building = outputPass_;
    in.ascii = outputPass_ && Opt.chkGenAscii;
    // Pass 2 needs no label; pass 1 marks one; pass 0 writes it.
    const int labelEntry = LabelEntryAt(ByteAddress);
    if (in.building) {
        in.bytes[in.byteCount++] = b1;
        static const char kDigits[] = "0123456789ABCDEF";
        const auto a = static_cast<std::uint32_t>(ByteAddress);  // 0000 to FFFF: a byte was read there
        in.hex[0] = kDigits[(a >> 12) & 15];
        in.hex[1] = kDigits[(a >> 8) & 15];
        in.hex[2] = kDigits[(a >> 4) & 15];
        in.hex[3] = kDigits[a & 15];
        in.hex[4] = '\t';
        in.hexSize = 5;
    }

    const std::uint32_t opcode = b1.value;
    const Word form = words0_[opcode].mnemonic;
    if (form == Word::PBED) {
        in.blue = true;
        DecodeED(in);
    } else if (form == Word::PBCB) {
        in.blue = true;
        DecodeCB(in);
    } else if (form == Word::PBDD) {
        in.blue = true;
        DecodeIndexed(in, "DD", wordsDD_, Word::IX, "(ix)");
    } else if (form == Word::PBFD) {
        in.blue = true;
        DecodeIndexed(in, "FD", wordsFD_, Word::IY, "(iy)");
    } else {
        in.blue = IsZ80OnlyOpcode(opcode);
        DecodeUnprefixed(in, b1);
    }
    WriteInstruction(in, labelEntry);
}

void Disassembler::DecodeUnprefixed(Instruction& in, const ByteText& b1) {
    const EntryWords& w = words0_[b1.value];
    in.AddHex(b1);
    in.AddHex(' ');
    in.Chars(b1);
    in.Literal('\t', w.mnemonicText);

    ByteText b;
    if (w.operand1 == Word::Null) {
    } else if (w.operand1 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        in.Chars(b);
        in.Value('\t', b, SymbolKind::ByteData);
    } else if (w.operand1 == Word::AAAA) {
        if (!FetchWord(in, in.Value('\t', SymbolKind::Address).value)) return;
    } else if (w.operand1 == Word::DISP) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        in.Chars(b);
        // ByteAddress is the displacement's own address: the target counts from the byte behind it.
        const std::int64_t target = std::int64_t{b.value >= 128 ? b.value - 256 : b.value} + ByteAddress + 1;
        in.Value('\t', SymbolKind::Address).value.AssignTarget(target);
    } else {
        in.Literal('\t', w.operand1Text);
    }

    if (w.operand2 == Word::Null) {
    } else if (w.operand2 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        in.Chars(b);
        in.Value(',', b, SymbolKind::ByteData);
    } else if (w.operand2 == Word::AAAA) {
        if (!FetchWord(in, in.Value(',', SecondWordKind(w.mnemonic)).value)) return;
    } else {
        in.Literal(',', w.operand2Text);
    }
}

void Disassembler::DecodeED(Instruction& in) {
    ByteText b2, b;
    in.AddHex("ED", 2);
    if (in.ascii) in.Chars(AsciiChar("ED"));
    if (!Fetch(in, b2)) return;
    in.AddHex(b2);
    in.AddHex(' ');
    in.Chars(b2);
    const EntryWords& w = wordsED_[b2.value];
    in.Literal('\t', w.mnemonicText);

    if (w.operand1 == Word::Null) {
    } else if (w.operand1 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        in.Chars(b);
        in.Value('\t', b, SymbolKind::ByteData);
    } else if (w.operand1 == Word::AAAA) {
        if (!FetchWord(in, in.Value('\t', SymbolKind::Address).value)) return;
    } else {
        in.Literal('\t', w.operand1Text);
    }

    if (w.operand2 == Word::Null) {
    } else if (w.operand2 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        in.Chars(b);
        in.Value(',', b, SymbolKind::ByteData);
    } else {
        in.Literal(',', w.operand2Text);
    }
}

void Disassembler::DecodeCB(Instruction& in) {
    ByteText b2;
    in.AddHex("CB", 2);
    if (in.ascii) in.Chars(AsciiChar("CB"));
    if (!Fetch(in, b2)) return;
    in.AddHex(b2);
    in.AddHex(' ');
    in.Chars(b2);
    const EntryWords& w = wordsCB_[b2.value];
    in.Literal('\t', w.mnemonicText);
    if (w.operand1 != Word::Null) in.Literal('\t', w.operand1Text);
    if (w.operand2 != Word::Null) in.Literal(',', w.operand2Text);
}

void Disassembler::DecodeIndexed(Instruction& in, const char* letters, const PageWords& words, Word marker,
                                 const char* suffix) {
    ByteText b2, b;
    in.AddHex(letters, 2);
    if (in.ascii) in.Chars(AsciiChar(letters));
    if (!Fetch(in, b2)) return;
    in.AddHex(b2);
    in.AddHex(' ');
    in.Chars(b2);
    const EntryWords& w = words[b2.value];
    if (w.mnemonic != Word::PBCB) in.Literal('\t', w.mnemonicText);

    if (w.operand1 == Word::Null) {
    } else if (w.operand1 == marker) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        in.Chars(b);
        in.Value('\t', b, DisplacementKind(), suffix);
    } else if (w.operand1 == Word::AAAA) {
        if (!FetchWord(in, in.Value('\t', SymbolKind::Address).value)) return;
    } else if (w.operand1 == Word::PBCB) {
        // The indexed bit form: displacement d, then the opcode op decoded on page CB, where "m"
        // stands for the indexed memory operand.
        ByteText d, op;
        if (!Fetch(in, d)) return;
        in.AddHex(d);
        in.Chars(d);
        if (!Fetch(in, op)) return;
        in.AddHex(op);
        in.Chars(op);
        const EntryWords& gw = wordsCB_[op.value];
        in.Literal('\t', gw.mnemonicText);
        if (gw.operand1 == Word::Null) {
        } else if (gw.operand1 == Word::m) {
            in.Value('\t', d, DisplacementKind(), suffix);
        } else {
            in.Literal('\t', gw.operand1Text);
        }
        if (gw.operand2 == Word::Null) {
        } else if (gw.operand2 == Word::m) {
            in.Value(',', d, DisplacementKind(), suffix);
        } else {
            in.Literal(',', gw.operand2Text);
        }
    } else {
        in.Literal('\t', w.operand1Text);
    }

    if (w.operand2 == Word::Null || w.operand2 == Word::PBCB) {
    } else if (w.operand2 == marker) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        in.Chars(b);
        in.Value(',', b, DisplacementKind(), suffix);
    } else if (w.operand2 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        in.Chars(b);
        in.Value(',', b, SymbolKind::ByteData);
    } else if (w.operand2 == Word::AAAA) {
        if (!FetchWord(in, in.Value(',', SecondWordKind(w.mnemonic)).value)) return;
    } else {
        in.Literal(',', w.operand2Text);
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
char* Disassembler::PutSymbol(char* p, const SmallText& value, SymbolKind kind) const {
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
    // Pass 2 records the values, in every form (SymbolFor does this for a line that is written).
    if (CurrentPass == kCollectPass && !in.truncated)
        for (std::size_t i = 0; i < in.segmentCount; ++i)
            if (in.segments[i].isValue) RecordValue(in.segments[i].value.view(), in.segments[i].kind);
    if (!outputPass_) return;  // pass 1 needs nothing more of the instruction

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
            if (s.word.size() <= 16) {
                p = PutShort(p, s.word.data(), s.word.size());
            } else {
                std::memcpy(p, s.word.data(), s.word.size());
                p += s.word.size();
            }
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
    SourceBuffer().Append(std::string_view(assembly, static_cast<std::size_t>(p - assembly)));
}

}  // namespace chisel
