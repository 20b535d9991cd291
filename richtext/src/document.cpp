/*
 * Keeps a view's text with its colour runs and a sparse line index. The runs are a sorted list of
 * start offsets in runStarts_, each with one colour in RunColors, which stores 8-bit indices into
 * a palette of up to 256 colours and switches to whole colours once a further one arrives.
 * lineMarks_ keeps the start of every kLineStride-th line, and line queries scan for line feeds
 * from the nearest mark. Append and Insert update text, runs and marks together and leave the
 * insertion point behind the new text.
 */
#include "richtext/document.h"

#include <algorithm>
#include <cstring>

namespace richtext {

namespace {
// Run starts and line marks are kept in 32 bits; a view never holds 4 GB of text.
std::uint32_t Offset(std::size_t position) {
    return static_cast<std::uint32_t>(position);
}
}  // namespace

// --- RunColors ---

bool RunColors::Find(Rgb color, std::uint8_t& index) {
    // Engines use a handful of colours and change them often: the last one found is tried first.
    if (!index_.empty() && palette_[index_.back()] == color) {
        index = index_.back();
        return true;
    }
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        if (palette_[i] == color) {
            index = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    // A full palette takes no further colour; false makes the caller widen.
    if (palette_.size() == 256) return false;
    palette_.push_back(color);
    index = static_cast<std::uint8_t>(palette_.size() - 1);
    return true;
}

// Copies each run's colour out of the palette in run order and drops palette and indices; the
// store then stays wide until Clear.
void RunColors::Widen() {
    whole_.reserve(index_.size() + 1);
    for (std::uint8_t i : index_) whole_.push_back(palette_[i]);
    index_.clear();
    index_.shrink_to_fit();
    palette_.clear();
    palette_.shrink_to_fit();
    wide_ = true;
}

void RunColors::PushBack(Rgb color) {
    std::uint8_t i = 0;
    // Find may add the colour to the palette; only a full palette widens the store, and the colour
    // then goes into whole_.
    if (!wide_ && !Find(color, i)) Widen();
    if (wide_) {
        whole_.push_back(color);
    } else {
        index_.push_back(i);
    }
}

void RunColors::Insert(std::size_t run, Rgb color) {
    std::uint8_t i = 0;
    if (!wide_ && !Find(color, i)) Widen();
    if (wide_) {
        whole_.insert(whole_.begin() + static_cast<std::ptrdiff_t>(run), color);
    } else {
        index_.insert(index_.begin() + static_cast<std::ptrdiff_t>(run), i);
    }
}

void RunColors::Clear() {
    index_.clear();
    palette_.clear();
    whole_.clear();
    whole_.shrink_to_fit();
    wide_ = false;
}

void RunColors::ShrinkToFit() {
    index_.shrink_to_fit();
    palette_.shrink_to_fit();
    whole_.shrink_to_fit();
}

// --- Document ---

void Document::Clear() {
    text_.clear();
    runStarts_.clear();
    runColors_.Clear();
    lineMarks_.assign(1, 0);
    lineCount_ = 1;
    ++clears_;
    insertionPoint_ = 0;
}

// Binary search for the last run starting at or before position; with starts {0, 2, 8}, position 5
// gives run 1, and a position before every start gives 0.
std::size_t Document::RunAt(std::size_t position) const {
    auto it = std::upper_bound(runStarts_.begin(), runStarts_.end(), position,
                               [](std::size_t p, std::uint32_t start) { return p < start; });
    return it == runStarts_.begin() ? 0 : static_cast<std::size_t>(std::prev(it) - runStarts_.begin());
}

// Jumps to the mark of the stride holding line, then skips line % kLineStride line feeds; line
// must be below LineCount.
std::size_t Document::LineStart(std::size_t line) const {
    std::size_t p = lineMarks_[line / kLineStride];
    for (std::size_t n = line % kLineStride; n > 0; --n) {
        const void* lf = std::memchr(text_.data() + p, '\n', text_.size() - p);
        p = static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) + 1;
    }
    return p;
}

std::size_t Document::LineEnd(std::size_t line) const {
    const std::size_t start = LineStart(line);
    std::size_t end = text_.find('\n', start);
    if (end == std::string::npos) return text_.size();
    if (end > start && text_[end - 1] == '\r') --end;
    return end;
}

std::size_t Document::LineOf(std::size_t position) const {
    const auto it = std::upper_bound(lineMarks_.begin(), lineMarks_.end(), position);
    // lineMarks_[0] is 0, so some mark is always at or before position and mark never underflows.
    const std::size_t mark = static_cast<std::size_t>(it - lineMarks_.begin()) - 1;
    const std::size_t to = std::min(position, text_.size());
    const std::size_t from = std::min<std::size_t>(lineMarks_[mark], to);
    return mark * kLineStride +
           static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(from),
                                               text_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
}

void Document::NoteLineStart(std::size_t position) {
    // lineCount_ is the new line's number here: a mark is kept only for numbers divisible by
    // kLineStride, so starts must be noted in order and lineMarks_[k] stays the start of line k *
    // kLineStride.
    if (lineCount_ % kLineStride == 0) lineMarks_.push_back(Offset(position));
    ++lineCount_;
}

void Document::ReindexLinesFrom(std::size_t mark) {
    // Marks after mark are dropped and lineCount_ set to the lines up to the marked one, then
    // every later line feed is noted again.
    lineMarks_.resize(mark + 1);
    lineCount_ = mark * kLineStride + 1;
    for (std::size_t i = text_.find('\n', lineMarks_[mark]); i != std::string::npos;
         i = text_.find('\n', i + 1))
        NoteLineStart(i + 1);
}

// Notes the line starts of `text`, just placed at `at`. Lines that started behind `at` moved on.
void Document::IndexLines(std::size_t at, std::string_view text) {
    if (at + text.size() == text_.size()) {  // appended: the lines it holds follow the last one
        for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
            NoteLineStart(at + i + 1);
        return;
    }
    // Inserted before the end: the marks behind `at` move on with the text, and a line break in
    // the text renumbers every later line, so the marks are counted again from the last before it.
    const auto later = std::upper_bound(lineMarks_.begin(), lineMarks_.end(), Offset(at));
    if (text.find('\n') == std::string_view::npos) {
        for (auto it = later; it != lineMarks_.end(); ++it) *it += Offset(text.size());
    } else {
        ReindexLinesFrom(static_cast<std::size_t>(later - lineMarks_.begin()) - 1);
    }
}

void Document::SetInsertionPoint(std::size_t position) {
    insertionPoint_ = std::min(position, text_.size());
}

Rgb Document::ColorAt(std::size_t position) const {
    return runStarts_.empty() || position < runStarts_.front() ? color_ : runColors_[RunAt(position)];
}

void Document::Append(Rgb color, std::string_view text, std::string_view more) {
    color_ = color;
    if (text.empty() && more.empty()) {
        insertionPoint_ = text_.size();
        return;
    }
    // A new run starts only when the colour differs from the last run's, so equal neighbours
    // merge.
    if (runStarts_.empty() || !(runColors_[runColors_.Size() - 1] == color_)) {
        runStarts_.push_back(Offset(text_.size()));
        runColors_.PushBack(color_);
    }
    text_.append(text);
    IndexLines(text_.size() - text.size(), text);
    text_.append(more);
    IndexLines(text_.size() - more.size(), more);
    insertionPoint_ = text_.size();
}

void Document::Append(std::span<const Piece> pieces) {
    const std::size_t at = text_.size();
    for (const Piece& p : pieces) {
        color_ = p.Color;
        if (p.Text.empty()) continue;
        if (runStarts_.empty() || !(runColors_[runColors_.Size() - 1] == color_)) {
            runStarts_.push_back(Offset(text_.size()));
            runColors_.PushBack(color_);
        }
        text_.append(p.Text);
    }
    // One indexing pass over all the pieces' bytes gives the same marks as one pass per piece.
    IndexLines(at, std::string_view(text_).substr(at));
    insertionPoint_ = text_.size();
}

void Document::Insert(std::string_view text) {
    if (text.empty()) return;
    const std::size_t at = insertionPoint_;
    if (at == text_.size()) {  // appending, by far the most common case
        if (runStarts_.empty() || !(runColors_[runColors_.Size() - 1] == color_)) {
            runStarts_.push_back(Offset(at));
            runColors_.PushBack(color_);
        }
        text_.append(text);
        IndexLines(at, text);
        insertionPoint_ = text_.size();
        return;
    }
    const std::size_t n = text.size();
    text_.insert(at, text);
    IndexLines(at, text);
    insertionPoint_ = at + n;

    if (runStarts_.empty()) {
        runStarts_.push_back(0);
        runColors_.PushBack(color_);
        return;
    }
    // Insertions happen at or near the end: find the run holding `at` from the back.
    std::size_t k = runStarts_.size() - 1;
    while (k > 0 && runStarts_[k] > at) --k;
    // k is the last run starting at or before at; every later start moves on by n, so run k now
    // covers the new text.
    for (std::size_t i = k + 1; i < runStarts_.size(); ++i) runStarts_[i] += Offset(n);

    auto startsAt = [&](std::size_t run) { return runStarts_.begin() + static_cast<std::ptrdiff_t>(run); };
    auto newRun = [&](std::size_t run, std::size_t start, Rgb color) {
        runStarts_.insert(startsAt(run), Offset(start));
        runColors_.Insert(run, color);
    };
    if (runColors_[k] == color_) return;  // the new text joins run k
    // Example: runs green "ab" and red "cd", green "X" at 2: run 1 moves to 3 and run 0 covers
    // "abX"; otherwise a new run takes at to at + n.
    if (at == runStarts_[k]) {
        if (k > 0 && runColors_[k - 1] == color_) {
            runStarts_[k] += Offset(n);  // joins the previous run
        } else {
            newRun(k, at, color_);
            runStarts_[k + 1] = Offset(at + n);
        }
        return;
    }
    const std::size_t oldEnd = RunEnd(k);
    const Rgb before = runColors_[k];
    // oldEnd already includes the new text, so this holds when it went at the run's end, just
    // before the next run.
    if (at + n == oldEnd) {
        // Appended at the end of run k: one new run, merged with the next if it has this colour.
        if (k + 1 < runStarts_.size() && runColors_[k + 1] == color_) {
            runStarts_[k + 1] = Offset(at);
        } else {
            newRun(k + 1, at, color_);
        }
    } else {
        // Cut in two: with black "01003E05" at 4 and red "x" at 6, the runs become black "01", red
        // "x" and black "003E05".
        newRun(k + 1, at, color_);
        newRun(k + 2, at + n, before);
    }
}

}  // namespace richtext
