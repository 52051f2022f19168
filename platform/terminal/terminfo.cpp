#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {

// A "$<" with no ">" after it is not padding and is kept as it stands.
std::string withoutPadding(std::string_view capability) {
    std::string out;
    for (size_t i = 0; i < capability.size(); ++i) {
        if (capability.compare(i, 2, "$<") == 0) {
            const size_t close = capability.find('>', i);
            if (close != std::string_view::npos) {
                // The loop's own ++i then steps past the '>'.
                i = close;
                continue;
            }
        }
        out += capability[i];
    }
    return out;
}

// ---- Parameters ------------------------------------------------------------------

namespace {

// One expansion, run once. at_ is the next unread character, and operators that take operands move
// it past them. Each read of cap_ follows a test against its size, so a string may break off in
// the middle of an operator.
class Expansion {
  public:
    Expansion(std::string_view cap, int p1, int p2, std::string& out)
        : cap_(cap), out_(out), params_{p1, p2} {}

    void run() {
        while (at_ < cap_.size()) {
            const char c = cap_[at_++];
            // A % at the very end has no operator and is output as a plain character.
            if (c != '%' || at_ >= cap_.size()) {
                out_ += c;
                continue;
            }
            step(cap_[at_++]);
        }
    }

  private:
    void push(long value) { stack_.push_back(value); }
    long pop() {
        if (stack_.empty()) return 0;
        const long value = stack_.back();
        stack_.pop_back();
        return value;
    }

    void step(char op) {
        switch (op) {
            case '%':
                out_ += '%';
                return;
            case 'c':
                out_ += static_cast<char>(pop());
                return;
            case 'p':
                if (at_ < cap_.size()) {
                    // %p1 is index 0 and %p9 index 8. The caller fills the first two; the others
                    // are 0, and so is anything that is not 1 to 9.
                    const int n = cap_[at_++] - '1';
                    push(n >= 0 && n < 9 ? params_[static_cast<size_t>(n)] : 0);
                }
                return;
            case 'P':
            case 'g':
                variable(op == 'P');
                return;
            case '\'':
                push(at_ < cap_.size() ? static_cast<unsigned char>(cap_[at_]) : 0);
                at_ = std::min(cap_.size(), at_ + 2);  // the character and its quote
                return;
            case '{':
                constant();
                return;
            case 'l':
                push(0);  // the length of a string: there are none here
                return;
            case 'i':
                // Changes the parameters themselves, so every later %p1 and %p2 sees the new
                // value: 3 and 4 come out as 4;5 for terminals that count from 1.
                ++params_[0];
                ++params_[1];
                return;
            case '?':
            case ';':
                return;
            case 't':
                // With p1 = 12, "%?%p1%{8}%<%t<%e%p1%{16}%<%t>%e=%;" finds 12 < 8 false and skips
                // to just after the first %e. There 12 < 16 is true, '>' is output, and the next
                // %e skips past the %;.
                if (pop() == 0) skipPast(true);
                return;
            case 'e':
                skipPast(false);  // the end of the branch taken
                return;
            case '!':
                push(!pop());
                return;
            case '~':
                push(~pop());
                return;
            default:
                break;
        }
        // strchr also finds the NUL that ends its list, hence the second test.
        if (std::strchr("+-*/m&|^=<>AO", op) != nullptr && op != '\0') {
            // The right-hand operand was pushed last, so it comes off first: %p1%{8}%- is p1 - 8.
            const long b = pop();
            const long a = pop();
            push(binary(op, a, b));
            return;
        }
        // Gives the character back, since format() must read it as the start of the specification,
        // like the 0 of %02d.
        --at_;
        format();
    }

    static long binary(char op, long a, long b) {
        switch (op) {
            case '+':
                return a + b;
            case '-':
                return a - b;
            case '*':
                return a * b;
            case '/':
                return b != 0 ? a / b : 0;
            case 'm':
                return b != 0 ? a % b : 0;
            case '&':
                return a & b;
            case '|':
                return a | b;
            case '^':
                return a ^ b;
            case '=':
                return a == b;
            case '<':
                return a < b;
            case '>':
                return a > b;
            case 'A':
                return a != 0 && b != 0;
            default:  // 'O'
                return a != 0 || b != 0;
        }
    }

    // %P pops into a variable and %g pushes it: in "%p1%Pa%ga%ga%*%d" a 7 is stored, pushed twice
    // and multiplied to 49. A name that is not a letter leaves the stack alone.
    void variable(bool set) {
        if (at_ >= cap_.size()) return;
        const char name = cap_[at_++];
        long* slot = nullptr;
        if (name >= 'a' && name <= 'z') slot = &dynamic_[static_cast<size_t>(name - 'a')];
        if (name >= 'A' && name <= 'Z') slot = &fixed_[static_cast<size_t>(name - 'A')];
        if (slot == nullptr) return;
        if (set) {
            *slot = pop();
        } else {
            push(*slot);
        }
    }

    // %{16} builds 0 * 10 + 1 = 1, then 1 * 10 + 6 = 16. The number is pushed even if the closing
    // brace is missing.
    void constant() {
        long value = 0;
        while (at_ < cap_.size() && std::isdigit(static_cast<unsigned char>(cap_[at_])))
            value = value * 10 + (cap_[at_++] - '0');
        if (at_ < cap_.size() && cap_[at_] == '}') ++at_;
        push(value);
    }

    // %[[:]flags][width[.precision]][doxXs]
    void format() {
        std::string spec = "%";
        // After a colon, - and + are flags; without it step() has already taken them as
        // arithmetic.
        if (at_ < cap_.size() && cap_[at_] == ':') ++at_;
        while (at_ < cap_.size() && std::strchr("-+# ", cap_[at_]) != nullptr)
            spec += cap_[at_++];
        while (at_ < cap_.size() &&
               (std::isdigit(static_cast<unsigned char>(cap_[at_])) || cap_[at_] == '.'))
            spec += cap_[at_++];
        if (at_ >= cap_.size()) return;
        char conversion = cap_[at_++];
        if (std::strchr("doxX", conversion) == nullptr) {
            if (conversion != 's') return;  // not a terminfo operator: nothing
            conversion = 'd';               // a string parameter: there are none, only numbers
        }
        // pop() returns a long, so the conversion needs the l to match it.
        spec += 'l';
        spec += conversion;
        char text[64];
        const int n = std::snprintf(text, sizeof text, spec.c_str(), pop());
        // snprintf returns the length it wanted, which a large width can take past the buffer; no
        // more than the 63 characters it wrote are appended.
        if (n > 0) out_.append(text, std::min(static_cast<size_t>(n), sizeof text - 1));
    }

    // Skips to the %e (when elseToo) or %; that ends the current branch, past
    // any %? ... %; nested in it.
    void skipPast(bool elseToo) {
        // Counts the conditions opened while skipping, so that their %e and %; are passed over. In
        // "%?%p1%t%?%p2%tboth%eone%;%eneither%;" with p1 = 0, the inner %? makes it 1, its %e is
        // ignored, its %; brings it back to 0, and the next %e ends the skip before "neither".
        int depth = 0;
        while (at_ < cap_.size()) {
            if (cap_[at_] != '%' || at_ + 1 == cap_.size()) {
                ++at_;
                continue;
            }
            const char op = cap_[at_ + 1];
            at_ += 2;
            if (op == '?') {
                ++depth;
            } else if (op == ';') {
                if (depth-- == 0) return;
            } else if (op == 'e' && elseToo && depth == 0) {
                return;
            }
        }
        at_ = cap_.size();
    }

    std::string_view cap_;
    std::string& out_;
    size_t at_ = 0;
    std::array<long, 9> params_;
    std::vector<long> stack_;
    // Variables start at 0 in each expansion; nothing carries over to the next call.
    std::array<long, 26> dynamic_{};
    std::array<long, 26> fixed_{};
};

}  // namespace

void expandParameters(std::string_view capability, int p1, int p2, std::string& out) {
    Expansion(capability, p1, p2, out).run();
}

// ---- The database ------------------------------------------------------------------

namespace {

// Where the standard capabilities stand in a compiled entry: their order in the
// terminfo database, the same in every entry.
namespace booleans {
constexpr int am = 1, xenl = 4, gn = 6, hc = 7, msgr = 14, ccc = 27;
}
namespace numbers {
constexpr int colors = 13, pairs = 14;
}
namespace strings {
constexpr int clear = 5, hpa = 8, cup = 10, cud1 = 11, home = 12, civis = 13, cub1 = 14, cnorm = 16,
              smacs = 25, bold = 27, smcup = 28, smir = 31, rev = 34, smul = 36, rmacs = 38,
              sgr0 = 39, rmcup = 40, rmir = 42, ich1 = 52, ich = 108, cub = 111, cuf = 112,
              acsc = 146, enacs = 155, initc = 299, setf = 302, setb = 303, setaf = 359,
              setab = 360;
}

constexpr int LegacyMagic = 0432;      // numbers of 16 bits
constexpr int Numbers32Magic = 01036;  // numbers of 32 bits

// A little-endian 16-bit number, signed.
int shortAt(std::string_view bytes, size_t at) {
    const auto low = static_cast<unsigned char>(bytes[at]);
    const auto high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
}

int32_t intAt(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(value);
}

// Reads the sections of an entry one after the other; a section that does not
// fit in what is left makes the reader fail, and it stays failed.
class Sections {
  public:
    explicit Sections(std::string_view bytes) : bytes_(bytes) {}
    bool failed() const { return failed_; }
    // The next count bytes, or an empty view once failed.
    std::string_view take(size_t count) {
        if (failed_ || count > bytes_.size() - at_) {
            failed_ = true;
            return {};
        }
        const std::string_view part = bytes_.substr(at_, count);
        at_ += count;
        return part;
    }
    void alignToEven() {
        if (at_ % 2 != 0) take(1);
    }
    bool atEnd() const { return at_ >= bytes_.size(); }
    // A count from a header: negative ones make the entry no entry.
    size_t count(std::string_view header, size_t index) {
        if (failed_ || 2 * index + 2 > header.size()) {
            failed_ = true;
            return 0;
        }
        const int value = shortAt(header, 2 * index);
        if (value < 0) failed_ = true;
        return value < 0 ? 0 : static_cast<size_t>(value);
    }

  private:
    std::string_view bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};

// The string at an offset of a table: absent when the offset is negative or
// past the table, or when the string does not end inside it.
std::optional<std::string_view> stringAt(std::string_view table, int offset) {
    if (offset < 0 || static_cast<size_t>(offset) >= table.size()) return std::nullopt;
    const std::string_view rest = table.substr(static_cast<size_t>(offset));
    const size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    return rest.substr(0, end);
}

}  // namespace

bool TerminfoEntry::flag(int index) const {
    return index >= 0 && static_cast<size_t>(index) < booleans.size() && booleans[index] > 0;
}

int TerminfoEntry::number(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= numbers.size()) return -1;
    return numbers[index];
}

std::string TerminfoEntry::string(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= strings.size()) return {};
    return strings[index].value_or(std::string());
}

bool TerminfoEntry::extendedFlag(std::string_view name) const {
    return std::find(extendedBooleans.begin(), extendedBooleans.end(), name) !=
           extendedBooleans.end();
}

bool parseTerminfoEntry(std::string_view bytes, TerminfoEntry& entry) {
    entry = TerminfoEntry{};
    Sections in(bytes);
    const std::string_view header = in.take(12);
    if (in.failed()) return false;
    const int magic = shortAt(header, 0);
    if (magic != LegacyMagic && magic != Numbers32Magic) return false;
    const size_t numberSize = magic == LegacyMagic ? 2 : 4;
    const size_t nameSize = in.count(header, 1);
    const size_t booleanCount = in.count(header, 2);
    const size_t numberCount = in.count(header, 3);
    const size_t stringCount = in.count(header, 4);
    const size_t tableSize = in.count(header, 5);
    const std::string_view names = in.take(nameSize);
    const std::string_view flags = in.take(booleanCount);
    in.alignToEven();
    const std::string_view numberBytes = in.take(numberCount * numberSize);
    const std::string_view offsets = in.take(stringCount * 2);
    const std::string_view table = in.take(tableSize);
    if (in.failed()) return false;

    entry.names = std::string(names.substr(0, names.find('\0')));
    for (const char b : flags)
        entry.booleans.push_back(static_cast<signed char>(b));
    for (size_t i = 0; i < numberCount; ++i) {
        const int32_t value =
            numberSize == 2 ? shortAt(numberBytes, 2 * i) : intAt(numberBytes, numberSize * i);
        // Negative: absent (-1) or cancelled (-2), which is absent as well.
        entry.numbers.push_back(value < 0 ? -1 : static_cast<int>(value));
    }
    for (size_t i = 0; i < stringCount; ++i) {
        const std::optional<std::string_view> value = stringAt(table, shortAt(offsets, 2 * i));
        entry.strings.push_back(value ? std::optional<std::string>(std::string(*value))
                                      : std::nullopt);
    }

    // The extended capabilities, named in the entry itself: only their booleans
    // are of use here. A broken extended part leaves the standard one standing.
    in.alignToEven();
    if (in.atEnd()) return true;
    Sections ext = in;
    const std::string_view extHeader = ext.take(10);
    const size_t extBooleans = ext.count(extHeader, 0);
    const size_t extNumbers = ext.count(extHeader, 1);
    const size_t extStrings = ext.count(extHeader, 2);
    const size_t extTableSize = ext.count(extHeader, 4);
    const std::string_view extFlags = ext.take(extBooleans);
    ext.alignToEven();
    ext.take(extNumbers * numberSize);
    const std::string_view extOffsets = ext.take(extStrings * 2);
    const std::string_view nameOffsets = ext.take((extBooleans + extNumbers + extStrings) * 2);
    const std::string_view extTable = ext.take(extTableSize);
    if (ext.failed()) return true;
    // The names follow the values of the strings in the table.
    size_t namesStart = 0;
    for (size_t i = 0; i < extStrings; ++i) {
        const std::optional<std::string_view> value =
            stringAt(extTable, shortAt(extOffsets, 2 * i));
        if (value) namesStart += value->size() + 1;
    }
    if (namesStart > extTable.size()) return true;
    const std::string_view nameTable = extTable.substr(namesStart);
    for (size_t i = 0; i < extBooleans; ++i) {
        if (static_cast<signed char>(extFlags[i]) <= 0) continue;
        const std::optional<std::string_view> name =
            stringAt(nameTable, shortAt(nameOffsets, 2 * i));
        if (name) entry.extendedBooleans.emplace_back(*name);
    }
    return true;
}

std::vector<std::string> terminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs) {
    std::vector<std::string> dirs;
    if (terminfo != nullptr && *terminfo != '\0') dirs.emplace_back(terminfo);
    if (home != nullptr && *home != '\0') dirs.push_back(std::string(home) + "/.terminfo");
    if (terminfoDirs != nullptr && *terminfoDirs != '\0') {
        // An empty element is the system's own place.
        std::string_view list = terminfoDirs;
        while (true) {
            const size_t colon = list.find(':');
            const std::string_view dir = list.substr(0, colon);
            dirs.emplace_back(dir.empty() ? "/usr/share/terminfo" : dir);
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
        dirs.emplace_back(system);
    return dirs;
}

namespace {

// The largest entry the database holds; what is longer is read no further.
constexpr size_t LongestEntry = 32768;

enum class Found { Yes, No, CannotRead };

// The entry of the terminal in one directory, in its subdirectory named by the
// first letter ("x/xterm") or by its number in hexadecimal ("78/xterm").
Found readEntryIn(const std::string& dir, const char* term, std::string& bytes, int& error) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& subdir : {std::string(1, term[0]), std::string(hex)}) {
        const std::string path = dir + "/" + subdir + "/" + term;
        // Not blocking, so that a pipe or a device put there cannot hold the start.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
                error = errno;
                return Found::CannotRead;
            }
            continue;
        }
        // On the stack: the heap would grow for it and shrink again.
        std::array<char, LongestEntry> buffer;
        size_t length = 0;
        while (length < buffer.size()) {
            const size_t wanted = buffer.size() - length;
            const ssize_t n = ::read(fd, buffer.data() + length, wanted);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            length += static_cast<size_t>(n);
            // A regular file gives all it has at once: a short read is its end.
            if (static_cast<size_t>(n) < wanted) break;
        }
        ::close(fd);
        bytes.assign(buffer.data(), length);
        return Found::Yes;
    }
    return Found::No;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void readCapabilities(const TerminfoEntry& e, Capabilities& caps) {
    const auto capability = [&e](int index) { return withoutPadding(e.string(index)); };
    caps.cursorAddress = capability(strings::cup);
    caps.cursorHome = capability(strings::home);
    caps.cursorLeft = capability(strings::cub1);
    caps.cursorDown = capability(strings::cud1);
    caps.cursorLeftBy = capability(strings::cub);
    caps.cursorRightBy = capability(strings::cuf);
    caps.columnAddress = capability(strings::hpa);
    caps.moveInStandout = e.flag(booleans::msgr);
    caps.lastColumnScrolls = e.flag(booleans::am) && !e.flag(booleans::xenl);
    caps.insertCharacter = capability(strings::ich1);
    caps.insertCharacters = capability(strings::ich);
    caps.enterInsertMode = capability(strings::smir);
    caps.exitInsertMode = capability(strings::rmir);
    caps.resetAttributes = capability(strings::sgr0);
    caps.bold = capability(strings::bold);
    caps.reverse = capability(strings::rev);
    caps.underline = capability(strings::smul);
    caps.setForeground = capability(strings::setaf);
    caps.setBackground = capability(strings::setab);
    caps.setForegroundPc = capability(strings::setf);
    caps.setBackgroundPc = capability(strings::setb);
    caps.colours = e.number(numbers::colors);
    caps.colourPairs = e.number(numbers::pairs);
    caps.directColour = e.extendedFlag("RGB");
    caps.canChangeColour = e.flag(booleans::ccc) && !capability(strings::initc).empty();
    caps.enterLineDrawing = capability(strings::smacs);
    caps.exitLineDrawing = capability(strings::rmacs);
    caps.enableLineDrawing = capability(strings::enacs);
    caps.lineDrawingMap = capability(strings::acsc);
    caps.hideCursor = capability(strings::civis);
    caps.showCursor = capability(strings::cnorm);
    caps.enterAlternateScreen = capability(strings::smcup);
    caps.leaveAlternateScreen = capability(strings::rmcup);
    caps.clearScreen = capability(strings::clear);
}

}  // namespace

Probe probeTerminfo(const char* term, const std::vector<std::string>& directories,
                    Capabilities& caps) {
    // A terminal's entry is a file named after it: a name that is no file name
    // in a directory is no terminal's.
    if (std::strlen(term) > NAME_MAX || *term == '\0' || std::strchr(term, '/') != nullptr ||
        std::strcmp(term, ".") == 0 || std::strcmp(term, "..") == 0)
        return Probe::Unknown;
    std::string bytes;
    for (const std::string& dir : directories) {
        switch (readEntryIn(dir, term, bytes, caps.readError)) {
            case Found::CannotRead:
                return Probe::CannotRead;
            case Found::No:
                continue;
            case Found::Yes:
                break;
        }
        TerminfoEntry entry;
        // A file that is no entry is passed over, as if it were not there.
        if (!parseTerminfoEntry(bytes, entry)) continue;
        readCapabilities(entry, caps);
        // A generic type or a hard copy terminal is none the program can draw on.
        if (entry.flag(booleans::gn)) {
            const bool couldPlace = (!caps.cursorAddress.empty() ||
                                     (!caps.cursorDown.empty() && !caps.cursorHome.empty())) &&
                                    !caps.clearScreen.empty();
            return couldPlace ? Probe::CannotPlaceCursor : Probe::Unknown;
        }
        if (entry.flag(booleans::hc)) return Probe::CannotPlaceCursor;
        return caps.cursorAddress.empty() ? Probe::CannotPlaceCursor : Probe::Usable;
    }
    // Only when the terminal is not found: is there a database at all?
    const bool anyDatabase = std::any_of(directories.begin(), directories.end(), isDirectory);
    return anyDatabase ? Probe::Unknown : Probe::NoDatabase;
}

Probe probeTerminfo(const char* term, Capabilities& caps) {
    // The environment's places are not taken from a program running with more
    // rights than its user's.
    return probeTerminfo(term,
                         terminfoDirectories(secure_getenv("TERMINFO"), secure_getenv("HOME"),
                                             secure_getenv("TERMINFO_DIRS")),
                         caps);
}

}  // namespace platform
