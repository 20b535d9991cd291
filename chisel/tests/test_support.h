// Helpers of the Chisel tests: an engine over in-memory files with the shipped page files, and
// the paths the build hands to the tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/disassembler.h"
#include "fileio/read.h"
#include "richtext/document.h"

namespace chisel::testing {

inline std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

inline std::string SourceDir() {
    return EnvOr("KIT_SOURCE_DIR", "../..");
}
inline std::string BinDir() {
    return EnvOr("KIT_BIN_DIR", "../../build/bin");
}

inline std::string ReadDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh engine whose page folder "pages" holds the page files of the source tree (or the ones
// a test puts there), with the messages it shows collected in `Errors`.
struct Bench {
    fileio::MemoryReader Files;
    richtext::Document Listing, Source, Hex;
    Disassembler Engine{Files, Listing, Source, Hex};
    std::string Errors;

    explicit Bench(bool shippedPages = true) {
        if (shippedPages) {
            for (const char* name : {"Page0.ops", "PageCB.ops", "PageDD.ops", "PageED.ops", "PageFD.ops"})
                Files.Files[std::string("pages/") + name] =
                    ReadDiskFile(SourceDir() + "/chisel/tables/" + name);
        }
        Engine.PageFolder = "pages";
        Engine.Hooks.ShowError = [this](const chisel::Message& m) {
            Errors += chisel::MessageText(m) + "\n";
        };
    }

    // Disassembles `bytes` as a binary file at the given offset.
    RunResult RunBinary(const std::string& bytes, const std::string& offset = "0100",
                        const std::string& name = "in.bin") {
        Files.Files[name] = bytes;
        Engine.OffsetText = offset;
        return Engine.Run(name);
    }
};

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

}  // namespace chisel::testing
