#pragma once
// Turns the bytes a terminal sends into key presses and mouse clicks. It is fed
// byte strings, so tests and the fuzzer drive it without a terminal.
//
// Understands text (UTF-8, or the locale's codeset through the C library), C0
// controls, ESC-prefixed Alt keys, the CSI and SS3 sequences of xterm, screen,
// tmux and the Linux console, SGR mouse reports and bracketed paste. A lone ESC
// is the Esc key once the escape delay has passed with nothing after it: the
// caller then calls flushPending(). Unknown sequences are dropped whole.
//
// A paste (ESC [ 200 ~ ... ESC [ 201 ~) becomes Paste events, a piece for
// each stretch of bytes fed, so that memory follows what is read; nothing in
// it is a key. It ends with its end mark, or when the paste's quiet time has
// passed with no byte after its last one (the caller then calls
// flushPending()): a terminal that never sends the end mark cannot keep the
// player from Esc and the menus. What came after it is keys again.

#include <deque>
#include <string>
#include <string_view>

#include "platform/forms/input.h"

namespace platform {

// How bytes that are not ASCII become characters: UTF-8, or the codeset of the
// process's locale (LC_CTYPE) through mbrtowc(), for single-byte codesets such
// as ISO-8859-1.
enum class TextEncoding { Utf8, Locale };

class KeyDecoder {
  public:
    explicit KeyDecoder(TextEncoding encoding = TextEncoding::Utf8) : encoding_(encoding) {}

    // How long a lone ESC waits for the rest of a sequence.
    static constexpr int EscapeDelayMs = 25;
    // How long an open paste waits for its next byte before it ends.
    static constexpr int PasteQuietMs = 1000;

    void feed(std::string_view bytes);
    // True while the bytes seen so far could still be the start of a sequence,
    // or a paste is open: pendingDelayMs() after the last byte, flushPending()
    // ends it.
    bool hasPending() const { return !pending_.empty() || inPaste_; }
    int pendingDelayMs() const { return inPaste_ ? PasteQuietMs : EscapeDelayMs; }
    // Ends an open paste, with what it gathered, or else an incomplete
    // sequence: a lone ESC becomes Esc, ESC + byte Alt+byte.
    void flushPending();
    bool hasEvent() const { return !events_.empty(); }
    InputEvent nextEvent();

  private:
    void decode(bool final);
    // Length of a complete item at the start of pending_, 0 if more bytes are
    // needed; appends its event, if any.
    size_t decodeOne(bool final);
    size_t decodePasted(bool final);
    void emitPasted();

    TextEncoding encoding_;
    std::string pending_;
    std::deque<InputEvent> events_;
    bool inPaste_ = false;
    bool pasteContinued_ = false;  // a piece of this paste has gone out
    std::u32string pasted_;        // of the piece being decoded
};

}  // namespace platform
