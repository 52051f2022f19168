#include "platform/terminal/terminfo.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

// <term.h> defines a macro for every capability name (lines, tab, bell...), so
// it is kept to this file.
#include <term.h>

namespace platform {

std::string withoutPadding(std::string_view capability) {
    std::string out;
    for (size_t i = 0; i < capability.size(); ++i) {
        if (capability.compare(i, 2, "$<") == 0) {
            const size_t close = capability.find('>', i);
            if (close != std::string_view::npos) {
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

class Expansion {
  public:
    Expansion(std::string_view cap, int p1, int p2, std::string& out)
        : cap_(cap), out_(out), params_{p1, p2} {}

    void run() {
        while (at_ < cap_.size()) {
            const char c = cap_[at_++];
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
                ++params_[0];
                ++params_[1];
                return;
            case '?':
            case ';':
                return;
            case 't':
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
        if (std::strchr("+-*/m&|^=<>AO", op) != nullptr && op != '\0') {
            const long b = pop();
            const long a = pop();
            push(binary(op, a, b));
            return;
        }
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
        spec += 'l';
        spec += conversion;
        char text[64];
        const int n = std::snprintf(text, sizeof text, spec.c_str(), pop());
        if (n > 0) out_.append(text, std::min(static_cast<size_t>(n), sizeof text - 1));
    }

    // Skips to the %e (when elseToo) or %; that ends the current branch, past
    // any %? ... %; nested in it.
    void skipPast(bool elseToo) {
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
    std::array<long, 26> dynamic_{};
    std::array<long, 26> fixed_{};
};

}  // namespace

void expandParameters(std::string_view capability, int p1, int p2, std::string& out) {
    Expansion(capability, p1, p2, out).run();
}

// ---- The database ------------------------------------------------------------------

namespace {

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return withoutPadding(value);
}

bool flag(const char* name) {
    return tigetflag(name) > 0;
}

void readCapabilities(Capabilities& caps) {
    caps.cursorAddress = capability("cup");
    caps.cursorHome = capability("home");
    caps.cursorLeft = capability("cub1");
    caps.cursorDown = capability("cud1");
    caps.cursorLeftBy = capability("cub");
    caps.cursorRightBy = capability("cuf");
    caps.columnAddress = capability("hpa");
    caps.moveInStandout = flag("msgr");
    caps.lastColumnScrolls = flag("am") && !flag("xenl");
    caps.insertCharacter = capability("ich1");
    caps.insertCharacters = capability("ich");
    caps.enterInsertMode = capability("smir");
    caps.exitInsertMode = capability("rmir");
    caps.resetAttributes = capability("sgr0");
    caps.bold = capability("bold");
    caps.reverse = capability("rev");
    caps.underline = capability("smul");
    caps.setForeground = capability("setaf");
    caps.setBackground = capability("setab");
    caps.setForegroundPc = capability("setf");
    caps.setBackgroundPc = capability("setb");
    caps.colours = tigetnum("colors");
    caps.colourPairs = tigetnum("pairs");
    caps.directColour = flag("RGB");
    caps.canChangeColour = flag("ccc") && !capability("initc").empty();
    caps.enterLineDrawing = capability("smacs");
    caps.exitLineDrawing = capability("rmacs");
    caps.enableLineDrawing = capability("enacs");
    caps.lineDrawingMap = capability("acsc");
    caps.hideCursor = capability("civis");
    caps.showCursor = capability("cnorm");
    caps.enterAlternateScreen = capability("smcup");
    caps.leaveAlternateScreen = capability("rmcup");
    caps.clearScreen = capability("clear");
}

}  // namespace

Probe probeTerminfo(const char* term, Capabilities& caps) {
    // A terminal's entry is a file named after it, so a name longer than a file
    // name can be is no terminal's; the library would call it a missing database.
    if (std::strlen(term) > NAME_MAX) return Probe::Unknown;
    int status = 0;
    // No descriptor: the library then leaves the terminal's modes and size alone,
    // which are the terminal's to read, once.
    if (setupterm(term, -1, &status) != 0) {  // not OK
        // A terminal that is not found may be one whose entry could not be
        // opened: then that is what failed.
        const int probe = ::dup(STDOUT_FILENO);
        if (probe < 0) {
            caps.readError = errno;
            return Probe::CannotRead;
        }
        ::close(probe);
        if (status == -1) return Probe::NoDatabase;
        return status == 1 ? Probe::CannotPlaceCursor : Probe::Unknown;  // 1: hard copy
    }
    readCapabilities(caps);
    del_curterm(cur_term);
    cur_term = nullptr;
    return caps.cursorAddress.empty() ? Probe::CannotPlaceCursor : Probe::Usable;
}

}  // namespace platform
