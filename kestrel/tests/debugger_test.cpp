// Tests of the board's debugger: the commands on small programs given as bytes (stepped on this thread,
// deterministic), breakpoints and watchpoints, registers, step back over the monitor with key presses,
// the CPU thread under the commands (label machine: the thread sanitizer runs them), and the decoder.
#include "debugger.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "code_decoder.h"
#include "kestreldoc.h"
#include "monitor_rom.h"

namespace kestrel {

namespace {

using namespace std::chrono_literals;

// A board stepped on this thread, with `rom` at 0000 and `program` at 8000, PC at 8000.
struct SteppedBoard {
    std::vector<uint8_t> Rom;
    CKestrelDoc Board;
    Debugger& Debug;
    explicit SteppedBoard(const std::map<uint16_t, std::vector<uint8_t>>& memory,
                          std::vector<uint8_t> rom = std::vector<uint8_t>(0x100, 0))
        : Rom(std::move(rom)),
          Board({.MonitorImage = Rom, .CpuThread = false, .TapeByteDelayMs = 0}),
          Debug(Board.Debug()) {
        for (const auto& [address, bytes] : memory)
            for (size_t i = 0; i < bytes.size(); ++i) Board.WriteMemory(uint16_t(address + i), bytes[i]);
        CpuRegisters r = Debug.Registers();
        r.PC = 0x8000;
        r.SP = 0x83F0;
        r.AF = 0x0000;
        Debug.SetRegisters(r);
    }
    StopReason Run(void (Debugger::*command)(), uint64_t limit = 100000) {
        (Debug.*command)();
        return Debug.Execute(limit);
    }
};

// 8000: call 8010 (or the call under test) / 8003: nop / 8004: hlt; 8010: mvi a,7 / ret
std::map<uint16_t, std::vector<uint8_t>> CallProgram(std::vector<uint8_t> call,
                                                     std::vector<uint8_t> routine = {0x3E, 0x07, 0xC9}) {
    call.push_back(0x00);
    call.push_back(0x76);
    return {{0x8000, call}, {0x8010, routine}};
}

TEST(DebuggerStepOver, CallsRunWholeOrAreOneStep) {
    struct Case {
        const char* What;
        std::vector<uint8_t> Call;
        std::vector<uint8_t> Routine;
        uint8_t Flags;
        StopKind Kind;
        uint16_t PC;
        uint64_t Instructions;
    };
    const Case cases[] = {
        {"call", {0xCD, 0x10, 0x80}, {0x3E, 0x07, 0xC9}, 0x00, StopKind::StepDone, 0x8003, 3},
        {"cnz taken", {0xC4, 0x10, 0x80}, {0x3E, 0x07, 0xC9}, 0x00, StopKind::StepDone, 0x8003, 3},
        {"cz not taken", {0xCC, 0x10, 0x80}, {0x3E, 0x07, 0xC9}, 0x00, StopKind::StepDone, 0x8003, 1},
        {"rst 2 (0010 is a routine in ROM)", {0xD7, 0x00}, {}, 0x00, StopKind::StepDone, 0x8001, 3},
        // The routine leaves a word on the stack and jumps back: 8003 is reached with SP lower than
        // before the call, which is no return; the run goes on into the HALT.
        {"never returns to the same SP",
         {0xCD, 0x10, 0x80},
         {0xE5, 0xC3, 0x03, 0x80},
         0x00,
         StopKind::Limit,
         0x8004,
         1000},
        // The routine drops its return address and jumps back: the stack is as before the call.
        {"drops its return address",
         {0xCD, 0x10, 0x80},
         {0xE1, 0xC3, 0x03, 0x80},
         0x00,
         StopKind::StepDone,
         0x8003,
         3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rom(0x100, 0);
        rom[0x10] = 0x3E;  // 0010: mvi a,7 / ret, the RST's routine
        rom[0x11] = 0x07;
        rom[0x12] = 0xC9;
        auto program = CallProgram(c.Call, c.Routine);
        if (c.Routine.empty()) program.erase(0x8010);
        SteppedBoard b(program, rom);
        CpuRegisters r = b.Debug.Registers();
        r.SetF(c.Flags);
        b.Debug.SetRegisters(r);
        const StopReason stop = b.Run(&Debugger::StepOver, 1000);
        EXPECT_EQ(stop.Kind, c.Kind) << c.What;
        EXPECT_EQ(stop.PC, c.PC) << c.What;
        EXPECT_EQ(stop.Instructions, c.Instructions) << c.What;
        if (c.Kind == StopKind::StepDone) {
            EXPECT_EQ(b.Debug.Registers().SP, 0x83F0) << c.What;
        }
    }
}

TEST(DebuggerStepOver, StopsAtABreakpointInsideTheRoutine) {
    SteppedBoard b(CallProgram({0xCD, 0x10, 0x80}));
    b.Debug.AddBreakpoint(0x8012);
    const StopReason stop = b.Run(&Debugger::StepOver);
    EXPECT_EQ(stop.Kind, StopKind::Breakpoint);
    EXPECT_EQ(stop.PC, 0x8012);
    EXPECT_EQ(b.Debug.Registers().A(), 0x07);  // mvi a,7 ran, the RET did not
    EXPECT_EQ(b.Debug.Registers().SP, 0x83EE);
}

TEST(DebuggerStepInto, RstAndCallGoIntoTheRoutine) {
    std::vector<uint8_t> rom(0x100, 0);
    rom[0x08] = 0xC9;
    SteppedBoard b({{0x8000, {0xCF, 0xCD, 0x10, 0x80}}, {0x8010, {0xC9}}}, rom);
    StopReason stop = b.Run(&Debugger::StepInto);
    EXPECT_EQ(stop.Kind, StopKind::StepDone);
    EXPECT_EQ(stop.PC, 0x0008);
    EXPECT_EQ(stop.Instructions, 1u);
    EXPECT_EQ(b.Run(&Debugger::StepInto).PC, 0x8001);
    EXPECT_EQ(b.Run(&Debugger::StepInto).PC, 0x8010);
}

TEST(DebuggerStepOut, ReturnsToTheCallerOfTheCurrentRoutine) {
    // 8010: call 8020 / ret; 8020: push b / pop b / ret (a push and pop inside are no return)
    SteppedBoard b({{0x8000, {0xCD, 0x10, 0x80, 0x00, 0x76}},
                    {0x8010, {0xCD, 0x20, 0x80, 0xC9}},
                    {0x8020, {0xC5, 0xC1, 0xC9}}});
    b.Run(&Debugger::StepInto);  // into 8010
    b.Run(&Debugger::StepInto);  // into 8020
    ASSERT_EQ(b.Debug.Registers().PC, 0x8020);
    StopReason stop = b.Run(&Debugger::StepOut);
    EXPECT_EQ(stop.Kind, StopKind::StepDone);
    EXPECT_EQ(stop.PC, 0x8013);  // back in the outer routine, after its call
    EXPECT_EQ(b.Debug.Registers().SP, 0x83EE);
    stop = b.Run(&Debugger::StepOut);
    EXPECT_EQ(stop.PC, 0x8003);
    EXPECT_EQ(b.Debug.Registers().SP, 0x83F0);
}

TEST(DebuggerRunTo, StopsWhenPcReachesTheAddress) {
    SteppedBoard b(CallProgram({0xCD, 0x10, 0x80}));
    b.Debug.RunTo(0x8004);
    const StopReason stop = b.Debug.Execute(1000);
    EXPECT_EQ(stop.Kind, StopKind::StepDone);
    EXPECT_EQ(stop.PC, 0x8004);
    EXPECT_EQ(stop.Instructions, 4u);  // call, mvi, ret, nop
}

TEST(DebuggerBreakpoints, OneAtTheCurrentPcExecutesFirstThenStopsTheLoop) {
    SteppedBoard b({{0x8000, {0x3C, 0xC3, 0x00, 0x80}}});  // inr a / jmp 8000
    b.Debug.AddBreakpoint(0x8000);
    for (int round = 1; round <= 3; ++round) {
        const StopReason stop = b.Run(&Debugger::Continue);
        EXPECT_EQ(stop.Kind, StopKind::Breakpoint);
        EXPECT_EQ(stop.Address, 0x8000);
        EXPECT_EQ(stop.Instructions, 2u);
        EXPECT_EQ(b.Debug.Registers().A(), round);
    }
    EXPECT_TRUE(b.Debug.ToggleBreakpoint(0x8001));
    EXPECT_EQ(b.Debug.Breakpoints(), (std::vector<uint16_t>{0x8000, 0x8001}));
    EXPECT_FALSE(b.Debug.ToggleBreakpoint(0x8000));
    b.Debug.RemoveBreakpoint(0x8001);
    EXPECT_EQ(b.Run(&Debugger::Continue, 500).Kind, StopKind::Limit);
}

// Only an instruction's opcode fetch stops at a breakpoint: its operands, and the byte read as data,
// are read as they are.
TEST(DebuggerBreakpoints, BytesReadAsOperandsOrDataAreNotStops) {
    // lda 8010 / sta 8011 / jmp 8000; 8010: 5A
    SteppedBoard b({{0x8000, {0x3A, 0x10, 0x80, 0x32, 0x11, 0x80, 0xC3, 0x00, 0x80}}, {0x8010, {0x5A}}});
    for (const int a : {0x8001, 0x8002, 0x8004, 0x8010}) b.Debug.AddBreakpoint(uint16_t(a));
    EXPECT_EQ(b.Run(&Debugger::Continue, 300).Kind, StopKind::Limit);
    EXPECT_EQ(b.Board.ReadMemory(0x8011), 0x5A);
    EXPECT_EQ(b.Debug.Registers().A(), 0x5A);
    b.Debug.AddBreakpoint(0x8003);
    const StopReason stop = b.Run(&Debugger::Continue);
    EXPECT_EQ(stop.Kind, StopKind::Breakpoint);
    EXPECT_EQ(stop.Address, 0x8003);
}

TEST(DebuggerWatchpoints, StopAfterTheInstructionThatWrites) {
    // lxi h,8100 / mvi a,5 / loop: mov m,a / inx h / jmp loop
    SteppedBoard b({{0x8000, {0x21, 0x00, 0x81, 0x3E, 0x05, 0x77, 0x23, 0xC3, 0x05, 0x80}}});
    b.Debug.AddWatchpoint({0x8104, 0x8105});
    StopReason stop = b.Run(&Debugger::Continue);
    EXPECT_EQ(stop.Kind, StopKind::Watchpoint);
    EXPECT_EQ(stop.Address, 0x8104);
    EXPECT_EQ(stop.PC, 0x8006);  // after the mov m,a
    EXPECT_EQ(b.Board.ReadMemory(0x8104), 0x05);
    EXPECT_EQ(b.Board.ReadMemory(0x8105), 0x00);
    EXPECT_TRUE(b.Debug.MemoryChanged(0x8104));
    EXPECT_FALSE(b.Debug.MemoryChanged(0x8106));
    stop = b.Run(&Debugger::Continue);
    EXPECT_EQ(stop.Address, 0x8105);
    EXPECT_FALSE(b.Debug.MemoryChanged(0x8104));  // marks are since the previous stop
    b.Debug.ClearWatchpoints();
    EXPECT_EQ(b.Run(&Debugger::Continue, 300).Kind, StopKind::Limit);
}

TEST(DebuggerRegisters, EveryRegisterWrittenAndReadBack) {
    SteppedBoard b({{0x8000, {0x77, 0x76}}});  // mov m,a / hlt
    CpuRegisters r = b.Debug.Registers();
    r.SetA(0x42);
    r.HL = 0x8123;
    r.BC = 0x1234;
    r.DE = 0x5678;
    r.IX = 0x9ABC;
    r.IY = 0xDEF0;
    r.AltAF = 0x1111;
    r.AltBC = 0x2222;
    r.AltDE = 0x3333;
    r.AltHL = 0x4444;
    r.I = 0x55;
    r.R = 0xA6;
    r.SetF(0xD7);
    EXPECT_TRUE(b.Debug.SetRegisters(r));
    EXPECT_EQ(b.Debug.Registers(), r);
    b.Run(&Debugger::StepInto);
    EXPECT_EQ(b.Board.ReadMemory(0x8123), 0x42);
    EXPECT_EQ(b.Debug.Registers().PC, 0x8001);
    EXPECT_EQ(b.Debug.Registers().R, 0xA7);  // bit 7 kept, the rest counted on
}

// The monitor stepped one instruction at a time with keys pressed goes exactly as the monitor run.
TEST(DebuggerMonitor, TheKeyScanSteppedThroughGoesAsARun) {
    CKestrelDoc run({.MonitorImage = MonitorRom(), .CpuThread = false, .TapeByteDelayMs = 0});
    CKestrelDoc stepped({.MonitorImage = MonitorRom(), .CpuThread = false, .TapeByteDelayMs = 0});
    Debugger& debug = stepped.Debug();
    debug.SetHistoryEnabled(true);
    debug.AddBreakpoint(0x7FFF);  // never reached: the fetch test is on
    const std::string keys = "80@";
    constexpr int kHold = 3000;
    for (char key : keys) {
        for (char down : {key, char(0)}) {
            run.SetKey(down);
            stepped.SetKey(down);
            for (int i = 0; i < kHold; ++i) {
                run.Step();
                debug.StepInto();
                ASSERT_EQ(debug.Execute(10).Kind, StopKind::StepDone);
            }
            ASSERT_EQ(debug.Registers().PC, run.GetReg(z80cpu::z80::Reg::PC));
        }
    }
    for (uint16_t a = 0x8000; a < 0x8400; ++a) EXPECT_EQ(stepped.ReadMemory(a), run.ReadMemory(a)) << a;
    EXPECT_NE(run.ReadMemory(CKestrelDoc::kDisplay), 0);  // the monitor shows what was typed
}

// Going forward one instruction at a time through the monitor with keys pressed, RESET among them, and
// back again: every step back gives the registers and memory recorded on the way forward.
TEST(DebuggerStepBack, AHundredThousandInstructionsBackToTheSameStates) {
    CKestrelDoc board({.MonitorImage = MonitorRom(), .CpuThread = false, .TapeByteDelayMs = 0});
    Debugger& debug = board.Debug();
    debug.SetHistoryEnabled(true);
    constexpr uint64_t kSteps = Debugger::kHistoryDepth + 1000;
    constexpr uint64_t kReset = 60000;
    const std::map<uint64_t, char> keys = {{9000, '5'},   {30000, 0},      {41000, '8'}, {52000, 0},
                                           {kReset, 'Q'}, {kReset + 5, 0}, {70000, 'A'}, {90000, 0}};
    auto memory = [&] {
        std::vector<uint8_t> bytes;
        for (uint16_t a = 0x0300; a < 0x0400; ++a) bytes.push_back(board.ReadMemory(a));
        for (uint16_t a = 0x8000; a < 0x8400; ++a) bytes.push_back(board.ReadMemory(a));
        return bytes;
    };
    std::vector<CpuRegisters> registers;
    std::map<uint64_t, std::vector<uint8_t>> memories;
    for (uint64_t n = 0; n < kSteps; ++n) {
        if (auto key = keys.find(n); key != keys.end()) board.SetKey(key->second);
        registers.push_back(debug.Registers());
        if (n % 997 == 0) memories[n] = memory();
        board.Step();
    }
    registers.push_back(debug.Registers());
    ASSERT_GE(debug.UndoableSteps(), Debugger::kHistoryDepth);
    for (uint64_t n = kSteps; n > kSteps - Debugger::kHistoryDepth; --n) {
        ASSERT_TRUE(debug.StepBack()) << n;
        if (n - 1 == kReset) {
            // The RESET was taken before this instruction: its state is the one after the RESET.
            ASSERT_EQ(debug.Registers().PC, 0x0000);
            continue;
        }
        ASSERT_EQ(debug.Registers(), registers[n - 1]) << "after stepping back to " << n - 1;
        if (auto m = memories.find(n - 1); m != memories.end()) {
            ASSERT_EQ(memory(), m->second) << n - 1;
        }
    }
    EXPECT_EQ(debug.LastStop().Kind, StopKind::SteppedBack);
    // Forward again from there: the board goes on from the state it was stepped back to.
    const uint64_t undoable = debug.UndoableSteps();
    debug.StepInto();
    EXPECT_EQ(debug.Execute(10).Kind, StopKind::StepDone);
    EXPECT_EQ(debug.UndoableSteps(), undoable + 1);
    debug.SetHistoryEnabled(false);
    EXPECT_FALSE(debug.StepBack());
}

TEST(DebuggerStepBack, AnEditIsAPointOfTheHistory) {
    SteppedBoard b({{0x8000, {0x3C, 0x3C, 0x3C, 0x76}}});  // inr a, three times
    b.Debug.SetHistoryEnabled(true);
    b.Run(&Debugger::StepInto);
    CpuRegisters r = b.Debug.Registers();
    r.SetA(0x40);
    b.Debug.SetRegisters(r);
    b.Run(&Debugger::StepInto);
    b.Run(&Debugger::StepInto);
    EXPECT_EQ(b.Debug.Registers().A(), 0x42);
    EXPECT_EQ(b.Debug.UndoableSteps(), 3u);
    ASSERT_TRUE(b.Debug.StepBack());
    EXPECT_EQ(b.Debug.Registers().A(), 0x41);
    ASSERT_TRUE(b.Debug.StepBack());
    EXPECT_EQ(b.Debug.Registers().A(), 0x40);  // the edit, as it was made
    ASSERT_TRUE(b.Debug.StepBack());
    EXPECT_EQ(b.Debug.Registers().A(), 0x00);  // before the first inr a
    EXPECT_EQ(b.Debug.Registers().PC, 0x8000);
    EXPECT_FALSE(b.Debug.StepBack());
}

// ---- with the CPU thread ----

TEST(DebuggerThread, CommandsStopTheCpuAndTheBoardStaysAsItWas) {
    CKestrelDoc board({.MonitorImage = MonitorRom(), .TapeByteDelayMs = 0});
    Debugger& debug = board.Debug();
    std::atomic<int> handled{0};
    std::atomic<bool> onOtherThread{true};
    const auto self = std::this_thread::get_id();
    debug.SetStopHandler([&](const StopReason&) {
        if (std::this_thread::get_id() == self) onOtherThread = false;
        ++handled;
    });
    ASSERT_TRUE(debug.WaitUntilStopped(5s));
    board.StartStop();
    std::this_thread::sleep_for(20ms);
    const uint64_t stroke = board.PressKey('5', 1u << 30);  // held far longer than the test runs
    std::this_thread::sleep_for(20ms);
    const uint64_t revision = debug.Revision();
    debug.Pause();
    ASSERT_TRUE(debug.WaitUntilStopped(5s));
    EXPECT_EQ(debug.LastStop().Kind, StopKind::Paused);
    EXPECT_GT(debug.Revision(), revision);
    EXPECT_TRUE(board.IsRunning());  // the display stays lit
    const uint64_t count = board.Instructions();
    std::array<uint8_t, 8> display;
    for (int i = 0; i < 8; ++i) display[size_t(i)] = board.ReadMemory(uint16_t(CKestrelDoc::kDisplay + i));
    const uint8_t row = board.KeyRow(0);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(board.Instructions(), count);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(board.ReadMemory(uint16_t(CKestrelDoc::kDisplay + i)), display[size_t(i)]);
    EXPECT_EQ(board.KeyRow(0), row);
    EXPECT_FALSE(board.KeyStrokesIdle());

    for (int i = 0; i < 50; ++i) {
        const uint16_t pc = debug.Registers().PC;
        debug.StepInto();
        ASSERT_TRUE(debug.WaitUntilStopped(5s));
        EXPECT_EQ(debug.LastStop().Kind, StopKind::StepDone);
        EXPECT_EQ(debug.LastStop().Instructions, 1u);
        EXPECT_EQ(debug.RegistersAtPreviousStop().PC, pc);
    }
    EXPECT_EQ(board.Instructions(), count + 50);
    board.ReleaseKey(stroke);
    EXPECT_GT(handled.load(), 50);
    EXPECT_TRUE(onOtherThread.load());
    debug.Continue();
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(debug.IsPaused());
    EXPECT_FALSE(debug.SetRegisters(debug.Registers()));  // not while it runs
    EXPECT_FALSE(debug.StepBack());
    board.StartStop();  // the board's switch stops it
    ASSERT_TRUE(debug.WaitUntilStopped(5s));
    EXPECT_FALSE(board.IsRunning());
}

TEST(DebuggerThread, BreakpointsWatchpointsAndEditsOnARunningBoard) {
    // lxi sp,83F0 / lxi h,8100 / mvi a,5 / 0008: mov m,a / inr l / 000A: jmp 0008
    const std::vector<uint8_t> rom = {0x31, 0xF0, 0x83, 0x21, 0x00, 0x81, 0x3E,
                                      0x05, 0x77, 0x2C, 0xC3, 0x08, 0x00};
    CKestrelDoc board({.MonitorImage = rom, .TapeByteDelayMs = 0});
    Debugger& debug = board.Debug();
    ASSERT_TRUE(debug.WaitUntilStopped(5s));
    debug.SetHistoryEnabled(true);
    board.StartStop();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (board.ReadMemory(0x8180) != 0x05 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);  // a first round of the loop
    debug.AddBreakpoint(0x000A);           // the jmp, set while running
    ASSERT_TRUE(debug.WaitUntilStopped(5s));
    EXPECT_EQ(debug.LastStop().Kind, StopKind::Breakpoint);
    EXPECT_EQ(debug.Registers().PC, 0x000A);
    CpuRegisters r = debug.Registers();
    r.SetA(0x99);
    ASSERT_TRUE(debug.SetRegisters(r));
    debug.RemoveBreakpoint(0x000A);
    debug.AddWatchpoint({0x8180, 0x8180});
    debug.Continue();
    ASSERT_TRUE(debug.WaitUntilStopped(5s));
    EXPECT_EQ(debug.LastStop().Kind, StopKind::Watchpoint);
    EXPECT_EQ(debug.LastStop().Address, 0x8180);
    EXPECT_EQ(board.ReadMemory(0x8180), 0x99);
    EXPECT_EQ(debug.Registers().PC, 0x0009);
    ASSERT_GT(debug.UndoableSteps(), 0u);
    ASSERT_TRUE(debug.StepBack());
    EXPECT_EQ(debug.Registers().PC, 0x0008);
    EXPECT_EQ(board.ReadMemory(0x8180), 0x05);  // as the earlier rounds left it
    debug.ClearWatchpoints();
    debug.RunTo(0x000A);
    ASSERT_TRUE(debug.WaitUntilStopped(5s));
    EXPECT_EQ(debug.Registers().PC, 0x000A);
}

// Commands, breakpoints and step back from this thread while another reads the display and presses
// keys: the thread sanitizer's test of the layer.
TEST(DebuggerThread, CommandsRaceTheDisplayAndTheKeys) {
    CKestrelDoc board({.MonitorImage = MonitorRom(), .TapeByteDelayMs = 0});
    Debugger& debug = board.Debug();
    ASSERT_TRUE(debug.WaitUntilStopped(5s));
    debug.SetHistoryEnabled(true);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        unsigned sum = 0;
        for (int i = 0; !done; ++i) {
            for (uint16_t a = CKestrelDoc::kDisplay; a < CKestrelDoc::kDisplay + 8; ++a)
                sum += board.ReadMemory(a);
            if (i % 64 == 0) board.ReleaseKey(board.PressKey("0123456789"[i % 10]));
            std::this_thread::yield();
        }
        EXPECT_GE(sum, 0u);
    });
    board.StartStop();
    for (int round = 0; round < 40; ++round) {
        debug.ToggleBreakpoint(uint16_t(0x0040 + round));
        std::this_thread::sleep_for(1ms);
        debug.Pause();
        ASSERT_TRUE(debug.WaitUntilStopped(5s)) << round;
        for (int i = 0; i < 3; ++i) {
            debug.StepInto();
            ASSERT_TRUE(debug.WaitUntilStopped(5s));
        }
        debug.StepBack();
        debug.StepOver();
        ASSERT_TRUE(debug.WaitUntilStopped(5s));
        debug.Continue();
    }
    done = true;
    reader.join();
    debug.ClearBreakpoints();
    EXPECT_TRUE(debug.Breakpoints().empty());
}

// ---- the decoder ----

TEST(CodeDecoder, OneInstructionAsChiselWritesIt) {
    const char* bin = std::getenv("KIT_BIN_DIR");
    std::string problem;
    auto decoder = CodeDecoder::LoadFrom(bin ? bin : "../build/bin", &problem);
    ASSERT_TRUE(decoder) << problem;
    CKestrelDoc board({.MonitorImage = {}, .CpuThread = false});
    const uint8_t bytes[] = {0x3E, 0x05, 0xCD, 0x10, 0x80, 0xDD, 0x7E, 0xFE, 0xFF};
    for (size_t i = 0; i < sizeof bytes; ++i) board.WriteMemory(uint16_t(0x8000 + i), bytes[i]);
    const CodeLine mvi = decoder->Decode(board, 0x8000);
    EXPECT_EQ(mvi.Length, 2);
    EXPECT_EQ(mvi.Bytes, (std::vector<uint8_t>{0x3E, 0x05}));
    EXPECT_EQ(mvi.Text(), "mvi a,005H");
    EXPECT_EQ(decoder->Decode(board, 0x8002).Text(), "call 08010H");
    EXPECT_EQ(decoder->Decode(board, 0x8002, [](uint16_t a) { return a == 0x8010 ? "SHOW" : ""; }).Text(),
              "call SHOW");
    const CodeLine index = decoder->Decode(board, 0x8005);
    EXPECT_EQ(index.Length, 3);
    EXPECT_TRUE(index.Z80Only);
    EXPECT_EQ(index.Text(), "mov a,-2(ix)");
    EXPECT_EQ(decoder->Decode(board, 0x8008).Text(), "rst 7");

    EXPECT_FALSE(CodeDecoder::LoadFrom("/nonexistent-folder", &problem));
    EXPECT_NE(problem.find("Page0.ops"), std::string::npos) << problem;
}

}  // namespace

}  // namespace kestrel
