// anvil-cli end to end: every output against its golden file, the summary line and the exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "path_kinds.h"

namespace {

namespace fs = std::filesystem;

// KIT_SOURCE_DIR comes from the build, so the golden files are read from the source tree.
const fs::path kGolden = fs::path(KIT_SOURCE_DIR) / "anvil/tests/golden";

// Binary mode keeps CR LF intact for byte-exact comparison; a file that cannot be opened yields an
// empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct CliRun {
    int ExitCode;
    std::string Err;
};

class AnvilCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes running side by side from sharing one
        // directory.
        dir_ = fs::temp_directory_path() / ("anvil-cli-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A run that does not end within a minute is killed (exit status 124): a read that blocks fails
    // the test instead of holding it up.
    CliRun Run(const std::string& args) {
        // KIT_BIN_DIR must name the directory holding anvil-cli; when it is unset, the command
        // points at "/anvil-cli".
        const char* bin = std::getenv("KIT_BIN_DIR");
        // The run happens inside dir_, so relative output names land there. Only stderr is
        // captured, into a file. timeout sends TERM after 60 seconds and KILL 5 seconds later.
        // args is spliced in unquoted so a case can pass several words.
        const std::string cmd = "cd '" + dir_.string() + "' && timeout -k 5 60 '" +
                                std::string(bin ? bin : "") + "/anvil-cli' " + args + " 2> stderr.txt";
        const int status = std::system(cmd.c_str());
        // An exit by signal is reported as −1, so it matches no expected code.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir_ / "stderr.txt")};
    }
    fs::path dir_;
};

TEST_F(AnvilCli, WritesEveryOutputAsTheWindowSavesIt) {
    const std::string src = (kGolden / "golden.asm").string();
    // One run writes all five outputs; -d gives the default ddt form.
    CliRun r = Run("-l out.ls -s out.mx -x out.hex -d out.ddt -b out.bin '" + src + "'");
    EXPECT_EQ(r.ExitCode, 1);  // the golden program has one error on purpose
    // Every diagnostic reads "file:line: kind: message", and the summary follows the last of them.
    EXPECT_EQ(r.Err, src + ":8: warning: Z80 Warning - jr\n" + src + ":9: warning: Z80 Warning - ldir\n" +
                         src + ":10: warning: z80 warning - (ix)\n" + src +
                         ":11: warning: Z180 Warning - mlt\n" + src +
                         ":12: error: Undefined Symbol - undefined\n"
                         "1 errors, 4 warnings, lowest 0100, highest 012B, size 002C\n");
    // The text outputs must match their golden files byte for byte, CR LF included.
    for (const char* name : {"ls", "mx", "hex", "ddt"})
        EXPECT_EQ(Slurp(dir_ / (std::string("out.") + name)),
                  Slurp(kGolden / (std::string("golden.") + name)))
            << name;
    const std::string bin = Slurp(dir_ / "out.bin");
    // 2C is 012B − 0100 + 1, the inclusive span from the summary line.
    ASSERT_EQ(bin.size(), 0x2Cu);
    EXPECT_EQ(bin.substr(0, 3), "\x3E\x05\x21");
    // The ds gap appears in the image as zero bytes at offset 23.
    EXPECT_EQ(bin.substr(0x23, 4), std::string(4, '\0'));  // the ds gap

    // --quiet drops the diagnostics but keeps the summary; --sde switches the debugger form, and
    // --rtf writes the listing as RTF.
    r = Run("--quiet --sde -d out.sde --rtf -l out.rtf '" + src + "'");
    EXPECT_EQ(r.Err, "1 errors, 4 warnings, lowest 0100, highest 012B, size 002C\n")
        << "--quiet: the summary alone";
    EXPECT_EQ(Slurp(dir_ / "out.sde"), Slurp(kGolden / "golden.sde"));
    EXPECT_EQ(Slurp(dir_ / "out.rtf"), Slurp(kGolden / "golden.ls.rtf"));
}

TEST_F(AnvilCli, ExitCodesAndMessages) {
    // ldir warns unless --z80 is given, which covers the first three cases.
    std::ofstream(dir_ / "ok.asm") << " org 100h\n ldir\n";
    // Opcode 300 is outside 0..255, so loading the table fails.
    std::ofstream(dir_ / "bad.table") << "nop,300,0,blank,NO,8080\n";
    std::ofstream(dir_ / "fwd.asm") << " org 100h\n jmp later\n lxi h,nowhere\nlater: nop\n";
    // dw fills FFFE and FFFF, so the db at 10000 leaves the address space and stops the run as
    // Terminal.
    std::ofstream(dir_ / "top.asm") << " org 0fffeh\n dw 1\n db 2\n";
    // A name starting with a dash reaches the program only after "--".
    std::ofstream(dir_ / "-dash.asm") << " nop\n";
    std::ofstream(dir_ / "bang.asm")
        << " org 100h\r nop ! jmp nowhere\r nop\r";  // CR line ends, two statements
    struct Case {
        const char* Args;
        int ExitCode;
        const char* Err;
    };
    // The exit codes seen here are 0 for a clean run, 1 when errors were reported and 2 for usage,
    // read or write failures.
    const Case cases[] = {
        {"--z80 ok.asm", 0, "0 errors, 0 warnings, lowest 0100, highest 0101, size 0002\n"},
        {"ok.asm", 0,
         "ok.asm:2: warning: Z80 Warning - ldir\n0 errors, 1 warnings, lowest 0100, highest 0101, size "
         "0002\n"},
        {"-q ok.asm", 0, "0 errors, 1 warnings, lowest 0100, highest 0101, size 0002\n"},
        // Only the final pass reports; a Terminal stop names the line where it happened.
        {"fwd.asm", 1, "fwd.asm:3: error: Undefined Symbol - nowhere\n1 errors, 0 warnings"},
        {"--all-passes fwd.asm", 1, "fwd.asm:3: error: Undefined Symbol - nowhere\n1 errors, 0 warnings"},
        {"top.asm", 1,
         "top.asm:3: error: Terminal - Address outside 0000-FFFF - 10000\n1 errors, 0 warnings"},
        {"-- -dash.asm", 0, "0 errors, 0 warnings"},
        {"bang.asm", 1, "bang.asm:2: error: Undefined Symbol - nowhere\n1 errors, 0 warnings"},
        {"--rtf=1 ok.asm", 2, "anvil-cli: unknown option --rtf=1\nUsage: anvil-cli [OPTION]... SOURCE\n"},
        {"", 2, "anvil-cli: no source file\n"},
        {"--bogus ok.asm", 2, "anvil-cli: unknown option --bogus\n"},
        {"missing.asm", 2, "anvil-cli: missing.asm: cannot read: No such file or directory\n"},
        {"--optable nothere.def ok.asm", 2,
         "anvil-cli: nothere.def: cannot read: No such file or directory\n"},
        {"--optable bad.table ok.asm", 2,
         "anvil-cli: bad.table line 1: opcode \"300\" is not a number from 0 to 255\n"},
        {"-b no/such/dir/x.bin --z80 ok.asm", 2,
         "anvil-cli: cannot write no/such/dir/x.bin: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = Run(c.Args);
        EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Args;
        // Compared as a prefix, so a case may leave out the summary's address part or the rest of
        // the usage text.
        EXPECT_EQ(r.Err.substr(0, std::string(c.Err).size()), c.Err) << c.Args;
    }
}

// A write that fails for one output must leave the others untouched: old.hex keeps its text and no
// temporary file is left.
TEST_F(AnvilCli, AFailedWriteLeavesEveryOutputAsItWas) {
    std::ofstream(dir_ / "ok.asm") << " org 100h\n nop\n";
    std::ofstream(dir_ / "old.hex") << "earlier";
    const CliRun r = Run("-x old.hex -b no/such/dir/x.bin ok.asm");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(Slurp(dir_ / "old.hex"), "earlier");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".old.hex", 0), std::string::npos)
            << "temporary file left";
}

TEST_F(AnvilCli, HelpAndVersionOnStandardOutput) {
    const char* bin = std::getenv("KIT_BIN_DIR");
    const std::string program = "'" + std::string(bin ? bin : "") + "/anvil-cli'";
    for (const auto& [args, start] :
         {std::pair<std::string, std::string>{"--help", "Usage: anvil-cli [OPTION]... SOURCE\n"},
          {"-V", "anvil-cli (Larkspur kit) " KIT_VERSION "\n"}}) {
        const int status =
            std::system((program + " " + args + " > '" + (dir_ / "out.txt").string() + "'").c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << args;
        // Only the start of stdout is checked.
        EXPECT_EQ(Slurp(dir_ / "out.txt").rfind(start, 0), 0u) << args;
    }
}

// An empty program still creates the binary file, with size 0, and a hex file holding only the end
// record.
TEST_F(AnvilCli, EmptyProgramWritesAnEmptyImage) {
    std::ofstream(dir_ / "empty.asm") << "; nothing\n";
    const CliRun r = Run("-b out.bin -x out.hex empty.asm");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "0 errors, 0 warnings, lowest FFFF, highest 0000, size 0000\n");
    EXPECT_TRUE(fs::exists(dir_ / "out.bin"));
    EXPECT_EQ(fs::file_size(dir_ / "out.bin"), 0u);
    EXPECT_EQ(Slurp(dir_ / "out.hex"), ":0000000000");
}

// Every kind of path where anvil-cli reads a named file, the source and the opcode table: a file that
// cannot be read ends the run with exit status 2 and "anvil-cli: NAME: cannot read: REASON" alone, and
// no output file is created or changed. An empty source assembles to nothing; an empty table knows no
// instruction, so every instruction line is an "Invalid Operation".
TEST_F(AnvilCli, EveryKindOfUnreadablePathIsRefusedWithTheReason) {
    using fileio::testing::PathKind;
    // Used by the --optable place, whose empty table must still be given a source.
    std::ofstream(dir_ / "ok.asm") << " org 100h\n nop\n";
    const struct {
        const char* Place;
        const char* Name;  // made as each kind of path
        std::string Args;
        int EmptyExit;  // the run over an empty file
        std::string EmptyErr;
    } places[] = {
        {"source", "src.asm", "src.asm", 0, "0 errors, 0 warnings, lowest FFFF, highest 0000, size 0000\n"},
        {"--optable", "table.def", "--optable table.def ok.asm", 1,
         "ok.asm:2: error: Invalid Operation - nop\n1 errors, 0 warnings, lowest FFFF, highest 0000, size "
         "0000\n"},
    };
    for (const auto& place : places) {
        for (PathKind kind : fileio::testing::kPathKinds) {
            SCOPED_TRACE(std::string(place.Place) + ": " + fileio::testing::Name(kind));
            // Reset on every kind so the existence checks reflect this run alone; out.ls gets
            // known text so any change shows.
            fs::remove(dir_ / "out.bin");
            std::ofstream(dir_ / "out.ls") << "earlier";
            // Some kinds cannot be made without superuser rights and are then skipped with a note
            // instead of failing.
            if (!fileio::testing::Make(kind, dir_ / place.Name)) {
                std::cout << "(skipped: " << fileio::testing::Name(kind) << ", run as the superuser)\n";
                continue;
            }
            const CliRun r = Run("-l out.ls -b out.bin " + place.Args);
            // An empty file is readable. An empty source gives the empty-program summary; an empty
            // table rejects the nop.
            if (kind == PathKind::Empty) {
                EXPECT_EQ(r.ExitCode, place.EmptyExit);
                EXPECT_EQ(r.Err, place.EmptyErr);
                EXPECT_TRUE(fs::exists(dir_ / "out.bin"));
            } else {
                EXPECT_EQ(r.ExitCode, 2);
                EXPECT_EQ(r.Err, std::string("anvil-cli: ") + place.Name +
                                     ": cannot read: " + fileio::testing::Reason(kind) + "\n");
                EXPECT_EQ(Slurp(dir_ / "out.ls"), "earlier");
                // A read failure must stop the run before any output is created or replaced, and
                // leave no dot-named temporary file behind.
                EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
                for (const auto& entry : fs::directory_iterator(dir_))
                    EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left";
            }
            // remove_all because some kinds are made as directories.
            fs::remove_all(dir_ / place.Name);
        }
    }
}

}  // namespace
