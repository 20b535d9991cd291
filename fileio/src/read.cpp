// The checked path reader: open without blocking, refuse what is not a regular file, read to the end.
#include "fileio/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

namespace fileio {

namespace {

ReadResult Failure(int errnoValue) {
    return {{}, std::strerror(errnoValue)};
}

// Closes the descriptor on every path out of ReadFile.
struct Descriptor {
    int Fd;
    ~Descriptor() {
        if (Fd >= 0) ::close(Fd);
    }
};

// A folder or anything else that is no regular file, as ReadFile refuses it; nullopt for a regular file.
std::optional<ReadResult> Refusal(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return Failure(EISDIR);
    if (!S_ISREG(info.st_mode)) return ReadResult{{}, kNotRegularFile};
    return std::nullopt;
}

}  // namespace

ReadResult ReadFile(const std::string& path) {
    // The kind of file is asked first, so that a FIFO or a device is never opened. The path may
    // change between the two looks; the open descriptor is asked again.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Failure(errno);
    if (auto refused = Refusal(info)) return *refused;
    // O_NONBLOCK: should the path have become a FIFO meanwhile, opening it for reading would wait for
    // a writer. The flag is cleared again once the file is known to be a regular one.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.Fd < 0) return Failure(errno);
    if (::fstat(file.Fd, &info) != 0) return Failure(errno);
    if (auto refused = Refusal(info)) return *refused;
    const int flags = ::fcntl(file.Fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.Fd, F_SETFL, flags & ~O_NONBLOCK);

    ReadResult result;
    try {
        // Room for the whole file at once (sources are read in every pass); the read goes on to the
        // end whatever the size said, since a file may grow or report 0 (files under /proc).
        if (info.st_size > 0) result.Text.reserve(static_cast<std::size_t>(info.st_size));
        char chunk[1 << 16];
        for (;;) {
            const ssize_t n = ::read(file.Fd, chunk, sizeof chunk);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                return Failure(errno);
            }
            result.Text.append(chunk, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return Failure(ENOMEM);
    } catch (const std::length_error&) {
        return Failure(EFBIG);
    }
    return result;
}

std::string CannotRead(const std::string& name, const std::string& reason) {
    return name + ": cannot read: " + reason;
}

ReadResult MemoryReader::Read(const std::string& path) const {
    const auto it = Files.find(path);
    if (it == Files.end()) return Failure(ENOENT);
    return {it->second, {}};
}

}  // namespace fileio
