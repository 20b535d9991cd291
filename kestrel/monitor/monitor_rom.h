// The board's monitor program, assembled from monitor.asm during the build: 768 bytes for 0000-02FF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrel {

std::span<const uint8_t> MonitorRom();
size_t MonitorLength();  // bytes the assembler produced, before the padding with zeros

}  // namespace kestrel
