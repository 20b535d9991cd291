// The object writers: the Motorola S-record, Intel HEX and SDE/DDT debugger texts, written value by
// value into their rich-text views while the final pass runs, and the binary image file.
//
// Each record writer keeps its record open while bytes arrive at consecutive addresses inside one
// 16-byte window. The count field is not known until the record closes, so the writer remembers the
// position right behind the record mark and inserts the count digits there when it closes.
//
//   richtext::Document srec, hex, sde;
//   anvil::ObjectWriters w(srec, hex, sde);
//   w.StartBlock(0x100);
//   w.SRecordWrite(0x3E, 8, /*passNumber=*/0);   // ... then SRecordFinish(0, entryAddress)
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "richtext/document.h"

namespace anvil {

namespace colors {
inline constexpr richtext::Rgb kRecordMark{0, 128, 0};
inline constexpr richtext::Rgb kCount{0, 160, 160};
inline constexpr richtext::Rgb kAddress{0, 0, 0};
inline constexpr richtext::Rgb kTypeAndChecksum{160, 0, 0};
inline constexpr richtext::Rgb kByte8{0, 0, 160};
inline constexpr richtext::Rgb kByte16{0, 0, 255};
}  // namespace colors

class ObjectWriters {
  public:
    ObjectWriters(richtext::View& sRec, richtext::View& hex, richtext::View& sDe)
        : rtbSRec(sRec), rtbHex(hex), rtbSDe(sDe) {}

    // "sde" or "ddt"; read at every block header and at the finish.
    std::string DebugTextKind = "ddt";

    // value is already reduced to 0..255 (width 8) or 0..65535 (any other width counts as 16).
    // The writers act only in the final pass (passNumber 0).
    void SRecordWrite(std::int32_t value, int width, int passNumber);
    void IntelHexWrite(std::int32_t value, int width, int passNumber);
    void DebugTextWrite(std::int32_t value, int width, int passNumber);
    void SRecordFinish(int passNumber, std::int32_t entryAddress);
    void IntelHexFinish(int passNumber, std::int32_t entryAddress);
    void DebugTextFinish(int passNumber);
    // A new block starts at address: the next byte opens a new record or debugger block.
    void StartBlock(std::int32_t address);

  private:
    struct RecordWriter {
        richtext::View& View;
        bool Intel;
        std::int32_t Address = 0;  // next-byte address
        bool NewRecord = true;
        std::size_t CountPos = 0;
        std::int32_t Sum = 0;
        std::int32_t Count = 0;
    };
    static void WriteRecordValue(RecordWriter& w, std::int32_t value, int width);
    static void WriteRecordByte(RecordWriter& w, std::int32_t byte, richtext::Rgb color, bool splitting);
    static void CloseRecord(RecordWriter& w);
    static void OpenRecord(RecordWriter& w, std::string_view markRun);
    static void FinishRecords(RecordWriter& w, std::int32_t entryAddress);

    richtext::View& rtbSRec;
    richtext::View& rtbHex;
    richtext::View& rtbSDe;
    RecordWriter srec_{rtbSRec, false};
    RecordWriter ihex_{rtbHex, true};
    std::int32_t debugAddress_ = 0;
    bool debugNewBlock_ = true;
};

// The binary image: the bytes from lowest to highest address, nothing before or after them; an
// empty file when nothing was emitted (lowest above highest).
void WriteBinaryImage(const std::uint8_t* memoryImage, std::int32_t lowestAddress,
                      std::int32_t highestAddress, std::ostream& out);

}  // namespace anvil
