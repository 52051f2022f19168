// Our reader of compiled terminfo entries and our expansion of parameterised
// strings, against the terminfo library's own over the installed database, and
// over crafted entries.
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

// Last: <term.h> defines a macro for every capability name.
#include <term.h>

namespace platform {
namespace {

// Checks the terminfo reader, the parameter expander, the directory search and the final probe.
// The comparing tests load each terminal into the library, ask both sides the same question, then
// free the library's global current terminal before the next. The crafted tests start from
// usableEntry(), change one part, and let MadeEntry::bytes() lay it out, with extendedBooleans()
// supplying the optional tail. Those bytes go straight to the parser, or into a temporary
// directory tree for the probe, so a change to the layout helpers affects both.
TEST(Terminfo, ParametersAreExpandedAsTheLibraryDoesIt) {
    struct Use {
        const char* capability;
        std::vector<std::vector<int>> parameters;
    };
    // The colours sit on either side of the branches colour strings commonly take: 7 and 8, then
    // 15 and 255, and values above 0xFFFF for terminals that split one number into red, green and
    // blue.
    const std::vector<Use> uses = {
        {"cup", {{0, 0}, {24, 79}, {9, 10}, {99, 199}}},
        {"hpa", {{0}, {9}, {79}}},
        {"cub", {{1}, {12}}},
        {"cuf", {{1}, {100}}},
        {"setaf", {{0}, {7}, {8}, {15}, {255}, {0xAA5500}, {0xFFFFFF}}},
        {"setab", {{0}, {7}, {8}, {15}, {255}, {0x0000AA}, {0x555555}}},
        {"setf", {{0}, {1}, {3}, {4}, {6}, {7}}},
        {"setb", {{1}, {6}}},
    };
    int compared = 0;
    for (const char* term : {"xterm", "xterm-256color", "xterm-direct", "screen", "linux",
                             "tmux-256color", "vt100", "rxvt", "putty-256color", "ansi"}) {
        int status = 0;
        // With a status pointer, setupterm returns an error for an unknown terminal; with a null
        // one it would print a message and end the test program.
        if (setupterm(term, STDOUT_FILENO, &status) != 0) continue;  // not installed here
        for (const Use& use : uses) {
            const char* raw = tigetstr(use.capability);
            // tigetstr answers null for an absent string and -1, as a pointer, for a name that is
            // no string capability. Neither may be read as text.
            if (raw == nullptr || raw == reinterpret_cast<char*>(-1)) continue;
            // Both expanders get the same string without padding, so a mismatch can only come from
            // the expansion.
            const std::string cap = withoutPadding(raw);
            for (const std::vector<int>& p : use.parameters) {
                const int p2 = p.size() > 1 ? p[1] : 0;
                const std::string expected = tiparm(cap.c_str(), p[0], p2);
                EXPECT_EQ(expandParameters(cap, p[0], p2), expected)
                    << term << " " << use.capability << " " << p[0] << "," << p2;
                ++compared;
            }
        }
        // The library's current terminal is a global. It is freed and the pointer cleared, so the
        // next setupterm cannot meet the one just freed.
        del_curterm(cur_term);
        cur_term = nullptr;
    }
    // Keeps the test from passing with next to nothing installed. A terminal with all eight
    // capabilities gives 33 comparisons, so at least four terminals are needed to exceed 100.
    EXPECT_GT(compared, 100);
}

TEST(Terminfo, TheStackLanguage) {
    struct Case {
        const char* cap;
        int p1, p2;
        const char* expected;
    };
    // After %t and %e plain characters are output: in the < > = cases with 12, 12 < 8 fails, the
    // else part finds 12 < 16 true, and the literal > is the result. %i adds one to both
    // parameters before they are pushed, so 3 and 4 print as 4;5. %Pa stores 7 and the two %ga
    // push it twice, giving 49.
    const Case cases[] = {
        {"%p1%d;%p2%d", 3, 4, "3;4"},
        {"%i%p1%d;%p2%d", 3, 4, "4;5"},
        {"%p1%02d|%p1%x|%p1%X|%p1%o", 10, 0, "10|a|A|12"},
        {"%p1%c%'A'%c", 'x', 0, "xA"},
        {"%?%p1%{8}%<%t<%e%p1%{16}%<%t>%e=%;", 3, 0, "<"},
        {"%?%p1%{8}%<%t<%e%p1%{16}%<%t>%e=%;", 12, 0, ">"},
        {"%?%p1%{8}%<%t<%e%p1%{16}%<%t>%e=%;", 99, 0, "="},
        {"%?%p1%t%?%p2%tboth%eone%;%eneither%;", 1, 0, "one"},
        {"%?%p1%t%?%p2%tboth%eone%;%eneither%;", 0, 1, "neither"},
        {"%p1%Pa%ga%ga%*%d", 7, 0, "49"},
        {"%p1%{0}%/%d %p1%{0}%m%d", 7, 0, "0 0"},  // no division by zero
        {"%p1%!%d%p1%~%d", 0, 0, "1-1"},
        {"100%%", 0, 0, "100%"},
        {"%", 0, 0, "%"},
        {"%?%p1%t", 0, 0, ""},  // an unfinished condition ends the string
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandParameters(c.cap, c.p1, c.p2), c.expected) << c.cap;
}

// ---- The compiled entries ---------------------------------------------------------

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte, whitespace included. A file that cannot be opened
    // gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry installed here, read by us and by the library from the same
// directory: each standard capability alike, and the extended boolean RGB.
TEST(Terminfo, EveryInstalledEntryIsReadAsTheLibraryReadsIt) {
    const char* before = std::getenv("TERMINFO");
    // Copied, because the setenv calls below may invalidate the pointer getenv returned.
    // Afterwards the pointer serves only to tell whether the variable was set.
    const std::string saved = before != nullptr ? before : "";
    int entries = 0;
    for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo"}) {
        std::error_code error;
        // With the error argument a directory that does not exist gives an empty range rather than
        // an exception.
        for (const auto& file : std::filesystem::recursive_directory_iterator(dir, error)) {
            // is_regular_file follows links, so the second check is what skips names that are only
            // links to another entry.
            if (!file.is_regular_file() || file.is_symlink()) continue;
            const std::string name = file.path().filename().string();
            TerminfoEntry ours;
            ASSERT_TRUE(parseTerminfoEntry(fileBytes(file.path()), ours)) << file.path();
            // Makes the library look in the directory our bytes came from; otherwise it could
            // compare another directory's entry of the same name.
            setenv("TERMINFO", dir, 1);
            int status = 0;
            if (setupterm(name.c_str(), -1, &status) != 0) continue;  // one it refuses (hc, gn)
            // The library's name arrays end with a null pointer, and their order is the order of
            // the compiled sections, so i is also the index our reader uses.
            for (int i = 0; boolnames[i] != nullptr; ++i)
                EXPECT_EQ(ours.flag(i), tigetflag(boolnames[i]) > 0)
                    << file.path() << " " << boolnames[i];
            // Not lines and cols, which the library takes from the terminal.
            for (int i = 0; numnames[i] != nullptr; ++i) {
                if (std::string_view(numnames[i]) == "lines" ||
                    std::string_view(numnames[i]) == "cols")
                    continue;
                // The library uses different negative values for an absent number and for a name
                // that is no number; ours has only -1, so they are folded together.
                const int theirs = tigetnum(numnames[i]);
                EXPECT_EQ(ours.number(i), theirs < 0 ? -1 : theirs)
                    << file.path() << " " << numnames[i];
            }
            for (int i = 0; strnames[i] != nullptr; ++i) {
                const char* theirs = tigetstr(strnames[i]);
                const bool present = theirs != nullptr && theirs != reinterpret_cast<char*>(-1);
                EXPECT_EQ(ours.string(i), present ? theirs : "")
                    << file.path() << " " << strnames[i];
            }
            // tigetflag gives -1 for a name that is not a boolean, so an RGB stored as a number or
            // a string has to read as not set on our side too.
            EXPECT_EQ(ours.extendedFlag("RGB"), tigetflag("RGB") > 0) << file.path();
            del_curterm(cur_term);
            cur_term = nullptr;
            ++entries;
        }
    }
    // A variable that was not set is removed again rather than left as an empty one.
    if (before != nullptr) {
        setenv("TERMINFO", saved.c_str(), 1);
    } else {
        unsetenv("TERMINFO");
    }
    EXPECT_GT(entries, 10);
}

// An entry made up for a test: the format's sections from their parts.
struct MadeEntry {
    // Octal. This magic number means numbers of 16 bits; 01036 means numbers of 32 bits.
    int magic = 0432;
    std::string names = "made|a made-up terminal";
    // Signed, so that a cancelled capability can be written as -2.
    std::vector<signed char> booleans;
    std::vector<int> numbers;
    std::vector<int> offsets;  // into table
    std::string table;
    std::string extended;  // the extended part, as bytes

    // The header is six shorts, 12 bytes, and its counts come from the parts themselves. A test
    // that wants a count to disagree with the contents has to alter the finished bytes.
    std::string bytes() const {
        std::string out;
        // Low byte first, whatever the host's order. Negative values come out in two's complement:
        // -1 is FF FF, -2 is FE FF.
        const auto putShort = [&out](int v) {
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>((v >> 8) & 0xFF);
        };
        putShort(magic);
        // The size of the names section includes its closing NUL.
        putShort(static_cast<int>(names.size() + 1));
        putShort(static_cast<int>(booleans.size()));
        putShort(static_cast<int>(numbers.size()));
        putShort(static_cast<int>(offsets.size()));
        putShort(static_cast<int>(table.size()));
        out += names;
        out += '\0';
        for (const signed char b : booleans)
            out += static_cast<char>(b);
        // Numbers start at an even offset. The usual names give 12 + 24 + 2 = 38 and no padding;
        // the name "ab" gives 12 + 3 + 2 = 17 and one byte of it.
        if (out.size() % 2 != 0) out += '\0';
        for (const int n : numbers) {
            if (magic == 0432) {
                putShort(n);
            } else {
                putShort(n & 0xFFFF);
                putShort((n >> 16) & 0xFFFF);
            }
        }
        for (const int o : offsets)
            putShort(o);
        out += table;
        if (!extended.empty()) {
            // The extended part starts at an even offset as well. usableEntry() ends at byte 105,
            // so one byte goes in between.
            if (out.size() % 2 != 0) out += '\0';
            out += extended;
        }
        return out;
    }
};

// An extended part of booleans only: the names in the table, set or not.
std::string extendedBooleans(const std::vector<std::pair<std::string, bool>>& booleans,
                             int nameOffsetShift = 0) {
    std::string out;
    const auto putShort = [&out](int v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    std::string table;
    std::vector<int> nameOffsets;
    for (const auto& [name, set] : booleans) {
        // Each offset counts from the start of the name table: AX is at 0 and RGB at 3. The shift
        // moves the offsets without moving the names.
        nameOffsets.push_back(static_cast<int>(table.size()) + nameOffsetShift);
        table += name;
        table += '\0';
    }
    // Five shorts: booleans, numbers, strings, offsets into the table, and the table's size. For
    // AX and RGB they are 2, 0, 0, 2 and 7.
    putShort(static_cast<int>(booleans.size()));
    putShort(0);
    putShort(0);
    putShort(static_cast<int>(booleans.size()));
    putShort(static_cast<int>(table.size()));
    for (const auto& b : booleans)
        out += b.second ? '\1' : '\0';
    // The header is 10 bytes, so an odd number of booleans needs a byte before the offsets.
    if (out.size() % 2 != 0) out += '\0';
    for (const int o : nameOffsets)
        putShort(o);
    return out + table;
}

// An entry with cup (string 10), am (boolean 1) and colors (number 13).
MadeEntry usableEntry() {
    MadeEntry e;
    e.booleans = {0, 1};
    e.numbers = std::vector<int>(14, -1);
    e.numbers[13] = 8;
    e.offsets = std::vector<int>(11, -1);
    e.offsets[10] = 0;
    // The NUL is added by hand, since building a string from a literal stops before the literal's
    // own.
    e.table = std::string("\x1b[%i%p1%d;%p2%dH") + '\0';
    return e;
}

TEST(Terminfo, CraftedEntriesAreReadSafely) {
    struct Case {
        const char* what;
        MadeEntry entry;
        bool isEntry;
        std::string cup;  // string 10
        int colours;      // number 13
        bool am;          // boolean 1
        bool rgb;
    };
    const std::string cup = "\x1b[%i%p1%d;%p2%dH";
    std::vector<Case> cases;
    cases.push_back({"usable", usableEntry(), true, cup, 8, true, false});
    {
        MadeEntry e = usableEntry();
        e.magic = 0x1234;
        cases.push_back({"not the magic number", e, false, "", -1, false, false});
    }
    {
        MadeEntry e = usableEntry();
        e.magic = 01036;
        // Too large for 16 bits, so reading only the low half would give 0.
        e.numbers[13] = 1 << 24;
        cases.push_back({"numbers of 32 bits", e, true, cup, 1 << 24, true, false});
    }
    {
        MadeEntry e = usableEntry();
        e.numbers[13] = -2;
        cases.push_back({"cancelled number", e, true, cup, -1, true, false});
    }
    {
        MadeEntry e = usableEntry();
        e.names = "ab";  // names and booleans of an odd length: a byte of padding
        cases.push_back({"padding after the booleans", e, true, cup, 8, true, false});
    }
    {
        MadeEntry e = usableEntry();
        e.offsets[10] = 1000;
        cases.push_back({"offset past the table", e, true, "", 8, true, false});
    }
    {
        MadeEntry e = usableEntry();
        e.offsets[10] = -300;
        cases.push_back({"offset negative", e, true, "", 8, true, false});
    }
    {
        MadeEntry e = usableEntry();
        // The table's size shrinks with it, so the string reaches the end of the table without a
        // terminator and must be withheld, not returned in part.
        e.table.pop_back();  // no NUL at its end
        cases.push_back({"string running off the table", e, true, "", 8, true, false});
    }
    {
        MadeEntry e = usableEntry();
        e.offsets[10] = -2;
        cases.push_back({"cancelled string", e, true, "", 8, true, false});
    }
    {
        MadeEntry e = usableEntry();
        // Not zero, yet it must not count as set.
        e.booleans[1] = -2;
        cases.push_back({"cancelled boolean", e, true, cup, 8, false, false});
    }
    {
        MadeEntry e = usableEntry();
        // AX comes first so that RGB has to be matched to the second value and the second name.
        e.extended = extendedBooleans({{"AX", true}, {"RGB", true}});
        cases.push_back({"extended RGB", e, true, cup, 8, true, true});
    }
    {
        MadeEntry e = usableEntry();
        e.extended = extendedBooleans({{"RGB", false}});
        cases.push_back({"extended RGB not set", e, true, cup, 8, true, false});
    }
    {
        MadeEntry e = usableEntry();
        e.extended = extendedBooleans({{"RGB", true}});
        // The header still announces a table of 4 bytes but only 2 remain. The standard
        // capabilities must survive a broken extended part.
        e.extended.resize(e.extended.size() - 2);
        cases.push_back({"extended part cut short", e, true, cup, 8, true, false});
    }
    {
        MadeEntry e = usableEntry();
        e.extended = extendedBooleans({{"RGB", true}}, 200);
        cases.push_back({"extended name past its table", e, true, cup, 8, true, false});
    }
    // The getters are asked even after a refused parse, and must then answer as for an entry with
    // nothing in it.
    for (const Case& c : cases) {
        TerminfoEntry entry;
        EXPECT_EQ(parseTerminfoEntry(c.entry.bytes(), entry), c.isEntry) << c.what;
        EXPECT_EQ(entry.string(10), c.cup) << c.what;
        EXPECT_EQ(entry.number(13), c.colours) << c.what;
        EXPECT_EQ(entry.flag(1), c.am) << c.what;
        EXPECT_EQ(entry.extendedFlag("RGB"), c.rgb) << c.what;
        EXPECT_EQ(entry.string(400), "") << c.what;  // past the entry's strings
    }
    // Every cut of an entry, and a count made negative, is read without a fault.
    MadeEntry full = usableEntry();
    full.extended = extendedBooleans({{"RGB", true}});
    const std::string bytes = full.bytes();
    // Every cut loses at least the NUL that closes the name RGB, so the flag may never be
    // reported. A cut may be refused, but one that is accepted must hold the whole cup string.
    for (size_t length = 0; length < bytes.size(); ++length) {
        TerminfoEntry entry;
        const bool read = parseTerminfoEntry(std::string_view(bytes).substr(0, length), entry);
        if (!read) continue;
        EXPECT_FALSE(entry.extendedFlag("RGB")) << length;
        EXPECT_EQ(entry.string(10), cup) << length;
    }
    for (size_t count = 1; count < 6; ++count) {
        std::string negative = bytes;
        // Sets the high byte of one header count, from the names' size to the table's size. The
        // names' size of 24, for example, becomes 0xFF18, which is -232 as a signed short.
        negative[2 * count + 1] = '\xff';
        TerminfoEntry entry;
        EXPECT_FALSE(parseTerminfoEntry(negative, entry)) << count;
    }
}

TEST(Terminfo, ThePlacesLookedIn) {
    struct Case {
        const char *terminfo, *home, *dirs;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo",
                                             "/usr/share/terminfo"};
    const auto with = [&system](std::vector<std::string> first) {
        first.insert(first.end(), system.begin(), system.end());
        return first;
    };
    // Empty variables count as unset. An empty item in the list stands for /usr/share/terminfo, so
    // "/a::/b:" yields it twice, and the system directories follow with no duplicates removed.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, system},
        {"", "", "", system},
        {"/t", "/h", nullptr, with({"/t", "/h/.terminfo"})},
        {nullptr, "/h", "/a:/b", with({"/h/.terminfo", "/a", "/b"})},
        {nullptr, nullptr,
         "/a::/b:", with({"/a", "/usr/share/terminfo", "/b", "/usr/share/terminfo"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminfoDirectories(c.terminfo, c.home, c.dirs), c.expected)
            << (c.dirs != nullptr ? c.dirs : "-");
}

TEST(Terminfo, TheEntryIsFoundInTheFirstPlaceThatHoldsOne) {
    const testing_support::TemporaryDirectory root("korvante-terminfo");
    const std::string a = (root.path() / "a").string();
    const std::string b = (root.path() / "b").string();
    const std::string missing = (root.path() / "missing").string();
    MadeEntry other = usableEntry();
    other.offsets[10] = -1;  // no cup
    MadeEntry hardCopy = usableEntry();
    // Boolean 7 is hc, a hard-copy terminal. cup is still present, so it is this flag alone that
    // makes the entry unfit.
    hardCopy.booleans = {0, 1, 0, 0, 0, 0, 0, 1};
    root.write("a/m/made", usableEntry().bytes());
    root.write("b/m/made", other.bytes());
    root.write("b/6e/nocup", other.bytes());  // 'n' by its number
    root.write("a/c/corrupt", "not an entry");
    root.write("b/c/corrupt", usableEntry().bytes());
    root.write("a/h/hc", hardCopy.bytes());
    struct Case {
        const char* term;
        std::vector<std::string> dirs;
        Probe expected;
    };
    // The first valid entry decides, even when a later directory has a better one: with b before
    // a, "made" cannot place the cursor. NoDatabase is for when no directory exists, Unknown for
    // when one does but lacks the name. Names that are empty, ".." or contain a slash come out as
    // Unknown.
    const Case cases[] = {
        {"made", {missing, a, b}, Probe::Usable},
        {"made", {b, a}, Probe::CannotPlaceCursor},
        {"nocup", {a, b}, Probe::CannotPlaceCursor},
        {"corrupt", {a, b}, Probe::Usable},  // the file that is no entry passed over
        {"hc", {a}, Probe::CannotPlaceCursor},
        {"unknown", {a, b}, Probe::Unknown},
        {"unknown", {missing}, Probe::NoDatabase},
        {"m/made", {root.path().string(), a}, Probe::Unknown},
        {"..", {a}, Probe::Unknown},
        {"", {a}, Probe::Unknown},
    };
    for (const Case& c : cases) {
        Capabilities caps;
        EXPECT_EQ(probeTerminfo(c.term, c.dirs, caps), c.expected) << c.term;
    }
    Capabilities caps;
    // Stops here on failure, as the capabilities below mean something only after a usable probe.
    // They come from string 10, number 13 and boolean 1 of the entry.
    ASSERT_EQ(probeTerminfo("made", {a}, caps), Probe::Usable);
    EXPECT_EQ(caps.cursorAddress, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(caps.colours, 8);
    EXPECT_TRUE(caps.lastColumnScrolls);
}

}  // namespace
}  // namespace platform
