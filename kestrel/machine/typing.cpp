// KeyTyping: keys through the board's keypad, held and spaced in executed instructions; the check that
// a program lands in writable memory.
#include "typing.h"

#include <cctype>
#include <cstdio>

namespace kestrel {

std::string UnwritableByte::Reason() const {
    char text[80];
    std::snprintf(text, sizeof text, "address %04X is neither in RAM (8000-83FF) nor in EEPROM (0300-03FF)",
                  unsigned(Address));
    return text;
}

std::optional<UnwritableByte> FirstUnwritableByte(const std::vector<HexRecord>& records) {
    for (const HexRecord& r : records)
        for (size_t i = 0; i < r.Data.size(); ++i) {
            const auto address = uint16_t(r.Address + i);  // the monitor's address wraps after FFFF
            if (!CKestrelDoc::IsWritableMemory(address)) return UnwritableByte{address, r.Line};
        }
    return std::nullopt;
}

KeyTyping::KeyTyping(CKestrelDoc& board, uint64_t holdSteps) : board_(board), holdSteps_(holdSteps) {}

void KeyTyping::Type(std::string_view keys) {
    if (!typing_) {
        keys_.clear();
        next_ = typed_ = 0;
    }
    keys_ += keys;
    typing_ = typing_ || !keys.empty();
}

uint64_t KeyTyping::Advance() {
    const uint64_t now = board_.Instructions();
    while (typing_) {
        if (down_) {
            if (now - phaseStart_ < holdSteps_) return phaseStart_ + holdSteps_;
            board_.ReleaseKey(stroke_);
            down_ = false;
            ++typed_;
            spacing_ = true;
            phaseStart_ = now;
        }
        if (spacing_ && now - phaseStart_ < holdSteps_) return phaseStart_ + holdSteps_;
        // A stroke of the board's still going (a person's, or the last key's held on by the running
        // board for its hold) is let through first: one key is down at a time, and the typing is over
        // only when the board's strokes are.
        if (!board_.KeyStrokesIdle()) return now + 1;
        if (next_ == keys_.size()) {
            typing_ = false;
            break;
        }
        const char key = keys_[next_++];
        stroke_ = board_.PressKey(key, holdSteps_);
        phaseStart_ = now;
        // RESET acts at the press and releases every key: nothing to hold, only the spacing.
        down_ = std::toupper(static_cast<unsigned char>(key)) != 'Q';
        spacing_ = !down_;
        if (!down_) ++typed_;
    }
    return kDone;
}

void KeyTyping::Cancel() {
    keys_.clear();
    next_ = typed_ = 0;
    typing_ = down_ = false;
    board_.SetKey(0);
}

}  // namespace kestrel
