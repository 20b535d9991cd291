// Tests of the board machine: the memory map and its mirrors, the keypad matrix on ports FA and F8,
// the tape serial decoder, RESET, and the CPU thread's Stopped/Running/Ended states. Programs are small
// byte sequences put straight into the ROM cells.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "kestreldoc.h"
#include "wait_for.h"

namespace kestrel {

namespace {

using namespace std::chrono_literals;

KestrelSettings Stepped(std::span<const uint8_t> rom = {}) {
    return {.MonitorImage = rom, .CpuThread = false, .TapeByteDelayMs = 0};
}

TEST(MemoryMap, MirrorsShareTheirCells) {
    CKestrelDoc board(Stepped());
    const std::pair<uint16_t, uint16_t> aliases[] = {
        {0x0400, 0x0000}, {0x7C00, 0x0000}, {0x42FF, 0x02FF},  // ROM repeats every 1 KB below 8000
        {0x0700, 0x0300}, {0x7FFF, 0x03FF},                    // so does the EEPROM
        {0x8400, 0x8000}, {0xFFFF, 0x83FF}, {0xC3F8, 0x83F8},  // RAM repeats from 8000 to FFFF
    };
    for (auto [alias, canonical] : aliases) {
        EXPECT_EQ(board.mem_cell(alias), board.mem_cell(canonical)) << std::hex << alias;
        board.WriteMemory(alias, uint8_t(alias ^ 0x5A));
        EXPECT_EQ(board.ReadMemory(canonical), uint8_t(alias ^ 0x5A)) << std::hex << alias;
    }
    EXPECT_NE(board.mem_cell(0x02FF), board.mem_cell(0x0300));
    EXPECT_NE(board.mem_cell(0x03FF), board.mem_cell(0x8000));
}

TEST(MemoryMap, AFreshBoardHasTheMonitorAndZeroedEepromAndRam) {
    const uint8_t rom[] = {0x3E, 0x92, 0xD3, 0xFB};
    CKestrelDoc board(Stepped(rom));
    EXPECT_EQ(board.ReadMemory(0x0000), 0x3E);
    EXPECT_EQ(board.ReadMemory(0x0403), 0xFB);
    EXPECT_EQ(board.ReadMemory(0x0004), 0x00);
    for (uint32_t a = 0x0300; a < 0x0400; ++a) ASSERT_EQ(board.ReadMemory(uint16_t(a)), 0) << std::hex << a;
    for (uint32_t a = 0x8000; a < 0x8400; ++a) ASSERT_EQ(board.ReadMemory(uint16_t(a)), 0) << std::hex << a;
    const std::vector<uint8_t> tooLong(769, 0);
    EXPECT_THROW(CKestrelDoc(Stepped(tooLong)), std::invalid_argument);
}

TEST(MemoryMap, TheCpuWritesRomAndEepromThroughTheirMirrors) {
    // mvi a,77h / sta 0400h / sta 4305h / sta 0C000h
    const uint8_t rom[] = {0x3E, 0x77, 0x32, 0x00, 0x04, 0x32, 0x05, 0x43, 0x32, 0x00, 0xC0};
    CKestrelDoc board(Stepped(rom));
    for (int i = 0; i < 4; ++i) board.Step();
    EXPECT_EQ(board.ReadMemory(0x0000), 0x77);  // the ROM copy changed for the rest of the run
    EXPECT_EQ(board.ReadMemory(0x0305), 0x77);
    EXPECT_EQ(board.ReadMemory(0x8000), 0x77);
}

struct KeyCase {
    uint8_t PortC;
    char Key;
    uint8_t PortA;
};

TEST(Keypad, RowsSelectedThroughPortC) {
    const KeyCase cases[] = {
        // row 0 is selected by bit 4 low, not by bit 5
        {0xEF, '3', 0xF7},
        {0xDF, '3', 0xFF},
        {0xEF, '0', 0xFE},
        {0xEF, '7', 0x7F},
        {0xDF, '8', 0xFE},
        {0xDF, 'a', 0xFB},  // lower case presses the hex key
        {0xDF, 'F', 0x7F},
        {0xEF, 'F', 0xFF},
        {0xBF, 'R', 0xFE},
        {0xBF, 'X', 0xFD},
        {0xBF, '@', 0xFB},
        {0xBF, '-', 0xF7},
        {0xBF, '+', 0xEF},
        {0xBF, 'W', 0xDF},
        {0xBF, 's', 0xBF},
        {0xBF, 'L', 0x7F},
        // several rows selected
        {0x00, '3', 0xFF},
        {0x80, 'R', 0xFF},
        // none selected
        {0xFF, '3', 0xFF},
        {0xF0, '3', 0xFF},
        // not a key: everything released
        {0xEF, 'G', 0xFF},
        {0xEF, 0, 0xFF},
    };
    for (const auto& c : cases) {
        CKestrelDoc board(Stepped());
        board.PortOut(0xFA, c.PortC);
        board.SetKey(c.Key);
        EXPECT_EQ(board.PortIn(0xF8), c.PortA) << std::hex << int(c.PortC) << " key " << c.Key;
    }
}

TEST(Keypad, OnlyOneKeyIsDownAndOtherPortsReadFF) {
    CKestrelDoc board(Stepped());
    board.SetKey('3');
    board.SetKey('R');
    EXPECT_EQ(board.KeyRow(0), 0xFF);
    EXPECT_EQ(board.KeyRow(2), 0xFE);
    for (uint16_t port : {uint16_t{0xF9}, uint16_t{0xFA}, uint16_t{0xFB}, uint16_t{0x00}, uint16_t{0x1F8}})
        EXPECT_EQ(board.PortIn(port), 0xFF) << port;
    board.PortOut(0xFA, 0xBF);
    board.PortOut(0xFB, 0x92);  // the control word changes nothing
    EXPECT_EQ(board.PortIn(0xF8), 0xFE);
}

TEST(Keypad, TheMonitorsScanReadsThroughTheCpu) {
    // mvi a,0EFh / out 0FAh / in 0F8h
    const uint8_t rom[] = {0x3E, 0xEF, 0xD3, 0xFA, 0xDB, 0xF8};
    CKestrelDoc board(Stepped(rom));
    board.SetKey('3');
    for (int i = 0; i < 3; ++i) board.Step();
    EXPECT_EQ(board.GetReg(CKestrelDoc::Reg::AF) >> 8, 0xF7);
}

TEST(Keypad, ResetRestartsTheCpuAndReleasesEveryKey) {
    const uint8_t rom[] = {0x00, 0x00, 0x00, 0x3E, 0xEF, 0xD3, 0xFA, 0xDB, 0xF8};
    CKestrelDoc board(Stepped(rom));
    for (int i = 0; i < 3; ++i) board.Step();
    board.SetKey('3');
    board.SetKey('q');
    for (int row = 0; row < 3; ++row) EXPECT_EQ(board.KeyRow(row), 0xFF);
    board.Step();
    EXPECT_EQ(board.GetReg(CKestrelDoc::Reg::PC), 1);
    for (int i = 0; i < 5; ++i) board.Step();
    EXPECT_EQ(board.GetReg(CKestrelDoc::Reg::AF) >> 8, 0xFF);
}

// One byte on the tape line as the monitor sends it: start bit 0, data bits from bit 0, stop bit 1.
void SendTapeByte(CKestrelDoc& board, uint8_t b) {
    board.PortOut(0xFA, 0x00);
    for (int bit = 0; bit < 8; ++bit) board.PortOut(0xFA, (b >> bit) & 1);
    board.PortOut(0xFA, 0x01);
}

TEST(TapeDecoder, TenWritesMakeOneByte) {
    CKestrelDoc board(Stepped());
    board.PortOut(0xFA, 0x01);  // idle line: ignored
    board.PortOut(0xFA, 0x71);
    EXPECT_EQ(board.Tapefile.ByteCounter(), 0);
    SendTapeByte(board, 0x5A);
    EXPECT_EQ(board.Tapefile.ByteCounter(), 1);
    EXPECT_EQ(board.Tapefile.StartAddress(), 0x5A00);
}

TEST(TapeDecoder, KeypadScanWritesDoNotDisturbAFrame) {
    CKestrelDoc board(Stepped());
    board.PortOut(0xFA, 0x00);
    for (int bit = 0; bit < 8; ++bit) {
        board.PortOut(0xFA, 0xEF);  // bit 7 set: a scan write
        board.PortOut(0xFA, uint8_t(0x70 | ((0xA5 >> bit) & 1)));
    }
    board.PortOut(0xFA, 0x01);
    EXPECT_EQ(board.Tapefile.StartAddress(), 0xA500);
}

TEST(TapeDecoder, AProgramRecordsABlock) {
    CKestrelDoc board(Stepped());
    int showRequests = 0;
    board.Tapefile.SetShowRequest([&] { ++showRequests, board.Tapefile.SetShown(true); });
    std::vector<uint8_t> stream = {0x80, 0x00, 0x80, 0x04, 0x3E, 0x05, 0xD3, 0xFA, 0xC9};
    stream.push_back(uint8_t(-std::accumulate(stream.begin(), stream.end(), 0u)));
    for (uint8_t b : stream) SendTapeByte(board, b);
    EXPECT_EQ(board.Tapefile.List.Lines(), std::vector<std::string>{":058000013E05D3FAC923"});
    EXPECT_EQ(showRequests, 1);
    EXPECT_TRUE(board.Tapefile.IsShown());
}

// The CPU thread: created stopped, started and stopped between instructions, ended at destruction.
// 0000: mvi a,1 / sta 8100h / lxi h,8101h / 0008: inr m / jmp 0008h
const uint8_t kCounter[] = {0x3E, 0x01, 0x32, 0x00, 0x81, 0x21, 0x01, 0x81, 0x34, 0xC3, 0x08, 0x00};

TEST(CpuThread, StartStopContinuesWhereItStopped) {
    CKestrelDoc board({.MonitorImage = kCounter});
    EXPECT_EQ(board.State(), CKestrelDoc::CpuState::Stopped);
    EXPECT_FALSE(board.IsRunning());
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(board.ReadMemory(0x8100), 0) << "created stopped";

    board.StartStop();
    EXPECT_EQ(board.State(), CKestrelDoc::CpuState::Running);
    EXPECT_TRUE(board.IsRunning());
    ASSERT_TRUE(WaitFor([&] { return board.ReadMemory(0x8101) > 100; }));

    board.StartStop();
    EXPECT_EQ(board.State(), CKestrelDoc::CpuState::Stopped);
    ASSERT_TRUE(WaitFor([&] { return board.IsPaused(); }));
    uint8_t frozen = board.ReadMemory(0x8101);
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(board.ReadMemory(0x8101), frozen);
    uint16_t pc = board.GetReg(CKestrelDoc::Reg::PC);
    EXPECT_TRUE(pc == 8 || pc == 9) << pc;

    board.WriteMemory(0x8100, 0);
    board.StartStop();
    ASSERT_TRUE(WaitFor([&] { return board.ReadMemory(0x8101) != frozen; }));
    EXPECT_EQ(board.ReadMemory(0x8100), 0) << "continued, not restarted";
}

TEST(CpuThread, ResetWhileRunningRestartsFromZero) {
    CKestrelDoc board({.MonitorImage = kCounter});
    board.StartStop();
    ASSERT_TRUE(WaitFor([&] { return board.ReadMemory(0x8100) == 1; }));
    board.WriteMemory(0x8100, 0);
    board.SetKey('Q');
    ASSERT_TRUE(WaitFor([&] { return board.ReadMemory(0x8100) == 1; }));
    EXPECT_EQ(board.State(), CKestrelDoc::CpuState::Running);
}

TEST(CpuThread, EndedKeepsTheFrozenMemoryAndStillTogglesTheFlag) {
    CKestrelDoc board({.MonitorImage = kCounter});
    board.StartStop();
    ASSERT_TRUE(WaitFor([&] { return board.ReadMemory(0x8100) == 1; }));
    board.RequestEnd();
    ASSERT_TRUE(WaitFor([&] { return board.State() == CKestrelDoc::CpuState::Ended; }));
    EXPECT_FALSE(board.IsRunning());
    board.StartStop();
    EXPECT_TRUE(board.IsRunning());
    EXPECT_EQ(board.State(), CKestrelDoc::CpuState::Ended);
    EXPECT_EQ(board.ReadMemory(0x8100), 1);
}

// The threads report their own ends; by the time the board is gone both have ended (it joined them),
// the CPU thread first, in every state the board can be destroyed in.
TEST(CpuThread, DestroyingABoardEndsItsThreadsInAnyState) {
    enum class Start { Stopped, Running, Ended, WithoutCpuThread };
    for (Start start : {Start::Stopped, Start::Running, Start::Ended, Start::WithoutCpuThread}) {
        std::mutex mutex;
        std::vector<std::string> ended;
        auto board =
            std::make_unique<CKestrelDoc>(KestrelSettings{.MonitorImage = kCounter,
                                                          .CpuThread = start != Start::WithoutCpuThread,
                                                          .ClockHz = 2000000,
                                                          .ThreadEnded = [&](std::string_view thread) {
                                                              std::lock_guard lock(mutex);
                                                              ended.emplace_back(thread);
                                                          }});
        if (start == Start::Running || start == Start::Ended) board->StartStop();
        if (start == Start::Ended) {
            board->RequestEnd();
            ASSERT_TRUE(WaitFor([&] { return board->State() == CKestrelDoc::CpuState::Ended; }));
        }
        board->Tapefile.WriteTapeByte(0x80);  // the beep thread is running too
        EXPECT_TRUE(board->Tapefile.BeepRunning());
        board.reset();
        const std::vector<std::string> expected = start == Start::WithoutCpuThread
                                                      ? std::vector<std::string>{"beep"}
                                                      : std::vector<std::string>{"cpu", "beep"};
        std::lock_guard lock(mutex);
        EXPECT_EQ(ended, expected) << "start " << static_cast<int>(start);
    }
    EXPECT_EQ(CKestrelDoc::CpuThreadProc(nullptr), -1);
}

}  // namespace

}  // namespace kestrel
