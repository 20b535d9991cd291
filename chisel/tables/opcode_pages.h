// The five opcode page tables of the disassembler and the reader of their page files.
//
// Chisel knows no instruction by itself: Page0.ops decodes the first byte of every instruction and
// marks the prefix bytes, PageCB/DD/ED/FD.ops decode the byte behind each prefix (PageCB.ops also the
// last byte of DD CB d op and FD CB d op). A page file is records of four comma-separated fields,
// key, mnemonic, first operand, second operand, one record a line:
//
//   3E,mvi,a,YY
//   C3,jmp,AAAA,NULL
//
// Bytes that no record names keep a placeholder (UI08 on page 0, ED00 on page ED, ...).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "fileio/read.h"
#include "messages.h"

namespace chisel {

struct PageEntry {
    std::string Mnemonic;
    std::string Operand1;
    std::string Operand2;
    friend bool operator==(const PageEntry&, const PageEntry&) = default;
};

using OpcodePage = std::array<PageEntry, 256>;

struct OpcodePages {
    OpcodePage Page0, PageCB, PageDD, PageED, PageFD;

    // Placeholders: "UI" + Hex2 on page 0, the page's letters + Hex2 elsewhere; operands "NULL".
    void SetDefaults();
};

// The five files in reading order, with the page each one fills.
struct PageFile {
    const char* FileName;
    OpcodePage OpcodePages::*Page;
};
extern const std::array<PageFile, 5> kPageFiles;

// Applies the records of one page file's text to `page`. A later record for a key wins. Returns a
// PageRecordShort or PageKeyNotByte message naming `fileName`, the record and its line when the
// last record lacks fields or a key is not a byte value 00-FF; the page may then hold the records
// before the faulty one.
std::optional<Message> ReadPageRecords(std::string_view text, const std::string& fileName, OpcodePage& page);

// LoadOpcodePages: defaults, then Page0, PageED, PageDD, PageFD and PageCB.ops from `folder`.
// Returns the message when a file cannot be read (FileUnreadable: "FOLDER/PageED.ops: cannot read:
// REASON") or is malformed (the run must not start); `pages` is then left as it was.
std::optional<Message> LoadOpcodePages(OpcodePages& pages, const fileio::Reader& files,
                                       const std::string& folder);

}  // namespace chisel
