// S-record, Intel HEX and SDE/DDT writers; see object_writers.h.
#include "output/object_writers.h"

#include "engine/hex_text.h"

namespace anvil {

using richtext::Rgb;

// Appends the open record: mark, count, address, type, bytes and checksum, each in its colour.
// Without count and checksum for a record that was never closed.
void ObjectWriters::CloseRecord(RecordWriter& w, bool withCountAndChecksum) {
    richtext::View& v = w.View;
    // The mark run gets a leading CR LF only when OpenRecord was called with lineBreakFirst, which
    // happens when a 16-bit value is split across two records; otherwise the break was already
    // appended in checksum colour before the record opened.
    const std::string_view mark =
        w.Intel ? (w.LineBreakFirst ? "\r\n:" : ":") : (w.LineBreakFirst ? "\r\nS1" : "S1");
    v.Append(colors::kRecordMark, mark);
    // Intel counts only the data bytes, while an S1 count also covers the two address bytes and
    // the checksum byte; a full record of 16 bytes therefore shows 10 in Intel HEX and 13 in S1.
    if (withCountAndChecksum) v.Append(colors::kCount, HexFixed(w.Intel ? w.Count : w.Count + 3, 8));
    v.Append(colors::kAddress, HexFixed(w.Start, 16));
    // In Intel HEX the record type follows the address; 00 marks a data record.
    if (w.Intel) v.Append(colors::kTypeAndChecksum, "00");
    for (std::int32_t i = 0; i < w.Count; ++i)
        v.Append(w.Wide[i] ? colors::kByte16 : colors::kByte8, HexFixed(w.Bytes[i], 8));
    if (withCountAndChecksum) {
        // Sum already holds the two address bytes and every data byte, and the count is added
        // here. Intel takes the two's complement and S1 the one's complement. Example: 3E at 0100
        // gives Sum 01+00+3E = 3F; Intel adds count 1 to get 40, so the checksum is C0, and S1
        // adds count 4 to get 43, so the checksum is BC.
        const std::int32_t checksum = w.Intel ? (0 - (w.Sum + w.Count)) & 255 : ~(w.Sum + w.Count + 3) & 255;
        v.Append(colors::kTypeAndChecksum, HexFixed(checksum, 8));
    }
    // Cleared so that the next byte, FinishRecords or LeaveOpen does not append this record a
    // second time.
    w.Open = false;
}

// Starts a record at the writer's next-byte address. Its mark run is the record mark, preceded by
// the line break of the record before when that one was closed in the middle of a 16-bit value.
void ObjectWriters::OpenRecord(RecordWriter& w, bool lineBreakFirst) {
    w.Open = true;
    w.LineBreakFirst = lineBreakFirst;
    // The record's address field is the address of the byte about to be stored, not of the block
    // start.
    w.Start = w.Address;
    w.NewRecord = false;
    w.Count = 0;
    // Seeds the checksum sum with the address's low and high bytes, for example 34 + 12 = 46 for
    // address 1234.
    w.Sum = (w.Address % 256) + (w.Address / 256);
}

void ObjectWriters::WriteRecordByte(RecordWriter& w, std::int32_t byte, bool wide, bool splitting) {
    // A new record starts on every 16-byte address boundary, after StartBlock (NewRecord), or when
    // 16 bytes are held; the last test also keeps Bytes and Wide within their 16 slots.
    if (w.Address % 16 == 0 || w.NewRecord || w.Count == 16) {
        // Only the high byte of a 16-bit value passes splitting. A record closed between its two
        // bytes carries the line break inside the next record's mark run, in mark colour, instead
        // of as a separate checksum-coloured run.
        if (splitting && w.Open) {
            CloseRecord(w);
            OpenRecord(w, true);
        } else {
            if (w.Open) CloseRecord(w);
            // The line break goes in the colour of the checksum before it.
            if (w.View.Length() > 0) w.View.Append(colors::kTypeAndChecksum, "\r\n");
            OpenRecord(w, false);
        }
    }
    w.Bytes[w.Count] = static_cast<std::uint8_t>(byte);
    w.Wide[w.Count] = wide;
    // Address advances per byte, so a 16-bit value stored at 010F puts its low byte at 010F; the
    // high byte then sees 0110 on a boundary and opens a new record.
    w.Address += 1;
    w.Count += 1;
    w.Sum += byte;
}

// Width 8 writes one byte. Any other width writes low byte first and then high byte, both flagged
// wide so they get the 16-bit colour; 1234 becomes 34 then 12.
void ObjectWriters::WriteRecordValue(RecordWriter& w, std::int32_t value, int width) {
    if (width == 8) {
        WriteRecordByte(w, value & 0xFF, false, false);
    } else {
        WriteRecordByte(w, value % 256, true, false);
        WriteRecordByte(w, (value / 256) & 0xFF, true, true);
    }
}

// Earlier passes and views that do not keep text leave the writer's state untouched.
void ObjectWriters::SRecordWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber == 0 && srec_.Kept) WriteRecordValue(srec_, value, width);
}

void ObjectWriters::IntelHexWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber == 0 && ihex_.Kept) WriteRecordValue(ihex_, value, width);
}

// Closes the last data record and then appends the end record, which has count 00 for Intel and 03
// for S9, the entry address and a checksum built like the data records' checksums.
void ObjectWriters::FinishRecords(RecordWriter& w, std::int32_t entryAddress) {
    if (w.Open) CloseRecord(w);
    // With no data records at all, the end record stands alone with no line break before it, as in
    // ":0000000000".
    if (w.View.Length() > 0) w.View.Append(colors::kTypeAndChecksum, "\r\n");
    // Masked to 16 bits so the address field and its two checksum bytes fit; an entry of 105 gives
    // entrySum 5 + 1 = 6 and an S9 checksum of ~(6+3) & FF = F6.
    const std::int32_t entry = entryAddress & 0xFFFF;
    const std::int32_t entrySum = (entry % 256) + (entry / 256);
    w.View.Append(colors::kRecordMark, w.Intel ? ":" : "S9");
    w.View.Append(colors::kCount, w.Intel ? "00" : "03");
    w.View.Append(colors::kAddress, HexText(entry, 16));
    if (w.Intel) {
        w.View.Append(colors::kTypeAndChecksum, "00" + HexText((0 - entrySum) & 255, 8));
    } else {
        w.View.Append(colors::kTypeAndChecksum, HexText(~(entrySum + 3) & 255, 8));
    }
}

void ObjectWriters::SRecordFinish(int passNumber, std::int32_t entryAddress) {
    if (passNumber == 0) FinishRecords(srec_, entryAddress);
}

void ObjectWriters::IntelHexFinish(int passNumber, std::int32_t entryAddress) {
    if (passNumber == 0) FinishRecords(ihex_, entryAddress);
}

// Only records still open are appended, without count and checksum, so the views show what had
// arrived when the pass stopped.
void ObjectWriters::LeaveOpen(int passNumber) {
    if (passNumber != 0) return;
    for (RecordWriter* w : {&srec_, &ihex_})
        if (w->Open) CloseRecord(*w, false);
}

void ObjectWriters::DebugTextWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber != 0 || !debugKept_) return;
    // The first value after StartBlock writes a block header holding the block's start address.
    // The sde form begins with the text ".\r\n\r\nE" and the ddt form with "S".
    if (debugNewBlock_) {
        rtbSDe.Append(colors::kRecordMark, DebugTextKind == "sde" ? ".\r\n\r\nE" : "S");
        rtbSDe.Append(colors::kAddress, HexFixed(debugAddress_, 16), "\r\n");
        debugNewBlock_ = false;
    }
    // Every byte on a line of its own.
    if (width == 8) {
        rtbSDe.Append(colors::kByte8, HexFixed(value, 8), "\r\n");
        debugAddress_ += 1;
    } else {
        // A 16-bit value is written low byte first; the high byte is not masked, so it relies on
        // the value lying in 0..65535.
        rtbSDe.Append(colors::kByte16, HexFixed(value % 256, 8), "\r\n");
        rtbSDe.Append(colors::kByte16, HexFixed(value / 256, 8), "\r\n");
        debugAddress_ += 2;
    }
}

void ObjectWriters::DebugTextFinish(int passNumber) {
    if (passNumber != 0) return;
    // No colour is set here, so this run takes the view's current colour, which StartRun makes
    // black.
    rtbSDe.Append(DebugTextKind == "sde" ? "." : ".\r\n");  // in whatever colour is current
}

void ObjectWriters::StartBlock(std::int32_t address) {
    // All three writers move to the new address at once. NewRecord and debugNewBlock_ make the
    // next byte open a fresh record and debugger block even when the address is mid-window, for
    // example after an org or a ds gap; the open record closes only when that byte arrives.
    srec_.Address = ihex_.Address = debugAddress_ = address;
    srec_.NewRecord = ihex_.NewRecord = debugNewBlock_ = true;
}

void WriteBinaryImage(const std::uint8_t* memoryImage, std::int32_t lowestAddress,
                      std::int32_t highestAddress, std::ostream& out) {
    // Lowest above highest means nothing was emitted; nothing is written and the caller's file
    // stays empty.
    if (lowestAddress > highestAddress) return;
    // The image is indexed by absolute address and the range is inclusive: 0100..012B writes 2C
    // bytes.
    out.write(reinterpret_cast<const char*>(memoryImage + lowestAddress),
              static_cast<std::streamsize>(highestAddress - lowestAddress + 1));
}

}  // namespace anvil
