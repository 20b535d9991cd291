// The store operation EmitValue and the diagnostics ReportError / ReportWarning.
#include <fstream>
#include <iterator>

#include "engine/hex_text.h"
#include "engine/mod_anvil.h"

namespace anvil {

std::optional<std::string> DiskFiles::read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

ModAnvil::ModAnvil(Views views, const FileReader& files, Hooks hooks)
    : Writers(views.rtbSRec, views.rtbHex, views.rtbSDe), views_(views), files_(files), hooks_(std::move(hooks)) {
    SymbolTable.assign(kSymbolTableSize, SymbolRecord{});
}

std::string ModAnvil::EmitValue(Value value, int width) {
    const std::int64_t v = value.value_or(0);
    const std::int32_t masked = static_cast<std::int32_t>(width == 8 ? v & 0xFF : v & 0xFFFF);
    const int size = width == 8 ? 1 : 2;
    // The image ends at FFFF: a byte that would land outside it ends the pass instead.
    if (LocationCounter < 0 || LocationCounter + size - 1 > 0xFFFF) {
        const std::int32_t bad = LocationCounter < 0 ? LocationCounter : LocationCounter + size - 1;
        throw TerminalStop{"  *** Terminal - Address outside 0000-FFFF **** ",
                           bad < 0 ? "-" + HexDigits(-std::int64_t(bad), 4) : HexDigits(bad, 4)};
    }
    Writers.SRecordWrite(masked, width, PassNumber);
    Writers.IntelHexWrite(masked, width, PassNumber);
    Writers.DebugTextWrite(masked, width, PassNumber);
    MemoryImage[static_cast<std::size_t>(LocationCounter)] = static_cast<std::uint8_t>(masked & 0xFF);
    if (size == 2) MemoryImage[static_cast<std::size_t>(LocationCounter + 1)] = static_cast<std::uint8_t>(masked >> 8);
    if (LocationCounter < LowestAddress) LowestAddress = LocationCounter;
    if (LocationCounter + size - 1 > HighestAddress) HighestAddress = LocationCounter + size - 1;
    LocationCounter += size;
    return HexText(masked, width);
}

namespace {
// Appends "-message - text" as a line of its own colour, keeping the listing's current colour.
void appendDiagnostic(richtext::View& listing, richtext::Rgb color, std::string_view message, std::string_view text) {
    const richtext::Rgb remembered = listing.color();
    std::string line = "-";
    line.append(message).append(" - ").append(text).append("\r\n");
    listing.append(color, line);
    listing.setColor(remembered);
}
}  // namespace

void ModAnvil::ReportError(std::string_view message, std::string_view text) {
    if (!PassListed()) return;
    ++ErrorCount;
    if (hooks_.errorsLabel) hooks_.errorsLabel(std::to_string(ErrorCount), listing_colors::kError);
    appendDiagnostic(views_.rtbListing, listing_colors::kError, message, text);
}

void ModAnvil::ReportWarning(std::string_view message, std::string_view text) {
    if (!PassListed()) return;
    ++WarningCount;
    if (hooks_.warningsLabel) hooks_.warningsLabel(std::to_string(WarningCount), listing_colors::kWarningLabel);
    appendDiagnostic(views_.rtbListing, listing_colors::kWarningLine, message, text);
}

void ModAnvil::ShowCounters() {
    if (hooks_.errorsLabel) hooks_.errorsLabel("0", listing_colors::kPlain);
    if (hooks_.warningsLabel) hooks_.warningsLabel("0", listing_colors::kPlain);
}

}  // namespace anvil
