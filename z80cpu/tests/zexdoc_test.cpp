// The documented-flags Z80 exerciser through the z80 class: every one of its 67 groups must report OK.
// Runs for a minute or two; labelled slow (make test-cpu).
#include <gtest/gtest.h>

#include <iostream>
#include <regex>

#include "cpm_machine.h"

TEST(Zexdoc, AllGroupsReportOk) {
    const auto program = ReadTestProgram("zexdoc.cim");
    if (!program) SKIP_OR_FAIL_WITHOUT("zexdoc.cim");
    CpmMachine machine(*program);
    std::string out = machine.RunToExit();
    std::cout << out << std::endl;

    const std::regex groupOk(R"(\.\s+OK)");
    auto ok = std::distance(std::sregex_iterator(out.begin(), out.end(), groupOk), std::sregex_iterator());
    EXPECT_EQ(ok, 67);
    EXPECT_EQ(out.find("ERROR"), std::string::npos);
    EXPECT_NE(out.find("Tests complete"), std::string::npos);
}
