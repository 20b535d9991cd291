// The board's memory as lines of text: a label (a block's start address as four hex digits, a point and the
// area name ROM, EEP or RAM), then the 16 bytes from that address as " XX" each, a blank and one
// character per byte (the byte when printable, 20-7E, else "."). The window's memory browser shows these
// lines, kestrel-cli --dump prints them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

class CKestrelDoc;

// "%04X.ROM", ".EEP" or ".RAM" by the area the address falls in after the board's mirroring.
std::string MemoryAreaLabel(uint16_t address);

// The line for a label; its address is the hex number at the label's start.
std::string MemoryLine(CKestrelDoc& doc, std::string_view label);

}  // namespace kestrel
