// Listing a directory's files by a DOS wildcard pattern.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "platform/files/files.h"
#include "platform/files/host_files.h"
#include "platform/text/text.h"
#include "platform/text/text_list.h"

namespace platform {

namespace {

bool isRegularEntry(int directoryFd, const host::DirectoryEntry& entry) {
    if (entry.type == DT_REG) return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
    const auto st = host::statAt(directoryFd, entry.name, true);
    return st && S_ISREG(st->st_mode);
}

// Every byte is looked at, without stopping at the first that is not ASCII:
// the loop then goes a block of bytes at a time.
bool isAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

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

// A DOS wildcard pattern, looked at once for all the names it is matched
// against. An ASCII name against an ASCII pattern, the usual case, goes byte by
// byte; only other names are upper-cased and split into their characters.
class NamePattern {
  public:
    explicit NamePattern(std::string_view pattern)
        : pattern_(pattern),
          ascii_(isAscii(pattern)),
          upperPattern_(upperCase(pattern)),
          upperCharacters_(characterBytes(upperPattern_)) {
        // "*" and then no wildcard, as in "*.SAV": the name's end is that text.
        bySuffix_ = ascii_ && !pattern.empty() && pattern[0] == '*' &&
                    pattern.find_first_of("*?", 1) == std::string_view::npos;
        if (bySuffix_) suffix_ = std::string_view(upperPattern_).substr(1);
    }
    NamePattern(const NamePattern&) = delete;  // the views look into upperPattern_
    NamePattern& operator=(const NamePattern&) = delete;

    bool matches(std::string_view name) const {
        // A name ending in the suffix upper-cased byte by byte ends in it upper-cased
        // whole, ASCII or not: ASCII letters keep their upper case, and the suffix
        // begins a character. Only a name that is not ASCII may match otherwise
        // ("x.\u017fav", whose long s is an S upper-cased).
        if (bySuffix_ && name.size() >= suffix_.size() &&
            std::equal(suffix_.begin(), suffix_.end(),
                       name.end() - static_cast<std::ptrdiff_t>(suffix_.size()),
                       [](char w, char t) { return w == asciiUpper(t); })) {
            return true;
        }
        if (ascii_ && isAscii(name)) {
            if (bySuffix_) return false;
            return wildcardMatches(
                name, pattern_, [](char c, char wildcard) { return c == wildcard; },
                [](char w, char t) { return asciiUpper(w) == asciiUpper(t); });
        }
        const std::string upperName = upperCase(name);
        return wildcardMatches(
            characterBytes(upperName), upperCharacters_,
            [](std::string_view c, char wildcard) { return c.size() == 1 && c[0] == wildcard; },
            [](std::string_view w, std::string_view t) { return w == t; });
    }

  private:
    std::string_view pattern_;
    bool ascii_;
    std::string upperPattern_;
    std::vector<std::string_view> upperCharacters_;
    bool bySuffix_ = false;
    std::string_view suffix_;  // upper case
};

using Slot = TextList::Slot;

// During the sort, the slot of a text that is not ASCII holds the first bytes
// of the text's key (its upper case, made once) in place of the text's own,
// then the place of the slot it replaced among the keyed texts.
constexpr unsigned char Keyed = 0x80;

struct KeyedTexts {
    FlatBuffer<Slot> slots;  // as they were in the list
    TextList keys;
};

// Eight ASCII bytes with their lower-case letters made upper case, all at once:
// a byte's top bit, free in ASCII, tells whether it is at least 'a' and whether
// it is past 'z', and no sum carries into the next byte.
std::uint64_t asciiUpperBytes(std::uint64_t bytes) {
    constexpr std::uint64_t Each = 0x0101'0101'0101'0101;
    const std::uint64_t fromA = bytes + Each * (0x80 - 'a');
    const std::uint64_t pastZ = bytes + Each * (0x80 - 'z' - 1);
    const std::uint64_t lower = fromA & ~pastZ & Each * 0x80;
    return bytes - (lower >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

std::uint64_t bigEndian(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) {
        return word;
    } else {
        return __builtin_bswap64(word);
    }
}

// Eight bytes of a slot from at on, as a number that compares as the bytes do.
std::uint64_t wordOf(const Slot& slot, std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, slot.bytes + at, sizeof word);
    return word;
}

// A slot's bytes as two words, to move it without going through memory.
struct SlotWords {
    std::uint64_t low;
    std::uint64_t high;
};
SlotWords wordsOf(const Slot& slot) {
    return {wordOf(slot, 0), wordOf(slot, 8)};
}
void put(Slot& slot, const SlotWords& words) {
    std::memcpy(slot.bytes, &words.low, sizeof words.low);
    std::memcpy(slot.bytes + sizeof words.low, &words.high, sizeof words.high);
}

// The byte of the key at, for at below Slot::Prefix: zero past the key's end,
// as no name holds a zero byte.
unsigned keyByte(const Slot& slot, std::size_t at) {
    return static_cast<unsigned char>(asciiUpper(slot.bytes[at]));
}

// Two short ASCII texts, zeros after them: their upper case, then their bytes.
// Equal upper-cased, their sizes are equal too.
struct ShortKey {
    std::uint64_t upper0 = 0;
    std::uint64_t upper1 = 0;
    ShortKey() = default;
    explicit ShortKey(const Slot& slot)
        : upper0(bigEndian(asciiUpperBytes(wordOf(slot, 0)))),
          upper1(bigEndian(asciiUpperBytes(wordOf(slot, 8)))) {}
};
bool lessShort(const ShortKey& x, const Slot& a, const ShortKey& y, const Slot& b) {
    if (x.upper0 != y.upper0) return x.upper0 < y.upper0;
    if (x.upper1 != y.upper1) return x.upper1 < y.upper1;
    const std::uint64_t a0 = wordOf(a, 0);
    const std::uint64_t b0 = wordOf(b, 0);
    if (a0 != b0) return bigEndian(a0) < bigEndian(b0);
    return bigEndian(wordOf(a, 8)) < bigEndian(wordOf(b, 8));
}

// A few slots in order: when all are short ASCII texts, by insertion with their
// keys made once; otherwise by less.
template <typename Less>
void sortFew(Slot* first, Slot* last, const Less& less) {
    constexpr std::size_t Most = 64;
    struct Entry {
        ShortKey key;
        Slot slot{};
    };
    const auto size = static_cast<std::size_t>(last - first);
    if (size > Most) {
        std::sort(first, last, less);
        return;
    }
    std::array<Entry, Most> entries;
    for (std::size_t i = 0; i < size; ++i) {
        if (first[i].tag() > Slot::Inline) {
            std::sort(first, last, less);
            return;
        }
        entries[i] = {ShortKey(first[i]), first[i]};
    }
    for (std::size_t i = 1; i < size; ++i) {
        const Entry held = entries[i];
        std::size_t at = i;
        for (; at > 0 && lessShort(held.key, held.slot, entries[at - 1].key, entries[at - 1].slot);
             --at)
            entries[at] = entries[at - 1];
        entries[at] = held;
    }
    for (std::size_t i = 0; i < size; ++i)
        first[i] = entries[i].slot;
}

// The first byte from depth on, below Slot::Prefix, that is not the same in all
// the slots (Slot::Prefix when there is none): the bytes before it spread
// nothing, and finding it takes a look at two words of each slot instead of a
// count of each byte.
std::size_t firstUnlikeByte(const Slot* first, const Slot* last, std::size_t depth) {
    const std::uint64_t first0 = wordOf(*first, 0);
    const std::uint64_t first1 = wordOf(*first, 8);
    std::uint64_t unlike0 = 0;
    std::uint64_t unlike1 = 0;
    for (const Slot* s = first + 1; s != last; ++s) {
        unlike0 |= wordOf(*s, 0) ^ first0;
        unlike1 |= wordOf(*s, 8) ^ first1;
    }
    char unlike[Slot::Size];
    std::memcpy(unlike, &unlike0, sizeof unlike0);
    std::memcpy(unlike + sizeof unlike0, &unlike1, sizeof unlike1);
    while (depth < Slot::Prefix && unlike[depth] == 0)
        ++depth;
    return depth;
}

// The values of a byte that are present, one bit each.
struct ByteValues {
    std::array<std::uint64_t, 4> bits{};

    void add(unsigned value) { bits[value / 64] |= std::uint64_t{1} << (value % 64); }
    std::size_t count() const {
        std::size_t n = 0;
        for (const std::uint64_t word : bits)
            n += static_cast<std::size_t>(std::popcount(word));
        return n;
    }
    // Calls visit with each value present, in order.
    template <typename Visit>
    void forEach(Visit visit) const {
        for (unsigned word = 0; word < bits.size(); ++word) {
            for (std::uint64_t left = bits[word]; left != 0; left &= left - 1)
                visit(word * 64 + static_cast<unsigned>(std::countr_zero(left)));
        }
    }
};

// Room beside the list for a round of the sort: the ranges of up to numbers
// slots written down, and the slots of a range of up to slots slots spread
// into it. Taken once for the whole sort, its pages as they are first written.
struct SortScratch {
    explicit SortScratch(std::size_t listed)
        : numbers(std::min(listed, MostNumbered)),
          slots(std::min(listed, MostSpreadBeside)),
          numberAt(std::make_unique_for_overwrite<std::uint16_t[]>(numbers)),
          slotAt(std::make_unique_for_overwrite<Slot[]>(slots)) {}

    // Up to 131,072 ranges written down (256 KiB), and a range of up to 16,384
    // slots (256 KiB) spread beside the list: a larger one is walked in place.
    // Room for a whole list of 100,000 names would cost more in new pages than
    // the walk of its first round costs, and twice the list's memory.
    static constexpr std::size_t MostNumbered = std::size_t{1} << 17;
    static constexpr std::size_t MostSpreadBeside = std::size_t{1} << 14;
    std::size_t numbers;
    std::size_t slots;
    std::unique_ptr<std::uint16_t[]> numberAt;
    std::unique_ptr<Slot[]> slotAt;
};

// Sorts the slots by their key bytes from depth on: the slots are spread in
// place into the ranges of the values of the next bytes, and each range is then
// sorted by the bytes after those. Where few values of a byte are present (the
// digits of numbered names), up to three bytes are taken at once, numbered by
// the values present: fewer rounds over the slots. A small range, and slots
// whose first bytes are all alike, go to sortFew. A round costs a look at each
// slot and at the values present only, never at all 256 values of a byte: a
// list of numbered names has a thousand ranges of a hundred slots.
template <typename Less>
void sortByKeyBytes(Slot* first, Slot* last, std::size_t depth, const Less& less,
                    SortScratch& scratch) {
    constexpr std::size_t Small = 32;
    constexpr std::size_t Together = 3;       // bytes looked at in one round, at most
    constexpr std::size_t MostRanges = 1024;  // ranges of a round, at most
    const auto size = static_cast<std::size_t>(last - first);
    std::array<std::array<std::size_t, 256>, Together> counts;
    std::array<ByteValues, Together> values;
    std::size_t counted = 0;  // bytes counted from depth on
    for (;;) {
        if (size >= Small) depth = firstUnlikeByte(first, last, depth);
        if (size < Small || depth >= Slot::Prefix) {
            sortFew(first, last, less);
            return;
        }
        counted = std::min(Together, Slot::Prefix - depth);
        for (std::size_t k = 0; k < counted; ++k) {
            counts[k].fill(0);
            values[k] = {};
        }
        // The bytes as they are, then each lower-case letter's count moved to
        // its upper case.
        for (const Slot* s = first; s != last; ++s) {
            for (std::size_t k = 0; k < counted; ++k) {
                const auto value = static_cast<unsigned char>(s->bytes[depth + k]);
                if (counts[k][value]++ == 0) values[k].add(value);
            }
        }
        for (std::size_t k = 0; k < counted; ++k) {
            ByteValues upper;
            values[k].forEach([&](unsigned value) {
                const auto key = static_cast<unsigned char>(asciiUpper(static_cast<char>(value)));
                if (key != value) counts[k][key] += std::exchange(counts[k][value], 0);
                upper.add(key);
            });
            values[k] = upper;
        }
        // A byte alike in all the slots (but for case) spreads nothing.
        std::size_t alike = 0;
        while (alike < counted && counts[alike][keyByte(*first, depth + alike)] == size)
            ++alike;
        if (alike == 0) break;
        // Counted again from the first byte that differs, with the bytes after it.
        depth += alike;
    }
    // The bytes taken in this round and the number of each one's value among
    // those present, weighted so that the numbers of the bytes add up to the
    // number of their range. Only the weights of values present are read.
    std::array<std::array<std::uint16_t, 256>, Together> weights;
    std::array<std::size_t, Together> present{};
    for (std::size_t k = 0; k < counted; ++k)
        present[k] = values[k].count();
    std::size_t taken = 1;
    std::size_t ranges = present[0];
    while (taken < counted && ranges * present[taken] <= MostRanges)
        ranges *= present[taken++];
    std::size_t weight = ranges;
    for (std::size_t k = 0; k < taken; ++k) {
        weight /= present[k];
        std::uint16_t number = 0;
        values[k].forEach([&](unsigned value) {
            const auto w = static_cast<std::uint16_t>(number++ * weight);
            weights[k][value] = w;
            // A lower-case letter weighs as its upper case: the bytes are read as they are.
            if (value >= 'A' && value <= 'Z') weights[k][value + ('a' - 'A')] = w;
        });
    }
    const auto rangeOf = [&](const Slot& slot) {
        std::size_t range = 0;
        for (std::size_t k = 0; k < taken; ++k)
            range += weights[k][static_cast<unsigned char>(slot.bytes[depth + k])];
        return range;
    };
    // Each range's start, then its next free place. A range small enough is
    // spread beside the list; a larger one is walked in place: a slot goes to
    // its range, the one it displaces to that one's, until one belongs where the
    // walk began. Where the slots' ranges can be written down (numbers), each is
    // found once, and the walk only reads them.
    std::uint16_t* const numbers = size <= scratch.numbers ? scratch.numberAt.get() : nullptr;
    std::array<std::size_t, MostRanges + 1> start;
    std::fill_n(start.begin(), ranges + 1, 0);
    if (numbers != nullptr) {
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t range = rangeOf(first[i]);
            numbers[i] = static_cast<std::uint16_t>(range);
            ++start[range + 1];
        }
    } else if (taken == 1) {
        std::size_t number = 0;
        values[0].forEach([&](unsigned value) { start[number++ + 1] = counts[0][value]; });
    } else {
        for (const Slot* s = first; s != last; ++s)
            ++start[rangeOf(*s) + 1];
    }
    for (std::size_t range = 0; range < ranges; ++range)
        start[range + 1] += start[range];
    std::array<std::size_t, MostRanges> next;
    std::copy_n(start.begin(), ranges, next.begin());
    if (numbers != nullptr && size <= scratch.slots) {
        // Each slot straight to its place in the room beside the list, then back:
        // no slot waits for the one before it, as in the walk.
        Slot* const moved = scratch.slotAt.get();
        for (std::size_t i = 0; i < size; ++i)
            moved[next[numbers[i]]++] = first[i];
        std::copy_n(moved, size, first);
    } else {
        for (std::size_t range = 0; range < ranges; ++range) {
            while (next[range] < start[range + 1]) {
                const std::size_t began = next[range];
                if (numbers != nullptr) {
                    // Held as two words, which stay in registers through the walk.
                    SlotWords held = wordsOf(first[began]);
                    for (std::size_t r = numbers[began]; r != range;) {
                        const std::size_t to = next[r]++;
                        const SlotWords there = wordsOf(first[to]);
                        put(first[to], held);
                        held = there;
                        r = numbers[to];
                    }
                    put(first[next[range]++], held);
                } else {
                    Slot held = first[began];
                    for (std::size_t r = rangeOf(held); r != range; r = rangeOf(held))
                        std::swap(held, first[next[r]++]);
                    first[next[range]++] = held;
                }
            }
        }
    }
    for (std::size_t range = 0; range < ranges; ++range) {
        if (start[range + 1] - start[range] > 1) {
            sortByKeyBytes(first + start[range], first + start[range + 1], depth + taken, less,
                           scratch);
        }
    }
}

// Gives each slot of a text that is not ASCII its key (see Keyed).
KeyedTexts keyTextsNotAscii(TextList& names) {
    constexpr std::uint64_t TopBits = 0x8080'8080'8080'8080;
    KeyedTexts keyed;
    for (Slot& slot : names.slots()) {
        if (slot.tag() <= Slot::Inline) {
            if (((wordOf(slot, 0) | wordOf(slot, 8)) & TopBits) == 0) continue;
        } else if (isAscii(names.textOf(slot))) {
            continue;
        }
        const auto index = static_cast<std::uint32_t>(keyed.slots.size());
        keyed.keys.push_back(upperCase(names.textOf(slot)));
        keyed.slots.push_back(slot);
        const std::string_view key = keyed.keys[index];
        Slot keySlot{};
        std::memcpy(keySlot.bytes, key.data(), std::min(key.size(), Slot::Prefix));
        std::memcpy(keySlot.bytes + Slot::Prefix, &index, sizeof index);
        keySlot.bytes[Slot::Inline] = static_cast<char>(Keyed);
        slot = keySlot;
    }
    return keyed;
}

// Texts in the order of their upper case, ties (texts differing in case only)
// by the text. An ASCII text's upper case is its bytes upper-cased as they are
// compared; only another text gets a key of its own, made once. The slots are
// sorted in place, by their first bytes and then by comparison.
void sortByUpperCase(TextList& names) {
    const KeyedTexts keyed = keyTextsNotAscii(names);
    // A text and its key; an ASCII text is its own key, upper-cased as it is read.
    struct Sortable {
        std::string_view key;
        bool upperAscii;
        std::string_view name;
    };
    const auto sortableOf = [&](const Slot& slot) {
        if ((slot.tag() & Keyed) == 0) {
            const std::string_view name = names.textOf(slot);
            return Sortable{name, true, name};
        }
        const std::uint32_t index = slot.longPlace();
        return Sortable{keyed.keys[index], false, names.textOf(keyed.slots[index])};
    };
    const auto lessAsWholes = [&](const Slot& a, const Slot& b) {
        const Sortable x = sortableOf(a);
        const Sortable y = sortableOf(b);
        const std::size_t common = std::min(x.key.size(), y.key.size());
        for (std::size_t at = 0; at < common; ++at) {
            // Equal bytes are equal upper-cased: a key holds no lower-case letter.
            if (x.key[at] == y.key[at]) continue;
            const auto ux =
                static_cast<unsigned char>(x.upperAscii ? asciiUpper(x.key[at]) : x.key[at]);
            const auto uy =
                static_cast<unsigned char>(y.upperAscii ? asciiUpper(y.key[at]) : y.key[at]);
            if (ux != uy) return ux < uy;
        }
        if (x.key.size() != y.key.size()) return x.key.size() < y.key.size();
        return x.name < y.name;
    };
    const auto less = [&](const Slot& a, const Slot& b) {
        if ((a.tag() | b.tag()) > Slot::Inline) return lessAsWholes(a, b);
        return lessShort(ShortKey(a), a, ShortKey(b), b);
    };
    FlatBuffer<Slot>& slots = names.slots();
    SortScratch scratch(slots.size());
    sortByKeyBytes(slots.begin(), slots.end(), 0, less, scratch);
    if (keyed.slots.empty()) return;
    for (Slot& slot : slots) {
        if ((slot.tag() & Keyed) != 0) slot = keyed.slots[slot.longPlace()];
    }
}

// The number of entries a directory of this size may hold, to take the room for
// them at once. The size is a guess of the file system's (and may be anything),
// so what is taken is limited and grows with what is read.
std::size_t expectedEntries(int directoryFd) {
    constexpr std::size_t Most = std::size_t{1} << 22;
    constexpr std::size_t BytesPerEntry = 24;  // a DOS name's entry, about
    struct stat st {};
    if (::fstat(directoryFd, &st) != 0 || st.st_size <= 0) return 0;
    return std::min(static_cast<std::size_t>(st.st_size) / BytesPerEntry, Most);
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
    Descriptor beneath = openDirectoryBeneath(descriptor(), path);
    const bool clean = beneath.get() >= 0;
    const Descriptor listing = clean ? std::move(beneath) : openDirectory(descriptor(), path);
    if (listing.get() < 0) return {};
    const int directoryFd = listing.get();
    const NamePattern wanted(pattern);
    TextList names;
    names.reserve(expectedEntries(directoryFd));
    std::vector<std::string> leftOver;
    forEachEntry(directoryFd, [&](const DirectoryEntry& entry) {
        const std::string_view name = entry.name;
        if (isHiddenName(name)) {
            if (clean && isTemporaryName(name)) leftOver.emplace_back(name);
            return;
        }
        if (!wanted.matches(name)) return;
        // No DOS path can name it: "\" would split it into parts that lead elsewhere.
        if (name.find('\\') != std::string_view::npos) return;
        if (!isRegularEntry(directoryFd, entry)) return;
        static_assert(EntryNameReach >= TextList::Slot::Size);
        if (name.size() <= TextList::Slot::Inline) {
            names.pushShort(name.data(), name.size());
        } else {
            names.push_back(name);
        }
    });
    removeLeftOvers(directoryFd, leftOver);
    sortByUpperCase(names);
    names.compact();
    names.shrinkToFit();
    return names;
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    return NamePattern(pattern).matches(name);
}

}  // namespace platform
