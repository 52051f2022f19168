// Text files: reading and writing whole files and line by line.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/files/failure.h"
#include "platform/files/files.h"
#include "platform/files/host_files.h"

namespace platform {

using namespace host;

int Files::openToRead(std::string_view dosName, struct stat* seen) const {
    Descriptor given = openRegularIfThere(descriptor(), givenPath(dosName), seen);
    if (given.get() >= 0) return given.release();
    return openRegularForReading(descriptor(), relative(dosName), seen).release();
}

TextReader Files::openForReading(std::string_view dosName, std::size_t limit) const {
    return TextReader(openToRead(dosName, nullptr), limit);
}

TextWriter Files::openForWriting(std::string_view dosName) const {
    std::string path = relative(dosName);
    checkWritable(descriptor(), path);
    return TextWriter(directory_, std::move(path));
}

std::string Files::readAll(std::string_view dosName) const {
    std::string content;
    readBlocks(dosName, [&content](std::string_view block) {
        content.append(block);
        return true;
    });
    return content;
}

std::optional<std::string> Files::readUpTo(std::string_view dosName, std::size_t limit) const {
    struct stat st {};
    const Descriptor fd(openToRead(dosName, &st));
    if (static_cast<std::size_t>(st.st_size) > limit) return std::nullopt;
    std::string content;
    const bool fits = host::readBlocks(fd.get(), [&](std::string_view block) {
        if (block.size() > limit - content.size()) return false;
        content.append(block);
        return true;
    });
    if (!fits) return std::nullopt;
    return content;
}

void Files::readBlocks(std::string_view dosName,
                       const std::function<bool(std::string_view)>& take) const {
    const Descriptor fd(openToRead(dosName, nullptr));
    host::readBlocks(fd.get(), take);
}

// ---- TextReader ----------------------------------------------------------------

TextReader::TextReader(int fd, std::size_t limit) : fd_(fd), left_(limit) {}

TextReader::TextReader(TextReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      next_(other.next_),
      left_(other.left_) {}

TextReader& TextReader::operator=(TextReader&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        next_ = other.next_;
        left_ = other.left_;
    }
    return *this;
}

TextReader::~TextReader() {
    close();
}

// The next block of the file, up to the limit; false at the end.
bool TextReader::refill() {
    if (fd_ < 0 || left_ == 0) return false;
    buffer_.resize(std::min<std::size_t>(4096, left_));
    const std::size_t got = readSome(fd_, buffer_.data(), buffer_.size());
    buffer_.resize(got);
    next_ = 0;
    left_ -= got;
    return got > 0;
}

int TextReader::peek() {
    if (next_ == buffer_.size() && !refill()) return EOF;
    return static_cast<unsigned char>(buffer_[next_]);
}

int TextReader::get() {
    const int c = peek();
    if (c != EOF) ++next_;
    return c;
}

bool TextReader::endOfFile() {
    return peek() == EOF;
}

std::string TextReader::readLine() {
    if (endOfFile()) fail(failure::PastEnd);
    std::string line;
    for (int c = get(); c != EOF; c = get()) {
        if (c == '\n') break;
        if (c == '\r') {
            if (peek() == '\n') get();
            break;
        }
        line += static_cast<char>(c);
    }
    return line;
}

std::string TextReader::readItem() {
    if (endOfFile()) fail(failure::PastEnd);
    const auto endsLine = [](int c) { return c == EOF || c == '\r' || c == '\n'; };
    const auto endsItem = [&endsLine](int c) { return c == ',' || endsLine(c); };
    while (peek() == ' ' || peek() == '\t')
        get();

    std::string item;
    if (peek() == '"') {
        // A quote left open ends with its line, never takes in the line end.
        get();
        while (peek() != '"' && !endsLine(peek()))
            item += static_cast<char>(get());
        if (peek() == '"') get();
        while (!endsItem(peek()))
            get();
    } else {
        while (!endsItem(peek()))
            item += static_cast<char>(get());
        item.erase(item.find_last_not_of(' ') + 1);
    }

    // The separator belongs to the item before it.
    if (get() == '\r' && peek() == '\n') get();
    return item;
}

void TextReader::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

// ---- TextWriter ----------------------------------------------------------------

TextWriter::TextWriter(std::shared_ptr<const HeldDirectory> directory, std::string target)
    : directory_(std::move(directory)), target_(std::move(target)), open_(true) {}

TextWriter::TextWriter(TextWriter&& other) noexcept
    : directory_(std::move(other.directory_)),
      target_(std::move(other.target_)),
      content_(std::move(other.content_)),
      open_(std::exchange(other.open_, false)) {}

TextWriter& TextWriter::operator=(TextWriter&& other) noexcept {
    if (this != &other) {
        directory_ = std::move(other.directory_);
        target_ = std::move(other.target_);
        content_ = std::move(other.content_);
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

// A writer that is never closed writes nothing: the old file stays as it was.
TextWriter::~TextWriter() = default;

void TextWriter::writeLine(std::string_view text) {
    content_.append(text);
    content_.append("\r\n");
}

void TextWriter::close() {
    if (!open_) return;
    open_ = false;
    replaceContent(
        directory_->fd(), target_, [this](int fd) { writeAll(fd, content_); }, keptOrNewMode);
}

}  // namespace platform
