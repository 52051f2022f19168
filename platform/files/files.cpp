#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/failure.h"
#include "platform/files/host_files.h"
#include "platform/text/text.h"

namespace platform {

namespace fs = std::filesystem;
using namespace host;

namespace {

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

// The entry of a directory that matches a name ignoring case: the one of
// exactly that name when it is there, else of several the first by byte order,
// so the answer does not depend on the order of the entries.
std::optional<std::string> entryIgnoringCase(int dir, const std::string& directory,
                                             std::string_view part) {
    const Descriptor listing = openDirectory(dir, directory);
    if (listing.get() < 0) return std::nullopt;
    const std::string wanted = upperCase(part);
    std::optional<std::string> found;
    bool exact = false;
    forEachEntry(listing.get(), [&](const DirectoryEntry& entry) {
        const std::string_view name = entry.name;
        if (exact || upperCase(name) != wanted) return;
        exact = name == part;
        if (exact || !found || name < *found) found = std::string(name);
    });
    return found;
}

std::string entryName(int dir, const std::string& directory, std::string_view part, bool exact) {
    std::string name(part);
    if (exact || statAt(dir, joined(directory, name), false)) return name;
    return entryIgnoringCase(dir, directory, part).value_or(std::move(name));
}

}  // namespace

Files::Files(const fs::path& base) : base_(base) {
    const int fd = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) failWithErrno(errno);
    directory_ = std::make_shared<const HeldDirectory>(fd);
}

Files Files::exactly() const {
    Files exact = *this;
    exact.exact_ = true;
    return exact;
}

int Files::descriptor() const {
    return directory_->fd();
}

std::string Files::givenPath(std::string_view dosName) {
    std::string path = ".";
    for (const std::string_view part : nameParts(dosName))
        path = joined(path, part);
    return path;
}

std::string Files::relative(std::string_view dosName) const {
    const auto parts = nameParts(dosName);
    // Every part there by its name as given, as the game's own files are: one
    // look at the whole path tells so, instead of one a part.
    if (parts.size() > 1) {
        std::string given = givenPath(dosName);
        if (statAt(descriptor(), given, false)) return given;
    }
    std::string path = ".";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        path = joined(path, entryName(descriptor(), path, parts[i], exact_ && last));
    }
    return path;
}

std::string Files::fullPath(std::string_view dosName) const {
    std::string directory;
    char link[4096];
    const std::string fdPath = "/proc/self/fd/" + std::to_string(descriptor());
    const ssize_t n = ::readlink(fdPath.c_str(), link, sizeof link);
    if (n > 0 && static_cast<size_t>(n) < sizeof link && link[0] == '/') {
        directory.assign(link, static_cast<size_t>(n));
    } else {
        std::error_code error;
        directory = fs::absolute(base_, error).lexically_normal().string();
        if (error) directory = base_.string();
        while (directory.size() > 1 && directory.back() == '/')
            directory.pop_back();
    }
    const std::string path = relative(dosName);
    if (path == ".") return directory;
    return directory == "/" ? "/" + path : directory + "/" + path;
}

// As relative(), for a name whose path as given has just been found to lead
// nowhere when links are followed. A name directly in the game directory is
// then looked for in its listing at once, which finds an entry of exactly that
// name (a link that leads nowhere) as well as one that matches it ignoring
// case.
std::string Files::relativeAfterMiss(std::string_view dosName) const {
    const auto parts = nameParts(dosName);
    if (parts.size() != 1 || exact_) return relative(dosName);
    return joined(".",
                  entryIgnoringCase(descriptor(), ".", parts[0]).value_or(std::string(parts[0])));
}

fs::path Files::resolve(std::string_view dosName) const {
    const std::string path = relative(dosName);
    return path == "." ? base_ : base_ / path;
}

bool Files::fileExists(std::string_view dosName) const {
    // What the name as given leads to is the entry it stands for, when it is
    // there; otherwise the name is looked up part by part.
    std::string path = givenPath(dosName);
    auto st = statAt(descriptor(), path, true);
    if (!st) {
        std::string found = relativeAfterMiss(dosName);
        if (found == path) return false;  // not there, or a link that leads nowhere
        path = std::move(found);
        st = statAt(descriptor(), path, true);
    }
    if (isHiddenName(nameOf(path))) return false;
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
    // The name as given first, as fileExists() does: one look when it is there.
    return isDirectoryAt(descriptor(), givenPath(dosName)) ||
           isDirectoryAt(descriptor(), relative(dosName));
}

bool Files::entryExists(std::string_view dosName) const {
    return statAt(descriptor(), relative(dosName), false).has_value();
}

void Files::deleteFile(std::string_view dosName) const {
    const std::string path = relative(dosName);
    struct stat st {};
    if (::fstatat(descriptor(), path.c_str(), &st, 0) != 0) failToReach(descriptor(), path, errno);
    if (!S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode)) fail(failure::AccessError);
    if (::unlinkat(descriptor(), path.c_str(), 0) != 0) failWithErrno(errno);
}

void Files::makeDirectory(std::string_view dosName) const {
    const std::string path = relative(dosName);
    if (statAt(descriptor(), path, false)) fail(failure::AccessError);
    if (!isDirectoryAt(descriptor(), parentOf(path))) fail(failure::PathNotFound);
    // Made in its parent and synced there, so the new directory is on the disk
    // before anything is written into it; when the sync fails it goes again.
    const EntryDirectory parent = openEntryDirectory(descriptor(), parentOf(path));
    if (parent.fd.get() < 0) failWithErrno(errno);
    const std::string leaf = nameOf(path);
    if (::mkdirat(parent.fd.get(), leaf.c_str(), 0777) != 0) {
        failWithErrno(errno == EEXIST ? EACCES : errno);
    }
    // An unreadable parent is synced through the new directory.
    const auto sync = [&] {
        if (parent.readable) return syncEntries(parent, -1);
        const Descriptor made = openDirectory(parent.fd.get(), leaf);
        return made.get() < 0 ? errno : syncEntries(parent, made.get());
    };
    const int error = sync();
    if (error != 0) {
        ::unlinkat(parent.fd.get(), leaf.c_str(), AT_REMOVEDIR);
        failWithErrno(error);
    }
}

}  // namespace platform
