// CTListe: the locked list of record lines.
#include "tliste.h"

#include <cstdio>

#include "tapefile.h"

void CTListe::Changed(std::unique_lock<std::mutex>& lock) {
    ++Revisions;
    auto listener = Listener;
    lock.unlock();
    if (listener) listener();
}

int CTListe::AddLine(std::string text) {
    std::unique_lock lock(Mutex);
    Items.push_back(std::move(text));
    int index = int(Items.size()) - 1;
    Changed(lock);
    return index;
}

int CTListe::AppendToLine(int index, std::string_view more) {
    std::unique_lock lock(Mutex);
    std::string text;
    if (index >= 0 && index < int(Items.size())) {
        text = std::move(Items[size_t(index)]);
        Items.erase(Items.begin() + index);
    }
    text += more;
    Items.push_back(std::move(text));
    int newIndex = int(Items.size()) - 1;
    Changed(lock);
    return newIndex;
}

void CTListe::Clear() {
    std::unique_lock lock(Mutex);
    Items.clear();
    Changed(lock);
}

int CTListe::Count() const {
    std::lock_guard lock(Mutex);
    return int(Items.size());
}

std::string CTListe::Line(int index) const {
    std::lock_guard lock(Mutex);
    return index >= 0 && index < int(Items.size()) ? Items[size_t(index)] : std::string();
}

std::vector<std::string> CTListe::Lines() const {
    std::lock_guard lock(Mutex);
    return Items;
}

uint64_t CTListe::Revision() const {
    std::lock_guard lock(Mutex);
    return Revisions;
}

std::string CTListe::ChecksumLabel(std::string_view line) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%2.2X",
                  CTapefile::RecordChecksum(line.substr(line.empty() ? 0 : 1), 0));
    return digits;
}

void CTListe::SetChangeListener(std::function<void()> listener) {
    std::lock_guard lock(Mutex);
    Listener = std::move(listener);
}
