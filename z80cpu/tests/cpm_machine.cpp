// The CP/M stub machine used by the exerciser tests.
#include "cpm_machine.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {
constexpr uint16_t kBdos = 0x0005;
constexpr uint16_t kBdosReturn = 0xFE00;  // the ret behind the BDOS jump; also the programs' stack top
}  // namespace

// Copies the program to 0100 and drops bytes beyond FFFF: at most 0xFF00 bytes fit, since the loop
// stops when 0x100 + i reaches 0x10000.
CpmMachine::CpmMachine(const std::vector<uint8_t>& program) {
    for (size_t i = 0; i < program.size() && 0x100 + i < 0x10000; ++i)
        WriteCell(mem_cell(uint16_t(0x100 + i)), program[i]);
    // 0005 holds jp FE00, and FE00 holds a ret back to the caller, so the hook can read the call
    // before the stub returns.
    const uint8_t jump[] = {0xC3, uint8_t(kBdosReturn & 0xFF), uint8_t(kBdosReturn >> 8)};
    for (int i = 0; i < 3; ++i) WriteCell(mem_cell(uint16_t(kBdos + i)), jump[i]);
    WriteCell(mem_cell(kBdosReturn), 0xC9);  // ret
    WriteCell(mem_cell(0x0000), 0x76);       // halt, never reached: the hook ends the run first
    SetReg(Reg::PC, 0x0100);
    SetReg(Reg::SP, kBdosReturn);
    // The nextstep hook is called before each instruction and reads the BDOS call while PC is
    // still 0005.
    SetHooks(kHookNextStep);
}

int CpmMachine::nextstep() {
    uint16_t pc = GetReg(Reg::PC);
    // Returning 1 ends run, so a jump to 0000 stops here.
    if (pc == 0x0000) return 1;
    if (pc == kBdos) {
        // C selects the function: 2 prints the character in E, and 9 prints the '$'-terminated
        // string at DE.
        uint8_t function = uint8_t(GetReg(Reg::BC) & 0xFF);
        uint16_t de = GetReg(Reg::DE);
        if (function == 2) {
            Console += char(de & 0xFF);
        } else if (function == 9) {
            for (uint16_t a = de; ReadCell(mem_cell(a)) != '$'; ++a) Console += char(ReadCell(mem_cell(a)));
        }
    }
    return 0;
}

std::string CpmMachine::RunToExit() {
    run();
    return Console;
}

std::string CpuTestsFolder() {
    const char* folder = std::getenv("KIT_CPU_TESTS");
    // An empty $KIT_CPU_TESTS counts as unset.
    return folder && *folder ? folder : KIT_CPU_TESTS;
}

std::optional<std::vector<uint8_t>> ReadTestProgram(const std::string& name) {
    std::ifstream in(CpuTestsFolder() + "/" + name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool CpuTestsRequired() {
    const char* required = std::getenv("KIT_REQUIRE_CPU_TESTS");
    // Any non-empty value except "0" makes the exercisers required.
    return required && *required && std::string(required) != "0";
}

std::string MissingTestProgram(const std::string& name) {
    return "no " + name + " in " + CpuTestsFolder() +
           " (set KIT_CPU_TESTS to the folder of the Z80 exercisers)";
}
