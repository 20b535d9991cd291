// The disassembler's writing side of files: replacing a file whole, and asking whether one exists.
//
// Files are read through the kit's checked reader (fileio::Reader, fileio::DiskReader and
// fileio::MemoryReader in fileio/read.h); this interface keeps the writing. `DiskFileSystem` is the
// real one, `MemoryFileSystem` keeps files in a map so that tests never touch the disk:
//
//   chisel::MemoryFileSystem fs;
//   std::string error;
//   fs.WriteAll("out.dbin", std::string("\x3E\x05", 2), error);   // fs.Files["out.dbin"] holds the bytes
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace chisel {

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Replaces the file with `bytes`; false with a reason in `error`.
    virtual bool WriteAll(const std::string& path, std::string_view bytes, std::string& error) = 0;
    virtual bool Exists(const std::string& path) = 0;
};

class DiskFileSystem final : public FileSystem {
  public:
    bool WriteAll(const std::string& path, std::string_view bytes, std::string& error) override;
    bool Exists(const std::string& path) override;
};

class MemoryFileSystem final : public FileSystem {
  public:
    std::map<std::string, std::string> Files;

    bool WriteAll(const std::string& path, std::string_view bytes, std::string& error) override;
    bool Exists(const std::string& path) override { return Files.count(path) != 0; }
};

// `folder` and `name` joined with one "/" (an empty folder gives the name alone).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace chisel
