// A Chisel run in memory over the shipped page files, for the Chisel fuzz targets.
#pragma once

#include <string>

#include "engine/disassembler.h"
#include "fileio/read.h"
#include "fuzz_support.h"
#include "richtext/document.h"

namespace fuzz {

// These names index the same way as ShippedPage. Each Chisel stores page i under "pages/" +
// kPageNames[i].
inline const char* const kPageNames[5] = {"Page0.ops", "PageCB.ops", "PageDD.ops", "PageED.ops",
                                          "PageFD.ops"};

inline const std::string& ShippedPage(int index) {
    // Function-local static: the five files are read from the source tree once, on the first call,
    // and are then shared by every Chisel. The index must be 0 to 4.
    static const std::string kPages[5] = {
        ReadFile(SourcePath("chisel/tables/Page0.ops")), ReadFile(SourcePath("chisel/tables/PageCB.ops")),
        ReadFile(SourcePath("chisel/tables/PageDD.ops")), ReadFile(SourcePath("chisel/tables/PageED.ops")),
        ReadFile(SourcePath("chisel/tables/PageFD.ops"))};
    return kPages[index];
}

struct Chisel {
    fileio::MemoryReader Files;
    richtext::Document Listing, Source, Hex;
    // Members are built in declaration order, so Files and the three documents exist before Engine
    // receives them.
    chisel::Disassembler Engine{Files, Listing, Source, Hex};
    std::string Errors;

    Chisel() {
        for (int i = 0; i < 5; ++i) Files.Files[std::string("pages/") + kPageNames[i]] = ShippedPage(i);
        Engine.PageFolder = "pages";
        // Every error of every Run on this object is appended to Errors, one line each.
        Engine.Hooks.ShowError = [this](const chisel::Message& m) {
            Errors += chisel::MessageText(m) + "\n";
        };
    }
    // Stores the bytes under name, replacing any earlier file of that name, then runs with the
    // given offset text.
    chisel::RunResult Run(const std::string& name, const std::string& bytes,
                          const std::string& offset = "0100") {
        Files.Files[name] = bytes;
        Engine.OffsetText = offset;
        return Engine.Run(name);
    }
};

}  // namespace fuzz
