// Reading outside files: one checked path reader for the whole kit.
//
// Every reader of a file a user names (sources, OpTable.def, page files, binaries, dumps, Intel HEX
// and tape files, board documents) goes through `ReadFile`. It reads a regular file whole and refuses
// everything else without blocking: a folder, a FIFO, a device, a socket. A failure carries the
// system's reason, for messages such as "anvil-cli: prog.asm: cannot read: Is a directory".
//
//   fileio::ReadResult in = fileio::ReadFile("prog.asm");
//   if (!in) std::cerr << "anvil-cli: " << fileio::CannotRead("prog.asm", in.Reason) << '\n';
//   else Assemble(in.Text);
//
// Engines take a `Reader`, so that tests and fuzz targets read from memory:
//
//   fileio::MemoryReader files;
//   files.Files["prog.asm"] = " mvi a,5\n";
//   files.Read("prog.asm").Text;          // " mvi a,5\n"
//   files.Read("other.asm").Reason;       // "No such file or directory"
#pragma once

#include <map>
#include <string>

namespace fileio {

struct ReadResult {
    std::string Text;    // the file's bytes, when the read succeeded
    std::string Reason;  // empty on success, else why the file could not be read
    explicit operator bool() const { return Reason.empty(); }
};

// The reason given for a path that exists but is no regular file (FIFO, device, socket).
inline constexpr const char* kNotRegularFile = "Not a regular file";

// Reads the regular file at `path` whole. Folders give "Is a directory", other kinds of file
// kNotRegularFile; a missing or unreadable file gives the system's reason. Never blocks: a FIFO or
// a device is refused before it is opened (opening some devices acts on them: a tape rewinds).
ReadResult ReadFile(const std::string& path);

// The kit's one wording of a failed read, for messages and error boxes: "NAME: cannot read: REASON",
// with NAME the path as the user gave it.
std::string CannotRead(const std::string& name, const std::string& reason);

// Where an engine reads its files from.
class Reader {
  public:
    virtual ~Reader() = default;
    virtual ReadResult Read(const std::string& path) const = 0;
};

// The disk, through ReadFile.
class DiskReader final : public Reader {
  public:
    ReadResult Read(const std::string& path) const override { return ReadFile(path); }
};

// Files held in memory, for tests and fuzz targets: a path reads its text, any other path fails as a
// missing file does.
class MemoryReader final : public Reader {
  public:
    std::map<std::string, std::string> Files;
    ReadResult Read(const std::string& path) const override;
};

}  // namespace fileio
