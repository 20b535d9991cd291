// CTapefile: the board's cassette recorder.
//
// The serial decoder of the board hands each tape byte to WriteTapeByte on the CPU thread. The
// recorder turns the monitor's stream (start high, start low, end high, end low, the bytes, a checksum)
// into Intel HEX record lines in its list `List`, and sounds the tape tones on its beep thread while a
// stream is being recorded. The user-interface thread loads and saves the lines and clears them, and
// says whether the recorder is shown; a stream's first byte while it is not raises the show request.
//
//     SilentToneSink tones;
//     CTapefile tape(tones);
//     for (uint8_t b : {0x80, 0x00, 0x80, 0x01, 0x3E, 0x05, 0xBC}) tape.WriteTapeByte(b);
//     tape.List.Lines();   // {":028000013E05BC"}, saved as ":028000013E05BC7E"
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fileio/read.h"
#include "fileio/write.h"
#include "tliste.h"
#include "tonesink.h"

namespace kestrel {

class CTapefile {
  public:
    static constexpr int kToneMs = 20;
    static constexpr int kMarkHz = 1200;   // beep word bit 15 set
    static constexpr int kSpaceHz = 1500;  // bit 15 clear
    static constexpr int kMaxLoadLine = 511;

    // tones: the device the beep thread plays on (must outlive the recorder). byteDelayMs: the pause
    // after each recorded byte, so that a recording grows visibly (0 for the command line and tests).
    // beepEnded: called on the beep thread as the last thing it does (the destructor ends and joins it).
    explicit CTapefile(ToneSink& tones, int byteDelayMs = 1, std::function<void()> beepEnded = {});
    CTapefile(const CTapefile&) = delete;
    CTapefile& operator=(const CTapefile&) = delete;
    virtual ~CTapefile();  // ends and joins the beep thread

    // One byte of the tape stream, on the CPU thread.
    virtual void WriteTapeByte(uint8_t b);

    // Pause the beep thread, end any stream in progress (the next byte is a start address), empty the list.
    void ClearTape();

    // Whether the recorder is shown, so that the CPU thread knows whether to raise the show request:
    // the first byte of a stream calls it (on the CPU thread) while the recorder is not shown.
    void SetShown(bool shown) { shown_.store(shown); }
    bool IsShown() const { return shown_.load(); }
    void SetShowRequest(std::function<void()> request);

    struct LoadResult {
        bool Opened = false;
        std::string Reason;  // why the file could not be read, when not Opened
        int LinesAdded = 0;
        std::vector<std::string> ChecksumErrors;  // the lines marked " Checksum ERROR", in file order
    };
    // Load: appends the record lines of a text (lines of at most 511 characters; a longer one ends the
    // reading), each without its checksum, marked " Checksum ERROR" when that does not match.
    LoadResult LoadLines(std::istream& in);
    // The same for the file at path, read through files (the disk: fileio::DiskReader). A file that
    // cannot be read (missing, a folder, a FIFO, ...) adds nothing and gives the reason.
    LoadResult LoadFile(const fileio::Reader& files, const std::string& path);

    // Save: every line, with its checksum appended when it is a record, and one line feed.
    void SaveLines(std::ostream& out) const;
    // Why a save failed: the file could not be opened (for a regular file: its temporary file beside
    // it could not be created; Opened false), or writing or renaming it failed.
    struct SaveError {
        bool Opened = false;
        std::string Path;
        std::string Reason;  // the system's reason
        // The diagnostic for the debug output: "File could not be opened: PATH: REASON" (or "written").
        std::string Text() const;
    };
    // Writes the lines to the file at path through files (the disk: fileio::DiskWriter), whole or not
    // at all.
    std::optional<SaveError> SaveFile(fileio::Writer& files, const std::string& path) const;

    CTListe List;

    // Recorder state, for the front ends and tests.
    int ByteCounter() const;
    uint16_t StartAddress() const;
    uint16_t EndAddress() const;
    bool BeepRunning() const;
    uint16_t BeepWord() const { return beepBits_.load(); }

  private:
    void TapeBeepProc();
    void ResumeBeep();
    void SuspendBeep();

    ToneSink& tones_;
    const int byteDelayMs_;
    std::function<void()> beepEnded_;
    std::atomic<bool> shown_{false};

    mutable std::mutex recorderMutex_;  // the stream state below
    uint16_t start_ = 0;
    uint16_t end_ = 0;
    int counter_ = 0;       // bytes of the current stream received, 0 when idle
    int currentLine_ = -1;  // index of the line being built, -1 when none
    std::function<void()> showRequest_;

    std::atomic<uint16_t> beepBits_{0};  // the beep word: bit 15 chooses the next tone
    mutable std::mutex beepMutex_;
    std::condition_variable beepSignal_;
    bool beepOn_ = false;
    bool beepEnd_ = false;
    std::thread beepThread_;  // last member: starts when everything above exists
};

}  // namespace kestrel
