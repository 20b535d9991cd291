// Anvil's listing read back: the lines of the final pass (address, bytes, label, instruction, comment,
// source line), the symbol table, and a check of the listed bytes against the board's memory. The CPU
// window shows a program's source lines from it.
//
// Both forms Anvil writes are read: the plain text of `anvil-cli -l` and the RTF of `anvil-cli --rtf
// -l` and the Anvil window (the kit's own RTF, turned into the same text by `RtfToText`). A listing
// line is tab-separated:
//
//   8000<TAB>2183F8<TAB>start<TAB>lxi<TAB>h,DISP<TAB>; dark digits 1-4
//
// The address is four blanks when the statement stored no bytes (equ, org, comments); the hex field
// then shows a value ("  001C"). In the hex field a 16-bit operand is written as its value, high byte
// first ("C28005" is jnz 8005, stored C2 05 80), so the bytes are checked against memory, not read off.
// Long db and text lines continue their hex field on the next lines after a tab.
//
//   kestrel::ListingResult in = kestrel::ReadListing(fileio::DiskReader(), "counter.ls");
//   if (in) {
//       const kestrel::ListingLine* line = in.Listing.LineAt(0x8003);   // "mvi b,4", source line 17
//       kestrel::ListingCheck check = kestrel::CheckListing(in.Listing, readByte);
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/read.h"

namespace kestrel {

struct ListingLine {
    int FileLine = 0;    // where the line starts in the listing's text (1-based; RTF: its paragraph)
    int SourceLine = 0;  // the statement's number in the pass (1-based): the source line, as long as no
                         // source line holds several statements joined by "!"
    bool HasAddress = false;
    uint16_t Address = 0;
    std::string Hex;       // the hex field as listed (digits and blanks), lines of a long field joined
    int Size = 0;          // bytes stored by the statement (0 without an address)
    std::string Label;     // without a colon
    std::string Mnemonic;  // as written in the source
    std::string Operands;  // as written in the source
    std::string Comment;   // with its ";"
    bool Skipped = false;  // inside a false conditional: listed, not assembled
    std::vector<std::string> Reports;  // the "-MESSAGE - TEXT" lines listed before the statement

    // "mnemonic operands", or empty for a line of only a comment or a label.
    std::string Instruction() const;
    bool Covers(uint16_t address) const {
        return HasAddress && Size > 0 && uint16_t(address - Address) < static_cast<unsigned>(Size);
    }
};

struct ListingSymbol {
    std::string Name;
    uint16_t Value = 0;
    bool Referenced = true;  // false: listed under "Unreferenced Symbol Table"
};

struct Listing {
    std::vector<ListingLine> Lines;  // the final pass, in the order listed
    std::vector<ListingSymbol> Symbols;

    // The index in Lines of the statement whose bytes hold `address`, or -1.
    int IndexAt(uint16_t address) const;
    const ListingLine* LineAt(uint16_t address) const;
    // The index of the first statement with bytes that starts at `address`, or -1.
    int IndexStartingAt(uint16_t address) const;
    // A name for an address: a symbol of that value ("HEX2"), else the nearest code label below it
    // inside the statements listed ("count+7"); empty when there is none.
    std::string LabelFor(uint16_t address) const;
    // Whether any statement stores bytes.
    bool HasCode() const;
};

enum class ListingProblem {
    None,
    Unreadable,    // the file could not be read (Reason says why)
    NotAListing,   // a line that no Anvil listing holds (at Line)
    NoStatements,  // a readable text without any statement line
};

struct ListingResult {
    kestrel::Listing Listing;
    ListingProblem Problem = ListingProblem::None;
    int Line = 0;        // the offending line for NotAListing
    std::string Reason;  // the file reader's reason for Unreadable
    explicit operator bool() const { return Problem == ListingProblem::None; }
};

// The text of an RTF document of the kit's subset: "\par" and "\line" as CR LF, "\tab" as a tab,
// "\'hh" as the byte, escaped "\\", "\{", "\}"; font and colour tables and "{\*...}" groups skipped;
// other control words dropped.
std::string RtfToText(std::string_view rtf);

// Reads a listing's text, plain or RTF (told by its first characters, "{\rtf").
ListingResult ParseListing(std::string_view text);

// Reads the file through the kit's reader and parses it.
ListingResult ReadListing(const fileio::Reader& files, const std::string& path);

// A byte of the board's memory.
using ReadByte = std::function<uint8_t(uint16_t)>;

// Whether the statement's bytes are those in memory at its address: each group of its hex field is a
// byte, or a 16-bit value stored low byte first.
bool LineMatchesMemory(const ListingLine& line, const ReadByte& read);

struct ListingCheck {
    std::size_t Checked = 0;          // statements with bytes
    std::vector<std::size_t> Differ;  // indexes into Lines of those whose bytes differ from memory
    bool Matches() const { return Checked > 0 && Differ.empty(); }
};

ListingCheck CheckListing(const Listing& listing, const ReadByte& read);

}  // namespace kestrel
