// Replacing a file as a whole, through a temporary file beside it, and the
// lock that holds a game directory for one program.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/host_files.h"

namespace platform {

namespace host {

namespace {

// Thrown out of a copy that was stopped, so that it leaves nothing behind.
struct StoppedCopy {};

// Copies block by block while goOn allows; false when it stopped the copy.
bool copyBlocks(int from, int to, const std::function<bool()>& goOn) {
    return readBlocks(from, [&](std::string_view block) {
        writeAll(to, block);
        return !goOn || goOn();
    });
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

}  // namespace

bool isTemporaryName(std::string_view name) {
    constexpr std::size_t Tail = TemporaryMark.size() + TemporaryTagLength;
    if (name.size() < 2 + Tail || name.front() != '.') return false;
    const std::string_view tag = name.substr(name.size() - TemporaryTagLength);
    return std::all_of(tag.begin(), tag.end(), isTagCharacter) &&
           name.substr(name.size() - Tail, TemporaryMark.size()) == TemporaryMark &&
           name.size() - Tail - 1 <= TemporaryStemLength;
}

namespace {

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

}  // namespace

// The checks made when a file is opened for writing or copied over: its
// directory is there; in its place is nothing, a file that may be written or a
// link (through which the file tests see that file). A directory, a read-only
// file, a device, a FIFO or a socket is refused.
std::optional<struct stat> checkWritable(int dir, const std::string& path) {
    if (!isDirectoryAt(dir, parentOf(path))) fail(failure::PathNotFound);
    const auto own = statAt(dir, path, false);
    const auto seen = own && S_ISLNK(own->st_mode) ? statAt(dir, path, true) : own;
    if (seen && (S_ISDIR(seen->st_mode) || isReadOnlyMode(seen->st_mode))) {
        fail(failure::AccessError);
    }
    if (own && isSpecialMode(own->st_mode)) fail(failure::AccessError);
    return own;
}

// Gives a file new content as a whole: the bytes go to a temporary file beside
// it, which then takes its place, so a failure leaves the old content as it was.
// A symbolic link under the name is replaced by the new file and what it points
// to is never written: a link must not carry a write out of the game directory.
// Links to directories along the path are followed as ever.
void replaceContent(int dir, const std::string& target, const std::function<void(int)>& fill,
                    const ModeRule& mode) {
    const auto own = checkWritable(dir, target);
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

namespace {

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

// The temporaries in a directory that a killed write of this user left.
std::vector<std::string> leftOverTemporaries(int directoryFd) {
    std::vector<std::string> found;
    forEachEntry(directoryFd, [&](const DirectoryEntry& entry) {
        if (isTemporaryName(entry.name)) found.emplace_back(entry.name);
    });
    return found;
}

void removeIfLeftOver(int directoryFd, const std::string& name) {
    const auto st = statAt(directoryFd, name, false);
    if (st && S_ISREG(st->st_mode) && st->st_uid == ::geteuid()) {
        ::unlinkat(directoryFd, name.c_str(), 0);
    }
}

}  // namespace

void removeLeftOvers(int directoryFd, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        removeIfLeftOver(directoryFd, name);
}

}  // namespace host

using namespace host;

bool Files::copyFile(std::string_view source, std::string_view destination,
                     const std::function<bool()>& goOn) const {
    struct stat st {};
    const Descriptor in = openCopySource(descriptor(), relative(source), &st);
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

void Files::removeLeftOverTemporaries(std::string_view dosDirectory) const {
    // The directory by its name as given first, as it is there in a game
    // directory that nobody renamed: then nothing is looked up part by part.
    Descriptor given = openDirectoryBeneath(descriptor(), givenPath(dosDirectory));
    const Descriptor listing = given.get() >= 0
                                   ? std::move(given)
                                   : openDirectoryBeneath(descriptor(), relative(dosDirectory));
    if (listing.get() < 0) return;
    removeLeftOvers(listing.get(), leftOverTemporaries(listing.get()));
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
