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

// The name is first tried as given, and looked up through relative() only when that open fails.
// The first error is dropped, so a message comes from the second attempt. The caller owns the
// descriptor returned.
int Files::openToRead(std::string_view dosName, struct stat* seen) const {
    Descriptor given = openRegularIfThere(descriptor(), givenPath(dosName), seen);
    if (given.get() >= 0) return given.release();
    return openRegularForReading(descriptor(), relative(dosName), seen).release();
}

TextReader Files::openForReading(std::string_view dosName, std::size_t limit) const {
    struct stat st {};
    const int fd = openToRead(dosName, &st);
    return TextReader(fd, limit, st.st_size);
}

std::optional<TextReader> Files::openIfFile(std::string_view dosName, std::size_t limit) const {
    // The name is looked at once, by opening it; what fileExists() would say
    // comes from the descriptor.
    const auto missing = [] { return errno == ENOENT || errno == ENOTDIR; };
    std::string path = givenPath(dosName);
    // After release() the temporary Descriptor holds -1 and closes nothing, so errno is still that
    // of the open when missing() reads it.
    int opened = openWithoutWaiting(descriptor(), path).release();
    if (opened < 0 && missing()) {
        std::string found = relativeAfterMiss(dosName);
        if (found == path) return std::nullopt;  // not there, or a link that leads nowhere
        path = std::move(found);
        opened = openWithoutWaiting(descriptor(), path).release();
        if (opened < 0 && missing()) return std::nullopt;
    }
    if (opened < 0) {
        // There but not to be opened (no permission, too many files open): as
        // fileExists() and openForReading() one after the other would answer.
        if (!fileExists(dosName)) return std::nullopt;
        return openForReading(dosName, limit);
    }
    // Held by a Descriptor from here, so that the return below closes it; release() then hands it
    // to the reader.
    Descriptor fd(opened);
    struct stat st {};
    if (isHiddenName(nameOf(path)) || !isRegularFile(fd, &st)) return std::nullopt;
    return TextReader(fd.release(), limit, st.st_size);
}

TextWriter Files::openForWriting(std::string_view dosName) const {
    std::string path = relative(dosName);
    // Refusals come at opening, before any line is written. The file itself is not touched until
    // the writer's close().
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
    // A file already too long is turned down before a byte is read. The block check below still
    // counts what really arrives, as the file may grow meanwhile.
    if (static_cast<std::size_t>(st.st_size) > limit) return std::nullopt;
    std::string content;
    const bool fits = host::readBlocks(
        fd.get(),
        [&](std::string_view block) {
            // content never exceeds limit, so the subtraction cannot wrap. With limit 10 and 8
            // bytes held, a block of 3 is more than the 2 left and stops the reading.
            if (block.size() > limit - content.size()) return false;
            content.append(block);
            return true;
        },
        st.st_size);
    if (!fits) return std::nullopt;
    return content;
}

void Files::readBlocks(std::string_view dosName,
                       const std::function<bool(std::string_view)>& take) const {
    struct stat st {};
    const Descriptor fd(openToRead(dosName, &st));
    host::readBlocks(fd.get(), take, st.st_size);
}

// ---- TextReader ----------------------------------------------------------------

TextReader::TextReader(int fd, std::size_t limit, off_t sizeSeen)
    : fd_(fd), left_(limit), sizeSeen_(sizeSeen) {}

TextReader::TextReader(TextReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      next_(other.next_),
      left_(other.left_),
      sizeSeen_(other.sizeSeen_),
      read_(other.read_),
      atEnd_(other.atEnd_) {}

TextReader& TextReader::operator=(TextReader&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before it is overwritten, or it would leak.
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        next_ = other.next_;
        left_ = other.left_;
        sizeSeen_ = other.sizeSeen_;
        read_ = other.read_;
        atEnd_ = other.atEnd_;
    }
    return *this;
}

TextReader::~TextReader() {
    close();
}

// The next block of the file, up to the limit; false at the end.
bool TextReader::refill() {
    // Call this only when the buffer is used up, since its content is overwritten. left_ is what
    // the limit still allows: with a limit of 5000, full reads ask for 4096 and then 904 bytes.
    if (fd_ < 0 || left_ == 0 || atEnd_) return false;
    const std::size_t asked = std::min<std::size_t>(4096, left_);
    buffer_.resize(asked);
    const std::size_t got = readSome(fd_, buffer_.data(), buffer_.size());
    buffer_.resize(got);
    next_ = 0;
    left_ -= got;
    read_ += got;
    // A 100-byte file is known to be finished after its first read, 100 of 4096 asked. One of
    // exactly 4096 bytes fills the request and needs another read, which gets 0, unless the limit
    // ends it first.
    atEnd_ = got == 0 || readToTheEnd(asked, got, read_, sizeSeen_);
    return got > 0;
}

int TextReader::peek() {
    if (next_ == buffer_.size() && !refill()) return EOF;
    // Through unsigned char a byte 0xFF gives 255 and cannot be taken for the negative EOF.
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

// Fails at the end of the file, so callers ask endOfFile() first; an empty line gives "". CR, LF
// and CR LF each end a line, and a pair split between two blocks still counts as one because
// peek() refills.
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

std::string TextReader::readRest() {
    std::string rest;
    // The buffered remainder is taken before refill() overwrites it. Line ends are kept, and at
    // the end the result is "" rather than a failure.
    while (next_ < buffer_.size() || refill()) {
        rest.append(buffer_, next_);
        next_ = buffer_.size();
    }
    return rest;
}

// From `"A,B" x, C` the first call gives A,B, drops the x and takes the comma; the second gives C.
// A comma at the very end starts no further item, while a blank line gives an empty one.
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
        // Trailing spaces go, but not tabs; quoted text keeps both. For an empty item npos + 1
        // wraps to 0, which erases nothing.
        item.erase(item.find_last_not_of(' ') + 1);
    }

    // The separator belongs to the item before it.
    if (get() == '\r' && peek() == '\n') get();
    return item;
}

void TextReader::close() {
    // Bytes already buffered can still be read afterwards; only refill() stops.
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

// Lines collected here but not closed are dropped unwritten. The other writer is marked closed, so
// its close() replaces nothing.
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
    // Cleared first, so a second close() does not replace the file again.
    open_ = false;
    replaceContent(
        directory_->fd(), target_, [this](int fd) { writeAll(fd, content_); }, keptOrNewMode);
}

}  // namespace platform
