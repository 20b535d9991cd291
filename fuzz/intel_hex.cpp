// The board's Intel HEX reader (kestrel-cli --type-hex and "Programm laden..."): any text is either
// refused with the line it stopped at, or gives records that, written out again, read back the same;
// their keys are "AAAA@" and "DDW" strokes only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "fuzz_support.h"
#include "intelhex.h"

using kestrel::HexRecord;
using kestrel::KeysForRecords;
using kestrel::ParseIntelHex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return -1;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<HexRecord> records;
    try {
        records = ParseIntelHex(in);
    } catch (const std::runtime_error& e) {
        // A refused text must raise runtime_error whose message starts with "line ". rfind with
        // position 0 is a prefix test.
        FUZZ_CHECK(std::string(e.what()).rfind("line ", 0) == 0, e.what());
        return 0;
    }
    std::string text;
    std::size_t keys = 0;
    for (const HexRecord& r : records) {
        // Each record must hold 1 to 255 bytes, the range its one-byte count field can write.
        FUZZ_CHECK(!r.Data.empty() && r.Data.size() <= 255, "record size");
        char field[16];
        // The checksum covers the count, both address bytes, type 00 and every data byte. The last
        // field makes the total 0 modulo 256. Example: count 01, address 0300, data 3E sum to
        // 0x42, so the checksum is 0x100 - 0x42 = 0xBE.
        unsigned sum = unsigned(r.Data.size()) + (r.Address >> 8) + (r.Address & 0xFF);
        std::snprintf(field, sizeof field, ":%02X%04X00", unsigned(r.Data.size()), unsigned(r.Address));
        text += field;
        for (std::uint8_t b : r.Data) {
            std::snprintf(field, sizeof field, "%02X", unsigned(b));
            text += field;
            sum += b;
        }
        std::snprintf(field, sizeof field, "%02X\r\n", (256 - (sum & 0xFF)) & 0xFF);
        text += field;
        // Five keys per record for "AAAA@" and three per data byte for "DDW".
        keys += 5 + 3 * r.Data.size();
    }
    // The end record, type 01, closes the text; its checksum FF makes its bytes sum to 0.
    text += ":00000001FF\r\n";
    std::istringstream again(text);
    std::vector<HexRecord> back;
    try {
        back = ParseIntelHex(again);
    } catch (const std::runtime_error& e) {
        // Records this code just wrote must parse without error; FUZZ_CHECK(false) aborts with the
        // message.
        FUZZ_CHECK(false, std::string("records written out do not read back: ") + e.what());
    }
    // The records must come back with the same count and order, and with the same addresses and
    // bytes.
    FUZZ_CHECK(back.size() == records.size(), "record count");
    for (std::size_t i = 0; i < back.size(); ++i)
        FUZZ_CHECK(back[i].Address == records[i].Address && back[i].Data == records[i].Data,
                   "record " + std::to_string(i));

    const std::string strokes = KeysForRecords(records);
    // The stroke count must equal the sum computed above.
    FUZZ_CHECK(strokes.size() == keys, "key count");
    for (char c : strokes)
        FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '@' || c == 'W', strokes);
    return 0;
}
