// Whole-or-nothing saves through a temporary file and a rename, and the search for data files.
#include "richtext/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <streambuf>

#ifndef KIT_DATA_DIR
// Third place searched for data files, used when the build sets no folder of its own.
#define KIT_DATA_DIR "/usr/local/share/larkspur-kit"
#endif

namespace fs = std::filesystem;

namespace richtext {

// The std::ostream face of a PendingFile: bytes gather in a block of their own (writers put out many
// single characters) and go on through Write, so failures are counted once.
struct PendingFile::StreamBuffer final : std::streambuf {
    explicit StreamBuffer(PendingFile& file) : Owner(file) { setp(Block, Block + sizeof Block); }
    // Called with Block full: drains it, then puts c first in the emptied block; eof reports a
    // failed write to the stream.
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Pieces that fit are copied; a larger one drains the block first, keeping the byte order, and
    // goes to the file directly.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n <= epptr() - pptr()) {
            std::memcpy(pptr(), s, static_cast<std::size_t>(n));
            pbump(static_cast<int>(n));
            return n;
        }
        if (!Drain()) return 0;
        Owner.WriteRaw(std::string_view(s, static_cast<std::size_t>(n)));
        return Owner.reason_.empty() ? n : 0;
    }
    int sync() override { return Drain() ? 0 : -1; }
    // Drops bytes not yet drained, for Restart.
    void Forget() { setp(Block, Block + sizeof Block); }
    bool Drain() {
        Owner.WriteRaw(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        setp(Block, Block + sizeof Block);
        return Owner.reason_.empty();
    }
    PendingFile& Owner;
    char Block[1 << 14];
};

namespace {

// The file a save replaces: a symbolic link is followed, so the link stays and its target changes.
std::string ResolveTarget(const std::string& path) {
    std::error_code ec;
    fs::path target = path;
    // At most 40 hops, so a loop of links ends; a relative link target is read against the link's
    // folder.
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.string();
}

}  // namespace

PendingFile::PendingFile(std::string path) : path_(std::move(path)), target_(ResolveTarget(path_)) {}

// An uncommitted file is discarded: the temporary file goes and the target is left as it was.
PendingFile::~PendingFile() {
    Discard();
    delete stream_;
    delete buffer_;
}

// Only the first failure is kept, so Error names the cause.
void PendingFile::Fail(int errnoValue) {
    if (reason_.empty()) reason_ = std::strerror(errnoValue);
}

std::string PendingFile::Error() const {
    return reason_.empty() ? std::string() : "cannot write " + path_ + ": " + reason_;
}

bool PendingFile::Open() {
    if (file_) return true;
    if (!reason_.empty()) return false;
    const fs::path target(target_);
    // A path ending in a slash names no file.
    if (target.filename().empty()) {
        Fail(EISDIR);
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        Fail(EISDIR);
        return false;
    }
    // A name of our own in the same folder, so the rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    const auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    int fd = -1;
    // O_EXCL makes each try a new file named .<target name>.<8 hex digits> beside the target; a
    // taken name gets another try with the next counter, any other error stops.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const unsigned tag = seed * 2654435761u + (counter++ << 8) + static_cast<unsigned>(getpid());
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", tag);
        const fs::path temp = target.parent_path() / ("." + target.filename().string() + suffix);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            temp_ = temp.string();
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0) {
        Fail(errno);
        return false;
    }
    struct stat old {};
    // The permission bits of an existing regular target are copied, so the replacement keeps them.
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        Fail(errno);
        ::close(fd);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    return true;
}

void PendingFile::Write(std::string_view bytes) {
    if (buffer_) buffer_->Drain();  // what went into Stream() comes first
    WriteRaw(bytes);
}

void PendingFile::WriteRaw(std::string_view bytes) {
    // After the first failure every write is dropped; the file is opened at the first bytes.
    if (bytes.empty() || !reason_.empty()) return;
    if (!file_ && !Open()) return;
    // A short write with errno 0 is reported as EIO.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno ? errno : EIO);
}

// Drops all written output: buffered bytes are forgotten and the temporary file is emptied and
// rewound, keeping its name.
void PendingFile::Restart() {
    if (buffer_) buffer_->Forget();
    if (!file_ || !reason_.empty()) return;
    if (std::fflush(file_) != 0 || ::ftruncate(fileno(file_), 0) != 0) Fail(errno);
    std::rewind(file_);
}

// The buffer and stream are made on first use and deleted in the destructor, stream first.
std::ostream& PendingFile::Stream() {
    if (!stream_) {
        buffer_ = new StreamBuffer(*this);
        stream_ = new std::ostream(buffer_);
    }
    return *stream_;
}

std::string PendingFile::Commit() {
    if (stream_) stream_->flush();
    // A writer that set the stream's failbit fails the save.
    if (stream_ && stream_->fail() && reason_.empty()) reason_ = "the output could not be made";
    // Opened here so a save with nothing written still makes an empty file.
    if (reason_.empty()) Open();
    if (file_) {
        if (std::fflush(file_) != 0 || (syncToDisk_ && ::fsync(fileno(file_)) != 0)) Fail(errno);
        if (std::fclose(file_) != 0) Fail(errno);
        file_ = nullptr;
    }
    // rename replaces the target in one step, so readers see the old file or the whole new one.
    if (reason_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
    if (!reason_.empty()) {
        Discard();
        return Error();
    }
    // Cleared so the destructor's Discard leaves the renamed file alone.
    temp_.clear();
    return {};
}

void PendingFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
    PendingFile file(path);
    file.Write(bytes);
    return file.Commit();
}

std::string WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
    PendingFile file(path);
    // An unwritable target is reported before write runs.
    if (!file.Open()) return file.Error();
    std::ostream& out = file.Stream();
    write(out);
    out.flush();
    return file.Commit();
}

std::string ProgramPath(const char* argv0) {
    std::error_code ec;
    // The running program's path from /proc, else argv0 made absolute; empty if both fail.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) self = fs::absolute(argv0, ec);
    return ec ? std::string() : self.string();
}

std::vector<std::string> DataFileCandidates(const std::string& name, const std::string& programPath) {
    const fs::path folder = fs::path(programPath).parent_path();
    std::vector<std::string> places = {
        (folder / name).string(),
        (folder / ".." / "share" / "larkspur-kit" / name).lexically_normal().string(),
        (fs::path(KIT_DATA_DIR) / name).string(),
    };
    // The build's data folder is dropped when it is the share folder found from the program.
    if (places[2] == places[1]) places.pop_back();
    return places;
}

std::string FindDataFile(const std::string& name, const std::string& programPath) {
    std::error_code ec;
    // The first regular file wins; a folder of that name is skipped.
    for (const std::string& place : DataFileCandidates(name, programPath))
        if (fs::is_regular_file(place, ec)) return place;
    return {};
}

std::string FindDataFolder(const std::string& probe, const std::string& programPath) {
    if (const std::string file = FindDataFile(probe, programPath); !file.empty())
        return fs::path(file).parent_path().string();
    // With no probe found, the program's own folder.
    return fs::path(programPath).parent_path().string();
}

}  // namespace richtext
