// Tests of the cassette recorder: record lines built from the monitor's tape stream, the checksum,
// the Load and Save rules, clearing during a recording, a cut-short stream, and the beep thread.
#include "tapefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <sstream>
#include <thread>

#include "intelhex.h"
#include "wait_for.h"

namespace kestrel {

namespace {

using namespace std::chrono_literals;

// Records the tones instead of sounding them, 1 ms each so the beep thread does not spin.
class ToneLog : public ToneSink {
  public:
    void Tone(int hz, int) override {
        {
            std::lock_guard lock(mutex_);
            tones_.push_back(hz);
        }
        std::this_thread::sleep_for(1ms);
    }
    std::vector<int> Snapshot() {
        std::lock_guard lock(mutex_);
        return tones_;
    }
    size_t Count() { return Snapshot().size(); }

  private:
    std::mutex mutex_;
    std::vector<int> tones_;
};

// The monitor's tape stream for a block: start, end, the bytes, then the two's complement of their sum.
std::vector<uint8_t> Stream(uint16_t start, uint16_t end, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes;
    for (uint8_t b : {uint8_t(start >> 8), uint8_t(start), uint8_t(end >> 8), uint8_t(end)})
        bytes.push_back(b);
    for (uint8_t b : data) bytes.push_back(b);
    uint8_t sum = uint8_t(std::accumulate(bytes.begin(), bytes.end(), 0u));
    bytes.push_back(uint8_t(-sum));
    return bytes;
}

void Feed(CTapefile& tape, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) tape.WriteTapeByte(b);
}

std::string Saved(const CTapefile& tape) {
    std::ostringstream out;
    tape.SaveLines(out);
    return out.str();
}

struct Fixture : ::testing::Test {
    ToneLog Tones;
    CTapefile Tape{Tones, 0};
};

using Recording = Fixture;

TEST_F(Recording, ThirtyTwoBytesGiveTwoFullRecordsAndAChecksumRecord) {
    std::vector<uint8_t> data(32);
    std::iota(data.begin(), data.end(), 0);
    Feed(Tape, Stream(0x8000, 0x801F, data));
    EXPECT_EQ(Tape.List.Lines(),
              (std::vector<std::string>{":10800000000102030405060708090A0B0C0D0E0F",
                                        ":10801000101112131415161718191A1B1C1D1E1F", ":00802001F1"}));
    EXPECT_EQ(Saved(Tape),
              ":10800000000102030405060708090A0B0C0D0E0FF8\n"
              ":10801000101112131415161718191A1B1C1D1E1FE8\n"
              ":00802001F16E\n");
    EXPECT_EQ(Tape.ByteCounter(), 0);
    EXPECT_FALSE(Tape.BeepRunning());
}

TEST_F(Recording, FiveBytesGiveOneShortRecordWithTheStreamChecksum) {
    Feed(Tape, Stream(0x8000, 0x8004, {0x3E, 0x05, 0xD3, 0xFA, 0xC9}));
    EXPECT_EQ(Tape.List.Lines(), std::vector<std::string>{":058000013E05D3FAC923"});
    EXPECT_EQ(Saved(Tape), ":058000013E05D3FAC9237E\n");
    EXPECT_EQ(CTListe::ChecksumLabel(Tape.List.Line(0)), "7E");
}

TEST_F(Recording, LinesGrowWhileTheStreamArrivesAndTheBeepRuns) {
    const auto bytes = Stream(0x8000, 0x8004, {1, 2, 3, 4, 5});
    Feed(Tape, {bytes.begin(), bytes.begin() + 6});
    EXPECT_EQ(Tape.List.Lines(), std::vector<std::string>{":058000010102"});
    EXPECT_EQ(Tape.ByteCounter(), 6);
    EXPECT_EQ(Tape.StartAddress(), 0x8000);
    EXPECT_EQ(Tape.EndAddress(), 0x8004);
    EXPECT_TRUE(Tape.BeepRunning());
}

TEST_F(Recording, EndBelowStartEndsAfterTheFirstDataByte) {
    // The data bytes left, taken unsigned, decide the header: far below gives a full-length record.
    for (auto [endLow, line] :
         {std::pair<uint8_t, const char*>{0x00, ":10801000AA"}, {0x0F, ":00801001AA"}}) {
        Tape.ClearTape();
        Feed(Tape, {0x80, 0x10, 0x80, endLow});
        EXPECT_EQ(Tape.ByteCounter(), 4);
        Tape.WriteTapeByte(0xAA);
        EXPECT_EQ(Tape.List.Lines(), std::vector<std::string>{line});
        EXPECT_EQ(Tape.ByteCounter(), 0);
    }
}

TEST_F(Recording, ClearTapeDuringARecordingRestartsTheStreamAtItsNextByte) {
    const auto bytes = Stream(0x8000, 0x8004, {1, 2, 3, 4, 5});
    Feed(Tape, {bytes.begin(), bytes.begin() + 6});
    Tape.ClearTape();
    EXPECT_EQ(Tape.List.Count(), 0);
    EXPECT_FALSE(Tape.BeepRunning());
    Feed(Tape, Stream(0x8100, 0x8100, {0x77}));
    EXPECT_EQ(Tape.List.Lines(), std::vector<std::string>{":018100017787"});
}

TEST_F(Recording, ACutShortStreamIsContinuedByTheNextOne) {
    const auto first = Stream(0x8000, 0x8004, {1, 2, 3, 4, 5});
    Feed(Tape, {first.begin(), first.begin() + 6});  // RESET after two data bytes
    // The next STORE DATA: its first four bytes complete the old block (three data bytes and the place of
    // its checksum); its last two begin a new stream.
    Feed(Tape, Stream(0x8100, 0x8100, {0x77}));
    EXPECT_EQ(Tape.List.Lines(), std::vector<std::string>{":05800001010281008100"});
    EXPECT_EQ(Tape.ByteCounter(), 2);
    EXPECT_EQ(Tape.StartAddress(), 0x7700 + 0x87);
}

TEST_F(Recording, TheFirstByteOfAStreamAsksToBeShownWhileTheRecorderIsNot) {
    int requests = 0;
    Tape.SetShowRequest([&] { ++requests; });
    Feed(Tape, Stream(0x8000, 0x8000, {1}));
    EXPECT_EQ(requests, 1);
    Tape.SetShown(true);
    Feed(Tape, Stream(0x8000, 0x8000, {1}));
    EXPECT_EQ(requests, 1);
    Tape.ClearTape();
    Tape.SetShown(false);
    EXPECT_FALSE(Tape.IsShown());
    Feed(Tape, Stream(0x8000, 0x8000, {1}));
    EXPECT_EQ(requests, 2);
}

TEST_F(Recording, BeepToneFollowsBit15OfTheBeepWord) {
    Tape.WriteTapeByte(0x80);  // a stream's first byte: the word is 0080 and the beep thread runs
    ASSERT_TRUE(WaitFor([&] { return Tones.Count() >= 10; }));
    Tape.ClearTape();
    auto tones = Tones.Snapshot();
    EXPECT_EQ(std::vector<int>(tones.begin(), tones.begin() + 10),
              (std::vector<int>{1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1200, 1500}));
}

TEST_F(Recording, TonesSoundAgainAfterClearingOrCancellingWhileIdle) {
    Tape.ClearTape();
    Tape.ClearTape();
    Tape.ClearTape();  // "Abbrechen" clears too, and hides the window
    Tape.SetShown(false);
    Tape.WriteTapeByte(0x80);
    EXPECT_TRUE(Tape.BeepRunning());
    EXPECT_TRUE(WaitFor([&] { return Tones.Count() >= 3; }));
    Tape.ClearTape();
    size_t stopped = Tones.Count();
    std::this_thread::sleep_for(20ms);
    EXPECT_LE(Tones.Count(), stopped + 1);  // at most the tone that was sounding
}

struct ChecksumCase {
    const char* Text;
    size_t Start;
    int Expected;
};

TEST(RecordChecksum, Cases) {
    const ChecksumCase cases[] = {
        {"", 1, 0},  // not longer than the start position
        {":", 1, 0},
        {":00000001FF", 1, 0x00},  // an intact record sums to zero
        {":00000001", 1, 0xFF},
        {"00000001", 0, 0xFF},
        {":058000013E05D3FAC923 Checksum ERROR", 1, 0x7E},  // stops at the blank
        {":0102", 1, 0xFD},
        {":01023", 1, 0xFD},                               // a digit without a partner is not counted
        {":0a", 1, uint8_t(-(0 * 16 + ('a' - '0' - 7)))},  // lower case reads as a wrong value
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordChecksum(c.Text, c.Start), c.Expected) << c.Text << " from " << c.Start;
}

using LoadSave = Fixture;

TEST_F(LoadSave, IntactRecordsAreSavedBackUnchanged) {
    const std::string file =
        ":10800000000102030405060708090A0B0C0D0E0FF8\n"
        ":058000013E05D3FAC9237E\n"
        ":00000001FF\n";
    std::istringstream in(file);
    auto result = Tape.LoadLines(in);
    EXPECT_EQ(result.LinesAdded, 3);
    EXPECT_TRUE(result.ChecksumErrors.empty());
    EXPECT_EQ(Tape.List.Line(2), ":00000001");
    EXPECT_EQ(Saved(Tape), file);
}

TEST_F(LoadSave, BadChecksumsAreMarkedAndSavedWithTheirChecksumAfterTheMarker) {
    std::istringstream in(
        ":058000013e05d3fac9237e\n"    // lower-case letters read as wrong values
        ":058000013E05D3FAC92300\n");  // a wrong checksum
    auto result = Tape.LoadLines(in);
    ASSERT_EQ(result.ChecksumErrors.size(), 2u);
    EXPECT_EQ(Tape.List.Lines(), (std::vector<std::string>{":058000013e05d3fac923 Checksum ERROR",
                                                           ":058000013E05D3FAC923 Checksum ERROR"}));
    EXPECT_EQ(Saved(Tape).substr(Saved(Tape).find('\n') + 1), ":058000013E05D3FAC923 Checksum ERROR7E\n");
}

TEST_F(LoadSave, LoadSkipsOtherLinesStripsBlanksAndAppends) {
    Tape.List.AddLine("kept");
    std::istringstream in(
        "  :00000001FF \r\n"  // blanks and a carriage return around a record
        ":0000001\n"          // shorter than 9 characters
        "00000001FF\n"        // no colon
        "\n"
        "\t:00000001FF\n");
    auto result = Tape.LoadLines(in);
    EXPECT_EQ(result.LinesAdded, 2);
    EXPECT_EQ(Tape.List.Lines(), (std::vector<std::string>{"kept", ":00000001", ":00000001"}));
    EXPECT_EQ(Saved(Tape), "kept\n:00000001FF\n:00000001FF\n");
}

TEST_F(LoadSave, ALineLongerThan511CharactersEndsTheReading) {
    std::string longest = ":" + std::string(508, '0') + "00";  // 511 characters: still read
    std::istringstream in(":00000001FF\n" + longest + "\n" + longest + "0\n:00000001FF\n");
    auto result = Tape.LoadLines(in);
    EXPECT_EQ(result.LinesAdded, 2);
    EXPECT_EQ(Tape.List.Count(), 2);
}

TEST_F(LoadSave, FilesAreWrittenWholeAndFailuresReported) {
    auto dir = std::filesystem::temp_directory_path() / ("kestrel_tape_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Tape.List.AddLine(":00000001");
    auto path = dir / "KestrelTapeFile.hex";
    std::ofstream(path) << "old contents\n";
    fileio::DiskWriter disk;
    EXPECT_EQ(Tape.SaveFile(disk, path.string()), std::nullopt);
    std::ifstream back(path);
    std::string text((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, ":00000001FF\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary left";

    auto error = Tape.SaveFile(disk, (dir / "missing" / "x.hex").string());
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->Text().find("missing"), std::string::npos) << error->Text();
    EXPECT_FALSE(error->Opened);
    EXPECT_EQ(error->Reason, std::strerror(ENOENT));
    EXPECT_EQ(error->Text(), "File could not be opened: " + (dir / "missing" / "x.hex").string() + ": " +
                                 std::strerror(ENOENT));

    CTapefile other(Tones, 0);
    EXPECT_FALSE(other.LoadFile(fileio::DiskReader(), (dir / "nothing.hex").string()).Opened);
    EXPECT_EQ(other.LoadFile(fileio::DiskReader(), path.string()).LinesAdded, 1);
    std::filesystem::remove_all(dir);
}

// A save that fails after the file was opened says "written"; a saved tape loads back as it was.
TEST_F(LoadSave, SavedLinesLoadBackAndAFailedWriteIsReported) {
    Tape.List.AddLine(":028000003E05");
    Tape.List.AddLine(":00000001");
    fileio::MemoryWriter files;
    files.Refused["full.hex"] = {ENOSPC, fileio::WriteStage::Write};
    EXPECT_EQ(Tape.SaveFile(files, "tape.hex"), std::nullopt);
    auto error = Tape.SaveFile(files, "full.hex");
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->Opened);
    EXPECT_EQ(error->Text(), std::string("File could not be written: full.hex: ") + std::strerror(ENOSPC));
    EXPECT_EQ(files.Files.count("full.hex"), 0u);

    fileio::MemoryReader reader;
    reader.Files = files.Files;
    CTapefile other(Tones, 0);
    EXPECT_EQ(other.LoadFile(reader, "tape.hex").LinesAdded, 2);
    EXPECT_EQ(other.List.Lines(), Tape.List.Lines());
}

// Load reads through the kit's checked reader: what is no regular file is refused with the system's
// reason at once (a FIFO without a writer would otherwise block the window), and adds nothing.
TEST_F(LoadSave, LoadRefusesWhatIsNoRegularFileWithTheReason) {
    auto dir = std::filesystem::temp_directory_path() / ("kestrel_tape_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "fifo.hex").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Tape.List.AddLine("kept");
    const struct {
        std::string Path;
        std::string Reason;
    } cases[] = {
        {(dir / "nothing.hex").string(), std::strerror(ENOENT)},
        {dir.string(), std::strerror(EISDIR)},
        {fifo, fileio::kNotRegularFile},
    };
    for (const auto& c : cases) {
        const CTapefile::LoadResult result = Tape.LoadFile(fileio::DiskReader(), c.Path);
        EXPECT_FALSE(result.Opened) << c.Path;
        EXPECT_EQ(result.Reason, c.Reason) << c.Path;
        EXPECT_EQ(result.LinesAdded, 0) << c.Path;
    }
    EXPECT_EQ(Tape.List.Lines(), std::vector<std::string>{"kept"});
    std::filesystem::remove_all(dir);

    fileio::MemoryReader files;
    files.Files["tape.hex"] = ":00000001FF\r\n:00000001FE\n";
    const CTapefile::LoadResult result = Tape.LoadFile(files, "tape.hex");
    EXPECT_TRUE(result.Opened);
    EXPECT_EQ(result.Reason, "");
    EXPECT_EQ(result.LinesAdded, 2);
    EXPECT_EQ(result.ChecksumErrors, std::vector<std::string>{":00000001 Checksum ERROR"});
}

}  // namespace

}  // namespace kestrel
