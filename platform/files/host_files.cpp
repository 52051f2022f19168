#include "platform/files/host_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/auxv.h>
#include <sys/syscall.h>

#include <cerrno>
#include <vector>

#include "platform/files/failure.h"

namespace platform::host {

namespace {

// The classic message for a system error.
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

}  // namespace

[[noreturn]] void failWithErrno(int error) {
    fail(messageFor(error));
}

// ---- Paths relative to the game directory ------------------------------------------

// Every path below is relative to the held directory: "." is the directory
// itself, "SAVES/MYGAME.SAV" a file in it.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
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

uid_t effectiveUser() {
    static const uid_t user = [] {
        errno = 0;
        const unsigned long fromStart = ::getauxval(AT_EUID);
        return errno == 0 ? static_cast<uid_t>(fromStart) : ::geteuid();
    }();
    return user;
}

bool isOwnFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == effectiveUser();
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
void failToReach(int dir, const std::string& path, int error) {
    if (error != ENOENT && error != ENOTDIR) failWithErrno(error);
    fail(isDirectoryAt(dir, parentOf(path)) ? failure::FileNotFound : failure::PathNotFound);
}

Descriptor openDirectory(int dir, const std::string& path) {
    return Descriptor(::openat(dir, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A directory of the game directory, reached without leaving it: a link along the
// way that leads out of it (or an old kernel that cannot tell) gives nothing.
Descriptor openDirectoryBeneath(int dir, const std::string& path) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
    return Descriptor(static_cast<int>(fd));
}

// ---- Reading -------------------------------------------------------------------

Descriptor openWithoutWaiting(int dir, const std::string& path) {
    return Descriptor(::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

// What the descriptor is, kept in seen when asked for.
bool isRegularFile(const Descriptor& fd, struct stat* seen) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) failWithErrno(errno);
    if (seen != nullptr) *seen = st;
    return S_ISREG(st.st_mode);
}

Descriptor openRegularIfThere(int dir, const std::string& path, struct stat* seen) {
    Descriptor fd = openWithoutWaiting(dir, path);
    if (fd.get() >= 0 && !isRegularFile(fd, seen)) fail(failure::AccessError);
    return fd;
}

Descriptor openRegularForReading(int dir, const std::string& path, struct stat* seen) {
    Descriptor fd = openRegularIfThere(dir, path, seen);
    if (fd.get() < 0) failToReach(dir, path, errno);
    return fd;
}

// The source of a copy: a missing one, or anything but a regular file, is not
// found.
Descriptor openCopySource(int dir, const std::string& path, struct stat* seen) {
    Descriptor fd = openWithoutWaiting(dir, path);
    if (fd.get() < 0 && errno != ENOENT && errno != ENOTDIR) failWithErrno(errno);
    if (fd.get() < 0 || !isRegularFile(fd, seen)) fail(failure::FileNotFound);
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

bool readBlocks(int fd, const std::function<bool(std::string_view)>& take, off_t sizeSeen,
                std::size_t blockSize) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(blockSize);
    std::size_t total = 0;
    while (const std::size_t got = readSome(fd, buffer.get(), blockSize)) {
        total += got;
        if (!take(std::string_view(buffer.get(), got))) return false;
        if (readToTheEnd(blockSize, got, total, sizeSeen)) break;
    }
    return true;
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

// ---- Entries made for good -------------------------------------------------------

EntryDirectory openEntryDirectory(int dir, const std::string& path) {
    Descriptor readable = openDirectory(dir, path);
    if (readable.get() >= 0 || errno != EACCES) return {std::move(readable), true};
    return {Descriptor(::openat(dir, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), false};
}

int syncEntries(const EntryDirectory& directory, int made) {
    if (!directory.readable) return ::syncfs(made) == 0 ? 0 : errno;
    if (::fsync(directory.fd.get()) == 0) return 0;
    const int error = errno;
    return error == EINVAL || error == EOPNOTSUPP ? 0 : error;
}

}  // namespace platform::host
