// The assembler's outputs for both front ends (see outputs.h).
#include "output/outputs.h"

#include "engine/hex_text.h"
#include "fileio/data_files.h"
#include "output/object_writers.h"

namespace anvil {

// Binary breaks out of the switch to the shared "bin" return, which also catches any value outside
// the enum.
std::string_view Extension(OutputKind kind) {
    switch (kind) {
        case OutputKind::Listing:
            return "ls";
        case OutputKind::SRecord:
            return "mx";
        case OutputKind::IntelHex:
            return "hex";
        case OutputKind::DebugText:
            return "txt";
        case OutputKind::Binary:
            break;
    }
    return "bin";
}

// Each stop adds step × (width − 1) × M to the one before it, starting from 0. With width 8 the
// steps are 7, 14, 7, 7, 14, … widths of M, giving ten stops from 0 to 77 M.
std::vector<int> ListingTabStops(int widthInCharacters, int letterMTwips) {
    static constexpr int kSteps[] = {1, 2, 1, 1, 2, 1, 1, 1, 1};
    std::vector<int> stops(1, 0);
    for (int step : kSteps) stops.push_back(stops.back() + step * (widthInCharacters - 1) * letterMTwips);
    return stops;
}

// Listing and Binary both fall through to the listing, since Binary has no text view.
const richtext::Document& OutputTexts::Of(OutputKind kind) const {
    switch (kind) {
        case OutputKind::SRecord:
            return SRecords;
        case OutputKind::IntelHex:
            return IntelHex;
        case OutputKind::DebugText:
            return DebugText;
        case OutputKind::Listing:
        case OutputKind::Binary:
            break;
    }
    return Listing;
}

void OutputTexts::StartRun(std::size_t sourceBytes) {
    // Black as the current colour: the SDE/DDT finish writes its "." without setting one.
    for (richtext::Document* d : {&Listing, &SRecords, &IntelHex, &DebugText}) {
        // Clear and black colour are applied to all four views before any reservation.
        d->Clear();
        d->SetColor(richtext::kBlack);
    }
    // Sources of 64 MiB or more reserve nothing, and their views just grow as they are written.
    if (sourceBytes < (64u << 20)) {
        // The listing's room is scaled from the source size, about three times its bytes plus a
        // fixed margin.
        Listing.Reserve(sourceBytes * 3 + 4096, sourceBytes / 8 + 64);
        // The object texts follow the 64 KB image.
        for (richtext::Document* d : {&SRecords, &IntelHex, &DebugText}) d->Reserve(6 * 65536, 65536);
    }
}

void OutputTexts::ShrinkToFit() {
    for (richtext::Document* d : {&Listing, &SRecords, &IntelHex, &DebugText}) d->ShrinkToFit();
}

void WriteOutput(std::ostream& out, OutputKind kind, TextFormat format, const OutputTexts& texts,
                 const ModAnvil& engine, const std::vector<int>& listingTabStops) {
    // Binary reads the engine's memory image directly and ignores both the views and format.
    if (kind == OutputKind::Binary) {
        WriteBinaryImage(engine.MemoryImage.data(), engine.LowestAddress, engine.HighestAddress, out);
        return;
    }
    const richtext::Document& doc = texts.Of(kind);
    if (format == TextFormat::Plain) {
        richtext::WritePlain(doc, out);
        return;
    }
    richtext::RtfStyle style;
    // Tab stops go only into the listing's RTF; plain text keeps its tab characters as they stand.
    if (kind == OutputKind::Listing) style.TabStopsTwips = listingTabStops;
    richtext::WriteRtf(doc, style, out);
}

AddressTexts Addresses(const ModAnvil& engine) {
    // Computed in 64 bits and forced to 0 for an empty program, which reports lowest FFFF and
    // highest 0000.
    const std::int64_t size = engine.LowestAddress > engine.HighestAddress
                                  ? 0
                                  : std::int64_t(engine.HighestAddress) - engine.LowestAddress + 1;
    return {HexText(engine.LowestAddress, 16), HexText(engine.HighestAddress, 16), HexDigits(size, 4)};
}

std::string SummaryLine(const ModAnvil& engine) {
    const AddressTexts a = Addresses(engine);
    return std::to_string(engine.ErrorCount) + " errors, " + std::to_string(engine.WarningCount) +
           " warnings, lowest " + a.Lowest + ", highest " + a.Highest + ", size " + a.Size;
}

std::string FindOpTable(const std::string& programPath) {
    std::string path = fileio::FindDataFile("OpTable.def", programPath);
    // FindDataFile gives an empty path when nothing is found; the first candidate is then returned
    // so that the later read error names the usual place.
    if (path.empty()) path = fileio::DataFileCandidates("OpTable.def", programPath).front();
    return path;
}

}  // namespace anvil
