// S-record, Intel HEX and SDE/DDT writers; see object_writers.h.
#include "output/object_writers.h"

#include "engine/hex_text.h"

namespace anvil {

using richtext::Rgb;

// Closes the open record: count digits at the remembered position, checksum at the end.
void ObjectWriters::closeRecord(RecordWriter& w) {
    const std::int32_t countField = w.intel ? w.count : w.count + 3;
    w.view.SetInsertionPoint(w.countPos);
    w.view.SetColor(colors::kCount);
    w.view.Insert(HexFixed(countField, 8));
    w.view.SetInsertionPoint(w.view.Length());
    const std::int32_t checksum = w.intel ? (0 - (w.sum + w.count)) & 255 : ~(w.sum + w.count + 3) & 255;
    w.view.Append(colors::kTypeAndChecksum, HexFixed(checksum, 8));
}

// Starts a record at the writer's next-byte address. markRun is the green run in front of the
// address: the record mark, preceded by the line break of the record before when that one was
// closed in the middle of a 16-bit value.
void ObjectWriters::openRecord(RecordWriter& w, std::string_view markRun) {
    w.view.Append(colors::kRecordMark, markRun);
    w.countPos = w.view.InsertionPoint();
    w.view.Append(colors::kAddress, HexFixed(w.address, 16));
    if (w.intel) w.view.Append(colors::kTypeAndChecksum, "00");
    w.newRecord = false;
    w.count = 0;
    w.sum = (w.address % 256) + (w.address / 256);
}

void ObjectWriters::writeRecordByte(RecordWriter& w, std::int32_t byte, Rgb color, bool splitting) {
    const std::string_view mark = w.intel ? ":" : "S1";
    if (w.address % 16 == 0 || w.newRecord) {
        if (splitting) {
            closeRecord(w);
            openRecord(w, w.intel ? "\r\n:" : "\r\nS1");
        } else {
            if (w.view.Length() > 0) {
                closeRecord(w);
                w.view.Append("\r\n");
            }
            openRecord(w, mark);
        }
    }
    w.view.Append(color, HexFixed(byte, 8));
    w.address += 1;
    w.count += 1;
    w.sum += byte;
}

void ObjectWriters::writeRecordValue(RecordWriter& w, std::int32_t value, int width) {
    if (width == 8) {
        writeRecordByte(w, value & 0xFF, colors::kByte8, false);
    } else {
        writeRecordByte(w, value % 256, colors::kByte16, false);
        writeRecordByte(w, (value / 256) & 0xFF, colors::kByte16, true);
    }
}

void ObjectWriters::SRecordWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber == 0) writeRecordValue(srec_, value, width);
}

void ObjectWriters::IntelHexWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber == 0) writeRecordValue(ihex_, value, width);
}

void ObjectWriters::finishRecords(RecordWriter& w, std::int32_t entryAddress) {
    if (w.view.Length() > 0) {
        closeRecord(w);
        w.view.Append("\r\n");
    }
    const std::int32_t entry = entryAddress & 0xFFFF;
    const std::int32_t entrySum = (entry % 256) + (entry / 256);
    w.view.Append(colors::kRecordMark, w.intel ? ":" : "S9");
    w.view.Append(colors::kCount, w.intel ? "00" : "03");
    w.view.Append(colors::kAddress, HexText(entry, 16));
    if (w.intel) {
        w.view.Append(colors::kTypeAndChecksum, "00" + HexText((0 - entrySum) & 255, 8));
    } else {
        w.view.Append(colors::kTypeAndChecksum, HexText(~(entrySum + 3) & 255, 8));
    }
}

void ObjectWriters::SRecordFinish(int passNumber, std::int32_t entryAddress) {
    if (passNumber == 0) finishRecords(srec_, entryAddress);
}

void ObjectWriters::IntelHexFinish(int passNumber, std::int32_t entryAddress) {
    if (passNumber == 0) finishRecords(ihex_, entryAddress);
}

void ObjectWriters::DebugTextWrite(std::int32_t value, int width, int passNumber) {
    if (passNumber != 0) return;
    if (DebugNewBlock) {
        rtbSDe.Append(colors::kRecordMark, DebugTextKind == "sde" ? ".\r\n\r\nE" : "S");
        rtbSDe.Append(colors::kAddress, HexFixed(DebugAddress, 16), "\r\n");
        DebugNewBlock = false;
    }
    // Every byte on a line of its own.
    if (width == 8) {
        rtbSDe.Append(colors::kByte8, HexFixed(value, 8), "\r\n");
        DebugAddress += 1;
    } else {
        rtbSDe.Append(colors::kByte16, HexFixed(value % 256, 8), "\r\n");
        rtbSDe.Append(colors::kByte16, HexFixed(value / 256, 8), "\r\n");
        DebugAddress += 2;
    }
}

void ObjectWriters::DebugTextFinish(int passNumber) {
    if (passNumber != 0) return;
    rtbSDe.Append(DebugTextKind == "sde" ? "." : ".\r\n");  // in whatever colour is current
}

void ObjectWriters::StartBlock(std::int32_t address) {
    srec_.address = ihex_.address = DebugAddress = address;
    srec_.newRecord = ihex_.newRecord = DebugNewBlock = true;
}

void WriteBinaryImage(const std::uint8_t* memoryImage, std::int32_t lowestAddress,
                      std::int32_t highestAddress, std::ostream& out) {
    if (lowestAddress > highestAddress) return;
    out.write(reinterpret_cast<const char*>(memoryImage + lowestAddress),
              static_cast<std::streamsize>(highestAddress - lowestAddress + 1));
}

}  // namespace anvil
