// The object writers: the Motorola S-record, Intel HEX and SDE/DDT debugger texts, written value by
// value into their rich-text views while the final pass runs, and the binary image file.
//
// Each record writer keeps its record open while bytes arrive at consecutive addresses inside one
// 16-byte window. The count field is not known until the record closes, so the writer holds the
// record's bytes and appends the whole record, count and checksum included, when it closes: the views
// are only ever appended to, and a view may stream its text straight into a file.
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
    // The writers act only in the final pass (passNumber 0), and only for views that keep their
    // text (richtext::View::KeepsText).
    void SRecordWrite(std::int32_t value, int width, int passNumber);
    void IntelHexWrite(std::int32_t value, int width, int passNumber);
    void DebugTextWrite(std::int32_t value, int width, int passNumber);
    void SRecordFinish(int passNumber, std::int32_t entryAddress);
    void IntelHexFinish(int passNumber, std::int32_t entryAddress);
    void DebugTextFinish(int passNumber);
    // The pass ended without a finish (a terminal stop): the open records go into their views as
    // they stand, without count and checksum.
    void LeaveOpen(int passNumber);
    // A new block starts at address: the next byte opens a new record or debugger block.
    void StartBlock(std::int32_t address);

  private:
    struct RecordWriter {
        richtext::View& View;
        bool Intel;
        bool Kept = View.KeepsText();
        std::int32_t Address = 0;  // next-byte address
        bool NewRecord = true;
        // The open record: its mark run, start address and bytes (a byte of a 16-bit value in the
        // colour of those).
        bool Open = false;
        bool LineBreakFirst = false;  // the mark run begins with the line break of the record before
        std::int32_t Start = 0;
        std::uint8_t Bytes[16] = {};
        bool Wide[16] = {};
        std::int32_t Sum = 0;
        std::int32_t Count = 0;
    };
    static void WriteRecordValue(RecordWriter& w, std::int32_t value, int width);
    static void WriteRecordByte(RecordWriter& w, std::int32_t byte, bool wide, bool splitting);
    static void CloseRecord(RecordWriter& w, bool withCountAndChecksum = true);
    static void OpenRecord(RecordWriter& w, bool lineBreakFirst);
    static void FinishRecords(RecordWriter& w, std::int32_t entryAddress);

    richtext::View& rtbSRec;
    richtext::View& rtbHex;
    richtext::View& rtbSDe;
    RecordWriter srec_{rtbSRec, false};
    RecordWriter ihex_{rtbHex, true};
    std::int32_t debugAddress_ = 0;
    bool debugNewBlock_ = true;
    bool debugKept_ = rtbSDe.KeepsText();
};

// The binary image: the bytes from lowest to highest address, nothing before or after them; an
// empty file when nothing was emitted (lowest above highest).
void WriteBinaryImage(const std::uint8_t* memoryImage, std::int32_t lowestAddress,
                      std::int32_t highestAddress, std::ostream& out);

}  // namespace anvil
