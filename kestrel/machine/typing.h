// Typing into the board through its monitor, as a person at the keypad does it: KeyTyping presses keys
// one after the other (the board's PressKey/ReleaseKey), each held for a number of the board's executed
// instructions and then let go for as many, and FirstUnwritableByte checks that a program's records
// land in the board's writable memory before anything is typed. kestrel-cli --type-hex and the window's
// programs share both.
//
// RESET (Q) acts at the press and holds nothing: only the spacing follows it. While the CPU runs on its
// own thread, the board keeps each stroke down for the hold from the keypad read that takes it and up
// for as long after it, and the next key waits until the board's strokes are over; when the caller
// steps a CPU that is not running (the command line), a key is down exactly from its press to its
// release, so each key takes exactly twice the hold.
//
//     KeyTyping typing(board, 20000);
//     typing.Type("8000@3EW");
//     for (uint64_t due = typing.Advance(); due != KeyTyping::kDone; due = typing.Advance())
//         while (board.Instructions() < due) board.Step();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intelhex.h"
#include "kestreldoc.h"
#include "keystrokes.h"

namespace kestrel {

// A byte of a program that the monitor would store outside the board's writable memory.
struct UnwritableByte {
    uint16_t Address = 0;  // where the monitor would store it (after FFFF comes 0000)
    int Line = 0;          // the line of its record
    // "address 02FE is neither in RAM (8000-83FF) nor in EEPROM (0300-03FF)"
    std::string Reason() const;
};

// The first byte of the records, in the order the monitor stores them (each record's bytes from its
// address up), that does not land in RAM or EEPROM (CKestrelDoc::IsWritableMemory); none when all do.
std::optional<UnwritableByte> FirstUnwritableByte(const std::vector<HexRecord>& records);

class KeyTyping {
  public:
    static constexpr uint64_t kDone = KeyStrokes::kNever;

    // holdSteps: instructions each key is down, and then up before the next.
    KeyTyping(CKestrelDoc& board, uint64_t holdSteps);
    KeyTyping(const KeyTyping&) = delete;
    KeyTyping& operator=(const KeyTyping&) = delete;

    // Keys as SetKey names them, typed after those still waiting (a new run of typing when none are).
    void Type(std::string_view keys);
    // Presses and lets go what is due at the board's instruction count. Returns the count at which the
    // next change is due (kDone once the last key is over, on the board too, and the spacing after it
    // has passed; a count one past now while the board's own strokes are still going).
    uint64_t Advance();
    bool Typing() const { return typing_; }
    size_t Count() const { return keys_.size(); }  // keys of this run
    size_t Typed() const { return typed_; }        // keys of this run that are over
    // Forgets the keys still waiting and lets go of every key on the board at once.
    void Cancel();

  private:
    CKestrelDoc& board_;
    const uint64_t holdSteps_;
    std::string keys_;
    size_t next_ = 0;   // the next key to press
    size_t typed_ = 0;  // keys over: let go, or RESET
    bool typing_ = false;
    bool down_ = false;     // keys_[next_ - 1] is held
    bool spacing_ = false;  // a key is over: the next one waits for the hold after phaseStart_
    uint64_t stroke_ = 0;   // the board's number of the key held
    uint64_t phaseStart_ = 0;
};

}  // namespace kestrel
