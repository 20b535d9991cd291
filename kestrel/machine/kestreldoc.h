// CKestrelDoc: the simulated training board.
//
// The board is a z80 core with 768 bytes of monitor ROM at 0000-02FF, 256 bytes of EEPROM at
// 0300-03FF and 1 KB of RAM at 8000-83FF (address bits 10-14 are not decoded, so each area repeats
// every 1 KB), an 8255-style parallel interface at ports F8-FB with a 25-key keypad matrix and the
// serial tape output, the LED display fed from 83F8-83FF, and the cassette recorder (`Tapefile`).
//
// Threads. With a CPU thread (the default) the core runs `run` on its own thread, created paused;
// StartStop() starts and stops it between instructions. The user-interface thread presses keys
// (SetKey, PressKey) and reads memory (ReadMemory); memory cells, key rows and the running flag are
// relaxed atomics. A person's strokes (PressKey) are kept under a lock that the CPU thread takes only
// when one of them is due. Without a CPU thread (the command line, deterministic tests) the caller steps
// the core itself with Step(). Destruction ends and joins the CPU thread, then the recorder's beep
// thread, before anything they use goes away.
//
//     CKestrelDoc board({.MonitorImage = MonitorRom()});
//     board.StartStop();           // Running: the monitor starts at 0000
//     board.SetKey('8');           // held until the next SetKey
//     board.SetKey(0);             // released
//     auto five = board.PressKey('5');
//     board.ReleaseKey(five);      // a click: down for at least KeyHoldSteps instructions
//     board.ReadMemory(0x83F8);    // leftmost LED digit
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>

#include "keystrokes.h"
#include "tapefile.h"
#include "tonesink.h"
#include "z80cpu/z80.h"

namespace kestrel {

class Debugger;

// Instructions a key is held down and then up, at least: enough for the monitor's 32 scans in a row
// (about 1300 instructions) with room to spare. kestrel-cli's --key-steps defaults to it too.
constexpr uint64_t kKeyHoldSteps = 20000;

struct KestrelSettings {
    std::span<const uint8_t> MonitorImage;  // copied to 0000-02FF (at most 768 bytes; the rest is 0)
    bool CpuThread = true;                  // false: the caller steps the core
    bool LowestPriority = true;             // the CPU thread yields to everything else on the host
    uint32_t ClockHz = 0;                   // 0: unthrottled
    ToneSink* Tones = nullptr;              // the tape tones; null: silent
    int TapeByteDelayMs = 1;                // pause after each recorded byte
    uint64_t KeyHoldSteps = kKeyHoldSteps;  // a person's stroke: instructions down, then up (PressKey)
    // Called on each of the board's threads as the last thing it does: "cpu" (the CPU thread, when run
    // has returned) and "beep" (the recorder's beep thread). The board's destruction waits for both.
    std::function<void(std::string_view thread)> ThreadEnded = {};
};

class CKestrelDoc : public z80cpu::z80 {
    SilentToneSink silence_;  // the tone device when none is given; outlives Tapefile's beep thread

  public:
    static constexpr uint16_t kRomSize = 0x300;
    static constexpr uint16_t kEepromSize = 0x100;
    static constexpr uint16_t kRamSize = 0x400;
    static constexpr uint16_t kEepromStart = 0x0300;
    static constexpr uint16_t kRamStart = 0x8000;
    static constexpr uint16_t kDisplay = 0x83F8;  // eight digit bytes, leftmost first

    enum class CpuState { Stopped, Running, Ended };

    explicit CKestrelDoc(const KestrelSettings& settings = {});
    ~CKestrelDoc() override;

    // Memory and I/O slots of the core.
    // Address bits 10-14 are not decoded: 0000-03FF (ROM, then EEPROM from 0300) repeats every 1 KB up
    // to 7FFF, and RAM repeats every 1 KB from 8000 to FFFF.
    uint8_t* mem_cell(uint16_t address) final {
        return &memory_[(address & 0x03FF) | ((address >> 5) & 0x0400)];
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
    // any other character releases every key. At once, for as long as the caller says (the command
    // line's --keys counts the instructions itself). Ends a person's strokes.
    void SetKey(char key);

    // A person's keys (and KeyTyping's). While the CPU runs, each stroke is down for at least KeyHoldSteps
    // executed instructions (or the hold given with the press) and is followed by as many with every key up,
    // so the monitor sees every press once however short the click, at any clock rate; strokes typed faster
    // wait in order, and a new press lets go of a stroke still held. While the CPU is stopped (or has
    // ended) a key is down exactly while it is held, as on a board whose CPU is halted: a stroke let go
    // is over at once, and stopping the CPU ends the strokes already let go. Q is RESET, at once, and
    // ends every stroke; any other character that is no key lets go of every stroke.
    // PressKey returns the stroke's number for ReleaseKey (0 for none); the key goes down on the board
    // at the next keypad scan.
    uint64_t PressKey(char key) { return PressKey(key, strokes_.HoldSteps()); }
    uint64_t PressKey(char key, uint64_t holdSteps);
    void ReleaseKey(uint64_t stroke);
    bool KeyStrokesIdle();  // no stroke down or waiting

    // Through the map, from any thread; the debugger's step-back history takes it as a change from outside.
    void WriteMemory(uint16_t address, uint8_t value);

    // Whether an address is writable memory at its own address, where a program is kept: RAM
    // (8000-83FF) or EEPROM (0300-03FF). Not the ROM, and not the mirrors of any area (the CPU still
    // writes through every cell, see mem_cell).
    static constexpr bool IsWritableMemory(uint16_t address) {
        return (address >= kEepromStart && address < kEepromStart + kEepromSize) ||
               (address >= kRamStart && address < kRamStart + kRamSize);
    }

    // Starts the CPU when it is stopped, stops it when it runs (between instructions), and inverts the
    // running flag. Stopping settles the person's strokes (see PressKey).
    void StartStop();
    CpuState State() const;
    bool IsRunning() const { return running_.load(std::memory_order_relaxed); }  // the LED digits are lit

    uint8_t KeyRow(int row) const { return keyRows_[row].load(std::memory_order_relaxed); }

    CTapefile Tapefile;

    // The board's debugger (debugger.h): breakpoints, stepping, registers, step back.
    Debugger& Debug() { return *debugger_; }
    bool HasCpuThread() const { return hasCpuThread_; }

    // The CPU thread's body: ends with -1 without a document, else 0 when run has returned.
    static int CpuThreadProc(CKestrelDoc* doc);

  protected:
    // The debugger's hooks (debugger.cpp), called on the core's thread when it has switched them on.
    int nextstep() final;
    int busack() final;
    void MemoryWriting(uint16_t address) final;
    bool BreakFetch(uint16_t address) final;
    void WatchWrite(uint16_t address) final;
    uint64_t InstructionsDue() final;

  private:
    friend class Debugger;
    uint8_t LivePortIn(uint16_t port);
    uint8_t DebugPortIn(uint16_t port);  // debugger.cpp: recorded, or replayed from the record
    void StartHeld();                    // the board runs, its CPU held by the debugger
    void TapeBit(int bit);
    void WriteKeyRows(char key);  // key down (0: none); with keyMutex_ held
    void StrokesChanged();        // with keyMutex_ held
    void ApplyStrokes();          // on the core's thread, at a keypad read
    bool HoldsStrokes() const { return State() == CpuState::Running; }

    // ROM (0000-02FF), EEPROM (0300-03FF) and RAM (8000-83FF) in one array, in that order, so that the
    // map is a mask and a shift: cell index = address bits 0-9, plus 400 when address bit 15 is set.
    static constexpr uint16_t kRomBase = 0x000;
    static constexpr uint16_t kEepromBase = 0x300;
    static constexpr uint16_t kRamBase = 0x400;
    uint8_t memory_[kRomSize + kEepromSize + kRamSize];

    int portCLatch_ = 0;  // last value written to port FA AND 70: the keypad row selects (CPU thread)
    std::atomic<uint8_t> keyRows_[3];

    // A person's strokes. keyDue_ is the instruction count from which a keypad read must advance them:
    // the core's thread reads it without the lock, and takes the lock only then.
    std::mutex keyMutex_;
    KeyStrokes strokes_;
    std::atomic<uint64_t> keyDue_{KeyStrokes::kNever};

    uint32_t tapeBitBuffer_ = 0;  // serial decoder (CPU thread)
    int tapeBitCount_ = 0;

    std::atomic<bool> running_{false};
    std::atomic<bool> cpuEnded_{false};
    const bool lowestPriority_;
    const bool hasCpuThread_;
    std::function<void(std::string_view)> threadEnded_;
    // What the debugger does with the ports (core's thread): nothing, record the keypad bytes read, or
    // replay them with the outputs held.
    enum class PortMode : uint8_t { Live, Record, Replay };
    PortMode portMode_ = PortMode::Live;
    std::atomic<uint64_t> outsideWrites_{0};  // WriteMemory calls: the debugger's history marks them

    std::unique_ptr<Debugger> debugger_;  // made before the CPU thread starts, kept until it has ended
    std::thread cpuThread_;
};

}  // namespace kestrel
