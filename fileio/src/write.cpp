// Writing files whole: a temporary file and a rename for regular files, straight into everything else.
#include "fileio/write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <streambuf>

namespace fs = std::filesystem;

namespace fileio {

// The std::ostream face of a PendingFile: bytes gather in a block of their own (writers put out many
// single characters) and go on through Write, so failures are counted once.
struct PendingFile::StreamBuffer final : std::streambuf {
    explicit StreamBuffer(PendingFile& file) : Owner(file) { setp(Block, Block + sizeof Block); }
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n <= epptr() - pptr()) {
            std::memcpy(pptr(), s, static_cast<std::size_t>(n));
            pbump(static_cast<int>(n));
            return n;
        }
        if (!Drain()) return 0;
        Owner.WriteRaw(std::string_view(s, static_cast<std::size_t>(n)));
        return Owner.Failed() ? 0 : n;
    }
    int sync() override { return Drain() ? 0 : -1; }
    void Forget() { setp(Block, Block + sizeof Block); }
    bool Drain() {
        Owner.WriteRaw(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        setp(Block, Block + sizeof Block);
        return !Owner.Failed();
    }
    PendingFile& Owner;
    char Block[1 << 14];
};

namespace {

// The file a save replaces: a symbolic link is followed, so the link stays and its target changes.
std::string ResolveTarget(const std::string& path) {
    std::error_code ec;
    fs::path target = path;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.string();
}

// The descriptor of this program that the path names through the links on its way (/dev/stdout is a
// link to /proc/self/fd/1), or -1. Such a path is an open file of the program, not a file name: what
// is behind it (a terminal, a pipe, the file the shell opened) is written into where it stands.
int OwnDescriptor(const std::string& path) {
    std::error_code ec;
    const fs::path descriptors = fs::canonical("/proc/self/fd", ec);
    if (ec) return -1;
    fs::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        const std::string name = at.filename().string();
        if (!name.empty() && name.size() < 10 &&
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            fs::canonical(at.parent_path(), ec) == descriptors)
            return std::stoi(name);
        if (!fs::is_symlink(at, ec)) break;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return -1;
}

}  // namespace

std::string CannotWrite(const std::string& name, const std::string& reason) {
    return "cannot write " + name + ": " + reason;
}

PendingFile::PendingFile(std::string path, WriteOptions options)
    : path_(std::move(path)), options_(options), target_(ResolveTarget(path_)) {}

PendingFile::~PendingFile() {
    Discard();
    delete stream_;
    delete buffer_;
}

void PendingFile::Fail(int errnoValue) {
    FailWith(std::strerror(errnoValue), errnoValue);
}

void PendingFile::FailWith(std::string reason, int errnoValue) {
    if (Failed()) return;  // the first failure is the one reported
    failure_.Reason = std::move(reason);
    failure_.Code = errnoValue;
    failure_.Stage = (file_ || into_ >= 0) ? WriteStage::Write : WriteStage::Open;
}

std::string PendingFile::Error() const {
    return Failed() ? CannotWrite(path_, failure_.Reason) : std::string();
}

bool PendingFile::Open() {
    if (file_ || into_ >= 0) return true;
    if (Failed()) return false;
    if (const int own = OwnDescriptor(path_); own >= 0) return OpenInto(::fcntl(own, F_DUPFD_CLOEXEC, 3));
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        // A terminal, a pipe, a device or a socket: written into. O_NONBLOCK keeps the open of a FIFO
        // without a reader from waiting for one; the flag is cleared again for the writes.
        return OpenInto(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    return OpenTemporary();
}

bool PendingFile::OpenInto(int descriptor) {
    if (descriptor < 0) {
        Fail(errno);
        return false;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    into_ = descriptor;
    return true;
}

bool PendingFile::OpenTemporary() {
    const fs::path target(target_);
    std::error_code ec;
    if (target.filename().empty() || fs::is_directory(target, ec)) {
        Fail(EISDIR);
        return false;
    }
    if (options_.KeepReadOnly && ::access(target_.c_str(), F_OK) == 0 &&
        ::access(target_.c_str(), W_OK) != 0) {
        Fail(errno);
        return false;
    }
    // A name of our own in the same folder, so the rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    const auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    int fd = -1;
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
    if (bytes.empty() || Failed()) return;
    if (!file_ && into_ < 0 && !Open()) return;
    if (into_ >= 0) {
        intoBytes_.append(bytes);
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno ? errno : EIO);
}

void PendingFile::Restart() {
    if (buffer_) buffer_->Forget();
    intoBytes_.clear();
    if (!file_ || Failed()) return;
    if (std::fflush(file_) != 0 || ::ftruncate(fileno(file_), 0) != 0) Fail(errno);
    std::rewind(file_);
}

std::ostream& PendingFile::Stream() {
    if (!stream_) {
        buffer_ = new StreamBuffer(*this);
        stream_ = new std::ostream(buffer_);
    }
    return *stream_;
}

std::string PendingFile::Commit() {
    if (stream_) stream_->flush();
    if (stream_ && stream_->fail()) FailWith("the output could not be made", 0);
    if (!Failed()) Open();
    if (into_ >= 0) {
        for (std::size_t done = 0; !Failed() && done < intoBytes_.size();) {
            const ssize_t n = ::write(into_, intoBytes_.data() + done, intoBytes_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail(n < 0 ? errno : EIO);
            if (n > 0) done += static_cast<std::size_t>(n);
        }
        if (::close(into_) != 0 && errno != EINTR) Fail(errno);
        into_ = -1;
        intoBytes_.clear();
        return Error();
    }
    if (file_) {
        if (std::fflush(file_) != 0 || (options_.SyncToDisk && ::fsync(fileno(file_)) != 0)) Fail(errno);
        if (std::fclose(file_) != 0) Fail(errno);
        file_ = nullptr;
    }
    if (!Failed() && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail(errno);
        failure_.Stage = WriteStage::Replace;
    }
    if (Failed()) {
        Discard();
        return Error();
    }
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
    if (into_ >= 0) {
        ::close(into_);
        into_ = -1;
    }
    intoBytes_.clear();
}

WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, WriteOptions options) {
    PendingFile file(path, options);
    file.Write(bytes);
    file.Commit();
    return file.Result();
}

WriteResult WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write,
                           WriteOptions options) {
    PendingFile file(path, options);
    if (!file.Open()) return file.Result();
    std::ostream& out = file.Stream();
    write(out);
    out.flush();
    file.Commit();
    return file.Result();
}

WriteResult DiskWriter::Write(const std::string& path, std::string_view bytes) {
    return WriteWholeFile(path, bytes);
}

WriteResult MemoryWriter::Write(const std::string& path, std::string_view bytes) {
    if (const auto refused = Refused.find(path); refused != Refused.end())
        return {std::strerror(refused->second.Code), refused->second.Code, refused->second.Stage};
    Files[path] = std::string(bytes);
    return {};
}

}  // namespace fileio
