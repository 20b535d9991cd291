// Files the front ends write and read beside the text views: whole-or-nothing saves, and the data
// files (OpTable.def, the .ops pages) found beside a program or in the installed data folder.
//
//   if (std::string error = richtext::WriteWholeFile("prog.hex", hexText); !error.empty())
//       std::cerr << "anvil-cli: " << error << '\n';      // "cannot write prog.hex: No space left on device"
//
//   richtext::PendingFile out("prog.dls");               // several outputs of one run: write them all,
//   ... out.Write(text) ...                              // then Commit() each only when the run succeeded;
//   if (runOk) error = out.Commit();                     // a PendingFile never committed leaves the old file
//
// A save goes to a temporary file in the target's folder (".NAME.XXXXXXXX"), which is flushed, closed and
// renamed over the target (synced to the disk first when asked: SetSyncToDisk; the command lines do as
// the usual command-line tools and leave that to the file system, which keeps them fast). Until the rename
// the old file stays exactly as it was; on any failure the temporary file is removed. A target that is a
// symbolic link is written through the link; a target that exists keeps its permission bits. Qt-free: the
// command lines use it, the windows may.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace richtext {

// A file written in full before it replaces its target. Not copyable; the destructor discards an
// uncommitted temporary file.
class PendingFile {
  public:
    explicit PendingFile(std::string path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file (done by the first Write or by Commit if not called). False on
    // failure, with the reason kept for Error().
    bool Open();
    // Appends bytes; a failure is remembered and reported by Commit.
    void Write(std::string_view bytes);
    // Throws away what was written so far (the temporary file starts again, empty).
    void Restart();
    // An output stream over the temporary file, for writers that take a std::ostream.
    std::ostream& Stream();
    // Flushes, syncs, closes and renames over the target. Returns "" on success, else the error text
    // ("cannot write PATH: reason"); on failure the temporary file is gone and the target untouched.
    std::string Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();
    // Commit waits until the data is on the disk before the rename (fsync), so that not even a crash of
    // the system can leave an empty file behind. Off by default.
    void SetSyncToDisk(bool sync) { syncToDisk_ = sync; }

    const std::string& Path() const { return path_; }
    // The first failure so far, as Commit would report it ("" when none).
    std::string Error() const;

  private:
    void Fail(int errnoValue);
    void WriteRaw(std::string_view bytes);

    std::string path_;    // the target as given (for messages)
    std::string target_;  // the file the rename replaces (a link resolved)
    std::string temp_;
    std::FILE* file_ = nullptr;
    std::string reason_;
    struct StreamBuffer;
    StreamBuffer* buffer_ = nullptr;
    std::ostream* stream_ = nullptr;
    bool syncToDisk_ = false;
};

// Writes `bytes` to `path` whole or not at all. "" on success, else the error text.
std::string WriteWholeFile(const std::string& path, std::string_view bytes);
// Writes what `write` puts into the stream to `path` whole or not at all. A writer that sets the
// stream's failbit makes the save fail and leaves the target as it was.
std::string WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write);

// The path of the running program (from /proc/self/exe; `argv0` made absolute when that is missing).
std::string ProgramPath(const char* argv0 = nullptr);

// The places a program looks for its data file `name`, in order: beside the program, then
// PREFIX/share/larkspur-kit relative to the program's folder (../share/larkspur-kit), then the data
// folder the build installs to.
std::vector<std::string> DataFileCandidates(const std::string& name, const std::string& programPath);
// The first of DataFileCandidates that exists as a regular file, or "" when none does.
std::string FindDataFile(const std::string& name, const std::string& programPath);
// The same for a folder that holds data files: the first candidate folder holding `probe`, or the
// folder beside the program when none does (so that messages name the usual place).
std::string FindDataFolder(const std::string& probe, const std::string& programPath);

}  // namespace richtext
