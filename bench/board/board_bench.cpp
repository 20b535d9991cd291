// kestrel-bench: how fast the board runs against a bare libz80ex loop, and what host CPU it needs when
// paced to its nominal clock.
//
// 1. Speed, unthrottled: one program (a RAM walk with a keypad scan write and read every ten
//    instructions) runs on a bare libz80ex context over flat 64 KB memory, and on the board through
//    mem_cell, the memory map and the ports, both by Step() on this thread and by run() on the CPU
//    thread. Every thread is pinned to one CPU; rates are per second of CPU time. The bare core,
//    Step() and run() run in turns of short slices, and the goals are on the medians of the rounds'
//    ratios: run() against the bare core, and the CPU thread's run under the debugger against plain
//    run() on one board.
// 2. Paced: the board runs its monitor, untouched (idle: scanning the keypad), at the nominal clock;
//    the clock achieved (T-states per second of wall time) and the process's CPU time over a few
//    seconds of wall time as a share of one core are reported. A pacer that sleeps too long saves host
//    CPU by running the board slow, so the goal asks for both: the nominal clock and little CPU.
//
// `kestrel-bench [PAIRS]` (101 rounds and pairs unless given) prints one line per figure and a verdict
// per goal; exits 1 when a goal is missed.
// `kestrel-bench --profile bare|step|plain|debugged [N]` runs one case alone for a profiler
// (bench/board/callgrind).
#include <pthread.h>
#include <sched.h>
#include <z80ex/z80ex.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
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

// The bare core over flat 64 KB memory holding the program; its state lives through all its slices.
class BareCore {
  public:
    BareCore() : flat_(new Flat) {
        std::copy(std::begin(kProgram), std::end(kProgram), flat_->Memory);
        cpu_ = z80ex_create(FlatRead, flat_.get(), FlatWrite, flat_.get(), PortRead, nullptr, PortWrite,
                            nullptr, IntRead, nullptr);
    }
    ~BareCore() { z80ex_destroy(cpu_); }
    BareCore(const BareCore&) = delete;
    BareCore& operator=(const BareCore&) = delete;
    Z80EX_CONTEXT* Cpu() { return cpu_; }

  private:
    std::unique_ptr<Flat> flat_;
    Z80EX_CONTEXT* cpu_ = nullptr;
};

// The CPU thread at normal priority, like this thread: at the lowest priority its time on a shared host
// would include refilling caches after every other process that preempts it.
KestrelSettings BenchBoard(bool cpuThread) {
    return {.MonitorImage = kProgram, .CpuThread = cpuThread, .LowestPriority = false, .TapeByteDelayMs = 0};
}

// Out of line, so that a profile can count it alone (bench/board/callgrind).
[[gnu::noinline]] void BoardSteps(CKestrelDoc& board, uint64_t instructions) {
    for (uint64_t n = 0; n < instructions; ++n) board.Step();
}

// Every thread of this process on one CPU, the one this thread runs on now: the bare loop and Step()
// run on this thread, run() on the board's CPU thread, and a shared host's CPUs are not alike (cache,
// frequency, what else runs there), so that two threads left to the scheduler compare two CPUs as much
// as two loops. Set before any board exists, so that the threads the boards start inherit it; only one
// of them computes at a time (this thread sleeps while the board runs, the board is paused while this
// thread steps). Returns the CPU, or -1 with the reason when the host does not allow it.
int PinToOneCpu(std::string& why) {
    const int cpu = sched_getcpu();
    if (cpu < 0) {
        why = std::string("sched_getcpu: ") + std::strerror(errno);
        return -1;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (const int err = pthread_setaffinity_np(pthread_self(), sizeof set, &set); err != 0) {
        why = std::string("pthread_setaffinity_np: ") + std::strerror(err);
        return -1;
    }
    return cpu;
}

// How many of this process's threads may run on `cpu` alone, and how many there are: a check that the
// boards' threads inherited the pinning.
std::pair<int, int> ThreadsOnCpu(int cpu) {
    int pinned = 0, all = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const pid_t tid = pid_t(std::strtol(task.path().filename().c_str(), nullptr, 10));
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(tid, sizeof set, &set) != 0) continue;  // the thread has ended
        ++all;
        if (CPU_COUNT(&set) == 1 && CPU_ISSET(cpu, &set)) ++pinned;
    }
    return {pinned, all};
}

struct CaseTimes {
    double Best = 0;        // the best slice, instructions per CPU second
    double Cpu = 0;         // CPU seconds, all slices together
    uint64_t Executed = 0;  // instructions, all slices together
    double Rate() const { return double(Executed) / Cpu; }
    double Add(uint64_t executed, double seconds) {
        const double rate = double(executed) / seconds;
        Best = std::max(Best, rate);
        Cpu += seconds;
        Executed += executed;
        return rate;
    }
};

// The median and quartiles of the pairs' ratios.
struct Spread {
    double Median = 0, Low = 0, High = 0;
};

Spread SpreadOf(std::vector<double> ratios) {
    std::sort(ratios.begin(), ratios.end());
    auto at = [&](double q) { return ratios[size_t(q * double(ratios.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.25), at(0.75)};
}

// One slice on this thread: `chunk` runs some instructions and returns how many, until `slice` of this
// thread's CPU time has passed.
template <class Chunk>
double ThisThreadSlice(std::chrono::milliseconds slice, CaseTimes& times, Chunk chunk) {
    const double limit = std::chrono::duration<double>(slice).count();
    uint64_t executed = 0;
    const double start = ThreadCpuSeconds();
    double seconds = 0;
    do {
        executed += chunk();
        seconds = ThreadCpuSeconds() - start;
    } while (seconds < limit);
    return times.Add(executed, seconds);
}

constexpr uint64_t kChunk = 200'000;  // instructions between two readings of the clock, some 2 ms: a reading
                                      // costs over a microsecond here, 2% of a chunk of 0.1 ms

double BareSlice(BareCore& bare, std::chrono::milliseconds slice, CaseTimes& times, uint64_t& tstates) {
    return ThisThreadSlice(slice, times, [&] {
        tstates += BareSteps(bare.Cpu(), kChunk);
        return kChunk;
    });
}

double StepSlice(CKestrelDoc& board, std::chrono::milliseconds slice, CaseTimes& times) {
    return ThisThreadSlice(slice, times, [&] {
        BoardSteps(board, kChunk);
        return kChunk;
    });
}

// One slice of the board's own CPU thread, unthrottled, counted from paused to paused: its instructions
// and the CPU time of the process's other threads (the board's CPU thread; the beep thread waits) are
// both read while the board stands still, so that this thread being preempted between two reads cannot
// skew a rate.
double RunSlice(CKestrelDoc& board, std::chrono::milliseconds slice, CaseTimes& times) {
    const uint64_t n0 = board.Instructions();
    const double cpu0 = OtherThreadsCpuSeconds();
    board.StartStop();
    std::this_thread::sleep_for(slice);
    board.StartStop();
    board.Debug().WaitUntilStopped(std::chrono::seconds(10));
    return times.Add(board.Instructions() - n0, OtherThreadsCpuSeconds() - cpu0);
}

// The bare core, Step() and run() in turns of short slices: a round runs one slice of each, in an order
// that rotates from round to round, so that no case always follows another; each round's ratios to the
// bare slice are the board's cost. All three keep their state through the rounds (one bare context, one
// board stepped from here, one board with its CPU thread).
struct CoreRates {
    CaseTimes Bare, Step, Run;
    Spread StepRatio, RunRatio;  // over the rounds, Step() / bare and run() / bare
    double TStatesPerInstruction = 0;
};

CoreRates CoreRatesInTurns(int rounds, std::chrono::milliseconds slice) {
    BareCore bare;
    CKestrelDoc stepped(BenchBoard(false));
    CKestrelDoc running(BenchBoard(true));
    CoreRates rates;
    uint64_t tstates = 0;
    std::vector<double> stepRatios, runRatios;
    for (int i = 0; i < rounds; ++i) {
        double b = 0, s = 0, r = 0;
        for (int k = 0; k < 3; ++k) {
            switch ((i + k) % 3) {
                case 0:
                    b = BareSlice(bare, slice, rates.Bare, tstates);
                    break;
                case 1:
                    s = StepSlice(stepped, slice, rates.Step);
                    break;
                default:
                    r = RunSlice(running, slice, rates.Run);
                    break;
            }
        }
        stepRatios.push_back(s / b);
        runRatios.push_back(r / b);
    }
    rates.StepRatio = SpreadOf(stepRatios);
    rates.RunRatio = SpreadOf(runRatios);
    rates.TStatesPerInstruction = double(tstates) / double(rates.Bare.Executed);
    return rates;
}

// The board's own CPU thread, unthrottled, plain and under the debugger as a student has it: ten
// breakpoints (none of them on the program's path), a watchpoint on a range it never writes, and the
// step-back history. One board runs in turns of a short slice, alternately without the debugger's
// setup and with it (made and taken down while the board is paused), so that the two halves of a pair
// run on the same thread under the same load on the shared host; the pair's ratio is the debugger's
// cost. Two boards, one for each case, are not alike on such a host when their threads land on
// different CPUs: two plain boards measured that way differed by up to half, where one board measured
// against itself keeps within 2% (quartiles).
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

struct ThreadRates {
    CaseTimes Plain;
    CaseTimes Debugged;
    Spread Ratio;  // over the pairs, debugged / plain
};

ThreadRates BoardThreadRates(int pairs, std::chrono::milliseconds slice) {
    CKestrelDoc board(BenchBoard(true));
    auto run = [&](bool debugging, CaseTimes& times) {
        if (debugging)
            DebugAsAStudent(board);
        else
            StopDebugging(board);
        return RunSlice(board, slice, times);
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
    rates.Ratio = SpreadOf(ratios);
    return rates;
}

// One case alone, for a profiler: "bare" runs BareSteps and "step" BoardSteps on this thread, "plain"
// and "debugged" run the board's run() on its CPU thread until at least `instructions` have executed. Prints
// the instructions executed, which a profile's count divides.
int ProfileOne(std::string_view which, uint64_t instructions) {
    if (which == "bare" || which == "step") {
        if (which == "bare") {
            BareCore bare;
            BareSteps(bare.Cpu(), instructions);
        } else {
            CKestrelDoc board(BenchBoard(false));
            BoardSteps(board, instructions);
        }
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
    int pairs = 101;
    if (argc > 1) {
        char* end = nullptr;
        const long n = std::strtol(argv[1], &end, 10);
        if (*argv[1] == '\0' || *end != '\0' || n < 1 || n > 100'000) {
            std::fprintf(stderr, "usage: kestrel-bench [PAIRS]  (PAIRS: 1 to 100000, not '%s')\n", argv[1]);
            return 2;
        }
        pairs = int(n);
    }
    const auto slice = std::chrono::milliseconds(20);

    std::string why;
    const int cpu = PinToOneCpu(why);
    if (cpu >= 0) {
        // A board made here shows that the threads a board starts inherit the pin.
        CKestrelDoc board(BenchBoard(true));
        const auto [pinned, all] = ThreadsOnCpu(cpu);
        std::printf("threads pinned to CPU %d: %d of %d with a board\n", cpu, pinned, all);
    } else
        std::printf("threads not pinned (%s): the figures compare threads on whichever CPUs they get\n",
                    why.c_str());

    const CoreRates core = CoreRatesInTurns(pairs, slice);
    const ThreadRates threadRates = BoardThreadRates(pairs, slice);
    const CaseTimes& plain = threadRates.Plain;
    const CaseTimes& debugged = threadRates.Debugged;
    std::printf("program: %zu bytes, %.2f T-states per instruction; %d rounds of %lld ms slices in turns\n",
                sizeof kProgram, core.TStatesPerInstruction, pairs, static_cast<long long>(slice.count()));
    auto line = [](const char* what, const CaseTimes& times) {
        std::printf("%-32s %6.1f M instructions per CPU second (best slice; all slices %.1f M in %.2f s)\n",
                    what, times.Best / 1e6, times.Rate() / 1e6, times.Cpu);
    };
    auto ratio = [](const char* what, const Spread& spread) {
        std::printf("%-32s %5.1f%% (median of the rounds' ratios, quartiles %.1f%% and %.1f%%)\n", what,
                    100 * spread.Median, 100 * spread.Low, 100 * spread.High);
    };
    line("bare libz80ex, flat memory:", core.Bare);
    line("board, step() on this thread:", core.Step);
    line("board, run() on its thread:", core.Run);
    ratio("  step() / bare:", core.StepRatio);
    ratio("  run() / bare:", core.RunRatio);
    line("board, run() plain:", plain);
    line("board, run() under the debugger:", debugged);
    ratio("  under the debugger / run():", threadRates.Ratio);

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
    bool speedMet = core.RunRatio.Median >= kSpeedGoal;
    bool debugMet = threadRates.Ratio.Median >= kDebugGoal;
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
