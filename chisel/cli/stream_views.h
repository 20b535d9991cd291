// Views for the command line that never hold their text: a view streamed straight into its plain
// text file, and a view that only counts what it is given (for outputs nobody asked for).
//
// The engine only ever appends, so a view that writes each piece on to a buffered file is all a
// plain-text save needs; the text of a 64 KB image never sits in memory. The file is created at
// the first text or at Finish, so a run that never starts leaves no file behind.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "richtext/document.h"

namespace chisel::cli {

class CountingView : public richtext::View {
  public:
    void clear() override { length_ = 0; }
    std::size_t length() const override { return length_; }
    std::size_t insertionPoint() const override { return length_; }
    void setInsertionPoint(std::size_t) override {}
    richtext::Rgb color() const override { return color_; }
    void setColor(richtext::Rgb color) override { color_ = color; }
    void insert(std::string_view text) override { length_ += text.size(); }

  protected:
    std::size_t length_ = 0;
    richtext::Rgb color_ = richtext::kBlack;
};

class FileView final : public CountingView {
  public:
    explicit FileView(std::string path) : path_(std::move(path)) {}
    ~FileView() override {
        if (file_) std::fclose(file_);
    }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    void clear() override {
        if (length_ > 0 && file_) {  // a run starts again: the file starts again
            std::fclose(file_);
            file_ = nullptr;
            Open();
        }
        length_ = 0;
    }
    void insert(std::string_view text) override {
        if (text.empty()) return;
        length_ += text.size();
        if (!file_ && error_.empty()) Open();
        if (file_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size() && error_.empty())
            error_ = std::strerror(errno);
    }

    // Creates the file if nothing was written, and closes it. False with a reason in `error`.
    bool Finish(std::string& error) {
        if (!file_ && error_.empty()) Open();
        if (file_) {
            if (std::fclose(file_) != 0 && error_.empty()) error_ = std::strerror(errno);
            file_ = nullptr;
        }
        error = error_;
        return error_.empty();
    }
    const std::string& path() const { return path_; }

  private:
    void Open() {
        file_ = std::fopen(path_.c_str(), "wb");
        if (!file_) {
            error_ = std::strerror(errno);
            return;
        }
        // Pieces are gathered in blocks as large as the engine's: a coloured listing hands over
        // thousands of short runs. A larger buffer costs more in pages touched than it saves in writes.
        if (!buffer_) buffer_.reset(new char[kBufferBytes]);
        std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferBytes);
    }

    static constexpr std::size_t kBufferBytes = 1 << 14;

    std::string path_;
    std::unique_ptr<char[]> buffer_;  // the file's buffer: it outlives the file
    std::FILE* file_ = nullptr;
    std::string error_;
};

}  // namespace chisel::cli
