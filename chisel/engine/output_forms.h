// The saved forms of a run: DisAssembled Listing (.dls), Source (.ds) and Dump (.ddump) as plain
// Windows-1252 text or as RTF, and the Binary Dump (.dbin) of the bytes read.
//
//   std::string rtf = chisel::ViewFile(listing, chisel::ViewKind::Listing, chisel::TextFormat::Rtf);
//   std::string bin = chisel::BinaryDump(engine);   // LoadedImage[LowAddress..HighAddress]
#pragma once

#include <string>

#include "disassembler.h"
#include "richtext/document.h"
#include "richtext/writers.h"

namespace chisel {

enum class ViewKind { Listing, Source, Hex };
enum class TextFormat { Plain, Rtf };

// Courier New 9.75 points (RTF counts whole half points: 20); the listing and source views have
// their ten tab stops at 0, 7, 21, 28, ... 70 widths of "M"; only the listing keeps colours.
richtext::RtfStyle ViewStyle(ViewKind view);

// The file contents of a view in the chosen format.
std::string ViewFile(const richtext::Document& doc, ViewKind view, TextFormat format);

// The bytes of LoadedImage from LowAddress to HighAddress; empty when nothing was read.
std::string BinaryDump(const Disassembler& engine);

}  // namespace chisel
