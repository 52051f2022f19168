#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <random>
#include <utility>

#include "platform/failure.h"
#include "platform/text.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The classic message for a system error met while opening, writing or renaming.
const char* messageFor(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // past the file-size limit: no more room for this file
            return failure::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return failure::AccessError;
        case ENOENT:
        case ENOTDIR:
            return failure::PathNotFound;
        case ENAMETOOLONG:
            return failure::BadFileName;
        default:
            return failure::DeviceError;
    }
}

[[noreturn]] void failWithErrno(int error) {
    fail(messageFor(error));
}

// ---- Looking at entries ------------------------------------------------------

std::optional<struct stat> statFollowingLinks(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

bool entryExists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const fs::path& path) {
    const auto st = statFollowingLinks(path);
    return st && S_ISDIR(st->st_mode);
}

// The DOS read-only attribute is the owner's write bit; root is held to it too.
bool isReadOnlyMode(mode_t mode) {
    return (mode & S_IWUSR) == 0;
}

bool isHiddenName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

bool isVisibleRegularFile(const fs::path& path) {
    if (isHiddenName(path.filename().string())) return false;
    const auto st = statFollowingLinks(path);
    return st && S_ISREG(st->st_mode);
}

// A name that is missing tells "File not found" when its directory is there and
// "Path not found" when the directory itself is missing.
const char* missingMessage(const fs::path& path) {
    return isDirectory(path.parent_path()) ? failure::FileNotFound : failure::PathNotFound;
}

struct DirectoryCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// ---- DOS names -----------------------------------------------------------------

std::vector<std::string_view> nameParts(std::string_view dosName) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= dosName.size()) {
        const auto end = std::min(dosName.find_first_of("\\/", start), dosName.size());
        if (end > start) parts.push_back(dosName.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The entry of a directory that matches a name ignoring case; of several, the
// first by byte order, so the answer does not depend on the order of readdir.
std::optional<std::string> entryIgnoringCase(const fs::path& directory, std::string_view part) {
    const Directory dir(::opendir(directory.c_str()));
    if (!dir) return std::nullopt;
    const std::string wanted = upperCase(part);
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (upperCase(name) == wanted && (!found || name < *found)) found = std::string(name);
    }
    return found;
}

std::string entryName(const fs::path& directory, std::string_view part) {
    std::string exact(part);
    if (entryExists(directory / exact)) return exact;
    return entryIgnoringCase(directory, part).value_or(std::move(exact));
}

// ---- Reading -------------------------------------------------------------------

// Opens a file for reading; a directory cannot be read as a file.
// Opened without waiting, so a named pipe with no writer cannot hang the program.
Descriptor openReadable(const fs::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) fail(missingMessage(path));
        failWithErrno(error);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) failWithErrno(errno);
    if (S_ISDIR(st.st_mode)) fail(failure::AccessError);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) failWithErrno(errno);
    return fd;
}

// Reads up to size bytes, retrying after a signal; 0 at the end.
std::size_t readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) failWithErrno(errno);
    }
}

// ---- Writing -------------------------------------------------------------------

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            failWithErrno(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void copyBytes(int from, int to) {
    std::vector<char> buffer(64 * 1024);
    while (const std::size_t got = readSome(from, buffer.data(), buffer.size())) {
        writeAll(to, std::string_view(buffer.data(), got));
    }
}

// A temporary file is named "." + the start of the target's name + "." + a
// suffix of eight lower-case letters and digits.
constexpr std::size_t TemporaryStemLength = 200;  // leaves room within a file name
constexpr std::size_t TemporarySuffixLength = 8;

bool isSuffixCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

std::string randomSuffix() {
    std::random_device random;
    std::uniform_int_distribution<int> digit(0, 35);
    std::string suffix;
    for (std::size_t i = 0; i < TemporarySuffixLength; ++i) {
        const int d = digit(random);
        suffix += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    }
    return suffix;
}

// The target name that a temporary file's name was made from (cut as it was
// cut), or nothing when the name is not one of a temporary file.
std::optional<std::string_view> temporaryStem(std::string_view name) {
    constexpr std::size_t Marks = 2;  // the leading dot and the one before the suffix
    if (name.size() <= Marks + TemporarySuffixLength || name.front() != '.') return std::nullopt;
    const std::string_view suffix = name.substr(name.size() - TemporarySuffixLength);
    if (!std::all_of(suffix.begin(), suffix.end(), isSuffixCharacter)) return std::nullopt;
    if (name[name.size() - TemporarySuffixLength - 1] != '.') return std::nullopt;
    const std::string_view stem = name.substr(1, name.size() - TemporarySuffixLength - Marks);
    if (stem.size() > TemporaryStemLength) return std::nullopt;
    return stem;
}

// A new file beside the one it will replace, hidden by its leading dot so that
// no file list shows it. Removed again unless it took the target's place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const fs::path& target) {
        const std::string stem = target.filename().string().substr(0, TemporaryStemLength);
        constexpr int Attempts = 100;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            path_ = target.parent_path() / ("." + stem + "." + randomSuffix());
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) return;
            if (errno != EEXIST) break;
        }
        failWithErrno(errno);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }

    int fd() const { return fd_; }

    // The replaced file keeps its permissions and, where allowed, its owner.
    void takeOverAttributes(const struct stat& old) {
        // Only root may give a file away; when refused, the writer owns the new file.
        [[maybe_unused]] const int owned = ::fchown(fd_, old.st_uid, old.st_gid);
        if (::fchmod(fd_, old.st_mode & 07777) != 0) failWithErrno(errno);
    }

    // Makes the content durable, then puts the file in the target's place.
    void replace(const fs::path& target) {
        if (::fsync(fd_) != 0) failWithErrno(errno);
        if (::close(std::exchange(fd_, -1)) != 0) failWithErrno(errno);
        if (::rename(path_.c_str(), target.c_str()) != 0) failWithErrno(errno);
        renamed_ = true;
    }

  private:
    fs::path path_;
    int fd_ = -1;
    bool renamed_ = false;
};

// A device or other special file standing under the name itself is written
// where it is; there is nothing to replace atomically. Never through a link.
// Opened without waiting, so a named pipe that nobody reads is a failure rather
// than a program that hangs; the writes themselves then block as usual.
void writeInPlace(const fs::path& path, const std::function<void(int)>& fill) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (fd.get() < 0) failWithErrno(errno);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) failWithErrno(errno);
    fill(fd.get());
    if (::close(fd.release()) != 0) failWithErrno(errno);
}

// Gives a file new content as a whole: the bytes go to a temporary file beside
// it, which then takes its place, so a failure leaves the old content as it was.
// A symbolic link under the name is replaced by the new file and what it points
// to is never written: a link must not carry a write out of the game directory.
// Links to directories along the path are followed as ever.
void replaceContent(const fs::path& target, const std::function<void(int)>& fill) {
    // Read-only as the file tests see it, through a link too.
    const auto seen = statFollowingLinks(target);
    if (seen && isReadOnlyMode(seen->st_mode)) fail(failure::AccessError);
    struct stat own {};
    const bool present = ::lstat(target.c_str(), &own) == 0;
    if (present && !S_ISREG(own.st_mode) && !S_ISLNK(own.st_mode)) {
        writeInPlace(target, fill);
        return;
    }
    TemporaryFile temporary(target);
    if (present && S_ISREG(own.st_mode)) temporary.takeOverAttributes(own);
    fill(temporary.fd());
    temporary.replace(target);
}

// The checks made when a file is opened for writing or copied over.
void checkWritable(const fs::path& path) {
    if (!isDirectory(path.parent_path())) fail(failure::PathNotFound);
    const auto st = statFollowingLinks(path);
    if (st && (S_ISDIR(st->st_mode) || isReadOnlyMode(st->st_mode))) fail(failure::AccessError);
}

// ---- Wildcards -----------------------------------------------------------------

// Splits text into its characters: a byte with the continuation bytes after it.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start + 1;
        while (end < text.size() && end - start < 4 &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        result.push_back(text.substr(start, end - start));
        start = end;
    }
    return result;
}

bool isRegularEntry(int directoryFd, const dirent& entry) {
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat st {};
    return ::fstatat(directoryFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// ---- Files ---------------------------------------------------------------------

Files::Files(fs::path base) : base_(std::move(base)) {}

fs::path Files::resolve(std::string_view dosName) const {
    fs::path path = base_;
    for (const auto part : nameParts(dosName))
        path /= entryName(path, part);
    return path;
}

bool Files::fileExists(std::string_view dosName) const {
    return isVisibleRegularFile(resolve(dosName));
}

bool Files::fileExistsIn(std::string_view dosDirectory, std::string_view name) const {
    const fs::path path = resolve(std::string(dosDirectory) + "\\" + std::string(name));
    // Checked on the resolved path: a name holding "\" or ".." leads elsewhere,
    // and one that found only an entry differing in case names another file.
    if (path.parent_path() != resolve(dosDirectory) || path.filename().string() != name) {
        return false;
    }
    return isVisibleRegularFile(path);
}

bool Files::directoryExists(std::string_view dosName) const {
    return isDirectory(resolve(dosName));
}

bool Files::isReadOnly(std::string_view dosName) const {
    const auto st = statFollowingLinks(resolve(dosName));
    return st && isReadOnlyMode(st->st_mode);
}

void Files::deleteFile(std::string_view dosName) const {
    const fs::path path = resolve(dosName);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) fail(missingMessage(path));
        failWithErrno(error);
    }
    if (!S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode)) fail(failure::AccessError);
    if (::unlink(path.c_str()) != 0) failWithErrno(errno);
}

void Files::makeDirectory(std::string_view dosName) const {
    const fs::path path = resolve(dosName);
    if (entryExists(path)) fail(failure::AccessError);
    if (!isDirectory(path.parent_path())) fail(failure::PathNotFound);
    if (::mkdir(path.c_str(), 0777) != 0) {
        failWithErrno(errno == EEXIST ? EACCES : errno);
    }
}

TextReader Files::openForReading(std::string_view dosName) const {
    Descriptor fd = openReadable(resolve(dosName));
    std::FILE* file = ::fdopen(fd.get(), "rb");
    if (file == nullptr) fail(failure::OutOfMemory);
    fd.release();
    return TextReader(file);
}

TextWriter Files::openForWriting(std::string_view dosName) const {
    fs::path path = resolve(dosName);
    checkWritable(path);
    return TextWriter(std::move(path));
}

std::string Files::readAll(std::string_view dosName) const {
    const Descriptor fd = openReadable(resolve(dosName));
    std::string content;
    // Taken at once, so a large file costs its size in memory, not up to twice that.
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        content.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[64 * 1024];
    while (const std::size_t got = readSome(fd.get(), buffer, sizeof buffer)) {
        content.append(buffer, got);
    }
    return content;
}

void Files::copyFile(std::string_view source, std::string_view destination) const {
    // Looked at before it is opened: opening a pipe would wait for a writer.
    const fs::path from = resolve(source);
    const auto st = statFollowingLinks(from);
    if (!st || !S_ISREG(st->st_mode)) fail(failure::FileNotFound);
    const Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) fail(errno == ENOENT ? failure::FileNotFound : messageFor(errno));
    const fs::path to = resolve(destination);
    checkWritable(to);
    replaceContent(to, [&in](int out) { copyBytes(in.get(), out); });
}

std::vector<std::string> Files::listFiles(std::string_view dosDirectory,
                                          std::string_view pattern) const {
    const Directory dir(::opendir(resolve(dosDirectory).c_str()));
    if (!dir) return {};
    // Sorted by the upper-case name, ties (names differing in case only) by the name.
    std::vector<std::pair<std::string, std::string>> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (isHiddenName(name) || !matchesPattern(name, pattern)) continue;
        // No DOS path can name it: "\" would split it into parts that lead elsewhere.
        if (name.find('\\') != std::string_view::npos) continue;
        if (!isRegularEntry(::dirfd(dir.get()), *entry)) continue;
        found.emplace_back(upperCase(name), name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& [key, name] : found)
        names.push_back(std::move(name));
    return names;
}

void Files::removeLeftOverTemporaries(std::string_view dosDirectory,
                                      std::string_view pattern) const {
    const Directory dir(::opendir(resolve(dosDirectory).c_str()));
    if (!dir) return;
    const int directoryFd = ::dirfd(dir.get());
    std::vector<std::string> leftOver;
    while (const dirent* entry = ::readdir(dir.get())) {
        const auto stem = temporaryStem(entry->d_name);
        if (!stem || !matchesPattern(*stem, pattern)) continue;
        struct stat st {};
        if (::fstatat(directoryFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            leftOver.emplace_back(entry->d_name);
        }
    }
    for (const std::string& name : leftOver)
        ::unlinkat(directoryFd, name.c_str(), 0);
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    const std::string upperName = upperCase(name);
    const std::string upperPattern = upperCase(pattern);
    const auto text = characters(upperName);
    const auto wild = characters(upperPattern);

    // Greedy matching that goes back to the last "*" and lets it take one more
    // character whenever the rest fails.
    std::size_t t = 0;
    std::size_t w = 0;
    std::optional<std::size_t> star;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (w < wild.size() && wild[w] == "*") {
            star = w++;
            starText = t;
        } else if (w < wild.size() && (wild[w] == "?" || wild[w] == text[t])) {
            ++w;
            ++t;
        } else if (star) {
            w = *star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (w < wild.size() && wild[w] == "*")
        ++w;
    return w == wild.size();
}

// ---- TextReader ----------------------------------------------------------------

TextReader::TextReader(std::FILE* file) : file_(file) {
    struct stat st {};
    if (::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) {
        size_ = static_cast<std::size_t>(st.st_size);
    }
}

TextReader::TextReader(TextReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), size_(other.size_) {}

TextReader& TextReader::operator=(TextReader&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::exchange(other.file_, nullptr);
        size_ = other.size_;
    }
    return *this;
}

TextReader::~TextReader() {
    close();
}

int TextReader::get() {
    if (file_ == nullptr) return EOF;
    const int c = std::getc(file_);
    if (c == EOF && std::ferror(file_)) fail(failure::DeviceError);
    return c;
}

int TextReader::peek() {
    const int c = get();
    if (c != EOF) std::ungetc(c, file_);
    return c;
}

// A long line or item takes room for the rest of the file at once rather than
// doubling its room as it grows, so reading a file costs about its size in memory.
void TextReader::append(std::string& text, int c) {
    constexpr std::size_t LongText = 64 * 1024;
    if (text.size() == LongText) {
        const long at = std::ftell(file_);
        if (at >= 0 && static_cast<std::size_t>(at) < size_) {
            text.reserve(text.size() + 1 + (size_ - static_cast<std::size_t>(at)));
        }
    }
    text += static_cast<char>(c);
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
        append(line, c);
    }
    return line;
}

std::string TextReader::readItem() {
    if (endOfFile()) fail(failure::PastEnd);
    const auto endsItem = [](int c) { return c == EOF || c == ',' || c == '\r' || c == '\n'; };
    while (peek() == ' ' || peek() == '\t')
        get();

    std::string item;
    if (peek() == '"') {
        get();
        for (int c = get(); c != EOF && c != '"'; c = get())
            append(item, c);
        while (!endsItem(peek()))
            get();
    } else {
        while (!endsItem(peek()))
            append(item, get());
        item.erase(item.find_last_not_of(' ') + 1);
    }

    // The separator belongs to the item before it.
    if (get() == '\r' && peek() == '\n') get();
    return item;
}

void TextReader::close() {
    if (file_ != nullptr) std::fclose(std::exchange(file_, nullptr));
}

// ---- TextWriter ----------------------------------------------------------------

TextWriter::TextWriter(fs::path target) : target_(std::move(target)), open_(true) {}

TextWriter::TextWriter(TextWriter&& other) noexcept
    : target_(std::move(other.target_)),
      content_(std::move(other.content_)),
      open_(std::exchange(other.open_, false)) {}

TextWriter& TextWriter::operator=(TextWriter&& other) noexcept {
    if (this != &other) {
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
    replaceContent(target_, [this](int fd) { writeAll(fd, content_); });
}

// ---- DirectoryLock -------------------------------------------------------------

DirectoryLock::DirectoryLock(const fs::path& directory)
    : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        heldElsewhere_ = errno == EWOULDBLOCK;
        return;
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
