// The checked path reader over every kind of path a user can name.
#include "fileio/read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test gets a folder named after the process id, so two runs of this binary at once do not
// share files. TearDown removes the folder after every test, so each test starts with an empty
// one.
class ReadFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("fileio_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // Only the permission test makes locked.asm. In every other test the file is missing, and
        // the error_code overloads make that, or a failed removal, pass without throwing.
        fs::permissions(dir_ / "locked.asm", fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }
    // Writes in binary mode, so CR LF, NUL and high bytes land as given. The temporary stream
    // closes at the end of its statement, so every byte is on disk before the path is returned.
    std::string Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(ReadFileTest, ReadsRegularFilesWholeAndRefusesEveryOtherKindWithTheReason) {
    // The length is given because the literal holds a NUL; without it the string would stop there.
    // 7 for "mvi a,5", plus 2 for CR LF, plus the NUL and 0xFF, gives 11.
    const std::string text("mvi a,5\r\n\0\xFF", 11);
    const std::string regular = Put("prog.asm", text);
    const std::string empty = Put("empty.asm", "");
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "gone.asm", dir_ / "dangling");
    // A link to the regular file must read as the target's bytes.
    fs::create_symlink(regular, dir_ / "link.asm");

    // Every case names its path, the expected reason and the expected text. A failed read leaves
    // the text empty, and the empty path is refused as missing.
    struct Case {
        std::string Path;
        std::string Reason;  // "" when the read succeeds
        std::string Text;
    } cases[] = {
        {regular, "", text},
        {empty, "", ""},
        {(dir_ / "link.asm").string(), "", text},
        {(dir_ / "missing.asm").string(), "No such file or directory", ""},
        {(dir_ / "dangling").string(), "No such file or directory", ""},
        {(dir_ / "folder").string(), "Is a directory", ""},
        {(dir_ / "fifo").string(), fileio::kNotRegularFile, ""},  // would block without O_NONBLOCK
        {"/dev/zero", fileio::kNotRegularFile, ""},               // would never end
        {"/dev/null", fileio::kNotRegularFile, ""},
        {"", "No such file or directory", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        // Some containers put a plain file at /dev/null; only a device there is refused.
        struct stat info {};
        // The case is skipped when /dev/null cannot be stat'ed or is not a character device.
        if (c.Path == "/dev/null" && (::stat(c.Path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))) continue;
        const fileio::ReadResult r = fileio::ReadFile(c.Path);
        EXPECT_EQ(r.Reason, c.Reason);
        // The result converts to true exactly when its reason is empty.
        EXPECT_EQ(static_cast<bool>(r), c.Reason.empty());
        EXPECT_EQ(r.Text, c.Text);
    }
}

TEST_F(ReadFileTest, AnUnreadableFileGivesPermissionDenied) {
    // As superuser the permission bits do not stop the read, so the case cannot be shown.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string locked = Put("locked.asm", "nop\n");
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(fileio::ReadFile(locked).Reason, "Permission denied");
}

TEST_F(ReadFileTest, ReadsToTheEndWhateverTheSizeSays) {
    // Files under /proc are regular and report a size of 0.
    const fileio::ReadResult r = fileio::ReadFile("/proc/self/status");
    // The ASSERT stops the test before searching the text of a failed read, and prints the reason.
    ASSERT_TRUE(r) << r.Reason;
    // A reader that trusted the reported size of 0 would return empty text here.
    EXPECT_NE(r.Text.find("Name:"), std::string::npos);
}

// The path is kept as given, relative parts included, not made absolute.
TEST(CannotReadTest, NamesThePathAsGivenAndTheReason) {
    EXPECT_EQ(fileio::CannotRead("../src/prog.asm", "Is a directory"),
              "../src/prog.asm: cannot read: Is a directory");
}

TEST(MemoryReaderTest, ReadsItsFilesAndFailsOthersAsMissing) {
    fileio::MemoryReader files;
    files.Files["prog.asm"] = " mvi a,5\n";
    EXPECT_EQ(files.Read("prog.asm").Text, " mvi a,5\n");
    EXPECT_TRUE(files.Read("prog.asm"));
    // A name not in Files fails with the same reason as a missing file on disk.
    EXPECT_EQ(files.Read("other.asm").Reason, "No such file or directory");
}

}  // namespace
