// The search for data files beside the program and in the installed data folder.
#include "fileio/data_files.h"

#include <filesystem>

#ifndef KIT_DATA_DIR
// The installed data folder, searched last; a build may define its own before this line.
#define KIT_DATA_DIR "/usr/local/share/larkspur-kit"
#endif

namespace fs = std::filesystem;

namespace fileio {

std::string ProgramPath(const char* argv0) {
    std::error_code ec;
    // The kernel's link to the running program is tried first; argv0, made absolute, stands in
    // only when that fails, and with both failing (or argv0 null) the result is "".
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
    // A program in KIT_DATA_DIR's own prefix finds the same folder twice: /usr/local/bin/tool
    // gives /usr/local/share/larkspur-kit/NAME for places 1 and 2, so the copy is dropped and each
    // place is tried once.
    if (places[2] == places[1]) places.pop_back();
    return places;
}

std::string FindDataFile(const std::string& name, const std::string& programPath) {
    std::error_code ec;
    for (const std::string& place : DataFileCandidates(name, programPath))
        if (fs::is_regular_file(place, ec)) return place;
    return {};
}

std::string FindDataFolder(const std::string& probe, const std::string& programPath) {
    if (const std::string file = FindDataFile(probe, programPath); !file.empty())
        return fs::path(file).parent_path().string();
    // With the probe found nowhere, the folder beside the program is named, so callers still get a
    // folder to report.
    return fs::path(programPath).parent_path().string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace fileio
