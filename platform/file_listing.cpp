// Listing a directory's files by a DOS wildcard pattern.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>

#include "platform/files.h"
#include "platform/host_files.h"
#include "platform/text.h"
#include "platform/text_list.h"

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
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

constexpr std::size_t PrefixSize = 12;  // a DOS name's twelve bytes at most

// A text to sort.
struct Record {
    // The key's first twelve bytes, big-endian, zeros after it.
    std::uint64_t high;
    std::uint32_t low;
    std::uint32_t name;
};

unsigned keyByte(const Record& record, std::size_t at) {
    return at < 8 ? static_cast<unsigned>(record.high >> (56 - 8 * at)) & 0xFF
                  : (record.low >> (24 - 8 * (at - 8))) & 0xFF;
}

// Sorts the records by their key bytes from depth on, a byte at a time: the
// records are spread in place into the ranges of that byte's values, and each
// range is then sorted by the next byte. A small range, and records whose
// twelve bytes are all alike, go to less, which orders them as a whole.
template <typename Less>
void sortByKeyBytes(Record* first, Record* last, std::size_t depth, const Less& less) {
    constexpr std::size_t Small = 64;
    const auto size = static_cast<std::size_t>(last - first);
    std::array<std::size_t, 256> count{};
    for (;; ++depth) {  // a byte alike in all the records spreads nothing
        if (size < Small || depth == PrefixSize) {
            std::sort(first, last, less);
            return;
        }
        count.fill(0);
        for (const Record* r = first; r != last; ++r)
            ++count[keyByte(*r, depth)];
        if (count[keyByte(*first, depth)] != size) break;
    }
    // Each range's next free place and its end. A record goes to its range, the
    // one it displaces to that one's, until one belongs where the walk began.
    std::array<std::size_t, 256> next{};
    std::array<std::size_t, 256> end{};
    std::size_t sum = 0;
    for (std::size_t value = 0; value < 256; ++value) {
        next[value] = sum;
        sum += count[value];
        end[value] = sum;
    }
    for (std::size_t value = 0; value < 256; ++value) {
        while (next[value] < end[value]) {
            Record held = first[next[value]];
            for (unsigned v = keyByte(held, depth); v != value; v = keyByte(held, depth))
                std::swap(held, first[next[v]++]);
            first[next[value]++] = held;
        }
    }
    std::size_t start = 0;
    for (std::size_t value = 0; value < 256; ++value) {
        if (end[value] - start > 1)
            sortByKeyBytes(first + start, first + end[value], depth + 1, less);
        start = end[value];
    }
}

// Texts in the order of their upper case, ties (texts differing in case only)
// by the text. An ASCII text's upper case is its bytes upper-cased as they are
// compared; only another text gets a key of its own, made once. The texts are
// sorted through small records, which hold the first bytes of the key, by
// those bytes and then by comparison, and then only their places move.
void sortByUpperCase(TextList& names) {
    constexpr std::uint32_t Keyed = 0x8000'0000;  // in Record::name: the name has a key
    const auto recordOf = [](std::string_view key, bool ascii, std::uint32_t name) {
        Record record{0, 0, name};
        for (std::size_t at = 0; at < PrefixSize; ++at) {
            const char c = at < key.size() ? key[at] : '\0';
            const auto byte = static_cast<unsigned char>(ascii ? asciiUpper(c) : c);
            if (at < 8) {
                record.high = record.high << 8 | byte;
            } else {
                record.low = record.low << 8 | byte;
            }
        }
        return record;
    };
    TextList keys;
    std::vector<std::uint32_t> keyed;  // the names with a key, in order: keys[i] is keyed[i]'s
    std::vector<Record> records;
    records.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        if (isAscii(name)) {
            records.push_back(recordOf(name, true, i));
        } else {
            keys.push_back(upperCase(name));
            keyed.push_back(i);
            records.push_back(recordOf(keys[keys.size() - 1], false, i | Keyed));
        }
    }
    const auto keyOf = [&](std::uint32_t name) {
        if ((name & Keyed) == 0) return names[name];
        const auto at = std::lower_bound(keyed.begin(), keyed.end(), name & ~Keyed);
        return keys[static_cast<std::size_t>(at - keyed.begin())];
    };
    const auto less = [&](const Record& a, const Record& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        // The first twelve bytes are equal upper-cased, and with them the
        // sizes when a key is shorter: no name holds a zero byte.
        const std::string_view x = keyOf(a.name);
        const std::string_view y = keyOf(b.name);
        const bool upperX = (a.name & Keyed) == 0;
        const bool upperY = (b.name & Keyed) == 0;
        const std::size_t common = std::min(x.size(), y.size());
        for (std::size_t at = PrefixSize; at < common; ++at) {
            // Equal bytes are equal upper-cased: a key holds no lower-case letter.
            if (x[at] == y[at]) continue;
            const auto ux = static_cast<unsigned char>(upperX ? asciiUpper(x[at]) : x[at]);
            const auto uy = static_cast<unsigned char>(upperY ? asciiUpper(y[at]) : y[at]);
            if (ux != uy) return ux < uy;
        }
        if (x.size() != y.size()) return x.size() < y.size();
        return names[a.name & ~Keyed] < names[b.name & ~Keyed];
    };
    sortByKeyBytes(records.data(), records.data() + records.size(), 0, less);
    for (Record& record : records)
        record.name &= ~Keyed;
    // Each place moves once, along the cycles of the order; a record done
    // names its own place.
    std::vector<TextList::Span>& spans = names.spans();
    for (std::uint32_t start = 0; start < records.size(); ++start) {
        if (records[start].name == start) continue;
        const TextList::Span held = spans[start];
        std::uint32_t at = start;
        for (;;) {
            const std::uint32_t from = records[at].name;
            records[at].name = at;
            if (from == start) {
                spans[at] = held;
                break;
            }
            spans[at] = spans[from];
            at = from;
        }
    }
}

}  // namespace

using namespace host;

std::vector<std::string> Files::listFiles(std::string_view dosDirectory,
                                          std::string_view pattern) const {
    return listNames(dosDirectory, pattern).strings();
}

TextList Files::listNames(std::string_view dosDirectory, std::string_view pattern) const {
    const std::string path = relative(dosDirectory);
    // Left-over temporaries go only where the listing stays in the game directory.
    Directory listing = openListingBeneath(descriptor(), path);
    const bool clean = listing != nullptr;
    if (!listing) listing = openListing(descriptor(), path);
    if (!listing) return {};
    const int directoryFd = ::dirfd(listing.get());
    TextList names;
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
        names.push_back(name);
    }
    removeLeftOvers(directoryFd, leftOver);
    sortByUpperCase(names);
    names.compact();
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
        // "*" and then no wildcard, as in "*.SAV": the name's end is that text.
        const std::string_view tail = pattern.substr(pattern.empty() ? 0 : 1);
        if (!pattern.empty() && pattern[0] == '*' &&
            tail.find_first_of("*?") == std::string_view::npos) {
            return name.size() >= tail.size() &&
                   std::equal(tail.begin(), tail.end(),
                              name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                              [](char w, char t) { return asciiUpper(w) == asciiUpper(t); });
        }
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
