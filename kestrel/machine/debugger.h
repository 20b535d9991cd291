// Debugger: the board's CPU under a debugger. Pause and continue between instructions, single step, step
// over, step out, run to an address, breakpoints, watchpoints on written address ranges, every register
// read and written while paused, and step back over the last instructions.
//
// Every board has one (`CKestrelDoc::Debug()`); it costs nothing until a breakpoint, a watchpoint, the
// step-back history or a command that runs to a condition needs the CPU's hooks, and it gives them back
// when none is left.
//
//     kestrel::CKestrelDoc board({.MonitorImage = MonitorRom()});
//     kestrel::Debugger& debug = board.Debug();
//     debug.SetStopHandler([&](const kestrel::StopReason&) { /* CPU thread: hand over to the UI */ });
//     debug.AddBreakpoint(0x8010);
//     debug.SetHistoryEnabled(true);
//     board.StartStop();                      // runs until the breakpoint
//     debug.WaitUntilStopped(std::chrono::seconds(1));
//     kestrel::CpuRegisters r = debug.Registers();
//     r.SetA(0x42);
//     debug.SetRegisters(r);
//     debug.StepOver();                       // a CALL runs whole, then the CPU stops again
//     debug.StepBack();                       // and the instruction is undone
//     debug.Continue();
//
// Run state. The board's own switch (`CKestrelDoc::StartStop`) starts and stops the board: stopped, the
// display is dark and keys act at once. While the board runs, the debugger may hold the CPU between two
// instructions ("paused"): the display, the keypad rows, the person's key strokes and the tape stay exactly
// as they were, and no board time passes. A command on a stopped board first starts it held (as the
// switch would, but paused), so that a student can step from where the CPU stands. `StartStop` on a held
// board stops it; starting it again runs freely.
//
// Threads. The commands, breakpoints, watchpoints, registers and the stop queries are called on one
// controlling thread (the user-interface thread, or the command line's only thread). With a CPU thread the
// commands return at once and the CPU thread carries them out; the stop handler is then called on the CPU
// thread, after the CPU has paused (the window marshals it with a queued call), and `Revision()` may be
// polled instead from any thread. Registers and memory marks are read only while `IsPaused()`.
// Without a CPU thread (`KestrelSettings::CpuThread` false: the command line, deterministic tests) the
// commands only arm what is to run; `Execute` runs it on the calling thread and calls the stop handler
// there before it returns.
//
// Step back. With the history on, the debugger keeps a copy of the board's state every 8192
// instructions and the keypad bytes the CPU read in between, and undoes an instruction by going back to the
// copy before it and running forward again with the same keypad bytes, the tape output held. At least
// `kHistoryDepth` instructions since the history was switched on or last cleared can be undone; a
// register or memory change from outside (an edit, a RESET) becomes a point of the history, so stepping
// back passes it exactly. The tape recorder and the keypad are not rewound, nor the instruction count.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

class CKestrelDoc;

// Every register of the CPU, the 8080's and the Z80's, as one value.
struct CpuRegisters {
    uint16_t PC = 0;
    uint16_t SP = 0;
    uint16_t AF = 0;
    uint16_t BC = 0;
    uint16_t DE = 0;
    uint16_t HL = 0;
    uint16_t IX = 0;
    uint16_t IY = 0;
    uint16_t AltAF = 0;  // AF'
    uint16_t AltBC = 0;  // BC'
    uint16_t AltDE = 0;  // DE'
    uint16_t AltHL = 0;  // HL'
    uint8_t I = 0;
    uint8_t R = 0;  // all eight bits as LD A,R reads them
    uint8_t IM = 0;
    bool IFF1 = false;
    bool IFF2 = false;

    // The 8080's names for the bytes.
    uint8_t A() const { return uint8_t(AF >> 8); }
    uint8_t F() const { return uint8_t(AF); }
    uint8_t B() const { return uint8_t(BC >> 8); }
    uint8_t C() const { return uint8_t(BC); }
    uint8_t D() const { return uint8_t(DE >> 8); }
    uint8_t E() const { return uint8_t(DE); }
    uint8_t H() const { return uint8_t(HL >> 8); }
    uint8_t L() const { return uint8_t(HL); }
    void SetA(uint8_t v) { AF = uint16_t((AF & 0x00FF) | (v << 8)); }
    void SetF(uint8_t v) { AF = uint16_t((AF & 0xFF00) | v); }
    void SetB(uint8_t v) { BC = uint16_t((BC & 0x00FF) | (v << 8)); }
    void SetC(uint8_t v) { BC = uint16_t((BC & 0xFF00) | v); }
    void SetD(uint8_t v) { DE = uint16_t((DE & 0x00FF) | (v << 8)); }
    void SetE(uint8_t v) { DE = uint16_t((DE & 0xFF00) | v); }
    void SetH(uint8_t v) { HL = uint16_t((HL & 0x00FF) | (v << 8)); }
    void SetL(uint8_t v) { HL = uint16_t((HL & 0xFF00) | v); }

    // The flag bits of F (8080 names: S Z AC P CY; the Z80's undocumented bits 5 and 3, and N).
    static constexpr uint8_t kFlagS = 0x80;
    static constexpr uint8_t kFlagZ = 0x40;
    static constexpr uint8_t kFlagY = 0x20;
    static constexpr uint8_t kFlagH = 0x10;  // AC
    static constexpr uint8_t kFlagX = 0x08;
    static constexpr uint8_t kFlagP = 0x04;
    static constexpr uint8_t kFlagN = 0x02;
    static constexpr uint8_t kFlagC = 0x01;  // CY
    bool Flag(uint8_t bit) const { return (AF & bit) != 0; }

    bool operator==(const CpuRegisters&) const = default;
};

// Why the CPU stopped last.
enum class StopKind {
    None,         // it has not stopped under the debugger yet
    Breakpoint,   // before the instruction at Address, a breakpoint
    Watchpoint,   // after an instruction that wrote into a watched range; Address: the byte written
    StepDone,     // a step, step over, step out or run to reached its end; Address: PC
    Paused,       // Pause(), or the board's switch; Address: PC
    SteppedBack,  // StepBack() undid an instruction; Address: PC
    Limit,        // Execute's count ran out (no CPU thread); Address: PC
};

struct StopReason {
    StopKind Kind = StopKind::None;
    uint16_t Address = 0;
    uint16_t PC = 0;            // where the CPU stands
    uint64_t Instructions = 0;  // executed since the command (or Execute) that ended here
};

// A watched address range, both ends included.
struct Watchpoint {
    uint16_t First = 0;
    uint16_t Last = 0;
    bool operator==(const Watchpoint&) const = default;
};

class Debugger {
  public:
    // Instructions that can at least be undone once the history has recorded them.
    static constexpr uint64_t kHistoryDepth = 100000;

    // Made by the board; the board keeps it as long as it lives.
    explicit Debugger(CKestrelDoc& board);
    ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // ---- commands (controlling thread) ----
    void Pause();     // "Anhalten": hold the CPU before its next instruction (StopKind::Paused)
    void Continue();  // "Weiter": run freely; from a breakpoint the instruction there executes first
    void StepInto();  // "Einzelschritt": one instruction
    // "Prozedurschritt": a CALL, a conditional call that is taken, or an RST runs until the instruction
    // after it is reached with the stack pointer as it was before the call (or a breakpoint or watchpoint
    // inside stops it first); any other instruction is one step.
    void StepOver();
    // "Ausführen bis Rücksprung": run until a return (RET, a conditional return taken, RETI, RETN) takes
    // the stack pointer above where it stands now, i.e. the current routine returns to its caller.
    void StepOut();
    void RunTo(uint16_t address);  // "Ausführen bis hier": run until PC is `address` (or a stop before)
    // "Schritt zurück": undo the last instruction (registers and memory as before it). False, and nothing
    // changes, when there is none to undo or the CPU is not paused.
    bool StepBack();
    uint64_t UndoableSteps() const;  // how many StepBack calls can succeed now

    // Without a CPU thread: runs what the last command armed (Continue when none) on the calling thread
    // for at most `limit` instructions, stopping at breakpoints and watchpoints; calls the stop handler and
    // returns the reason (StopKind::Limit when the count ran out).
    StopReason Execute(uint64_t limit);

    // ---- where the CPU stands ----
    // Paused under the debugger (the board runs, the CPU is held between instructions and may be
    // inspected). Any thread.
    bool IsPaused() const;
    // The last command was one instruction (a single step, or a step over an instruction that is no
    // call) and the board runs: the step is under way on the CPU thread or has stopped. The next command
    // waits for that stop instead of being lost (a key held down repeats faster than a step may take to
    // come back). Controlling thread.
    bool IsStepping() const;
    // Counts the stops; increases by one each time the CPU has stopped (after the stop is complete).
    // Any thread.
    uint64_t Revision() const { return revision_.load(std::memory_order_acquire); }
    StopReason LastStop() const;
    // Called after each stop: on the CPU thread with one, else on the thread that ran Execute or StepBack.
    // Keep it short; it must not call the debugger's commands (queue a call to the UI thread instead).
    void SetStopHandler(std::function<void(const StopReason&)> handler);
    // With a CPU thread: waits until the CPU is paused under the debugger; false on timeout.
    bool WaitUntilStopped(std::chrono::milliseconds timeout) const;

    // ---- registers (while paused, or on a board without a CPU thread) ----
    CpuRegisters Registers() const;
    CpuRegisters RegistersAtPreviousStop() const;      // for marking what changed
    bool SetRegisters(const CpuRegisters& registers);  // false when the CPU is running

    // ---- memory marks (while paused) ----
    // Whether the byte at `address` changed between the previous stop and the last one.
    bool MemoryChanged(uint16_t address) const;

    // ---- breakpoints: before the instruction at the address executes ----
    void AddBreakpoint(uint16_t address);
    void RemoveBreakpoint(uint16_t address);
    bool ToggleBreakpoint(uint16_t address);  // true: it is set now
    bool HasBreakpoint(uint16_t address) const;
    std::vector<uint16_t> Breakpoints() const;  // ascending
    void ClearBreakpoints();

    // ---- watchpoints: after an instruction that writes into the range ----
    void AddWatchpoint(Watchpoint range);
    void RemoveWatchpoint(Watchpoint range);
    std::vector<Watchpoint> Watchpoints() const;
    void ClearWatchpoints();

    // ---- step-back history ----
    void SetHistoryEnabled(bool on);  // off: the history is dropped
    bool HistoryEnabled() const;

  private:
    friend class CKestrelDoc;
    struct State;  // everything else, kept in debugger.cpp

    // The core's side (CPU thread, or the thread of Execute).
    int BeforeInstruction();  // 0: run the instruction; -1: stop before it
    bool PlanDone(uint16_t pc);
    void Writing(uint16_t address);
    bool BreakHit(uint16_t address);
    void WatchHit(uint16_t address);
    uint64_t Due();
    uint64_t Pos() const;
    void Stopped();  // the core has paused: publish the stop
    void Publish(const StopReason& reason);
    void SwitchHistory(bool on);
    void TakeSnapshot();
    // The controlling thread's.
    bool WaitHeld();
    unsigned DesiredHooks() const;
    void Arm(int plan, uint16_t target);
    void Command(int plan, uint16_t target);
    void BeforeStart();  // the board's switch starts the CPU
    void UpdateWatchBits();

    CKestrelDoc& board_;
    std::unique_ptr<State> state_;
    std::atomic<uint64_t> revision_{0};
};

}  // namespace kestrel
