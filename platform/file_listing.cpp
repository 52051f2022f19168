// Listing a directory's files by a DOS wildcard pattern.
#include <sys/stat.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace platform {

namespace {

bool isRegularEntry(int directoryFd, const dirent& entry) {
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat st {};
    return ::fstatat(directoryFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

using namespace host;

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

}  // namespace platform
