// A bare CP/M machine for the Z80 exercisers: 64 KB of flat memory (the core's default), the program at
// 0100, a BDOS stub at 0005 whose console calls (C = 2 and C = 9) are caught at the instruction boundary,
// and the end of the program at a jump to 0000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "z80cpu/z80.h"

class CpmMachine : public z80cpu::z80 {
  public:
    explicit CpmMachine(const std::vector<uint8_t>& program);

    // Runs the program to its jump to 0000 through z80::run, and returns what it printed.
    std::string RunToExit();

    std::string Console;

  protected:
    int nextstep() override;
};

// The folder of the Z80 exercisers (prelim.com, zexdoc.cim): $KIT_CPU_TESTS when set, else the
// KIT_CPU_TESTS the build was configured with (by default ../shared/cpu-tests beside the source tree).
std::string CpuTestsFolder();
// The exerciser's bytes, or nothing when its file is not there (the caller skips its test).
std::optional<std::vector<uint8_t>> ReadTestProgram(const std::string& name);
// The one-line reason a test gives when it skips for want of the exerciser.
std::string MissingTestProgram(const std::string& name);
// True when $KIT_REQUIRE_CPU_TESTS is set (CI sets it): a missing exerciser then fails its test
// instead of skipping it.
bool CpuTestsRequired();

// Skips the test, or fails it when CpuTestsRequired(), for want of the exerciser `name`.
#define SKIP_OR_FAIL_WITHOUT(name)                                        \
    do {                                                                  \
        if (CpuTestsRequired()) GTEST_FAIL() << MissingTestProgram(name); \
        GTEST_SKIP() << MissingTestProgram(name);                         \
    } while (false)
