// The run and its three passes, the views' buffers, and the instructions of a pass: each decoded
// by the decoder (decode.h) over the input's bytes and written by the line writer (line_writer.cpp).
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

// The bytes of an instruction taken straight from a binary input. Used only while the longest
// instruction still fits in what is left of the input and of the image, so no byte needs a check;
// Finish then does for all of them at once what the byte reader does for each.
struct Disassembler::DirectBytes {
    Disassembler& D;
    const std::uint8_t* Bytes;
    std::int32_t Start;  // address of the first byte
    std::int32_t Count = 0;

    bool Next(ByteText& b) {
        b = ByteOf(Bytes[Count++]);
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
    const std::int32_t start = src.Address();  // 0000 to FFFF: a byte was read there
    in.Start<kText>(b1, start, Opt.AsciiColumn);
    Decoder<kText, Bytes>{tables_, Kinds(), in, src}.Decode(b1);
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

}  // namespace chisel
