// Programs into the board through its keypad: the data records of an Intel HEX text (as anvil-cli writes
// it, or as the tape recorder saves a recording) and the monitor's key strokes that store them. Shared by
// kestrel-cli --type-hex and the window's "Programm laden...".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

struct HexRecord {
    uint16_t Address = 0;
    std::vector<uint8_t> Data;
};

// A record that cannot be read: what() is "line N: reason", the parts apart for messages of the form
// "FILE:N: reason".
struct IntelHexError : std::runtime_error {
    IntelHexError(int line, const std::string& reason);
    int Line;
    std::string Reason;
};

// The data records of a text in either of two forms:
// - plain Intel HEX, up to its end record (":00xxxx01" and its checksum; anything after it is not read);
// - the board's recorder: per recording, data records and a last record of type 01 that holds the
//   block's last bytes and, behind them, the stream's checksum byte (one byte more than its length says).
//   A tape saved from several recordings holds several such blocks, so reading goes on to the end of the
//   text after such a record.
// Throws IntelHexError (a std::runtime_error) naming the line for a malformed record, a wrong checksum or
// a record type other than 00 and 01.
std::vector<HexRecord> ParseIntelHex(std::istream& in);

// The monitor's key strokes that store the records: "AAAA@" per record, then "DDW" per byte.
std::string KeysForRecords(const std::vector<HexRecord>& records);
