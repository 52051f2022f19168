#pragma once
// What the probe's terminal reads back: the screen as libvterm keeps it, the
// counts of what the stream is made of, and bytes made readable.

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace bench {

// ---- Text helpers -------------------------------------------------------------

inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Terminal output made readable: ESC as \e, other controls as \xHH, UTF-8 kept.
inline std::string escaped(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b == 0x1B) {
            out += "\\e";
        } else if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

// ---- The terminal, followed by libvterm ---------------------------------------
//
// libvterm keeps the screen as xterm would show it and answers the terminal
// queries it knows through reply, so that nothing on the other side waits. A
// second instance is used as a parser only, to count what the stream is made of.

class Vt {
  public:
    static constexpr int Rows = 25;
    static constexpr int Columns = 80;

    // What the stream was made of.
    struct Counts {
        long text = 0;        // characters drawn
        long sgr = 0;         // attribute changes (CSI ... m)
        long moves = 0;       // cursor positioning: CUP, CUF, CUB, CR, LF, BS, ...
        long visibility = 0;  // cursor shown or hidden (DECTCEM)
        long erases = 0;      // ED, EL, ECH
        long queries = 0;     // DSR, DA and window reports asked of the terminal
    };

    explicit Vt(std::function<void(std::string_view)> reply)
        : reply_(std::move(reply)),
          screenTerm_(vterm_new(Rows, Columns)),
          parserTerm_(vterm_new(Rows, Columns)) {
        if (screenTerm_ == nullptr || parserTerm_ == nullptr)
            throw std::runtime_error("libvterm: out of memory");
        vterm_set_utf8(screenTerm_.get(), 1);
        vterm_output_set_callback(screenTerm_.get(), &Vt::onOutput, this);
        screen_ = vterm_obtain_screen(screenTerm_.get());
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_set_unrecognised_fallbacks(screen_, &unrecognised, this);
        vterm_screen_reset(screen_, 1);
        vterm_set_utf8(parserTerm_.get(), 1);
        vterm_parser_set_callbacks(parserTerm_.get(), &counting, this);
    }

    void feed(std::string_view bytes) {
        vterm_input_write(parserTerm_.get(), bytes.data(), bytes.size());
        vterm_input_write(screenTerm_.get(), bytes.data(), bytes.size());
    }

    std::string row(int r) const {
        std::string out;
        for (int c = 0; c < Columns; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            const std::uint32_t cp = cell.chars[0];
            if (cp == WideRest) continue;  // the right half of a wide character
            appendUtf8(out, cp == 0 ? U' ' : static_cast<char32_t>(cp));
        }
        return out;
    }
    std::string dump() const {
        std::string out;
        for (int r = 0; r < Rows; ++r)
            out += row(r) + "\n";
        return out;
    }
    bool shows(std::string_view text) const {
        for (int r = 0; r < Rows; ++r) {
            if (row(r).find(text) != std::string::npos) return true;
        }
        return false;
    }
    const Counts& counts() const { return counts_; }

  private:
    struct Free {
        void operator()(VTerm* vt) const { vterm_free(vt); }
    };
    static constexpr std::uint32_t WideRest = static_cast<std::uint32_t>(-1);

    static Vt& self(void* user) { return *static_cast<Vt*>(user); }

    static void onOutput(const char* bytes, size_t length, void* user) {
        self(user).reply_(std::string_view(bytes, length));
    }

    // Window size reports, which libvterm leaves to its user.
    static int onUnrecognisedCsi(const char* leader, const long args[], int argcount, const char*,
                                 char command, void* user) {
        if (command != 't' || leader != nullptr || argcount < 1) return 0;
        const long what = CSI_ARG(args[0]);
        if (what != 18 && what != 19) return 0;
        self(user).reply_(what == 18 ? "\x1b[8;25;80t" : "\x1b[9;25;80t");
        return 1;
    }

    // The parser hands over all the bytes left; the text runs to the next control.
    static int onText(const char* bytes, size_t length, void* user) {
        size_t n = 0;
        for (; n < length; ++n) {
            const auto b = static_cast<unsigned char>(bytes[n]);
            if (b < 0x20 || b == 0x7F) break;
            if ((b & 0xC0) != 0x80) ++self(user).counts_.text;  // not a UTF-8 continuation
        }
        return static_cast<int>(n);
    }
    static int onControl(unsigned char control, void* user) {
        switch (control) {
            case '\r':
            case '\n':
            case 0x0B:
            case 0x0C:
            case '\b':
            case '\t':
                ++self(user).counts_.moves;
                break;
            default:
                break;  // BEL, the shifts and the rest move nothing
        }
        return 1;
    }
    static int onEscape(const char* bytes, size_t length, void* user) {
        if (length == 1 && bytes[0] == '8') ++self(user).counts_.moves;  // DECRC
        return 1;
    }
    static int onCsi(const char* leader, const long args[], int argcount, const char*, char command,
                     void* user) {
        Counts& counts = self(user).counts_;
        const bool plain = leader == nullptr;
        const bool dec = leader != nullptr && std::string_view(leader) == "?";
        switch (command) {
            case 'H':
            case 'f':
            case 'A':
            case 'B':
            case 'e':
            case 'C':
            case 'a':
            case 'D':
            case 'E':
            case 'F':
            case 'G':
            case '`':
            case 'd':
            case 'r':  // setting the scrolling region homes the cursor
                ++counts.moves;
                break;
            case 'J':
            case 'K':
            case 'X':
                ++counts.erases;
                break;
            case 'm':
                ++counts.sgr;
                break;
            case 'h':
            case 'l':
                for (int i = 0; dec && i < argcount; ++i) {
                    if (CSI_ARG(args[i]) == 25) ++counts.visibility;
                }
                break;
            case 'n':
                if (plain && argcount > 0 && !CSI_ARG_IS_MISSING(args[0])) ++counts.queries;
                break;
            case 'c':
                ++counts.queries;
                break;
            case 't':
                if (plain && argcount > 0 && (CSI_ARG(args[0]) == 18 || CSI_ARG(args[0]) == 19))
                    ++counts.queries;
                break;
            default:
                break;
        }
        return 1;
    }

    static constexpr VTermParserCallbacks unrecognised{
        nullptr, nullptr, nullptr, &Vt::onUnrecognisedCsi, nullptr, nullptr, nullptr};
    static constexpr VTermParserCallbacks counting{
        &Vt::onText, &Vt::onControl, &Vt::onEscape, &Vt::onCsi, nullptr, nullptr, nullptr};

    std::function<void(std::string_view)> reply_;
    std::unique_ptr<VTerm, Free> screenTerm_;
    std::unique_ptr<VTerm, Free> parserTerm_;
    VTermScreen* screen_ = nullptr;
    Counts counts_;
};

}  // namespace bench
