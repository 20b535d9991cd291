// Saving a view: as plain text (its characters as they stand, Windows-1252, CR LF line ends) or
// as an RTF document with its colours, a font and tab stops.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "richtext/document.h"

namespace richtext {

struct RtfStyle {
    std::string FontName = "Courier New";
    int HalfPoints = 20;             // RTF sizes fonts in half points
    std::vector<int> TabStopsTwips;  // left tab stops of every paragraph
    bool WithColors = true;          // false writes every run in the default colour
};

void WritePlain(const Document& doc, std::ostream& out);
void WriteRtf(const Document& doc, const RtfStyle& style, std::ostream& out);
std::string ToRtf(const Document& doc, const RtfStyle& style);

// Tab stops at the given multiples of the width of "M" in the views' font (Courier New at
// 9.75 points is 8 pixels wide, 15 twips a pixel).
inline constexpr int kLetterMTwips = 8 * 15;
std::vector<int> TabStopsInM(const std::vector<int>& multiples, int letterMTwips = kLetterMTwips);

}  // namespace richtext
