// Rich-text model: the text of a view as single-byte (Windows-1252) characters in coloured runs.
//
// The engines of Anvil and Chisel write into `richtext::View`s; the windows show them, the command
// lines save them. A character position is a byte index into the text; a line break written as
// CR LF counts as two positions.
//
//   richtext::Document doc;
//   doc.SetColor({160, 0, 0});
//   doc.Append("-Bad register - q\r\n");     // appended at the end in dark red
//   doc.SetInsertionPoint(1);
//   doc.Insert("xx");                        // inserted at position 1, insertion point now 3
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace richtext {

struct Rgb {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};

// A piece of text in its colour, for appending a whole line of several colours in one call.
struct Piece {
    Rgb Color;
    std::string_view Text;
};

// What an engine needs of a view: append at the end, or insert at a remembered position, in a
// current colour.
class View {
  public:
    virtual ~View() = default;
    virtual void Clear() = 0;
    virtual std::size_t Length() const = 0;
    virtual std::size_t InsertionPoint() const = 0;
    virtual void SetInsertionPoint(std::size_t position) = 0;  // clamped to the length
    virtual Rgb Color() const = 0;
    virtual void SetColor(Rgb color) = 0;
    // Inserts at the insertion point in the current colour; the insertion point moves behind it.
    virtual void Insert(std::string_view text) = 0;
    // False for a view that keeps nothing of what it is given (an output nobody asked for): an engine
    // may then leave out the work of making its text, and its length counts only what it was given.
    virtual bool KeepsText() const { return true; }

    void Append(std::string_view text) {
        SetInsertionPoint(Length());
        Insert(text);
    }
    // Sets the colour and appends `text` followed by `more`: the engines' hot path, which a view
    // may implement in one step.
    virtual void Append(Rgb color, std::string_view text, std::string_view more = {}) {
        SetColor(color);
        Append(text);
        Append(more);
    }
    // Appends the pieces in order, each as Append(color, text) would: the current colour ends as the
    // last piece's. A view may implement it in one step.
    virtual void Append(std::span<const Piece> pieces) {
        for (const Piece& p : pieces) Append(p.Color, p.Text);
    }
};

// A run of characters of one colour, as `Document::GetRun` gives it.
struct Run {
    std::uint32_t Start = 0;  // first character of the run
    Rgb Color;
};

// The colour of each run of a document. A listing holds several runs a line, so their size is much
// of what a long listing weighs: each run keeps a one-byte index into a palette of up to 256 colours.
// A document of more colours switches to keeping each run's colour whole (three bytes).
class RunColors {
  public:
    std::size_t Size() const { return wide_ ? whole_.size() : index_.size(); }
    Rgb operator[](std::size_t run) const { return wide_ ? whole_[run] : palette_[index_[run]]; }
    void PushBack(Rgb color);
    void Insert(std::size_t run, Rgb color);
    void Clear();
    void ShrinkToFit();
    void Reserve(std::size_t runs) { wide_ ? whole_.reserve(runs) : index_.reserve(runs); }
    std::size_t Bytes() const {
        return index_.capacity() + whole_.capacity() * sizeof(Rgb) + palette_.capacity() * sizeof(Rgb);
    }

  private:
    // The palette index of `color`, entered if new; false when the palette is full.
    bool Find(Rgb color, std::uint8_t& index);
    void Widen();

    std::vector<std::uint8_t> index_;
    std::vector<Rgb> palette_;
    std::vector<Rgb> whole_;
    bool wide_ = false;
};

// The in-memory view. Appending and inserting near the end (where the object writers put their
// count fields) cost time proportional to the inserted text, not to the document.
class Document final : public View {
  public:
    void Clear() override;
    std::size_t Length() const override { return text_.size(); }
    std::size_t InsertionPoint() const override { return insertionPoint_; }
    void SetInsertionPoint(std::size_t position) override;
    Rgb Color() const override { return color_; }
    void SetColor(Rgb color) override { color_ = color; }
    void Insert(std::string_view text) override;
    void Append(Rgb color, std::string_view text, std::string_view more = {}) override;
    void Append(std::span<const Piece> pieces) override;
    using View::Append;

    // Room for this much text and this many runs, so that a long run of appends never copies.
    void Reserve(std::size_t characters, std::size_t runs) {
        text_.reserve(characters);
        runStarts_.reserve(runs);
        runColors_.Reserve(runs);
    }

    // Gives back the room reserved beyond what the document holds.
    void ShrinkToFit() {
        text_.shrink_to_fit();
        runStarts_.shrink_to_fit();
        runColors_.ShrinkToFit();
        lineMarks_.shrink_to_fit();
    }
    // The bytes the document holds: its text, runs and line index, with the room reserved.
    std::size_t Bytes() const {
        return text_.capacity() + runStarts_.capacity() * sizeof(std::uint32_t) + runColors_.Bytes() +
               lineMarks_.capacity() * sizeof(std::uint32_t);
    }

    const std::string& Text() const { return text_; }
    // Runs in text order; adjacent runs always differ in colour and no run is empty.
    std::size_t RunCount() const { return runStarts_.size(); }
    std::size_t RunStart(std::size_t index) const { return runStarts_[index]; }
    Rgb RunColor(std::size_t index) const { return runColors_[index]; }
    Run GetRun(std::size_t index) const { return {runStarts_[index], runColors_[index]}; }
    std::size_t RunEnd(std::size_t index) const {
        return index + 1 < runStarts_.size() ? runStarts_[index + 1] : text_.size();
    }
    Rgb ColorAt(std::size_t position) const;
    // Index of the run holding the position (0 for an empty document).
    std::size_t RunAt(std::size_t position) const;

    // Lines, indexed as the text arrives so that a view finds any line at once. A line ends behind
    // each LF; the last line is what follows the last LF (empty after a final line break).
    std::size_t LineCount() const { return lineCount_; }
    std::size_t LineStart(std::size_t line) const;
    // End of the line's characters, before its LF and a CR in front of the LF.
    std::size_t LineEnd(std::size_t line) const;
    std::size_t LineOf(std::size_t position) const;
    // Counts the Clear()s, so a view can tell that the text it measured is gone.
    std::uint64_t Clears() const { return clears_; }

    // The line index keeps the start of every kLineStride-th line; a line between two marks is
    // found by a short scan for its LFs. Four bytes a line would weigh a sixth of a listing's text.
    static constexpr std::size_t kLineStride = 16;

  private:
    void IndexLines(std::size_t at, std::string_view text);
    // Counts the lines from mark `mark` to the end of the text again.
    void ReindexLinesFrom(std::size_t mark);
    void NoteLineStart(std::size_t position);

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
