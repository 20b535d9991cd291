// CTListe: the locked list of record lines.
#include "tliste.h"

#include <cstdio>

#include "intelhex.h"

namespace kestrel {

// Bumps the revision while still locked, then unlocks before calling a copy of the listener. This
// lets a listener that reads the list (Lines, Count) run without blocking on this same
// non-recursive mutex. The caller's lock comes back unlocked.
void CTListe::Changed(std::unique_lock<std::mutex>& lock) {
    ++revisions_;
    auto listener = listener_;
    lock.unlock();
    if (listener) listener();
}

int CTListe::AddLine(std::string text) {
    std::unique_lock lock(mutex_);
    items_.push_back(std::move(text));
    int index = int(items_.size()) - 1;
    Changed(lock);
    return index;
}

// Erasing the old line shifts later lines down by one. With {"a","b"}, AppendToLine(0, "x") gives
// {"b","ax"} and returns 1.
int CTListe::AppendToLine(int index, std::string_view more) {
    std::unique_lock lock(mutex_);
    std::string text;
    if (index >= 0 && index < int(items_.size())) {
        text = std::move(items_[size_t(index)]);
        items_.erase(items_.begin() + index);
    }
    text += more;
    items_.push_back(std::move(text));
    int newIndex = int(items_.size()) - 1;
    Changed(lock);
    return newIndex;
}

void CTListe::Clear() {
    std::unique_lock lock(mutex_);
    items_.clear();
    Changed(lock);
}

int CTListe::Count() const {
    std::lock_guard lock(mutex_);
    return int(items_.size());
}

std::string CTListe::Line(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && index < int(items_.size()) ? items_[size_t(index)] : std::string();
}

std::vector<std::string> CTListe::Lines() const {
    std::lock_guard lock(mutex_);
    return items_;
}

uint64_t CTListe::Revision() const {
    std::lock_guard lock(mutex_);
    return revisions_;
}

std::string CTListe::ChecksumLabel(std::string_view line) {
    char digits[3];
    // An empty line is passed whole, since substr(1) on an empty view would throw
    // std::out_of_range.
    std::snprintf(digits, sizeof digits, "%2.2X", RecordChecksum(line.substr(line.empty() ? 0 : 1), 0));
    return digits;
}

void CTListe::SetChangeListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

}  // namespace kestrel
