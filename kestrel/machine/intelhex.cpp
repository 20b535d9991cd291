// Intel HEX records read for keying in, the monitor's key strokes that store them, the record checksum.
#include "intelhex.h"

#include <cstdio>
#include <istream>
#include <stdexcept>

namespace kestrel {

namespace {

// Returns the value 0 to 15 of a hex digit in either case, and -1 for any other character, which
// the caller reports as BadDigits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Gives the English reason used both in what() and in Reason; recordType appears only in the
// UnsupportedType text.
std::string ProblemText(IntelHexProblem problem, int recordType) {
    switch (problem) {
        case IntelHexProblem::NotARecord:
            return "not an Intel HEX record";
        case IntelHexProblem::BadDigits:
            return "bad hex digits";
        case IntelHexProblem::WrongLength:
            return "wrong record length";
        case IntelHexProblem::ChecksumError:
            return "checksum error";
        case IntelHexProblem::UnsupportedType:
            return "unsupported record type " + std::to_string(recordType);
    }
    return "unreadable record";
}

}  // namespace

IntelHexError::IntelHexError(int line, IntelHexProblem problem, int recordType)
    : std::runtime_error("line " + std::to_string(line) + ": " + ProblemText(problem, recordType)),
      Line(line),
      Problem(problem),
      RecordType(recordType),
      Reason(ProblemText(problem, recordType)) {}

// Reads line by line and throws at the first bad record; a record's line number counts blank lines
// too.
std::vector<HexRecord> ParseIntelHex(std::istream& in) {
    std::vector<HexRecord> records;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Blank lines, and lines of only blanks, are skipped without a check.
        if (first == std::string::npos) continue;
        auto fail = [&](IntelHexProblem problem, int type = 0) {
            throw IntelHexError(number, problem, type);
        };
        if (line[first] != ':') fail(IntelHexProblem::NotARecord);
        std::vector<uint8_t> bytes;
        for (size_t i = first + 1; i < line.size(); i += 2) {
            // With an odd number of digits the last one has no partner, so lo is -1 and the line
            // fails as BadDigits.
            int hi = HexDigit(line[i]), lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) fail(IntelHexProblem::BadDigits);
            bytes.push_back(uint8_t(hi * 16 + lo));
        }
        // The board's recorder ends a block with a type-01 record that holds the last data bytes and,
        // behind them, the stream's own checksum byte: a saved recording can be keyed in again, and the
        // next recording of the same tape may follow it.
        const uint8_t type = bytes.size() > 3 ? bytes[3] : 0xFF;
        // A type-01 record with count 2 normally has 7 bytes (count, two address bytes, type, two
        // data bytes, checksum); 8 bytes means the recorder's stream checksum byte follows.
        const size_t streamChecksum = type == 0x01 && bytes.size() == size_t(bytes[0]) + 6 ? 1 : 0;
        // Fewer than 5 bytes cannot hold count, address, type and checksum, so such a line fails
        // here before its type byte is looked at.
        if (bytes.size() < 5 || bytes.size() != size_t(bytes[0]) + 5 + streamChecksum)
            fail(IntelHexProblem::WrongLength);
        uint8_t sum = 0;
        for (uint8_t b : bytes) sum = uint8_t(sum + b);
        // The sum covers every byte of the line, the stream checksum byte included.
        if (sum != 0) fail(IntelHexProblem::ChecksumError);
        if (type != 0x00 && type != 0x01) fail(IntelHexProblem::UnsupportedType, type);
        HexRecord record;
        record.Address = uint16_t(bytes[1] << 8 | bytes[2]);
        record.Line = number;
        record.Data.assign(bytes.begin() + 4, bytes.begin() + 4 + bytes[0]);
        // A record with no data, such as a plain end record, adds nothing to the result.
        if (!record.Data.empty()) records.push_back(std::move(record));
        if (type == 0x01 && !streamChecksum) break;  // a plain end record
    }
    return records;
}

bool LooksLikeIntelHex(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == ':';
}

// A record at 8000 holding 3E 42 becomes "8000@3EW42W".
std::string KeysForRecords(const std::vector<HexRecord>& records) {
    std::string keys;
    char text[8];
    for (const HexRecord& r : records) {
        std::snprintf(text, sizeof text, "%04X@", unsigned(r.Address));
        keys += text;
        for (uint8_t b : r.Data) {
            std::snprintf(text, sizeof text, "%02XW", unsigned(b));
            keys += text;
        }
    }
    return keys;
}

// Letters are read by subtracting 7 more after '0': 'A' is 17 - 7 = 10. For "1020" the pairs 0x10
// and 0x20 sum to 0x30, giving 256 - 48 = 0xD0.
uint8_t RecordChecksum(std::string_view text, size_t start) {
    if (text.size() <= start) return 0;
    auto digit = [](char c) {
        int v = c - '0';
        return v > 9 ? v - 7 : v;
    };
    unsigned sum = 0;
    // Stops when fewer than two characters remain or either character of the pair is a blank.
    for (size_t i = start; i + 1 < text.size() && text[i] != ' ' && text[i + 1] != ' '; i += 2)
        sum += unsigned(digit(text[i]) * 16 + digit(text[i + 1]));
    // The outer mask makes a sum of 0 give 0 rather than 256.
    return uint8_t((256 - (sum & 0xFF)) & 0xFF);
}

}  // namespace kestrel
