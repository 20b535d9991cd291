// The store operation EmitValue and Report, the one way a diagnostic of the catalogue
// (engine/diagnostics.h) reaches the counters, the labels, the front end and the listing.
#include "engine/hex_text.h"
#include "engine/mod_anvil.h"

namespace anvil {

ModAnvil::ModAnvil(Views views, const fileio::Reader& files, Hooks hooks)
    : Writers(views.rtbSRec, views.rtbHex, views.rtbSDe),
      views_(views),
      listingKept_(views.rtbListing.KeepsText()),
      files_(files),
      hooks_(std::move(hooks)) {
    SymbolTable.assign(kSymbolTableSize, SymbolRecord{});
}

std::string ModAnvil::EmitValue(Value value, int width) {
    return HexText(StoreValue(value, width), width);
}

void ModAnvil::Emit(std::string& hex, Value value, int width) {
    const std::int32_t masked = StoreValue(value, width);
    if (ListingMade()) hex += HexFixed(masked, width);  // the hex text is only ever shown in the listing
}

std::int32_t ModAnvil::StoreValue(Value value, int width) {
    const std::int64_t v = value.value_or(0);
    const std::int32_t masked = static_cast<std::int32_t>(width == 8 ? v & 0xFF : v & 0xFFFF);
    const int size = width == 8 ? 1 : 2;
    // The image ends at FFFF: a byte that would land outside it ends the pass instead. The last
    // address is computed wide, so that a counter near the top of the 32-bit range cannot wrap.
    const std::int64_t last = std::int64_t(LocationCounter) + size - 1;
    if (LocationCounter < 0 || last > 0xFFFF) {
        const std::int64_t bad = LocationCounter < 0 ? std::int64_t(LocationCounter) : last;
        throw TerminalStop{Diag::AddressOutsideImage, bad < 0 ? "-" + HexDigits(-bad, 4) : HexDigits(bad, 4)};
    }
    if (PassNumber == 0) {  // the object texts are written in the final pass
        Writers.SRecordWrite(masked, width, PassNumber);
        Writers.IntelHexWrite(masked, width, PassNumber);
        Writers.DebugTextWrite(masked, width, PassNumber);
    }
    MemoryImage[static_cast<std::size_t>(LocationCounter)] = static_cast<std::uint8_t>(masked & 0xFF);
    if (size == 2)
        MemoryImage[static_cast<std::size_t>(LocationCounter + 1)] = static_cast<std::uint8_t>(masked >> 8);
    if (LocationCounter < LowestAddress) LowestAddress = LocationCounter;
    if (LocationCounter + size - 1 > HighestAddress) HighestAddress = LocationCounter + size - 1;
    LocationCounter += size;
    return masked;
}

void ModAnvil::Report(Diag id, std::string_view text) {
    if (!PassListed()) return;
    const bool error = DiagSeverity(id) == Severity::Error;
    std::int32_t& count = error ? ErrorCount : WarningCount;
    ++count;
    richtext::View& listing = views_.rtbListing;
    if (hooks_.Reported) hooks_.Reported(Diagnostic{id, text, SourceLine, PassNumber, listing.Length()});
    if (const auto& label = error ? hooks_.ErrorsLabel : hooks_.WarningsLabel)
        label(std::to_string(count), error ? listing_colors::kError : listing_colors::kWarningLabel);
    // "-MESSAGE - TEXT" as a line of its own colour; the listing keeps its current colour.
    if (!listingKept_) return;
    const richtext::Rgb remembered = listing.Color();
    std::string line = "-";
    line.append(DiagText(id)).append(" - ").append(text).append("\r\n");
    listing.Append(error ? listing_colors::kError : listing_colors::kWarningLine, line);
    listing.SetColor(remembered);
}

void ModAnvil::ShowCounters() {
    if (hooks_.ErrorsLabel) hooks_.ErrorsLabel("0", listing_colors::kPlain);
    if (hooks_.WarningsLabel) hooks_.WarningsLabel("0", listing_colors::kPlain);
}

}  // namespace anvil
