// kestrel-bench: how fast the board runs against a bare libz80ex loop, and what host CPU it needs when
// paced to its nominal clock.
//
// 1. Speed, unthrottled: one program (a RAM walk with a keypad scan write and read every ten
//    instructions) runs on a bare libz80ex context over flat 64 KB memory, and on the board through
//    mem_cell, the memory map and the ports, both by Step() on this thread and by run() on the CPU
//    thread. Rates are per second of CPU time; rounds alternate; the best of each is kept. The CPU
//    thread's run, plain and under the debugger, in turns of short slices on one board; the debugger's
//    goal is on the median of the pairs' ratios.
// 2. Paced: the board runs its monitor, untouched (idle: scanning the keypad), at the nominal clock;
//    the clock achieved (T-states per second of wall time) and the process's CPU time over a few
//    seconds of wall time as a share of one core are reported. A pacer that sleeps too long saves host
//    CPU by running the board slow, so the goal asks for both: the nominal clock and little CPU.
//
// Prints one line per figure and a verdict per goal; exits 1 when a goal is missed.
// `kestrel-bench --profile bare|step|plain|debugged [N]` runs one case alone for a profiler
// (bench/board/callgrind).
#include <z80ex/z80ex.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <thread>
#include <vector>

#include "debugger.h"
#include "kestreldoc.h"
#include "monitor_rom.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestrel::CKestrelDoc;
using kestrel::KestrelSettings;
using kestrel::MonitorRom;

constexpr uint32_t kNominalClockHz = 2'000'000;  // the board's 8080-family CPU at 2 MHz
constexpr double kSpeedGoal = 0.80;              // the board keeps 80% of the bare core's speed
constexpr double kDebugGoal = 0.90;              // and under the debugger, 90% of its own speed
constexpr double kPacedCpuGoal = 0.05;           // under 5% of one core when paced
constexpr double kPacedClockTolerance = 0.02;    // and the clock achieved within 2% of the nominal

// 0000: lxi sp,83F0h
// 0003: lxi h,8000h          loop
// 0006: mvi b,0
// 0008: mov a,m / inr a / mov m,a / inx h    inner: walk RAM
// 000C: mov a,h / ani 83h / mov h,a          stay within 8000-83FF
// 0010: mvi a,0EFh / out 0FAh / in 0F8h      a keypad scan of row 0
// 0016: dcr b / jnz inner / jmp loop
const uint8_t kProgram[] = {0x31, 0xF0, 0x83, 0x21, 0x00, 0x80, 0x06, 0x00, 0x7E, 0x3C,
                            0x77, 0x23, 0x7C, 0xE6, 0x83, 0x67, 0x3E, 0xEF, 0xD3, 0xFA,
                            0xDB, 0xF8, 0x05, 0xC2, 0x08, 0x00, 0xC3, 0x03, 0x00};

struct Flat {
    uint8_t Memory[0x10000] = {};
};

uint8_t FlatRead(Z80EX_CONTEXT*, Z80EX_WORD a, int, void* m) {
    return static_cast<Flat*>(m)->Memory[a];
}
void FlatWrite(Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void* m) {
    static_cast<Flat*>(m)->Memory[a] = v;
}
uint8_t PortRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xFF;
}
void PortWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
uint8_t IntRead(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

double CpuSeconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Rates are per second of CPU time, not wall time: the host is shared, and the board's CPU thread runs
// at the lowest priority, so wall time would measure the other work on the host.
double ThreadCpuSeconds() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double ProcessCpuSeconds() {
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
// The CPU time of this process's other threads: the boards' CPU threads (their beep threads are idle).
double OtherThreadsCpuSeconds() {
    return ProcessCpuSeconds() - ThreadCpuSeconds();
}

// The bare core's loop, whole instructions; returns their T-states. Out of line, so that a profile can
// count it alone (bench/board/callgrind).
[[gnu::noinline]] uint64_t BareSteps(Z80EX_CONTEXT* cpu, uint64_t instructions) {
    uint64_t tstates = 0;
    for (uint64_t n = 0; n < instructions; ++n) {
        do tstates += uint64_t(z80ex_step(cpu));
        while (z80ex_last_op_type(cpu) != 0);
    }
    return tstates;
}

// Instructions per second of the bare core; tstatesPerInstruction receives the program's average.
double BareRate(uint64_t instructions, double& tstatesPerInstruction) {
    auto* flat = new Flat;
    std::copy(std::begin(kProgram), std::end(kProgram), flat->Memory);
    Z80EX_CONTEXT* cpu = z80ex_create(FlatRead, flat, FlatWrite, flat, PortRead, nullptr, PortWrite, nullptr,
                                      IntRead, nullptr);
    double start = ThreadCpuSeconds();
    const uint64_t tstates = BareSteps(cpu, instructions);
    double seconds = ThreadCpuSeconds() - start;
    z80ex_destroy(cpu);
    delete flat;
    tstatesPerInstruction = double(tstates) / double(instructions);
    return double(instructions) / seconds;
}

// The CPU thread at normal priority, like this thread: at the lowest priority its time on a shared host
// would include refilling caches after every other process that preempts it.
KestrelSettings BenchBoard(bool cpuThread) {
    return {.MonitorImage = kProgram, .CpuThread = cpuThread, .LowestPriority = false, .TapeByteDelayMs = 0};
}

// Out of line, so that a profile can count it alone (bench/board/callgrind).
[[gnu::noinline]] void BoardSteps(CKestrelDoc& board, uint64_t instructions) {
    for (uint64_t n = 0; n < instructions; ++n) board.Step();
}

double BoardStepRate(uint64_t instructions) {
    CKestrelDoc board(BenchBoard(false));
    double start = ThreadCpuSeconds();
    BoardSteps(board, instructions);
    return double(instructions) / (ThreadCpuSeconds() - start);
}

// The board's own CPU thread, unthrottled, plain and under the debugger as a student has it: ten
// breakpoints (none of them on the program's path), a watchpoint on a range it never writes, and the
// step-back history. One board runs in turns of a short slice, alternately without the debugger's
// setup and with it (made and taken down while the board is paused), so that the two halves of a pair
// run on the same thread, most likely on the same CPU, under the same load on the shared host; the
// pair's ratio is the debugger's cost. Two boards, one for each case, are not alike on such a host:
// their threads land on different CPUs, and two plain boards measured that way differed by up to half,
// where one board measured against itself keeps within 2% (quartiles).
// A slice is counted from paused to paused: its instructions and the CPU time of the process's other
// threads (the board's CPU thread; the beep thread waits) are both read while the board stands still,
// so that this thread being preempted between two reads cannot skew a rate.
void DebugAsAStudent(CKestrelDoc& board) {
    kestrel::Debugger& debug = board.Debug();
    for (uint16_t a = 0x0100; a < 0x0100 + 10 * 0x10; a += 0x10) debug.AddBreakpoint(a);
    debug.AddWatchpoint({0x0200, 0x02FF});
    debug.SetHistoryEnabled(true);
}

void StopDebugging(CKestrelDoc& board) {
    kestrel::Debugger& debug = board.Debug();
    debug.ClearBreakpoints();
    debug.ClearWatchpoints();
    debug.SetHistoryEnabled(false);
}

struct CaseTimes {
    double Best = 0;        // the best slice, instructions per CPU second
    double Cpu = 0;         // CPU seconds, all slices together
    uint64_t Executed = 0;  // instructions, all slices together
    double Rate() const { return double(Executed) / Cpu; }
};

struct ThreadRates {
    CaseTimes Plain;
    CaseTimes Debugged;
    double Ratio = 0;                          // median over the pairs of debugged / plain
    double LowQuartile = 0, HighQuartile = 0;  // of the pairs' ratios
};

ThreadRates BoardThreadRates(int pairs, std::chrono::milliseconds slice) {
    CKestrelDoc board(BenchBoard(true));
    auto run = [&](bool debugging, CaseTimes& times) {
        if (debugging)
            DebugAsAStudent(board);
        else
            StopDebugging(board);
        const uint64_t n0 = board.Instructions();
        const double cpu0 = OtherThreadsCpuSeconds();
        board.StartStop();
        std::this_thread::sleep_for(slice);
        board.StartStop();
        board.Debug().WaitUntilStopped(std::chrono::seconds(10));
        const double seconds = OtherThreadsCpuSeconds() - cpu0;
        const uint64_t executed = board.Instructions() - n0;
        const double rate = double(executed) / seconds;
        times.Best = std::max(times.Best, rate);
        times.Cpu += seconds;
        times.Executed += executed;
        return rate;
    };
    ThreadRates rates;
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        // The order alternates too, so that neither case always follows the other.
        double p = 0, d = 0;
        if (i % 2 == 0) {
            p = run(false, rates.Plain);
            d = run(true, rates.Debugged);
        } else {
            d = run(true, rates.Debugged);
            p = run(false, rates.Plain);
        }
        ratios.push_back(d / p);
    }
    std::sort(ratios.begin(), ratios.end());
    auto at = [&](double q) { return ratios[size_t(q * double(ratios.size() - 1) + 0.5)]; };
    rates.Ratio = at(0.5);
    rates.LowQuartile = at(0.25);
    rates.HighQuartile = at(0.75);
    return rates;
}

// One case alone, for a profiler: "bare" runs BareSteps and "step" BoardSteps on this thread, "plain"
// and "debugged" run the board's run() on its CPU thread until at least `instructions` have executed. Prints
// the instructions executed, which a profile's count divides.
int ProfileOne(std::string_view which, uint64_t instructions) {
    if (which == "bare" || which == "step") {
        double tpi = 0;
        if (which == "bare")
            BareRate(instructions, tpi);
        else
            BoardStepRate(instructions);
        std::printf("instructions: %llu\n", static_cast<unsigned long long>(instructions));
        return 0;
    }
    if (which != "plain" && which != "debugged") {
        std::fprintf(stderr, "kestrel-bench: --profile takes bare, step, plain or debugged, not '%.*s'\n",
                     int(which.size()), which.data());
        return 2;
    }
    CKestrelDoc board(BenchBoard(true));
    if (which == "debugged") DebugAsAStudent(board);
    board.StartStop();
    while (board.Instructions() < instructions) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    board.StartStop();
    board.Debug().WaitUntilStopped(std::chrono::seconds(10));
    std::printf("instructions: %llu\n", static_cast<unsigned long long>(board.Instructions()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--profile") {
        if (argc < 3) {
            std::fprintf(stderr, "usage: kestrel-bench --profile bare|step|plain|debugged [INSTRUCTIONS]\n");
            return 2;
        }
        return ProfileOne(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 3'000'000);
    }
    const uint64_t instructions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 30'000'000;
    const int rounds = 5;

    double bare = 0, step = 0, tpi = 0;
    for (int r = 0; r < rounds; ++r) {
        bare = std::max(bare, BareRate(instructions, tpi));
        step = std::max(step, BoardStepRate(instructions));
    }
    const int pairs = 101;
    const auto slice = std::chrono::milliseconds(20);
    const ThreadRates threadRates = BoardThreadRates(pairs, slice);
    const CaseTimes& plain = threadRates.Plain;
    const CaseTimes& debugged = threadRates.Debugged;
    const double thread = plain.Best;
    std::printf("program: %zu bytes, %.2f T-states per instruction, %llu instructions a round, best of %d\n",
                sizeof kProgram, tpi, static_cast<unsigned long long>(instructions), rounds);
    std::printf("bare libz80ex, flat memory:   %7.1f M instructions per CPU second\n", bare / 1e6);
    std::printf("board, step() on this thread: %7.1f M instructions per CPU second (%.0f%% of bare)\n",
                step / 1e6, 100 * step / bare);
    std::printf("board, run() on its thread:   %7.1f M instructions per CPU second (%.0f%% of bare)\n",
                thread / 1e6, 100 * thread / bare);
    std::printf(
        "board, run() under the debugger: %7.1f M instructions per CPU second (%.0f%% of bare; %.1f%% of "
        "run(), the median of %d pairs of %lld ms slices run in turns, quartiles %.1f%% and %.1f%%)\n",
        debugged.Best / 1e6, 100 * debugged.Best / bare, 100 * threadRates.Ratio, pairs,
        static_cast<long long>(slice.count()), 100 * threadRates.LowQuartile, 100 * threadRates.HighQuartile);
    std::printf(
        "processor time of those slices: plain %.2f s for %.0f M instructions (%.1f M a second), under "
        "the debugger %.2f s for %.0f M (%.1f M a second, %.1f%%)\n",
        plain.Cpu, double(plain.Executed) / 1e6, plain.Rate() / 1e6, debugged.Cpu,
        double(debugged.Executed) / 1e6, debugged.Rate() / 1e6, 100 * debugged.Rate() / plain.Rate());

    // The monitor idling at the nominal clock.
    const auto span = std::chrono::seconds(3);
    double cpuShare, achievedHz;
    {
        CKestrelDoc board({.MonitorImage = MonitorRom(), .ClockHz = kNominalClockHz});
        board.StartStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double cpu0 = ProcessCpuSeconds();
        uint64_t t0 = board.TStates();
        auto start = Clock::now();
        std::this_thread::sleep_for(span);
        double cpu1 = ProcessCpuSeconds();
        uint64_t t1 = board.TStates();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpuShare = (cpu1 - cpu0) / seconds;
        achievedHz = double(t1 - t0) / seconds;
    }
    std::printf("monitor idle, paced at %.1f MHz: %.3f MHz achieved, host CPU %.2f%% of one core\n",
                kNominalClockHz / 1e6, achievedHz / 1e6, 100 * cpuShare);

    // The goal is on the board's own path, run() on its CPU thread; Step() (one call per instruction
    // from outside, as kestrel-cli drives the board) is shown for comparison.
    bool speedMet = thread >= kSpeedGoal * bare;
    bool debugMet = threadRates.Ratio >= kDebugGoal;
    bool clockMet = std::abs(achievedHz - kNominalClockHz) <= kPacedClockTolerance * kNominalClockHz;
    bool pacedMet = cpuShare < kPacedCpuGoal;
    std::printf("goal: board run() >= %.0f%% of bare unthrottled: %s\n", 100 * kSpeedGoal,
                speedMet ? "met" : "MISSED");
    std::printf(
        "goal: under the debugger (10 breakpoints, a watchpoint, step-back history) >= %.0f%% of "
        "board run(): %s\n",
        100 * kDebugGoal, debugMet ? "met" : "MISSED");
    std::printf("goal: paced clock %.1f MHz within %.0f%%: %s\n", kNominalClockHz / 1e6,
                100 * kPacedClockTolerance, clockMet ? "met" : "MISSED");
    std::printf("goal: paced host CPU < %.0f%% of one core: %s\n", 100 * kPacedCpuGoal,
                pacedMet ? "met" : "MISSED");
    return speedMet && debugMet && clockMet && pacedMet ? 0 : 1;
}
