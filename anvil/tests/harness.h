// A fresh assembler over in-memory files and views, for the engine's tests.
#pragma once

#include <string>

#include "engine/mod_anvil.h"
#include "richtext/document.h"

namespace anvil::test {

// The opcode table of the kit, as installed beside the programs.
std::string KitOpTable();

// The small table the encoding examples assume: all 8080 but rlc, bit and jr.
inline const char* const kExampleOpTable =
    "mov,64,0,memregmem,NO,8080\n"
    "mvi,6,0,regormemdata,NO,8080\n"
    "lxi,1,0,rpdata16,NO,8080\n"
    "push,197,0,rp2,NO,8080\n"
    "ldax,10,0,rp1,NO,8080\n"
    "rlc,0,0,regormemsrev,203,z80\n"
    "bit,64,0,numberregormems,203,z80\n"
    "jr,24,0,disp,NO,z80\n"
    "rst,199,0,number,NO,8080\n";

struct Assembly {
    fileio::MemoryReader Files;
    richtext::Document Listing, Srec, Hex, Sde;
    ModAnvil Engine;
    RunResult Result;

    // hooks stand for the window (a yield callback may set engine.AbortRequested, as Stop does).
    explicit Assembly(const std::string& opTable = KitOpTable(), Hooks hooks = {})
        : Engine({Listing, Srec, Hex, Sde}, Files, std::move(hooks)) {
        Files.Files["OpTable.def"] = opTable;
        Engine.OpTablePath = "OpTable.def";
    }
    // Assembles the source (given as its lines) with the Z80 and Z180 boxes as given.
    Assembly& Run(const std::string& source, bool z80 = true, bool z180 = true) {
        Files.Files["src.asm"] = source;
        Engine.Z80Enabled = z80;
        Engine.Z180Enabled = z180;
        Result = Engine.Assemble("src.asm");
        return *this;
    }
    // The bytes from the lowest to the highest address, as hex pairs separated by blanks.
    std::string Bytes() const;
    // The error and warning lines of the listing ("-message - text"), joined by "|".
    std::string Diagnostics() const;
};

// One source with the bytes it must give (as Assembly::Bytes writes them) and its diagnostics.
struct SourceCase {
    const char* Source;
    const char* Bytes;
    const char* Diagnostics;
};

// Assembles prefix + the case's source with the given table and boxes and checks both.
void ExpectAssembles(const SourceCase& c, const std::string& prefix = "",
                     const std::string& opTable = KitOpTable(), bool z80 = true);

}  // namespace anvil::test
