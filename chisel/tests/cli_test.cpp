// chisel-cli: outputs, the address summary, exit statuses and its messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "path_kinds.h"
#include "process.h"

using namespace chisel::testing;

namespace {
// The built chisel-cli in BinDir(), put through Quote, because every test hands RunCommand a whole
// shell command line as one string.
std::string Cli() {
    return Quote(BinDir() + "/chisel-cli");
}
// Expected outputs are kept under chisel/tests/golden in the source tree and compared with the
// written files byte for byte.
std::string Golden(const std::string& name) {
    return ReadDiskFile(SourceDir() + "/chisel/tests/golden/" + name);
}
}  // namespace

// Five bytes that page 0 decodes as mvi a,05 and jmp 0100; loaded at 0100, they span 0100 to 0104,
// size 0005.
TEST(ChiselCli, WritesEveryFormAndPrintsTheSummary) {
    ScratchFolder dir;
    dir.Write("ex.bin", Bytes({0x3E, 0x05, 0xC3, 0x00, 0x01}));
    // Short, long and "--name=value" option forms in one command line, so each spelling is parsed.
    const auto r = RunCommand(dir, Cli() + " -l " + Quote(dir / "ex.dls") + " --source " +
                                       Quote(dir / "ex.ds") + " -x " + Quote(dir / "ex.ddump") +
                                       " --bin=" + Quote(dir / "ex.dbin") + " " + Quote(dir / "ex.bin"));
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The address summary is written to standard error even when the run succeeds.
    EXPECT_EQ(r.Err, "lowest 0100, highest 0104, size 0005\n");
    EXPECT_EQ(dir.Read("ex.dls"), Golden("example.dls"));
    EXPECT_EQ(dir.Read("ex.ds"), Golden("example.ds"));
    EXPECT_EQ(dir.Read("ex.ddump"), Golden("example.ddump"));
    EXPECT_EQ(dir.Read("ex.dbin"), dir.Read("ex.bin"));
}

TEST(ChiselCli, OptionsReachTheEngine) {
    ScratchFolder dir;
    dir.Write("ex.bin", Bytes({0x3E, 0x05, 0xC3, 0x00, 0x01}));
    auto r = RunCommand(dir, Cli() + " --gen-ascii -l " + Quote(dir / "a.dls") + " " + Quote(dir / "ex.bin"));
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(dir.Read("a.dls"), Golden("example_ascii.dls"));
    r = RunCommand(dir, Cli() + " --no-asm-compat -s " + Quote(dir / "n.ds") + " " + Quote(dir / "ex.bin"));
    EXPECT_EQ(dir.Read("n.ds"), Golden("example_noasm.ds"));
    // With both EQU blocks off, the source holds only the two instructions. The offset moves the
    // summary to 2000 to 2004, but the jump still reads 0100, taken from the bytes C3 00 01.
    r = RunCommand(dir, Cli() + " --no-equ8 --no-equ16 --offset 2000 -s " + Quote(dir / "o.ds") + " " +
                            Quote(dir / "ex.bin"));
    EXPECT_EQ(r.Err, "lowest 2000, highest 2004, size 0005\n");
    EXPECT_EQ(dir.Read("o.ds"), "\tmvi\ta,&H05\r\n\tjmp\t&H0100\r\n");
    r = RunCommand(dir, Cli() + " --rtf -l " + Quote(dir / "r.dls") + " " + Quote(dir / "ex.bin"));
    // rfind at position 0 is a starts-with test: only the RTF header is checked, not the whole
    // listing.
    EXPECT_EQ(dir.Read("r.dls").rfind("{\\rtf1", 0), 0u);
}

TEST(ChiselCli, DumpInputAndEmptyInput) {
    ScratchFolder dir;
    dir.Write("ex.ddump", Golden("example.dls").empty()
                              ? ""
                              : "0100 3E 05 C3 00 01 00 00 00 00 00 00 00 00 00 00 00\r\n");
    // A dump line is an address and sixteen byte fields; all sixteen count, so the span is 0100 to
    // 010F, size 0010.
    auto r = RunCommand(dir, Cli() + " -s " + Quote(dir / "d.ds") + " " + Quote(dir / "ex.ddump"));
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "lowest 0100, highest 010F, size 0010\n");
    dir.Write("empty.bin", "");
    r = RunCommand(dir, Cli() + " -b " + Quote(dir / "e.dbin") + " " + Quote(dir / "empty.bin"));
    EXPECT_EQ(r.Status, 0);
    // With no byte read, the summary shows lowest FFFF above highest 0000; the run still succeeds
    // and the binary output exists, empty.
    EXPECT_EQ(r.Err, "lowest FFFF, highest 0000, size 0000\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "e.dbin"));
    EXPECT_EQ(dir.Read("e.dbin"), "");
}

TEST(ChiselCli, FailuresExitWithTwoAndSayWhy) {
    ScratchFolder dir;
    dir.Write("ex.bin", Bytes({0x00}));
    // The folder holds no PageFD.ops. Files are read as Page0, PageED, PageDD, PageFD, PageCB, so
    // the first one missing is PageFD.
    std::filesystem::create_directory(dir / "pages");
    for (const char* p : {"Page0.ops", "PageCB.ops", "PageDD.ops", "PageED.ops"})
        std::filesystem::copy_file(BinDir() + "/" + p, dir / (std::string("pages/") + p));
    const struct {
        std::string Args;
        std::string ErrStart;
    } cases[] = {
        {"", "chisel-cli: no input file\nUsage: chisel-cli"},
        {"--version=1", "chisel-cli: option --version takes no value\n"},
        {"--frobnicate " + Quote(dir / "ex.bin"), "chisel-cli: unknown option --frobnicate\n"},
        {"--offset 12345 " + Quote(dir / "ex.bin"),
         "chisel-cli: the offset \"12345\" is not one to four hexadecimal digits\n"},
        {"--offset xyz " + Quote(dir / "ex.bin"),
         "chisel-cli: the offset \"xyz\" is not one to four hexadecimal digits\n"},
        {"-l", "chisel-cli: option -l needs a value\n"},
        {Quote(dir / "a.bin") + " " + Quote(dir / "b.bin"), "chisel-cli: more than one input: "},
        {Quote(dir / "missing.bin"),
         "chisel-cli: " + (dir / "missing.bin") + ": cannot read: No such file or directory\n"},
        {Quote(dir.Path.string()), "chisel-cli: " + dir.Path.string() + ": cannot read: Is a directory\n"},
        {"--pages " + Quote(dir / "pages") + " " + Quote(dir / "ex.bin"),
         "chisel-cli: " + (dir / "pages/PageFD.ops") + ": cannot read: No such file or directory\n"},
        {"-s " + Quote(dir / "no/such/folder/x.ds") + " " + Quote(dir / "ex.bin"),
         "lowest 0100, highest 0100, size 0001\nchisel-cli: cannot write " + (dir / "no/such/folder/x.ds") +
             ": No such file or directory\n"},
    };
    // Every case must exit with 2, and only the start of standard error is compared, so usage text
    // or the rest of a message may follow.
    for (const auto& c : cases) {
        const auto r = RunCommand(dir, Cli() + " " + c.Args);
        EXPECT_EQ(r.Status, 2) << c.Args;
        EXPECT_EQ(r.Err.substr(0, c.ErrStart.size()), c.ErrStart) << c.Args;
    }
}

// Every kind of path where chisel-cli reads a named file, a binary input, a dump input and a page file:
// a file that cannot be read ends the run with exit status 2 and "chisel-cli: NAME: cannot read:
// REASON" alone, and no output file is created or changed. An empty input disassembles to nothing;
// an empty page file leaves its page at the placeholders (ED B0 decodes as "EDB0").
TEST(ChiselCli, EveryKindOfUnreadablePathIsRefusedWithTheReason) {
    using fileio::testing::PathKind;
    ScratchFolder dir;
    dir.Write("ed.bin", Bytes({0xED, 0xB0}));
    // PageED.ops is copied in again before each kind, so the binary and dump places find a whole
    // page set; at the page-file place it is then removed and made as the kind.
    std::filesystem::create_directory(dir / "pages");
    for (const char* p : {"Page0.ops", "PageCB.ops", "PageDD.ops", "PageFD.ops"})
        std::filesystem::copy_file(BinDir() + "/" + p, dir / (std::string("pages/") + p));
    const struct {
        const char* Place;
        std::string Path;  // made as each kind of path
        std::string Input;
        std::string EmptyErr;  // the run over an empty file (exit status 0)
        std::string EmptySource;
    } places[] = {
        {"binary input", dir / "in.bin", dir / "in.bin", "lowest FFFF, highest 0000, size 0000\n", ""},
        {"dump input", dir / "in.dump", dir / "in.dump", "lowest FFFF, highest 0000, size 0000\n", ""},
        {"page file", dir / "pages/PageED.ops", dir / "ed.bin", "lowest 0100, highest 0101, size 0002\n",
         "\tEDB0\r\n"},
    };
    const std::string outputs = " --pages " + Quote(dir / "pages") + " -s " + Quote(dir / "out.ds") + " -l " +
                                Quote(dir / "out.dls") + " -b " + Quote(dir / "out.dbin") + " ";
    for (const auto& place : places) {
        for (PathKind kind : fileio::testing::kPathKinds) {
            SCOPED_TRACE(std::string(place.Place) + ": " + fileio::testing::Name(kind));
            std::filesystem::remove(dir / "out.dls");
            std::filesystem::remove(dir / "out.dbin");
            // out.ds holds "earlier" and the other two outputs are removed, so a refused run can
            // be seen to leave one file unchanged and create none.
            dir.Write("out.ds", "earlier");
            std::filesystem::copy_file(BinDir() + "/PageED.ops", dir / "pages/PageED.ops",
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::remove_all(place.Path);
            // Some kinds can only be made by the superuser; these are skipped with a note rather
            // than counted as failures.
            if (!fileio::testing::Make(kind, place.Path)) {
                std::cout << "(skipped: " << fileio::testing::Name(kind) << ", run as the superuser)\n";
                continue;
            }
            // A run that does not end within a minute is killed (exit status 124).
            const auto r = RunCommand(dir, "timeout -k 5 60 " + Cli() + outputs + Quote(place.Input));
            if (kind == PathKind::Empty) {
                EXPECT_EQ(r.Status, 0);
                EXPECT_EQ(r.Err, place.EmptyErr);
                EXPECT_EQ(dir.Read("out.ds"), place.EmptySource);
            } else {
                EXPECT_EQ(r.Status, 2);
                EXPECT_EQ(r.Err, "chisel-cli: " + place.Path +
                                     ": cannot read: " + fileio::testing::Reason(kind) + "\n");
                EXPECT_EQ(dir.Read("out.ds"), "earlier");
                EXPECT_FALSE(std::filesystem::exists(dir / "out.dls"));
                EXPECT_FALSE(std::filesystem::exists(dir / "out.dbin"));
                // Any name beginning with a dot counts as a temporary file that a writer left
                // behind.
                for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
                    EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left";
            }
            // The made path is removed again, so the next kind starts from nothing at that place,
            // whatever this kind made there.
            std::filesystem::remove_all(place.Path);
        }
    }
}

TEST(ChiselCli, RunThatCannotStartLeavesNoOutputFile) {
    ScratchFolder dir;
    dir.Write("ex.bin", Bytes({0x00}));
    std::filesystem::create_directory(dir / "pages");
    // The pages folder is empty, so Page0.ops cannot be read and the run stops before writing
    // anything; neither named output may appear.
    const auto r = RunCommand(dir, Cli() + " --pages " + Quote(dir / "pages") + " -s " + Quote(dir / "x.ds") +
                                       " -l " + Quote(dir / "x.dls") + " " + Quote(dir / "ex.bin"));
    EXPECT_EQ(r.Status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.ds"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.dls"));
}

TEST(ChiselCli, AFailedRunLeavesEveryOutputAsItWas) {
    ScratchFolder dir;
    dir.Write("x.ds", "good source of an earlier run");
    dir.Write("x.dls", "good listing of an earlier run");
    // Checks that both earlier outputs still hold their text, that no binary output was created
    // and that no temporary file remains.
    const auto unchanged = [&](const std::string& what) {
        EXPECT_EQ(dir.Read("x.ds"), "good source of an earlier run") << what;
        EXPECT_EQ(dir.Read("x.dls"), "good listing of an earlier run") << what;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.dbin")) << what;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
            files += entry.path().filename().string()[0] == '.';
        EXPECT_EQ(files, 0) << what << ": a temporary file was left";
    };
    const std::string outputs =
        " -s " + Quote(dir / "x.ds") + " -l " + Quote(dir / "x.dls") + " -b " + Quote(dir / "x.dbin") + " ";

    // An input fault met during the run.
    dir.Write("x.dump", "0100 3E 05 C3 00 01 00 00 00 00 00 00 00 00 00 00 zz\r\n");
    auto r = RunCommand(dir, Cli() + outputs + Quote(dir / "x.dump"));
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err,
              "chisel-cli: " + (dir / "x.dump") +
                  ", line 1: byte field 16 \"zz\" is not a hexadecimal byte 00 to FF; the input ends here\n"
                  "lowest 0100, highest 010E, size 000F\n");
    unchanged("input fault");

    // A write that fails half-way: the file size limit stops the listing of 4 KB of code.
    dir.Write("big.bin", std::string(4096, '\0'));
    // trap '' XFSZ ignores the file-size signal, so a write past the ulimit fails with "File too
    // large" instead of killing the program.
    r = RunCommand(dir, "ulimit -f 2; trap '' XFSZ; " + Cli() + outputs + Quote(dir / "big.bin"));
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("chisel-cli: cannot write " + (dir / "x.dls") + ": File too large\n"),
              std::string::npos)
        << r.Err;
    unchanged("write failed half-way");

    // An output that cannot be written at all spoils the others too.
    r = RunCommand(dir,
                   Cli() + outputs + " -x " + Quote(dir / "no/such/x.ddump") + " " + Quote(dir / "big.bin"));
    EXPECT_EQ(r.Status, 2);
    unchanged("one output unwritable");

    // The same outputs now succeed, which shows the failed runs left nothing behind to block a
    // later one.
    r = RunCommand(dir, Cli() + outputs + Quote(dir / "big.bin"));
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(dir.Read("x.dbin"), std::string(4096, '\0'));
}

TEST(ChiselCli, HelpVersionAndFileNamesAfterTwoDashes) {
    ScratchFolder dir;
    // Help and version go to standard output; the braces send that output into a file the test
    // reads back.
    auto r = RunCommand(dir, "{ " + Cli() + " --help > " + Quote(dir / "help.txt") + "; }");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(dir.Read("help.txt").rfind("Usage: chisel-cli [OPTION]... INPUT\n", 0), 0u);
    r = RunCommand(dir, "{ " + Cli() + " -V > " + Quote(dir / "version.txt") + "; }");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(dir.Read("version.txt").rfind("chisel-cli (Larkspur kit) " KIT_VERSION "\n", 0), 0u);

    dir.Write("-x.bin", Bytes({0x00}));
    // The "--" ends the options, so "-x.bin" is taken as the input file and not as -x with a
    // value; byte 00 decodes as nop.
    r = RunCommand(dir, "cd " + Quote(dir.Path.string()) + " && " + Cli() + " -s out.ds -- -x.bin");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(dir.Read("out.ds"), "\tnop\r\n");
}

// What is no regular file is written into, never replaced: the shell's standard output named as
// /dev/stdout (a pipe, or a file the shell opened, which stays the same file) and a FIFO. A link to a
// regular file still replaces the file behind the link and keeps the link.
TEST(ChiselCli, StandardOutputAndFifosAreWrittenIntoAndLinksReplaceTheirFile) {
    ScratchFolder dir;
    dir.Write("ex.bin", Bytes({0x3E, 0x05, 0xC3, 0x00, 0x01}));
    const std::string source = Golden("example.ds");
    const std::string run = Cli() + " -s ";
    const std::string input = " " + Quote(dir / "ex.bin") + " 2>/dev/null";

    // Through /dev/stdout the program writes into the pipe, and cat passes the output on to
    // piped.ds.
    EXPECT_EQ(std::system((run + "/dev/stdout" + input + " | cat >" + Quote(dir / "piped.ds")).c_str()), 0);
    EXPECT_EQ(dir.Read("piped.ds"), source);

    dir.Write("shell.ds", "earlier run\n");
    struct stat was {
    }, is{};
    ASSERT_EQ(::stat((dir / "shell.ds").c_str(), &was), 0);
    EXPECT_EQ(std::system((run + "/dev/stdout" + input + " >" + Quote(dir / "shell.ds")).c_str()), 0);
    ASSERT_EQ(::stat((dir / "shell.ds").c_str(), &is), 0);
    // Comparing inode numbers before and after shows the shell's file was written into, not
    // replaced by a new file.
    EXPECT_EQ(is.st_ino, was.st_ino) << "the shell's file was replaced instead of written into";
    EXPECT_EQ(dir.Read("shell.ds"), source);

    // The test holds the FIFO's reading end, so the program finds a reader there.
    ASSERT_EQ(::mkfifo((dir / "pipe.ds").c_str(), 0600), 0);
    // O_NONBLOCK lets the test open the reading end at once without a writer; holding it open
    // means the program finds a reader when it opens the FIFO to write.
    const int reader = ::open((dir / "pipe.ds").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(std::system((run + Quote(dir / "pipe.ds") + input).c_str()), 0);
    // One byte more than the expected source, so any surplus output shows up as a mismatch.
    std::string fromFifo(source.size() + 1, '\0');
    const ssize_t got = ::read(reader, fromFifo.data(), fromFifo.size());
    ::close(reader);
    fromFifo.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(fromFifo, source);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.ds"));

    dir.Write("real.ds", "earlier run\n");
    // The link target is relative, so it resolves to real.ds beside the link in the scratch
    // folder.
    std::filesystem::create_symlink("real.ds", dir / "link.ds");
    EXPECT_EQ(std::system((run + Quote(dir / "link.ds") + input).c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ds"));
    EXPECT_EQ(dir.Read("real.ds"), source);

    // Counts names that begin with a dot: writing through a link or a FIFO must not leave a
    // temporary file either.
    int hidden = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
        hidden += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(hidden, 0) << "a temporary file was left";
}
