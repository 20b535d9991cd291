// The checked path reader: open without blocking, refuse what is not a regular file, read to the end.
#include "fileio/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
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

}  // namespace

ReadResult ReadFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. The flag is cleared
    // again once the file is known to be a regular one.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.Fd < 0) return Failure(errno);
    struct stat info {};
    if (::fstat(file.Fd, &info) != 0) return Failure(errno);
    if (S_ISDIR(info.st_mode)) return Failure(EISDIR);
    if (!S_ISREG(info.st_mode)) return {{}, kNotRegularFile};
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

ReadResult MemoryReader::Read(const std::string& path) const {
    const auto it = Files.find(path);
    if (it == Files.end()) return Failure(ENOENT);
    return {it->second, {}};
}

}  // namespace fileio
