// The common path of the byte readers, inline because the decoder calls it for every byte: a byte
// of a binary input that lies inside the image is taken here; dump bytes and the ends of a binary
// input (with their messages) go through ReadBinaryByte and ReadDumpByte in input.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>

#include "disassembler.h"

namespace chisel {

// " XX" a byte of a binary input in the hex view, sixteen to a line that starts with CR LF and
// the address.
inline void Disassembler::AddHexViewByte(const ByteText& byte) {
    char* p = hexPending_.Reserve(9);
    if (HexViewCount % 16 == 0) {
        if (hexPending_.Size() >= 4096) {
            FlushHexView();
            p = hexPending_.Reserve(9);
        }
        const auto a = static_cast<std::uint32_t>(ByteAddress);
        p[0] = '\r';
        p[1] = '\n';
        std::memcpy(p + 2, &kHexPairs[2 * (a >> 8)], 2);
        std::memcpy(p + 4, &kHexPairs[2 * (a & 0xFF)], 2);
        p += 6;
    }
    p[0] = ' ';
    p[1] = byte.Text[0];
    p[2] = byte.Text[1];
    hexPending_.Commit(p + 3);
    ++HexViewCount;
}

// " XX" of every byte value, and a fourth character that the next text overwrites: one
// four-byte copy a byte.
inline constexpr std::array<std::array<char, 4>, 256> kBlankHexPairs = [] {
    std::array<std::array<char, 4>, 256> texts{};
    for (std::size_t i = 0; i < 256; ++i) texts[i] = {' ', kHexPairs[2 * i], kHexPairs[2 * i + 1], ' '};
    return texts;
}();

// AddHexViewByte for bytes read straight from a binary input, at consecutive addresses: a line
// at a time.
inline void Disassembler::AddHexViewBytes(const std::uint8_t* bytes, std::int32_t count, std::int32_t start) {
    std::int32_t i = 0;
    while (i < count) {
        if (hexPending_.Size() >= 4096) FlushHexView();
        char* p = hexPending_.Reserve(6 + 16 * 3);
        if (HexViewCount % 16 == 0) {
            const auto a = static_cast<std::uint32_t>(start + i);
            p[0] = '\r';
            p[1] = '\n';
            std::memcpy(p + 2, &kHexPairs[2 * (a >> 8)], 2);
            std::memcpy(p + 4, &kHexPairs[2 * (a & 0xFF)], 2);
            p += 6;
        }
        const std::int32_t n = std::min(count - i, 16 - HexViewCount % 16);
        for (std::int32_t k = 0; k < n; ++k, p += 3) {
            // The buffer keeps room to spare behind the reservation for the fourth character.
            std::memcpy(p, kBlankHexPairs[bytes[i + k]].data(), 4);
        }
        hexPending_.Commit(p);
        HexViewCount += n;
        i += n;
    }
}

inline bool Disassembler::NextByte(ByteText& byte) {
    if (inputKind_ == InputKind::Bin && inputPos_ < input_.size() && NextByteAddress <= 0xFFFF) {
        const auto value = static_cast<std::uint8_t>(input_[inputPos_++]);
        byte.Value = value;
        std::memcpy(byte.Text, &kHexPairs[2 * value], 2);
        byte.Size = 2;
        ByteAddress = NextByteAddress++;
        if (outputPass_) AddHexViewByte(byte);
    } else if (!(inputKind_ == InputKind::Bin ? ReadBinaryByte(byte) : ReadDumpByte(byte))) {
        return false;
    }
    LoadedImage[static_cast<std::size_t>(ByteAddress)] = byte.Value;
    LowAddress = std::min(LowAddress, ByteAddress);
    HighAddress = std::max(HighAddress, ByteAddress);
    return true;
}

}  // namespace chisel
