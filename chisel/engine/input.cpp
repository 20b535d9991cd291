// Input loading: the image, the bounds of what was read and the two byte readers.
//
// A binary input delivers its bytes in file order from the offset on; a dump input delivers the
// sixteen byte fields of every data line (52 characters or more: four address digits and sixteen
// times a blank and two digits) at the address its first field names. In an output pass the readers
// also write the hex view. Bytes that would lie above FFFF, a malformed data line and a byte field
// that is not a hexadecimal byte end the input of the pass with a message, so nothing is ever
// stored outside the 64 KB image. The hex view of a binary input is handed over a few kilobytes at
// a time and at the end of the pass, not byte by byte.
#include <algorithm>
#include <cctype>

#include "byte_input.h"
#include "disassembler.h"
#include "tables/text_helpers.h"

namespace chisel {

InputKind InputKindFor(std::string_view fileName) {
    auto endsWith = [&](std::string_view suffix) {
        if (fileName.size() < suffix.size()) return false;
        const std::string_view tail = fileName.substr(fileName.size() - suffix.size());
        return std::equal(tail.begin(), tail.end(), suffix.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    return endsWith(".dump") || endsWith(".ddump") ? InputKind::Dump : InputKind::Bin;
}

void Disassembler::ClearImage() {
    std::fill(LoadedImage.begin(), LoadedImage.end(), std::uint8_t{0});
    LowAddress = 0xFFFF;
    HighAddress = 0;
}

std::string Disassembler::ReadNextByte() {
    outputPass_ = IsOutputPass();
    ByteText byte;
    if (!NextByte(byte)) return {};
    return std::string(byte.View());
}

void Disassembler::FlushHexView() {
    if (hexPending_.Empty()) return;
    hex_.Append(hexPending_.View());
    hexPending_.Clear();
}

bool Disassembler::ReadBinaryByte(ByteText& byte) {
    if (inputPos_ >= input_.size()) {
        EndOfInput = true;
        return false;
    }
    if (NextByteAddress > 0xFFFF) {
        EndOfInput = true;
        ShowErrorOnce({.Id = MessageId::BinaryAboveFFFF,
                       .File = inputName_,
                       .Byte = static_cast<std::int64_t>(inputPos_),
                       .Count = static_cast<std::int64_t>(input_.size() - inputPos_)});
        return false;
    }
    byte.Value = static_cast<std::uint8_t>(input_[inputPos_++]);
    std::memcpy(byte.Text, &kHexPairs[2 * byte.Value], 2);
    byte.Size = 2;
    ByteAddress = NextByteAddress;
    ++NextByteAddress;
    if (outputPass_) AddHexViewByte(byte);
    return true;
}

// Reads lines until one of 52 characters or more and makes it the current data line. False (and
// EndOfInput) at the end of the file or for a data line with fewer than seventeen fields.
bool Disassembler::ReadDumpDataLine() {
    for (;;) {
        if (inputPos_ >= input_.size()) {
            EndOfInput = true;
            return false;
        }
        std::size_t end = input_.find('\n', inputPos_);
        const std::size_t next = end == std::string::npos ? input_.size() : end + 1;
        if (end == std::string::npos) end = input_.size();
        if (end > inputPos_ && input_[end - 1] == '\r') --end;
        const std::size_t start = inputPos_;
        inputPos_ = next;
        ++dumpLineNumber_;
        if (end - start < 52) continue;  // titles, blank lines, a short last line
        DumpLine.assign(input_, start, end - start);
        break;
    }
    if (outputPass_) {
        if (hexPending_.Size() >= 4096) FlushHexView();
        hexPending_.Append(DumpLine);
        hexPending_.Append("\r\n");
    }
    // Fields are separated by single blanks: two blanks in a row make an empty field.
    int fields = 0;
    std::size_t fieldStart = 0;
    for (std::size_t i = 0; i <= DumpLine.size() && fields < 17; ++i) {
        if (i == DumpLine.size() || DumpLine[i] == ' ') {
            dumpFieldStart_[fields] = fieldStart;
            dumpFieldEnd_[fields] = i;
            ++fields;
            fieldStart = i + 1;
        }
    }
    if (fields < 17) {
        EndOfInput = true;
        ShowErrorOnce(
            {.Id = MessageId::DumpLineShort, .File = inputName_, .Line = dumpLineNumber_, .Count = fields});
        return false;
    }
    NextByteAddress =
        static_cast<std::int32_t>(HexValue(std::string_view(DumpLine).substr(0, dumpFieldEnd_[0])));
    return true;
}

bool Disassembler::ReadDumpByte(ByteText& byte) {
    if (DumpFieldIndex > 15) {
        DumpFieldIndex = 0;
        if (!ReadDumpDataLine()) return false;
    }
    const int field = DumpFieldIndex + 1;
    const std::string_view text = std::string_view(DumpLine).substr(
        dumpFieldStart_[field], dumpFieldEnd_[field] - dumpFieldStart_[field]);
    // One or two hexadecimal digits, read as they are checked.
    int value = text.empty() || text.size() > 2 ? -1 : 0;
    for (std::size_t k = 0; k < text.size() && value >= 0; ++k) {
        const char c = text[k];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        value = digit < 0 ? -1 : value * 16 + digit;
    }
    if (value < 0) {
        EndOfInput = true;
        ShowErrorOnce({.Id = MessageId::DumpFieldNotByte,
                       .File = inputName_,
                       .Line = dumpLineNumber_,
                       .Field = field,
                       .Detail = std::string(text)});
        return false;
    }
    if (NextByteAddress > 0xFFFF) {
        EndOfInput = true;
        ShowErrorOnce({.Id = MessageId::DumpFieldAboveFFFF,
                       .File = inputName_,
                       .Line = dumpLineNumber_,
                       .Field = field});
        return false;
    }
    // Passed on as written, letter case included.
    byte.Size = static_cast<std::uint8_t>(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) byte.Text[k] = text[k];
    byte.Value = static_cast<std::uint8_t>(value);
    ++DumpFieldIndex;
    ++BytesRead;
    ByteAddress = NextByteAddress;
    ++NextByteAddress;
    return true;
}

}  // namespace chisel
