// Writing files whole, into what is no regular file, through the Writer interface; the data-file search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fileio/data_files.h"
#include "fileio/write.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed with the test.
class FilesTest : public ::testing::Test {
  protected:
    // The test's name and the process number keep parallel runs apart; remove_all first clears
    // what an aborted earlier run left.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kit-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary, so "\r\n" comes back unchanged; a missing file reads as "".
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Put(const fs::path& p, const std::string& text) {
        // The unnamed ofstream closes at the end of the statement, so the file is complete before
        // the next line.
        std::ofstream(p, std::ios::binary) << text;
    }
    // Everything in the folder, so a temporary file left behind shows.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // The iterator lists names that begin with a dot too, so a ".NAME.XXXXXXXX" temporary file
        // left behind shows; sorting makes the comparison independent of the listing order.
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

TEST_F(FilesTest, WholeFileReplacesTheTargetAndLeavesNothingElse) {
    Put(dir_ / "out.hex", "old");
    ::chmod((dir_ / "out.hex").c_str(), 0640);
    EXPECT_TRUE(fileio::WriteWholeFile((dir_ / "out.hex").string(), std::string_view("new\r\n")));
    EXPECT_EQ(Read(dir_ / "out.hex"), "new\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.hex"});
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "out.hex").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "an existing file keeps its permission bits";

    // The stream form on a file that did not exist: there is no mode to keep and the file is made.
    EXPECT_TRUE(
        fileio::WriteWholeFile((dir_ / "fresh.txt").string(), [](std::ostream& out) { out << "a" << 1; }));
    EXPECT_EQ(Read(dir_ / "fresh.txt"), "a1");
}

TEST_F(FilesTest, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    Put(dir_ / "keep.ds", "good output of an earlier run");
    struct Case {
        const char* What;
        std::string Path;
        std::function<void(std::ostream&)> Write;
        std::string Error;
        fileio::WriteStage Stage;
    };
    const std::string keep = (dir_ / "keep.ds").string();
    const std::vector<Case> cases = {
        {"the writer gives up half-way", keep,
         [](std::ostream& out) {
             out << "half";
             // Bytes already went out, so the temporary file is open: Commit sees the failbit and
             // the stage is Write, not Open.
             out.setstate(std::ios::failbit);
         },
         "cannot write " + keep + ": the output could not be made", fileio::WriteStage::Write},
        {"the folder is missing", (dir_ / "no/such/x.ds").string(), [](std::ostream& out) { out << "x"; },
         "cannot write " + (dir_ / "no/such/x.ds").string() + ": No such file or directory",
         fileio::WriteStage::Open},
        {"the target is a folder", dir_.string(), [](std::ostream& out) { out << "x"; },
         "cannot write " + dir_.string() + ": Is a directory", fileio::WriteStage::Open},
    };
    // Each case checks both the message and that the earlier output and the folder listing are
    // untouched; the missing folder fails creating the temporary file (Open), the folder target is
    // refused before anything is opened.
    for (const Case& c : cases) {
        const fileio::WriteResult r = fileio::WriteWholeFile(c.Path, c.Write);
        EXPECT_EQ(fileio::CannotWrite(c.Path, r.Reason), c.Error) << c.What;
        EXPECT_EQ(r.Stage, c.Stage) << c.What;
        EXPECT_EQ(Read(dir_ / "keep.ds"), "good output of an earlier run") << c.What;
        EXPECT_EQ(Names(), std::vector<std::string>{"keep.ds"}) << c.What;
    }
}

TEST_F(FilesTest, PendingFilesReplaceTheirTargetsOnlyWhenCommitted) {
    Put(dir_ / "a.dls", "old a");
    Put(dir_ / "b.ds", "old b");
    {
        fileio::PendingFile a((dir_ / "a.dls").string()), b((dir_ / "b.ds").string());
        a.Write("new a");
        b.Stream() << "new b" << std::flush;
        EXPECT_EQ(Read(dir_ / "a.dls"), "old a");
        // The first Write, and the flush draining the stream's block, each open a temporary file
        // beside its target.
        EXPECT_EQ(Names().size(), 4u) << "two temporary files beside the targets";
    }  // a failed run: never committed
    // The destructors discarded both temporary files, and the targets keep their old text.
    EXPECT_EQ(Read(dir_ / "a.dls"), "old a");
    EXPECT_EQ(Read(dir_ / "b.ds"), "old b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.dls", "b.ds"}));

    // SyncToDisk takes the fsync step in Commit.
    fileio::PendingFile a((dir_ / "a.dls").string(), {.SyncToDisk = true});
    a.Write("first try");
    // Restart truncates the temporary file to zero and rewinds it, so "first try" leaves no trace
    // under "second".
    a.Restart();
    a.Write("second");
    EXPECT_EQ(a.Commit(), "");
    EXPECT_EQ(Read(dir_ / "a.dls"), "second");

    fileio::PendingFile mixed((dir_ / "mixed.txt").string());
    // 'a' and "bc" wait in the stream's 16384-byte block; Write drains that block first, so "d"
    // follows them.
    mixed.Stream() << 'a' << "bc";
    mixed.Write("d");
    // 40000 bytes do not fit the block: xsputn drains it and writes them straight on; 'f' waits in
    // the block until Commit flushes the stream.
    mixed.Stream() << std::string(40000, 'e') << 'f';
    EXPECT_EQ(mixed.Commit(), "");
    EXPECT_EQ(Read(dir_ / "mixed.txt"), "abcd" + std::string(40000, 'e') + "f")
        << "the stream and Write keep their order";

    fileio::PendingFile empty((dir_ / "empty.txt").string());
    // Commit opens the temporary file itself when nothing was written, so an empty output still
    // replaces (here: creates) its target.
    EXPECT_EQ(empty.Commit(), "") << "nothing written still makes the (empty) file";
    EXPECT_TRUE(fs::exists(dir_ / "empty.txt"));
}

TEST_F(FilesTest, ASymbolicLinkIsWrittenThrough) {
    Put(dir_ / "real.hex", "old");
    // A relative link target, resolved against the link's own folder.
    fs::create_symlink("real.hex", dir_ / "link.hex");
    EXPECT_TRUE(fileio::WriteWholeFile((dir_ / "link.hex").string(), std::string_view("new")));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.hex"));
    EXPECT_EQ(Read(dir_ / "real.hex"), "new");
}

// Runs `write` with this program's standard output going to `descriptor`, then puts it back.
void WithStandardOutput(int descriptor, const std::function<void()>& write) {
    // Bytes still in C's stdout buffer are flushed first, so they do not end up in the redirected
    // descriptor; dup keeps the real output to put back.
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(descriptor, 1);
    write();
    ::dup2(saved, 1);
    ::close(saved);
}

std::string ReadAll(int descriptor) {
    std::string text;
    char chunk[256];
    // Reads until end of file or an error; a reader opened without waiting also stops at once when
    // nothing is there.
    for (ssize_t n; (n = ::read(descriptor, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(n));
    return text;
}

// A FIFO, and a link to one, is written into: with a reader the bytes reach it, without one the write
// fails at once (never waiting for a reader). The FIFO stays a FIFO, and no file is left beside it.
TEST_F(FilesTest, AFifoIsWrittenIntoNeverReplaced) {
    const fs::path fifo = dir_ / "tape.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("tape.fifo", dir_ / "link.hex");
    for (const fs::path& target : {fifo, dir_ / "link.hex"}) {
        SCOPED_TRACE(target.string());
        // Opened before the write and without waiting, so the write's open of the FIFO finds a
        // reader.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const fileio::WriteResult r =
            fileio::WriteWholeFile(target.string(), std::string_view(":00000001FF\n"));
        EXPECT_TRUE(r) << r.Reason;
        EXPECT_EQ(ReadAll(reader), ":00000001FF\n");
        ::close(reader);

        // With the only reader closed, opening the FIFO for writing without waiting fails with
        // ENXIO before any descriptor exists, hence the Open stage.
        const fileio::WriteResult alone = fileio::WriteWholeFile(target.string(), std::string_view("x"));
        EXPECT_EQ(alone.Reason, std::strerror(ENXIO)) << "no reader: refused at once";
        EXPECT_EQ(alone.Stage, fileio::WriteStage::Open);
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_EQ(Names(), (std::vector<std::string>{"link.hex", "tape.fifo"}));
    }
    // An uncommitted file writes nothing into its target.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    {
        // The FIFO has a reader here, so Open succeeds; the bytes stay in memory until a Commit
        // that never comes, and the destructor closes the descriptor having written nothing.
        fileio::PendingFile pending(fifo.string());
        EXPECT_TRUE(pending.Open());
        pending.Stream() << "never" << std::flush;
    }
    EXPECT_EQ(ReadAll(reader), "");
    ::close(reader);
}

// The program's standard output named as a file (/dev/stdout, /dev/fd/1) is written into whatever is
// behind it: a pipe gets the bytes, and a file the shell opened stays that file and gets them where
// the shell's output stands (after what an appending shell found there).
TEST_F(FilesTest, StandardOutputIsWrittenIntoWhateverIsBehindIt) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    fileio::WriteResult r;
    WithStandardOutput(pipeEnds[1],
                       [&] { r = fileio::WriteWholeFile("/dev/stdout", std::string_view("ds\r\n")); });
    ::close(pipeEnds[1]);
    EXPECT_TRUE(r) << r.Reason;
    EXPECT_EQ(ReadAll(pipeEnds[0]), "ds\r\n");
    ::close(pipeEnds[0]);

    Put(dir_ / "shell.ds", "earlier\n");
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat((dir_ / "shell.ds").c_str(), &before), 0);
    // O_APPEND stands for a shell's ">>": the duplicated descriptor shares the open file, so the
    // bytes go after "earlier\n".
    const int shell = ::open((dir_ / "shell.ds").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(shell, 0);
    WithStandardOutput(shell, [&] { r = fileio::WriteWholeFile("/dev/fd/1", std::string_view("ds\r\n")); });
    ::close(shell);
    EXPECT_TRUE(r) << r.Reason;
    EXPECT_EQ(Read(dir_ / "shell.ds"), "earlier\nds\r\n");
    ASSERT_EQ(::stat((dir_ / "shell.ds").c_str(), &after), 0);
    // The same inode proves the file was written into, not replaced by a rename.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the shell's file is still the same file";
    EXPECT_EQ(Names(), std::vector<std::string>{"shell.ds"});
}

// The windows refuse to replace a file they may not write, as their save dialogs refuse read-only
// files; the command lines replace it.
TEST_F(FilesTest, KeepReadOnlyRefusesAFileThisProgramMayNotWrite) {
    // Permission checks pass for the superuser, so access() would report the file writable.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
    Put(dir_ / "kept.ls", "old");
    // Read-only for its owner: access(W_OK) fails with EACCES and the save is refused before a
    // temporary file is made.
    fs::permissions(dir_ / "kept.ls", fs::perms::owner_read);
    const fileio::WriteResult r =
        fileio::WriteWholeFile((dir_ / "kept.ls").string(), std::string_view("new"), {.KeepReadOnly = true});
    EXPECT_EQ(r.Reason, std::strerror(EACCES));
    EXPECT_EQ(Read(dir_ / "kept.ls"), "old");
    // The rename needs write permission on the folder only, so without KeepReadOnly the read-only
    // file is replaced.
    EXPECT_TRUE(fileio::WriteWholeFile((dir_ / "kept.ls").string(), std::string_view("new")));
    EXPECT_EQ(Read(dir_ / "kept.ls"), "new");
}

TEST_F(FilesTest, DataFilesAreFoundBesideTheProgramThenInTheInstalledFolder) {
    // prefix/bin/tool and prefix/share/larkspur-kit/, as `cmake --install` lays them out.
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "share/larkspur-kit");
    const std::string program = (dir_ / "bin/tool").string();
    const auto places = fileio::DataFileCandidates("OpTable.def", program);
    // Only two places are certain: the third is dropped when it equals the second.
    ASSERT_GE(places.size(), 2u);
    EXPECT_EQ(places[0], (dir_ / "bin/OpTable.def").string());
    EXPECT_EQ(places[1], (dir_ / "share/larkspur-kit/OpTable.def").string());

    EXPECT_EQ(fileio::FindDataFile("Nowhere.def", program), "");
    EXPECT_EQ(fileio::FindDataFolder("Page0.ops", program), (dir_ / "bin").string())
        << "with nothing found, the folder beside the program is named";

    Put(dir_ / "share/larkspur-kit/OpTable.def", "installed");
    Put(dir_ / "share/larkspur-kit/Page0.ops", "installed");
    EXPECT_EQ(fileio::FindDataFile("OpTable.def", program), places[1]);
    EXPECT_EQ(fileio::FindDataFolder("Page0.ops", program), (dir_ / "share/larkspur-kit").string());

    Put(dir_ / "bin/OpTable.def", "beside");
    EXPECT_EQ(fileio::FindDataFile("OpTable.def", program), places[0]) << "beside the program comes first";
    // A folder named like the probe beside the program is skipped, and the installed file is found
    // instead.
    fs::create_directories(dir_ / "bin/Page0.ops");
    EXPECT_EQ(fileio::FindDataFile("Page0.ops", program), (dir_ / "share/larkspur-kit/Page0.ops").string())
        << "a folder of that name is no data file";

    EXPECT_EQ(fileio::JoinPath("pages", "Page0.ops"), "pages/Page0.ops");
    EXPECT_EQ(fileio::JoinPath("/kit/", "Page0.ops"), "/kit/Page0.ops");
    EXPECT_EQ(fileio::JoinPath("", "Page0.ops"), "Page0.ops");
}

TEST(ProgramPath, NamesThisTestProgram) {
    // The file name of the test program itself, whichever way ProgramPath found it.
    EXPECT_EQ(fs::path(fileio::ProgramPath()).filename(), "fileio_tests");
}

}  // namespace
