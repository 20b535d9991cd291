// Running the built programs from a test: a scratch folder and a shell command with its exit
// status and standard error captured.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"

namespace chisel::testing {

// A fresh folder under the system's temporary folder, removed again at the end of the test.
struct ScratchFolder {
    std::filesystem::path Path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "chisel-test-XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string operator/(const std::string& name) const { return (Path / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const { return ReadDiskFile((Path / name).string()); }
};

struct ProcessResult {
    int Status = -1;
    std::string Err;
};

// Runs `command` through the shell with standard output discarded and standard error captured.
inline ProcessResult RunCommand(const ScratchFolder& scratch, const std::string& command) {
    const std::string errFile = scratch / "stderr.txt";
    const int raw = std::system((command + " >/dev/null 2>'" + errFile + "'").c_str());
    ProcessResult r;
    r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.Err = ReadDiskFile(errFile);
    return r;
}

inline std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

}  // namespace chisel::testing
