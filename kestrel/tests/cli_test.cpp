// Tests of kestrel-cli: the display line, the memory dump lines, Intel HEX records turned into monitor
// key strokes, and the command line's usage errors (run as a program from $KIT_BIN_DIR).
#include "cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "kestreldoc.h"
#include "memlines.h"
#include "path_kinds.h"

namespace kestrel {

namespace {

// ExitCode is -1 when the shell did not exit normally, for example when a signal killed it. Out
// holds whatever the redirect let into the pipe.
struct ProgramRun {
    int ExitCode;
    std::string Out;
};

// Runs kestrel-cli with arguments (already quoted for the shell); stderr is folded into out unless
// `redirect` says otherwise (" 2>/dev/null": standard output alone; " 2>&1 >/dev/null": standard error
// alone). A run that does not end within a minute is killed (exit status 124): a read that blocks
// fails the test instead of holding it up.
ProgramRun RunCli(const std::string& arguments, const std::string& redirect = " 2>&1") {
    // Without KIT_BIN_DIR the program is looked for relative to the test's working directory.
    const char* bin = std::getenv("KIT_BIN_DIR");
    // timeout signals the run after 60 seconds and, with -k 5, kills it 5 seconds later if it is
    // still going.
    std::string command =
        "timeout -k 5 60 " + std::string(bin ? bin : "../build/bin") + "/kestrel-cli " + arguments + redirect;
    // popen captures only the shell's standard output, so the redirect appended to the command
    // decides which of the program's streams reach out.
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    // Reads in 4096-byte chunks until fread returns 0 at the end of the pipe; pclose then waits
    // for the shell.
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A board the test steps itself (no CPU thread) with no pause after recorded tape bytes, so writes
// and reads take effect at once.
KestrelSettings Stepped() {
    return {.MonitorImage = {}, .CpuThread = false, .TapeByteDelayMs = 0};
}

TEST(DisplayLine, SegmentTableBlanksPointsAndUnknownPatterns) {
    CKestrelDoc board(Stepped());
    EXPECT_EQ(DisplayLine(board), "        ");
    // Digits go to 83F8-83FF, and bit 80 adds a point after its digit. 06|80 shows "1.", 80 alone
    // shows a blank and a point, and 01, which has no table entry, shows "?". So eight digits give
    // ten characters.
    const uint8_t digits[8] = {0x3F, 0x06 | 0x80, 0x77, 0x7C, 0x80, 0x01, 0x50, 0x08};
    for (int i = 0; i < 8; ++i) board.WriteMemory(uint16_t(0x83F8 + i), digits[i]);
    EXPECT_EQ(DisplayLine(board), "01.Ab .?r_");

    const std::pair<uint8_t, char> table[] = {
        {0x3F, '0'}, {0x06, '1'}, {0x5B, '2'}, {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'}, {0x7D, '6'},
        {0x07, '7'}, {0x7F, '8'}, {0x6F, '9'}, {0x77, 'A'}, {0x7C, 'b'}, {0x39, 'C'}, {0x5E, 'd'},
        {0x79, 'E'}, {0x71, 'F'}, {0x76, 'H'}, {0x38, 'L'}, {0x73, 'P'}, {0x3E, 'U'}, {0x50, 'r'},
        {0x5C, 'o'}, {0x54, 'n'}, {0x40, '-'}, {0x08, '_'}, {0x00, ' '}, {0x7E, '?'}};
    // Each pattern goes into the first digit alone, so only character 0 of the line is checked.
    for (auto [segments, shown] : table) {
        board.WriteMemory(0x83F8, segments);
        EXPECT_EQ(DisplayLine(board)[0], shown) << std::hex << int(segments);
    }
}

TEST(MemoryLines, LabelsBytesAndCharacters) {
    CKestrelDoc board(Stepped());
    // Eight bytes are set and eight stay zero. 00, 7F, 80 and FF show ".", 20 shows a blank and 7E
    // shows "~". The line has 8 label characters, 16 times 3 for the bytes, a blank and 16
    // characters: 73 in all.
    const uint8_t bytes[16] = {0x41, 0x00, 0x7F, 0x80, 0xFF, 0x20, 0x7E, 0x30};
    for (int i = 0; i < 16; ++i) board.WriteMemory(uint16_t(0x8000 + i), bytes[i]);
    std::string line = MemoryLine(board, MemoryAreaLabel(0x8000));
    EXPECT_EQ(line, "8000.RAM 41 00 7F 80 FF 20 7E 30 00 00 00 00 00 00 00 00 A.... ~0........");
    EXPECT_EQ(line.size(), 73u);
    // Labels go by the mirrored address: 4700 becomes 0300 (EEP) and FFF0 becomes 83F0 (RAM),
    // while the label keeps the address as given.
    EXPECT_EQ(MemoryAreaLabel(0x02F0), "02F0.ROM");
    EXPECT_EQ(MemoryAreaLabel(0x0300), "0300.EEP");
    EXPECT_EQ(MemoryAreaLabel(0x4700), "4700.EEP");
    EXPECT_EQ(MemoryAreaLabel(0xFFF0), "FFF0.RAM");
}

TEST(TypeHex, RecordsBecomeAddressAndWriteKeys) {
    // The CRLF ending and the empty line are passed over. The end record :00000001FF stops
    // reading, so the 9000 record never becomes keys.
    std::istringstream in(
        ":0380000021FF0F4E\r\n"
        "\n"
        ":02801000C900A5\n"
        ":00000001FF\n"
        ":01900000AA00\n");  // after the end record: not read
    auto records = ParseIntelHex(in);
    ASSERT_EQ(records.size(), 2u);
    // Each record gives its address and "@", then each data byte followed by "W".
    EXPECT_EQ(KeysForRecords(records), "8000@21WFFW0FW8010@C9W00W");
}

TEST(TypeHex, ARecordingOfTheBoardKeysInAgain) {
    // The recorder's last line: type 01, the last data bytes, the stream checksum, the line checksum.
    std::istringstream in(
        ":1080000021F883060436002305C2058011000021F3\n"
        ":10801000FC837ACD1C007BCD1C001301401FCD22B8\n"
        ":0480200100C30F8066A3\n");
    auto records = ParseIntelHex(in);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].Address, 0x8020);
    EXPECT_EQ(records[2].Data, (std::vector<uint8_t>{0x00, 0xC3, 0x0F, 0x80}));
}

TEST(TypeHex, ATapeOfSeveralRecordingsKeysInEveryOne) {
    // Two recordings saved to one tape (8000-8002, then 8010-8011); a plain end record still ends reading.
    std::istringstream in(
        ":03800001112233987E\n"
        ":028010014455468E\n"
        ":00000001FF\n"
        ":01900000AA00\n");
    auto records = ParseIntelHex(in);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(KeysForRecords(records), "8000@11W22W33W8010@44W55W");
}

TEST(TypeHex, MalformedRecordsNameTheirLine) {
    // The five cases: a last byte one above the right checksum, a line without ":", a length of 04
    // with three data bytes, an odd number of digits, and record type 04.
    const struct {
        const char* Text;
        const char* Message;
        IntelHexProblem Problem;
    } cases[] = {
        {":0380000021FF0F4F\n", "line 1: checksum error", IntelHexProblem::ChecksumError},
        {"\n8000\n", "line 2: not an Intel HEX record", IntelHexProblem::NotARecord},
        {":0480000021FF0F4E\n", "line 1: wrong record length", IntelHexProblem::WrongLength},
        {":02000004000FA\n", "line 1: bad hex digits", IntelHexProblem::BadDigits},
        {":020000040000FA\n", "line 1: unsupported record type 4", IntelHexProblem::UnsupportedType},
    };
    for (auto [text, message, problem] : cases) {
        std::istringstream in(text);
        try {
            ParseIntelHex(in);
            ADD_FAILURE() << text;
        } catch (const IntelHexError& e) {
            // what() joins the line number and reason as "line N: reason", which the next check
            // rebuilds from the fields.
            EXPECT_EQ(std::string(e.what()), message);
            EXPECT_EQ("line " + std::to_string(e.Line) + ": " + e.Reason, message);
            EXPECT_EQ(e.Problem, problem) << text;
            if (problem == IntelHexProblem::UnsupportedType) {
                EXPECT_EQ(e.RecordType, 4);
            }
        }
    }
}

TEST(TypeHex, TextsMeantAsIntelHexStartWithTheRecordMark) {
    // Blanks and line breaks before ":" are allowed, and a bare ":" is enough. A text whose first
    // non-blank character is anything else is not taken as Intel HEX.
    for (const char* text : {":00000001FF\n", "\r\n  \t:0", ":"})
        EXPECT_TRUE(LooksLikeIntelHex(text)) << text;
    // The literal is split because a \x escape takes every hex digit after it, so E and F would
    // otherwise join the escape.
    for (const char* text : {"", " \n", "hello\n",
                             "\x7F"
                             "ELF",
                             "8000:00\n"})
        EXPECT_FALSE(LooksLikeIntelHex(text)) << text;
}

// A scratch folder for one test, removed at its end.
struct Scratch {
    Scratch() {
        // The folder name holds the test's name and the process id, so different tests and
        // concurrent runs of the suite never share a folder.
        Dir = std::filesystem::temp_directory_path() /
              ("kestrel_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
    }
    ~Scratch() { std::filesystem::remove_all(Dir); }
    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    // Binary mode keeps line endings byte for byte for the exact comparisons.
    std::string Read(const std::string& name) const {
        std::ifstream in(Dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path Dir;
};

TEST(Program, UsageErrorsExitWithTwo) {
    Scratch scratch;
    std::ofstream(scratch.Path("bad.hex")) << ":03800000112233FF\n";
    std::ofstream(scratch.Path("rom.hex")) << ":018000003E41\n:0202FE00AABB99\n";  // 02FE-02FF: the ROM
    // The message's first line; a usage error shows the usage after it.
    const std::pair<std::string, std::string> cases[] = {
        {"--bogus", "kestrel-cli: unknown option \"--bogus\""},
        {"--steps", "kestrel-cli: --steps needs a value"},
        {"--steps 12x", "kestrel-cli: --steps needs a decimal number, not \"12x\""},
        {"--dump 10000", "kestrel-cli: --dump needs a hex address 0000-FFFF, not \"10000\""},
        {"--dump 8000:x", "kestrel-cli: --dump length needs a decimal number, not \"x\""},
        {"--key-steps -1", "kestrel-cli: --key-steps needs a decimal number, not \"-1\""},
        {"--display=yes", "kestrel-cli: --display takes no value"},
        {"--type-hex /nonexistent/file.hex",
         "kestrel-cli: /nonexistent/file.hex: cannot read: No such file or directory"},
        {"--type-hex " + scratch.Dir.string(),
         "kestrel-cli: " + scratch.Dir.string() + ": cannot read: Is a directory"},
        {"--type-hex " + scratch.Path("bad.hex"),
         "kestrel-cli: " + scratch.Path("bad.hex") + ":1: checksum error"},
        {"--type-hex " + scratch.Path("rom.hex"),
         "kestrel-cli: " + scratch.Path("rom.hex") +
             ":2: address 02FE is neither in RAM (8000-83FF) nor in EEPROM (0300-03FF)"},
        {"--break 10000", "kestrel-cli: --break needs a hex address 0000-FFFF, not \"10000\""},
        {"--trace x", "kestrel-cli: --trace needs a decimal number, not \"x\""},
        {"--regs=1", "kestrel-cli: --regs takes no value"},
        {"--set Q=1",
         "kestrel-cli: --set needs REG=HHHH with REG one of PC SP AF BC DE HL IX IY A B C D E F H L, not "
         "\"Q=1\""},
        {"--set PC",
         "kestrel-cli: --set needs REG=HHHH with REG one of PC SP AF BC DE HL IX IY A B C D E F H L, "
         "not \"PC\""},
        {"--set A=100", "kestrel-cli: --set A needs a hex value 00-FF, not \"100\""},
        {"--set hl=1G", "kestrel-cli: --set HL needs a hex value 0000-FFFF, not \"1G\""},
        {"--keys '8000@ 8O00'",
         "kestrel-cli: --keys \"8000@ 8O00\": \"O\" at position 8 is no key (keys: 0-9 A-F R X @ - + W S L, "
         "Q = RESET)"},
    };
    // Only the text up to the first line feed is compared, because a usage error prints the usage
    // after the message.
    for (const auto& [args, message] : cases) {
        ProgramRun run = RunCli(args);
        EXPECT_EQ(run.ExitCode, 2) << args;
        EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), message) << args;
    }
}

// Every kind of path given to --type-hex: a file that cannot be read ends the program with exit status 2
// and "kestrel-cli: NAME: cannot read: REASON" alone, before the board runs, and no tape file is
// created or changed. An empty file holds no records: nothing is keyed in.
TEST(Program, EveryKindOfUnreadableTypeHexFileIsRefusedWithTheReason) {
    using fileio::testing::PathKind;
    Scratch scratch;
    for (PathKind kind : fileio::testing::kPathKinds) {
        SCOPED_TRACE(fileio::testing::Name(kind));
        // out.hex is rewritten before each kind, so every run starts from the same earlier
        // recording.
        std::ofstream(scratch.Path("out.hex")) << "an earlier recording\n";
        const std::string path = scratch.Path("prog.hex");
        // Make fails for kinds it cannot create without superuser rights; those kinds are reported
        // and skipped.
        if (!fileio::testing::Make(kind, path)) {
            std::cout << "(skipped: " << fileio::testing::Name(kind) << ", run as the superuser)\n";
            continue;
        }
        const ProgramRun run =
            RunCli("--type-hex " + path + " --steps 0 --display --tape " + scratch.Path("out.hex"));
        // An empty file keys in nothing: --display prints the blank board's eight spaces and the
        // tape file is written empty.
        if (kind == PathKind::Empty) {
            EXPECT_EQ(run.ExitCode, 0);
            EXPECT_EQ(run.Out, "        \n");
            EXPECT_EQ(scratch.Read("out.hex"), "");
        } else {
            EXPECT_EQ(run.ExitCode, 2);
            EXPECT_EQ(run.Out,
                      "kestrel-cli: " + path + ": cannot read: " + fileio::testing::Reason(kind) + "\n");
            EXPECT_EQ(scratch.Read("out.hex"), "an earlier recording\n");
            // The folder holds out.hex and prog.hex, or out.hex alone when the path was never
            // created, so any extra entry would be a leftover temporary file.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Dir), {}),
                      kind == PathKind::Missing ? 1 : 2)
                << "no temporary file left";
        }
        // remove_all also removes a folder made for a kind, so the next kind can create prog.hex
        // afresh.
        std::filesystem::remove_all(path);
    }
}

TEST(Program, HelpAndVersionGoToStandardOutput) {
    ProgramRun run = RunCli("--help", " 2>/dev/null");
    EXPECT_EQ(run.ExitCode, 0);
    // rfind from position 0 matches only at the start, which makes this a starts-with check on the
    // output.
    EXPECT_EQ(run.Out.rfind("Usage: kestrel-cli [OPTION]...\n", 0), 0u) << run.Out;
    run = RunCli("--version", " 2>/dev/null");
    EXPECT_EQ(run.ExitCode, 0);
    // KIT_VERSION must expand to a string literal to join the adjacent literals.
    EXPECT_EQ(run.Out.rfind("kestrel-cli (Larkspur kit) " KIT_VERSION "\n", 0), 0u) << run.Out;
    run = RunCli("--bogus", " 2>/dev/null");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "") << "a usage error writes nothing on standard output";
}

TEST(Program, ActionsTakePlaceInTheOrderGiven) {
    // "8002  00" is the monitor's address after two W keys and the byte stored there. "--keys -"
    // goes back to 8000, whose byte is now 3E.
    const std::pair<const char*, const char*> cases[] = {
        // The README's order, and the same without --steps: the default run follows the last key.
        {"--keys 8000@3EW05W --steps 1000000 --display", "8002  00\n"},
        {"--keys 8000@3EW05W --display", "8002  00\n"},
        {"--keys 8000@ --keys 3EW --display", "8001  00\n"},
        // Keys, a look, more keys, another look; a display before any step sees the blank board.
        {"--steps 200000 --display --keys 8000@3EW --display --keys - --display",
         "8000  00\n8001  00\n8000  3E\n"},
        {"--display --keys 8000@", "        \n"},
        {"--steps 0 --dump 8000:1 --keys 8000@3EW --dump 8000:1",
         "8000.RAM 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................\n"
         "8000.RAM 3E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 >...............\n"},
    };
    // A --dump of length 1 still prints the whole 16-byte line from 8000.
    for (auto [args, expected] : cases) {
        ProgramRun run = RunCli(args);
        EXPECT_EQ(run.ExitCode, 0) << args;
        EXPECT_EQ(run.Out, expected) << args;
    }
}

// The debugger's actions: registers set and printed, breakpoints stopping --steps and --trace (the
// instruction where a run starts executes first), and each traced instruction printed before it runs.
TEST(Program, BreakpointsTraceAndRegisters) {
    // 8000: mvi a,5 / 8002: inr a / 8003: jmp 8002, keyed in through the monitor; the registers set.
    const std::string program =
        "--keys 8000@3EW05W3CWC3W02W80W --set AF=0000 --set BC=0 --set DE=0 --set HL=83F8 --set IX=0 "
        "--set IY=0 --set SP=83F0 --set PC=8000 ";
    // Trace rows show the registers before each instruction, so A goes 00, 05, 06 across mvi and
    // inr. The second --steps 100 starts on the breakpoint at 8002, executes inr and jmp, and
    // stops back at 8002 after 2 instructions with A at 06.
    const std::pair<std::string, std::string> cases[] = {
        {"--regs", "PC=8000 SP=83F0 AF=0000 BC=0000 DE=0000 HL=83F8 IX=0000 IY=0000 F=--------\n"},
        {"--trace 3",
         "8000  3E 05     mvi a,005H   PC=8000 SP=83F0 AF=0000 BC=0000 DE=0000 HL=83F8 IX=0000 IY=0000 "
         "F=--------\n"
         "8002  3C        inr a        PC=8002 SP=83F0 AF=0500 BC=0000 DE=0000 HL=83F8 IX=0000 IY=0000 "
         "F=--------\n"
         "8003  C3 02 80  jmp 08002H   PC=8003 SP=83F0 AF=0600 BC=0000 DE=0000 HL=83F8 IX=0000 IY=0000 "
         "F=--------\n"},
        {"--break 8002 --steps 100 --regs --steps 100 --regs",
         "break 8002 after 1 instructions\n"
         "PC=8002 SP=83F0 AF=0500 BC=0000 DE=0000 HL=83F8 IX=0000 IY=0000 F=--------\n"
         "break 8002 after 2 instructions\n"
         "PC=8002 SP=83F0 AF=0600 BC=0000 DE=0000 HL=83F8 IX=0000 IY=0000 F=--------\n"},
        {"--break 8003 --break 8002 --steps 1 --set A=FF --set F=D7 --trace 5",
         "break 8002 after 1 instructions\n"
         "8002  3C        inr a        PC=8002 SP=83F0 AF=FFD7 BC=0000 DE=0000 HL=83F8 IX=0000 IY=0000 "
         "F=SZ-H-PNC\n"
         "break 8003 after 1 instructions\n"},
        {"--break 9000 --steps 7 --regs",
         "PC=8002 SP=83F0 AF=0808 BC=0000 DE=0000 HL=83F8 IX=0000 IY=0000 F=----X---\n"},
    };
    // With break 9000 never reached, 7 steps run mvi and then inr and jmp three times. A ends at
    // 05 + 3 = 08 and PC is back at 8002.
    for (const auto& [actions, expected] : cases) {
        ProgramRun run = RunCli(program + actions);
        EXPECT_EQ(run.ExitCode, 0) << actions;
        EXPECT_EQ(run.Out, expected) << actions;
    }
}

TEST(Program, ATapeOfTwoRecordingsGoesBackIntoTheBoard) {
    Scratch scratch;
    ProgramRun run =
        RunCli("--keys '8000@11W22W33W 8010@44W55W 8000@8002S 8010@8011S' --tape " + scratch.Path("t.hex"));
    ASSERT_EQ(run.ExitCode, 0) << run.Out;
    // In ":03800001112233987E", 98 is the stream checksum: 80+00+80+02+11+22+33 = 168, low byte
    // 68, negated 98. 7E is the line checksum over everything after ":", 98 included: 182, low
    // byte 82, negated 7E.
    EXPECT_EQ(scratch.Read("t.hex"), ":03800001112233987E\n:028010014455468E\n");
    run = RunCli("--type-hex " + scratch.Path("t.hex") + " --dump 8000:32");
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    // The 32-byte dump is two lines, 8000 and 8010. Byte 22 shows as a quote, 33 as "3", and 44
    // and 55 as "D" and "U".
    EXPECT_EQ(run.Out,
              "8000.RAM 11 22 33 00 00 00 00 00 00 00 00 00 00 00 00 00 .\"3.............\n"
              "8010.RAM 44 55 00 00 00 00 00 00 00 00 00 00 00 00 00 00 DU..............\n");
}

TEST(Program, AFailedTapeSaveLeavesEveryTapeFileAsItWas) {
    Scratch scratch;
    std::ofstream(scratch.Path("old.hex")) << "an earlier recording\n";
    // The second --tape names the folder itself, which cannot be written. The run exits 2 with
    // old.hex unchanged and nothing else left in the folder.
    ProgramRun run =
        RunCli("--keys 8000@8001S --tape " + scratch.Path("old.hex") + " --tape " + scratch.Dir.string());
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "kestrel-cli: cannot write " + scratch.Dir.string() + ": Is a directory\n");
    EXPECT_EQ(scratch.Read("old.hex"), "an earlier recording\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Dir), {}), 1)
        << "no temporary file left";
}

TEST(Program, ADumpEndsAtFFFFAndSaysSo) {
    // The note goes to standard error alone. Standard output holds only the 8 bytes FFF8-FFFF, so
    // that line is shorter than a full one.
    ProgramRun run = RunCli("--steps 0 --dump FFF8:40", " 2>&1 >/dev/null");
    EXPECT_EQ(run.Out, "kestrel-cli: --dump FFF8:40: the dump ends at FFFF\n");
    run = RunCli("--steps 0 --dump FFF8:40", " 2>/dev/null");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "FFF8.RAM 00 00 00 00 00 00 00 00 ........\n");
    run = RunCli("--steps 0 --dump FFF0:16");
    EXPECT_EQ(run.Out, "FFF0.RAM 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................\n")
        << "a range that ends at FFFF needs no note";
}

TEST(Program, DumpPrintsWholeLinesFromTheAddress) {
    // 17 bytes from 0300 need two whole lines, 0300 and 0310; --dump with no length prints one
    // line.
    ProgramRun run = RunCli("--steps 0 --dump 0300:17 --dump 8000");
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    const std::string zeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................\n";
    EXPECT_EQ(run.Out, "0300.EEP" + zeros + "0310.EEP" + zeros + "8000.RAM" + zeros);
}

TEST(Program, AnUnwritableTapeFileIsAnError) {
    ProgramRun run = RunCli("--steps 10 --tape /nonexistent/dir/tape.hex");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out.rfind("kestrel-cli: ", 0), 0u) << run.Out;

    auto path =
        std::filesystem::temp_directory_path() / ("kestrel_cli_tape_" + std::to_string(::getpid()) + ".hex");
    // Ten steps record nothing, yet the tape file is still created, empty.
    run = RunCli("--steps 10 --tape " + path.string());
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << "nothing was recorded";
    std::filesystem::remove(path);
}

}  // namespace

}  // namespace kestrel
