// Rich-text model: the text of a view as single-byte (Windows-1252) characters in coloured runs.
//
// The engines of Anvil and Chisel write into `richtext::View`s; the windows show them, the command
// lines save them. A character position is a byte index into the text; a line break written as
// CR LF counts as two positions.
//
//   richtext::Document doc;
//   doc.setColor({160, 0, 0});
//   doc.append("-Bad register - q\r\n");     // appended at the end in dark red
//   doc.setInsertionPoint(1);
//   doc.insert("xx");                        // inserted at position 1, insertion point now 3
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace richtext {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};

// What an engine needs of a view: append at the end, or insert at a remembered position, in a
// current colour.
class View {
  public:
    virtual ~View() = default;
    virtual void clear() = 0;
    virtual std::size_t length() const = 0;
    virtual std::size_t insertionPoint() const = 0;
    virtual void setInsertionPoint(std::size_t position) = 0;  // clamped to the length
    virtual Rgb color() const = 0;
    virtual void setColor(Rgb color) = 0;
    // Inserts at the insertion point in the current colour; the insertion point moves behind it.
    virtual void insert(std::string_view text) = 0;

    void append(std::string_view text) {
        setInsertionPoint(length());
        insert(text);
    }
    // Sets the colour and appends `text` followed by `more`: the engines' hot path, which a view
    // may implement in one step.
    virtual void append(Rgb color, std::string_view text, std::string_view more = {}) {
        setColor(color);
        append(text);
        append(more);
    }
};

// A run of characters of one colour, as `Document::run` gives it.
struct Run {
    std::uint32_t start = 0;  // first character of the run
    Rgb color;
};

// The colour of each run of a document. A listing holds several runs a line, so their size is much
// of what a long listing weighs: each run keeps a one-byte index into a palette of up to 256 colours.
// A document of more colours switches to keeping each run's colour whole (three bytes).
class RunColors {
  public:
    std::size_t size() const { return wide_ ? whole_.size() : index_.size(); }
    Rgb operator[](std::size_t run) const { return wide_ ? whole_[run] : palette_[index_[run]]; }
    void push_back(Rgb color);
    void insert(std::size_t run, Rgb color);
    void clear();
    void shrinkToFit();
    void reserve(std::size_t runs) { wide_ ? whole_.reserve(runs) : index_.reserve(runs); }
    std::size_t bytes() const {
        return index_.capacity() + whole_.capacity() * sizeof(Rgb) + palette_.capacity() * sizeof(Rgb);
    }

  private:
    // The palette index of `color`, entered if new; false when the palette is full.
    bool find(Rgb color, std::uint8_t& index);
    void widen();

    std::vector<std::uint8_t> index_;
    std::vector<Rgb> palette_;
    std::vector<Rgb> whole_;
    bool wide_ = false;
};

// The in-memory view. Appending and inserting near the end (where the object writers put their
// count fields) cost time proportional to the inserted text, not to the document.
class Document final : public View {
  public:
    void clear() override;
    std::size_t length() const override { return text_.size(); }
    std::size_t insertionPoint() const override { return insertionPoint_; }
    void setInsertionPoint(std::size_t position) override;
    Rgb color() const override { return color_; }
    void setColor(Rgb color) override { color_ = color; }
    void insert(std::string_view text) override;
    void append(Rgb color, std::string_view text, std::string_view more = {}) override;
    using View::append;

    // Room for this much text and this many runs, so that a long run of appends never copies.
    void reserve(std::size_t characters, std::size_t runs) {
        text_.reserve(characters);
        runStarts_.reserve(runs);
        runColors_.reserve(runs);
    }

    // Gives back the room reserved beyond what the document holds.
    void shrinkToFit() {
        text_.shrink_to_fit();
        runStarts_.shrink_to_fit();
        runColors_.shrinkToFit();
        lineMarks_.shrink_to_fit();
    }
    // The bytes the document holds: its text, runs and line index, with the room reserved.
    std::size_t bytes() const {
        return text_.capacity() + runStarts_.capacity() * sizeof(std::uint32_t) + runColors_.bytes() +
               lineMarks_.capacity() * sizeof(std::uint32_t);
    }

    const std::string& text() const { return text_; }
    // Runs in text order; adjacent runs always differ in colour and no run is empty.
    std::size_t runCount() const { return runStarts_.size(); }
    std::size_t runStart(std::size_t index) const { return runStarts_[index]; }
    Rgb runColor(std::size_t index) const { return runColors_[index]; }
    Run run(std::size_t index) const { return {runStarts_[index], runColors_[index]}; }
    std::size_t runEnd(std::size_t index) const {
        return index + 1 < runStarts_.size() ? runStarts_[index + 1] : text_.size();
    }
    Rgb colorAt(std::size_t position) const;
    // Index of the run holding the position (0 for an empty document).
    std::size_t runAt(std::size_t position) const;

    // Lines, indexed as the text arrives so that a view finds any line at once. A line ends behind
    // each LF; the last line is what follows the last LF (empty after a final line break).
    std::size_t lineCount() const { return lineCount_; }
    std::size_t lineStart(std::size_t line) const;
    // End of the line's characters, before its LF and a CR in front of the LF.
    std::size_t lineEnd(std::size_t line) const;
    std::size_t lineOf(std::size_t position) const;
    // Counts the clear()s, so a view can tell that the text it measured is gone.
    std::uint64_t clears() const { return clears_; }

    // The line index keeps the start of every kLineStride-th line; a line between two marks is
    // found by a short scan for its LFs. Four bytes a line would weigh a sixth of a listing's text.
    static constexpr std::size_t kLineStride = 16;

  private:
    void indexLines(std::size_t at, std::string_view text);
    // Counts the lines from mark `mark` to the end of the text again.
    void reindexLinesFrom(std::size_t mark);
    void noteLineStart(std::size_t position);

    std::string text_;
    std::vector<std::uint32_t> runStarts_;
    RunColors runColors_;
    std::vector<std::uint32_t> lineMarks_{0};  // the start of lines 0, kLineStride, 2 kLineStride, ...
    std::size_t lineCount_ = 1;
    std::uint64_t clears_ = 0;
    std::size_t insertionPoint_ = 0;
    Rgb color_ = kBlack;
};

}  // namespace richtext
