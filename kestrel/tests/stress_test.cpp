// The board under stress, for the thread sanitizer: the CPU thread started and stopped thousands of
// times while another thread presses keys, reads the display and clears the tape list during a
// recording; RESET during a recording; the board destroyed while it runs and records. Nothing may
// deadlock or race, and the recorder's lines are whole records at every moment.
//
// The program in ROM sends one tape stream after another through port FA (a start bit, eight data
// bits from bit 0 up, a stop bit), so the recorder is always in the middle of a recording.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestreldoc.h"
#include "wait_for.h"

namespace kestrel {

namespace {

using namespace std::chrono_literals;

// 0000: mvi e,10 / idle: mvi a,1 / out 0FAh / dcr e / jnz idle      ten idle bits: the decoder finds
//       lxi h,0040h / mvi b,21 / loop: mov a,m / call 0020h       the next start bit wherever it stood
//       inx h / dcr b / jnz loop / jmp 0000
// 0020: mov c,a / xra a / out 0FAh / mvi d,8 / bit: mov a,c / ani 1 / out 0FAh / mov a,c / rrc /
//       mov c,a / dcr d / jnz bit / mvi a,1 / out 0FAh / ret
// 0040: the stream: start 8000, end 800F, sixteen bytes, checksum
std::vector<uint8_t> Recorder() {
    std::vector<uint8_t> rom(0x60, 0);
    const uint8_t main[] = {0x1E, 0x0A, 0x3E, 0x01, 0xD3, 0xFA, 0x1D, 0xC2, 0x02,
                            0x00, 0x21, 0x40, 0x00, 0x06, 21,   0x7E, 0xCD, 0x20,
                            0x00, 0x23, 0x05, 0xC2, 0x0F, 0x00, 0xC3, 0x00, 0x00};
    const uint8_t send[] = {0x4F, 0xAF, 0xD3, 0xFA, 0x16, 0x08, 0x79, 0xE6, 0x01, 0xD3, 0xFA, 0x79,
                            0x0F, 0x4F, 0x15, 0xC2, 0x26, 0x00, 0x3E, 0x01, 0xD3, 0xFA, 0xC9};
    std::copy(std::begin(main), std::end(main), rom.begin());
    std::copy(std::begin(send), std::end(send), rom.begin() + 0x20);
    const uint8_t header[] = {0x80, 0x00, 0x80, 0x0F};
    std::copy(std::begin(header), std::end(header), rom.begin() + 0x40);
    unsigned sum = 0x80 + 0x00 + 0x80 + 0x0F;
    for (int i = 0; i < 16; ++i) {
        rom[0x44 + i] = uint8_t(0x11 * i);
        sum += rom[0x44 + i];
    }
    rom[0x54] = uint8_t(-sum);
    return rom;
}

struct QuickTones final : ToneSink {
    void Tone(int, int) override { std::this_thread::sleep_for(100us); }
};

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A record line as the recorder keeps it: ":", count, address, type, then whole bytes, at most the
// count (and the stream's checksum byte behind the data of a type-01 record).
::testing::AssertionResult WholeRecord(const std::string& line) {
    if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0)
        return ::testing::AssertionFailure() << "not a record: \"" << line << "\"";
    for (size_t i = 1; i < line.size(); ++i)
        if (Digit(line[i]) < 0) return ::testing::AssertionFailure() << "not hex: \"" << line << "\"";
    const int count = Digit(line[1]) * 16 + Digit(line[2]);
    const int type = Digit(line[7]) * 16 + Digit(line[8]);
    const int bytes = int(line.size() - 9) / 2;
    if (bytes > count + (type == 1 ? 1 : 0))
        return ::testing::AssertionFailure() << "more bytes than the record holds: \"" << line << "\"";
    return ::testing::AssertionSuccess();
}

// Runs f on its own thread and fails the whole run when it does not come back in time: a deadlock
// must not hang the test suite.
template <typename F>
void WithinTime(F f, const char* what) {
    auto done = std::async(std::launch::async, std::move(f));
    if (done.wait_for(60s) == std::future_status::timeout) {
        ADD_FAILURE() << what << " did not finish: deadlock";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    done.get();
}

KestrelSettings Threaded(const std::vector<uint8_t>& rom, ToneSink& tones) {
    return {.MonitorImage = rom,
            .CpuThread = true,
            .LowestPriority = false,
            .Tones = &tones,
            .TapeByteDelayMs = 0};
}

// What another thread may see at any moment is what the list holds after any one change.
TEST(Stress, EveryChangeOfTheListLeavesWholeRecords) {
    QuickTones tones;
    CTapefile tape(tones, 0);
    std::vector<std::string> bad;
    int changes = 0;
    tape.List.SetChangeListener([&] {
        ++changes;
        for (const std::string& line : tape.List.Lines())
            if (!WholeRecord(line)) bad.push_back(line);
    });
    const std::vector<uint8_t> rom = Recorder();
    const uint64_t revision = tape.List.Revision();
    for (int round = 0; round < 3; ++round)
        for (int i = 0x40; i <= 0x54; ++i) tape.WriteTapeByte(rom[size_t(i)]);
    EXPECT_EQ(tape.List.Count(), 6);
    // Every data byte and every stream's checksum changes the list once: 3 x (16 + 1), each seen here.
    EXPECT_EQ(changes, 3 * 17);
    EXPECT_EQ(tape.List.Revision() - revision, uint64_t(changes));
    EXPECT_TRUE(bad.empty()) << "first: \"" << bad.front() << "\"";
}

TEST(Stress, StartStopWhileKeysDisplayAndTapeClearRace) {
    const std::vector<uint8_t> rom = Recorder();
    QuickTones tones;
    CKestrelDoc board(Threaded(rom, tones));
    std::atomic<bool> stop{false};
    std::atomic<int> clears{0}, badLines{0};
    std::string firstBad;  // written by the user thread only, read after it has ended
    std::thread user([&] {
        const char keys[] = "0123456789ABCDEFRX@-+WSL";
        unsigned n = 0;
        while (!stop.load()) {
            board.SetKey(keys[n % (sizeof keys - 1)]);
            for (uint16_t a = CKestrelDoc::kDisplay; a < CKestrelDoc::kDisplay + 8; ++a)
                (void)board.ReadMemory(a);
            board.SetKey(0);
            for (const std::string& line : board.Tapefile.List.Lines())
                if (!WholeRecord(line) && badLines++ == 0) firstBad = line;
            if (++n % 16 == 0) {
                board.Tapefile.ClearTape();
                ++clears;
            }
            std::this_thread::yield();
        }
    });
    WithinTime(
        [&] {
            // Thousands of starts and stops, some of them long enough for a recording to get going.
            for (int i = 0; i < 4000; ++i) {
                board.StartStop();
                if (i % 2 == 0) std::this_thread::sleep_for(i % 40 == 0 ? 2ms : 20us);
            }
        },
        "starting and stopping");
    stop.store(true);
    user.join();
    if (!board.IsRunning()) board.StartStop();
    EXPECT_TRUE(WaitFor([&] { return board.Tapefile.List.Count() > 0; })) << "the program records";
    EXPECT_EQ(badLines.load(), 0) << "first: \"" << firstBad << "\"";
    EXPECT_GT(clears.load(), 0);
    for (const std::string& line : board.Tapefile.List.Lines()) EXPECT_TRUE(WholeRecord(line));
    WithinTime([&] { board.StartStop(); }, "the last stop");
    EXPECT_EQ(board.State(), CKestrelDoc::CpuState::Stopped);
}

TEST(Stress, ResetDuringARecordingKeepsWholeRecordsAndTheBoardRunning) {
    const std::vector<uint8_t> rom = Recorder();
    QuickTones tones;
    CKestrelDoc board(Threaded(rom, tones));
    board.StartStop();
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(WaitFor([&] { return board.Tapefile.ByteCounter() > 4; })) << "recording, round " << i;
        board.SetKey('Q');  // RESET: the program starts over in the middle of the recorder's stream
        board.SetKey(0);
        if (i % 50 == 0) board.Tapefile.ClearTape();
    }
    const uint64_t revision = board.Tapefile.List.Revision();
    EXPECT_TRUE(WaitFor([&] { return board.Tapefile.List.Revision() > revision + 40; }))
        << "records after RESET";
    for (const std::string& line : board.Tapefile.List.Lines()) EXPECT_TRUE(WholeRecord(line));
    // RESET leaves the tape decoder and the recorder where they stood (the board resets the CPU only),
    // so what follows is read from the middle of a frame or a stream: still whole records.
    board.StartStop();
    ASSERT_TRUE(WaitFor([&] { return board.IsPaused(); }));
}

TEST(Stress, ShutdownWhileRunningAndRecording) {
    const std::vector<uint8_t> rom = Recorder();
    QuickTones tones;
    for (int i = 0; i < 150; ++i) {
        auto board = std::make_unique<CKestrelDoc>(Threaded(rom, tones));
        board->StartStop();
        ASSERT_TRUE(
            WaitFor([&] { return board->Tapefile.ByteCounter() > 0 || board->Tapefile.List.Count() > 0; }));
        if (i % 3 == 1) board->SetKey('Q');
        if (i % 3 == 2) board->StartStop();  // stopped just before the end
        WithinTime([&] { board.reset(); }, "destroying a running board");
    }
}

}  // namespace

}  // namespace kestrel
