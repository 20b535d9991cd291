// The standalone decoder: one instruction at an address, from the opcode pages and a memory reader,
// with no run, no views and no symbol table. Its text is the instruction as Chisel's source view
// writes it, with each operand value written as the number its EQU line would give it (the
// assembler-compatible form): a byte or word as 005H or 01234H, an index displacement as its signed
// decimal value before "(ix)" or "(iy)", a relative jump's target as an address. An address operand
// (jumps, calls, direct memory addresses, relative targets) becomes a label where the caller's
// label lookup gives one. It is the engine's own decoder (engine/decode.h), so both read every byte
// alike.
//
//   chisel::OpcodePages pages;
//   if (auto problem = chisel::LoadOpcodePages(pages, fileio::DiskReader{}, "/opt/kit/bin"))
//       std::cerr << chisel::MessageText(*problem) << '\n';
//   chisel::InstructionDecoder decoder(pages);
//
//   const std::uint8_t memory[] = {0x3E, 0x05, 0xC3, 0x00, 0x01, 0xDD, 0x7E, 0xFE};
//   chisel::DecodedInstruction mvi = decoder.Decode(0x0000, memory);  // memory[i] is address i
//   // mvi.Length == 2, mvi.Bytes == {0x3E, 0x05}, mvi.Text() == "mvi\ta,005H"
//   chisel::DecodedInstruction jmp = decoder.Decode(0x0002, memory, [](std::uint16_t address) {
//       return address == 0x0100 ? std::string("START") : std::string();
//   });
//   // jmp.Text() == "jmp\tSTART" (without the lookup: "jmp\t00100H")
//   // decoder.Decode(0x0005, memory).Text() == "mov\ta,-2(ix)"
//
//   // A reader instead of a span: nullopt where memory ends. A 64 KB machine wraps at FFFF itself.
//   auto read = [&](std::uint32_t address) -> std::optional<std::uint8_t> { return ram[address & 0xFFFF]; };
//   decoder.Decode(pc, read);
//
// An instruction cut short by the end of memory has Truncated set, the bytes that exist, and the
// text the source view gives it: "db" and those bytes with a comment ("db\t0C3H,000H\t; incomplete
// instruction: the input ends inside it").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/decode.h"
#include "tables/opcode_pages.h"

namespace chisel {

// The byte at an address, or nullopt where memory ends.
using MemoryReader = std::function<std::optional<std::uint8_t>(std::uint32_t address)>;
// The label of an address, or "" for none.
using LabelLookup = std::function<std::string(std::uint16_t address)>;

struct DecodedInstruction {
    std::uint32_t Address = 0;
    int Length = 0;                   // the bytes taken: 0 when there is no byte at Address
    std::vector<std::uint8_t> Bytes;  // the Length bytes, in memory order
    bool Truncated = false;           // memory ends inside the instruction
    bool Z80Only = false;             // not an 8080 instruction (blue in the listing)
    std::string Mnemonic;             // "mvi"
    std::string Operands;             // "a,005H"; "" for none
    std::string Comment;              // kIncompleteComment when Truncated, else ""

    // "mvi\ta,005H": the mnemonic, a tab and the operands (and a tab and the comment), as a line of
    // the source view has them.
    std::string Text() const {
        std::string text = Mnemonic;
        if (!Operands.empty()) text += '\t' + Operands;
        if (!Comment.empty()) text += '\t' + Comment;
        return text;
    }
};

class InstructionDecoder {
  public:
    // Keeps a reference to `pages`: build a new decoder after changing them.
    explicit InstructionDecoder(const OpcodePages& pages);

    DecodedInstruction Decode(std::uint32_t address, const MemoryReader& memory,
                              const LabelLookup& labels = {}) const;
    // memory[i] is the byte at address i; memory ends behind the span.
    DecodedInstruction Decode(std::uint32_t address, std::span<const std::uint8_t> memory,
                              const LabelLookup& labels = {}) const;

  private:
    DecodeTables tables_;
};

}  // namespace chisel
