// A person's keys on the board: strokes held and spaced in executed instructions (KeyStrokes), and the
// board's PressKey/ReleaseKey on a stepped CPU that scans the keypad, running and stopped.
#include "keystrokes.h"

#include <gtest/gtest.h>

#include <vector>

#include "kestreldoc.h"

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
    board.OnCpuStartStop();  // running: the caller steps it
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
    board.OnCpuStartStop();
    board.ReleaseKey(board.PressKey('2'));
    Step(board, 5);
    EXPECT_EQ(board.KeyRow(0), 0xFF);
    Step(board, kHold);
    EXPECT_EQ(board.KeyRow(0), 0xFB);
    board.OnCpuStartStop();
    EXPECT_EQ(board.KeyRow(0), 0xFF);
    // A key still held over a stop stays down.
    board.OnCpuStartStop();
    const uint64_t one = board.PressKey('1');
    Step(board, 5);
    board.OnCpuStartStop();
    EXPECT_EQ(board.KeyRow(0), 0xFD);
    board.ReleaseKey(one);
    EXPECT_EQ(board.KeyRow(0), 0xFF);
}

TEST(PressKey, ResetAtOnceAndKeysBesideTheKeypadLetGo) {
    CKestrelDoc board(SteppedScanner());
    board.OnCpuStartStop();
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

    // SetKey (the command line, "Programm laden...") ends the strokes and sets the key at once.
    board.PressKey('6');
    board.SetKey('0');
    EXPECT_TRUE(board.KeyStrokesIdle());
    Step(board, 5);
    EXPECT_EQ(board.KeyRow(0), 0xFE);
}

}  // namespace

}  // namespace kestrel
