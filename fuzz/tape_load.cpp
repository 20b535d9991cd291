// The tape recorder: its Intel HEX loader ("Load") and the stream it records from the board.
//
// The first input byte chooses. Odd: the rest is a file for Load; the lines it takes are record
// lines, and what "OK Save" writes of them loads back to the same lines. Even: the rest is the tape
// stream of the monitor; every line is a whole record, and each complete stream, saved, reads back
// through the Intel HEX reader as the stream's bytes from its start address.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <thread>

#include "fuzz_support.h"
#include "intelhex.h"
#include "tapefile.h"

using kestrel::CTapefile;
using kestrel::HexRecord;
using kestrel::ParseIntelHex;
using kestrel::ToneSink;

namespace {

struct QuickTones final : ToneSink {
    void Tone(int, int) override { std::this_thread::sleep_for(std::chrono::microseconds(50)); }
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void CheckLoad(const std::string& text) {
    QuickTones tones;
    CTapefile tape(tones, 0);
    std::istringstream in(text);
    const CTapefile::LoadResult r = tape.LoadLines(in);
    const std::vector<std::string> lines = tape.List.Lines();
    FUZZ_CHECK(r.Opened && r.LinesAdded == int(lines.size()), "lines counted otherwise");
    // The lines reported as checksum errors are loaded lines, in file order, marked as such (a file
    // may hold the mark itself on a line whose checksum is right).
    std::size_t errors = 0;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.size() >= 7 && line[0] == ':', line);
        if (errors < r.ChecksumErrors.size() && r.ChecksumErrors[errors] == line) ++errors;
    }
    for (const std::string& line : r.ChecksumErrors)
        FUZZ_CHECK(line.size() >= 15 && line.compare(line.size() - 15, 15, " Checksum ERROR") == 0, line);
    FUZZ_CHECK(errors == r.ChecksumErrors.size(), "checksum errors reported otherwise");

    std::ostringstream saved;
    tape.SaveLines(saved);
    CTapefile again(tones, 0);
    std::istringstream back(saved.str());
    again.LoadLines(back);
    const std::vector<std::string> reloaded = again.List.Lines();
    // A saved line longer than Load reads (a long line marked as a checksum error) ends the reading.
    for (const std::string& line : lines)
        if (line.size() + 2 > std::size_t(CTapefile::kMaxLoadLine)) return;
    FUZZ_CHECK(reloaded.size() == lines.size(),
               "a saved tape loads back to another number of lines:\n" + saved.str());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The checksum covers hex digit pairs up to a blank: a line without blanks and with whole
        // pairs is saved with a checksum that Load accepts, so it comes back as it was.
        const std::string& line = lines[i];
        bool whole = (line.size() - 1) % 2 == 0;
        for (char c : line) whole = whole && !IsBlank(c);
        if (whole) FUZZ_CHECK(reloaded[i] == line, "saved and loaded: " + line + " -> " + reloaded[i]);
    }
}

void CheckStream(const std::uint8_t* data, std::size_t size) {
    QuickTones tones;
    CTapefile tape(tones, 0);
    std::size_t i = 0;
    while (i < size) {
        // One stream: start, end, the bytes from start to end, the checksum.
        const int linesBefore = tape.List.Count();
        std::vector<std::uint8_t> stream;
        for (; i < size && stream.size() < 4; ++i) {
            stream.push_back(data[i]);
            tape.WriteTapeByte(data[i]);
        }
        if (stream.size() < 4) break;
        const int start = stream[0] << 8 | stream[1], end = stream[2] << 8 | stream[3];
        const std::size_t total = end >= start ? std::size_t(end - start + 1) + 1 : 1;
        std::vector<std::uint8_t> bytes;
        for (; i < size && bytes.size() < total; ++i) {
            bytes.push_back(data[i]);
            tape.WriteTapeByte(data[i]);
        }
        for (const std::string& line : tape.List.Lines()) {
            FUZZ_CHECK(line.size() >= 11 && line[0] == ':' && line.size() % 2 == 1, "not a record: " + line);
            for (std::size_t k = 1; k < line.size(); ++k) FUZZ_CHECK(fuzz::HexDigit(line[k]) >= 0, line);
        }
        if (bytes.size() < total) break;  // cut short
        FUZZ_CHECK(tape.ByteCounter() == 0, "a complete stream leaves the recorder waiting");
        if (end < start) continue;

        // The stream's lines, saved, read back through the Intel HEX reader.
        std::ostringstream saved;
        tape.SaveLines(saved);
        std::istringstream all(saved.str());
        std::string ownLines, line;
        for (int n = 0; std::getline(all, line); ++n)
            if (n >= linesBefore) ownLines += line + "\n";
        std::istringstream in(ownLines);
        std::vector<HexRecord> records;
        try {
            records = ParseIntelHex(in);
        } catch (const std::exception& e) {
            FUZZ_CHECK(false,
                       std::string("a recorded stream does not read back: ") + e.what() + "\n" + ownLines);
        }
        std::vector<std::uint8_t> data16;
        for (const HexRecord& r : records) {
            FUZZ_CHECK(r.Address == std::uint16_t(start + int(data16.size())),
                       "record address " + fuzz::Hex(r.Address));
            data16.insert(data16.end(), r.Data.begin(), r.Data.end());
        }
        bytes.pop_back();  // the stream's checksum byte
        FUZZ_CHECK(data16 == bytes, "a recorded stream reads back as other bytes:\n" + ownLines);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536) return -1;
    if (data[0] & 1)
        CheckLoad(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    else
        CheckStream(data + 1, size - 1);
    return 0;
}
