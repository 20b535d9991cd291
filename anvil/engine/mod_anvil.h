// ModAnvil: the assembler engine. One object holds the whole assembly state (the memory image, the
// symbol and opcode tables, the location counter, the pass number and flags) and runs an assembly
// over a source file in resolving passes 1, 2, ... until a pass enters no new symbol, then the final
// pass 0, which writes the listing and the object texts into the views it was given.
//
//   richtext::Document listing, srec, hex, sde;
//   fileio::DiskReader files;
//   anvil::ModAnvil engine({listing, srec, hex, sde}, files);
//   engine.OpTablePath = "/usr/local/bin/OpTable.def";
//   anvil::RunResult r = engine.Assemble("prog.asm");
//   // engine.MemoryImage, engine.LowestAddress, ... now hold the result
//
// The engine never blocks and never talks to a person: the window (or the command line) supplies
// the views, reads the counters through the hooks and lets the user press Stop through
// AbortRequested, which the engine polls before every statement. The engine reads its files through
// a fileio::Reader (a fileio::MemoryReader in tests and fuzz targets).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/diagnostics.h"
#include "fileio/read.h"
#include "output/object_writers.h"
#include "richtext/document.h"

namespace anvil {

// A value of an expression: a 32-bit signed integer, or undefined (std::nullopt).
using Value = std::optional<std::int32_t>;

// The operand shapes of OpTable.def, numbered as the kind words are classified.
enum class OperandKind : std::uint8_t {
    None = 0,
    Blank = 1,
    Data = 2,
    RegOrMemS = 3,
    RegOrMemSRev = 4,
    NumberRegOrMemS = 5,
    RegOrMemD = 6,
    RegS = 7,
    MemS = 8,
    RegD = 9,
    MemD = 10,
    Label = 11,
    Disp = 12,
    Rp1 = 13,
    Rp2 = 14,
    RpData16 = 15,
    RegReg = 16,
    RegMem = 17,
    MemReg = 18,
    MemRegMem = 19,
    MemData = 20,
    RegOrMemData = 21,
    RegData = 22,
    Number = 23,
    Address = 24,
    Port = 25,
    PortReg = 26,
    RegPort = 27,
};

// The processor family of a record, from its sixth field in any letter case.
enum class CpuFamily : std::uint8_t { I8080, Z80, Z180, Other };

struct OpRecord {
    std::string Mnemonic;
    std::uint8_t Opcode = 0;
    std::int16_t Spare = 0;
    OperandKind Kind = OperandKind::None;
    std::optional<std::uint8_t> Prefix;  // a prefix byte when the field held a number
    std::string Cpu;                     // the family as the file writes it

    // Set when the table loads, so that no statement compares a text for them:
    CpuFamily Family = CpuFamily::Other;  // what the warnings and the index rules go by
    // The statement's listing colours follow the family only where the file writes it in lower
    // case ("Z80" warns as "z80" does, but lists in black).
    bool ListedAsZ80 = false, ListedAsZ180 = false;
    // Rules of single instructions that the six fields cannot say (kInstructionRules, optable.cpp).
    bool NoIndexOperand = false;  // inp, outp: no ix, iy, (ix) or (iy) operand
    bool NoStackPointer = false;  // push, pop: sp is no operand (psw takes its code)
};

struct RegRecord {
    std::string_view Name;
    std::uint8_t Code;
    std::uint8_t Prefix;  // 0xDD or 0xFD; 0 means "NO"
    std::int16_t Size;    // 1 = 8-bit, 2 = 16-bit, 3 = both
};

struct SymbolRecord {
    std::string Name;  // empty marks a free entry
    std::int32_t Value = 0;
    std::int16_t Pass = 0;
    bool Referenced = false;
};

// The fields of one source statement after scanning; they point into the line being assembled (or
// into the scanner's buffer when a colon label was moved).
struct Statement {
    std::string_view Label, Mnemonic, Operands, Comment;
    std::size_t LineColumn = 0;                     // where the statement's text begins in the line
    std::size_t MovedBlanks = 0;                    // leading characters removed with a colon label
    std::size_t OperandColumn = std::string::npos;  // second field separator in the scanned statement
};

struct Views {
    richtext::View& rtbListing;
    richtext::View& rtbSRec;
    richtext::View& rtbHex;
    richtext::View& rtbSDe;
};

// A pass about to start, as Assemble tells its front end.
struct PassStart {
    int Count = 1;                // 1 for the first pass of the run, 2 for the next, ...
    std::int16_t PassNumber = 1;  // 1, 2, ... the resolving passes, 0 the final one
    std::size_t SourceBytes = 0;  // the size of the source as the run read it first
};

// What the engine tells the window (or the command line) besides the views.
struct Hooks {
    // Before each pass of Assemble, once the table and the source have been read and the assembly
    // has started: the first call is where a front end clears what the last run left.
    std::function<void(const PassStart& pass)> PassStarting;
    std::function<void()> Yield;  // after every statement: process pending events
    std::function<void(const std::string& text, richtext::Rgb color)> ErrorsLabel;
    std::function<void(const std::string& text, richtext::Rgb color)> WarningsLabel;
    std::function<void()> ProcessorChanged;  // z80/z180/i8080 changed Z80Enabled/Z180Enabled
    // Each error and warning of a listed pass, just before its line goes into the listing.
    std::function<void(const Diagnostic& report)> Reported;
};

enum class RunStatus { Assembled, Stopped, NoOpTable, SourceUnreadable };

struct RunResult {
    RunStatus Status = RunStatus::Assembled;
    // Why the assembly could not run: "NAME: cannot read: REASON" for a table or source that cannot
    // be read (fileio::CannotRead), or where a table's field cannot be read as its type.
    std::string Message;
    // The system's reason when a file could not be read ("No such file or directory", ...); empty
    // when the table was read but a field of it could not be read as its type.
    std::string Reason;
    int Passes = 0;  // passes started, the final one included
};

namespace listing_colors {
inline constexpr richtext::Rgb kPlain{0, 0, 0};
inline constexpr richtext::Rgb kZ180{160, 0, 160};
inline constexpr richtext::Rgb kZ80{0, 0, 160};
inline constexpr richtext::Rgb kDirective{0, 80, 80};
inline constexpr richtext::Rgb kSkipped{200, 100, 0};
inline constexpr richtext::Rgb kComment{0, 160, 0};
inline constexpr richtext::Rgb kError{160, 0, 0};
inline constexpr richtext::Rgb kWarningLine{160, 160, 0};
inline constexpr richtext::Rgb kWarningLabel{80, 80, 0};
}  // namespace listing_colors

class ModAnvil {
  public:
    static constexpr int kOpTableSize = 257;
    static constexpr int kSymbolTableSize = 4097;

    ModAnvil(Views views, const fileio::Reader& files, Hooks hooks = {});

    // ---- settings, read at the moment of use (the window's "Z80", "180" and "List All Passes" boxes) ----
    bool Z80Enabled = false;     // Z80 instructions without a warning
    bool Z180Enabled = false;    // Z180 instructions without a warning
    bool ListAllPasses = false;  // the resolving passes write the listing too
    std::string OpTablePath = "OpTable.def";

    // ---- assembly state ----
    std::array<std::uint8_t, 65536> MemoryImage{};
    std::int32_t LowestAddress = 65535;
    std::int32_t HighestAddress = 0;
    std::int32_t LocationCounter = 0;
    std::int32_t LineAddress = 0;
    std::int32_t SourceLine = 0;  // the number of the source line being assembled, from 1
    std::int32_t EntryAddress = 0;
    std::int16_t PassNumber = 0;
    bool NewSymbolEntered = false;
    bool AbortRequested = false;
    bool SkipFlag = false;
    bool UsedZ80 = false, UsedZ180 = false, UsedIndexReg = false;
    bool DirectiveLine = true;
    std::int32_t ErrorCount = 0;
    std::int32_t WarningCount = 0;

    std::vector<OpRecord> OpTable;  // OpCount records
    std::int16_t OpCount = 0;
    static const std::array<RegRecord, 22> RegTable;
    std::vector<SymbolRecord> SymbolTable;  // kSymbolTableSize entries

    ObjectWriters Writers;

    // ---- the assembly (driver) ----
    // Reads the table and the source, then InitAssembly, the resolving passes and the final pass,
    // unless AbortRequested. A table or source that cannot be read, or a table that cannot be
    // loaded, ends the assembly before anything is cleared or written: the views, the image, the
    // symbols and the tables stay as the last assembly left them.
    RunResult Assemble(const std::string& sourcePath);
    // Loads the opcode table and clears symbols, image and bounds. False (with the reason in
    // `message`) when the table cannot be read or a field cannot be read as its type; nothing is
    // changed then.
    bool InitAssembly(std::string* message = nullptr);
    // One pass over the source, read from its first line; returns NewSymbolEntered (false after a
    // Stop). A source that cannot be read sets SourceUnreadable and SourceMessage and changes
    // nothing else.
    bool AssemblePass(std::int16_t passNumber, const std::string& sourcePath);
    bool SourceUnreadable = false;  // the last pass could not read its source
    std::string SourceMessage;      // then why: "NAME: cannot read: REASON"
    std::string SourceReason;       // and the system's reason alone

    // ---- opcode table ----
    static OperandKind ClassifyKind(std::string_view word);
    int LookupMnemonic(std::string_view mnemonic);  // index or -1
    // Replaces the opcode table by the records of `text`; false (with the reason in `message`, and
    // the table as it was) when a field cannot be read as its type.
    bool LoadOpTable(const std::string& text, std::string* message);

    // ---- scanner ----
    static std::string ProtectQuotedChars(std::string_view line);
    static std::string MoveColonLabel(std::string_view statement, std::size_t* removed = nullptr);
    static std::int16_t CountChar(std::string_view text, char c);
    // Splits one statement piece of a (protected) line into its fields.
    static Statement ScanStatement(std::string_view piece, std::size_t lineColumn, std::string& movedBuffer);
    // One look at each character of the line that starts at `from` in `text`: where it ends (before
    // its CR, LF or CR LF, or at the end of the text) and where the next line starts. A line without
    // quote and "!" (one statement, nothing to protect) is split into its fields as well, exactly as
    // ScanStatement splits it; the others are left to ProtectQuotedChars and ScanStatement.
    struct LineScan {
        std::size_t End = 0, Next = 0;
        bool Split = false;  // St holds the line's one statement
        Statement St;
    };
    static LineScan ScanLine(const std::string& text, std::size_t from);

    // ---- expressions ----
    enum class Mode { Plain, Signed };
    Value EvalExpr(std::string_view text, int width, Mode mode = Mode::Plain);
    Value EvalTerm(std::string_view term);
    std::int64_t ParseBinary(std::string_view digits);

    // ---- symbols ----
    Value LookupSymbol(std::string_view term);
    void DefineSymbol(std::string_view name, Value value);

    // ---- diagnostics and storing ----
    std::string EmitValue(Value value, int width);
    // An error or warning of the catalogue (engine/diagnostics.h) with the text that follows its
    // message: counted, shown in its label and listed as "-MESSAGE - TEXT" in a listed pass; nothing
    // in the others.
    void Report(Diag id, std::string_view text);
    bool PassListed() const { return PassNumber == 0 || ListAllPasses; }
    // A listed pass whose listing view keeps its text: only then are the listing's lines made.
    bool ListingMade() const { return listingKept_ && PassListed(); }

    // ---- listing ----
    void ListLine(std::string_view address, std::string_view hex, std::string_view label,
                  std::string_view mnemonic, std::string_view operands, std::string_view comment);
    void ListStatistics();
    void ListSymbols();

    // ---- instructions ----
    struct Register {
        std::optional<std::uint8_t> Code;
        std::uint8_t Prefix = 0;  // DD or FD for an index register
        Value Displacement;       // present only with the index memory forms
        bool HasDisplacement = false;
        bool StackPointer = false;  // the register table's "sp"
    };
    enum class Need { Bits8, Bits16, PairBcDe };
    Register ParseRegister(std::string_view text, Need need);
    std::uint8_t RelativeByte(std::int64_t distance);

  private:
    // A Terminal message: it ends the pass at once.
    struct TerminalStop {
        Diag Id;
        std::string Text;
    };
    enum class TextKind { Text, Texz, Texts };

    // InitAssembly over a table already read; the pass over a source already read.
    bool InitAssemblyFrom(const std::string& table, std::string* message);
    bool RunPass(std::int16_t passNumber, const std::string& source);

    // Per-statement work of the driver.
    void ProcessStatement(const Statement& st, std::string& hex, std::string_view& listOperands,
                          std::string_view& listComment);
    void InstructionPath(const Statement& st, std::uint64_t mnemonicKey, std::string& hex);
    // LookupMnemonic with the mnemonic's PackLower key already worked out.
    int LookupMnemonic(std::string_view mnemonic, std::uint64_t key);
    // EmitValue for the engine's own paths: stores, and appends the hex text in a listed pass.
    void Emit(std::string& hex, Value value, int width = 8);
    std::int32_t StoreValue(Value value, int width);
    void DirectiveText(const Statement& st, TextKind kind, std::string& hex, std::string_view& listOperands,
                       std::string_view& listComment);
    void SetProcessor(bool z80, bool z180);
    void ShowCounters();

    Views views_;
    bool listingKept_ = true;  // the listing view keeps its text (richtext::View::KeepsText)
    const fileio::Reader& files_;
    Hooks hooks_;

    // The line being assembled (after ProtectQuotedChars) and where its statements start.
    std::string_view line_;                   // the line being assembled, after ProtectQuotedChars
    std::string protectedLine_;               // holds it when ProtectQuotedChars had to rewrite it
    std::string movedStatement_;              // a statement whose colon label was moved
    std::string textOperands_, textComment_;  // the listing columns of a text directive
    std::vector<std::size_t> pieceStarts_;
    std::size_t nextPiece_ = 0;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NameIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;
    NameIndex mnemonicIndex_;                                 // mnemonics longer than seven characters
    std::unordered_map<std::uint64_t, int> packedMnemonics_;  // the others, by PackLower
    NameIndex symbolIndex_;                                   // name -> entry; mirrors the linear table
    std::string lowerBuffer_;
    int symbolsUsed_ = 0;
    bool literalTooBig_ = false;  // EvalTerm met a literal beyond the 32-bit signed range
};

}  // namespace anvil
