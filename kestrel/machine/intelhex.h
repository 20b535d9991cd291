// Programs into the board through its keypad: the data records of an Intel HEX text (as anvil-cli writes
// it, or as the tape recorder saves a recording) and the monitor's key strokes that store them. Shared by
// kestrel-cli --type-hex and the window's "Programm laden...".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct HexRecord {
    uint16_t Address = 0;
    std::vector<uint8_t> Data;
};

// The data records of an Intel HEX text up to its end record. Throws std::runtime_error naming the
// line for a malformed record, a wrong checksum or a record type other than 00 and 01.
std::vector<HexRecord> ParseIntelHex(std::istream& in);

// The monitor's key strokes that store the records: "AAAA@" per record, then "DDW" per byte.
std::string KeysForRecords(const std::vector<HexRecord>& records);
