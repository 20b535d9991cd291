// CKestrelDoc: the simulated training board without its windows.
//
// The board is a z80 core with 768 bytes of monitor ROM at 0000-02FF, 256 bytes of EEPROM at
// 0300-03FF and 1 KB of RAM at 8000-83FF (address bits 10-14 are not decoded, so each area repeats
// every 1 KB), an 8255-style parallel interface at ports F8-FB with a 25-key keypad matrix and the
// serial tape output, the LED display fed from 83F8-83FF, and the cassette recorder (`Tapefile`).
//
// Threads. With a CPU thread (the default) the core runs `run` on its own thread, created paused;
// OnCpuStartStop() starts and stops it between instructions. The user-interface thread presses keys
// (SetKey) and reads memory (ReadMemory); memory cells, key rows and the running flag are relaxed
// atomics, never locked. Without a CPU thread (the command line, deterministic tests) the caller steps
// the core itself with step(). Destruction ends and joins the CPU thread, then the recorder's beep
// thread, before anything they use goes away.
//
//     CKestrelDoc board({.MonitorImage = MonitorRom()});
//     board.OnCpuStartStop();      // Running: the monitor starts at 0000
//     board.SetKey('8');           // held until the next SetKey
//     board.SetKey(0);             // released
//     board.ReadMemory(0x83F8);    // leftmost LED digit
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

#include "tapefile.h"
#include "tonesink.h"
#include "z80cpu/z80.h"

// Command identifiers of the board's window.
constexpr int ID_CPU_STARTSTOP = 32773;
constexpr int ID_MEMORY_BROWSER = 32774;
constexpr int ID_TAPE_FILE = 32775;

struct KestrelSettings {
    std::span<const uint8_t> MonitorImage;  // copied to 0000-02FF (at most 768 bytes; the rest is 0)
    bool CpuThread = true;                  // false: the caller steps the core
    bool LowestPriority = true;             // the CPU thread yields to everything else on the host
    uint32_t ClockHz = 0;                   // 0: unthrottled
    ToneSink* Tones = nullptr;              // the tape tones; null: silent
    int TapeByteDelayMs = 1;                // pause after each recorded byte
};

class CKestrelDoc : public z80 {
    SilentToneSink Silence;  // the tone device when none is given; outlives Tapefile's beep thread

  public:
    static constexpr uint16_t kRomSize = 0x300;
    static constexpr uint16_t kEepromSize = 0x100;
    static constexpr uint16_t kRamSize = 0x400;
    static constexpr uint16_t kDisplay = 0x83F8;  // eight digit bytes, leftmost first

    enum class CpuState { Stopped, Running, Ended };

    explicit CKestrelDoc(const KestrelSettings& settings = {});
    ~CKestrelDoc() override;

    // Memory and I/O slots of the core.
    // Address bits 10-14 are not decoded: 0000-03FF (ROM, then EEPROM from 0300) repeats every 1 KB up
    // to 7FFF, and RAM repeats every 1 KB from 8000 to FFFF.
    uint8_t* mem_cell(uint16_t address) final {
        return &Memory[(address & 0x03FF) | ((address >> 5) & 0x0400)];
    }
    uint8_t port_in(uint8_t port) final { return PortIn(port); }
    void port_out(uint8_t port, uint8_t value) final { PortOut(port, value); }
    uint8_t aux_byte() final { return 0; }
    uint8_t aux_byte_arg(uint32_t) final { return 0; }

    // The board's own operations.
    virtual uint8_t ReadMemory(uint16_t address);
    virtual void PortOut(uint16_t port, uint8_t value);
    virtual uint8_t PortIn(uint16_t port);
    // Presses a key (0-9, A-F, R X @ - + W S L, upper or lower case) and releases any other; Q is RESET;
    // any other character releases every key.
    void SetKey(char key);

    void WriteMemory(uint16_t address, uint8_t value);  // through the map, from any thread

    // Command ID_CPU_STARTSTOP and its update rule (checked while running).
    void OnCpuStartStop();
    bool IsCpuStartStopChecked() const { return Running.load(std::memory_order_relaxed); }
    CpuState State() const;
    // Command ID_TAPE_FILE: show the recorder's window; enabled only while it is hidden. The recorder's
    // show request (Tapefile.SetShowRequest) is where a window posts this command from the CPU thread.
    void OnTapeFile() { Tapefile.Show(); }
    bool IsTapeFileEnabled() const { return !Tapefile.IsVisible(); }
    bool IsRunning() const { return Running.load(std::memory_order_relaxed); }  // the LED digits are lit

    uint8_t KeyRow(int row) const { return KeyRows[row].load(std::memory_order_relaxed); }

    CTapefile Tapefile;

    // The CPU thread's body: ends with -1 without a document, else 0 when run has returned.
    static int CpuThreadProc(CKestrelDoc* doc);

  private:
    void TapeBit(int bit);

    // ROM (0000-02FF), EEPROM (0300-03FF) and RAM (8000-83FF) in one array, in that order, so that the
    // map is a mask and a shift: cell index = address bits 0-9, plus 400 when address bit 15 is set.
    static constexpr uint16_t kRomBase = 0x000;
    static constexpr uint16_t kEepromBase = 0x300;
    static constexpr uint16_t kRamBase = 0x400;
    uint8_t Memory[kRomSize + kEepromSize + kRamSize];

    int PortCLatch = 0;  // last value written to port FA AND 70: the keypad row selects (CPU thread)
    std::atomic<uint8_t> KeyRows[3];
    uint32_t TapeBitBuffer = 0;  // serial decoder (CPU thread)
    int TapeBitCount = 0;

    std::atomic<bool> Running{false};
    std::atomic<bool> CpuEnded{false};
    const bool LowestPriority;
    std::thread CpuThread;
};
