// A person's keys on the board: strokes held and spaced in executed instructions (KeyStrokes), the
// board's PressKey/ReleaseKey on a stepped CPU that scans the keypad, running and stopped, and typing
// through the monitor (KeyTyping) with the check that a program lands in writable memory.
#include "keystrokes.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "kestreldoc.h"
#include "typing.h"

namespace kestrel {

namespace {

constexpr uint64_t kHold = 20000;

// The key down after each of a list of instruction counts.
std::vector<char> KeysAt(KeyStrokes& keys, std::initializer_list<uint64_t> counts) {
    std::vector<char> down;
    for (uint64_t now : counts) down.push_back(keys.Advance(now));
    return down;
}

TEST(KeyStrokes, AClickIsDownForTheHoldAndThenUpForAsLong) {
    KeyStrokes keys(kHold);
    EXPECT_EQ(keys.DueAt(), KeyStrokes::kNever);
    const uint64_t five = keys.Press('5');
    const uint64_t six = keys.Press('6');  // typed right behind it: waits
    keys.Release(six);
    EXPECT_NE(five, 0u);
    EXPECT_EQ(keys.DueAt(), 0u);
    EXPECT_EQ(KeysAt(keys, {100, 20099, 20100, 40099, 40100, 60099, 60100}),
              (std::vector<char>{'5', '5', 0, 0, '6', '6', 0}));
    EXPECT_TRUE(keys.Idle());
    EXPECT_EQ(keys.DueAt(), KeyStrokes::kNever);
    // After the last stroke went up, the next waits for the gap behind it.
    keys.Release(keys.Press('7'));
    EXPECT_EQ(keys.DueAt(), 80100u);
    EXPECT_EQ(KeysAt(keys, {80099, 80100}), (std::vector<char>{0, '7'}));
}

TEST(KeyStrokes, AHeldKeyStaysDownUntilItIsLetGo) {
    KeyStrokes keys(kHold);
    const uint64_t a = keys.Press('A');
    EXPECT_EQ(KeysAt(keys, {5, 1000000}), (std::vector<char>{'A', 'A'}));
    EXPECT_EQ(keys.DueAt(), KeyStrokes::kNever);  // only the person can end it
    keys.Release(a);
    EXPECT_EQ(keys.DueAt(), 20005u);
    EXPECT_EQ(keys.Advance(1000001), 0);  // held longer than the hold: up at once
    keys.Release(a);                      // over already: nothing
    keys.Release(12345);
    EXPECT_TRUE(keys.Idle());
}

TEST(KeyStrokes, ANewPressLetsGoOfTheKeyStillHeld) {
    KeyStrokes keys(kHold);
    const uint64_t at = keys.Press('@');  // never released by its own key
    EXPECT_EQ(keys.Advance(0), '@');
    const uint64_t three = keys.Press('3');
    EXPECT_EQ(KeysAt(keys, {19999, 20000, 39999, 40000, 90000}), (std::vector<char>{'@', 0, 0, '3', '3'}));
    keys.Release(at);
    EXPECT_EQ(keys.Advance(90001), '3');
    keys.Release(three);
    EXPECT_EQ(keys.Advance(90002), 0);
}

TEST(KeyStrokes, AStrokeWithItsOwnHoldIsDownAndThenUpForThatHold) {
    KeyStrokes keys(kHold);
    keys.Release(keys.Press('5', 100));
    keys.Release(keys.Press('6'));  // the default hold, after the 5's gap of 100
    EXPECT_EQ(KeysAt(keys, {0, 99, 100, 199, 200, 200 + kHold - 1, 200 + kHold}),
              (std::vector<char>{'5', '5', 0, 0, '6', '6', 0}));
    EXPECT_EQ(keys.DueAt(), KeyStrokes::kNever);
}

TEST(KeyStrokes, TypedAheadStrokesWaitInOrderUpToALimit) {
    KeyStrokes keys(10);
    std::vector<uint64_t> numbers;
    for (size_t i = 0; i < KeyStrokes::kMaxWaiting; ++i) numbers.push_back(keys.Press(char('0' + i % 10)));
    EXPECT_EQ(keys.Press('F'), 0u) << "the queue is full: the press is dropped";
    keys.Release(numbers.back());
    for (size_t i = 0; i < KeyStrokes::kMaxWaiting; ++i) {
        EXPECT_EQ(keys.Advance(20 * i), char('0' + i % 10)) << i;
        EXPECT_EQ(keys.Advance(20 * i + 10), 0) << i;
    }
    EXPECT_TRUE(keys.Idle());
}

TEST(KeyStrokes, SettlingEndsWhatWasLetGoAndKeepsWhatIsHeld) {
    KeyStrokes keys(kHold);
    keys.Release(keys.Press('1'));
    EXPECT_EQ(keys.Advance(10), '1');
    EXPECT_EQ(keys.Settle(20), 0) << "let go, though its hold is not over";
    EXPECT_TRUE(keys.Idle());
    const uint64_t two = keys.Press('2');
    EXPECT_EQ(keys.Settle(30), '2') << "held: down at once";
    EXPECT_EQ(keys.Advance(30 + 5 * kHold), '2');
    keys.Release(two);
    EXPECT_EQ(keys.Settle(40 + 5 * kHold), 0);
    keys.Press('3');
    keys.Clear();
    EXPECT_TRUE(keys.Idle());
    EXPECT_EQ(keys.Settle(50 + 5 * kHold), 0);
}

// 0000: mvi a,0EFh / out 0FAh / in 0F8h / sta 8000h / jmp 0000: row 0 read into 8000 again and again.
const uint8_t kScanRowZero[] = {0x3E, 0xEF, 0xD3, 0xFA, 0xDB, 0xF8, 0x32, 0x00, 0x80, 0xC3, 0x00, 0x00};

KestrelSettings SteppedScanner() {
    return {.MonitorImage = kScanRowZero, .CpuThread = false, .TapeByteDelayMs = 0};
}

void Step(CKestrelDoc& board, uint64_t instructions) {
    for (uint64_t n = 0; n < instructions; ++n) board.Step();
}

TEST(PressKey, WhileRunningAClickIsHeldForTheHoldInInstructions) {
    CKestrelDoc board(SteppedScanner());
    board.StartStop();  // running: the caller steps it
    board.ReleaseKey(board.PressKey('3'));
    Step(board, 5);
    EXPECT_EQ(board.ReadMemory(0x8000), 0xF7) << "down at the next keypad read";
    Step(board, kHold - 10);
    EXPECT_EQ(board.ReadMemory(0x8000), 0xF7);
    Step(board, 10);
    EXPECT_EQ(board.ReadMemory(0x8000), 0xFF);
    EXPECT_TRUE(board.KeyStrokesIdle());
}

TEST(PressKey, WhileStoppedAKeyIsDownExactlyWhileHeld) {
    CKestrelDoc board(SteppedScanner());
    const uint64_t seven = board.PressKey('7');
    EXPECT_EQ(board.KeyRow(0), 0x7F);
    board.ReleaseKey(seven);
    EXPECT_EQ(board.KeyRow(0), 0xFF);
    EXPECT_TRUE(board.KeyStrokesIdle());

    // Clicked while running, then stopped before the hold is over: up with the stop. (It goes down
    // once every key has been up for the hold, which the 7 was not: no time passes while stopped.)
    board.StartStop();
    board.ReleaseKey(board.PressKey('2'));
    Step(board, 5);
    EXPECT_EQ(board.KeyRow(0), 0xFF);
    Step(board, kHold);
    EXPECT_EQ(board.KeyRow(0), 0xFB);
    board.StartStop();
    EXPECT_EQ(board.KeyRow(0), 0xFF);
    // A key still held over a stop stays down.
    board.StartStop();
    const uint64_t one = board.PressKey('1');
    Step(board, 5);
    board.StartStop();
    EXPECT_EQ(board.KeyRow(0), 0xFD);
    board.ReleaseKey(one);
    EXPECT_EQ(board.KeyRow(0), 0xFF);
}

TEST(PressKey, ResetAtOnceAndKeysBesideTheKeypadLetGo) {
    CKestrelDoc board(SteppedScanner());
    board.StartStop();
    board.PressKey('4');
    board.PressKey('5');
    Step(board, 5);
    EXPECT_EQ(board.PressKey('q'), 0u);
    EXPECT_TRUE(board.KeyStrokesIdle());
    EXPECT_EQ(board.KeyRow(0), 0xFF);
    board.Step();
    EXPECT_EQ(board.GetReg(CKestrelDoc::Reg::PC), 2) << "reset: mvi a at 0000 ran again";

    const uint64_t six = board.PressKey('6');
    EXPECT_EQ(board.PressKey(0), 0u);  // a click beside the keys lets go of the 6
    Step(board, kHold + 5);
    EXPECT_EQ(board.KeyRow(0), 0xFF);
    EXPECT_TRUE(board.KeyStrokesIdle());
    board.ReleaseKey(six);

    // SetKey (the command line's --keys) ends the strokes and sets the key at once.
    board.PressKey('6');
    board.SetKey('0');
    EXPECT_TRUE(board.KeyStrokesIdle());
    Step(board, 5);
    EXPECT_EQ(board.KeyRow(0), 0xFE);
}

// Typing through the monitor. The row-0 keys as KeyRow(0) shows them, one entry per instruction: the
// typing advanced before each step, as often as a window's timer may look.
using Runs = std::vector<std::pair<uint8_t, uint64_t>>;  // a row value and for how many instructions

Runs TypeAndWatch(CKestrelDoc& board, KeyTyping& typing, uint64_t limit) {
    Runs runs;
    for (uint64_t n = 0; n < limit && typing.Advance() != KeyTyping::kDone; ++n) {
        const uint8_t row = board.KeyRow(0);
        if (runs.empty() || runs.back().first != row)
            runs.push_back({row, 1});
        else
            ++runs.back().second;
        board.Step();
    }
    return runs;
}

constexpr uint8_t kUp = 0xFF, kThree = 0xF7, kFive = 0xDF;

// A stopped CPU stepped by the caller (the command line): each key is down exactly for the hold from its
// press and then up for as long; RESET acts at its press and holds nothing, only the spacing follows.
TEST(KeyTyping, OnAStoppedBoardEachKeyIsDownAndUpForExactlyTheHold) {
    struct Case {
        const char* Keys;
        Runs Expected;
    };
    const Case cases[] = {
        {"35", {{kThree, 100}, {kUp, 100}, {kFive, 100}, {kUp, 100}}},
        {"Q3", {{kUp, 100}, {kThree, 100}, {kUp, 100}}},
        {"3q5", {{kThree, 100}, {kUp, 200}, {kFive, 100}, {kUp, 100}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        CKestrelDoc board(SteppedScanner());
        KeyTyping typing(board, 100);
        typing.Type(c.Keys);
        EXPECT_EQ(TypeAndWatch(board, typing, 10000), c.Expected) << c.Keys;
        EXPECT_FALSE(typing.Typing()) << c.Keys;
        EXPECT_EQ(typing.Typed(), std::string_view(c.Keys).size()) << c.Keys;
        EXPECT_EQ(board.KeyRow(0), kUp) << c.Keys;
    }
}

// A running CPU (the window's): the board holds each stroke from the keypad read that takes it, so a key
// is down at least the hold and every key up at least the hold between two.
TEST(KeyTyping, OnARunningBoardEveryKeyIsHeldAndSpacedAtLeastTheHold) {
    CKestrelDoc board(SteppedScanner());
    board.StartStop();
    KeyTyping typing(board, 100);
    typing.Type("3Q5");
    Runs runs = TypeAndWatch(board, typing, 10000);
    // Up until the first keypad read, and the 5's gap is over when the typing's own spacing is.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], (std::pair<uint8_t, uint64_t>{kUp, 3}));
    EXPECT_EQ(runs[1].first, kThree);
    EXPECT_EQ(runs[3].first, kFive);
    for (size_t i = 1; i < 4; ++i) EXPECT_GE(runs[i].second, 100u) << i;
    EXPECT_GE(runs[2].second, 200u) << "the 3's gap, then RESET's";
    EXPECT_FALSE(typing.Typing());
    EXPECT_TRUE(board.KeyStrokesIdle());
}

TEST(KeyTyping, APersonsStrokeGoesFirstAndCancellingLetsGoAtOnce) {
    CKestrelDoc board(SteppedScanner());
    board.StartStop();
    const uint64_t seven = board.PressKey('7');  // a person's stroke, with the board's hold
    KeyTyping typing(board, 100);
    typing.Type("3");
    for (uint64_t n = 0; n < kHold + 1000; ++n) {
        typing.Advance();
        board.Step();
    }
    EXPECT_EQ(board.KeyRow(0), 0x7F) << "the 7 is held: the typing waits";
    board.ReleaseKey(seven);
    const Runs runs = TypeAndWatch(board, typing, 10 * kHold);
    ASSERT_EQ(runs.size(), 3u) << "over when the board's stroke is";
    EXPECT_EQ(runs[0].first, 0x7F);
    EXPECT_GE(runs[1].second, kHold) << "the 7's gap";
    EXPECT_EQ(runs[2], (std::pair<uint8_t, uint64_t>{kThree, 100}));
    EXPECT_FALSE(typing.Typing());

    typing.Type("55");
    typing.Advance();
    Step(board, 300);  // the board holds a stroke until it is let go
    EXPECT_EQ(board.KeyRow(0), kFive);
    EXPECT_EQ(typing.Count(), 2u) << "a new run of typing";
    typing.Cancel();
    EXPECT_EQ(board.KeyRow(0), kUp);
    EXPECT_FALSE(typing.Typing());
    EXPECT_EQ(typing.Advance(), KeyTyping::kDone);
    EXPECT_TRUE(board.KeyStrokesIdle());
}

// RAM and EEPROM at their own addresses take a program; the ROM and every mirror do not.
TEST(WritableMemory, RamAndEepromOnly) {
    const std::pair<uint16_t, bool> cases[] = {
        {0x0000, false}, {0x02FF, false}, {0x0300, true}, {0x03FF, true},  {0x0400, false}, {0x0700, false},
        {0x7FFF, false}, {0x8000, true},  {0x83FF, true}, {0x8400, false}, {0x8800, false}, {0xFFFF, false},
    };
    for (auto [address, writable] : cases)
        EXPECT_EQ(CKestrelDoc::IsWritableMemory(address), writable) << std::hex << address;
}

TEST(WritableMemory, TheFirstByteOutsideNamesItsAddressAndLine) {
    struct Case {
        std::vector<HexRecord> Records;
        std::optional<uint16_t> Address;
        int Line;
    };
    const Case cases[] = {
        {{{0x8000, {1, 2}, 1}, {0x0300, std::vector<uint8_t>(256), 2}, {0x83FE, {1, 2}, 3}}, {}, 0},
        {{{0x8000, {1}, 1}, {0x83FE, {1, 2, 3}, 4}}, 0x8400, 4},
        {{{0x02FE, {1, 2, 3}, 2}}, 0x02FE, 2},
        {{{0x03FF, {1, 2}, 7}}, 0x0400, 7},
        {{{0xFFFF, {1, 2}, 1}}, 0xFFFF, 1},
        {{{0x8000, {}, 1}}, {}, 0},
    };
    for (const Case& c : cases) {
        const auto outside = FirstUnwritableByte(c.Records);
        ASSERT_EQ(outside.has_value(), c.Address.has_value());
        if (!outside) continue;
        EXPECT_EQ(outside->Address, *c.Address);
        EXPECT_EQ(outside->Line, c.Line);
    }
    EXPECT_EQ(UnwritableByte({0x02FE, 2}).Reason(),
              "address 02FE is neither in RAM (8000-83FF) nor in EEPROM (0300-03FF)");
}

}  // namespace

}  // namespace kestrel
