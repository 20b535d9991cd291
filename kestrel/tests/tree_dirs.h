// Where the machine tests find the tree and the built programs: from the test's environment
// (KIT_SOURCE_DIR, KIT_BIN_DIR), else from where this file lies (kestrel/tests/) and build/bin.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace kestrel {

inline std::filesystem::path SourceDir() {
    if (const char* dir = std::getenv("KIT_SOURCE_DIR")) return dir;
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

inline std::filesystem::path BinDir() {
    if (const char* dir = std::getenv("KIT_BIN_DIR")) return dir;
    return SourceDir() / "build/bin";
}

}  // namespace kestrel
