// An assembly in memory for the Anvil fuzz targets, and the property every assembly must keep: the
// binary image and the Intel HEX and S-record texts describe the same bytes.
#pragma once

#include <string>

#include "engine/mod_anvil.h"
#include "fuzz_support.h"
#include "richtext/document.h"

namespace fuzz {

struct Assembly {
    fileio::MemoryReader Files;
    richtext::Document Listing, Srec, Hex, Sde;
    anvil::ModAnvil Engine{{Listing, Srec, Hex, Sde}, Files};
    anvil::RunResult Result;

    Assembly(const std::string& opTable, const std::string& source) {
        Files.Files["OpTable.def"] = opTable;
        Files.Files["src.asm"] = source;
        Engine.OpTablePath = "OpTable.def";
        Engine.Z80Enabled = Engine.Z180Enabled = true;
        Result = Engine.Assemble("src.asm");
    }
    bool StoppedEarly() const { return Listing.Text().find("*** Terminal - ") != std::string::npos; }
};

// The object texts of a finished final pass against the memory image: they give the same bytes, and
// every byte they give is the image's byte, inside its bounds. (The image may hold more: the resolving
// passes store into it too, and the image is cleared once an assembly, so a byte stored in an early
// pass at an address the final pass does not reach stays there.)
inline void CheckObjectTexts(const Assembly& a) {
    const anvil::ModAnvil& e = a.Engine;
    FUZZ_CHECK(e.LowestAddress >= 0 && e.HighestAddress <= 0xFFFF,
               Hex(e.LowestAddress) + "-" + Hex(e.HighestAddress));
    if (a.Result.Status != anvil::RunStatus::Assembled || a.StoppedEarly()) return;
    const Bytes ihex = ReadIntelHexText(a.Hex.Text());
    FUZZ_CHECK(ihex.Ok, ihex.Why);
    const Bytes srec = ReadSRecordText(a.Srec.Text());
    FUZZ_CHECK(srec.Ok, srec.Why);
    FUZZ_CHECK(ihex.At == srec.At, "the Intel HEX and S-record texts give other bytes");
    for (const auto& [address, value] : ihex.At) {
        FUZZ_CHECK(address <= 0xFFFF && std::int32_t(address) >= e.LowestAddress &&
                       std::int32_t(address) <= e.HighestAddress,
                   "record byte at " + Hex(address) + " outside the image bounds");
        FUZZ_CHECK(e.MemoryImage[address] == value,
                   "image byte at " + Hex(address) + " differs from the Intel HEX text");
    }
}

}  // namespace fuzz
