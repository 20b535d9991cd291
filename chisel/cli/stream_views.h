// Views for the command line that never hold their text: a view streamed straight into its plain
// text file, and a view that only counts what it is given (for outputs nobody asked for).
//
// The engine only ever appends, so a view that writes each piece on to a buffered file is all a
// plain-text save needs; the text of a 64 KB image never sits in memory. The text goes to a temporary
// file beside the target, which replaces the target only when the whole run succeeded.
#pragma once

#include <string>

#include "fileio/write.h"
#include "richtext/document.h"

namespace chisel::cli {

class CountingView : public richtext::View {
  public:
    void Clear() override { length_ = 0; }
    std::size_t Length() const override { return length_; }
    std::size_t InsertionPoint() const override { return length_; }
    void SetInsertionPoint(std::size_t) override {}
    richtext::Rgb Color() const override { return color_; }
    void SetColor(richtext::Rgb color) override { color_ = color; }
    void Insert(std::string_view text) override { length_ += text.size(); }

  protected:
    std::size_t length_ = 0;
    richtext::Rgb color_ = richtext::kBlack;
};

class FileView final : public CountingView {
  public:
    explicit FileView(std::string path) : file_(std::move(path)) {}

    void Clear() override {
        if (length_ > 0) file_.Restart();  // a run starts again: the file starts again
        length_ = 0;
    }
    void Insert(std::string_view text) override {
        length_ += text.size();
        file_.Write(text);
    }

    // The file in full, ready to replace its target; Commit() does that (see fileio::PendingFile).
    fileio::PendingFile& File() { return file_; }
    const std::string& Path() const { return file_.Path(); }

  private:
    fileio::PendingFile file_;
};

}  // namespace chisel::cli
