// Debugger: stop conditions checked before each instruction on the core's thread, the stops published
// to the controlling thread, and step back by copies of the board taken every few thousand instructions
// and a record of the keypad bytes read in between.
#include "debugger.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "kestreldoc.h"

namespace kestrel {

namespace {

using Reg = z80cpu::z80::Reg;

// Instructions between two copies of the board: a copy costs about as much as a few hundred
// instructions, so this keeps the history's share of the running time small, and a step back runs at
// most this many instructions again.
constexpr uint64_t kSnapshotInterval = 8192;
// Enough copies for the history's depth with room for copies taken at outside changes.
constexpr size_t kSnapshotSlots = Debugger::kHistoryDepth / kSnapshotInterval + 16;
constexpr size_t kCells = CKestrelDoc::kRomSize + CKestrelDoc::kEepromSize + CKestrelDoc::kRamSize;
constexpr int kRegCount = int(Reg::IFF2) + 1;
// How long a command waits for a single step under way to stop (a CPU thread at the lowest priority on
// a busy host); after that the command is dropped rather than blocking the window.
constexpr std::chrono::milliseconds kStepWait{2000};

// The registers as the core keeps them (R and its bit 7 apart), for restoring exactly.
using RawRegisters = std::array<uint16_t, kRegCount>;

struct Snapshot {
    uint64_t Pos = 0;       // instructions of the history before it
    uint64_t LogIndex = 0;  // keypad bytes read before it
    RawRegisters Regs{};
    int PortCLatch = 0;
    std::array<uint8_t, kCells> Memory{};
};

enum class Plan { Free, Steps, Over, Out, RunTo };

bool IsCallLike(uint8_t op) {
    return op == 0xCD || (op & 0xC7) == 0xC4 || (op & 0xC7) == 0xC7;  // CALL, Ccc, RST
}

}  // namespace

struct Debugger::State {
    // ---- shared: written on the controlling thread, read on the core's ----
    std::array<std::atomic<uint64_t>, 1024> WatchBits{};
    std::atomic<bool> HistoryWanted{false};
    std::atomic<bool> Executing{false};  // the CPU thread runs a command or runs freely

    // ---- controlling thread ----
    std::set<uint16_t> BreakSet;
    std::vector<Watchpoint> WatchList;
    Plan ArmedPlan = Plan::Free;  // what the last command asked for (the hooks it needs)
    bool Armed = false;           // without a CPU thread: a command waits for Execute

    // ---- the core's (or, while it is paused, the controlling thread's) ----
    Plan CurrentPlan = Plan::Free;
    uint64_t StartCount = 0;  // Instructions() when the command came
    uint16_t StartPc = 0;
    uint64_t Limit = std::numeric_limits<uint64_t>::max();
    uint16_t Sp0 = 0;       // SP when the command came
    uint16_t Next = 0;      // step over: the instruction after the call
    uint16_t Target = 0;    // run to
    bool OverCall = false;  // step over: the instruction is a call
    bool OverEntered = false;
    bool LastWasReturn = false;  // step out: the instruction executed last was a return
    StopReason Pending;
    bool HasPending = false;
    bool Active = false;  // breakpoints and watchpoints act: with a CPU thread always, else in Execute

    bool History = false;
    uint64_t PosBase = 0;  // Instructions() less the history's position (instructions it has seen)
    uint64_t SeenRequests = 0;
    uint64_t SeenWrites = 0;
    std::vector<Snapshot> Ring = std::vector<Snapshot>(kSnapshotSlots);
    size_t First = 0;  // oldest copy
    size_t Count = 0;
    // The keypad bytes read, from LogBase on: Log[0, LogLength). The buffer grows out of line
    // (GrowLog), so that recording a byte is a compare and a store.
    std::vector<uint8_t> Log;
    size_t LogLength = 0;
    uint64_t LogBase = 0;
    uint64_t ReplayIndex = 0;

    // The stretch last run again by a step back: the registers before each instruction, the keypad
    // bytes read before it and the bytes it wrote with their old values, so that the next steps back
    // within it are immediate.
    struct Stretch {
        bool Valid = false;
        uint64_t Start = 0;  // history position of its first instruction
        std::vector<RawRegisters> Regs;
        std::vector<uint64_t> LogIndex;
        std::vector<size_t> WriteStart;
        std::vector<std::pair<uint16_t, uint8_t>> Writes;
        uint64_t End() const { return Start + Regs.size(); }
        void Clear(uint64_t start) {
            Valid = true;
            Start = start;
            Regs.clear();
            LogIndex.clear();
            WriteStart.clear();
            Writes.clear();
        }
    } Cache;

    // ---- published at each stop, under StopMutex ----
    mutable std::mutex StopMutex;
    std::condition_variable StopSignal;
    StopReason Last;
    CpuRegisters Current;
    CpuRegisters Previous;
    std::array<uint8_t, kCells> StopMemory{};
    std::array<bool, kCells> Changed{};
    bool HaveStopMemory = false;
    std::function<void(const StopReason&)> Handler;
};

namespace {

RawRegisters ReadRaw(const CKestrelDoc& board) {
    RawRegisters r;
    for (int i = 0; i < kRegCount; ++i) r[size_t(i)] = board.GetReg(Reg(i));
    return r;
}

void WriteRaw(CKestrelDoc& board, const RawRegisters& r) {
    for (int i = 0; i < kRegCount; ++i) board.SetReg(Reg(i), r[size_t(i)]);
}

CpuRegisters FromRaw(const RawRegisters& raw) {
    auto at = [&](Reg r) { return raw[size_t(r)]; };
    CpuRegisters r;
    r.PC = at(Reg::PC);
    r.SP = at(Reg::SP);
    r.AF = at(Reg::AF);
    r.BC = at(Reg::BC);
    r.DE = at(Reg::DE);
    r.HL = at(Reg::HL);
    r.IX = at(Reg::IX);
    r.IY = at(Reg::IY);
    r.AltAF = at(Reg::AltAF);
    r.AltBC = at(Reg::AltBC);
    r.AltDE = at(Reg::AltDE);
    r.AltHL = at(Reg::AltHL);
    r.I = uint8_t(at(Reg::I));
    r.R = uint8_t((at(Reg::R) & 0x7F) | (at(Reg::R7) & 0x80));
    r.IM = uint8_t(at(Reg::IM));
    r.IFF1 = at(Reg::IFF1) != 0;
    r.IFF2 = at(Reg::IFF2) != 0;
    return r;
}

void WriteRegisters(CKestrelDoc& board, const CpuRegisters& r) {
    board.SetReg(Reg::PC, r.PC);
    board.SetReg(Reg::SP, r.SP);
    board.SetReg(Reg::AF, r.AF);
    board.SetReg(Reg::BC, r.BC);
    board.SetReg(Reg::DE, r.DE);
    board.SetReg(Reg::HL, r.HL);
    board.SetReg(Reg::IX, r.IX);
    board.SetReg(Reg::IY, r.IY);
    board.SetReg(Reg::AltAF, r.AltAF);
    board.SetReg(Reg::AltBC, r.AltBC);
    board.SetReg(Reg::AltDE, r.AltDE);
    board.SetReg(Reg::AltHL, r.AltHL);
    board.SetReg(Reg::I, r.I);
    board.SetReg(Reg::R, r.R);
    board.SetReg(Reg::R7, r.R & 0x80);
    board.SetReg(Reg::IM, r.IM);
    board.SetReg(Reg::IFF1, r.IFF1);
    board.SetReg(Reg::IFF2, r.IFF2);
}

[[gnu::noinline]] void GrowLog(std::vector<uint8_t>& log) {
    log.resize(std::max<size_t>(4096, 2 * log.size()));
}

// The board's cells as the core's thread reads them while other threads may write (relaxed, a byte at a
// time), eight to an iteration: with the pointers in registers this is about two host instructions a
// byte.
void CopyCells(const uint8_t* from, uint8_t* to) {
    static_assert(kCells % 8 == 0);
    for (size_t i = 0; i < kCells; i += 8) {
#pragma GCC unroll 8
        for (size_t j = 0; j < 8; ++j) to[i + j] = z80cpu::z80::ReadCell(from + i + j);
    }
}

}  // namespace

Debugger::Debugger(CKestrelDoc& board) : board_(board), state_(std::make_unique<State>()) {
    board_.SetWatchBits(state_->WatchBits.data());
    state_->Executing.store(board.HasCpuThread(), std::memory_order_relaxed);
    state_->Active = board.HasCpuThread();
}
Debugger::~Debugger() = default;

// ---- the core's side ----

// Called before each instruction while the hooks are on (run's nextstep, or Execute): 0 lets the
// instruction run, -1 stops before it (the reason waits in Pending for the pause).
int CKestrelDoc::nextstep() {
    return debugger_->BeforeInstruction();
}

int CKestrelDoc::busack() {
    debugger_->Stopped();
    return 0;
}

void CKestrelDoc::MemoryWriting(uint16_t address) {
    debugger_->Writing(address);
}

uint8_t CKestrelDoc::DebugPortIn(uint16_t port) {
    Debugger::State& s = *debugger_->state_;
    if (portMode_ == PortMode::Replay) {
        const uint64_t i = s.ReplayIndex++;
        return i - s.LogBase < s.LogLength ? s.Log[size_t(i - s.LogBase)] : 0xFF;
    }
    const uint8_t value = LivePortIn(port);
    if (s.LogLength == s.Log.size()) [[unlikely]]
        GrowLog(s.Log);
    s.Log[s.LogLength++] = value;
    return value;
}

bool CKestrelDoc::BreakFetch(uint16_t address) {
    return debugger_->BreakHit(address);
}

void CKestrelDoc::WatchWrite(uint16_t address) {
    debugger_->WatchHit(address);
}

uint64_t CKestrelDoc::InstructionsDue() {
    return debugger_->Due();
}

// Before each instruction while a command runs to a condition (run's nextstep), and in Execute.
int Debugger::BeforeInstruction() {
    State& s = *state_;
    if (s.HasPending) return -1;
    const uint16_t pc = board_.GetReg(Reg::PC);
    const uint64_t executed = board_.Instructions() - s.StartCount;
    if (executed > 0 || s.Limit == 0) {  // the command's first instruction runs, even from a breakpoint
        StopKind stop = StopKind::None;
        if (s.CurrentPlan != Plan::Free && executed > 0 && PlanDone(pc))
            stop = StopKind::StepDone;
        else if (!board_.HasCpuThread() && executed > 0 && board_.BreakFlag(pc))
            stop = StopKind::Breakpoint;  // Execute: the breakpoint where a step ends
        else if (executed >= s.Limit)
            stop = StopKind::Limit;
        if (stop != StopKind::None) {
            s.Pending = {stop, pc, pc, executed};
            s.HasPending = true;
            return -1;
        }
    }
    if (s.CurrentPlan == Plan::Out) {
        const uint8_t op = board_.ReadMemory(pc);
        const uint8_t op2 = board_.ReadMemory(uint16_t(pc + 1));
        s.LastWasReturn = op == 0xC9 || (op & 0xC7) == 0xC0 || (op == 0xED && (op2 & 0xC7) == 0x45);
    }
    return 0;
}

// The opcode fetch at a breakpoint (core's thread): stop there, unless it is where the command started.
bool Debugger::BreakHit(uint16_t address) {
    State& s = *state_;
    if (s.HasPending || !s.Active) return false;
    if (board_.Instructions() == s.StartCount && address == s.StartPc) return false;
    s.Pending = {StopKind::Breakpoint, address, address, 0};
    s.HasPending = true;
    if (board_.HasCpuThread()) board_.RequestPause();
    return true;
}

// A write to a watched address (core's thread): stop after this instruction.
void Debugger::WatchHit(uint16_t address) {
    State& s = *state_;
    if (s.HasPending || !s.Active || board_.portMode_ == CKestrelDoc::PortMode::Replay) return;
    s.Pending = {StopKind::Watchpoint, address, 0, 0};
    s.HasPending = true;
    if (board_.HasCpuThread()) board_.RequestPause();
}

uint64_t Debugger::Pos() const {
    return board_.Instructions() - state_->PosBase;
}

// The history's bookkeeping (core's thread, before an instruction): a copy every kSnapshotInterval
// instructions and at each change from outside.
uint64_t Debugger::Due() {
    State& s = *state_;
    const bool wanted = s.HistoryWanted.load(std::memory_order_relaxed);
    if (wanted != s.History) SwitchHistory(wanted);
    if (!s.History) return std::numeric_limits<uint64_t>::max();
    const uint64_t since = s.Count > 0 ? Pos() - s.Ring[(s.First + s.Count - 1) % kSnapshotSlots].Pos : ~0ull;
    if (since >= kSnapshotInterval || board_.AppliedRequests() != s.SeenRequests ||
        board_.outsideWrites_.load(std::memory_order_acquire) != s.SeenWrites) {
        TakeSnapshot();
        return board_.Instructions() + kSnapshotInterval;
    }
    return board_.Instructions() + (kSnapshotInterval - since);
}

bool Debugger::PlanDone(uint16_t pc) {
    State& s = *state_;
    switch (s.CurrentPlan) {
        case Plan::Free:
            return false;
        case Plan::Steps:
            return true;
        case Plan::RunTo:
            return pc == s.Target;
        case Plan::Out:
            return s.LastWasReturn && board_.GetReg(Reg::SP) > s.Sp0;
        case Plan::Over: {
            if (!s.OverCall) return true;
            const uint16_t sp = board_.GetReg(Reg::SP);
            if (!s.OverEntered) {
                // Taken: the return address is on the stack and the CPU went elsewhere.
                const uint16_t pushed =
                    uint16_t(board_.ReadMemory(sp) | (board_.ReadMemory(uint16_t(sp + 1)) << 8));
                if (!(sp == uint16_t(s.Sp0 - 2) && pc != s.Next && pushed == s.Next)) return true;
                s.OverEntered = true;
                return false;
            }
            return pc == s.Next && sp >= s.Sp0;
        }
    }
    return false;
}

// A write while a stretch is run again: the old value, for stepping back over it.
void Debugger::Writing(uint16_t address) {
    State& s = *state_;
    if (board_.portMode_ == CKestrelDoc::PortMode::Replay)
        s.Cache.Writes.emplace_back(address, board_.ReadMemory(address));
}

// The core has paused (CPU thread), or Execute has ended: the stop is published.
void Debugger::Stopped() {
    State& s = *state_;
    StopReason reason = s.HasPending ? s.Pending : StopReason{StopKind::Paused, 0, 0, 0};
    reason.PC = board_.GetReg(Reg::PC);
    reason.Instructions = board_.Instructions() - s.StartCount;
    if (reason.Kind != StopKind::Watchpoint) reason.Address = reason.PC;
    s.HasPending = false;
    s.CurrentPlan = Plan::Free;
    s.Limit = std::numeric_limits<uint64_t>::max();
    Publish(reason);
}

void Debugger::Publish(const StopReason& reason) {
    State& s = *state_;
    const CpuRegisters regs = FromRaw(ReadRaw(board_));
    std::function<void(const StopReason&)> handler;
    {
        std::lock_guard lock(s.StopMutex);
        s.Last = reason;
        s.Previous = s.HaveStopMemory ? s.Current : regs;
        s.Current = regs;
        for (size_t i = 0; i < kCells; ++i) {
            const uint8_t now = z80cpu::z80::ReadCell(&board_.memory_[i]);
            s.Changed[i] = s.HaveStopMemory && now != s.StopMemory[i];
            s.StopMemory[i] = now;
        }
        s.HaveStopMemory = true;
        handler = s.Handler;
        s.Executing.store(false, std::memory_order_release);
        revision_.fetch_add(1, std::memory_order_acq_rel);
    }
    s.StopSignal.notify_all();
    if (handler) handler(reason);
}

// ---- history ----

void Debugger::SwitchHistory(bool on) {
    State& s = *state_;
    s.History = on;
    s.PosBase = board_.Instructions();
    s.First = 0;
    s.Count = 0;
    s.LogLength = 0;
    s.LogBase = 0;
    s.Cache.Valid = false;
    board_.portMode_ = on ? CKestrelDoc::PortMode::Record : CKestrelDoc::PortMode::Live;
    if (on) TakeSnapshot();
}

void Debugger::TakeSnapshot() {
    State& s = *state_;
    if (s.Count == kSnapshotSlots) {  // the oldest goes, with the keypad bytes only it needed
        s.First = (s.First + 1) % kSnapshotSlots;
        --s.Count;
        // The bytes before the oldest copy go once they are at least half the record, so that each
        // byte read is moved at most about once.
        const uint64_t keep = s.Ring[s.First].LogIndex;
        const size_t unneeded =
            keep > s.LogBase ? size_t(std::min<uint64_t>(keep - s.LogBase, s.LogLength)) : 0;
        if (unneeded * 2 >= s.LogLength && unneeded > 0) {
            std::copy(s.Log.begin() + std::ptrdiff_t(unneeded), s.Log.begin() + std::ptrdiff_t(s.LogLength),
                      s.Log.begin());
            s.LogLength -= unneeded;
            s.LogBase += unneeded;
        }
    }
    Snapshot& snap = s.Ring[(s.First + s.Count) % kSnapshotSlots];
    ++s.Count;
    snap.Pos = Pos();
    snap.LogIndex = s.LogBase + s.LogLength;
    snap.Regs = ReadRaw(board_);
    snap.PortCLatch = board_.portCLatch_;
    CopyCells(board_.memory_, snap.Memory.data());
    s.SeenRequests = board_.AppliedRequests();
    s.SeenWrites = board_.outsideWrites_.load(std::memory_order_acquire);
}

uint64_t Debugger::UndoableSteps() const {
    const State& s = *state_;
    if (!IsPaused() || !s.History || s.Count == 0) return 0;
    return Pos() - s.Ring[s.First].Pos;
}

bool Debugger::StepBack() {
    State& s = *state_;
    if (!WaitHeld() || !s.History || UndoableSteps() == 0) return false;
    const uint64_t target = Pos() - 1;
    if (board_.outsideWrites_.load(std::memory_order_acquire) != s.SeenWrites) s.Cache.Valid = false;
    uint64_t logIndex = 0;
    auto& c = s.Cache;
    if (c.Valid && c.End() == Pos() && c.Start <= target) {
        // Within the stretch run last: the registers as they were, the bytes written put back.
        const size_t i = size_t(target - c.Start);
        for (size_t w = c.Writes.size(); w > c.WriteStart[i]; --w)
            board_.WriteCell(board_.mem_cell(c.Writes[w - 1].first), c.Writes[w - 1].second);
        c.Writes.resize(c.WriteStart[i]);
        WriteRaw(board_, c.Regs[i]);
        logIndex = c.LogIndex[i];
        c.Regs.pop_back();
        c.LogIndex.pop_back();
        c.WriteStart.pop_back();
    } else {
        // From the newest copy at or before the target, run again with the keypad bytes of the record.
        size_t k = s.Count;
        while (k > 0 && s.Ring[(s.First + k - 1) % kSnapshotSlots].Pos > target) --k;
        if (k == 0) return false;
        const Snapshot& snap = s.Ring[(s.First + k - 1) % kSnapshotSlots];
        for (size_t i = 0; i < kCells; ++i) board_.WriteCell(&board_.memory_[i], snap.Memory[i]);
        WriteRaw(board_, snap.Regs);
        board_.portCLatch_ = snap.PortCLatch;
        s.ReplayIndex = snap.LogIndex;
        const unsigned hooks = board_.Hooks();
        board_.SetHooks(z80cpu::z80::kHookWrite);
        board_.portMode_ = CKestrelDoc::PortMode::Replay;
        c.Clear(snap.Pos);
        for (uint64_t p = snap.Pos; p < target; ++p) {
            c.Regs.push_back(ReadRaw(board_));
            c.LogIndex.push_back(s.ReplayIndex);
            c.WriteStart.push_back(c.Writes.size());
            board_.StepWithoutRequests();
        }
        board_.portMode_ = CKestrelDoc::PortMode::Record;
        board_.SetHooks(hooks);
        logIndex = s.ReplayIndex;
    }
    // What came after the target is gone: its copies and keypad bytes.
    ++s.PosBase;
    while (s.Count > 0 && s.Ring[(s.First + s.Count - 1) % kSnapshotSlots].Pos > target) --s.Count;
    if (logIndex >= s.LogBase && logIndex - s.LogBase < s.LogLength)
        s.LogLength = size_t(logIndex - s.LogBase);
    s.SeenWrites = board_.outsideWrites_.load(std::memory_order_acquire);
    const uint16_t pc = board_.GetReg(Reg::PC);
    Publish({StopKind::SteppedBack, pc, pc, 1});
    return true;
}

void Debugger::SetHistoryEnabled(bool on) {
    State& s = *state_;
    s.HistoryWanted.store(on, std::memory_order_relaxed);
    if (IsPaused() && WaitHeld() && s.History != on) SwitchHistory(on);
    board_.RequestHooks(DesiredHooks());
    board_.RequestDue();
}

bool Debugger::HistoryEnabled() const {
    return state_->HistoryWanted.load(std::memory_order_relaxed);
}

// ---- the controlling thread ----

bool Debugger::IsPaused() const {
    if (!board_.HasCpuThread()) return true;
    return !state_->Executing.load(std::memory_order_acquire) && board_.z80::IsPaused();
}

// From the command until the core sits in its pause again: the step under way, done, or the core on its
// way into the pause after it (a stop is published before the core is held).
bool Debugger::IsStepping() const {
    const State& s = *state_;
    return board_.HasCpuThread() && board_.IsRunning() &&
           (s.ArmedPlan == Plan::Steps || (s.ArmedPlan == Plan::Over && !s.OverCall));
}

// With a CPU thread: waits for the core to be held between instructions, unless it runs freely or a
// command other than a single step is under way (false). The wait is short: the core is then on its way
// into the pause, or executing the one instruction of a step.
bool Debugger::WaitHeld() {
    if (!board_.HasCpuThread()) return true;
    if (board_.State() == CKestrelDoc::CpuState::Ended) return false;
    State& s = *state_;
    if (IsStepping() && !WaitUntilStopped(kStepWait)) return false;
    if (board_.IsRunning() && s.Executing.load(std::memory_order_acquire)) return false;
    while (s.Executing.load(std::memory_order_acquire) || !board_.z80::IsPaused()) {
        if (board_.State() == CKestrelDoc::CpuState::Ended) return false;
        std::this_thread::yield();
    }
    return true;
}

unsigned Debugger::DesiredHooks() const {
    const State& s = *state_;
    const bool watch = !s.WatchList.empty();
    using z80cpu::z80;
    return (s.ArmedPlan != Plan::Free ? z80::kHookNextStep : 0u) |
           (!s.BreakSet.empty() ? z80::kHookBreak : 0u) | (watch ? z80::kHookWatch : 0u) |
           (s.HistoryWanted.load(std::memory_order_relaxed) ? z80::kHookDue : 0u);
}

void Debugger::Arm(int planNumber, uint16_t target) {
    State& s = *state_;
    const Plan plan = Plan(planNumber);
    s.CurrentPlan = plan;
    s.ArmedPlan = plan;
    {
        std::lock_guard lock(s.StopMutex);
        if (!s.HaveStopMemory) {  // the first command: changes are marked from here
            for (size_t i = 0; i < kCells; ++i) s.StopMemory[i] = z80cpu::z80::ReadCell(&board_.memory_[i]);
            s.Current = s.Previous = FromRaw(ReadRaw(board_));
            s.HaveStopMemory = true;
        }
    }
    s.StartCount = board_.Instructions();
    s.Limit = std::numeric_limits<uint64_t>::max();
    s.Target = target;
    s.Sp0 = board_.GetReg(Reg::SP);
    const uint16_t pc = board_.GetReg(Reg::PC);
    s.StartPc = pc;
    const uint8_t op = board_.ReadMemory(pc);
    s.OverCall = plan == Plan::Over && IsCallLike(op);
    s.Next = uint16_t(pc + ((op & 0xC7) == 0xC7 ? 1 : 3));
    s.OverEntered = false;
    s.LastWasReturn = false;
    s.HasPending = false;
    s.Cache.Valid = false;
    s.Armed = true;
    board_.RequestHooks(DesiredHooks());
}

void Debugger::Command(int planNumber, uint16_t target) {
    if (!WaitHeld()) return;
    Arm(planNumber, target);
    if (!board_.HasCpuThread()) return;
    state_->Executing.store(true, std::memory_order_release);
    if (!board_.IsRunning()) board_.StartHeld();
    board_.RequestResume();
}

void Debugger::BeforeStart() {
    if (!WaitHeld()) return;
    Arm(int(Plan::Free), 0);
    state_->Executing.store(true, std::memory_order_release);
}

void Debugger::Pause() {
    if (board_.HasCpuThread() && state_->Executing.load(std::memory_order_acquire)) board_.RequestPause();
}

void Debugger::Continue() {
    Command(int(Plan::Free), 0);
}

void Debugger::StepInto() {
    Command(int(Plan::Steps), 0);
}

void Debugger::StepOver() {
    Command(int(Plan::Over), 0);
}

void Debugger::StepOut() {
    Command(int(Plan::Out), 0);
}

void Debugger::RunTo(uint16_t address) {
    Command(int(Plan::RunTo), address);
}

StopReason Debugger::Execute(uint64_t limit) {
    if (board_.HasCpuThread()) return {};
    State& s = *state_;
    if (!s.Armed) Arm(int(Plan::Free), 0);
    s.Armed = false;
    s.Limit = limit;
    s.Active = true;
    while (BeforeInstruction() == 0) {
        board_.Step();
        if (s.HasPending) break;
    }
    s.Active = false;
    Stopped();
    return LastStop();
}

StopReason Debugger::LastStop() const {
    std::lock_guard lock(state_->StopMutex);
    return state_->Last;
}

void Debugger::SetStopHandler(std::function<void(const StopReason&)> handler) {
    std::lock_guard lock(state_->StopMutex);
    state_->Handler = std::move(handler);
}

bool Debugger::WaitUntilStopped(std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    {
        std::unique_lock lock(state_->StopMutex);
        if (!state_->StopSignal.wait_until(
                lock, until, [this] { return !state_->Executing.load(std::memory_order_acquire); }))
            return false;
    }
    while (!IsPaused()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// ---- registers and memory marks ----

CpuRegisters Debugger::Registers() const {
    if (!board_.HasCpuThread()) return FromRaw(ReadRaw(board_));
    std::lock_guard lock(state_->StopMutex);
    return state_->Current;
}

CpuRegisters Debugger::RegistersAtPreviousStop() const {
    std::lock_guard lock(state_->StopMutex);
    return state_->Previous;
}

bool Debugger::SetRegisters(const CpuRegisters& registers) {
    State& s = *state_;
    if (!WaitHeld()) return false;
    WriteRegisters(board_, registers);
    {
        std::lock_guard lock(s.StopMutex);
        s.Current = FromRaw(ReadRaw(board_));
    }
    if (s.History) TakeSnapshot();  // a point of the history: stepping back passes the edit exactly
    return true;
}

bool Debugger::MemoryChanged(uint16_t address) const {
    std::lock_guard lock(state_->StopMutex);
    return state_->Changed[size_t(board_.mem_cell(address) - board_.memory_)];
}

// ---- breakpoints and watchpoints ----

void Debugger::AddBreakpoint(uint16_t address) {
    state_->BreakSet.insert(address);
    board_.SetBreakFlag(address, true);
    board_.RequestHooks(DesiredHooks());
}

void Debugger::RemoveBreakpoint(uint16_t address) {
    state_->BreakSet.erase(address);
    board_.SetBreakFlag(address, false);
    board_.RequestHooks(DesiredHooks());
}

bool Debugger::ToggleBreakpoint(uint16_t address) {
    const bool on = !HasBreakpoint(address);
    if (on)
        AddBreakpoint(address);
    else
        RemoveBreakpoint(address);
    return on;
}

bool Debugger::HasBreakpoint(uint16_t address) const {
    return state_->BreakSet.count(address) != 0;
}

std::vector<uint16_t> Debugger::Breakpoints() const {
    return {state_->BreakSet.begin(), state_->BreakSet.end()};
}

void Debugger::ClearBreakpoints() {
    for (uint16_t a : state_->BreakSet) board_.SetBreakFlag(a, false);
    state_->BreakSet.clear();
    board_.RequestHooks(DesiredHooks());
}

void Debugger::UpdateWatchBits() {
    State& s = *state_;
    std::array<uint64_t, 1024> bits{};
    for (const Watchpoint& w : s.WatchList)
        for (uint32_t a = std::min(w.First, w.Last); a <= std::max(w.First, w.Last); ++a)
            bits[a >> 6] |= uint64_t(1) << (a & 63);
    for (size_t i = 0; i < bits.size(); ++i) s.WatchBits[i].store(bits[i], std::memory_order_relaxed);
    board_.RequestHooks(DesiredHooks());
}

void Debugger::AddWatchpoint(Watchpoint range) {
    if (std::find(state_->WatchList.begin(), state_->WatchList.end(), range) == state_->WatchList.end())
        state_->WatchList.push_back(range);
    UpdateWatchBits();
}

void Debugger::RemoveWatchpoint(Watchpoint range) {
    std::erase(state_->WatchList, range);
    UpdateWatchBits();
}

std::vector<Watchpoint> Debugger::Watchpoints() const {
    return state_->WatchList;
}

void Debugger::ClearWatchpoints() {
    state_->WatchList.clear();
    UpdateWatchBits();
}

}  // namespace kestrel
