// S-record, Intel HEX and SDE/DDT writers; see object_writers.h.
#include "output/object_writers.h"

#include "engine/hex_text.h"

namespace anvil {

using richtext::Rgb;

// Closes the open record: count digits at the remembered position, checksum at the end.
void ObjectWriters::CloseRecord(RecordWriter& w) {
    const std::int32_t countField = w.Intel ? w.Count : w.Count + 3;
    w.View.SetInsertionPoint(w.CountPos);
    w.View.SetColor(colors::kCount);
    w.View.Insert(HexFixed(countField, 8));
    w.View.SetInsertionPoint(w.View.Length());
    const std::int32_t checksum = w.Intel ? (0 - (w.Sum + w.Count)) & 255 : ~(w.Sum + w.Count + 3) & 255;
    w.View.Append(colors::kTypeAndChecksum, HexFixed(checksum, 8));
}

// Starts a record at the writer's next-byte address. markRun is the green run in front of the
// address: the record mark, preceded by the line break of the record before when that one was
// closed in the middle of a 16-bit value.
void ObjectWriters::OpenRecord(RecordWriter& w, std::string_view markRun) {
    w.View.Append(colors::kRecordMark, markRun);
    w.CountPos = w.View.InsertionPoint();
    w.View.Append(colors::kAddress, HexFixed(w.Address, 16));
    if (w.Intel) w.View.Append(colors::kTypeAndChecksum, "00");
    w.NewRecord = false;
    w.Count = 0;
    w.Sum = (w.Address % 256) + (w.Address / 256);
}

void ObjectWriters::WriteRecordByte(RecordWriter& w, std::int32_t byte, Rgb color, bool splitting) {
    const std::string_view mark = w.Intel ? ":" : "S1";
    if (w.Address % 16 == 0 || w.NewRecord) {
        if (splitting) {
            CloseRecord(w);
            OpenRecord(w, w.Intel ? "\r\n:" : "\r\nS1");
        } else {
            if (w.View.Length() > 0) {
                CloseRecord(w);
                w.View.Append("\r\n");
            }
            OpenRecord(w, mark);
        }
    }
    w.View.Append(color, HexFixed(byte, 8));
    w.Address += 1;
    w.Count += 1;
    w.Sum += byte;
}

void ObjectWriters::WriteRecordValue(RecordWriter& w, std::int32_t value, int width) {
    if (width == 8) {
        WriteRecordByte(w, value & 0xFF, colors::kByte8, false);
    } else {
        WriteRecordByte(w, value % 256, colors::kByte16, false);
        WriteRecordByte(w, (value / 256) & 0xFF, colors::kByte16, true);
    }
}

void ObjectWriters::SRecordWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber == 0) WriteRecordValue(srec_, value, width);
}

void ObjectWriters::IntelHexWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber == 0) WriteRecordValue(ihex_, value, width);
}

void ObjectWriters::FinishRecords(RecordWriter& w, std::int32_t entryAddress) {
    if (w.View.Length() > 0) {
        CloseRecord(w);
        w.View.Append("\r\n");
    }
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

void ObjectWriters::DebugTextWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber != 0) return;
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
        rtbSDe.Append(colors::kByte16, HexFixed(value % 256, 8), "\r\n");
        rtbSDe.Append(colors::kByte16, HexFixed(value / 256, 8), "\r\n");
        debugAddress_ += 2;
    }
}

void ObjectWriters::DebugTextFinish(int passNumber) {
    if (passNumber != 0) return;
    rtbSDe.Append(DebugTextKind == "sde" ? "." : ".\r\n");  // in whatever colour is current
}

void ObjectWriters::StartBlock(std::int32_t address) {
    srec_.Address = ihex_.Address = debugAddress_ = address;
    srec_.NewRecord = ihex_.NewRecord = debugNewBlock_ = true;
}

void WriteBinaryImage(const std::uint8_t* memoryImage, std::int32_t lowestAddress,
                      std::int32_t highestAddress, std::ostream& out) {
    if (lowestAddress > highestAddress) return;
    out.write(reinterpret_cast<const char*>(memoryImage + lowestAddress),
              static_cast<std::streamsize>(highestAddress - lowestAddress + 1));
}

}  // namespace anvil
