// The disassembler's access to files: the page files, the input and the saved outputs.
//
// The engine never opens a file itself; it asks a `FileSystem`. `DiskFileSystem` is the real one,
// `MemoryFileSystem` keeps files in a map so that tests never touch the disk:
//
//   chisel::MemoryFileSystem fs;
//   fs.Files["in.bin"] = std::string("\x3E\x05", 2);
//   std::string error;
//   auto bytes = fs.ReadAll("in.bin", error);   // the two bytes; std::nullopt and a reason if absent
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace chisel {

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // The whole content of a file, or nullopt with a reason in `error`.
    virtual std::optional<std::string> ReadAll(const std::string& path, std::string& error) = 0;
    // Replaces the file with `bytes`; false with a reason in `error`.
    virtual bool WriteAll(const std::string& path, std::string_view bytes, std::string& error) = 0;
    virtual bool Exists(const std::string& path) = 0;
};

class DiskFileSystem final : public FileSystem {
  public:
    std::optional<std::string> ReadAll(const std::string& path, std::string& error) override;
    bool WriteAll(const std::string& path, std::string_view bytes, std::string& error) override;
    bool Exists(const std::string& path) override;
};

class MemoryFileSystem final : public FileSystem {
  public:
    std::map<std::string, std::string> Files;

    std::optional<std::string> ReadAll(const std::string& path, std::string& error) override;
    bool WriteAll(const std::string& path, std::string_view bytes, std::string& error) override;
    bool Exists(const std::string& path) override { return Files.count(path) != 0; }
};

// `folder` and `name` joined with one "/" (an empty folder gives the name alone).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace chisel
