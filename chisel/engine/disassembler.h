// The Chisel engine: one object holding everything a disassembly run needs, without any window.
//
// A run reads its input and loads the five page files before it changes anything (a run that cannot
// start leaves the views and the state of the last one as they were), empties the operand table and
// the image, then makes three passes over the input: pass 2 records every operand value, pass 1 marks
// those that are instruction addresses as code labels, pass 0 writes the EQU blocks and the
// instruction lines into the listing and source views (the byte readers fill the hex view). A window or the
// command line supplies the files, the three views and two hooks:
//
//   fileio::DiskReader files;
//   richtext::Document listing, source, hex;
//   chisel::Disassembler engine(files, listing, source, hex);
//   engine.PageFolder = "/opt/kit/bin";
//   engine.OffsetText = "0100";
//   engine.Hooks.ShowError = [](const chisel::Message& m) { std::cerr << MessageText(m) << '\n'; };
//   engine.Run("prog.com");               // listing.Text() now holds the listing
//
// `StopRequested` is polled after every instruction and every EQU entry, right after
// `Hooks.ProcessEvents`, which is where a window lets its Stop button through (as often as
// `Hooks.EventsDue` says).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/decode.h"
#include "engine/text_buffer.h"
#include "fileio/read.h"
#include "richtext/document.h"
#include "tables/messages.h"
#include "tables/opcode_pages.h"
#include "tables/run_state.h"

namespace chisel {

enum class InputKind { Bin, Dump };

// "dump" for a name ending in .dump or .ddump (any case), "bin" for every other name.
InputKind InputKindFor(std::string_view fileName);

struct OperandSymbol {
    std::string ValueText;  // empty: the entry is free
    SymbolKind Kind = SymbolKind::Address;
    bool IsCodeLabel = false;
};

inline constexpr int kOperandSymbolEntries = 4097;
inline constexpr std::int32_t kImageSize = 65536;

struct EngineHooks {
    std::function<void()> ProcessEvents;            // after every instruction and EQU entry
    std::function<void(const Message&)> ShowError;  // the error box
    // Asked before each ProcessEvents call; false skips the call and the handing over of the text
    // that goes before it, so that a window letting events through every few milliseconds costs
    // little per instruction. Unset: every call goes through.
    std::function<bool()> EventsDue;
};

enum class RunResult {
    Done,
    Stopped,      // StopRequested ended the run; the views hold what was written until then
    NoInput,      // empty name, or an input that cannot be read (shown as an error): nothing was touched
    PagesFailed,  // a page file cannot be read or is malformed (shown as an error): nothing was touched
};

class Disassembler {
  public:
    Disassembler(const fileio::Reader& files, richtext::View& listing, richtext::View& source,
                 richtext::View& hex);
    ~Disassembler();

    // Settings, as the window holds them.
    Options Opt;
    std::string OffsetText = "0100";  // the offset box, read with HexValue at the start of every pass
    std::string PageFolder;           // folder of the five page files (the program's own folder)
    EngineHooks Hooks;
    std::atomic<bool> StopRequested{false};

    // The DisAssemble command: the input and the pages read, then symbols, image, passes 2, 1 and 0.
    // Pass 2 takes the input as read before the run; passes 1 and 0 read it again.
    RunResult Run(const std::string& inputName);

    // The steps of a run, public so that a window and tests can drive them one by one.
    bool LoadPages();  // LoadOpcodePages; false after showing the error, the pages as they were
    void ClearSymbols();
    void ClearImage();
    void DisassemblePass(int pass, const std::string& inputName, InputKind kind);
    std::string ReadNextByte();
    std::string SymbolFor(const std::string& valueText, SymbolKind kind);
    std::string LabelFor(const std::string& addressText);
    void WriteEquBlocks();
    bool IsOutputPass() const { return CurrentPass == kOutputPass || Opt.ListAllPasses; }

    // Pages (rebuilt by every run).
    OpcodePages Pages;

    // Input and image.
    std::vector<std::uint8_t> LoadedImage;  // 64 KB
    std::int32_t LowAddress = 0xFFFF;
    std::int32_t HighAddress = 0;
    std::int32_t ByteAddress = 0;
    std::int32_t NextByteAddress = 0;
    bool EndOfInput = false;
    std::string DumpLine;
    std::int16_t DumpFieldIndex = 16;
    std::int32_t HexViewCount = 0;
    std::int16_t CurrentPass = 0;

    // Operand values met, in first-met order: the used entries of the 4,097-entry table (the room
    // for all of them is reserved; an entry past the end is a free one).
    std::vector<OperandSymbol> OperandSymbols;
    int UsedSymbols() const { return static_cast<int>(OperandSymbols.size()); }
    int UnrecordedValues = 0;  // values that found the table full in pass 2

    // The warnings of the last run (the command line prints "chisel-cli: warning: " and the text, the
    // window shows them in its status line).
    std::vector<Message> Warnings() const;

    // How far the running pass has got, for a window's status line: the instructions decoded and the
    // bytes taken from the input, a binary file's bytes or a dump's byte fields (brought up to date
    // before every ProcessEvents call and at the end of the pass). Both start again at zero with
    // every pass.
    std::int32_t InstructionsDecoded = 0;
    std::size_t BytesRead = 0;

    // Messages shown during the run (the error box), for a front end that wants to know.
    int ProblemCount = 0;

    richtext::View& Listing() { return listing_; }
    richtext::View& Source() { return source_; }
    richtext::View& Hex() { return hex_; }

  private:
    // An instruction of page 0 without a prefix, made ready for the common case: its length, where
    // its values lie and what they are, and its text around them.
    struct PlainForm {
        bool Usable = false;  // false for the prefixes
        bool Blue = false;
        bool Lxi = false;
        std::uint8_t Length = 1;
        std::uint8_t ValueCount = 0;
        ValueForm Forms[2] = {};
        std::uint8_t Offsets[2] = {};  // of the values' first bytes
        std::string_view Pieces[3];    // the text before, between and behind the values
        std::size_t TextSize = 0;      // of the three pieces together
    };
    void ClassifyPages();
    // One pass over the input: `input` when given (read before the run), else read from the file.
    void RunPass(int pass, const std::string& inputName, InputKind kind, std::string* input = nullptr);

    void ShowError(const Message& message);
    void ShowErrorOnce(const Message& message);
    void YieldToWindow();     // LetEventsThrough when EventsDue
    void LetEventsThrough();  // the views up to date, then Hooks.ProcessEvents
    bool EventsDue() const { return Hooks.ProcessEvents && (!Hooks.EventsDue || Hooks.EventsDue()); }

    void FlushHexView();
    // The text waiting for the listing (in `color`) and for the source; lines are appended to them.
    // A buffer goes over to its view when it holds kChunkBytes, and the listing's when the colour
    // changes.
    static constexpr std::size_t kChunkBytes = 16384;
    TextBuffer& ListingBuffer(richtext::Rgb color) {
        if (color == listingPendingColor_ && listingPending_.Size() < kChunkBytes) return listingPending_;
        return FlushListingBuffer(color);
    }
    TextBuffer& SourceBuffer() {
        return sourcePending_.Size() < kChunkBytes ? sourcePending_ : FlushSourceBuffer();
    }
    TextBuffer& FlushListingBuffer(richtext::Rgb color);
    TextBuffer& FlushSourceBuffer();
    void FlushViews();
    bool NextByte(ByteText& byte);  // ReadNextByte without building a string (byte_input.h)
    void AddHexViewByte(const ByteText& byte);
    void AddHexViewBytes(const std::uint8_t* bytes, std::int32_t count, std::int32_t start);
    bool ReadBinaryByte(ByteText& byte);
    bool ReadDumpByte(ByteText& byte);
    bool ReadDumpDataLine();

    void DecodeOne();
    struct DirectBytes;
    struct ReaderBytes;
    template <bool kText, class Bytes>
    void DecodeFrom(Bytes& src);
    bool DecodeStretch();
    void DecodePlain(const PlainForm& form, const std::uint8_t* bytes, std::int32_t start);
    KindRules Kinds() const { return {Opt.All8BitEqusAsByte, Opt.All16BitEqusAsAddress}; }
    void WriteInstruction(const Instruction& in, int labelEntry);
    std::string_view LabelText(int labelEntry) const;  // the value text of a label's entry, or ""
    template <class PutAssembly>
    void FinishLine(TextBuffer& listing, char* p, std::string_view label, PutAssembly&& putAssembly);
    char* PutSymbol(char* p, const SmallText& value, SymbolKind kind) const;

    int FindSymbol(std::string_view valueText, SymbolKind kind) const;
    std::size_t SlotOf(std::string_view valueText, SymbolKind kind, std::uint64_t key) const;
    void RecordValue(std::string_view valueText, SymbolKind kind);
    // LabelFor(Hex4(address)) as an entry: pass 1 marks the entry as a code label, pass 0 gets it
    // back when it is one; otherwise -1. Most instruction starts are no operand value, which one
    // bit of addressValues_ tells.
    int LabelEntryAt(std::int32_t address) {
        if (CurrentPass == kCollectPass || address < 0 || address >= kImageSize) return -1;
        const auto a = static_cast<std::uint32_t>(address);
        if (((addressValues_[a >> 6] >> (a & 63)) & 1) == 0) return -1;
        return MarkedLabelEntry(a);
    }
    int MarkedLabelEntry(std::uint32_t address);
    std::string ConstantFor(const std::string& valueText) const;
    std::string EquValueFor(const std::string& valueText) const;

    const fileio::Reader& files_;
    richtext::View& listing_;
    richtext::View& source_;
    richtext::View& hex_;

    // Input of the running pass, read whole at its start.
    std::string inputName_;
    InputKind inputKind_ = InputKind::Bin;
    std::string input_;
    std::size_t inputPos_ = 0;
    int dumpLineNumber_ = 0;
    std::size_t dumpFieldStart_[18] = {};  // offsets of the fields of DumpLine
    std::size_t dumpFieldEnd_[18] = {};
    bool outputPass_ = false;  // IsOutputPass() of the running pass

    // Open-addressing index over OperandSymbols: slot -> entry + 1 (0 = empty slot). Each entry's
    // kind and value text are also packed into one number (0 for a text too long to pack), so that
    // a lookup compares numbers.
    std::vector<std::uint16_t> symbolSlots_;
    std::vector<std::uint64_t> symbolKeys_;
    // One bit an address: set when an Address entry's value text is Hex4 of that address.
    std::array<std::uint64_t, kImageSize / 64> addressValues_{};
    std::unique_ptr<Instruction> current_;  // reused for every instruction
    DecodeTables tables_;                   // the words of Pages
    std::array<PlainForm, 256> plainForms_;
    std::string pieceArena_;  // the pieces of the plain forms
    // Text not yet handed to the views. A front end with a ProcessEvents hook gets everything
    // before each call; without one, text goes over in chunks of a few kilobytes.
    TextBuffer hexPending_;
    TextBuffer listingPending_, sourcePending_;
    richtext::Rgb listingPendingColor_ = richtext::kBlack;
    std::set<std::string> shownThisRun_;
};

}  // namespace chisel
