// z80cpu: the `z80` class on libz80ex: whole-instruction stepping, requests between instructions,
// optional pacing to a clock rate, and the hook slots.
#include "z80cpu/z80.h"

#include <z80ex/z80ex.h>

#include <limits>
#include <stdexcept>

namespace z80cpu {

static_assert(int(z80::Reg::AF) == regAF && int(z80::Reg::PC) == regPC && int(z80::Reg::SP) == regSP &&
              int(z80::Reg::IFF2) == regIFF2);

namespace {
constexpr std::chrono::milliseconds kFallBehindLimit{100};  // beyond this the pacer stops catching up
constexpr uint32_t kSlicesPerSecond = 100;                  // pace in slices of 10 ms of board time
}  // namespace

z80::z80()
    : memoryRead_(&z80::OnMemoryRead),
      memoryWrite_(&z80::OnMemoryWrite),
      breakRead_(&z80::OnMemoryReadBreak),
      watchWrite_(&z80::OnMemoryWriteWatch),
      flatMemory_(new uint8_t[0x10000]()) {
    cpu_ = z80ex_create(&z80::OnMemoryRead, this, &z80::OnMemoryWrite, this, &z80::OnPortRead, this,
                        &z80::OnPortWrite, this, &z80::OnInterruptRead, this);
    if (cpu_ == nullptr) throw std::bad_alloc();
}

z80::~z80() {
    z80ex_destroy(cpu_);
}

// ---- callbacks from libz80ex, all on the core's thread ----

uint8_t z80::OnMemoryRead(_z80_cpu_context*, uint16_t address, int, void* self) {
    return ReadCell(static_cast<z80*>(self)->mem_cell(address));
}

// Installed instead of OnMemoryRead while kHookM1 is on, so that the plain path tests nothing.
uint8_t z80::OnMemoryReadM1(_z80_cpu_context*, uint16_t address, int m1State, void* self) {
    auto* core = static_cast<z80*>(self);
    if (m1State) core->m1(address);
    if (m1State && (core->hooks_ & kHookBreak) && core->BreakFlagAt(address) && core->ReplaceFetch(address))
        return 0x00;
    return ReadCell(core->mem_cell(address));
}

uint8_t z80::OnMemoryReadBreak(_z80_cpu_context*, uint16_t address, int m1State, void* self) {
    auto* core = static_cast<z80*>(self);
    if (core->BreakFlagAt(address)) return core->BreakRead(address, m1State);
    return ReadCell(core->mem_cell(address));
}

void z80::InstallCallbacks() {
    MemoryReadFn read = memoryRead_;
    if (hooks_ & kHookM1)
        read = &z80::OnMemoryReadM1;
    else if (hooks_ & kHookBreak)
        read = breakRead_;
    MemoryWriteFn write = memoryWrite_;
    if (hooks_ & kHookWrite)
        write = &z80::OnMemoryWriteHooked;
    else if (hooks_ & kHookWatch)
        write = watchWrite_;
    z80ex_set_memread_callback(cpu_, read, this);
    z80ex_set_memwrite_callback(cpu_, write, this);
}

void z80::SetHooks(unsigned hooks) {
    if ((hooks & kHookWatch) && watchBits_ == nullptr) hooks &= ~kHookWatch;
    hooks_ = hooks;
    InstallCallbacks();
}

void z80::SetWatchBits(const std::atomic<uint64_t>* watchBits) {
    watchBits_ = watchBits;
}

// Nothing waits for it: a paused or pacing core takes it when it next runs an instruction.
void z80::RequestDue() {
    requests_.fetch_or(kRequestDue, std::memory_order_release);
}

void z80::RequestHooks(unsigned hooks) {
    requestedHooks_.store(hooks, std::memory_order_relaxed);
    Post(kRequestHooks);
}

void z80::BindCallbacks(MemoryReadFn read, MemoryWriteFn write, MemoryReadFn breakRead,
                        MemoryWriteFn watchWrite, PortReadFn in, PortWriteFn out) {
    memoryRead_ = read;
    memoryWrite_ = write;
    breakRead_ = breakRead;
    watchWrite_ = watchWrite;
    InstallCallbacks();
    z80ex_set_portread_callback(cpu_, in, this);
    z80ex_set_portwrite_callback(cpu_, out, this);
}

void z80::OnMemoryWrite(_z80_cpu_context*, uint16_t address, uint8_t value, void* self) {
    WriteCell(static_cast<z80*>(self)->mem_cell(address), value);
}

// Installed instead of the write callback while kHookWrite is on.
void z80::OnMemoryWriteHooked(_z80_cpu_context* cpu, uint16_t address, uint8_t value, void* self) {
    auto* core = static_cast<z80*>(self);
    core->MemoryWriting(address);
    core->memoryWrite_(cpu, address, value, self);
}

void z80::OnMemoryWriteWatch(_z80_cpu_context*, uint16_t address, uint8_t value, void* self) {
    auto* core = static_cast<z80*>(self);
    WriteCell(core->mem_cell(address), value);
    if (core->WatchBitAt(address)) core->WatchWrite(address);
}

// libz80ex puts B or A on the upper address lines; the board decodes only the lower eight.
uint8_t z80::OnPortRead(_z80_cpu_context*, uint16_t port, void* self) {
    return static_cast<z80*>(self)->port_in(uint8_t(port & 0xFF));
}

void z80::OnPortWrite(_z80_cpu_context*, uint16_t port, uint8_t value, void* self) {
    static_cast<z80*>(self)->port_out(uint8_t(port & 0xFF), value);
}

uint8_t z80::OnInterruptRead(_z80_cpu_context*, void* self) {
    auto* core = static_cast<z80*>(self);
    uint32_t index = core->intAckIndex_++;
    return index == 0 ? core->aux_byte() : core->aux_byte_arg(index);
}

// ---- execution ----

// The hooked step, inlined into step and run behind the plain path's one test of the hooks.
inline int z80::ExecuteHooked() {
    const uint64_t count = instructions_.load(std::memory_order_relaxed);
    if (count >= dueAt_) [[unlikely]]
        dueAt_ = InstructionsDue();
    int tstates = 0;
    if ((hooks_ & (kHookHalt | kHookTraps)) == 0) {
        do tstates += z80ex_step(cpu_);
        while (z80ex_last_op_type(cpu_) != 0);
    } else {
        tstates = ExecuteTrapped();
    }
    if (fetchReplaced_) [[unlikely]] {
        UndoReplacedFetch();
        return 0;
    }
    tStates_.store(tStates_.load(std::memory_order_relaxed) + uint64_t(tstates), std::memory_order_relaxed);
    instructions_.store(count + 1, std::memory_order_relaxed);
    return tstates;
}

// The plain path is kept small and inlined into step and run; the traps live out of line.
inline int z80::ExecutePlain() {
    int tstates = 0;
    do tstates += z80ex_step(cpu_);
    while (z80ex_last_op_type(cpu_) != 0);
    tStates_.store(tStates_.load(std::memory_order_relaxed) + uint64_t(tstates), std::memory_order_relaxed);
    instructions_.store(instructions_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return tstates;
}

// The opcode at a breakpoint was read as a NOP: the instruction has not run, and nor has the NOP.
void z80::UndoReplacedFetch() {
    fetchReplaced_ = false;
    z80ex_set_reg(cpu_, regPC, replacedAt_);
    const uint16_t r = z80ex_get_reg(cpu_, regR);
    z80ex_set_reg(cpu_, regR, uint16_t((r & 0x80) | ((r - 1) & 0x7F)));
}

int z80::ExecuteHookedOutOfLine() {
    return ExecuteHooked();
}

// Step's instruction: the hooked path out of line, so that the plain one stays small.
inline int z80::ExecuteInstruction() {
    if (hooks_ != kHookNone) return ExecuteHookedOutOfLine();
    return ExecutePlain();
}

int z80::ExecuteTrapped() {
    int tstates = 0;
    bool cbAfterIndex = false;  // the CB of DD CB / FD CB was already reported with its prefix
    for (;;) {
        tstates += z80ex_step(cpu_);
        uint8_t type = z80ex_last_op_type(cpu_);
        if (type == 0) break;
        if (!(hooks_ & kHookTraps)) continue;
        int answer = 0;
        if (type == 0xDD || type == 0xFD) {
            uint16_t pc = z80ex_get_reg(cpu_, regPC);
            if (ReadCell(mem_cell(pc)) == 0xCB) {
                int displacement = int8_t(ReadCell(mem_cell(uint16_t(pc + 1))));
                answer = type == 0xDD ? trap_ddcb(displacement) : trap_fdcb(displacement);
                cbAfterIndex = true;
            } else {
                answer = type == 0xDD ? trap_dd() : trap_fd();
            }
        } else if (type == 0xED) {
            answer = trap_ed();
        } else if (type == 0xCB && !cbAfterIndex) {
            answer = trap_cb();
        }
        if (answer != 0) stopRequestedByHook_ = true;
    }
    if ((hooks_ & kHookHalt) && z80ex_doing_halt(cpu_)) halt(z80ex_get_reg(cpu_, regPC));
    return tstates;
}

// An opcode fetch at a breakpoint's address (kHookBreak): the first byte of an instruction, not one
// after a prefix, and the machine wants to stop there.
bool z80::ReplaceFetch(uint16_t address) {
    if (z80ex_last_op_type(cpu_) != 0 || !BreakFetch(address)) return false;
    fetchReplaced_ = true;
    replacedAt_ = address;
    return true;
}

// A read from a breakpoint's address: an opcode fetch may stop there, any other read is a read.
uint8_t z80::BreakRead(uint16_t address, int m1State) {
    return m1State != 0 && ReplaceFetch(address) ? 0x00 : ReadCell(mem_cell(address));
}

int z80::StepWithoutRequests() {
    int tstates = 0;
    do tstates += z80ex_step(cpu_);
    while (z80ex_last_op_type(cpu_) != 0);
    return tstates;
}

void z80::ApplyRequests(unsigned pending) {
    if (pending & kRequestHooks) {
        requests_.fetch_and(~unsigned(kRequestHooks));
        SetHooks(requestedHooks_.load(std::memory_order_relaxed));
    }
    if (pending & kRequestDue) {
        requests_.fetch_and(~unsigned(kRequestDue));
        dueAt_ = 0;
    }
    if (pending & kRequestReset) {
        requests_.fetch_and(~unsigned(kRequestReset));
        z80ex_reset(cpu_);
        ++appliedRequests_;
        dueAt_ = 0;
    }
    if (pending & kRequestNmi) {
        requests_.fetch_and(~unsigned(kRequestNmi));
        if (z80ex_nmi(cpu_) != 0) {
            ++appliedRequests_;
            dueAt_ = 0;
        }
    }
    if (pending & kRequestInt) {
        // The interrupt line stays asserted until the core accepts it (interrupts enabled).
        intAckIndex_ = 0;
        if (z80ex_int(cpu_) != 0) {
            requests_.fetch_and(~unsigned(kRequestInt));
            ++appliedRequests_;
            dueAt_ = 0;
        }
    }
}

int z80::Step() {
    unsigned pending = requests_.load(std::memory_order_acquire) &
                       (kRequestReset | kRequestNmi | kRequestInt | kRequestHooks | kRequestDue);
    if (pending) ApplyRequests(pending);
    return ExecuteInstruction();
}

bool z80::ServiceRunRequests() {
    for (;;) {
        unsigned pending = requests_.load(std::memory_order_acquire);
        if (pending & kRequestEnd) {
            requests_.fetch_and(~unsigned(kRequestEnd));
            return false;
        }
        ApplyRequests(pending & (kRequestReset | kRequestNmi | kRequestInt | kRequestHooks | kRequestDue));
        if (!(pending & kRequestPause)) return true;

        // A resume wakes the core even when a new pause request has come before it woke: it then pauses
        // anew, with busack, so that each resume is followed by a busack whenever the core pauses again.
        busack();
        std::unique_lock lock(requestMutex_);
        paused_.store(true, std::memory_order_release);
        const uint64_t resumes = resumes_;
        requestSignal_.wait(lock, [this, resumes] {
            unsigned r = requests_.load(std::memory_order_relaxed);
            return !(r & kRequestPause) || (r & kRequestEnd) || resumes_ != resumes;
        });
        paused_.store(false, std::memory_order_release);
        pacedHz_ = 0;  // the pause is not board time: start pacing afresh
    }
}

// After an instruction of run: at a clock rate, a slice's worth of T-states is paced at a time.
inline void z80::PaceAfter(int tstates, uint64_t& sliceTStates) {
    const uint32_t hz = clockHz_.load(std::memory_order_relaxed);
    if (hz != 0) {
        sliceTStates += uint64_t(tstates);
        if (sliceTStates >= hz / kSlicesPerSecond) {
            Pace(hz, sliceTStates);
            sliceTStates = 0;
        }
    }
}

// run keeps one loop for the plain path, one for a debugger's watching hooks and one for any hooks,
// each with its step inlined, and picks between them after servicing requests (the hooks change only
// there, or while paused).
void z80::run() {
    constexpr unsigned kWatchingHooks = kHookBreak | kHookWatch | kHookDue;
    stopRequestedByHook_ = false;
    pacedHz_ = 0;
    uint64_t sliceTStates = 0;
    for (;;) {
        if (requests_.load(std::memory_order_relaxed) != 0 && !ServiceRunRequests()) return;
        bool more = false;
        if (hooks_ == kHookNone)
            more = RunLoop<false>(sliceTStates);
        else if ((hooks_ & ~kWatchingHooks) == 0)
            more = RunWatching(sliceTStates);
        else
            more = RunLoop<true>(sliceTStates);
        if (!more) return;
    }
}

// The core's thread is the only writer of the instruction count, so it lives in a register here and is
// stored after each instruction for other threads and the hooks; the due count is one compare with it.
// No trap can ask run to return, so stopRequestedByHook_ is not looked at. (More values kept in
// registers here make the compiler spill the counts' addresses to the stack, which costs more.)
bool z80::RunWatching(uint64_t& sliceTStates) {
    uint64_t count = instructions_.load(std::memory_order_relaxed);
    for (;;) {
        if (requests_.load(std::memory_order_relaxed) != 0) return true;
        if (count >= dueAt_) [[unlikely]]
            dueAt_ = InstructionsDue();
        int tstates = 0;
        do tstates += z80ex_step(cpu_);
        while (z80ex_last_op_type(cpu_) != 0);
        if (fetchReplaced_) [[unlikely]] {
            UndoReplacedFetch();
            continue;
        }
        tStates_.store(tStates_.load(std::memory_order_relaxed) + uint64_t(tstates),
                       std::memory_order_relaxed);
        instructions_.store(++count, std::memory_order_relaxed);
        PaceAfter(tstates, sliceTStates);
    }
}

template <bool kHooked>
bool z80::RunLoop(uint64_t& sliceTStates) {
    for (;;) {
        if (requests_.load(std::memory_order_relaxed) != 0) return true;
        int tstates = 0;
        if constexpr (kHooked) {
            if (hooks_ & kHookNextStep) {
                const int answer = nextstep();
                if (answer > 0) return false;
                if (answer < 0) {
                    Post(kRequestPause);
                    return true;
                }
            }
            tstates = ExecuteHooked();
        } else {
            tstates = ExecutePlain();
        }
        if (stopRequestedByHook_) return false;
        PaceAfter(tstates, sliceTStates);
    }
}

// Sleeps until the wall clock catches up with the board time executed so far. A pause, an end request
// or a change of rate starts a new epoch; so does falling far behind (a slow host), so that the core
// never races to make up lost time.
void z80::Pace(uint32_t hz, uint64_t tstates) {
    using namespace std::chrono;
    auto now = steady_clock::now();
    if (hz != pacedHz_ || pacedTStates_ > uint64_t(hz) * 60) {
        paceEpoch_ = pacedHz_ == hz ? paceEpoch_ + nanoseconds(pacedTStates_ * 1'000'000'000ull / hz) : now;
        pacedHz_ = hz;
        pacedTStates_ = 0;
    }
    pacedTStates_ += tstates;
    auto due = paceEpoch_ + nanoseconds(pacedTStates_ * 1'000'000'000ull / hz);
    if (now > due + kFallBehindLimit) {
        paceEpoch_ = now;
        pacedTStates_ = 0;
        return;
    }
    if (due <= now) return;
    std::unique_lock lock(requestMutex_);
    requestSignal_.wait_until(lock, due, [this] {
        return (requests_.load(std::memory_order_relaxed) & (kRequestPause | kRequestEnd)) != 0;
    });
}

// ---- requests from any thread ----

void z80::Post(unsigned bits) {
    {
        std::lock_guard lock(requestMutex_);
        requests_.fetch_or(bits, std::memory_order_release);
    }
    requestSignal_.notify_all();
}

void z80::RequestPause() {
    Post(kRequestPause);
}
void z80::RequestEnd() {
    Post(kRequestEnd);
}

void z80::RequestResume() {
    {
        std::lock_guard lock(requestMutex_);
        requests_.fetch_and(~unsigned(kRequestPause), std::memory_order_release);
        ++resumes_;
    }
    requestSignal_.notify_all();
}

void z80::reset() {
    Post(kRequestReset);
}
void z80::nmi() {
    Post(kRequestNmi);
}
void z80::intr() {
    Post(kRequestInt);
}

bool z80::busreq() {
    Post(kRequestPause);
    return IsPaused();
}

// ---- registers ----

uint16_t z80::GetReg(Reg r) const {
    return z80ex_get_reg(cpu_, Z80_REG_T(r));
}
void z80::SetReg(Reg r, uint16_t value) {
    z80ex_set_reg(cpu_, Z80_REG_T(r), value);
}
bool z80::DoingHalt() const {
    return z80ex_doing_halt(cpu_) != 0;
}

// ---- default slots: a 64 KB flat machine without devices ----

uint8_t* z80::mem_cell(uint16_t address) {
    return &flatMemory_[address];
}
uint8_t z80::port_in(uint8_t) {
    return 0xFF;
}
void z80::port_out(uint8_t, uint8_t) {}
void z80::m1(uint16_t) {}
void z80::halt(uint16_t) {}
uint8_t z80::aux_byte() {
    return 0xFF;
}  // a floating bus reads FF: RST 38 in IM 0
uint8_t z80::aux_byte_arg(uint32_t) {
    return 0xFF;
}
int z80::busack() {
    return 0;
}
int z80::nextstep() {
    return 0;
}
int z80::op_notimpl() {
    return 0;
}
int z80::trap_cb() {
    return 0;
}
int z80::trap_dd() {
    return 0;
}
int z80::trap_ed() {
    return 0;
}
int z80::trap_fd() {
    return 0;
}
int z80::trap_ddcb(int) {
    return 0;
}
int z80::trap_fdcb(int) {
    return 0;
}
void z80::MemoryWriting(uint16_t) {}
bool z80::BreakFetch(uint16_t) {
    return false;
}
void z80::WatchWrite(uint16_t) {}
uint64_t z80::InstructionsDue() {
    return std::numeric_limits<uint64_t>::max();
}

}  // namespace z80cpu
