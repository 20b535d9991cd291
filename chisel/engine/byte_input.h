// The common path of the byte readers, inline because the decoder calls it for every byte: a byte
// of a binary input that lies inside the image is taken here; dump bytes and the ends of a binary
// input (with their messages) go through ReadBinaryByte and ReadDumpByte in input.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>

#include "disassembler.h"

namespace chisel {

// "00" "01" ... "FF": the two digits of every byte value.
inline constexpr std::array<char, 512> kHexPairs = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (int i = 0; i < 256; ++i) {
        pairs[2 * i] = kDigits[i >> 4];
        pairs[2 * i + 1] = kDigits[i & 15];
    }
    return pairs;
}();

// " XX" a byte of a binary input in the hex view, sixteen to a line that starts with CR LF and
// the address.
inline void Disassembler::AddHexViewByte(const ByteText& byte) {
    char* p = hexPending_.Reserve(9);
    if (HexViewCount % 16 == 0) {
        if (hexPending_.size() >= 4096) {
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
    p[1] = byte.text[0];
    p[2] = byte.text[1];
    hexPending_.Commit(p + 3);
    ++HexViewCount;
}

// AddHexViewByte for bytes read straight from a binary input, at consecutive addresses.
inline void Disassembler::AddHexViewBytes(const std::uint8_t* bytes, std::int32_t count, std::int32_t start) {
    constexpr std::int32_t kStep = 1024;  // bytes written between two looks at the pending size
    for (std::int32_t done = 0; done < count; done += kStep) {
        if (hexPending_.size() >= 4096) FlushHexView();
        const std::int32_t n = std::min(kStep, count - done);
        // Three characters a byte, and six more where a line starts.
        char* p =
            hexPending_.Reserve(static_cast<std::size_t>(n) * 3 + static_cast<std::size_t>(n / 16 + 1) * 6);
        for (std::int32_t i = done; i < done + n; ++i) {
            if (HexViewCount % 16 == 0) {
                const auto a = static_cast<std::uint32_t>(start + i);
                p[0] = '\r';
                p[1] = '\n';
                std::memcpy(p + 2, &kHexPairs[2 * (a >> 8)], 2);
                std::memcpy(p + 4, &kHexPairs[2 * (a & 0xFF)], 2);
                p += 6;
            }
            p[0] = ' ';
            std::memcpy(p + 1, &kHexPairs[2 * bytes[i]], 2);
            p += 3;
            ++HexViewCount;
        }
        hexPending_.Commit(p);
    }
}

inline bool Disassembler::NextByte(ByteText& byte) {
    if (inputKind_ == InputKind::Bin && inputPos_ < input_.size() && NextByteAddress <= 0xFFFF) {
        const auto value = static_cast<std::uint8_t>(input_[inputPos_++]);
        byte.value = value;
        std::memcpy(byte.text, &kHexPairs[2 * value], 2);
        byte.size = 2;
        ByteAddress = NextByteAddress++;
        if (outputPass_) AddHexViewByte(byte);
    } else if (!(inputKind_ == InputKind::Bin ? ReadBinaryByte(byte) : ReadDumpByte(byte))) {
        return false;
    }
    LoadedImage[static_cast<std::size_t>(ByteAddress)] = byte.value;
    LowAddress = std::min(LowAddress, ByteAddress);
    HighAddress = std::max(HighAddress, ByteAddress);
    return true;
}

}  // namespace chisel
