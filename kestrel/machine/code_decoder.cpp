// CodeDecoder: Chisel's standalone decoder over the board's memory, with the page files chisel-cli reads.
#include "code_decoder.h"

#include "engine/instruction_decoder.h"
#include "fileio/data_files.h"
#include "fileio/read.h"
#include "kestreldoc.h"
#include "tables/messages.h"
#include "tables/opcode_pages.h"

namespace kestrel {

// Pages is filled first; Decoder is then built from it, so Decoder is set only once loading has
// succeeded.
struct CodeDecoder::Tables {
    chisel::OpcodePages Pages;
    std::unique_ptr<chisel::InstructionDecoder> Decoder;
};

CodeDecoder::CodeDecoder() : tables_(std::make_unique<Tables>()) {}
CodeDecoder::~CodeDecoder() = default;

std::unique_ptr<CodeDecoder> CodeDecoder::Load(const std::string& programPath, std::string* problem) {
    // Finds the folder holding Page0.ops through FindDataFolder and the program's path, then loads
    // from there.
    return LoadFrom(fileio::FindDataFolder("Page0.ops", programPath), problem);
}

std::unique_ptr<CodeDecoder> CodeDecoder::LoadFrom(const std::string& folder, std::string* problem) {
    // The constructor is private, which is why this uses new rather than std::make_unique.
    std::unique_ptr<CodeDecoder> decoder(new CodeDecoder());
    // A returned message means the pages failed to load: its text goes to problem, if one was
    // given, and no decoder is returned.
    if (auto message = chisel::LoadOpcodePages(decoder->tables_->Pages, fileio::DiskReader{}, folder)) {
        if (problem) *problem = chisel::MessageText(*message);
        return nullptr;
    }
    decoder->tables_->Decoder = std::make_unique<chisel::InstructionDecoder>(decoder->tables_->Pages);
    return decoder;
}

CodeLine CodeDecoder::Decode(CKestrelDoc& board, uint16_t address, const CodeLabels& labels) const {
    return Decode([&board](uint16_t a) { return board.ReadMemory(a); }, address, labels);
}

CodeLine CodeDecoder::Decode(const std::function<uint8_t(uint16_t)>& memory, uint16_t address,
                             const CodeLabels& labels) const {
    // The address is cast back to 16 bits, so a read past FFFF wraps: 0x10000 reads address 0.
    const chisel::MemoryReader read = [&memory](std::uint32_t a) -> std::optional<std::uint8_t> {
        return memory(uint16_t(a));
    };
    chisel::LabelLookup lookup;
    // Without labels, lookup stays empty.
    if (labels) lookup = [&labels](std::uint16_t a) { return labels(a); };
    // Decoder is never null here, since LoadFrom is the only way to get a CodeDecoder.
    const chisel::DecodedInstruction decoded = tables_->Decoder->Decode(address, read, lookup);
    CodeLine line;
    line.Address = address;
    line.Length = decoded.Length;
    line.Bytes = decoded.Bytes;
    line.Mnemonic = decoded.Mnemonic;
    line.Operands = decoded.Operands;
    line.Z80Only = decoded.Z80Only;
    return line;
}

}  // namespace kestrel
