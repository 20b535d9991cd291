// A growable character buffer that the engine writes through raw pointers: lines are assembled in
// place, and there is always room to spare behind the end, so short pieces (words of the page
// entries, byte texts) are copied in fixed-size steps instead of one library call each.
//
//   TextBuffer b;
//   char* p = b.Reserve(6);          // room for 6 characters, and kSlack more to scribble on
//   p = PutShort(p, "nop\0...", 3);  // copies 16 bytes, keeps 3
//   b.Commit(p);                     // b.View() == "nop"
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace chisel {

class TextBuffer {
  public:
    static constexpr std::size_t kSlack = 32;  // writable bytes behind every reservation

    std::size_t Size() const { return used_; }
    bool Empty() const { return used_ == 0; }
    std::string_view View() const { return {store_.get(), used_}; }
    void Clear() { used_ = 0; }

    // Room for `n` characters at the end; Commit(end) keeps the text written up to `end`.
    char* Reserve(std::size_t n) {
        if (capacity_ - used_ < n + kSlack) Grow(n);
        return store_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - store_.get()); }
    void Append(std::string_view text) {
        char* p = Reserve(text.size());
        std::memcpy(p, text.data(), text.size());
        Commit(p + text.size());
    }

  private:
    // The new room is not cleared: a page of it is touched only when text is written there.
    [[gnu::noinline]] void Grow(std::size_t n) {
        const std::size_t capacity = std::max(capacity_ * 2, used_ + n + kSlack + 4096);
        std::unique_ptr<char[]> store(new char[capacity]);
        if (used_ > 0) std::memcpy(store.get(), store_.get(), used_);
        store_ = std::move(store);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> store_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// Copies `n` (at most 16) characters from `src`, which must have 16 readable bytes, to `dst`, which
// must have 16 writable ones; returns the end of the copy.
inline char* PutShort(char* dst, const char* src, std::size_t n) {
    std::memcpy(dst, src, 16);
    return dst + n;
}

}  // namespace chisel
