// The kinds of path a user can name where a program reads a file, for the command lines' tests: each
// kind made at a given path, with the reason fileio::ReadFile gives for it.
//
//   for (fileio::testing::PathKind kind : fileio::testing::kPathKinds) {
//       if (!fileio::testing::Make(kind, dir / "prog.asm")) continue;   // unreadable, run as root
//       ... run the program on dir/prog.asm: "anvil-cli: DIR/prog.asm: cannot read: " + Reason(kind)
//   }
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fileio::testing {

enum class PathKind { Missing, Folder, Fifo, Empty, DanglingLink, Device, Unreadable };

inline constexpr PathKind kPathKinds[] = {PathKind::Missing,   PathKind::Folder,       PathKind::Fifo,
                                          PathKind::Empty,     PathKind::DanglingLink, PathKind::Device,
                                          PathKind::Unreadable};

inline const char* Name(PathKind kind) {
    switch (kind) {
        case PathKind::Missing:
            return "missing";
        case PathKind::Folder:
            return "folder";
        case PathKind::Fifo:
            return "FIFO without a writer";
        case PathKind::Empty:
            return "empty file";
        case PathKind::DanglingLink:
            return "dangling link";
        case PathKind::Device:
            return "link to /dev/zero";
        case PathKind::Unreadable:
            return "unreadable file";
    }
    return "";
}

// The reason of the failed read ("" for the empty file, which reads as no bytes).
inline std::string Reason(PathKind kind) {
    switch (kind) {
        case PathKind::Missing:
        case PathKind::DanglingLink:
            return "No such file or directory";
        case PathKind::Folder:
            return "Is a directory";
        case PathKind::Fifo:
        case PathKind::Device:
            return "Not a regular file";
        case PathKind::Unreadable:
            return "Permission denied";
        case PathKind::Empty:
            break;
    }
    return "";
}

// Makes a path of the kind at `path` (whose folder exists and which does not). False when the kind
// cannot be shown here: the superuser reads every file, so there is no unreadable one.
inline bool Make(PathKind kind, const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    switch (kind) {
        case PathKind::Missing:
            return true;
        case PathKind::Folder:
            return fs::create_directory(path);
        case PathKind::Fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case PathKind::Empty:
            return static_cast<bool>(std::ofstream(path, std::ios::binary));
        case PathKind::DanglingLink:
            fs::create_symlink(path.parent_path() / "no-such-target", path);
            return true;
        case PathKind::Device:
            fs::create_symlink("/dev/zero", path);
            return true;
        case PathKind::Unreadable:
            if (::geteuid() == 0) return false;
            std::ofstream(path, std::ios::binary) << "nop\n";
            fs::permissions(path, fs::perms::none);
            return true;
    }
    return false;
}

}  // namespace fileio::testing
