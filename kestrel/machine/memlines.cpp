// The memory lines, read through ReadMemory.
#include "memlines.h"

#include <charconv>
#include <cstdio>

#include "kestreldoc.h"

namespace kestrel {

std::string MemoryAreaLabel(uint16_t address) {
    // Mirroring maps an address into 0000-03FF or 8000-83FF before the area is chosen. For
    // example, 4700 & 83FF = 0300 gives an EEP label, and FFF0 gives 83F0, so RAM.
    const uint16_t m = address & 0x83FF;
    const char* area = m < CKestrelDoc::kRomSize                              ? "ROM"
                       : m < CKestrelDoc::kRomSize + CKestrelDoc::kEepromSize ? "EEP"
                                                                              : "RAM";
    char label[16];
    std::snprintf(label, sizeof label, "%04X.%s", unsigned(address), area);
    return label;
}

std::string MemoryLine(CKestrelDoc& doc, std::string_view label) {
    unsigned address = 0;  // reading stops at the point
    // The parse result is not checked, so a label that does not start with a hex digit leaves the
    // address at 0.
    std::from_chars(label.data(), label.data() + label.size(), address, 16);
    std::string line(label);
    std::string chars;
    for (unsigned i = 0; i < 16; ++i) {
        // The cast wraps a read past FFFF back to 0000.
        const uint8_t b = doc.ReadMemory(uint16_t(address + i));
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
        chars += b >= 0x20 && b <= 0x7E ? char(b) : '.';
    }
    return line + " " + chars;
}

}  // namespace kestrel
