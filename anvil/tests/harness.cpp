#include "harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/hex_text.h"

namespace anvil::test {

std::string KitOpTable() {
    std::ifstream in(std::string(KIT_SOURCE_DIR) + "/anvil/OpTable.def", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Assembly::bytes() const {
    std::string out;
    for (std::int32_t a = engine.LowestAddress; a <= engine.HighestAddress; ++a) {
        if (!out.empty()) out += ' ';
        out += HexText(engine.MemoryImage[static_cast<std::size_t>(a)], 8);
    }
    return out;
}

std::string Assembly::diagnostics() const {
    std::string out;
    std::istringstream lines(listing.Text());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("-", 0) != 0 || line.rfind("----", 0) == 0) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!out.empty()) out += '|';
        out += line;
    }
    return out;
}

void ExpectAssembles(const SourceCase& c, const std::string& prefix, const std::string& opTable, bool z80) {
    Assembly a(opTable);
    a.run(prefix + c.source + "\n", z80, z80);
    EXPECT_EQ(a.bytes(), c.bytes) << c.source;
    EXPECT_EQ(a.diagnostics(), c.diagnostics) << c.source;
}

}  // namespace anvil::test
