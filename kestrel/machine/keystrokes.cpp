// KeyStrokes: a person's presses held and spaced in instructions of the board.
#include "keystrokes.h"

namespace kestrel {

// Every earlier stroke is let go first, so only the newest stroke can be open. When 64 strokes
// already wait, the press is dropped and 0 is returned. Numbers start at 1, so 0 never names a
// stroke.
uint64_t KeyStrokes::Press(char key, uint64_t holdSteps) {
    ReleaseAll();
    if (waiting_.size() >= kMaxWaiting) return 0;
    const uint64_t number = nextNumber_++;
    waiting_.push_back({number, key, false, holdSteps});
    return number;
}

void KeyStrokes::Release(uint64_t stroke) {
    for (Stroke& s : waiting_)
        if (s.Number == stroke) s.Released = true;
}

void KeyStrokes::ReleaseAll() {
    for (Stroke& s : waiting_) s.Released = true;
}

void KeyStrokes::Clear() {
    waiting_.clear();
    firstDown_ = false;
    anyUp_ = false;
}

// Pops each released stroke whose hold has run out, in order, and starts the next one once every
// key has been up for the gap. Example with hold 20000: a click at 0 is down from 0;
// Advance(20000) pops it, up since 20000, so the next stroke goes down at 40000.
char KeyStrokes::Advance(uint64_t now) {
    while (!waiting_.empty()) {
        if (!firstDown_) {
            // The unsigned subtraction holds because `now` never goes back, so `now` is never
            // below `upSince_`.
            if (anyUp_ && now - upSince_ < gapSteps_) return 0;  // every key up for the gap first
            firstDown_ = true;
            downSince_ = now;
        }
        const Stroke& first = waiting_.front();
        if (!first.Released || now - downSince_ < first.HoldSteps) return first.Key;
        // The gap after a stroke equals that stroke's own hold, so a stroke pressed with a longer
        // hold is also followed by a longer pause.
        gapSteps_ = first.HoldSteps;
        waiting_.pop_front();
        firstDown_ = false;
        anyUp_ = true;
        upSince_ = now;
    }
    return 0;
}

uint64_t KeyStrokes::DueAt() const {
    if (waiting_.empty()) return kNever;
    // Before any stroke has gone up, the waiting stroke is due at once (0). Otherwise it is due
    // when the gap after the last stroke ends.
    if (!firstDown_) return anyUp_ ? upSince_ + gapSteps_ : 0;
    return waiting_.front().Released ? downSince_ + waiting_.front().HoldSteps : kNever;
}

// Drops every released stroke at once. A stroke that was down and is gone starts the up-gap from
// `now`. A surviving stroke keeps its down time only if it is the same stroke that was already
// down; otherwise it counts as down from `now`.
char KeyStrokes::Settle(uint64_t now) {
    const bool wasDown = firstDown_;
    const uint64_t downNumber = wasDown ? waiting_.front().Number : 0;
    const uint64_t downHold = wasDown ? waiting_.front().HoldSteps : 0;
    std::erase_if(waiting_, [](const Stroke& s) { return s.Released; });
    if (waiting_.empty()) {
        if (wasDown) {
            anyUp_ = true;
            upSince_ = now;
            gapSteps_ = downHold;
        }
        firstDown_ = false;
        return 0;
    }
    // The one stroke still held: down all along, or from now.
    if (!(wasDown && waiting_.front().Number == downNumber)) {
        if (wasDown) {
            anyUp_ = true;
            upSince_ = now;
            gapSteps_ = downHold;
        }
        downSince_ = now;
    }
    firstDown_ = true;
    return waiting_.front().Key;
}

}  // namespace kestrel
