// KeyStrokes: the keypad presses of a person at the board in the board's own time, counted in executed
// instructions.
//
// The monitor takes a press only when it has seen the key down for 32 scans in a row and then every key
// up for 32 scans (about 1300 instructions each), so a click that comes and goes within a millisecond is
// lost at 2 MHz, and a key pressed while another is still down runs into it. Here every stroke is down
// for at least its hold (`holdSteps`, or the hold given with the press) and is followed by as many
// instructions with every key up before the next stroke goes down; strokes typed faster than that wait
// in order. A new press lets go of a stroke still held (the board has one key down at a time), so only
// the newest stroke can be open.
//
// Pure logic without threads or clocks: the board drives it with its instruction count.
//
//     KeyStrokes keys(20000);
//     uint64_t five = keys.Press('5');
//     keys.Release(five);        // a click: down at once, up again after 20000 instructions
//     keys.Advance(0);           // '5'
//     keys.Advance(20000);       // 0: up, and the next stroke may go down at 40000
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>

namespace kestrel {

class KeyStrokes {
  public:
    static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    static constexpr size_t kMaxWaiting = 64;  // a typed-ahead queue longer than this drops new presses

    explicit KeyStrokes(uint64_t holdSteps) : holdSteps_(holdSteps) {}

    // A press of a key (as the board's SetKey names it); every earlier stroke counts as let go. Returns
    // the stroke's number for Release (never 0), or 0 when the queue is full and the press is dropped.
    // The stroke is down for at least holdSteps instructions (the default hold without it) and then up
    // for as many.
    uint64_t Press(char key) { return Press(key, holdSteps_); }
    uint64_t Press(char key, uint64_t holdSteps);
    // The person let go of a stroke; a stroke already over is left alone.
    void Release(uint64_t stroke);
    void ReleaseAll();
    void Clear();

    // The key down at instruction count `now` (0: none), after every change due by then. `now` never
    // goes back.
    char Advance(uint64_t now);
    // The instruction count from which Advance changes something next; kNever while only the person can
    // change something (nothing waiting, or the key down is still held).
    uint64_t DueAt() const;
    // For a CPU that stops: the strokes let go are over at once, and a stroke still held is down from
    // `now`. Returns the key down.
    char Settle(uint64_t now);

    bool Idle() const { return waiting_.empty(); }
    uint64_t HoldSteps() const { return holdSteps_; }

  private:
    struct Stroke {
        uint64_t Number;
        char Key;
        bool Released;
        uint64_t HoldSteps;
    };

    const uint64_t holdSteps_;
    std::deque<Stroke> waiting_;  // the first one may be down
    bool firstDown_ = false;
    uint64_t downSince_ = 0;
    bool anyUp_ = false;  // a stroke has gone up: the next one waits for the gap after it
    uint64_t upSince_ = 0;
    uint64_t gapSteps_ = 0;  // the hold of the stroke that went up last: the gap after it
    uint64_t nextNumber_ = 1;
};

}  // namespace kestrel
