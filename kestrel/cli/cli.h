// kestrel-cli: the board without a window, deterministic: one thread steps the core, keys are held and
// released for counted instructions, and nothing depends on the wall clock.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class CKestrelDoc;

// The eight LED digits as text: one character per digit (segment bytes 3F "0" ... 71 "F", 76 "H",
// 38 "L", 73 "P", 3E "U", 50 "r", 5C "o", 54 "n", 40 "-", 08 "_", 00 blank, "?" for any other pattern),
// and "." after a digit whose point (bit 7) is lit.
std::string DisplayLine(CKestrelDoc& board);

struct HexRecord {
    uint16_t Address = 0;
    std::vector<uint8_t> Data;
};

// The data records of an Intel HEX text up to its end record. Throws std::runtime_error naming the
// line for a malformed record, a wrong checksum or a record type other than 00 and 01.
std::vector<HexRecord> ParseIntelHex(std::istream& in);

// The monitor's key strokes that store the records: "AAAA@" per record, then "DDW" per byte.
std::string KeysForRecords(const std::vector<HexRecord>& records);

// Runs the command line; returns the exit code (0, or 2 for bad usage or an unreadable or unwritable file).
int RunKestrelCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
