// Listing a directory's files by a DOS wildcard pattern.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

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

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiUpper(char c) {
    return static_cast<char>(upperCaseChar(static_cast<unsigned char>(c)));
}

// Names in the order of their upper case, ties (names differing in case only)
// by the name. An ASCII name's upper case is its bytes upper-cased as they are
// compared; only another name gets a key of its own, made once. The names are
// sorted through small records, which hold the first bytes of the key so that
// most comparisons need not reach the names, and then put in that order where
// they are.
void sortByUpperCase(std::vector<std::string>& names) {
    constexpr std::uint32_t NoKey = UINT32_MAX;
    struct Record {
        std::uint64_t prefix;  // the key's first eight bytes, big-endian, zeros after it
        std::uint32_t name;
        std::uint32_t key;  // into keys, NoKey for an ASCII name
    };
    const auto prefixOf = [](std::string_view key, bool ascii) {
        std::uint64_t prefix = 0;
        for (std::size_t at = 0; at < 8; ++at) {
            const char c = at < key.size() ? key[at] : '\0';
            prefix = prefix << 8 | static_cast<unsigned char>(ascii ? asciiUpper(c) : c);
        }
        return prefix;
    };
    std::vector<std::string> keys;
    std::vector<Record> records;
    records.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        if (isAscii(names[i])) {
            records.push_back({prefixOf(names[i], true), i, NoKey});
        } else {
            keys.push_back(upperCase(names[i]));
            records.push_back(
                {prefixOf(keys.back(), false), i, static_cast<std::uint32_t>(keys.size() - 1)});
        }
    }
    const auto keyOf = [&](const Record& r) -> const std::string& {
        return r.key == NoKey ? names[r.name] : keys[r.key];
    };
    std::sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const std::string& x = keyOf(a);
        const std::string& y = keyOf(b);
        const std::size_t common = std::min(x.size(), y.size());
        for (std::size_t at = 0; at < common; ++at) {
            // Equal bytes are equal upper-cased: a key holds no lower-case letter.
            if (x[at] == y[at]) continue;
            const auto ux = static_cast<unsigned char>(a.key == NoKey ? asciiUpper(x[at]) : x[at]);
            const auto uy = static_cast<unsigned char>(b.key == NoKey ? asciiUpper(y[at]) : y[at]);
            if (ux != uy) return ux < uy;
        }
        if (x.size() != y.size()) return x.size() < y.size();
        return names[a.name] < names[b.name];
    });
    // Each name moves once, along the cycles of the order; a record done
    // names its own place.
    for (std::uint32_t start = 0; start < records.size(); ++start) {
        if (records[start].name == start) continue;
        std::string held = std::move(names[start]);
        std::uint32_t at = start;
        for (;;) {
            const std::uint32_t from = records[at].name;
            records[at].name = at;
            if (from == start) {
                names[at] = std::move(held);
                break;
            }
            names[at] = std::move(names[from]);
            at = from;
        }
    }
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
    std::vector<std::string> names;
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
        names.emplace_back(name);
    }
    removeLeftOvers(directoryFd, leftOver);
    sortByUpperCase(names);
    return names;
}

namespace {

// Greedy matching that goes back to the last "*" and lets it take one more
// character whenever the rest fails. text and wild are sequences of characters
// (bytes, or the UTF-8 bytes of one character each); is(element, c) tells a
// wildcard, same(w, t) a pattern character that matches a text character.
template <typename Sequence, typename Is, typename Same>
bool wildcardMatches(const Sequence& text, const Sequence& wild, Is is, Same same) {
    std::size_t t = 0;
    std::size_t w = 0;
    std::optional<std::size_t> star;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (w < wild.size() && is(wild[w], '*')) {
            star = w++;
            starText = t;
        } else if (w < wild.size() && (is(wild[w], '?') || same(wild[w], text[t]))) {
            ++w;
            ++t;
        } else if (star) {
            w = *star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (w < wild.size() && is(wild[w], '*'))
        ++w;
    return w == wild.size();
}

}  // namespace

// An ASCII name against an ASCII pattern, the usual case, goes byte by byte;
// only other names are upper-cased and split into their characters.
bool matchesPattern(std::string_view name, std::string_view pattern) {
    if (isAscii(name) && isAscii(pattern)) {
        return wildcardMatches(
            name, pattern, [](char c, char wildcard) { return c == wildcard; },
            [](char w, char t) { return asciiUpper(w) == asciiUpper(t); });
    }
    const std::string upperName = upperCase(name);
    const std::string upperPattern = upperCase(pattern);
    return wildcardMatches(
        characterBytes(upperName), characterBytes(upperPattern),
        [](std::string_view c, char wildcard) { return c.size() == 1 && c[0] == wildcard; },
        [](std::string_view w, std::string_view t) { return w == t; });
}

}  // namespace platform
