// z80cpu: the `z80` class on libz80ex: whole-instruction stepping, requests between instructions,
// optional pacing to a clock rate, and the hook slots.
#include "z80cpu/z80.h"

#include <z80ex/z80ex.h>

#include <stdexcept>

static_assert(int(z80::reg::AF) == regAF && int(z80::reg::PC) == regPC && int(z80::reg::SP) == regSP &&
              int(z80::reg::IFF2) == regIFF2);

namespace {
constexpr std::chrono::milliseconds kFallBehindLimit{100};  // beyond this the pacer stops catching up
constexpr uint32_t kSlicesPerSecond = 100;                  // pace in slices of 10 ms of board time
}  // namespace

z80::z80() : MemoryRead(&z80::on_mread), FlatMemory(new uint8_t[0x10000]()) {
    Cpu = z80ex_create(&z80::on_mread, this, &z80::on_mwrite, this, &z80::on_pread, this, &z80::on_pwrite,
                       this, &z80::on_intread, this);
    if (Cpu == nullptr) throw std::bad_alloc();
}

z80::~z80() {
    z80ex_destroy(Cpu);
}

// ---- callbacks from libz80ex, all on the core's thread ----

uint8_t z80::on_mread(_z80_cpu_context*, uint16_t address, int, void* self) {
    return read_cell(static_cast<z80*>(self)->mem_cell(address));
}

// Installed instead of on_mread while hook_m1 is on, so that the plain path tests nothing.
uint8_t z80::on_mread_m1(_z80_cpu_context*, uint16_t address, int m1State, void* self) {
    auto* core = static_cast<z80*>(self);
    if (m1State) core->m1(address);
    return read_cell(core->mem_cell(address));
}

void z80::set_hooks(unsigned hooks) {
    Hooks = hooks;
    z80ex_set_memread_callback(Cpu, (hooks & hook_m1) ? &z80::on_mread_m1 : MemoryRead, this);
}

void z80::bind_callbacks(mread_fn read, mwrite_fn write, pread_fn in, pwrite_fn out) {
    MemoryRead = read;
    z80ex_set_memread_callback(Cpu, (Hooks & hook_m1) ? &z80::on_mread_m1 : read, this);
    z80ex_set_memwrite_callback(Cpu, write, this);
    z80ex_set_portread_callback(Cpu, in, this);
    z80ex_set_portwrite_callback(Cpu, out, this);
}

void z80::on_mwrite(_z80_cpu_context*, uint16_t address, uint8_t value, void* self) {
    write_cell(static_cast<z80*>(self)->mem_cell(address), value);
}

// libz80ex puts B or A on the upper address lines; the board decodes only the lower eight.
uint8_t z80::on_pread(_z80_cpu_context*, uint16_t port, void* self) {
    return static_cast<z80*>(self)->port_in(uint8_t(port & 0xFF));
}

void z80::on_pwrite(_z80_cpu_context*, uint16_t port, uint8_t value, void* self) {
    static_cast<z80*>(self)->port_out(uint8_t(port & 0xFF), value);
}

uint8_t z80::on_intread(_z80_cpu_context*, void* self) {
    auto* core = static_cast<z80*>(self);
    uint32_t index = core->IntAckIndex++;
    return index == 0 ? core->aux_byte() : core->aux_byte_arg(index);
}

// ---- execution ----

// The plain path is kept small and inlined into step and run; the hooks live out of line.
inline int z80::execute_instruction() {
    int tstates = 0;
    if (Hooks == hook_none) {
        do tstates += z80ex_step(Cpu);
        while (z80ex_last_op_type(Cpu) != 0);
    } else {
        tstates = execute_hooked();
    }
    TStates.store(TStates.load(std::memory_order_relaxed) + uint64_t(tstates), std::memory_order_relaxed);
    Instructions.store(Instructions.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return tstates;
}

int z80::execute_hooked() {
    int tstates = 0;
    bool cbAfterIndex = false;  // the CB of DD CB / FD CB was already reported with its prefix
    for (;;) {
        tstates += z80ex_step(Cpu);
        uint8_t type = z80ex_last_op_type(Cpu);
        if (type == 0) break;
        if (!(Hooks & hook_traps)) continue;
        int answer = 0;
        if (type == 0xDD || type == 0xFD) {
            uint16_t pc = z80ex_get_reg(Cpu, regPC);
            if (read_cell(mem_cell(pc)) == 0xCB) {
                int displacement = int8_t(read_cell(mem_cell(uint16_t(pc + 1))));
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
        if (answer != 0) StopRequestedByHook = true;
    }
    if ((Hooks & hook_halt) && z80ex_doing_halt(Cpu)) halt(z80ex_get_reg(Cpu, regPC));
    return tstates;
}

void z80::apply_requests(unsigned pending) {
    if (pending & req_reset) {
        Requests.fetch_and(~unsigned(req_reset));
        z80ex_reset(Cpu);
    }
    if (pending & req_nmi) {
        Requests.fetch_and(~unsigned(req_nmi));
        z80ex_nmi(Cpu);
    }
    if (pending & req_int) {
        // The interrupt line stays asserted until the core accepts it (interrupts enabled).
        IntAckIndex = 0;
        if (z80ex_int(Cpu) != 0) Requests.fetch_and(~unsigned(req_int));
    }
}

int z80::step() {
    unsigned pending = Requests.load(std::memory_order_acquire) & (req_reset | req_nmi | req_int);
    if (pending) apply_requests(pending);
    return execute_instruction();
}

bool z80::service_run_requests() {
    for (;;) {
        unsigned pending = Requests.load(std::memory_order_acquire);
        if (pending & req_end) {
            Requests.fetch_and(~unsigned(req_end));
            return false;
        }
        apply_requests(pending & (req_reset | req_nmi | req_int));
        if (!(pending & req_pause)) return true;

        busack();
        std::unique_lock lock(RequestMutex);
        Paused.store(true, std::memory_order_release);
        RequestSignal.wait(lock, [this] {
            unsigned r = Requests.load(std::memory_order_relaxed);
            return !(r & req_pause) || (r & req_end);
        });
        Paused.store(false, std::memory_order_release);
        PacedHz = 0;  // the pause is not board time: start pacing afresh
    }
}

void z80::run() {
    StopRequestedByHook = false;
    PacedHz = 0;
    uint64_t sliceTStates = 0;
    for (;;) {
        if (Requests.load(std::memory_order_relaxed) != 0 && !service_run_requests()) return;
        if ((Hooks & hook_nextstep) && nextstep() != 0) return;
        int tstates = execute_instruction();
        if (StopRequestedByHook) return;
        uint32_t hz = ClockHz.load(std::memory_order_relaxed);
        if (hz != 0) {
            sliceTStates += uint64_t(tstates);
            if (sliceTStates >= hz / kSlicesPerSecond) {
                pace(hz, sliceTStates);
                sliceTStates = 0;
            }
        }
    }
}

// Sleeps until the wall clock catches up with the board time executed so far. A pause, an end request
// or a change of rate starts a new epoch; so does falling far behind (a slow host), so that the core
// never races to make up lost time.
void z80::pace(uint32_t hz, uint64_t tstates) {
    using namespace std::chrono;
    auto now = steady_clock::now();
    if (hz != PacedHz || PacedTStates > uint64_t(hz) * 60) {
        PaceEpoch = PacedHz == hz ? PaceEpoch + nanoseconds(PacedTStates * 1'000'000'000ull / hz) : now;
        PacedHz = hz;
        PacedTStates = 0;
    }
    PacedTStates += tstates;
    auto due = PaceEpoch + nanoseconds(PacedTStates * 1'000'000'000ull / hz);
    if (now > due + kFallBehindLimit) {
        PaceEpoch = now;
        PacedTStates = 0;
        return;
    }
    if (due <= now) return;
    std::unique_lock lock(RequestMutex);
    RequestSignal.wait_until(lock, due, [this] {
        return (Requests.load(std::memory_order_relaxed) & (req_pause | req_end)) != 0;
    });
}

// ---- requests from any thread ----

void z80::post(unsigned bits) {
    {
        std::lock_guard lock(RequestMutex);
        Requests.fetch_or(bits, std::memory_order_release);
    }
    RequestSignal.notify_all();
}

void z80::request_pause() {
    post(req_pause);
}
void z80::request_end() {
    post(req_end);
}

void z80::request_resume() {
    {
        std::lock_guard lock(RequestMutex);
        Requests.fetch_and(~unsigned(req_pause), std::memory_order_release);
    }
    RequestSignal.notify_all();
}

void z80::reset() {
    post(req_reset);
}
void z80::nmi() {
    post(req_nmi);
}
void z80::intr() {
    post(req_int);
}

bool z80::busreq() {
    post(req_pause);
    return is_paused();
}

// ---- registers ----

uint16_t z80::get_reg(reg r) const {
    return z80ex_get_reg(Cpu, Z80_REG_T(r));
}
void z80::set_reg(reg r, uint16_t value) {
    z80ex_set_reg(Cpu, Z80_REG_T(r), value);
}
bool z80::doing_halt() const {
    return z80ex_doing_halt(Cpu) != 0;
}

// ---- default slots: a 64 KB flat machine without devices ----

uint8_t* z80::mem_cell(uint16_t address) {
    return &FlatMemory[address];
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
