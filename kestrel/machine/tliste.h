// CTListe: the tape recorder's list of Intel HEX record lines, without their checksums.
//
// The CPU thread adds and grows lines while the user-interface thread reads, loads and clears them, so
// every operation takes the list's own lock. A front end showing the list polls Revision() or installs a
// change listener (called on the thread that made the change, outside the lock).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class CTListe {
  public:
    // Adds a line at the end; returns its index.
    int AddLine(std::string text);
    // Replaces line `index` by its text followed by `more`, moved to the end of the list (the recorder's
    // way of growing its current line); returns the new index. An index that no longer exists adds `more`
    // as a new line.
    int AppendToLine(int index, std::string_view more);
    void Clear();

    int Count() const;
    std::string Line(int index) const;  // empty for an index out of range
    std::vector<std::string> Lines() const;
    uint64_t Revision() const;  // grows with every change

    // The checksum the list shows beside a line: the record checksum of the text after its first
    // character, as two upper-case hex digits.
    static std::string ChecksumLabel(std::string_view line);

    void SetChangeListener(std::function<void()> listener);

  private:
    void Changed(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::vector<std::string> items_;
    uint64_t revisions_ = 0;
    std::function<void()> listener_;
};

}  // namespace kestrel
