/*
 * Checks the whole-or-nothing saves and the data file search against a real folder. Each test gets
 * a fresh temporary folder, writes targets into it, saves through WriteWholeFile or PendingFile
 * and reads the results back; the folder listing shows any temporary file a save left behind.
 * Failures are checked for their message, an untouched old file and no leftovers.
 */
#include "richtext/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed with the test.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name and the process id keep parallel runs apart.
        dir_ = fs::temp_directory_path() /
               ("kit-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-" + std::to_string(::getpid()));
        // A folder left by an earlier run is removed first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Put(const fs::path& p, const std::string& text) {
        // The temporary stream is flushed and closed at the end of the statement.
        std::ofstream(p, std::ios::binary) << text;
    }
    // Everything in the folder, so a temporary file left behind shows.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

TEST_F(FilesTest, WholeFileReplacesTheTargetAndLeavesNothingElse) {
    // Old content with permission bits other than the default, so a replacement that keeps them
    // can be seen.
    Put(dir_ / "out.hex", "old");
    ::chmod((dir_ / "out.hex").c_str(), 0640);
    // The string form replaces the old content and leaves only the target in the folder.
    EXPECT_EQ(richtext::WriteWholeFile((dir_ / "out.hex").string(), std::string_view("new\r\n")), "");
    EXPECT_EQ(Read(dir_ / "out.hex"), "new\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.hex"});
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "out.hex").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "an existing file keeps its permission bits";

    EXPECT_EQ(
        richtext::WriteWholeFile((dir_ / "fresh.txt").string(), [](std::ostream& out) { out << "a" << 1; }),
        "");
    EXPECT_EQ(Read(dir_ / "fresh.txt"), "a1");
}

TEST_F(FilesTest, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    Put(dir_ / "keep.ds", "good output of an earlier run");
    struct Case {
        const char* What;
        std::string Path;
        std::function<void(std::ostream&)> Write;
        std::string Error;
    };
    const std::string keep = (dir_ / "keep.ds").string();
    const std::vector<Case> cases = {
        {"the writer gives up half-way", keep,
         [](std::ostream& out) {
             out << "half";
             // Bytes are already written when the writer fails; the save must still drop them.
             out.setstate(std::ios::failbit);
         },
         "cannot write " + keep + ": the output could not be made"},
        {"the folder is missing", (dir_ / "no/such/x.ds").string(), [](std::ostream& out) { out << "x"; },
         "cannot write " + (dir_ / "no/such/x.ds").string() + ": No such file or directory"},
        {"the target is a folder", dir_.string(), [](std::ostream& out) { out << "x"; },
         "cannot write " + dir_.string() + ": Is a directory"},
    };
    for (const Case& c : cases) {
        // Every failure returns the full message: path and cause.
        EXPECT_EQ(richtext::WriteWholeFile(c.Path, c.Write), c.Error) << c.What;
        EXPECT_EQ(Read(dir_ / "keep.ds"), "good output of an earlier run") << c.What;
        EXPECT_EQ(Names(), std::vector<std::string>{"keep.ds"}) << c.What;
    }
}

TEST_F(FilesTest, PendingFilesReplaceTheirTargetsOnlyWhenCommitted) {
    Put(dir_ / "a.dls", "old a");
    Put(dir_ / "b.ds", "old b");
    {
        richtext::PendingFile a((dir_ / "a.dls").string()), b((dir_ / "b.ds").string());
        a.Write("new a");
        // The flush drains the stream's block, which opens b's temporary file.
        b.Stream() << "new b" << std::flush;
        EXPECT_EQ(Read(dir_ / "a.dls"), "old a");
        EXPECT_EQ(Names().size(), 4u) << "two temporary files beside the targets";
    }  // a failed run: never committed
    EXPECT_EQ(Read(dir_ / "a.dls"), "old a");
    EXPECT_EQ(Read(dir_ / "b.ds"), "old b");
    // Both destructors removed their temporary files.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.dls", "b.ds"}));

    richtext::PendingFile a((dir_ / "a.dls").string());
    // Commit then also runs fsync.
    a.SetSyncToDisk(true);
    a.Write("first try");
    // Restart empties the temporary file, so only the second write remains.
    a.Restart();
    a.Write("second");
    EXPECT_EQ(a.Commit(), "");
    EXPECT_EQ(Read(dir_ / "a.dls"), "second");

    richtext::PendingFile mixed((dir_ / "mixed.txt").string());
    mixed.Stream() << 'a' << "bc";
    mixed.Write("d");
    // Longer than the 16 KiB block, so it is written directly after the block drains.
    mixed.Stream() << std::string(40000, 'e') << 'f';
    EXPECT_EQ(mixed.Commit(), "");
    EXPECT_EQ(Read(dir_ / "mixed.txt"), "abcd" + std::string(40000, 'e') + "f")
        << "the stream and Write keep their order";

    richtext::PendingFile empty((dir_ / "empty.txt").string());
    EXPECT_EQ(empty.Commit(), "") << "nothing written still makes the (empty) file";
    EXPECT_TRUE(fs::exists(dir_ / "empty.txt"));
}

TEST_F(FilesTest, ASymbolicLinkIsWrittenThrough) {
    Put(dir_ / "real.hex", "old");
    // A relative link, resolved against the link's folder.
    fs::create_symlink("real.hex", dir_ / "link.hex");
    EXPECT_EQ(richtext::WriteWholeFile((dir_ / "link.hex").string(), std::string_view("new")), "");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.hex"));
    EXPECT_EQ(Read(dir_ / "real.hex"), "new");
}

TEST_F(FilesTest, DataFilesAreFoundBesideTheProgramThenInTheInstalledFolder) {
    // prefix/bin/tool and prefix/share/larkspur-kit/, as `cmake --install` lays them out.
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "share/larkspur-kit");
    const std::string program = (dir_ / "bin/tool").string();
    const auto places = richtext::DataFileCandidates("OpTable.def", program);
    ASSERT_GE(places.size(), 2u);
    // The first two places: beside the program, then its parent's share folder.
    EXPECT_EQ(places[0], (dir_ / "bin/OpTable.def").string());
    EXPECT_EQ(places[1], (dir_ / "share/larkspur-kit/OpTable.def").string());

    // Nothing exists yet, so no candidate is found.
    EXPECT_EQ(richtext::FindDataFile("Nowhere.def", program), "");
    EXPECT_EQ(richtext::FindDataFolder("Page0.ops", program), (dir_ / "bin").string())
        << "with nothing found, the folder beside the program is named";

    Put(dir_ / "share/larkspur-kit/OpTable.def", "installed");
    Put(dir_ / "share/larkspur-kit/Page0.ops", "installed");
    EXPECT_EQ(richtext::FindDataFile("OpTable.def", program), places[1]);
    // The probe found in the installed folder names that folder.
    EXPECT_EQ(richtext::FindDataFolder("Page0.ops", program), (dir_ / "share/larkspur-kit").string());

    Put(dir_ / "bin/OpTable.def", "beside");
    EXPECT_EQ(richtext::FindDataFile("OpTable.def", program), places[0]) << "beside the program comes first";
    // A folder beside the program with the probe's name, which the search must pass over.
    fs::create_directories(dir_ / "bin/Page0.ops");
    EXPECT_EQ(richtext::FindDataFile("Page0.ops", program), (dir_ / "share/larkspur-kit/Page0.ops").string())
        << "a folder of that name is no data file";
}

TEST(ProgramPath, NamesThisTestProgram) {
    // With no argument the path comes from /proc/self/exe.
    EXPECT_EQ(fs::path(richtext::ProgramPath()).filename(), "richtext_tests");
}

}  // namespace
