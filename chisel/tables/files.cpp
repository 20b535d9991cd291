// Real and in-memory writing of the disassembler (see files.h).
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace chisel {

namespace {
// Lets every early return below close the file through the unique_ptr.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool DiskFileSystem::WriteAll(const std::string& path, std::string_view bytes, std::string& error) {
    // "wb" truncates an existing file, so a failed write can leave it shorter than before.
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    // Flushing here makes buffered write errors show up before the close.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Release hands the file out of the unique_ptr, so the close is checked here and the deleter
    // never closes it a second time.
    if (std::fclose(f.release()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool DiskFileSystem::Exists(const std::string& path) {
    std::error_code ec;
    // With the error_code overload, a path that cannot be checked counts as absent instead of
    // throwing.
    return std::filesystem::exists(path, ec);
}

bool MemoryFileSystem::WriteAll(const std::string& path, std::string_view bytes, std::string&) {
    // A second write to the same path replaces the first; this never fails and leaves `error`
    // untouched.
    Files[path] = std::string(bytes);
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // "out/" plus "a.dls" gives "out/a.dls", and "out" gives the same.
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace chisel
