// Replacing a file as a whole, through a temporary file beside it, and the
// lock that holds a game directory for one program.
#include <fcntl.h>
#include <linux/fs.h>  // FICLONE
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>

#include "platform/files/failure.h"
#include "platform/files/files.h"
#include "platform/files/host_files.h"

namespace platform {

namespace host {

namespace {

// Thrown out of a copy that was stopped, so that it leaves nothing behind.
struct StoppedCopy {};

// How much is copied between two starts of the disk's writing: the disk is kept
// busy while the copy goes on, in few calls.
constexpr std::size_t WritebackChunk = 4 << 20;

// The most a copy reads at a time: few calls for a large file, and a stop
// still takes effect within a millisecond.
constexpr std::size_t CopyBufferSize = 1 << 20;

// Has the disk start writing a copy's bytes a chunk at a time as they arrive,
// so that the sync at its end waits for the last chunk instead of the whole
// file. Only a start: it waits for nothing and does not take the place of the
// sync, which still reports any error of the writing.
class EarlyWriteback {
  public:
    explicit EarlyWriteback(int fd) : fd_(fd) {}

    void wrote(std::size_t bytes) {
        pending_ += bytes;
        if (pending_ < WritebackChunk) return;
        pending_ = 0;
        // Whatever of the file is not on its way to the disk yet.
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

  private:
    int fd_;
    std::size_t pending_ = 0;
};

// Where the file system can share the source's blocks with the new file
// (btrfs, XFS and others), the copy is made in one call that writes no data,
// as cp makes it there. Anything else, refusal or failure, leaves the copy to
// reads and writes, which meet any real fault again.
bool shareBlocks(int from, int to) {
    return ::ioctl(to, FICLONE, from) == 0;
}

// Copies the whole source through a buffer that is as large as the file, up
// to CopyBufferSize, while goOn allows; false when it stopped the copy. On a
// file system that cannot share blocks, such a buffer copies faster than the
// kernel's own copy between two files (copy_file_range), which goes through
// the page cache in small pieces. The size is only a hint: the files of /proc
// say 0 and have more.
bool copyBlocks(int from, int to, off_t sizeHint, const std::function<bool()>& goOn) {
    if (shareBlocks(from, to)) return true;
    const std::size_t size = std::clamp(static_cast<std::size_t>(std::max<off_t>(sizeHint, 0)),
                                        BlockSize, CopyBufferSize);
    EarlyWriteback writeback(to);
    return readBlocks(
        from,
        [&](std::string_view block) {
            writeAll(to, block);
            writeback.wrote(block.size());
            return !goOn || goOn();
        },
        sizeHint, size);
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

// A new file beside the one it will replace, in the directory given by its
// descriptor, hidden by its leading dot so that no file list shows it, and
// private until it takes its final mode. Removed again unless it took the
// target's place.
class TemporaryFile {
  public:
    TemporaryFile(int directoryFd, const std::string& target) : dir_(directoryFd) {
        const std::string stem = target.substr(0, TemporaryStemLength);
        constexpr int Attempts = 100;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            name_ = "." + stem + std::string(TemporaryMark) + randomTag();
            fd_ = ::openat(dir_, name_.c_str(),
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
        if (!renamed_) ::unlinkat(dir_, name_.c_str(), 0);
    }

    int fd() const { return fd_; }

    // Only root may give a file away; when refused, the writer owns the new file.
    void takeOwnerOf(const struct stat& old) {
        [[maybe_unused]] const int owned = ::fchown(fd_, old.st_uid, old.st_gid);
    }

    void setMode(mode_t mode) {
        if (::fchmod(fd_, mode) != 0) failWithErrno(errno);
    }

    // Makes the content durable, puts the file in the target's place and makes
    // that durable too: only then has the file its new content for good. An
    // entry already under the target's name (overEntry) is exchanged with the new
    // file, so that until the directory is synced it can still come back.
    void replace(const EntryDirectory& directory, const std::string& target, bool overEntry) {
        if (::fsync(fd_) != 0) failWithErrno(errno);
        const bool exchanged = overEntry && exchangeWith(target);
        if (!exchanged && ::renameat(dir_, name_.c_str(), dir_, target.c_str()) != 0) {
            failWithErrno(errno);
        }
        renamed_ = true;
        int error = syncEntries(directory, fd_);
        if (::close(std::exchange(fd_, -1)) != 0 && error == 0) error = errno;
        if (error != 0) {
            putBack(target, exchanged, overEntry);
            failWithErrno(error);
        }
        if (exchanged) ::unlinkat(dir_, name_.c_str(), 0);  // the old entry
    }

  private:
    bool exchangeWith(const std::string& target) const {
        return ::renameat2(dir_, name_.c_str(), dir_, target.c_str(), RENAME_EXCHANGE) == 0;
    }

    // After the directory failed to sync, the directory as it was before: the old
    // entry back under the target's name, or no entry where there was none. A
    // file system that cannot exchange two entries has lost the old one in the
    // rename, and the new file stays in its place.
    void putBack(const std::string& target, bool exchanged, bool overEntry) const {
        if (exchanged) {
            if (exchangeWith(target)) ::unlinkat(dir_, name_.c_str(), 0);
        } else if (!overEntry) {
            ::unlinkat(dir_, target.c_str(), 0);
        }
    }

    int dir_;
    std::string name_;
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
    // The temporary, the rename and the sync all in the one directory.
    const EntryDirectory directory = openEntryDirectory(dir, parentOf(target));
    if (directory.fd.get() < 0) failWithErrno(errno);
    const std::string leaf = nameOf(target);
    TemporaryFile temporary(directory.fd.get(), leaf);
    if (replacesFile) temporary.takeOwnerOf(*own);
    temporary.setMode(mode(replacesFile ? &*own : nullptr));
    fill(temporary.fd());
    temporary.replace(directory, leaf, own.has_value());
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
    if (st && isOwnFile(*st)) {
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
                if (!copyBlocks(in.get(), out, st.st_size, goOn)) throw StoppedCopy{};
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
// when the directory or the file refuses more. Never through a link, and a
// FIFO opens without waiting.
int openLockFile(int dir) {
    const int fd = ::openat(dir, LockFileName, O_RDWR | O_CREAT | LockOpenFlags, 0600);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) return fd;
    const int refused = errno;
    const int existing = ::openat(dir, LockFileName, O_RDONLY | LockOpenFlags);
    // No file there to open: what kept it from being made is the reason.
    if (existing < 0 && errno == ENOENT) errno = refused;
    return existing;
}

bool hasNoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

std::string lockProblem(int error) {
    switch (error) {
        case EMFILE:
        case ENFILE:
            return "too many open files";
        default:
            return hasNoLocks(error) ? "its file system has no locks" : std::strerror(error);
    }
}

// 0, or why the file could not be locked without waiting.
int lockAtOnce(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// The player's own regular file, known by no other name.
bool isOwnLockFile(const struct stat& st) {
    return isOwnFile(st) && st.st_nlink == 1;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the lock file's name still stands for the file held open as fd: a
// lock on a file that another start has just put aside holds nothing.
bool namesHeldFile(int dir, const struct stat& held) {
    const auto named = statAt(dir, LockFileName, false);
    return named && sameFile(*named, held);
}

bool namesHeldFile(int dir, int fd) {
    struct stat held {};
    return ::fstat(fd, &held) == 0 && namesHeldFile(dir, held);
}

// What stands in the lock file's place, for the line that says why the game
// does not start.
std::string describeEntry(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (!S_ISREG(st.st_mode)) return "a device";
    if (st.st_uid != effectiveUser()) return "another user's file";
    return "a file with another name elsewhere";
}

// A new lock file beside the old one, of a name no other part of the program
// removes, private from the start.
int createSpareLockFile(int dir, std::string& name) {
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        name = std::string(LockFileName) + "-" + randomTag();
        const int fd =
            ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool exchangeNames(int dir, const std::string& spare) {
    return ::renameat2(dir, spare.c_str(), dir, LockFileName, RENAME_EXCHANGE) == 0;
}

// Whether the file under name is a lock that another game holds.
bool isHeldLock(int dir, const std::string& name, const struct stat& st) {
    if (!isOwnFile(st)) return false;
    const Descriptor fd(::openat(dir, name.c_str(), O_RDONLY | LockOpenFlags));
    if (fd.get() < 0) return false;
    struct stat opened {};
    return ::fstat(fd.get(), &opened) == 0 && sameFile(opened, st) && lockAtOnce(fd.get()) != 0;
}

}  // namespace

DirectoryLock::DirectoryLock(const Files& directory) {
    const int dir = directory.descriptor();
    // Another start at the same moment may change the file between this one's
    // look and its lock; each round starts again from what is there then.
    constexpr int Rounds = 10;
    for (int round = 0; round < Rounds; ++round) {
        if (lockOnce(dir, false)) return;
    }
    refusal_ = std::string(LockFileName) + " keeps changing while the game tries to lock it";
}

// The player's own lock file is locked where it stands; anything else in its
// place is replaced, in turn with other starts. False when the name changed
// under the lock and the round must be made again.
bool DirectoryLock::lockOnce(int dir, bool inTurn) {
    std::string planted;  // what stands there, when it is not the player's own lock file
    const int fd = openLockFile(dir);
    if (fd < 0) {
        const int error = errno;
        const auto entry = statAt(dir, LockFileName, false);
        // Nothing there that could be replaced: as on a file system without
        // locks, the game runs unlocked and says so.
        if (!entry || error == EMFILE || error == ENFILE || error == ENOMEM) {
            problem_ = lockProblem(error);
            return true;
        }
        planted = describeEntry(*entry);
    } else {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && isOwnLockFile(st)) {
            fd_ = fd;
            // No one else may open it, so no one else can hold it.
            if ((st.st_mode & 07777) != 0600) ::fchmod(fd_, 0600);
            return holdIfStillNamed(dir, st);
        }
        ::close(fd);
        planted = describeEntry(st);
    }
    return inTurn ? replaceWithOwn(dir, planted) : replaceInTurn(dir, planted);
}

// Starts that replace what stands in the lock file's place take turns, each
// holding the lock of the directory itself meanwhile: two exchanges of names at
// once could leave a held lock aside. A start that only locks the player's own
// file never waits for it, so another user who holds it can only make this
// start refuse.
bool DirectoryLock::replaceInTurn(int dir, const std::string& planted) {
    const std::string refused =
        std::string(LockFileName) + " is " + planted + ", not the game's own lock file, and ";
    const Descriptor turn = openDirectory(dir, ".");
    if (turn.get() < 0) {
        const int error = errno;
        refusal_ =
            refused + "this directory cannot be read to replace it (" + std::strerror(error) + ")";
        return true;
    }
    constexpr int Tries = 200;  // 10 ms apart: another start's turn is short
    int error = EWOULDBLOCK;
    for (int attempt = 0; attempt < Tries && error == EWOULDBLOCK; ++attempt) {
        error = lockAtOnce(turn.get());
        if (error == EWOULDBLOCK) ::usleep(10000);
    }
    bool done = true;
    if (error == 0) {
        done = lockOnce(dir, true);
    } else if (hasNoLocks(error)) {
        problem_ = lockProblem(error);
    } else {
        refusal_ = refused + "another program keeps this directory locked";
    }
    return done;
}

// held: the open file's own stat, whose device and inode stay what they are.
bool DirectoryLock::holdIfStillNamed(int dir, const struct stat& held) {
    const int error = lockAtOnce(fd_);
    // Held by a start that has only just put its file in place, which it
    // takes back again when it finds another's lock there: a round more.
    if (error == EWOULDBLOCK) {
        heldElsewhere_ = namesHeldFile(dir, held);
        if (!heldElsewhere_) dropFile();
        return heldElsewhere_;
    }
    if (error != 0) {
        problem_ = lockProblem(error);
        return true;
    }
    if (namesHeldFile(dir, held)) return true;
    dropFile();
    return false;
}

// Something that is not the player's own lock file stands in its place. A new
// lock file, locked before it takes the name, changes places with it in one
// step, and what it displaced is removed. Unlike a rename over it, the exchange
// shows what was there at that moment: another game's lock that came in the
// meantime is put back, and so is a directory that is not empty.
bool DirectoryLock::replaceWithOwn(int dir, const std::string& planted) {
    const std::string refused =
        std::string(LockFileName) + " is " + planted + ", not the game's own lock file";
    std::string spare;
    fd_ = createSpareLockFile(dir, spare);
    if (fd_ < 0) {
        const int error = errno;
        refusal_ = refused + ", and no file can be made beside it (" + std::strerror(error) + ")";
        return true;
    }
    const int lockError = lockAtOnce(fd_);
    if (lockError != 0) {
        ::unlinkat(dir, spare.c_str(), 0);
        dropFile();
        // Nothing could hold this directory anyway.
        if (hasNoLocks(lockError)) {
            problem_ = lockProblem(lockError);
        } else {
            refusal_ = refused + " (" + std::strerror(lockError) + ")";
        }
        return true;
    }
    if (!exchangeNames(dir, spare)) {
        const int error = errno;
        bool taken = false;
        // Gone meanwhile: the new file takes the free name, unless another came first.
        if (error == ENOENT)
            taken = ::renameat2(dir, spare.c_str(), dir, LockFileName, RENAME_NOREPLACE) == 0;
        if (!taken) {
            ::unlinkat(dir, spare.c_str(), 0);
            dropFile();
            if (error == ENOENT || error == EEXIST) return false;
            refusal_ = refused + ", and it cannot be replaced here (" + std::strerror(error) + ")";
            return true;
        }
    } else {
        switch (removeDisplaced(dir, spare)) {
            case Displaced::Removed:
                break;
            case Displaced::PutBack:
                return false;
            case Displaced::Kept:
                return true;
        }
    }
    if (namesHeldFile(dir, fd_)) return true;
    dropFile();
    return false;
}

// The spare name now stands for what was in the lock file's place: it goes,
// unless it is another game's lock, which is put back and looked at again, or
// a directory with something in it, which is put back and refused.
DirectoryLock::Displaced DirectoryLock::removeDisplaced(int dir, const std::string& spare) {
    const auto displaced = statAt(dir, spare, false);
    if (!displaced) return Displaced::Removed;
    const bool held = isHeldLock(dir, spare, *displaced);
    std::string kept;
    if (!held) {
        const bool directory = S_ISDIR(displaced->st_mode);
        if (::unlinkat(dir, spare.c_str(), directory ? AT_REMOVEDIR : 0) == 0)
            return Displaced::Removed;
        const int error = errno;
        const bool full = directory && (error == ENOTEMPTY || error == EEXIST);
        kept = std::string(LockFileName) + " is " +
               (full ? "a directory that is not empty" : describeEntry(*displaced)) +
               ", not the game's own lock file, and the game does not remove it";
        if (!full) kept += std::string(" (") + std::strerror(error) + ")";
    }
    const bool putBack = exchangeNames(dir, spare);
    if (putBack) {
        ::unlinkat(dir, spare.c_str(), 0);
    } else {
        const int error = errno;
        kept = std::string(LockFileName) + " was moved aside to " + spare +
               " and cannot be put back (" + std::strerror(error) + ")";
    }
    dropFile();
    if (held && putBack) return Displaced::PutBack;
    refusal_ = kept;
    return Displaced::Kept;
}

void DirectoryLock::dropFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

DirectoryLock::~DirectoryLock() {
    dropFile();
}

}  // namespace platform
