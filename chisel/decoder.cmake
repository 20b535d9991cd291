# Chisel's page tables and its standalone decoder: no views, no rich text. The disassembler builds on
# them, and the board's debugger decodes with them; a tree that leaves Chisel out (KIT_SKIP) still builds
# them for the board.
set(CHISEL_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(chisel_tables STATIC ${CHISEL_DIR}/tables/text_helpers.cpp ${CHISEL_DIR}/tables/messages.cpp
  ${CHISEL_DIR}/tables/opcode_pages.cpp)
target_include_directories(chisel_tables PUBLIC ${CHISEL_DIR})
target_link_libraries(chisel_tables PUBLIC fileio)

add_library(chisel_decoder STATIC ${CHISEL_DIR}/engine/instruction_decoder.cpp)
target_link_libraries(chisel_decoder PUBLIC chisel_tables)

# The five page files are the instruction set; the programs that decode read them from their own folder.
kit_copy_beside_programs(chisel_pages
  ${CHISEL_DIR}/tables/Page0.ops
  ${CHISEL_DIR}/tables/PageCB.ops
  ${CHISEL_DIR}/tables/PageDD.ops
  ${CHISEL_DIR}/tables/PageED.ops
  ${CHISEL_DIR}/tables/PageFD.ops)
