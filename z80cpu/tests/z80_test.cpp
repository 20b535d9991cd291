// Tests of the z80 core layer: whole-instruction stepping, requests between instructions from another
// thread, interrupts, the hook slots, and the preliminary exerciser.
#include "z80cpu/z80.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "cpm_machine.h"

namespace {

using namespace std::chrono_literals;
using z80cpu::z80;

// A flat machine with a program loaded at 0000.
class TestCore : public z80 {
  public:
    explicit TestCore(std::vector<uint8_t> program, uint16_t at = 0) {
        for (size_t i = 0; i < program.size(); ++i) Poke(uint16_t(at + i), program[i]);
    }
    void Poke(uint16_t a, uint8_t v) { WriteCell(mem_cell(a), v); }
    uint8_t Peek(uint16_t a) { return ReadCell(mem_cell(a)); }

    std::vector<uint16_t> M1Addresses;
    std::vector<std::string> Traps;
    int HaltCalls = 0;
    int BusAcks = 0;
    std::vector<std::pair<uint8_t, uint8_t>> Outs;

    void port_out(uint8_t port, uint8_t value) override { Outs.emplace_back(port, value); }
    uint8_t port_in(uint8_t port) override { return uint8_t(port ^ 0x5A); }
    uint8_t aux_byte() override { return 0x40; }

  protected:
    void m1(uint16_t a) override { M1Addresses.push_back(a); }
    void halt(uint16_t) override { ++HaltCalls; }
    int busack() override { return ++BusAcks, 0; }
    int trap_cb() override { return Traps.push_back("cb"), 0; }
    int trap_dd() override { return Traps.push_back("dd"), 0; }
    int trap_ed() override { return Traps.push_back("ed"), 0; }
    int trap_fd() override { return Traps.push_back("fd"), 0; }
    int trap_ddcb(int d) override { return Traps.push_back("ddcb " + std::to_string(d)), 0; }
    int trap_fdcb(int d) override { return Traps.push_back("fdcb " + std::to_string(d)), 0; }
};

template <typename Pred>
bool WaitFor(Pred pred) {
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

struct StepCase {
    const char* Name;
    std::vector<uint8_t> Code;
    uint16_t PcAfter;
    int Tstates;
    std::vector<std::string> Traps;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.Name;
}

class WholeInstruction : public ::testing::TestWithParam<StepCase> {};

// A prefixed instruction is one step: its T-states are the whole instruction's and PC lands after it.
TEST_P(WholeInstruction, OneStepPerInstruction) {
    const StepCase& c = GetParam();
    TestCore core(c.Code);
    core.SetHooks(z80::kHookTraps);
    EXPECT_EQ(core.Step(), c.Tstates);
    EXPECT_EQ(core.GetReg(z80::Reg::PC), c.PcAfter);
    EXPECT_EQ(core.Traps, c.Traps);
    EXPECT_EQ(core.TStates(), uint64_t(c.Tstates));
}

INSTANTIATE_TEST_SUITE_P(Z80, WholeInstruction,
                         ::testing::Values(StepCase{"mvi", {0x3E, 0x92}, 2, 7, {}},
                                           StepCase{"ld_ix_nn", {0xDD, 0x21, 0x34, 0x12}, 4, 14, {"dd"}},
                                           StepCase{"ld_iy_nn", {0xFD, 0x21, 0x34, 0x12}, 4, 14, {"fd"}},
                                           StepCase{"rlc_b", {0xCB, 0x00}, 2, 8, {"cb"}},
                                           StepCase{"im1", {0xED, 0x56}, 2, 8, {"ed"}},
                                           StepCase{"bit_ix_d", {0xDD, 0xCB, 0x05, 0x46}, 4, 20, {"ddcb 5"}},
                                           StepCase{"res_iy_d", {0xFD, 0xCB, 0xFE, 0x86}, 4, 23, {"fdcb -2"}},
                                           StepCase{"dd_dd_nop", {0xDD, 0xDD, 0x00}, 3, 12, {"dd", "dd"}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST(Z80, PortsGoThroughTheSlotsWithTheLowByte) {
    // ld a,77h / out (0FAh),a / in a,(0F8h) / ld bc,12F9h / in d,(c)
    TestCore core({0x3E, 0x77, 0xD3, 0xFA, 0xDB, 0xF8, 0x01, 0xF9, 0x12, 0xED, 0x50});
    for (int i = 0; i < 5; ++i) core.Step();
    ASSERT_EQ(core.Outs.size(), 1u);
    EXPECT_EQ(core.Outs[0], std::make_pair(uint8_t(0xFA), uint8_t(0x77)));
    EXPECT_EQ(core.GetReg(z80::Reg::AF) >> 8, 0xF8 ^ 0x5A);
    EXPECT_EQ(core.GetReg(z80::Reg::DE) >> 8, 0xF9 ^ 0x5A);
}

TEST(Z80, M1AndHaltHooks) {
    // nop / ld ix,0 / halt
    TestCore core({0x00, 0xDD, 0x21, 0x00, 0x00, 0x76});
    core.SetHooks(z80::kHookM1 | z80::kHookHalt);
    for (int i = 0; i < 5; ++i) core.Step();
    ASSERT_GE(core.M1Addresses.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(core.M1Addresses.begin(), core.M1Addresses.begin() + 4),
              (std::vector<uint16_t>{0, 1, 2, 5}));
    EXPECT_TRUE(core.DoingHalt());
    EXPECT_EQ(core.HaltCalls, 3);
}

TEST(Z80, ResetRequestAppliesBeforeTheNextInstruction) {
    // ld a,5 / ld b,6 / ld c,7
    TestCore core({0x3E, 0x05, 0x06, 0x06, 0x0E, 0x07});
    core.Step();
    core.Step();
    core.reset();
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 4) << "a request waits for the instruction boundary";
    core.Step();
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 2);
}

TEST(Z80, InterruptsAreHeldUntilAcceptedAndUseTheBusByte) {
    // im 2 / ld a,12h / ld i,a / nop / ei / nop / nop;  vector table 1240: 00 30; handler 3000: nop
    TestCore core({0xED, 0x5E, 0x3E, 0x12, 0xED, 0x47, 0x00, 0xFB, 0x00, 0x00});
    core.Poke(0x1240, 0x00);
    core.Poke(0x1241, 0x30);
    core.SetReg(z80::Reg::SP, 0x9000);
    for (int i = 0; i < 3; ++i) core.Step();
    core.intr();
    core.Step();  // nop with interrupts disabled: still pending
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 7);
    core.Step();  // ei
    core.Step();  // the instruction after ei is never interrupted
    core.Step();  // now accepted: vector 1240 -> 3000, then the nop there
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 0x3001);
    EXPECT_EQ(core.Peek(0x8FFE), 0x09);  // return address 0009 on the stack
    core.Step();
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 0x3002) << "accepted once, then released";

    core.nmi();
    core.Step();
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 0x0067);
}

// Pause, resume, reset and end reach a core running on another thread.
TEST(Z80, RequestsFromAnotherThread) {
    // 0000: ld hl,1000h / 0003: inc (hl) / jp 0003h
    TestCore core({0x21, 0x00, 0x10, 0x34, 0xC3, 0x03, 0x00});
    core.RequestPause();  // created paused, like the board's CPU thread
    std::thread cpu([&] { core.run(); });

    ASSERT_TRUE(WaitFor([&] { return core.IsPaused(); }));
    EXPECT_EQ(core.Peek(0x1000), 0);
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 0);

    core.RequestResume();
    ASSERT_TRUE(WaitFor([&] { return core.Peek(0x1000) > 10; }));
    core.RequestPause();
    ASSERT_TRUE(WaitFor([&] { return core.IsPaused(); }));
    uint8_t frozen = core.Peek(0x1000);
    uint16_t pc = core.GetReg(z80::Reg::PC);
    EXPECT_TRUE(pc == 3 || pc == 4) << pc;  // between two whole instructions
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(core.Peek(0x1000), frozen);
    EXPECT_GE(core.BusAcks, 2);

    core.Poke(0x1000, 0);
    core.reset();
    core.RequestResume();
    ASSERT_TRUE(WaitFor([&] { return core.Peek(0x1000) > 0; }));
    core.RequestEnd();
    cpu.join();
    EXPECT_FALSE(core.IsPaused());
}

TEST(Z80, EndRequestReachesAPausedOrPacedCore) {
    TestCore core({0xC3, 0x00, 0x00});  // jp 0000
    core.SetClockHz(1000);              // a very slow clock: run sleeps nearly all the time
    std::thread cpu([&] { core.run(); });
    ASSERT_TRUE(WaitFor([&] { return core.TStates() > 0; }));
    core.RequestEnd();
    cpu.join();
    core.RequestPause();
    std::thread again([&] { core.run(); });
    ASSERT_TRUE(WaitFor([&] { return core.IsPaused(); }));
    core.RequestEnd();
    again.join();
}

TEST(Z80, NextstepHookEndsRun) {
    struct Counter : TestCore {
        using TestCore::TestCore;
        int Steps = 0;
        int nextstep() override { return ++Steps == 5 ? 1 : 0; }
    } core({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    core.SetHooks(z80::kHookNextStep);
    core.run();
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 4);
}

// The debugger's hooks on a core running on another thread (run's watching loop): a break flag stops
// an opcode fetch only, reads of a flagged byte as data read it; the watch bit reports the write; the
// due count comes when asked for, from another thread or before a Step.
TEST(Z80, DebuggerHooksWhileRunning) {
    struct Debugged : TestCore {
        using TestCore::TestCore;
        std::atomic<uint64_t> WatchBits[1024] = {};
        std::atomic<int> BreakFetches{0}, WatchWrites{0}, Dues{0};
        std::atomic<uint16_t> BrokenAt{0};
        bool BreakFetch(uint16_t a) override {
            ++BreakFetches;
            BrokenAt = a;
            RequestPause();
            return true;
        }
        void WatchWrite(uint16_t) override { ++WatchWrites; }
        uint64_t InstructionsDue() override { return ++Dues, ~uint64_t(0); }
    };
    // 0000: ld hl,1000h / 0003: ld a,(hl) / 0004: inc (hl) / 0005: jp 0003h
    Debugged core({0x21, 0x00, 0x10, 0x7E, 0x34, 0xC3, 0x03, 0x00});
    core.WatchBits[0x1000 >> 6] = uint64_t(1) << (0x1000 & 63);
    core.SetWatchBits(core.WatchBits);
    core.SetBreakFlag(0x1000, true);  // read and written as data, never fetched
    core.SetBreakFlag(0x1001, true);
    core.SetHooks(z80::kHookBreak | z80::kHookWatch | z80::kHookDue);
    std::thread cpu([&] { core.run(); });

    ASSERT_TRUE(WaitFor([&] { return core.Instructions() > 100000; }));
    EXPECT_EQ(core.BreakFetches, 0);
    EXPECT_GT(core.WatchWrites, 0);
    EXPECT_EQ(core.Dues, 0);  // nothing asked for it yet
    core.RequestDue();
    ASSERT_TRUE(WaitFor([&] { return core.Dues == 1; }));
    const uint64_t later = core.Instructions() + 1000;
    ASSERT_TRUE(WaitFor([&] { return core.Instructions() > later; }));  // and it goes on running

    core.SetBreakFlag(0x0004, true);
    ASSERT_TRUE(WaitFor([&] { return core.IsPaused(); }));
    EXPECT_EQ(core.BreakFetches, 1);
    EXPECT_EQ(core.BrokenAt, 0x0004);
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 0x0004);                           // before the inc (hl)
    EXPECT_EQ(uint8_t(core.GetReg(z80::Reg::AF) >> 8), core.Peek(0x1000));  // ld a,(hl) read the byte
    core.RequestEnd();
    cpu.join();

    core.SetBreakFlag(0x0004, false);
    core.RequestDue();
    core.Step();
    EXPECT_EQ(core.Dues, 2);
    EXPECT_EQ(core.GetReg(z80::Reg::PC), 0x0005);
}

TEST(Z80, PreliminaryExerciserPasses) {
    const auto program = ReadTestProgram("prelim.com");
    if (!program) SKIP_OR_FAIL_WITHOUT("prelim.com");
    CpmMachine machine(*program);
    std::string out = machine.RunToExit();
    EXPECT_NE(out.find("Preliminary tests complete"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

}  // namespace
