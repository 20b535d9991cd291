// KeyStrokes: a person's presses held and spaced in instructions of the board.
#include "keystrokes.h"

uint64_t KeyStrokes::Press(char key) {
    ReleaseAll();
    if (Waiting.size() >= kMaxWaiting) return 0;
    const uint64_t number = NextNumber++;
    Waiting.push_back({number, key, false});
    return number;
}

void KeyStrokes::Release(uint64_t stroke) {
    for (Stroke& s : Waiting)
        if (s.Number == stroke) s.Released = true;
}

void KeyStrokes::ReleaseAll() {
    for (Stroke& s : Waiting) s.Released = true;
}

void KeyStrokes::Clear() {
    Waiting.clear();
    FirstDown = false;
    AnyUp = false;
}

char KeyStrokes::Advance(uint64_t now) {
    while (!Waiting.empty()) {
        if (!FirstDown) {
            if (AnyUp && now - UpSince < HoldSteps) return 0;  // every key up for the gap first
            FirstDown = true;
            DownSince = now;
        }
        const Stroke& first = Waiting.front();
        if (!first.Released || now - DownSince < HoldSteps) return first.Key;
        Waiting.pop_front();
        FirstDown = false;
        AnyUp = true;
        UpSince = now;
    }
    return 0;
}

uint64_t KeyStrokes::DueAt() const {
    if (Waiting.empty()) return kNever;
    if (!FirstDown) return AnyUp ? UpSince + HoldSteps : 0;
    return Waiting.front().Released ? DownSince + HoldSteps : kNever;
}

char KeyStrokes::Settle(uint64_t now) {
    const bool wasDown = FirstDown;
    const uint64_t downNumber = wasDown ? Waiting.front().Number : 0;
    std::erase_if(Waiting, [](const Stroke& s) { return s.Released; });
    if (Waiting.empty()) {
        if (wasDown) {
            AnyUp = true;
            UpSince = now;
        }
        FirstDown = false;
        return 0;
    }
    // The one stroke still held: down all along, or from now.
    if (!(wasDown && Waiting.front().Number == downNumber)) {
        if (wasDown) {
            AnyUp = true;
            UpSince = now;
        }
        DownSince = now;
    }
    FirstDown = true;
    return Waiting.front().Key;
}
