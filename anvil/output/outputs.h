// What the assembler puts out, for anvil-cli and the window alike: the five kinds of output (the
// listing, the S-record, Intel HEX and SDE/DDT texts, the binary image) with their extensions; the
// four text views an assembly writes into; one output written as its file holds it (plain text or
// RTF, the listing with its tab stops); the summary line; and where OpTable.def is found.
//
//   anvil::OutputTexts texts;
//   anvil::ModAnvil engine(texts.EngineViews(), files);
//   engine.OpTablePath = anvil::FindOpTable(fileio::ProgramPath());
//   engine.Assemble("prog.asm");
//   anvil::WriteOutput(out, anvil::OutputKind::IntelHex, anvil::TextFormat::Plain, texts, engine);
//   std::cerr << anvil::SummaryLine(engine) << '\n';  // "0 errors, 0 warnings, lowest 0100, ..."
//
// Where a file goes and what happens when it cannot be written is the front end's: anvil-cli
// writes all its outputs before it replaces any, the window saves one through its error box.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mod_anvil.h"
#include "richtext/document.h"
#include "richtext/writers.h"

namespace anvil {

enum class OutputKind : std::uint8_t { Listing, SRecord, IntelHex, DebugText, Binary };
inline constexpr std::array kOutputKinds = {OutputKind::Listing, OutputKind::SRecord, OutputKind::IntelHex,
                                            OutputKind::DebugText, OutputKind::Binary};

// How a text view is saved; the binary image has one form only.
enum class TextFormat : std::uint8_t { Plain, Rtf };

// The extension of an output's files, without the dot: "ls", "mx", "hex", "txt", "bin".
std::string_view Extension(OutputKind kind);

// The listing's ten tab stops in twips for a tab width of `widthInCharacters`: the first at 0, the
// steps between them 1, 2, 1, 1, 2, 1, 1, 1, 1 times (width - 1) letters "M". With 8 (what both front
// ends use) the stops lie at 0, 7, 21, 28, 35, 49, 56, 63, 70 and 77 times M.
std::vector<int> ListingTabStops(int widthInCharacters = 8, int letterMTwips = richtext::kLetterMTwips);

// The four views an assembly writes into, in the order of Views.
struct OutputTexts {
    richtext::Document Listing, SRecords, IntelHex, DebugText;

    Views EngineViews() { return {Listing, SRecords, IntelHex, DebugText}; }
    // The view of a text output (not of Binary).
    const richtext::Document& Of(OutputKind kind) const;
    // Empties the views for a new run, as a new window's are (the insertion point at 0, black as the
    // current colour), with room for the whole listing (about three times the source) and the object
    // texts, so that filling them never copies.
    void StartRun(std::size_t sourceBytes);
    // Gives back the room reserved beyond what the views hold.
    void ShrinkToFit();
};

// Writes one output as its file holds it: a view as plain text (its characters as they stand) or as
// RTF (Courier New, the runs' colours, the listing with `listingTabStops`), or the binary image from
// the lowest to the highest address (empty when nothing was emitted). `format` is not read for Binary.
void WriteOutput(std::ostream& out, OutputKind kind, TextFormat format, const OutputTexts& texts,
                 const ModAnvil& engine, const std::vector<int>& listingTabStops = ListingTabStops());
// The same for one text output held in `doc` (kind is not Binary).
void WriteText(std::ostream& out, OutputKind kind, TextFormat format, const richtext::Document& doc,
               const std::vector<int>& listingTabStops = ListingTabStops());

// The address statistics as four (or more) hex digits each; the size is 0000 when nothing was
// emitted (the lowest address then lies above the highest).
struct AddressTexts {
    std::string Lowest, Highest, Size;
};
AddressTexts Addresses(const ModAnvil& engine);

// "N errors, M warnings, lowest XXXX, highest XXXX, size XXXX" with the counts of the last pass.
std::string SummaryLine(const ModAnvil& engine);

// The opcode table of a program at `programPath`: beside the program, else in the installed data
// folder; the place beside the program when neither has it, so that a message names the usual place.
std::string FindOpTable(const std::string& programPath);

}  // namespace anvil
