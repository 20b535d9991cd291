// Intel HEX as the board meets it: the data records of a text (as anvil-cli writes it, or as the tape
// recorder saves a recording), the monitor's key strokes that store them (typed in by KeyTyping,
// typing.h), and the record checksum the recorder writes and checks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct HexRecord {
    uint16_t Address = 0;
    std::vector<uint8_t> Data;
    int Line = 0;  // the line of the text it stands on, from 1
};

// Why a record cannot be read. Front ends word it in their own language from this and the line.
enum class IntelHexProblem {
    NotARecord,       // a line that does not start with ":"
    BadDigits,        // a character that is no hex digit, or a digit without its partner
    WrongLength,      // more or fewer bytes than the count field says
    ChecksumError,    // the bytes of the record do not add up to 0
    UnsupportedType,  // a record type other than 00 (data) and 01 (end)
};

// A record that cannot be read: what() is "line N: reason" (English, as kestrel-cli prints it), the
// parts apart for messages of the form "FILE:N: reason".
struct IntelHexError : std::runtime_error {
    IntelHexError(int line, IntelHexProblem problem, int recordType = 0);
    int Line;
    IntelHexProblem Problem;
    int RecordType;      // the type byte of an UnsupportedType record
    std::string Reason;  // "checksum error", "unsupported record type 4", ...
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

// Whether a text is meant as Intel HEX: its first character other than blanks and line ends is the
// record mark ":". Such a text is read with ParseIntelHex (which may still refuse it); any other text is
// no Intel HEX at all.
bool LooksLikeIntelHex(std::string_view text);

// The monitor's key strokes that store the records: "AAAA@" per record, then "DDW" per byte.
std::string KeysForRecords(const std::vector<HexRecord>& records);

// The record checksum of text from position start: the two's complement of the 8-bit sum of the hex
// digit pairs up to the end or a blank. A digit without a partner is not counted; lower-case letters
// read as wrong values (the recorder writes upper case). 0 for a text not longer than start.
uint8_t RecordChecksum(std::string_view text, size_t start);

}  // namespace kestrel
