// Writing files whole: the one way the kit writes a file, for the command lines, the windows and the
// board's tape recorder.
//
//   fileio::PendingFile out("prog.dls");                 // several outputs of one run: write them all,
//   ... out.Write(text) ... out.Stream() << ...          // then Commit() each only when the run succeeded;
//   if (runOk) error = out.Commit();                     // a PendingFile never committed leaves the old file
//   // error: "" or "cannot write prog.dls: No space left on device"
//
//   fileio::WriteResult r = fileio::WriteWholeFile("prog.hex", hexText);
//   if (!r) std::cerr << fileio::CannotWrite("prog.hex", r.Reason) << '\n';
//
// A regular file, or a new one, is replaced: the bytes go to a temporary file in the target's folder
// (".NAME.XXXXXXXX"), which is flushed, closed and renamed over the target (synced to the disk first
// when asked). Until the rename the old file stays exactly as it was; on any failure the temporary file
// is removed. A symbolic link is followed: the link stays and the file behind it is replaced; a target
// that exists keeps its permission bits.
//
// Anything else is written into, never replaced: a terminal, a pipe, a device such as /dev/null, and
// this program's own open files named as /dev/stdout, /dev/fd/N or /proc/self/fd/N (whatever is behind
// them, also a regular file: `chisel-cli -s /dev/stdout prog.bin > prog.ds` writes into the shell's
// file). Such a target is opened without waiting (a FIFO without a reader fails at once, "No such
// device or address"), and the bytes go out at Commit, so that an uncommitted file writes nothing.
//
// Engines write through a `Writer`, so that tests keep their files in memory:
//
//   fileio::MemoryWriter files;
//   files.Write("tape.hex", ":00000001FF\n");     // files.Files["tape.hex"] holds the text
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace fileio {

// Where a write failed: opening the file (or its temporary file), writing the bytes, or putting the
// temporary file in the target's place.
enum class WriteStage { Open, Write, Replace };

struct WriteResult {
    std::string Reason;  // empty on success, else why the file could not be written (the system's reason)
    int Code = 0;        // the errno value behind Reason; 0 when the bytes themselves could not be made
    WriteStage Stage = WriteStage::Open;
    explicit operator bool() const { return Reason.empty(); }
};

// The kit's one wording of a failed write: "cannot write NAME: REASON", with NAME the path as given.
std::string CannotWrite(const std::string& name, const std::string& reason);

struct WriteOptions {
    // Commit waits until the data is on the disk before the rename (fsync), so that not even a crash of
    // the system can leave an empty file behind. The command lines do as the usual command-line tools
    // and leave that to the file system, which keeps them fast.
    bool SyncToDisk = false;
    // An existing file that this program may not write is refused ("Permission denied") instead of
    // replaced: the windows' save dialogs refuse read-only files, and so do their saves.
    bool KeepReadOnly = false;
};

// A file written in full before it replaces its target. Not copyable; the destructor discards an
// uncommitted file.
class PendingFile {
  public:
    explicit PendingFile(std::string path, WriteOptions options = {});
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Opens the target or creates the temporary file (done by the first Write or by Commit if not
    // called). False on failure, with the reason kept for Error().
    bool Open();
    // Appends bytes; a failure is remembered and reported by Commit.
    void Write(std::string_view bytes);
    // Throws away what was written so far (the file starts again, empty).
    void Restart();
    // An output stream over the file, for writers that take a std::ostream.
    std::ostream& Stream();
    // Flushes, syncs, closes and renames over the target (or writes into it). Returns "" on success,
    // else the error text ("cannot write PATH: reason"); on failure the target is untouched.
    std::string Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    const std::string& Path() const { return path_; }
    // The first failure so far, as Commit would report it ("" when none).
    std::string Error() const;
    // The first failure so far with its system error number and stage (success when none).
    WriteResult Result() const { return failure_; }

  private:
    bool Failed() const { return !failure_.Reason.empty(); }
    void Fail(int errnoValue);
    void FailWith(std::string reason, int errnoValue);
    void WriteRaw(std::string_view bytes);
    bool OpenInto(int descriptor);
    bool OpenTemporary();

    std::string path_;  // the target as given (for messages)
    WriteOptions options_;
    std::string target_;  // the file the rename replaces (a link resolved)
    std::string temp_;
    std::FILE* file_ = nullptr;  // the temporary file
    int into_ = -1;              // a target written into: its descriptor, the bytes kept until Commit
    std::string intoBytes_;
    WriteResult failure_;
    struct StreamBuffer;
    StreamBuffer* buffer_ = nullptr;
    std::ostream* stream_ = nullptr;
};

// Writes `bytes` to `path` whole or not at all.
WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, WriteOptions options = {});
// Writes what `write` puts into the stream to `path` whole or not at all. A writer that sets the
// stream's failbit makes the save fail ("the output could not be made") and leaves the target as it was.
WriteResult WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write,
                           WriteOptions options = {});

// Where an engine writes its files to.
class Writer {
  public:
    virtual ~Writer() = default;
    // Replaces the file at `path` with `bytes`, or leaves it as it was and says why.
    virtual WriteResult Write(const std::string& path, std::string_view bytes) = 0;
};

// The disk, through WriteWholeFile.
class DiskWriter final : public Writer {
  public:
    WriteResult Write(const std::string& path, std::string_view bytes) override;
};

// Files kept in memory, for tests: a write stores the bytes under the path; a path in `Refused` fails
// at the given stage with the given system error number, and keeps what was there.
class MemoryWriter final : public Writer {
  public:
    struct Refusal {
        int Code;
        WriteStage Stage;
    };
    std::map<std::string, std::string> Files;
    std::map<std::string, Refusal> Refused;
    WriteResult Write(const std::string& path, std::string_view bytes) override;
};

}  // namespace fileio
