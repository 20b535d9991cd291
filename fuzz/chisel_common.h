// A Chisel run in memory over the shipped page files, for the Chisel fuzz targets.
#pragma once

#include <string>

#include "engine/disassembler.h"
#include "fileio/read.h"
#include "fuzz_support.h"
#include "richtext/document.h"

namespace fuzz {

inline const char* const kPageNames[5] = {"Page0.ops", "PageCB.ops", "PageDD.ops", "PageED.ops",
                                          "PageFD.ops"};

inline const std::string& ShippedPage(int index) {
    static const std::string pages[5] = {
        ReadFile(SourcePath("chisel/tables/Page0.ops")), ReadFile(SourcePath("chisel/tables/PageCB.ops")),
        ReadFile(SourcePath("chisel/tables/PageDD.ops")), ReadFile(SourcePath("chisel/tables/PageED.ops")),
        ReadFile(SourcePath("chisel/tables/PageFD.ops"))};
    return pages[index];
}

struct Chisel {
    fileio::MemoryReader files;
    richtext::Document listing, source, hex;
    chisel::Disassembler engine{files, listing, source, hex};
    std::string errors;

    Chisel() {
        for (int i = 0; i < 5; ++i) files.Files[std::string("pages/") + kPageNames[i]] = ShippedPage(i);
        engine.PageFolder = "pages";
        engine.Hooks.ShowError = [this](const std::string& m) { errors += m + "\n"; };
    }
    chisel::RunResult Run(const std::string& name, const std::string& bytes,
                          const std::string& offset = "0100") {
        files.Files[name] = bytes;
        engine.OffsetText = offset;
        return engine.Run(name);
    }
};

}  // namespace fuzz
