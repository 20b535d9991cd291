// A growable character buffer that the engine writes through raw pointers: lines are assembled in
// place, and there is always room to spare behind the end, so short pieces (words of the page
// entries, byte texts) are copied in fixed-size steps instead of one library call each.
//
//   TextBuffer b;
//   char* p = b.Reserve(6);          // room for 6 characters, and kSlack more to scribble on
//   p = PutShort(p, "nop\0...", 3);  // copies 16 bytes, keeps 3
//   b.Commit(p);                     // b.view() == "nop"
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace chisel {

class TextBuffer {
  public:
    static constexpr std::size_t kSlack = 32;  // writable bytes behind every reservation

    std::size_t size() const { return used_; }
    bool empty() const { return used_ == 0; }
    std::string_view view() const { return {store_.data(), used_}; }
    void clear() { used_ = 0; }

    // Room for `n` characters at the end; Commit(end) keeps the text written up to `end`.
    char* Reserve(std::size_t n) {
        if (store_.size() - used_ < n + kSlack) Grow(n);
        return store_.data() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - store_.data()); }
    void Append(std::string_view text) {
        char* p = Reserve(text.size());
        std::memcpy(p, text.data(), text.size());
        Commit(p + text.size());
    }

  private:
    [[gnu::noinline]] void Grow(std::size_t n) {
        store_.resize(std::max(store_.size() * 2, used_ + n + kSlack + 4096));
    }

    std::string store_;  // its size is the capacity; the text is the first used_ characters
    std::size_t used_ = 0;
};

// Copies `n` (at most 16) characters from `src`, which must have 16 readable bytes, to `dst`, which
// must have 16 writable ones; returns the end of the copy.
inline char* PutShort(char* dst, const char* src, std::size_t n) {
    std::memcpy(dst, src, 16);
    return dst + n;
}

}  // namespace chisel
