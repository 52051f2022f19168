#pragma once
// The host's file system as Files (files.h) reach it: through the held game
// directory, by descriptor, with the classic message for whatever fails. Shared
// by the parts of Files and by nothing else: DOS names and look-up (files.cpp),
// text files (text_files.cpp), atomic replace and the lock (file_replace.cpp),
// listing (file_listing.cpp).

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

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

namespace host {

// Files are read and copied in blocks of this size, so memory stays flat.
constexpr std::size_t BlockSize = 64 * 1024;

// Fails with the classic message for a system error met while opening, writing
// or renaming.
[[noreturn]] void failWithErrno(int error);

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

// ---- Paths relative to the game directory ------------------------------------------

// Every path is relative to the held directory: "." is the directory itself,
// "SAVES/MYGAME.SAV" a file in it.
std::string parentOf(const std::string& path);
// The last part of a path: the name of its entry in parentOf(path).
std::string nameOf(const std::string& path);
std::string joined(const std::string& directory, std::string_view name);

// ---- Looking at entries ------------------------------------------------------

std::optional<struct stat> statAt(int dir, const std::string& path, bool followLinks);
bool isDirectoryAt(int dir, const std::string& path);
// The DOS read-only attribute is the owner's write bit; root is held to it too.
bool isReadOnlyMode(mode_t mode);
bool isHiddenName(std::string_view name);
// The user the program runs as. It never changes its user, so the one the
// kernel started it as (handed over with the program's arguments) is the one.
uid_t effectiveUser();
// A regular file of that user.
bool isOwnFile(const struct stat& st);
// A device, FIFO or socket: never written, never read as a file.
bool isSpecialMode(mode_t mode);
// Fails for a name that could not be reached: a missing one tells "File not
// found" when its directory is there and "Path not found" when the directory
// itself is missing; any other error its own message.
[[noreturn]] void failToReach(int dir, const std::string& path, int error);
// A directory opened for reading its entries; -1 in the descriptor when it cannot be.
Descriptor openDirectory(int dir, const std::string& path);
// A directory of the game directory, reached without leaving it: a link along the
// way that leads out of it (or an old kernel that cannot tell) gives nothing.
Descriptor openDirectoryBeneath(int dir, const std::string& path);

// Bytes that may be read from an entry's name on, whatever lies after its end.
constexpr std::size_t EntryNameReach = 16;

// An entry of a directory as the kernel gives it.
struct DirectoryEntry {
    const char* name;    // ends with a zero byte; EntryNameReach bytes from it may be read
    unsigned char type;  // DT_REG, DT_LNK, DT_UNKNOWN...
};

// Calls visit with each entry of the open directory, read from the kernel a
// block of entries at a time; a failed read ends the listing there.
template <typename Visit>
void forEachEntry(int directoryFd, Visit visit) {
    // Entries are 8-aligned; the last name of a block may be read beyond what
    // the kernel wrote, where zeros are put. Only the pages the entries fill are
    // touched: a small directory costs no 64 KiB cleared.
    const auto block =
        std::make_unique_for_overwrite<std::uint64_t[]>((BlockSize + EntryNameReach) / 8);
    auto* bytes = reinterpret_cast<char*>(block.get());
    for (;;) {
        const ssize_t got = ::getdents64(directoryFd, block.get(), BlockSize);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        std::memset(bytes + got, 0, EntryNameReach);
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const char* record = bytes + at;
            unsigned short size = 0;
            std::memcpy(&size, record + offsetof(dirent64, d_reclen), sizeof size);
            unsigned char type = 0;
            std::memcpy(&type, record + offsetof(dirent64, d_type), sizeof type);
            if (size == 0) return;  // never from a sound kernel; it would never end
            visit(DirectoryEntry{record + offsetof(dirent64, d_name), type});
            at += size;
        }
    }
}

// ---- Reading and writing -------------------------------------------------------

// Opened without waiting (a FIFO with no writer, a device), then looked at
// through the descriptor: only a regular file is read. The descriptor stays
// non-blocking, so even a file that never has data, such as the kernel's log,
// fails a read instead of hanging the program. -1 (errno set) when it cannot be
// opened.
Descriptor openWithoutWaiting(int dir, const std::string& path);
// What the descriptor is, kept in seen when asked for.
bool isRegularFile(const Descriptor& fd, struct stat* seen);

// Only a regular file is read ("Path/File access error" for anything else), and
// nothing waits: not the opening, not a read. What the file is goes to seen
// when it is given.
Descriptor openRegularForReading(int dir, const std::string& path, struct stat* seen = nullptr);
// The same for a path that may not be there: -1 then, and nothing said.
Descriptor openRegularIfThere(int dir, const std::string& path, struct stat* seen = nullptr);
// The source of a copy: a missing one, or anything but a regular file, is not
// found.
Descriptor openCopySource(int dir, const std::string& path, struct stat* seen = nullptr);
// Reads up to size bytes, retrying after a signal; 0 at the end.
std::size_t readSome(int fd, char* buffer, std::size_t size);
// Hands the rest of the file to take a block (of up to blockSize bytes) at a
// time, for as long as take returns true; false when take stopped it. sizeSeen
// is the size the file had when it was opened (-1: not known): a short read
// that brings the bytes read to it is the end, without a read more to find that
// out.
bool readBlocks(int fd, const std::function<bool(std::string_view)>& take, off_t sizeSeen = -1,
                std::size_t blockSize = BlockSize);
// True when a read that asked for asked bytes and got got, bringing what has
// been read to total, has met the end of a file that was sizeSeen long.
inline bool readToTheEnd(std::size_t asked, std::size_t got, std::size_t total, off_t sizeSeen) {
    return got < asked && sizeSeen >= 0 && total == static_cast<std::size_t>(sizeSeen);
}
void writeAll(int fd, std::string_view bytes);

// ---- Entries made for good -------------------------------------------------------

// A directory to make an entry in and then sync: open for reading where the
// player may read it; one that may be written but not read (mode 0300) cannot be
// opened to be synced, and is held by its path only.
struct EntryDirectory {
    Descriptor fd;  // -1 (errno set) when it cannot be opened at all
    bool readable;
};
EntryDirectory openEntryDirectory(int dir, const std::string& path);
// Waits until the entries made in the directory are on the disk: 0, or the error
// of a failed sync. An unreadable directory is synced with its whole file system,
// through made, a descriptor of what was made in it. A file system that has no
// way to sync a directory has nothing to wait for.
int syncEntries(const EntryDirectory& directory, int made);

// ---- Replacing a file as a whole (file_replace.cpp) ------------------------------

// The mode of the new file, given the regular file it replaces (if any).
using ModeRule = std::function<mode_t(const struct stat* replaced)>;
// The checks made when a file is opened for writing or copied over: its
// directory is there; in its place is nothing, a file that may be written or a
// link. A directory, a read-only file, a device, a FIFO or a socket is refused.
// Returns what is under the name itself, links not followed, when anything is.
std::optional<struct stat> checkWritable(int dir, const std::string& path);
// Gives a file new content as a whole through a temporary file beside it, which
// then takes its place: a failure leaves the old content as it was, and a link
// under the name is replaced, never written through.
void replaceContent(int dir, const std::string& target, const std::function<void(int)>& fill,
                    const ModeRule& mode);
// A replaced file keeps its mode; a new one gets the umask's.
mode_t keptOrNewMode(const struct stat* replaced);
// The hidden temporary files that replacing a file makes beside it.
bool isTemporaryName(std::string_view name);
// Removes those of the names in the directory that are regular files of this user.
void removeLeftOvers(int directoryFd, const std::vector<std::string>& names);

}  // namespace host
}  // namespace platform
