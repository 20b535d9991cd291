// Real and in-memory file access of the disassembler (see files.h).
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace chisel {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

std::optional<std::string> DiskFileSystem::ReadAll(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "is a folder";
        return std::nullopt;
    }
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // Read straight into the text, one byte more than the file's size so that the first read
    // already meets the end; a file that grows meanwhile is read on to its end.
    std::string content;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::size_t want = !ec && size < (std::uintmax_t{1} << 30) ? static_cast<std::size_t>(size) + 1 : 65536;
    for (;;) {
        const std::size_t had = content.size();
        content.resize(had + want);
        const std::size_t n = std::fread(content.data() + had, 1, want, f.get());
        content.resize(had + n);
        if (n < want) break;
        want = 65536;
    }
    if (std::ferror(f.get())) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return content;
}

bool DiskFileSystem::WriteAll(const std::string& path, std::string_view bytes, std::string& error) {
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (std::fclose(f.release()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool DiskFileSystem::Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::optional<std::string> MemoryFileSystem::ReadAll(const std::string& path, std::string& error) {
    auto it = Files.find(path);
    if (it == Files.end()) {
        error = "No such file or directory";
        return std::nullopt;
    }
    return it->second;
}

bool MemoryFileSystem::WriteAll(const std::string& path, std::string_view bytes, std::string&) {
    Files[path] = std::string(bytes);
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace chisel
