// Views for the command lines that never hold their text: a view streamed straight into its plain
// text file, and a view that only counts what it is given (for outputs nobody asked for).
//
// The engines only ever append to these, so a view that writes each piece on to a file is all a
// plain-text save needs; the text never sits in memory as a whole. The pieces are gathered into
// blocks before they go to the file. The text goes to a temporary file beside the target, which
// replaces the target only when the whole run succeeded.
//
//   richtext::FileView listing("prog.ls");
//   ... engine appends ...
//   std::string error = listing.File().Commit();
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "fileio/write.h"
#include "richtext/document.h"

namespace richtext {

class CountingView : public View {
  public:
    void Clear() override { length_ = 0; }
    std::size_t Length() const override { return length_; }
    std::size_t InsertionPoint() const override { return length_; }
    void SetInsertionPoint(std::size_t) override {}
    Rgb Color() const override { return color_; }
    void SetColor(Rgb color) override { color_ = color; }
    void Insert(std::string_view text) override { length_ += text.size(); }
    bool KeepsText() const override { return false; }
    void Append(Rgb color, std::string_view text, std::string_view more = {}) override {
        color_ = color;
        length_ += text.size() + more.size();
    }
    void Append(std::span<const Piece> pieces) override {
        for (const Piece& p : pieces) length_ += p.Text.size();
        if (!pieces.empty()) color_ = pieces.back().Color;
    }
    using View::Append;

  protected:
    std::size_t length_ = 0;
    Rgb color_ = kBlack;
};

class FileView final : public CountingView {
  public:
    explicit FileView(std::string path) : file_(std::move(path)), block_(new char[kBlock]) {}

    void Clear() override {
        if (length_ > 0) file_.Restart();  // a run starts again: the file starts again
        used_ = 0;
        length_ = 0;
    }
    void Insert(std::string_view text) override { Put(text); }
    bool KeepsText() const override { return true; }
    void Append(Rgb color, std::string_view text, std::string_view more = {}) override {
        color_ = color;
        if (used_ + text.size() + more.size() <= kBlock) {  // the usual case: both into the block
            Copy(text);
            Copy(more);
            length_ += text.size() + more.size();
            return;
        }
        Put(text);
        Put(more);
    }
    void Append(std::span<const Piece> pieces) override {
        if (pieces.empty()) return;
        color_ = pieces.back().Color;
        std::size_t size = 0;
        for (const Piece& p : pieces) size += p.Text.size();
        if (used_ + size <= kBlock) {  // the usual case: the whole line into the block
            for (const Piece& p : pieces) Copy(p.Text);
            length_ += size;
            return;
        }
        for (const Piece& p : pieces) Put(p.Text);
    }
    using View::Append;

    // The file in full, ready to replace its target; Commit() does that (see fileio::PendingFile).
    fileio::PendingFile& File() {
        Flush();
        return file_;
    }
    const std::string& Path() const { return file_.Path(); }

  private:
    static constexpr std::size_t kBlock = 1 << 16;
    void Put(std::string_view text) {
        length_ += text.size();
        if (used_ + text.size() > kBlock) {
            Flush();
            if (text.size() > kBlock) {
                file_.Write(text);
                return;
            }
        }
        Copy(text);
    }
    void Copy(std::string_view text) {
        if (text.empty()) return;  // an empty view may have no characters at all to point to
        std::memcpy(block_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void Flush() {
        file_.Write(std::string_view(block_.get(), used_));
        used_ = 0;
    }

    fileio::PendingFile file_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
};

}  // namespace richtext
