// Saved forms of the disassembler's views and image (see output_forms.h).
#include "output_forms.h"

namespace chisel {

richtext::RtfStyle ViewStyle(ViewKind view) {
    richtext::RtfStyle style;
    style.FontName = "Courier New";
    style.HalfPoints = 20;
    // The hex view gets no tab stops set here; the listing and source views share the same stops.
    if (view != ViewKind::Hex)
        style.TabStopsTwips = richtext::TabStopsInM({0, 7, 21, 28, 35, 42, 49, 56, 63, 70});
    style.WithColors = view == ViewKind::Listing;
    return style;
}

std::string ViewFile(const richtext::Document& doc, ViewKind view, TextFormat format) {
    // Plain text is the document's text alone, so the style is built only for RTF.
    if (format == TextFormat::Plain) return doc.Text();
    return richtext::ToRtf(doc, ViewStyle(view));
}

std::string BinaryDump(const Disassembler& engine) {
    // Low above High means no byte was stored, so this returns before building a reversed range.
    if (engine.LowAddress > engine.HighAddress) return {};
    const auto first = engine.LoadedImage.begin() + engine.LowAddress;
    // HighAddress is inclusive, hence +1: Low 0100 and High 0101 give two bytes.
    const auto last = engine.LoadedImage.begin() + engine.HighAddress + 1;
    return std::string(first, last);
}

}  // namespace chisel
