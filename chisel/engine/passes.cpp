// The run and its three passes, and the decoding of one instruction by the opcode pages.
//
// Every instruction is decoded by the page 0 entry of its first byte: "PBED", "PBCB", "PBDD" and
// "PBFD" lead to the prefix pages, anything else is an unprefixed instruction. While the bytes are
// read, the hex text and the character text grow; the operands are kept as segments (literal words,
// or values with their kind) and named through SymbolFor only once the instruction is complete, so
// an instruction cut short by the end of the input records nothing and is written as a "db" of the
// bytes that exist, marked with a comment.
#include <algorithm>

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

struct Disassembler::Segment {
    const char* separator;  // "\t" before the mnemonic and first operand, "," before the second
    bool isValue;
    std::string_view word;  // a literal word (of the page entries, which a run does not change)
    std::string value;      // the value text
    SymbolKind kind;
    const char* suffix;  // "(ix)" or "(iy)" behind a displacement, else ""
};

struct Disassembler::Instruction {
    std::string hex;    // bytes as the listing shows them
    std::string chars;  // character text ("Gen Ascii")
    std::vector<Segment> segments;
    std::vector<ByteText> bytes;  // every byte read, in memory order
    bool truncated = false;
    bool blue = false;
    bool building = true;  // texts are built only in an output pass; values are kept in every pass

    void AddHex(std::string_view text) {
        if (building) hex += text;
    }
    void AddHex(const ByteText& byte) { AddHex(byte.view()); }
    void Clear() {
        hex.clear();
        chars.clear();
        segments.clear();
        bytes.clear();
        truncated = false;
        blue = false;
    }

    void Literal(const char* separator, std::string_view word) {
        if (building) segments.push_back({separator, false, word, {}, SymbolKind::Address, ""});
    }
    void Value(const char* separator, std::string valueText, SymbolKind kind, const char* suffix = "") {
        segments.push_back({separator, true, {}, std::move(valueText), kind, suffix});
    }
    void Value(const char* separator, const ByteText& byte, SymbolKind kind, const char* suffix = "") {
        Value(separator, std::string(byte.view()), kind, suffix);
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

std::string& Disassembler::ListingBuffer(richtext::Rgb color) {
    if (!(color == listingPendingColor_) || listingPending_.size() >= kChunkBytes) {
        if (!listingPending_.empty()) listing_.append(listingPendingColor_, listingPending_);
        listingPending_.clear();
        listingPendingColor_ = color;
    }
    return listingPending_;
}

std::string& Disassembler::SourceBuffer() {
    if (sourcePending_.size() >= kChunkBytes) {
        source_.append(sourcePending_);
        sourcePending_.clear();
    }
    return sourcePending_;
}

void Disassembler::FlushViews() {
    if (!listingPending_.empty()) listing_.append(listingPendingColor_, listingPending_);
    listingPending_.clear();
    listing_.setColor(richtext::kBlack);  // the insertion colour returns to black after each line
    if (!sourcePending_.empty()) source_.append(sourcePending_);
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
    for (int pass : {kCollectPass, kMarkPass, kOutputPass}) {
        if (StopRequested) break;
        DisassemblePass(pass, inputName, kind);
    }
    return StopRequested ? RunResult::Stopped : RunResult::Done;
}

void Disassembler::DisassemblePass(int pass, const std::string& inputName, InputKind kind) {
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

    ClassifyPages();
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
    auto word = [](const std::string& text) {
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
                static const std::pair<const char*, Word> kWords[] = {
                    {"NULL", Word::Null}, {"AAAA", Word::AAAA}, {"DISP", Word::DISP}, {"PBCB", Word::PBCB},
                    {"PBDD", Word::PBDD}, {"PBED", Word::PBED}, {"PBFD", Word::PBFD}};
                for (const auto& [name, w] : kWords)
                    if (text.compare(name) == 0) return w;
                return Word::Other;
            }
            default:
                return Word::Other;
        }
    };
    auto classify = [&](const OpcodePage& page, PageWords& words) {
        for (std::size_t i = 0; i < 256; ++i)
            words[i] = EntryWords{word(page[i].Mnemonic), word(page[i].Operand1), word(page[i].Operand2)};
    };
    classify(Pages.Page0, words0_);
    classify(Pages.PageCB, wordsCB_);
    classify(Pages.PageDD, wordsDD_);
    classify(Pages.PageED, wordsED_);
    classify(Pages.PageFD, wordsFD_);
}

bool Disassembler::Fetch(Instruction& in, ByteText& byte) {
    if (!NextByte(byte)) {
        in.truncated = true;
        return false;
    }
    if (in.building) in.bytes.push_back(byte);  // kept for the "db" of an instruction cut short
    return true;
}

void Disassembler::Chars(Instruction& in, std::string_view byteText) {
    if (Opt.chkGenAscii && in.building) in.chars.push_back(AsciiChar(byteText));
}

void Disassembler::Chars(Instruction& in, const ByteText& byte) {
    if (Opt.chkGenAscii && in.building)
        in.chars.push_back(byte.value < 32 ? '.' : static_cast<char>(byte.value));
}

// Reads a 16-bit operand, low byte first; the value text is high byte then low byte, and so is
// the hex text. With only the low byte present the hex text shows that byte.
bool Disassembler::FetchWord(Instruction& in, std::string& valueText) {
    ByteText lo, hi;
    if (!Fetch(in, lo)) return false;
    if (!Fetch(in, hi)) {
        in.AddHex(lo);
        return false;
    }
    in.AddHex(hi);
    in.AddHex(lo);
    Chars(in, lo);
    Chars(in, hi);
    valueText.assign(hi.view());
    valueText += lo.view();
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
    ByteText b1;
    if (!NextByte(b1)) return;
    Instruction& in = *current_;
    in.Clear();
    in.building = IsOutputPass();
    if (in.building) in.bytes.push_back(b1);
    // Pass 2 needs no label; pass 1 marks one; pass 0 writes it.
    const std::string label = LabelForAddress(ByteAddress);
    if (in.building) in.AddHex(Hex4(ByteAddress));
    in.AddHex("\t");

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
        DecodeIndexed(in, "DD", Pages.PageDD, wordsDD_, Word::IX, "(ix)");
    } else if (form == Word::PBFD) {
        in.blue = true;
        DecodeIndexed(in, "FD", Pages.PageFD, wordsFD_, Word::IY, "(iy)");
    } else {
        in.blue = IsZ80OnlyOpcode(opcode);
        DecodeUnprefixed(in, b1);
    }
    WriteInstruction(in, label);
}

void Disassembler::DecodeUnprefixed(Instruction& in, const ByteText& b1) {
    const std::size_t opcode = b1.value;
    const PageEntry& e = Pages.Page0[opcode];
    const EntryWords& w = words0_[opcode];
    in.AddHex(b1);
    in.AddHex(" ");
    Chars(in, b1);
    in.Literal("\t", e.Mnemonic);

    ByteText b;
    std::string word;
    if (w.operand1 == Word::Null) {
    } else if (w.operand1 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        Chars(in, b);
        in.Value("\t", b, SymbolKind::ByteData);
    } else if (w.operand1 == Word::AAAA) {
        if (!FetchWord(in, word)) return;
        in.Value("\t", std::move(word), SymbolKind::Address);
    } else if (w.operand1 == Word::DISP) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        Chars(in, b);
        // ByteAddress is the displacement's own address: the target counts from the byte behind it.
        const std::int64_t target = std::int64_t{b.value >= 128 ? b.value - 256 : b.value} + ByteAddress + 1;
        in.Value("\t", target < 0 ? "M" + Hex4(-target) : Hex4(target), SymbolKind::Address);
    } else {
        in.Literal("\t", e.Operand1);
    }

    if (w.operand2 == Word::Null) {
    } else if (w.operand2 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        Chars(in, b);
        in.Value(",", b, SymbolKind::ByteData);
    } else if (w.operand2 == Word::AAAA) {
        if (!FetchWord(in, word)) return;
        in.Value(",", std::move(word), SecondWordKind(w.mnemonic));
    } else {
        in.Literal(",", e.Operand2);
    }
}

void Disassembler::DecodeED(Instruction& in) {
    ByteText b2, b;
    std::string word;
    in.AddHex("ED");
    Chars(in, "ED");
    if (!Fetch(in, b2)) return;
    in.AddHex(b2);
    in.AddHex(" ");
    Chars(in, b2);
    const PageEntry& f = Pages.PageED[b2.value];
    const EntryWords& w = wordsED_[b2.value];
    in.Literal("\t", f.Mnemonic);

    if (w.operand1 == Word::Null) {
    } else if (w.operand1 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        Chars(in, b);
        in.Value("\t", b, SymbolKind::ByteData);
    } else if (w.operand1 == Word::AAAA) {
        if (!FetchWord(in, word)) return;
        in.Value("\t", std::move(word), SymbolKind::Address);
    } else {
        in.Literal("\t", f.Operand1);
    }

    if (w.operand2 == Word::Null) {
    } else if (w.operand2 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        Chars(in, b);
        in.Value(",", b, SymbolKind::ByteData);
    } else {
        in.Literal(",", f.Operand2);
    }
}

void Disassembler::DecodeCB(Instruction& in) {
    ByteText b2;
    in.AddHex("CB");
    Chars(in, "CB");
    if (!Fetch(in, b2)) return;
    in.AddHex(b2);
    in.AddHex(" ");
    Chars(in, b2);
    const PageEntry& f = Pages.PageCB[b2.value];
    const EntryWords& w = wordsCB_[b2.value];
    in.Literal("\t", f.Mnemonic);
    if (w.operand1 != Word::Null) in.Literal("\t", f.Operand1);
    if (w.operand2 != Word::Null) in.Literal(",", f.Operand2);
}

void Disassembler::DecodeIndexed(Instruction& in, const char* letters, const OpcodePage& page,
                                 const PageWords& words, Word marker, const char* suffix) {
    ByteText b2, b;
    std::string word;
    in.AddHex(letters);
    Chars(in, letters);
    if (!Fetch(in, b2)) return;
    in.AddHex(b2);
    in.AddHex(" ");
    Chars(in, b2);
    const PageEntry& f = page[b2.value];
    const EntryWords& w = words[b2.value];
    if (w.mnemonic != Word::PBCB) in.Literal("\t", f.Mnemonic);

    if (w.operand1 == Word::Null) {
    } else if (w.operand1 == marker) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        Chars(in, b);
        in.Value("\t", b, DisplacementKind(), suffix);
    } else if (w.operand1 == Word::AAAA) {
        if (!FetchWord(in, word)) return;
        in.Value("\t", std::move(word), SymbolKind::Address);
    } else if (w.operand1 == Word::PBCB) {
        // The indexed bit form: displacement d, then the opcode op decoded on page CB, where "m"
        // stands for the indexed memory operand.
        ByteText d, op;
        if (!Fetch(in, d)) return;
        in.AddHex(d);
        Chars(in, d);
        if (!Fetch(in, op)) return;
        in.AddHex(op);
        Chars(in, op);
        const PageEntry& g = Pages.PageCB[op.value];
        const EntryWords& gw = wordsCB_[op.value];
        in.Literal("\t", g.Mnemonic);
        if (gw.operand1 == Word::Null) {
        } else if (gw.operand1 == Word::m) {
            in.Value("\t", d, DisplacementKind(), suffix);
        } else {
            in.Literal("\t", g.Operand1);
        }
        if (gw.operand2 == Word::Null) {
        } else if (gw.operand2 == Word::m) {
            in.Value(",", d, DisplacementKind(), suffix);
        } else {
            in.Literal(",", g.Operand2);
        }
    } else {
        in.Literal("\t", f.Operand1);
    }

    if (w.operand2 == Word::Null || w.operand2 == Word::PBCB) {
    } else if (w.operand2 == marker) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        Chars(in, b);
        in.Value(",", b, DisplacementKind(), suffix);
    } else if (w.operand2 == Word::YY) {
        if (!Fetch(in, b)) return;
        in.AddHex(b);
        Chars(in, b);
        in.Value(",", b, SymbolKind::ByteData);
    } else if (w.operand2 == Word::AAAA) {
        if (!FetchWord(in, word)) return;
        in.Value(",", std::move(word), SecondWordKind(w.mnemonic));
    } else {
        in.Literal(",", f.Operand2);
    }
}

void Disassembler::WriteInstruction(const Instruction& in, const std::string& label) {
    const bool output = IsOutputPass();
    if (!output) {
        // Pass 2 records the values; pass 1 needs nothing more of the instruction.
        if (CurrentPass == kCollectPass && !in.truncated)
            for (const Segment& s : in.segments)
                if (s.isValue) RecordValue(s.value, s.kind);
        return;
    }
    std::string& assembly = assemblyBuffer_;
    assembly = label;
    if (in.truncated) {
        // The bytes that exist, as data that assembles back to themselves.
        assembly += "\tdb\t";
        for (std::size_t i = 0; i < in.bytes.size(); ++i) {
            if (i > 0) assembly += ',';
            assembly += '0';
            assembly += in.bytes[i].view();
            assembly += 'H';
        }
        assembly += "\t; incomplete instruction: the input ends inside it";
    } else {
        for (const Segment& s : in.segments) {
            assembly += s.separator;
            if (!s.isValue) {
                assembly += s.word;
                continue;
            }
            assembly += SymbolFor(s.value, s.kind);  // records the value in pass 2
            assembly += s.suffix;
        }
    }

    std::string& listing = ListingBuffer(in.blue ? kBlue : richtext::kBlack);
    listing += in.hex;
    listing += '\t';
    if (Opt.chkGenAscii) {
        listing += in.chars;
        listing += '\t';
    }
    listing += assembly;
    listing += "\r\n";
    std::string& source = SourceBuffer();
    source += assembly;
    source += "\r\n";
}

}  // namespace chisel
