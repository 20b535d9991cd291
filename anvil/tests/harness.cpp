/*
 * Test helpers that load the shipped opcode table, run an assembly and turn its results into
 * strings for comparison. Bytes renders the image from the lowest to the highest address as hex
 * pairs. Diagnostics picks out the listing's message lines and joins them with '|'.
 * ExpectAssembles checks both against a SourceCase.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/hex_text.h"

namespace anvil::test {

std::string KitOpTable() {
    // The file is opened in binary mode, so its line endings reach the engine unchanged.
    std::ifstream in(std::string(KIT_SOURCE_DIR) + "/anvil/OpTable.def", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Assembly::Bytes() const {
    std::string out;
    // The result is empty when the lowest address exceeds the highest, as after a source that
    // emits nothing.
    for (std::int32_t a = Engine.LowestAddress; a <= Engine.HighestAddress; ++a) {
        if (!out.empty()) out += ' ';
        out += HexText(Engine.MemoryImage[static_cast<std::size_t>(a)], 8);
    }
    return out;
}

std::string Assembly::Diagnostics() const {
    std::string out;
    std::istringstream lines(Listing.Text());
    std::string line;
    while (std::getline(lines, line)) {
        // Message lines start with a single '-'. Section headers start with "----" and are
        // skipped.
        if (line.rfind("-", 0) != 0 || line.rfind("----", 0) == 0) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!out.empty()) out += '|';
        out += line;
    }
    return out;
}

void ExpectAssembles(const SourceCase& c, const std::string& prefix, const std::string& opTable, bool z80) {
    Assembly a(opTable);
    // z80 sets both box flags, so false lets the Z80 and index warnings through.
    a.Run(prefix + c.Source + "\n", z80, z80);
    EXPECT_EQ(a.Bytes(), c.Bytes) << c.Source;
    EXPECT_EQ(a.Diagnostics(), c.Diagnostics) << c.Source;
}

}  // namespace anvil::test
