#include "platform/key_decoder.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <optional>
#include <vector>

#include "platform/text/text.h"

namespace platform {
namespace {

constexpr unsigned char Escape = 0x1B;

// A sequence that has not ended after this many bytes is garbage: it is dropped
// so that a stray ESC [ cannot make the decoder hold bytes for ever.
constexpr size_t MaxSequenceLength = 64;

// feed() decodes at most this many new bytes at a time, so that removing the
// decoded items from the front of the buffer stays cheap for a large paste.
constexpr size_t FeedChunk = 256;

// One decoded item at the start of the buffer.
struct Item {
    size_t length = 0;  // 0: more bytes are needed before anything can be said
    std::optional<InputEvent> event;
};

Item needMore() {
    return {};
}
Item drop(size_t length) {
    return {length, std::nullopt};
}
Item emit(size_t length, InputEvent event) {
    return {length, event};
}

KeyPress keyOf(Key key) {
    return KeyPress{.key = key};
}
KeyPress charOf(char32_t ch) {
    return KeyPress{.key = Key::Char, .ch = ch};
}
KeyPress altChar(char32_t ch) {
    return KeyPress{.key = Key::Char, .ch = ch, .alt = true};
}

unsigned char byteAt(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// ---- Single keys: text and C0 controls ------------------------------------

KeyPress controlKey(unsigned char b) {
    switch (b) {
        case '\r':
        case '\n':
            return keyOf(Key::Enter);
        case '\t':
            return keyOf(Key::Tab);
        case 0x08:
        case 0x7F:
            return keyOf(Key::Backspace);
        default:
            break;
    }
    // Ctrl+A..Ctrl+Z arrive as 1..26; 0 and 28..31 are Ctrl+@ and Ctrl+\ ] ^ _.
    const char32_t ch = (b >= 1 && b <= 26) ? U'a' + (b - 1u) : char32_t{b} + 0x40u;
    return KeyPress{.key = Key::Ctrl, .ch = ch};
}

// An invalid sequence loses only the bytes that cannot belong to a character:
// the byte that broke it starts the next item.
Item decodeCharacter(std::string_view s, bool final) {
    const Utf8Step step = utf8Step(s);
    switch (step.kind) {
        case Utf8Step::Kind::Cut:
            return final ? drop(s.size()) : needMore();
        case Utf8Step::Kind::Invalid:
            return drop(step.length);
        case Utf8Step::Kind::Character:
            break;
    }
    // C1 controls are not text.
    if (step.codePoint < 0xA0) return drop(step.length);
    return emit(step.length, charOf(step.codePoint));
}

// A character in the locale's codeset, which the C library knows; wchar_t holds
// Unicode code points (glibc: __STDC_ISO_10646__).
Item decodeLocaleCharacter(std::string_view s, bool final) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    const size_t length =
        std::mbrtowc(&wide, s.data(), std::min(s.size(), static_cast<size_t>(MB_LEN_MAX)), &state);
    if (length == static_cast<size_t>(-2))
        return final || s.size() >= static_cast<size_t>(MB_LEN_MAX) ? drop(1) : needMore();
    if (length == static_cast<size_t>(-1) || length == 0) return drop(1);
    const auto cp = static_cast<char32_t>(wide);
    // Controls, C1 ones included, are not text.
    if (cp < 0xA0 || cp > 0x10FFFF) return drop(length);
    return emit(length, charOf(cp));
}

// A byte that is not ASCII starts a character of the text's encoding.
Item decodeText(std::string_view s, bool final, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? decodeCharacter(s, final)
                                          : decodeLocaleCharacter(s, final);
}

// A key that is not introduced by ESC.
Item decodePlain(std::string_view s, bool final, TextEncoding encoding) {
    const unsigned char b = byteAt(s, 0);
    if (b < 0x20 || b == 0x7F) return emit(1, controlKey(b));
    if (b < 0x80) return emit(1, charOf(b));
    return decodeText(s, final, encoding);
}

// ---- Escape sequences ------------------------------------------------------

// The numbers of a sequence's parameter string ("1;5" -> {1, 5}; an empty
// field counts as 0). nullopt when it holds anything else.
std::optional<std::vector<int>> parseParameters(std::string_view text) {
    std::vector<int> numbers{0};
    for (const char c : text) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9') {
            numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 100000);
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

int parameter(const std::vector<int>& numbers, size_t index) {
    return index < numbers.size() ? numbers[index] : 0;
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
void applyModifier(KeyPress& key, int modifier) {
    if (modifier < 2) return;
    const int bits = modifier - 1;
    key.shift = key.shift || (bits & 1) != 0;
    key.alt = key.alt || (bits & 2) != 0 || (bits & 8) != 0;
    key.ctrl = key.ctrl || (bits & 4) != 0;
}

std::optional<Key> letterKey(unsigned char final) {
    switch (final) {
        case 'A':
            return Key::Up;
        case 'B':
            return Key::Down;
        case 'C':
            return Key::Right;
        case 'D':
            return Key::Left;
        case 'H':
            return Key::Home;
        case 'F':
            return Key::End;
        case 'P':
            return Key::F1;
        case 'Q':
            return Key::F2;
        case 'R':
            return Key::F3;
        case 'S':
            return Key::F4;
        default:
            return std::nullopt;
    }
}

// The number before "~" in CSI n ~ (vt220 style, also tmux and the Linux console).
std::optional<Key> tildeKey(int code) {
    switch (code) {
        case 1:
        case 7:
            return Key::Home;
        case 2:
            return Key::Insert;
        case 3:
            return Key::Delete;
        case 4:
        case 8:
            return Key::End;
        case 5:
            return Key::PageUp;
        case 6:
            return Key::PageDown;
        case 11:
            return Key::F1;
        case 12:
            return Key::F2;
        case 13:
            return Key::F3;
        case 14:
            return Key::F4;
        case 15:
            return Key::F5;
        case 17:
            return Key::F6;
        case 18:
            return Key::F7;
        case 19:
            return Key::F8;
        case 20:
            return Key::F9;
        case 21:
            return Key::F10;
        case 23:
            return Key::F11;
        case 24:
            return Key::F12;
        default:
            return std::nullopt;
    }
}

// A complete sequence: the bytes between its introducer and its final byte.
struct Sequence {
    std::string_view parameters;
    unsigned char final = 0;
};

// Scans a CSI or SS3 sequence whose parameters start at s[start]. Parameter and
// intermediate bytes (0x20..0x3F) run up to a final byte (0x40..0x7E). Any
// other byte ends the sequence as malformed and is kept for the next item.
Item scanSequence(std::string_view s, size_t start, bool final, Sequence& out) {
    const size_t limit = std::min(s.size(), MaxSequenceLength);
    for (size_t i = start; i < limit; ++i) {
        const unsigned char b = byteAt(s, i);
        if (b >= 0x40 && b <= 0x7E) {
            out = {s.substr(start, i - start), b};
            return {i + 1, std::nullopt};
        }
        if (b < 0x20 || b > 0x7E) return drop(i);
    }
    if (s.size() >= MaxSequenceLength) return drop(MaxSequenceLength);
    return final ? drop(s.size()) : needMore();
}

// ESC [ < b ; x ; y M (press) or m (release), x and y counted from 1.
// The button that a mouse report's button code presses, motion already ruled
// out: the wheel up or down, or the left, middle or right button. nullopt for a
// sideways wheel or a release.
std::optional<MouseButton> pressedButton(int b) {
    if ((b & 64) != 0) {
        if ((b & 3) > 1) return std::nullopt;  // sideways wheel
        return (b & 3) == 0 ? MouseButton::WheelUp : MouseButton::WheelDown;
    }
    static constexpr MouseButton buttons[] = {MouseButton::Left, MouseButton::Middle,
                                              MouseButton::Right};
    if ((b & 3) == 3) return std::nullopt;  // a release
    return buttons[b & 3];
}

std::optional<InputEvent> sgrMouse(const Sequence& seq) {
    if (seq.final != 'M') return std::nullopt;  // releases are not clicks
    const auto numbers = parseParameters(seq.parameters.substr(1));
    if (!numbers || numbers->size() != 3) return std::nullopt;
    const int b = (*numbers)[0];
    const int x = (*numbers)[1];
    const int y = (*numbers)[2];
    if (x < 1 || y < 1 || (b & 32) != 0 || (b & 128) != 0) return std::nullopt;
    const std::optional<MouseButton> button = pressedButton(b);
    if (!button) return std::nullopt;
    return MouseClick{.row = y - 1, .col = x - 1, .button = *button};
}

std::optional<InputEvent> interpretCsi(const Sequence& seq) {
    if (!seq.parameters.empty() && seq.parameters[0] == '<') return sgrMouse(seq);
    const auto numbers = parseParameters(seq.parameters);
    if (!numbers || numbers->size() > 2) return std::nullopt;
    std::optional<Key> key;
    if (seq.final == '~') {
        key = tildeKey((*numbers)[0]);
    } else if (seq.final == 'Z') {
        key = Key::BackTab;
    } else if (parameter(*numbers, 0) <= 1) {
        // "CSI 1 ; 5 A"; a first number other than 1 is a report, not a key.
        key = letterKey(seq.final);
    }
    if (!key) return std::nullopt;
    KeyPress press = keyOf(*key);
    applyModifier(press, parameter(*numbers, 1));
    return press;
}

// ESC O x, and the old "ESC O 5 A" form of a modified key.
std::optional<InputEvent> interpretSs3(const Sequence& seq) {
    const auto numbers = parseParameters(seq.parameters);
    if (!numbers || numbers->size() > 2) return std::nullopt;
    if (seq.final == 'M') return keyOf(Key::Enter);  // the keypad's Enter
    const auto key = letterKey(seq.final);
    if (!key) return std::nullopt;
    KeyPress press = keyOf(*key);
    applyModifier(press, numbers->back());
    return press;
}

// The Linux console's F1..F5: ESC [ [ A..E.
Item decodeLinuxFunctionKey(std::string_view s, bool final) {
    if (s.size() < 4) return final ? drop(s.size()) : needMore();
    const unsigned char b = byteAt(s, 3);
    if (b >= 'A' && b <= 'E') {
        static constexpr Key keys[] = {Key::F1, Key::F2, Key::F3, Key::F4, Key::F5};
        return emit(4, keyOf(keys[b - 'A']));
    }
    return (b >= 0x20 && b <= 0x7E) ? drop(4) : drop(3);
}

// X10 mouse report: ESC [ M and three bytes, each value + 32, positions from 1.
Item decodeX10Mouse(std::string_view s, bool final) {
    if (s.size() < 6) return final ? drop(s.size()) : needMore();
    const int b = byteAt(s, 3) - 32;
    const int col = byteAt(s, 4) - 33;
    const int row = byteAt(s, 5) - 33;
    if (b < 0 || col < 0 || row < 0 || (b & 32) != 0) return drop(6);
    const std::optional<MouseButton> button = pressedButton(b);
    if (!button) return drop(6);
    return emit(6, MouseClick{.row = row, .col = col, .button = *button});
}

// s starts with ESC [.
Item decodeCsi(std::string_view s, bool final) {
    if (s.size() == 2) return final ? emit(2, altChar(U'[')) : needMore();
    if (s[2] == '[') return decodeLinuxFunctionKey(s, final);
    if (s[2] == 'M') return decodeX10Mouse(s, final);
    Sequence seq;
    Item item = scanSequence(s, 2, final, seq);
    if (item.length == 0 || seq.final == 0) return item;
    item.event = interpretCsi(seq);
    return item;
}

// s starts with ESC O.
Item decodeSs3(std::string_view s, bool final) {
    if (s.size() == 2) return final ? emit(2, altChar(U'O')) : needMore();
    Sequence seq;
    Item item = scanSequence(s, 2, final, seq);
    if (item.length == 0 || seq.final == 0) return item;
    item.event = interpretSs3(seq);
    return item;
}

void markAlt(std::optional<InputEvent>& event) {
    if (!event) return;
    if (auto* key = std::get_if<KeyPress>(&*event)) key->alt = true;
}

// ESC ESC [ B is Alt+Down (the ESC prefix before a whole sequence). Any other
// ESC ESC is the Esc key, with the second ESC starting the next item.
Item decodeDoubleEscape(std::string_view s, bool final) {
    if (s.size() >= 3 && (s[2] == '[' || s[2] == 'O')) {
        const std::string_view rest = s.substr(1);
        Item inner = s[2] == '[' ? decodeCsi(rest, false) : decodeSs3(rest, false);
        if (inner.length > 0) {
            markAlt(inner.event);
            return {inner.length + 1, inner.event};
        }
    } else if (s.size() >= 3) {
        return emit(1, keyOf(Key::Esc));
    }
    return final ? emit(1, keyOf(Key::Esc)) : needMore();
}

// s starts with ESC.
Item decodeEscape(std::string_view s, bool final, TextEncoding encoding) {
    if (s.size() == 1) return final ? emit(1, keyOf(Key::Esc)) : needMore();
    switch (byteAt(s, 1)) {
        case '[':
            return decodeCsi(s, final);
        case 'O':
            return decodeSs3(s, final);
        case Escape:
            return decodeDoubleEscape(s, final);
        default:
            break;
    }
    // Alt+key: ESC before any other key.
    Item inner = decodePlain(s.substr(1), final, encoding);
    if (inner.length == 0) return inner;
    markAlt(inner.event);
    return {inner.length + 1, inner.event};
}

Item decodeItem(std::string_view s, bool final, TextEncoding encoding) {
    return byteAt(s, 0) == Escape ? decodeEscape(s, final, encoding)
                                  : decodePlain(s, final, encoding);
}

constexpr std::string_view PasteStart = "\x1b[200~";
constexpr std::string_view PasteEnd = "\x1b[201~";

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t n = std::min(bytes.size(), FeedChunk);
        pending_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        decode(false);
    }
}

void KeyDecoder::flushPending() {
    if (inPaste_) {
        // The quiet time has passed. A start of the end mark that the paste
        // held is not text: it is decoded as keys, as if the paste had ended
        // before it; a character cut short is dropped.
        emitPasted();
        inPaste_ = false;
    }
    decode(true);
}

InputEvent KeyDecoder::nextEvent() {
    InputEvent event = events_.front();
    events_.pop_front();
    return event;
}

// final ends only the item at the front, the one that was waiting: bytes after
// it may be the start of a sequence of their own.
void KeyDecoder::decode(bool final) {
    while (!pending_.empty()) {
        const size_t length = inPaste_ ? decodePasted(final) : decodeOne(final);
        if (length == 0) break;
        pending_.erase(0, length);
        final = false;
    }
    emitPasted();
}

size_t KeyDecoder::decodeOne(bool final) {
    if (pending_.starts_with(PasteStart)) {
        inPaste_ = true;
        pasteContinued_ = false;
        return PasteStart.size();
    }
    const Item item = decodeItem(pending_, final, encoding_);
    if (item.event) events_.push_back(*item.event);
    return item.length;
}

// Inside a paste every byte is text up to the end mark; 0 while what is there
// could still be the start of the mark.
size_t KeyDecoder::decodePasted(bool final) {
    const std::string_view s = pending_;
    const unsigned char b = byteAt(s, 0);
    if (b == Escape) {
        const size_t n = std::min(s.size(), PasteEnd.size());
        if (s.substr(0, n) == PasteEnd.substr(0, n)) {
            if (n < PasteEnd.size()) return 0;
            emitPasted();
            inPaste_ = false;
            return n;
        }
    }
    if (b < 0x80) {
        // The run of ASCII up to the next escape or other byte, taken at once:
        // the first byte may be an escape that starts no end mark.
        size_t n = 1;
        while (n < s.size() && byteAt(s, n) < 0x80 && byteAt(s, n) != Escape)
            ++n;
        pasted_.append(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    const Item item = decodeText(s, final, encoding_);
    if (item.event) pasted_ += std::get<KeyPress>(*item.event).ch;
    return item.length;
}

void KeyDecoder::emitPasted() {
    if (pasted_.empty()) return;
    events_.push_back(Paste{std::move(pasted_), pasteContinued_});
    pasted_.clear();
    pasteContinued_ = true;
}

}  // namespace platform
