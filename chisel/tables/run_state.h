// Run state shared by every part of the disassembler: the option flags mirrored from the window's
// check boxes and the kinds of operand values.
#pragma once

#include <cstdint>

namespace chisel {

// The options of a run, named after what they do, at the start-up states of the window's check boxes
// (the box of each in quotes). AsmCompatible is read whenever an EQU line is built, so a window may
// change it during a run.
struct Options {
    bool AsciiColumn = false;            // "Gen Ascii": a character column in the listing
    bool All8BitEqusAsByte = false;      // "All 8 bit EQUs as Byte": displacements count as ByteData
    bool All16BitEqusAsAddress = false;  // "All 16 bit EQUs as Address": 16-bit data counts as Address
    bool Write8BitEqus = true;           // "Gen 8 bit EQUs"
    bool Write16BitEqus = true;          // "Gen 16 bit EQUs"
    bool ListAllPasses = false;          // "List All Passes": passes 2 and 1 write lines too
    bool AsmCompatible = true;           // "ASM Compatable": EQU values as 0..H rather than &H..
};

// What an operand value is; decides its symbol prefix and its EQU block.
enum class SymbolKind : std::uint8_t {
    Displacement,  // index displacement bytes, D_05
    ByteData,      // 8-bit data, B_3E
    WordData,      // 16-bit data, W_1234
    Address,       // addresses and relative jump targets, L_0100
};

// The passes of a run: 2 records operand values, 1 marks code labels, 0 writes the output.
inline constexpr int kCollectPass = 2;
inline constexpr int kMarkPass = 1;
inline constexpr int kOutputPass = 0;

}  // namespace chisel
