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
        case 0x08: case 0x10: case 0x18: case 0x20: case 0x28: case 0x30: case 0x38: case 0xD9:
            return true;
        default:
            return false;
    }
}
}  // namespace

struct Disassembler::Segment {
    const char* separator;  // "\t" before the mnemonic and first operand, "," before the second
    bool isValue;
    std::string text;       // the literal word, or the value text
    SymbolKind kind;
    const char* suffix;     // "(ix)" or "(iy)" behind a displacement, else ""
};

struct Disassembler::Instruction {
    std::string hex;    // bytes as the listing shows them
    std::string chars;  // character text ("Gen Ascii")
    std::vector<Segment> segments;
    std::vector<std::string> bytes;  // every byte text read, in memory order
    bool truncated = false;
    bool blue = false;

    void Literal(const char* separator, const std::string& word) {
        segments.push_back({separator, false, word, SymbolKind::Address, ""});
    }
    void Value(const char* separator, std::string valueText, SymbolKind kind, const char* suffix = "") {
        segments.push_back({separator, true, std::move(valueText), kind, suffix});
    }
};

Disassembler::Disassembler(FileSystem& files, richtext::View& listing, richtext::View& source, richtext::View& hex)
    : LoadedImage(kImageSize, 0),
      OperandSymbols(kOperandSymbolEntries),
      files_(files),
      listing_(listing),
      source_(source),
      hex_(hex) {
    Pages.SetDefaults();
    symbolIndex_.reserve(2 * kOperandSymbolEntries);
}

void Disassembler::ShowError(const std::string& message) {
    ++ProblemCount;
    if (Hooks.ShowError) Hooks.ShowError(message);
}

// Input faults are met again in every pass; the user hears of each once per run.
void Disassembler::ShowErrorOnce(const std::string& message) {
    if (shownThisRun_.insert(message).second) ShowError(message);
}

void Disassembler::YieldToWindow() {
    if (Hooks.ProcessEvents) Hooks.ProcessEvents();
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

    listing_.setColor(richtext::kBlack);
    WriteEquBlocks();
    while (!EndOfInput && !StopRequested) {
        DecodeOne();
        YieldToWindow();
    }
    input_.clear();
    input_.shrink_to_fit();
}

bool Disassembler::Fetch(Instruction& in, std::string& text) {
    text = ReadNextByte();
    if (EndOfInput) {
        in.truncated = true;
        return false;
    }
    in.bytes.push_back(text);
    return true;
}

void Disassembler::Chars(Instruction& in, std::string_view byteText) {
    if (Opt.chkGenAscii) in.chars.push_back(AsciiChar(byteText));
}

// Reads a 16-bit operand, low byte first; the value text is high byte then low byte, and so is
// the hex text. With only the low byte present the hex text shows that byte.
bool Disassembler::FetchWord(Instruction& in, std::string& valueText) {
    std::string lo, hi;
    if (!Fetch(in, lo)) return false;
    if (!Fetch(in, hi)) {
        in.hex += lo;
        return false;
    }
    in.hex += hi;
    in.hex += lo;
    Chars(in, lo);
    Chars(in, hi);
    valueText = hi + lo;
    return true;
}

SymbolKind Disassembler::DisplacementKind() const {
    return Opt.chkAll8Byte ? SymbolKind::ByteData : SymbolKind::Displacement;
}

// A 16-bit second operand is data only for "lxi", and only while "All 16 bit EQUs as Address" is off.
SymbolKind Disassembler::SecondWordKind(const std::string& mnemonic) const {
    return mnemonic == "lxi" && !Opt.chkAll16Add ? SymbolKind::WordData : SymbolKind::Address;
}

void Disassembler::DecodeOne() {
    std::string b1 = ReadNextByte();
    if (EndOfInput) return;
    Instruction in;
    in.bytes.push_back(b1);
    const std::int32_t address = ByteAddress;
    const std::string label = LabelFor(Hex4(address));

    const std::uint32_t opcode = HexValue(b1) & 0xFF;
    const std::string& form = Pages.Page0[opcode].Mnemonic;
    if (form == "PBED") {
        in.blue = true;
        DecodeED(in);
    } else if (form == "PBCB") {
        in.blue = true;
        DecodeCB(in);
    } else if (form == "PBDD") {
        in.blue = true;
        DecodeIndexed(in, "DD", Pages.PageDD, "IX", "(ix)");
    } else if (form == "PBFD") {
        in.blue = true;
        DecodeIndexed(in, "FD", Pages.PageFD, "IY", "(iy)");
    } else {
        in.blue = IsZ80OnlyOpcode(opcode);
        DecodeUnprefixed(in, b1);
    }
    in.hex.insert(0, Hex4(address) + "\t");
    WriteInstruction(in, label);
}

void Disassembler::DecodeUnprefixed(Instruction& in, const std::string& b1) {
    const PageEntry& e = Pages.Page0[HexValue(b1) & 0xFF];
    in.hex += b1;
    in.hex += ' ';
    Chars(in, b1);
    in.Literal("\t", e.Mnemonic);

    std::string b;
    if (e.Operand1 == "NULL") {
    } else if (e.Operand1 == "YY") {
        if (!Fetch(in, b)) return;
        in.hex += b;
        Chars(in, b);
        in.Value("\t", b, SymbolKind::ByteData);
    } else if (e.Operand1 == "AAAA") {
        if (!FetchWord(in, b)) return;
        in.Value("\t", b, SymbolKind::Address);
    } else if (e.Operand1 == "DISP") {
        if (!Fetch(in, b)) return;
        in.hex += b;
        Chars(in, b);
        // ByteAddress is the displacement's own address: the target counts from the byte behind it.
        const std::int64_t target = std::int64_t{SignedByteValue(b)} + ByteAddress + 1;
        in.Value("\t", target < 0 ? "M" + Hex4(-target) : Hex4(target), SymbolKind::Address);
    } else {
        in.Literal("\t", e.Operand1);
    }

    if (e.Operand2 == "NULL") {
    } else if (e.Operand2 == "YY") {
        if (!Fetch(in, b)) return;
        in.hex += b;
        Chars(in, b);
        in.Value(",", b, SymbolKind::ByteData);
    } else if (e.Operand2 == "AAAA") {
        if (!FetchWord(in, b)) return;
        in.Value(",", b, SecondWordKind(e.Mnemonic));
    } else {
        in.Literal(",", e.Operand2);
    }
}

void Disassembler::DecodeED(Instruction& in) {
    std::string b2, b;
    in.hex += "ED";
    Chars(in, "ED");
    if (!Fetch(in, b2)) return;
    in.hex += b2;
    in.hex += ' ';
    Chars(in, b2);
    const PageEntry& f = Pages.PageED[HexValue(b2) & 0xFF];
    in.Literal("\t", f.Mnemonic);

    if (f.Operand1 == "NULL") {
    } else if (f.Operand1 == "YY") {
        if (!Fetch(in, b)) return;
        in.hex += b;
        Chars(in, b);
        in.Value("\t", b, SymbolKind::ByteData);
    } else if (f.Operand1 == "AAAA") {
        if (!FetchWord(in, b)) return;
        in.Value("\t", b, SymbolKind::Address);
    } else {
        in.Literal("\t", f.Operand1);
    }

    if (f.Operand2 == "NULL") {
    } else if (f.Operand2 == "YY") {
        if (!Fetch(in, b)) return;
        in.hex += b;
        Chars(in, b);
        in.Value(",", b, SymbolKind::ByteData);
    } else {
        in.Literal(",", f.Operand2);
    }
}

void Disassembler::DecodeCB(Instruction& in) {
    std::string b2;
    in.hex += "CB";
    Chars(in, "CB");
    if (!Fetch(in, b2)) return;
    in.hex += b2;
    in.hex += ' ';
    Chars(in, b2);
    const PageEntry& f = Pages.PageCB[HexValue(b2) & 0xFF];
    in.Literal("\t", f.Mnemonic);
    if (f.Operand1 != "NULL") in.Literal("\t", f.Operand1);
    if (f.Operand2 != "NULL") in.Literal(",", f.Operand2);
}

void Disassembler::DecodeIndexed(Instruction& in, const char* letters, const OpcodePage& page, const char* marker,
                                 const char* suffix) {
    std::string b2, b;
    in.hex += letters;
    Chars(in, letters);
    if (!Fetch(in, b2)) return;
    in.hex += b2;
    in.hex += ' ';
    Chars(in, b2);
    const PageEntry& f = page[HexValue(b2) & 0xFF];
    if (f.Mnemonic != "PBCB") in.Literal("\t", f.Mnemonic);

    if (f.Operand1 == "NULL") {
    } else if (f.Operand1 == marker) {
        if (!Fetch(in, b)) return;
        in.hex += b;
        Chars(in, b);
        in.Value("\t", b, DisplacementKind(), suffix);
    } else if (f.Operand1 == "AAAA") {
        if (!FetchWord(in, b)) return;
        in.Value("\t", b, SymbolKind::Address);
    } else if (f.Operand1 == "PBCB") {
        // The indexed bit form: displacement d, then the opcode op decoded on page CB, where "m"
        // stands for the indexed memory operand.
        std::string d, op;
        if (!Fetch(in, d)) return;
        in.hex += d;
        Chars(in, d);
        if (!Fetch(in, op)) return;
        in.hex += op;
        Chars(in, op);
        const PageEntry& g = Pages.PageCB[HexValue(op) & 0xFF];
        in.Literal("\t", g.Mnemonic);
        if (g.Operand1 == "NULL") {
        } else if (g.Operand1 == "m") {
            in.Value("\t", d, DisplacementKind(), suffix);
        } else {
            in.Literal("\t", g.Operand1);
        }
        if (g.Operand2 == "NULL") {
        } else if (g.Operand2 == "m") {
            in.Value(",", d, DisplacementKind(), suffix);
        } else {
            in.Literal(",", g.Operand2);
        }
    } else {
        in.Literal("\t", f.Operand1);
    }

    if (f.Operand2 == "NULL" || f.Operand2 == "PBCB") {
    } else if (f.Operand2 == marker) {
        if (!Fetch(in, b)) return;
        in.hex += b;
        Chars(in, b);
        in.Value(",", b, DisplacementKind(), suffix);
    } else if (f.Operand2 == "YY") {
        if (!Fetch(in, b)) return;
        in.hex += b;
        Chars(in, b);
        in.Value(",", b, SymbolKind::ByteData);
    } else if (f.Operand2 == "AAAA") {
        if (!FetchWord(in, b)) return;
        in.Value(",", b, SecondWordKind(f.Mnemonic));
    } else {
        in.Literal(",", f.Operand2);
    }
}

void Disassembler::WriteInstruction(const Instruction& in, const std::string& label) {
    const bool output = IsOutputPass();
    std::string assembly = label;
    if (in.truncated) {
        // The bytes that exist, as data that assembles back to themselves.
        if (!output) return;
        assembly += "\tdb\t";
        for (std::size_t i = 0; i < in.bytes.size(); ++i) {
            if (i > 0) assembly += ',';
            assembly += '0';
            assembly += in.bytes[i];
            assembly += 'H';
        }
        assembly += "\t; incomplete instruction: the input ends inside it";
    } else {
        for (const Segment& s : in.segments) {
            if (!s.isValue) {
                if (output) {
                    assembly += s.separator;
                    assembly += s.text;
                }
                continue;
            }
            std::string name = SymbolFor(s.text, s.kind);  // records the value in pass 2
            if (output) {
                assembly += s.separator;
                assembly += name;
                assembly += s.suffix;
            }
        }
    }
    if (!output) return;

    std::string line = in.hex;
    line += '\t';
    if (Opt.chkGenAscii) {
        line += in.chars;
        line += '\t';
    }
    line += assembly;
    line += "\r\n";
    listing_.append(in.blue ? kBlue : richtext::kBlack, line);
    listing_.setColor(richtext::kBlack);
    assembly += "\r\n";
    source_.append(assembly);
}

}  // namespace chisel
