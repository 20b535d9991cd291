// Tests of the monitor program in ROM, driven through kestrel-cli as a user drives the board: entry and
// browsing, RUN and return, STORE DATA to tape, LOAD DATA, the entry points for user programs, the
// example programs, and one run from Anvil source through keypad, display and tape back to the HEX text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "monitor_rom.h"
#include "tree_dirs.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

struct CliRun {
    int Code;
    std::string Out;
    std::string Err;
};

CliRun Kestrel(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = RunKestrelCli(args, out, err);
    return {code, out.str(), err.str()};
}

// The display after the keys and a short settling run.
std::string DisplayAfter(const std::string& keys, const std::string& keySteps = "20000") {
    CliRun run = Kestrel({"--keys", keys, "--key-steps", keySteps, "--steps", "5000", "--display"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    return run.Out.substr(0, run.Out.find('\n'));
}

// A scratch folder per test, removed afterwards.
class Scratch {
  public:
    Scratch() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("kestrel-monitor-" + std::to_string(getpid()) + "-" +
                                            info->test_suite_name() + "-" + info->name());
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path operator/(const std::string& name) const { return dir_ / name; }

  private:
    fs::path dir_;
};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Assembles source with anvil-cli into an Intel HEX file; fails the test on any error or warning.
fs::path Assemble(const Scratch& scratch, const fs::path& source) {
    fs::path hex = scratch / (source.stem().string() + ".hex");
    fs::path listing = scratch / (source.stem().string() + ".ls");
    std::string command = (BinDir() / "anvil-cli").string() + " -l '" + listing.string() + "' -x '" +
                          hex.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string text = ReadText(listing);
    EXPECT_NE(text.find("Number of Errors   \t0"), std::string::npos) << text;
    EXPECT_NE(text.find("Number of Warnings \t0"), std::string::npos) << text;
    return hex;
}

// address -> byte of the data records of an Intel HEX text (only the record's own data bytes, so the
// stream checksum that the recorder puts after the last record's data is left out). Every line's
// record checksum must be right.
std::map<uint16_t, uint8_t> HexData(const std::string& text) {
    std::map<uint16_t, uint8_t> data;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        EXPECT_EQ(line[0], ':') << line;
        std::vector<uint8_t> bytes;
        for (size_t i = 1; i + 1 < line.size(); i += 2)
            bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
        if (bytes.size() < 5) {
            ADD_FAILURE() << "short record " << line;
            continue;
        }
        uint8_t sum = 0;
        for (uint8_t b : bytes) sum = uint8_t(sum + b);
        EXPECT_EQ(sum, 0) << "record checksum of " << line;
        uint16_t address = uint16_t(bytes[1] << 8 | bytes[2]);
        for (size_t i = 0; i < bytes[0] && 4 + i < bytes.size(); ++i)
            data[uint16_t(address + i)] = bytes[4 + i];
    }
    return data;
}

// ---- the image ----------------------------------------------------------------------------------

TEST(MonitorRom, FitsItsSpaceUsesOnly8080CodeAndSetsUpThePortsFirst) {
    Scratch scratch;
    Assemble(scratch, SourceDir() / "kestrel/monitor/monitor.asm");  // Z80 mnemonics would warn
    ASSERT_EQ(MonitorRom().size(), 0x300u);
    EXPECT_LE(MonitorLength(), 0x300u);
    const uint8_t first[] = {0x3E, 0x92, 0xD3, 0xFB};  // mvi a,92h ! out 0FBh
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(MonitorRom()[i], first[i]) << i;
}

// ---- entry and browsing ---------------------------------------------------------------------------

TEST(MonitorKeys, EntryAndBrowsingShowAddressAndByte) {
    struct Case {
        const char* Keys;
        const char* Display;
    } cases[] = {
        {"", "8000  00"},   // after RESET: RAM start
        {"1", "8000   1"},  // the entry on digits 5-8, right-aligned
        {"123", "8000 123"},
        {"12345", "80002345"},  // only the last four digits count
        {"8000@3EW05W", "8002  00"},
        {"8000@3EW05W8000@", "8000  3E"},
        {"8000@3EW05W8000@+", "8001  05"},
        {"8000@3EW05W8001@-", "8000  3E"},
        {"8000@-", "7FFF  00"},    // the EEPROM's last byte, seen through its mirror
        {"0000@", "0000  3E"},     // ROM: the monitor's own first byte
        {"83F0@", "83F0  F0"},     // the monitor keeps the current address there
        {"8000@12X", "8000  00"},  // RET drops the entry
        {"8000@12X+", "8001  00"},
        {"8000@12X@", "8000  00"},        // and ADRS SET without an entry keeps the address
        {"8000@3@", "0003  Fb"},          // fewer digits: leading zeros
        {"8000@W", "8001  00"},           // WRITE INCR without an entry only advances
        {"8000@5W8000@", "8000  05"},     // a single digit is the byte 05
        {"8000@1234W8000@", "8000  34"},  // the last two digits are the byte
        {"8000@AbCdEF@", "CdEF  00"},     // lower-case keys work too; CDEF mirrors 81EF
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayAfter(c.Keys), c.Display) << "keys " << c.Keys;
}

TEST(MonitorKeys, WriteIncrStoresBytesInOrder) {
    CliRun run = Kestrel({"--keys", "8100@3EW05W76W", "--keys", "00W FFW", "--dump", "8100:6"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, 26), "8100.RAM 3E 05 76 00 FF 00");
}

TEST(MonitorKeys, OnePressPerHoldAtShortAndLongHolds) {
    for (const char* keySteps : {"5000", "10000", "20000", "80000"})
        EXPECT_EQ(DisplayAfter("8000@1122W33W-+-", keySteps), "8001  33") << keySteps << " steps a key";
}

// ---- RUN ------------------------------------------------------------------------------------------

TEST(MonitorRun, ProgramRunsAndItsRetComesBackToTheMonitor) {
    // 8000: mvi a,76h ! sta 83F8h ! ret - puts "H" on digit 1 and returns
    std::string program = "8000@3EW76W32WF8W83WC9W";
    EXPECT_EQ(DisplayAfter(program + "8000@R"), "H000  3E");     // the program's display stays
    EXPECT_EQ(DisplayAfter(program + "8000@R+"), "8001  76");    // and the monitor takes keys again
    EXPECT_EQ(DisplayAfter(program + "8000@12R+"), "8001  76");  // RUN drops a pending entry
}

TEST(MonitorRun, ResetLeavesAProgramThatNeverReturnsAndKeepsRam) {
    // 8000: mvi a,76h ! sta 83F8h ! jmp 8000h - "H" on digit 1, forever
    std::string keys = "8000@3EW76W32WF8W83WC3W00W80W8000@R";
    EXPECT_EQ(DisplayAfter(keys + "+-"), "H000  3E");  // the keys go unread
    EXPECT_EQ(DisplayAfter(keys + "Q"), "8000  3E");
    EXPECT_EQ(DisplayAfter(keys + "Q8006@"), "8006  00");
    EXPECT_EQ(DisplayAfter(keys + "Q8007@"), "8007  80");
}

// ---- STORE DATA -------------------------------------------------------------------------------------

TEST(MonitorStore, BlockGoesToTapeAsRecords) {
    Scratch scratch;
    std::ofstream(scratch / "ramp.hex") << ":10800000000102030405060708090A0B0C0D0E0FF8\n"
                                           ":10801000101112131415161718191A1B1C1D1E1FE8\n";
    CliRun run = Kestrel({"--type-hex", (scratch / "ramp.hex").string(), "--keys", "8000@801FS", "--display",
                          "--tape", (scratch / "tape.hex").string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, "8000  00\n");  // the current address stays at the block's start
    // Stream checksum F1: the two's complement of 80+00+80+1F plus 00+01+...+1F.
    EXPECT_EQ(ReadText(scratch / "tape.hex"),
              ":10800000000102030405060708090A0B0C0D0E0FF8\n"
              ":10801000101112131415161718191A1B1C1D1E1FE8\n"
              ":00802001F16E\n");
}

TEST(MonitorStore, ShortBlockEndsWithTheStreamChecksum) {
    Scratch scratch;
    CliRun run = Kestrel({"--keys", "8000@3EW05W8000@8004S", "--tape", (scratch / "tape.hex").string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(ReadText(scratch / "tape.hex"), ":058000013E05000000B97E\n");
}

TEST(MonitorStore, OneByteBlocksBackToBack) {
    Scratch scratch;
    CliRun run =
        Kestrel({"--keys", "8000@A5W8000@8000S8000@8000S", "--tape", (scratch / "tape.hex").string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    // Two complete streams: the second one starts a new block, it does not continue the first.
    EXPECT_EQ(ReadText(scratch / "tape.hex"), ":01800001A55B7E\n:01800001A55B7E\n");
}

TEST(MonitorStore, EndBelowStartOrNoEndSendsNothing) {
    Scratch scratch;
    CliRun run = Kestrel({"--keys", "8010@8004S", "--display", "--tape", (scratch / "tape.hex").string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, "Err     \n");
    EXPECT_EQ(ReadText(scratch / "tape.hex"), "");
    EXPECT_EQ(DisplayAfter("8010@8004S+"), "8011  00");  // the next key carries on as usual

    run = Kestrel({"--keys", "8010@S", "--display", "--tape", (scratch / "tape2.hex").string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, "8010  00\n");
    EXPECT_EQ(ReadText(scratch / "tape2.hex"), "");
}

// ---- LOAD DATA --------------------------------------------------------------------------------------

TEST(MonitorLoad, WaitsForTheTapeUntilReset) {
    EXPECT_EQ(DisplayAfter("L"), "LoAd    ");
    EXPECT_EQ(DisplayAfter("L8000@12W"), "LoAd    ");  // keys are not read meanwhile
    EXPECT_EQ(DisplayAfter("8000@12WL Q 8000@"), "8000  12");
}

// ---- entry points for user programs -----------------------------------------------------------------

TEST(MonitorEntryPoints, GetKeyHex2AndWarm) {
    // 8000: call GETKEY ! lxi h,83FEh ! call HEX2 ! jmp WARM...
    // first: GETKEY and HEX2 - the key code on digits 7-8, then ret
    std::string getKey = "8000@CDW13W00W21WFEW83WCDW1CW00WC9W8000@R";
    EXPECT_EQ(DisplayAfter(getKey + "W"), "8000  15");  // W is key 15; its press is not a WRITE INCR
    EXPECT_EQ(DisplayAfter(getKey + "7"), "8000  07");
    // WARM (0010) from a program: the address display comes back at once
    EXPECT_EQ(DisplayAfter("8000@3EW76W32WF8W83WC3W10W00W8000@R"), "8000  3E");
}

TEST(MonitorEntryPoints, TapeOutSendsOneByte) {
    Scratch scratch;
    // 8000: mvi a,80h ! call TAPEOUT ! xra a ! call TAPEOUT ! ... a hand-made stream 8000-8000 of one byte
    std::string keys = "8000@";
    for (const char* b : {"80", "00", "80", "00", "AA", "56"}) keys += std::string("3EW") + b + "WCDW1FW00W";
    keys += "C9W8000@R";
    CliRun run = Kestrel({"--keys", keys, "--tape", (scratch / "tape.hex").string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(ReadText(scratch / "tape.hex"), ":01800001AA567E\n");
}

// ---- the example programs ---------------------------------------------------------------------------

TEST(MonitorExamples, CounterCountsUpOnTheRightDigits) {
    Scratch scratch;
    fs::path hex = Assemble(scratch, SourceDir() / "examples/counter.asm");
    auto countAfter = [&](const char* steps) {
        CliRun run = Kestrel({"--type-hex", hex.string(), "--keys", "8000@R", "--steps", steps, "--display"});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out.substr(0, 4), "    ") << run.Out;
        return std::stoi(run.Out.substr(4, 4), nullptr, 16);
    };
    int early = countAfter("100000"), late = countAfter("1000000");
    EXPECT_GT(early, 0);
    EXPECT_GT(late, early + 20);  // about one count per 32000 instructions
    EXPECT_LT(late, early + 40);
}

TEST(MonitorExamples, KeypadShowsRowByteAndKeyAndEndsOnRet) {
    Scratch scratch;
    fs::path hex = Assemble(scratch, SourceDir() / "examples/keypad.asm");
    struct Case {
        const char* Keys;
        const char* Display;
    } cases[] = {
        {"", "r-------"},   {"3", "r0 F7 03"},  {"A", "r1 Fb 0A"},
        {"L", "r2 7F 17"},  {"3@", "r2 Fb 12"},  // the last key stays shown
        {"X", "r2 Fd 11"},   // X returns to the monitor, the display as the program left it
        {"X+", "8001  F8"},  // the monitor is back: 8001 holds the program's second byte
    };
    for (const Case& c : cases) {
        CliRun run = Kestrel({"--type-hex", hex.string(), "--keys", std::string("8000@R") + c.Keys, "--steps",
                              "5000", "--display"});
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out, std::string(c.Display) + "\n") << "keys " << c.Keys;
    }
}

// ---- end to end ---------------------------------------------------------------------------------------

// Anvil source -> HEX -> keyed in through the monitor -> run -> display -> STORE DATA -> tape, whose data
// must be the assembler's bytes.
TEST(MonitorEndToEnd, AssembleKeyInRunAndRecordMatchesTheHex) {
    Scratch scratch;
    fs::path hex = Assemble(scratch, SourceDir() / "examples/counter.asm");
    std::map<uint16_t, uint8_t> assembled = HexData(ReadText(hex));
    ASSERT_FALSE(assembled.empty());
    uint16_t first = assembled.begin()->first, last = assembled.rbegin()->first;
    ASSERT_EQ(last - first + 1, int(assembled.size())) << "the example is one block";

    CliRun run = Kestrel({"--type-hex", hex.string(), "--keys", "8000@R", "--steps", "300000", "--display"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, 7), "    000") << run.Out;
    EXPECT_NE(run.Out, "    0000\n");

    char storeKeys[16];
    std::snprintf(storeKeys, sizeof storeKeys, "%04X@%04XS", first, last);
    run =
        Kestrel({"--type-hex", hex.string(), "--keys", storeKeys, "--tape", (scratch / "tape.hex").string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    std::string tape = ReadText(scratch / "tape.hex");
    EXPECT_EQ(HexData(tape), assembled) << tape;

    // The stream's own checksum, after the last record's data, closes the sum over the whole stream.
    std::string lastLine = tape.substr(tape.rfind(':', tape.size() - 2));
    int length = std::stoi(lastLine.substr(1, 2), nullptr, 16);
    unsigned streamSum = first / 256 + first % 256 + last / 256 + last % 256;
    for (auto [address, byte] : assembled) streamSum += byte;
    EXPECT_EQ((streamSum + std::stoul(lastLine.substr(9 + 2 * length, 2), nullptr, 16)) % 256, 0u)
        << lastLine;
}

}  // namespace

}  // namespace kestrel
