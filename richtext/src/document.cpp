#include "richtext/document.h"

#include <algorithm>

namespace richtext {

namespace {
// Run starts are kept in 32 bits; a view never holds 4 GB of text.
std::uint32_t offset(std::size_t position) { return static_cast<std::uint32_t>(position); }
}  // namespace

void Document::clear() {
    text_.clear();
    runs_.clear();
    lineStarts_.assign(1, 0);
    ++clears_;
    insertionPoint_ = 0;
}

std::size_t Document::runAt(std::size_t position) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                               [](std::size_t p, const Run& r) { return p < r.start; });
    return it == runs_.begin() ? 0 : static_cast<std::size_t>(std::prev(it) - runs_.begin());
}

std::size_t Document::lineEnd(std::size_t line) const {
    std::size_t end = line + 1 < lineStarts_.size() ? lineStarts_[line + 1] - 1 : text_.size();
    if (end > lineStarts_[line] && text_[end - 1] == '\r' && end < text_.size()) --end;
    return end;
}

std::size_t Document::lineOf(std::size_t position) const {
    auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    return static_cast<std::size_t>(it - lineStarts_.begin()) - 1;
}

// Notes the line starts of `text`, just placed at `at`. Lines that started behind `at` moved on.
void Document::indexLines(std::size_t at, std::string_view text) {
    auto pos = lineStarts_.end();
    if (at + text.size() < text_.size()) {  // inserted before the end: shift the later starts
        pos = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset(at));
        for (auto it = pos; it != lineStarts_.end(); ++it) *it += offset(text.size());
    }
    std::vector<std::uint32_t> added;
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
        if (pos == lineStarts_.end()) {
            lineStarts_.push_back(offset(at + i + 1));
            pos = lineStarts_.end();
        } else {
            added.push_back(offset(at + i + 1));
        }
    }
    if (!added.empty()) lineStarts_.insert(pos, added.begin(), added.end());
}

void Document::setInsertionPoint(std::size_t position) {
    insertionPoint_ = std::min(position, text_.size());
}

Rgb Document::colorAt(std::size_t position) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                               [](std::size_t p, const Run& r) { return p < r.start; });
    return it == runs_.begin() ? color_ : std::prev(it)->color;
}

void Document::append(Rgb color, std::string_view text, std::string_view more) {
    color_ = color;
    if (text.empty() && more.empty()) {
        insertionPoint_ = text_.size();
        return;
    }
    if (runs_.empty() || !(runs_.back().color == color_)) runs_.push_back({offset(text_.size()), color_});
    text_.append(text);
    indexLines(text_.size() - text.size(), text);
    text_.append(more);
    indexLines(text_.size() - more.size(), more);
    insertionPoint_ = text_.size();
}

void Document::insert(std::string_view text) {
    if (text.empty()) return;
    const std::size_t at = insertionPoint_;
    if (at == text_.size()) {  // appending, by far the most common case
        if (runs_.empty() || !(runs_.back().color == color_)) runs_.push_back({offset(at), color_});
        text_.append(text);
        indexLines(at, text);
        insertionPoint_ = text_.size();
        return;
    }
    const std::size_t n = text.size();
    text_.insert(at, text);
    indexLines(at, text);
    insertionPoint_ = at + n;

    if (runs_.empty()) {
        runs_.push_back({0, color_});
        return;
    }
    // Insertions happen at or near the end: find the run holding `at` from the back.
    std::size_t k = runs_.size() - 1;
    while (k > 0 && runs_[k].start > at) --k;
    for (std::size_t i = k + 1; i < runs_.size(); ++i) runs_[i].start += offset(n);

    if (runs_[k].color == color_) return;  // the new text joins run k
    if (at == runs_[k].start) {
        if (k > 0 && runs_[k - 1].color == color_) {
            runs_[k].start += offset(n);  // joins the previous run
        } else {
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(k), Run{offset(at), color_});
            runs_[k + 1].start = offset(at + n);
        }
        return;
    }
    const std::size_t oldEnd = k + 1 < runs_.size() ? runs_[k + 1].start : text_.size();
    const Rgb before = runs_[k].color;
    auto pos = runs_.begin() + static_cast<std::ptrdiff_t>(k) + 1;
    if (at + n == oldEnd) {
        // Appended at the end of run k: one new run, merged with the next if it has this colour.
        if (pos != runs_.end() && pos->color == color_) {
            pos->start = offset(at);
        } else {
            runs_.insert(pos, Run{offset(at), color_});
        }
    } else {
        runs_.insert(pos, {Run{offset(at), color_}, Run{offset(at + n), before}});
    }
}

}  // namespace richtext
