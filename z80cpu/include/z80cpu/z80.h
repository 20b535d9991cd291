// z80cpu: the CPU-core layer of the board simulator, a Z80 on top of libz80ex.
//
// The class `z80cpu::z80` owns one libz80ex context and executes whole instructions: a prefix byte (CB, DD,
// ED, FD) is stepped together with the opcode it belongs to, so nothing outside ever sees a half instruction.
// A machine derives from it and overrides the memory and port slots:
//
//     class Board : public z80cpu::z80 {
//     public:
//         uint8_t* mem_cell(uint16_t a) override { return &ram_[a & 0x3FF]; }
//         uint8_t port_in(uint8_t port) override { return port == 0xF8 ? keys_ : 0xFF; }
//     private:
//         uint8_t ram_[1024] = {};
//         uint8_t keys_ = 0xFF;
//     };
//     Board b;                      // power-on state, PC = 0000
//     b.Step();                     // one instruction on this thread, returns its T-states
//     std::thread t([&] { b.run(); });   // or: run until asked to end
//     b.RequestPause(); b.RequestResume(); b.reset(); b.RequestEnd(); t.join();
//
// Threads. `run` and `Step` execute on the calling thread (the core's thread). `reset`, `nmi`, `intr`,
// `busreq`, `RequestPause`, `RequestResume`, `RequestEnd` and `SetClockHz` may be called from any
// thread; they are requests that the core applies between two instructions. Registers are read and
// written only on the core's thread, or while the core is paused (`IsPaused`) or not running.
//
// Memory. Every access of the core goes through `mem_cell`, which returns the byte cell that backs an
// address. The core reads and writes the cells as relaxed atomics (`std::atomic_ref`), so other threads
// may read them at the same time (see `ReadCell` / `WriteCell`).
//
// Clock. `SetClockHz(0)` runs unthrottled; any other rate paces `run` to that many T-states per second of
// wall-clock time, sleeping in slices of about 10 ms. `Step` is never paced.
//
// Hooks. The protected slots m1, halt, nextstep, the traps and MemoryWriting are called only when enabled
// with `SetHooks` (or `RequestHooks` from another thread), so a machine that does not need them pays one
// predictable branch per instruction.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

struct _z80_cpu_context;

namespace z80cpu {

class z80 {
  public:
    // Registers as libz80ex numbers them. R7 is the separately kept bit 7 of R; IM, IFF1 and IFF2 are
    // the interrupt mode and flip-flops.
    // AltAF ... AltHL are the alternate set (AF' ... HL').
    enum class Reg { AF, BC, DE, HL, AltAF, AltBC, AltDE, AltHL, IX, IY, PC, SP, I, R, R7, IM, IFF1, IFF2 };

    // Hook switches for SetHooks, combined with |.
    static constexpr unsigned kHookNone = 0;
    static constexpr unsigned kHookM1 = 1;        // m1(address) at every opcode fetch, prefixes included
    static constexpr unsigned kHookHalt = 2;      // halt(address) after every step spent in the HALT state
    static constexpr unsigned kHookNextStep = 4;  // nextstep() before every instruction of run
    static constexpr unsigned kHookTraps = 8;     // trap_cb/dd/ed/fd/ddcb/fdcb when such a prefix is fetched
    static constexpr unsigned kHookWrite = 16;    // MemoryWriting(address) before every memory write
    // The debugger's hooks, each one test per access (the break flags of SetBreakFlag, the watch bits of
    // SetWatchBits):
    static constexpr unsigned kHookBreak = 32;  // BreakFetch(address) at an instruction's opcode fetch
                                                // from an address whose break flag is set
    static constexpr unsigned kHookWatch = 64;  // WatchWrite(address) after a write to a watched address
    static constexpr unsigned kHookDue = 128;   // only InstructionsDue, when due (it is with any hook)

    z80();
    z80(const z80&) = delete;
    z80& operator=(const z80&) = delete;

    // Slots in their fixed order.
    virtual ~z80();                               // 0
    virtual void run();                           // 1: execute until RequestEnd or a hook asks to stop
    virtual void reset();                         // 2: request: registers to power-on state, PC 0000
    virtual void nmi();                           // 3: request: non-maskable interrupt
    virtual void intr();                          // 4: request: maskable interrupt, held until accepted
    virtual bool busreq();                        // 5: request the bus (a pause); true once it is granted
    virtual uint8_t* mem_cell(uint16_t address);  // 6: the cell backing an address, never null
    virtual uint8_t port_in(uint8_t port);        // 7: input from a port (default FF)
    virtual void port_out(uint8_t port, uint8_t value);  // 8: output to a port (default: ignored)

  protected:
    virtual void m1(uint16_t address);    // 9: opcode fetch (kHookM1)
    virtual void halt(uint16_t address);  // 10: core sits in HALT (kHookHalt)

  public:
    virtual uint8_t aux_byte();                    // 11: data-bus byte of an interrupt acknowledge
    virtual uint8_t aux_byte_arg(uint32_t index);  // 12: further bytes of an IM 0 acknowledge (1, 2, ...)

  protected:
    // Hooks returning int: a non-zero answer makes run return after the current instruction (nextstep:
    // before the next one). A negative answer of nextstep instead pauses the core before the instruction,
    // as RequestPause would (busack follows); after RequestResume nextstep is asked again.
    virtual int busack();                     // 13: the core has paused and released the bus
    virtual int nextstep();                   // 14: before each instruction of run (kHookNextStep)
    virtual int op_notimpl();                 // 15: never called: libz80ex decodes every opcode
    virtual int trap_cb();                    // 16: CB prefix fetched (kHookTraps)
    virtual int trap_dd();                    // 17: DD prefix fetched, not followed by CB
    virtual int trap_ed();                    // 18: ED prefix fetched
    virtual int trap_fd();                    // 19: FD prefix fetched, not followed by CB
    virtual int trap_ddcb(int displacement);  // 20: DD CB d op fetched; d as a signed byte
    virtual int trap_fdcb(int displacement);  // 21: FD CB d op fetched
    // Before the core writes a byte to `address` (kHookWrite); the cell still holds the old value.
    virtual void MemoryWriting(uint16_t address);
    // kHookBreak: true stops the instruction at `address` before it runs: the core reads its opcode as
    // a NOP and then undoes the NOP (PC, R, the counts), so nothing has changed. The machine pauses
    // the core itself (RequestPause) to stop there.
    virtual bool BreakFetch(uint16_t address);
    // kHookWatch: the instruction being executed has written to a watched address.
    virtual void WatchWrite(uint16_t address);
    // Called before an instruction once Instructions() has reached the due count (any hook on; the
    // count is set by the answer, RequestDue makes it due at once, and so does a reset or interrupt
    // taken). Returns the next due count.
    virtual uint64_t InstructionsDue();

  public:
    // Execute one whole instruction on the calling thread, after applying pending reset and interrupt
    // requests (pause and end requests are left to run). Returns the T-states it took.
    int Step();
    // One whole instruction, leaving every request pending, not counted and without the breakpoint
    // and due hooks: a debugger running a stretch again.
    int StepWithoutRequests();

    void RequestPause();
    void RequestResume();
    void RequestEnd();
    bool IsPaused() const { return paused_.load(std::memory_order_acquire); }

    void SetClockHz(uint32_t hz) { clockHz_.store(hz, std::memory_order_relaxed); }
    uint32_t ClockHz() const { return clockHz_.load(std::memory_order_relaxed); }

    void SetHooks(unsigned hooks);             // before run, on the core's thread
    unsigned Hooks() const { return hooks_; }  // on the core's thread
    // From any thread: SetHooks(hooks) on the core's thread before its next instruction (run or Step).
    void RequestHooks(unsigned hooks);
    // The breakpoint flags, one byte per address, from any thread. The core keeps them in itself (64 KB):
    // under kHookBreak the read callback tests the flag at every read, and a byte at a fixed place in
    // the core is one load, where a bit behind a pointer is five instructions.
    void SetBreakFlag(uint16_t address, bool on) {
        breakFlags_[address].store(on ? 1 : 0, std::memory_order_relaxed);
    }
    bool BreakFlag(uint16_t address) const { return BreakFlagAt(address); }
    // The watch bits (1024 words, bit a & 63 of word a >> 6), kept by the caller as long as kHookWatch is
    // on; set before the hook uses them. Only writes test them.
    void SetWatchBits(const std::atomic<uint64_t>* watchBits);
    // From any thread: InstructionsDue before the next instruction.
    void RequestDue();
    // Resets, NMIs and interrupts the core has taken so far (on the core's thread): each changes the
    // registers between two instructions.
    uint64_t AppliedRequests() const { return appliedRequests_; }

    uint16_t GetReg(Reg r) const;
    void SetReg(Reg r, uint16_t value);
    bool DoingHalt() const;

    // T-states executed since construction (run and step together).
    uint64_t TStates() const { return tStates_.load(std::memory_order_relaxed); }
    // Instructions executed since construction (run and step together).
    uint64_t Instructions() const { return instructions_.load(std::memory_order_relaxed); }

    // Race-free access to a cell from any thread.
    static uint8_t ReadCell(const uint8_t* cell) {
        return std::atomic_ref<uint8_t>(*const_cast<uint8_t*>(cell)).load(std::memory_order_relaxed);
    }
    static void WriteCell(uint8_t* cell, uint8_t value) {
        std::atomic_ref<uint8_t>(*cell).store(value, std::memory_order_relaxed);
    }

  protected:
    // For a machine whose memory and port slots are `final`: the library then calls them directly
    // instead of through the virtual table, which is most of the layer's cost per memory access.
    // Call from the machine's constructor: BindFinalSlots<Board>().
    template <class Machine>
    void BindFinalSlots() {
        BindCallbacks(
            [](_z80_cpu_context*, uint16_t a, int, void* self) -> uint8_t {
                return ReadCell(static_cast<Machine*>(static_cast<z80*>(self))->Machine::mem_cell(a));
            },
            [](_z80_cpu_context*, uint16_t a, uint8_t v, void* self) {
                WriteCell(static_cast<Machine*>(static_cast<z80*>(self))->Machine::mem_cell(a), v);
            },
            [](_z80_cpu_context*, uint16_t a, int m1State, void* self) -> uint8_t {
                auto* core = static_cast<z80*>(self);
                // One compare of the break flag at every read, and m1State only on the rare path (a read
                // at a breakpoint's address), which is a tail call so that the common one needs no stack
                // frame.
                if (core->BreakFlagAt(a)) [[unlikely]]
                    return core->BreakRead(a, m1State);
                return ReadCell(static_cast<Machine*>(core)->Machine::mem_cell(a));
            },
            [](_z80_cpu_context*, uint16_t a, uint8_t v, void* self) {
                auto* core = static_cast<z80*>(self);
                WriteCell(static_cast<Machine*>(core)->Machine::mem_cell(a), v);
                if (core->WatchBitAt(a)) [[unlikely]]
                    core->WatchWrite(a);
            },
            [](_z80_cpu_context*, uint16_t port, void* self) -> uint8_t {
                return static_cast<Machine*>(static_cast<z80*>(self))->Machine::port_in(uint8_t(port & 0xFF));
            },
            [](_z80_cpu_context*, uint16_t port, uint8_t v, void* self) {
                static_cast<Machine*>(static_cast<z80*>(self))->Machine::port_out(uint8_t(port & 0xFF), v);
            });
    }

  private:
    using MemoryReadFn = uint8_t (*)(_z80_cpu_context*, uint16_t, int, void*);
    using MemoryWriteFn = void (*)(_z80_cpu_context*, uint16_t, uint8_t, void*);
    using PortReadFn = uint8_t (*)(_z80_cpu_context*, uint16_t, void*);
    using PortWriteFn = void (*)(_z80_cpu_context*, uint16_t, uint8_t, void*);
    void BindCallbacks(MemoryReadFn read, MemoryWriteFn write, MemoryReadFn breakRead,
                       MemoryWriteFn watchWrite, PortReadFn in, PortWriteFn out);
    void InstallCallbacks();  // the read and write callbacks the hooks ask for
    bool BreakFlagAt(uint16_t a) const { return breakFlags_[a].load(std::memory_order_relaxed) != 0; }
    bool WatchBitAt(uint16_t a) const {
        return (watchBits_[a >> 6].load(std::memory_order_relaxed) >> (a & 63)) & 1;
    }
    bool ReplaceFetch(uint16_t address);
    [[gnu::noinline]] uint8_t BreakRead(uint16_t address, int m1State);  // a read at a break flag

    // Requests waiting for the core's thread, as bits of requests_.
    static constexpr unsigned kRequestReset = 1;
    static constexpr unsigned kRequestNmi = 2;
    static constexpr unsigned kRequestInt = 4;
    static constexpr unsigned kRequestPause = 8;
    static constexpr unsigned kRequestEnd = 16;
    static constexpr unsigned kRequestHooks = 32;
    static constexpr unsigned kRequestDue = 64;

    int ExecuteInstruction();
    int ExecutePlain();
    [[gnu::always_inline]] inline int ExecuteHooked();
    [[gnu::noinline]] int ExecuteHookedOutOfLine();
    int ExecuteTrapped();
    // run's loop for the plain path or the hooked one; true: requests to service, false: run returns.
    template <bool kHooked>
    bool RunLoop(uint64_t& sliceTStates);
    // run's loop while only kHookBreak, kHookWatch and kHookDue are on (a debugger's while the CPU runs
    // freely): the memory callbacks test the break flags and the watch bits, the loop keeps the
    // instruction count in a register.
    bool RunWatching(uint64_t& sliceTStates);
    [[gnu::cold]] void UndoReplacedFetch();
    void ApplyRequests(unsigned pending);
    bool ServiceRunRequests();  // false: run must return
    [[gnu::always_inline]] inline void PaceAfter(int tstates, uint64_t& sliceTStates);
    void Pace(uint32_t hz, uint64_t tstates);
    void Post(unsigned bits);

    static uint8_t OnMemoryRead(_z80_cpu_context*, uint16_t, int, void*);
    static uint8_t OnMemoryReadM1(_z80_cpu_context*, uint16_t, int, void*);
    static void OnMemoryWrite(_z80_cpu_context*, uint16_t, uint8_t, void*);
    static void OnMemoryWriteHooked(_z80_cpu_context*, uint16_t, uint8_t, void*);
    static uint8_t OnMemoryReadBreak(_z80_cpu_context*, uint16_t, int, void*);
    static void OnMemoryWriteWatch(_z80_cpu_context*, uint16_t, uint8_t, void*);
    static uint8_t OnPortRead(_z80_cpu_context*, uint16_t, void*);
    static void OnPortWrite(_z80_cpu_context*, uint16_t, uint8_t, void*);
    static uint8_t OnInterruptRead(_z80_cpu_context*, void*);

    _z80_cpu_context* cpu_;
    MemoryReadFn memoryRead_;    // the read callback in use when kHookM1 is off
    MemoryWriteFn memoryWrite_;  // the write callback (called by the hooked one under kHookWrite)
    MemoryReadFn breakRead_;     // the read callback under kHookBreak
    MemoryWriteFn watchWrite_;   // the write callback under kHookWatch
    const std::atomic<uint64_t>* watchBits_ = nullptr;
    bool fetchReplaced_ = false;  // a breakpoint's opcode was read as a NOP in this step
    uint16_t replacedAt_ = 0;
    std::unique_ptr<uint8_t[]> flatMemory_;  // backs the default mem_cell: 64 KB, zero
    unsigned hooks_ = kHookNone;
    bool stopRequestedByHook_ = false;
    uint32_t intAckIndex_ = 0;
    uint64_t appliedRequests_ = 0;
    // Instructions() from which InstructionsDue is called (core's thread; kRequestDue sets it to 0).
    uint64_t dueAt_ = ~uint64_t(0);

    std::atomic<unsigned> requests_{0};
    std::atomic<bool> paused_{false};
    std::atomic<uint32_t> clockHz_{0};
    std::atomic<unsigned> requestedHooks_{0};
    std::atomic<uint64_t> tStates_{0};
    std::atomic<uint64_t> instructions_{0};
    std::mutex requestMutex_;
    std::condition_variable requestSignal_;
    uint64_t resumes_ = 0;  // RequestResume calls, under requestMutex_: each wakes a paused core once

    // Pacing state, used only on the core's thread.
    std::chrono::steady_clock::time_point paceEpoch_;
    uint64_t pacedTStates_ = 0;
    uint32_t pacedHz_ = 0;

    std::array<std::atomic<uint8_t>, 0x10000> breakFlags_{};  // last: the other members stay close together
};

}  // namespace z80cpu
