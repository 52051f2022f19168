// The key decoder on any bytes, fed in pieces as reads from a terminal would
// bring them.
//
// Input: one control byte, then the bytes. The control byte's low three bits
// tell how many of the following bytes are piece lengths (cycled over the
// rest); its top bit makes the escape delay (and an open paste's quiet time)
// pass between pieces.
//
// Checks: every event is one the decoder can make and is well-formed; pieces
// that arrive without a pause decode exactly like the whole input at once; a
// pending sequence always ends after enough flushes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/support.h"
#include "platform/forms/input.h"
#include "platform/key_decoder.h"
#include "platform/text/text.h"
#include "tests/support/joined_pastes.h"

namespace {

using platform::InputEvent;
using platform::Key;
using platform::KeyDecoder;
using platform::KeyPress;
using platform::MouseButton;
using platform::MouseClick;
using platform::Paste;
using testing_support::joinedPastes;

bool isText(char32_t ch) {
    if (platform::isControlCharacter(ch)) return false;
    if (ch >= 0xD800 && ch <= 0xDFFF) return false;
    return ch <= 0x10FFFF;
}

// Ctrl+A..Ctrl+Z, and Ctrl+@ \ ] ^ _ for the other C0 codes.
bool isControlLetter(char32_t ch) {
    return (ch >= U'a' && ch <= U'z') || ch == U'@' || ch == U'\\' || ch == U']' || ch == U'^' ||
           ch == U'_';
}

void checkKey(const KeyPress& key) {
    fuzz::check(key.key >= Key::Char && key.key <= Key::F12, "key out of range");
    switch (key.key) {
        case Key::Char:
            fuzz::check(isText(key.ch), "a Char key that is not a text character");
            fuzz::check(!key.shift && !key.ctrl, "a Char key with Shift or Ctrl");
            break;
        case Key::Ctrl:
            fuzz::check(isControlLetter(key.ch), "a Ctrl key without its letter");
            break;
        default:
            fuzz::check(key.ch == 0, "a named key with a character");
            break;
    }
}

void checkClick(const MouseClick& click) {
    fuzz::check(click.row >= 0 && click.col >= 0, "a mouse click at a negative cell");
    fuzz::check(click.button >= MouseButton::Left && click.button <= MouseButton::WheelDown,
                "mouse button out of range");
}

void checkPaste(const Paste& paste) {
    fuzz::check(!paste.text.empty(), "an empty piece of a paste");
    for (const char32_t ch : paste.text) {
        fuzz::check(ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF),
                    "a pasted character that is not a Unicode scalar value");
    }
}

void checkEvent(const InputEvent& event) {
    if (const auto* key = std::get_if<KeyPress>(&event)) {
        checkKey(*key);
    } else if (const auto* click = std::get_if<MouseClick>(&event)) {
        checkClick(*click);
    } else if (const auto* paste = std::get_if<Paste>(&event)) {
        checkPaste(*paste);
    } else {
        fuzz::check(false, "the decoder made an event that is not a key, a click or a paste");
    }
}

void takeEvents(KeyDecoder& decoder, std::vector<InputEvent>& events) {
    while (decoder.hasEvent())
        events.push_back(decoder.nextEvent());
}

// Each flush ends at least the item in front, so as many flushes as there are
// bytes always empty the decoder.
void flushAll(KeyDecoder& decoder, std::vector<InputEvent>& events, size_t bytes) {
    for (size_t flushes = 0; decoder.hasPending(); ++flushes) {
        fuzz::check(flushes <= bytes, "flushPending() leaves the decoder pending for ever");
        decoder.flushPending();
        takeEvents(decoder, events);
    }
}

std::vector<InputEvent> decodeWhole(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed(bytes);
    takeEvents(decoder, events);
    flushAll(decoder, events, bytes.size());
    return events;
}

std::vector<InputEvent> decodeInPieces(std::string_view bytes, std::string_view lengths,
                                       bool pauseBetween) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    const size_t total = bytes.size();
    size_t piece = 0;
    while (!bytes.empty()) {
        // A piece is at least one byte: a read never brings nothing.
        const size_t length =
            lengths.empty() ? bytes.size()
                            : std::max<size_t>(
                                  1, static_cast<unsigned char>(lengths[piece++ % lengths.size()]));
        const std::string_view part = bytes.substr(0, length);
        bytes.remove_prefix(part.size());
        decoder.feed(part);
        takeEvents(decoder, events);
        if (pauseBetween) flushAll(decoder, events, part.size());
    }
    flushAll(decoder, events, total);
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto control = static_cast<unsigned char>(input[0]);
    const size_t lengthCount = std::min<size_t>(control & 7u, size - 1);
    const bool pauseBetween = (control & 0x80u) != 0;
    const std::string_view lengths = input.substr(1, lengthCount);
    const std::string_view bytes = input.substr(1 + lengthCount);

    const std::vector<InputEvent> pieces = decodeInPieces(bytes, lengths, pauseBetween);
    for (const InputEvent& event : pieces)
        checkEvent(event);
    if (!pauseBetween) {
        fuzz::check(joinedPastes(pieces) == joinedPastes(decodeWhole(bytes)),
                    "the same bytes decode differently when they arrive in pieces");
    }
    return 0;
}
