# Turns the assembled monitor (a binary from 0000 up) into the C++ array that the board embeds.
# cmake -DIN=monitor.bin -DOUT=monitor_rom.cpp -DSIZE=768 -P rom_image.cmake
file(SIZE ${IN} length)
if(length GREATER SIZE)
  message(FATAL_ERROR "monitor image is ${length} bytes, more than the ${SIZE} bytes of ROM at 0000")
endif()
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
math(EXPR padding "${SIZE} - ${length}")
string(REPEAT "0," ${padding} zeros)
file(WRITE ${OUT}.tmp "// Generated from monitor.asm by rom_image.cmake: the ROM at 0000-02FF.\n"
  "#include \"monitor_rom.h\"\n\n"
  "namespace kestrel {\n\n"
  "static const uint8_t kMonitorRom[${SIZE}] = {${bytes}${zeros}};\n\n"
  "std::span<const uint8_t> MonitorRom() { return kMonitorRom; }\n"
  "size_t MonitorLength() { return ${length}; }\n\n"
  "}  // namespace kestrel\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
