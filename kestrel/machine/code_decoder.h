// CodeDecoder: one instruction of the board's memory as the kit writes it, for the debugger's code pane
// and kestrel-cli's --trace. It is Chisel's engine (`chisel::InstructionDecoder`) with Chisel's page files,
// found where chisel-cli finds them (beside the program, then the installed data folder), so that the
// kit has one decoder and the same mnemonics as Chisel's source view and Anvil's syntax.
//
//     std::string problem;
//     auto decoder = kestrel::CodeDecoder::Load(fileio::ProgramPath(argv[0]), &problem);
//     if (!decoder) std::cerr << problem << '\n';          // "Page0.ops: cannot read: ..."
//     kestrel::CodeLine line = decoder->Decode(board, 0x8000);
//     // line.Length == 2, line.Bytes == {0x3E, 0x05}, line.Text() == "mvi a,005H"
//
// Decoding reads the board's memory from any thread (`CKestrelDoc::ReadMemory`); addresses wrap at FFFF.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

class CKestrelDoc;

struct CodeLine {
    uint16_t Address = 0;
    int Length = 0;              // bytes taken, 1 to 4
    std::vector<uint8_t> Bytes;  // the Length bytes in memory order
    std::string Mnemonic;        // "mvi"
    std::string Operands;        // "a,005H"; "" for none
    bool Z80Only = false;        // not an 8080 instruction

    // "mvi a,005H": the mnemonic, one blank and the operands.
    std::string Text() const { return Operands.empty() ? Mnemonic : Mnemonic + ' ' + Operands; }
};

// The label of an address, or "" for none (a listing's symbols).
using CodeLabels = std::function<std::string(uint16_t address)>;

class CodeDecoder {
  public:
    // The page files from the folder where chisel-cli would find them for a program at `programPath`.
    // Null, with the reason in `problem` ("NAME: cannot read: REASON" or a page file's error), when they
    // cannot be loaded.
    static std::unique_ptr<CodeDecoder> Load(const std::string& programPath, std::string* problem = nullptr);
    // The page files from `folder`.
    static std::unique_ptr<CodeDecoder> LoadFrom(const std::string& folder, std::string* problem = nullptr);

    ~CodeDecoder();
    CodeDecoder(const CodeDecoder&) = delete;
    CodeDecoder& operator=(const CodeDecoder&) = delete;

    CodeLine Decode(CKestrelDoc& board, uint16_t address, const CodeLabels& labels = {}) const;
    // The same over a byte reader (memory[a] for address a; 64 KB, wrapping).
    CodeLine Decode(const std::function<uint8_t(uint16_t)>& memory, uint16_t address,
                    const CodeLabels& labels = {}) const;

  private:
    CodeDecoder();
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

}  // namespace kestrel
