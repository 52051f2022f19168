#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "platform/failure.h"
#include "platform/text.h"

namespace platform {

namespace fs = std::filesystem;

// The game directory, open for as long as any Files, reader or writer uses it.
class HeldDirectory {
  public:
    explicit HeldDirectory(int fd) : fd_(fd) {}
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;
    ~HeldDirectory() { ::close(fd_); }
    int fd() const { return fd_; }

  private:
    int fd_;
};

namespace {

// Files are read and copied in blocks of this size, so memory stays flat.
constexpr std::size_t BlockSize = 64 * 1024;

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
        case ELOOP:  // a link where none is followed
        case ENXIO:  // a socket, or a device without its driver
            return failure::AccessError;
        case ENOENT:
        case ENOTDIR:
            return failure::PathNotFound;
        case ENAMETOOLONG:
            return failure::BadFileName;
        case EMFILE:
        case ENFILE:
            return failure::TooManyFiles;
        case ENOMEM:
            return failure::OutOfMemory;
        default:
            return failure::DeviceError;
    }
}

[[noreturn]] void failWithErrno(int error) {
    fail(messageFor(error));
}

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

struct DirectoryCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// ---- Paths relative to the game directory ------------------------------------------

// Every path below is relative to the held directory: "." is the directory
// itself, "SAVES/MYGAME.SAV" a file in it.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string joined(const std::string& directory, std::string_view name) {
    if (directory == ".") return std::string(name);
    return directory + "/" + std::string(name);
}

// ---- Looking at entries ------------------------------------------------------

std::optional<struct stat> statAt(int dir, const std::string& path, bool followLinks) {
    struct stat st {};
    if (::fstatat(dir, path.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return st;
}

bool isDirectoryAt(int dir, const std::string& path) {
    const auto st = statAt(dir, path, true);
    return st && S_ISDIR(st->st_mode);
}

// The DOS read-only attribute is the owner's write bit; root is held to it too.
bool isReadOnlyMode(mode_t mode) {
    return (mode & S_IWUSR) == 0;
}

bool isHiddenName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

// A device, FIFO or socket: never written, never read as a file.
bool isSpecialMode(mode_t mode) {
    return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode);
}

// A name that is missing tells "File not found" when its directory is there and
// "Path not found" when the directory itself is missing.
const char* missingMessage(int dir, const std::string& path) {
    return isDirectoryAt(dir, parentOf(path)) ? failure::FileNotFound : failure::PathNotFound;
}

Directory listingOf(Descriptor fd) {
    if (fd.get() < 0) return nullptr;
    DIR* dir = ::fdopendir(fd.get());
    if (dir != nullptr) fd.release();
    return Directory(dir);
}

Directory openListing(int dir, const std::string& path) {
    return listingOf(Descriptor(::openat(dir, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

// A directory of the game directory, reached without leaving it: a link along the
// way that leads out of it (or an old kernel that cannot tell) gives nothing.
Directory openListingBeneath(int dir, const std::string& path) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
    return listingOf(Descriptor(static_cast<int>(fd)));
}

// ---- DOS names -----------------------------------------------------------------

std::vector<std::string_view> nameParts(std::string_view dosName) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= dosName.size()) {
        const auto end = std::min(dosName.find_first_of("\\/", start), dosName.size());
        // Empty parts are dropped, so "\SAVE\\A.SAV" gives "SAVE" and "A.SAV", and a leading
        // separator still means the base directory.
        if (end > start) parts.push_back(dosName.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The entry of a directory that matches a name ignoring case; of several, the
// first by byte order, so the answer does not depend on the order of readdir.
std::optional<std::string> entryIgnoringCase(int dir, const std::string& directory,
                                             std::string_view part) {
    const Directory listing = openListing(dir, directory);
    if (!listing) return std::nullopt;
    const std::string wanted = upperCase(part);
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (upperCase(name) == wanted && (!found || name < *found)) found = std::string(name);
    }
    return found;
}

std::string entryName(int dir, const std::string& directory, std::string_view part, bool exact) {
    std::string name(part);
    // The spelling as given wins when it exists, which also spares reading the directory; a link
    // counts even if its target is gone.
    if (exact || statAt(dir, joined(directory, name), false)) return name;
    // With no match the name stays as given, so a path for a file yet to be created can still be
    // formed.
    return entryIgnoringCase(dir, directory, part).value_or(std::move(name));
}

// ---- Reading -------------------------------------------------------------------

// Opened without waiting (a FIFO with no writer, a device), then looked at
// through the descriptor: only a regular file is read. The descriptor stays
// non-blocking, so even a file that never has data, such as the kernel's log,
// fails a read instead of hanging the program. -1 (errno set) when it cannot be
// opened.
Descriptor openWithoutWaiting(int dir, const std::string& path) {
    return Descriptor(::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

bool isRegularFile(const Descriptor& fd) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) failWithErrno(errno);
    return S_ISREG(st.st_mode);
}

Descriptor openRegularForReading(int dir, const std::string& path) {
    Descriptor fd = openWithoutWaiting(dir, path);
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) fail(missingMessage(dir, path));
        failWithErrno(error);
    }
    if (!isRegularFile(fd)) fail(failure::AccessError);
    return fd;
}

// The source of a copy: a missing one, or anything but a regular file, is not
// found.
Descriptor openCopySource(int dir, const std::string& path) {
    Descriptor fd = openWithoutWaiting(dir, path);
    if (fd.get() < 0 && errno != ENOENT && errno != ENOTDIR) failWithErrno(errno);
    if (fd.get() < 0 || !isRegularFile(fd)) fail(failure::FileNotFound);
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

// Reads until the buffer is full or the file ends: the bytes read.
std::size_t readFull(int fd, char* buffer, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const std::size_t got = readSome(fd, buffer + total, size - total);
        if (got == 0) break;
        total += got;
    }
    return total;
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

// Thrown out of a copy that was stopped, so that it leaves nothing behind.
struct StoppedCopy {};

// Copies block by block while goOn allows; false when it stopped the copy.
bool copyBlocks(int from, int to, const std::function<bool()>& goOn) {
    std::vector<char> buffer(BlockSize);
    while (const std::size_t got = readSome(from, buffer.data(), buffer.size())) {
        writeAll(to, std::string_view(buffer.data(), got));
        if (goOn && !goOn()) return false;
    }
    return true;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// What a new file gets: everyone's read and write bits less the umask.
mode_t newFileMode() {
    return 0666 & ~currentUmask();
}

// A temporary file is named "." + the start of the target's name + the mark
// ".korvante-" + six letters and digits, a mark that no file of the player's
// carries by chance.
constexpr std::string_view TemporaryMark = ".korvante-";
constexpr std::size_t TemporaryStemLength = 200;  // leaves room within a file name
constexpr std::size_t TemporaryTagLength = 6;

bool isTagCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string randomTag() {
    static constexpr std::string_view Alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, Alphabet.size() - 1);
    std::string tag;
    for (std::size_t i = 0; i < TemporaryTagLength; ++i)
        tag += Alphabet[pick(random)];
    return tag;
}

bool isTemporaryName(std::string_view name) {
    constexpr std::size_t Tail = TemporaryMark.size() + TemporaryTagLength;
    if (name.size() < 2 + Tail || name.front() != '.') return false;
    const std::string_view tag = name.substr(name.size() - TemporaryTagLength);
    return std::all_of(tag.begin(), tag.end(), isTagCharacter) &&
           name.substr(name.size() - Tail, TemporaryMark.size()) == TemporaryMark &&
           name.size() - Tail - 1 <= TemporaryStemLength;
}

// A new file beside the one it will replace, hidden by its leading dot so that
// no file list shows it, and private until it takes its final mode. Removed
// again unless it took the target's place.
class TemporaryFile {
  public:
    TemporaryFile(int dir, const std::string& target) : dir_(dir) {
        const std::string leaf = target.substr(target.rfind('/') + 1);
        const std::string stem = leaf.substr(0, TemporaryStemLength);
        constexpr int Attempts = 100;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            path_ = joined(parentOf(target), "." + stem + std::string(TemporaryMark) + randomTag());
            fd_ = ::openat(dir_, path_.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) return;
            if (errno != EEXIST) break;
        }
        failWithErrno(errno);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlinkat(dir_, path_.c_str(), 0);
    }

    int fd() const { return fd_; }

    // Only root may give a file away; when refused, the writer owns the new file.
    void takeOwnerOf(const struct stat& old) {
        [[maybe_unused]] const int owned = ::fchown(fd_, old.st_uid, old.st_gid);
    }

    void setMode(mode_t mode) {
        if (::fchmod(fd_, mode) != 0) failWithErrno(errno);
    }

    // Makes the content durable, then puts the file in the target's place.
    void replace(const std::string& target) {
        if (::fsync(fd_) != 0) failWithErrno(errno);
        if (::close(std::exchange(fd_, -1)) != 0) failWithErrno(errno);
        if (::renameat(dir_, path_.c_str(), dir_, target.c_str()) != 0) failWithErrno(errno);
        renamed_ = true;
    }

  private:
    int dir_;
    std::string path_;
    int fd_ = -1;
    bool renamed_ = false;
};

// The checks made when a file is opened for writing or copied over: its
// directory is there; in its place is nothing, a file that may be written or a
// link (through which the file tests see that file). A directory, a read-only
// file, a device, a FIFO or a socket is refused.
void checkWritable(int dir, const std::string& path) {
    if (!isDirectoryAt(dir, parentOf(path))) fail(failure::PathNotFound);
    const auto seen = statAt(dir, path, true);
    if (seen && (S_ISDIR(seen->st_mode) || isReadOnlyMode(seen->st_mode))) {
        fail(failure::AccessError);
    }
    const auto own = statAt(dir, path, false);
    if (own && isSpecialMode(own->st_mode)) fail(failure::AccessError);
}

// The mode of the new file, given the regular file it replaces (if any).
using ModeRule = std::function<mode_t(const struct stat* replaced)>;

// Gives a file new content as a whole: the bytes go to a temporary file beside
// it, which then takes its place, so a failure leaves the old content as it was.
// A symbolic link under the name is replaced by the new file and what it points
// to is never written: a link must not carry a write out of the game directory.
// Links to directories along the path are followed as ever.
void replaceContent(int dir, const std::string& target, const std::function<void(int)>& fill,
                    const ModeRule& mode) {
    checkWritable(dir, target);
    const auto own = statAt(dir, target, false);
    const bool replacesFile = own && S_ISREG(own->st_mode);
    TemporaryFile temporary(dir, target);
    if (replacesFile) temporary.takeOwnerOf(*own);
    temporary.setMode(mode(replacesFile ? &*own : nullptr));
    fill(temporary.fd());
    temporary.replace(target);
}

// A replaced file keeps its mode; a new one gets the umask's.
mode_t keptOrNewMode(const struct stat* replaced) {
    return replaced ? replaced->st_mode & 07777 : newFileMode();
}

// As cp: the source's permission bits under the umask, never more than a
// replaced file had, and always the owner's write bit, for the copy is the
// player's to change.
ModeRule copyModeOf(mode_t source) {
    return [source](const struct stat* replaced) {
        mode_t mode = source & 0777 & ~currentUmask();
        if (replaced) mode &= replaced->st_mode;
        return mode | S_IWUSR;
    };
}

// ---- Left-over temporaries ----------------------------------------------------------

// The temporaries in a listing that a killed write of this user left.
std::vector<std::string> leftOverTemporaries(DIR* listing) {
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryName(entry->d_name)) found.emplace_back(entry->d_name);
    }
    return found;
}

void removeIfLeftOver(int directoryFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        ::unlinkat(directoryFd, name.c_str(), 0);
    }
}

void removeLeftOvers(int directoryFd, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        removeIfLeftOver(directoryFd, name);
}

// ---- Wildcards -----------------------------------------------------------------

bool isRegularEntry(int directoryFd, const dirent& entry) {
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat st {};
    return ::fstatat(directoryFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// ---- Files ---------------------------------------------------------------------

Files::Files(const fs::path& base) : base_(base) {
    const int fd = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) failWithErrno(errno);
    directory_ = std::make_shared<const HeldDirectory>(fd);
}

Files Files::exactly() const {
    // The copy shares the held directory through the shared_ptr, so no second descriptor is
    // opened.
    Files exact = *this;
    exact.exact_ = true;
    return exact;
}

int Files::descriptor() const {
    return directory_->fd();
}

std::string Files::relative(std::string_view dosName) const {
    const auto parts = nameParts(dosName);
    std::string path = ".";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // Each part is looked up in the path found so far, so directories must be settled from
        // left to right. Exactness covers the last part only: directories before it still match in
        // any case.
        path = joined(path, entryName(descriptor(), path, parts[i], exact_ && last));
    }
    return path;
}

fs::path Files::resolve(std::string_view dosName) const {
    const std::string path = relative(dosName);
    return path == "." ? base_ : base_ / path;
}

bool Files::fileExists(std::string_view dosName) const {
    const std::string path = relative(dosName);
    if (isHiddenName(path.substr(path.rfind('/') + 1))) return false;
    const auto st = statAt(descriptor(), path, true);
    return st && S_ISREG(st->st_mode);
}

bool Files::fileExistsIn(std::string_view dosDirectory, std::string_view name) const {
    // A name holding a separator or ".." leads elsewhere.
    if (name.empty() || name.find_first_of("\\/") != std::string_view::npos || name == "..") {
        return false;
    }
    return exactly().fileExists(std::string(dosDirectory) + "\\" + std::string(name));
}

bool Files::directoryExists(std::string_view dosName) const {
    return isDirectoryAt(descriptor(), relative(dosName));
}

bool Files::entryExists(std::string_view dosName) const {
    return statAt(descriptor(), relative(dosName), false).has_value();
}

void Files::deleteFile(std::string_view dosName) const {
    const std::string path = relative(dosName);
    struct stat st {};
    if (::fstatat(descriptor(), path.c_str(), &st, 0) != 0) {
        // Saved at once, because missingMessage may make calls that change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) fail(missingMessage(descriptor(), path));
        failWithErrno(error);
    }
    // Unlinking depends on the directory's permissions, not the file's, so a read-only file has to
    // be refused here.
    if (!S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode)) fail(failure::AccessError);
    if (::unlinkat(descriptor(), path.c_str(), 0) != 0) failWithErrno(errno);
}

void Files::makeDirectory(std::string_view dosName) const {
    const std::string path = relative(dosName);
    if (statAt(descriptor(), path, false)) fail(failure::AccessError);
    if (!isDirectoryAt(descriptor(), parentOf(path))) fail(failure::PathNotFound);
    if (::mkdirat(descriptor(), path.c_str(), 0777) != 0) {
        // An entry that appeared since the test above is reported as an access error number, not
        // as EEXIST.
        failWithErrno(errno == EEXIST ? EACCES : errno);
    }
}

TextReader Files::openForReading(std::string_view dosName, std::size_t limit) const {
    Descriptor fd = openRegularForReading(descriptor(), relative(dosName));
    return TextReader(fd.release(), limit);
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
    const Descriptor fd = openRegularForReading(descriptor(), relative(dosName));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) failWithErrno(errno);
    if (static_cast<std::size_t>(st.st_size) > limit) return std::nullopt;
    std::string content;
    char buffer[BlockSize];
    while (const std::size_t got = readSome(fd.get(), buffer, sizeof buffer)) {
        if (got > limit - content.size()) return std::nullopt;
        content.append(buffer, got);
    }
    return content;
}

bool Files::sameContent(std::string_view first, std::string_view second) const {
    const Descriptor a = openRegularForReading(descriptor(), relative(first));
    const Descriptor b = openRegularForReading(descriptor(), relative(second));
    std::vector<char> blockA(BlockSize);
    std::vector<char> blockB(BlockSize);
    for (;;) {
        const std::size_t gotA = readFull(a.get(), blockA.data(), BlockSize);
        const std::size_t gotB = readFull(b.get(), blockB.data(), BlockSize);
        if (gotA != gotB || !std::equal(blockA.begin(), blockA.begin() + gotA, blockB.begin())) {
            return false;
        }
        if (gotA < BlockSize) return true;
    }
}

void Files::readBlocks(std::string_view dosName,
                       const std::function<bool(std::string_view)>& take) const {
    const Descriptor fd = openRegularForReading(descriptor(), relative(dosName));
    std::vector<char> buffer(BlockSize);
    while (const std::size_t got = readSome(fd.get(), buffer.data(), buffer.size())) {
        if (!take(std::string_view(buffer.data(), got))) return;
    }
}

bool Files::copyFile(std::string_view source, std::string_view destination,
                     const std::function<bool()>& goOn) const {
    const Descriptor in = openCopySource(descriptor(), relative(source));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) failWithErrno(errno);
    try {
        replaceContent(
            descriptor(), relative(destination),
            [&](int out) {
                if (!copyBlocks(in.get(), out, goOn)) throw StoppedCopy{};
            },
            copyModeOf(st.st_mode));
    } catch (const StoppedCopy&) {
        return false;  // the destination as it was
    }
    return true;
}

std::vector<std::string> Files::listFiles(std::string_view dosDirectory,
                                          std::string_view pattern) const {
    const std::string path = relative(dosDirectory);
    // Left-over temporaries go only where the listing stays in the game directory.
    Directory listing = openListingBeneath(descriptor(), path);
    const bool clean = listing != nullptr;
    if (!listing) listing = openListing(descriptor(), path);
    if (!listing) return {};
    const int directoryFd = ::dirfd(listing.get());
    // Sorted by the upper-case name, ties (names differing in case only) by the name.
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<std::string> leftOver;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (isHiddenName(name)) {
            if (clean && isTemporaryName(name)) leftOver.emplace_back(name);
            continue;
        }
        if (!matchesPattern(name, pattern)) continue;
        // No DOS path can name it: "\" would split it into parts that lead elsewhere.
        if (name.find('\\') != std::string_view::npos) continue;
        if (!isRegularEntry(directoryFd, *entry)) continue;
        found.emplace_back(upperCase(name), name);
    }
    removeLeftOvers(directoryFd, leftOver);
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& [key, name] : found)
        names.push_back(std::move(name));
    return names;
}

void Files::removeLeftOverTemporaries(std::string_view dosDirectory) const {
    const Directory listing = openListingBeneath(descriptor(), relative(dosDirectory));
    if (!listing) return;
    removeLeftOvers(::dirfd(listing.get()), leftOverTemporaries(listing.get()));
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    const std::string upperName = upperCase(name);
    const std::string upperPattern = upperCase(pattern);
    const auto text = characterBytes(upperName);
    const auto wild = characterBytes(upperPattern);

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

// ---- DirectoryLock -------------------------------------------------------------

namespace {

constexpr int LockOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The lock file, created when missing; an existing one is opened for reading
// when the directory or the file refuses more.
int openLockFile(int dir) {
    const int fd = ::openat(dir, LockFileName, O_RDWR | O_CREAT | LockOpenFlags, 0600);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) return fd;
    return ::openat(dir, LockFileName, O_RDONLY | LockOpenFlags);
}

std::string lockProblem(int error) {
    switch (error) {
        case EMFILE:
        case ENFILE:
            return "too many open files";
        case ENOLCK:
        case EOPNOTSUPP:
        case EINVAL:
            return "its file system has no locks";
        default:
            return std::strerror(error);
    }
}

}  // namespace

DirectoryLock::DirectoryLock(const Files& directory) : fd_(openLockFile(directory.descriptor())) {
    if (fd_ < 0) {
        problem_ = lockProblem(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        problem_ = std::string(LockFileName) + " there is not a file of this user's";
        return;
    }
    // No one else may open it, so no one else can hold it.
    if ((st.st_mode & 07777) != 0600) ::fchmod(fd_, 0600);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        heldElsewhere_ = errno == EWOULDBLOCK;
        if (!heldElsewhere_) problem_ = lockProblem(errno);
        return;
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
