// CTapefile: recording the tape stream into record lines, the beep thread, and the Load and Save rules.
#include "tapefile.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "intelhex.h"

namespace kestrel {

namespace {

std::string Hex2(unsigned value) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%2.2X", value & 0xFF);
    return digits;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string StripBlanks(const std::string& line) {
    size_t first = 0, last = line.size();
    while (first < last && IsBlank(line[first])) ++first;
    while (last > first && IsBlank(line[last - 1])) --last;
    return line.substr(first, last - first);
}

}  // namespace

CTapefile::CTapefile(ToneSink& tones, int byteDelayMs, std::function<void()> beepEnded)
    : tones_(tones),
      byteDelayMs_(byteDelayMs),
      beepEnded_(std::move(beepEnded)),
      beepThread_([this] { TapeBeepProc(); }) {}

CTapefile::~CTapefile() {
    {
        std::lock_guard lock(beepMutex_);
        beepEnd_ = true;
    }
    beepSignal_.notify_all();
    beepThread_.join();
}

void CTapefile::SetShowRequest(std::function<void()> request) {
    std::lock_guard lock(recorderMutex_);
    showRequest_ = std::move(request);
}

// The stream: start address (high, low), end address (high, low), the bytes from start to end, and
// the two's complement of the sum of all of them. Data records carry 16 bytes with type 00; the record
// that holds the last data bytes (fewer than 16) has type 01 and takes the stream's checksum byte too;
// when the block is a multiple of 16 long, a record of length 00 at end + 1 holds only that byte.
void CTapefile::WriteTapeByte(uint8_t b) {
    beepBits_.fetch_or(b);
    std::function<void()> requestShow;
    bool grewLine = false;
    {
        std::lock_guard lock(recorderMutex_);
        const int k = counter_;
        if (k == 0) {
            if (!shown_.load()) requestShow = showRequest_;
            ResumeBeep();
            start_ = uint16_t(b << 8);
            currentLine_ = -1;
        } else if (k == 1) {
            start_ = uint16_t(start_ + b);
        } else if (k == 2) {
            end_ = uint16_t(b << 8);
        } else if (k == 3) {
            end_ = uint16_t(end_ + b);
        } else {
            const int i = k - 4;
            if (i % 16 == 0) {
                // Data bytes left including this one; as an unsigned number, so that an end below the
                // start makes a full-length header (that stream ends after this byte).
                uint32_t left = uint32_t(int(end_) - int(start_) + 1 - i);
                uint32_t length = left < 16 ? left : 16;
                unsigned type = left < 16 ? 1 : 0;
                char header[16];
                std::snprintf(header, sizeof header, "%2.2X%4.4X%2.2X", unsigned(length),
                              unsigned((start_ + i) & 0xFFFF), type);
                // The new line goes in whole with its first byte: the list never shows a bare ":".
                currentLine_ = List.AddLine(":" + std::string(header) + Hex2(b));
            } else {
                currentLine_ = List.AppendToLine(currentLine_, Hex2(b));
            }
            grewLine = true;
        }
        // Complete after the checksum byte; a stream whose end lies below its start ends after its
        // first data byte (the header alone never completes a stream).
        counter_ = k + 1;
        if (counter_ > 4 && counter_ > int(end_) - int(start_) + 5) {
            SuspendBeep();
            counter_ = 0;
        }
    }
    if (requestShow) requestShow();
    if (grewLine && byteDelayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(byteDelayMs_));
}

void CTapefile::ClearTape() {
    std::lock_guard lock(recorderMutex_);
    SuspendBeep();
    counter_ = 0;
    List.Clear();
}

CTapefile::LoadResult CTapefile::LoadLines(std::istream& in) {
    LoadResult result;
    result.Opened = true;
    std::string raw;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.size() > size_t(kMaxLoadLine)) break;
        std::string line = StripBlanks(raw);
        if (line.size() < 9 || line[0] != ':') continue;
        uint8_t check = RecordChecksum(line, 1);
        line.resize(line.size() - 2);
        if (check != 0) {
            line += " Checksum ERROR";
            result.ChecksumErrors.push_back(line);
        }
        List.AddLine(line);
        ++result.LinesAdded;
    }
    return result;
}

CTapefile::LoadResult CTapefile::LoadFile(const fileio::Reader& files, const std::string& path) {
    fileio::ReadResult file = files.Read(path);
    if (!file) {
        LoadResult refused;
        refused.Reason = std::move(file.Reason);
        return refused;
    }
    std::istringstream in(std::move(file.Text));
    return LoadLines(in);
}

void CTapefile::SaveLines(std::ostream& out) const {
    for (const std::string& line : List.Lines()) {
        out << line;
        if (!line.empty() && line[0] == ':') out << Hex2(RecordChecksum(line, 1));
        out << '\n';
    }
}

std::string CTapefile::SaveError::Text() const {
    return std::string(Opened ? "File could not be written: " : "File could not be opened: ") + Path + ": " +
           Reason;
}

std::optional<CTapefile::SaveError> CTapefile::SaveFile(fileio::Writer& files,
                                                        const std::string& path) const {
    std::ostringstream text;
    SaveLines(text);
    const fileio::WriteResult written = files.Write(path, text.str());
    if (written) return std::nullopt;
    return SaveError{written.Stage != fileio::WriteStage::Open, path, written.Reason};
}

int CTapefile::ByteCounter() const {
    std::lock_guard lock(recorderMutex_);
    return counter_;
}

uint16_t CTapefile::StartAddress() const {
    std::lock_guard lock(recorderMutex_);
    return start_;
}

uint16_t CTapefile::EndAddress() const {
    std::lock_guard lock(recorderMutex_);
    return end_;
}

bool CTapefile::BeepRunning() const {
    std::lock_guard lock(beepMutex_);
    return beepOn_;
}

// Resuming a running beep thread or pausing a paused one changes nothing.
void CTapefile::ResumeBeep() {
    {
        std::lock_guard lock(beepMutex_);
        beepOn_ = true;
    }
    beepSignal_.notify_all();
}

void CTapefile::SuspendBeep() {
    std::lock_guard lock(beepMutex_);
    beepOn_ = false;
}

// While running: a 20 ms tone, 1200 Hz when bit 15 of the beep word is set, else 1500 Hz, then the word
// moves up one bit. The recorder ORs every tape byte into the word's low byte.
void CTapefile::TapeBeepProc() {
    {
        std::unique_lock lock(beepMutex_);
        for (;;) {
            beepSignal_.wait(lock, [this] { return beepOn_ || beepEnd_; });
            if (beepEnd_) break;
            lock.unlock();
            uint16_t word = beepBits_.load();
            tones_.Tone((word & 0x8000) ? kMarkHz : kSpaceHz, kToneMs);
            while (!beepBits_.compare_exchange_weak(word, uint16_t(word << 1))) {
            }
            lock.lock();
        }
    }
    if (beepEnded_) beepEnded_();
}

}  // namespace kestrel
