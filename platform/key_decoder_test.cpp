/*
 * Checks the decoder by comparing the events it gives for a byte string with an expected list.
 * Tables of cases are run through decodeWhole() or decodeByteByByte(), and both end in drain(),
 * which plays the passing of time by calling flushPending() until nothing waits. Pastes may come
 * out in several pieces, so their tests join the pieces before comparing. The remaining tests call
 * feed(), flushPending() and nextEvent() by hand to check what is held back and when, and the last
 * one compares random bytes fed whole and in pieces.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/joined_pastes.h"
#include "tests/support/key_presses.h"
#include "tests/support/latin1_locale.h"

namespace platform {

// Readable failures: "Down alt" rather than bytes.
void PrintTo(const KeyPress& k, std::ostream* os) {
    // Indexed by the value of the key, so the names must stand in the order of the Key
    // enumerators, and a new enumerator needs its name at the same place.
    static constexpr const char* names[] = {
        "Char", "Ctrl", "Enter", "Esc",  "Tab", "BackTab", "Backspace", "Delete", "Insert", "Up",
        "Down", "Left", "Right", "Home", "End", "PageUp",  "PageDown",  "F1",     "F2",     "F3",
        "F4",   "F5",   "F6",    "F7",   "F8",  "F9",      "F10",       "F11",    "F12"};
    *os << names[static_cast<int>(k.key)];
    // The unary plus turns the char32_t into a plain integer, so that its number is printed.
    // std::dec puts the stream back to decimal for whatever is printed next.
    if (k.key == Key::Char || k.key == Key::Ctrl) *os << " U+" << std::hex << +k.ch << std::dec;
    if (k.alt) *os << " alt";
    if (k.ctrl) *os << " ctrl";
    if (k.shift) *os << " shift";
}
// The text is shown as code points, since a paste may hold escapes and line ends that would spoil
// the failure message.
void PrintTo(const Paste& p, std::ostream* os) {
    *os << "paste" << (p.continued ? " (continued)" : "") << " of";
    for (const char32_t c : p.text)
        *os << " U+" << std::hex << +c << std::dec;
}
void PrintTo(const MouseClick& m, std::ostream* os) {
    *os << "click row " << m.row << " col " << m.col << " button " << static_cast<int>(m.button);
}

namespace {

using testing_support::ch;
using testing_support::joinedPastes;
using testing_support::key;
// This and the next two take and return the key by value, so they nest: shift(alt(ctrl(k))) sets
// three flags.
KeyPress alt(KeyPress k) {
    k.alt = true;
    return k;
}
KeyPress ctrl(KeyPress k) {
    k.ctrl = true;
    return k;
}
KeyPress shift(KeyPress k) {
    k.shift = true;
    return k;
}
// A control byte such as 0x01 decodes to Key::Ctrl with its letter. That is a different event from
// ctrl(), which sets the flag that a sequence's modifier parameter gives to a key.
KeyPress ctrlKey(char32_t letter) {
    return KeyPress{.key = Key::Ctrl, .ch = letter};
}
// Row comes first and both count from 0, while an SGR report gives the column first and counts
// from 1: "80;25" is click(24, 79).
MouseClick click(int row, int col, MouseButton b) {
    return MouseClick{.row = row, .col = col, .button = b};
}

// Everything the decoder makes of bytes once no more arrive: pending items are
// ended one at a time, as the terminal does after each escape delay.
std::vector<InputEvent> drain(KeyDecoder& d) {
    std::vector<InputEvent> out;
    // The loop ends because each flush either removes bytes from the front or closes the open
    // paste. Two escapes take two turns: the first flush gives Esc and leaves the second ESC
    // waiting.
    for (;;) {
        while (d.hasEvent())
            out.push_back(d.nextEvent());
        if (!d.hasPending()) return out;
        d.flushPending();
    }
}

// The decoder sees all the bytes at once here, apart from its own split into chunks of 256.
std::vector<InputEvent> decodeWhole(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes);
    return drain(d);
}

// No flush comes between the bytes, so an unfinished sequence has to be held across as many feeds
// as it has bytes.
std::vector<InputEvent> decodeByteByByte(const std::string& bytes) {
    KeyDecoder d;
    for (const char b : bytes)
        d.feed(std::string_view(&b, 1));
    return drain(d);
}

// The expected events are those left after drain(), so an unfinished sequence is listed as what
// flushing makes of it: Esc for a lone ESC, nothing for a cut parameter list.
struct Case {
    const char* name;
    // A std::string can hold a NUL byte, but a literal with one must be given its length, or it
    // would end there.
    std::string bytes;
    std::vector<InputEvent> expected;
};

// Two tests run this table, one feeding each case whole and one byte by byte, so a new row must
// hold for both.
const std::vector<Case>& cases() {
    using K = Key;
    using B = MouseButton;
    // In "too long", ESC, [ and 62 digits make the 64 bytes that are dropped, which leaves three
    // digits and the A as text. In the second X10 report the bytes are 34, 42 and 43: button 34 -
    // 32 = 2, column 42 - 33 = 9, row 43 - 33 = 10. Modifier 8 means bits 7, which is shift, alt
    // and ctrl. Some literals are split before an "a" because a hex escape takes in every hex
    // digit that follows it.
    static const std::vector<Case> table = {
        // Text and controls
        {"ascii", "aZ ~", {ch('a'), ch('Z'), ch(' '), ch('~')}},
        {"utf8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {ch(U'é'), ch(U'€'), ch(U'\U0001F600')}},
        {"cr and lf", "\r\n", {key(K::Enter), key(K::Enter)}},
        {"tab", "\t", {key(K::Tab)}},
        {"delete and backspace bytes", "\x7F\x08", {key(K::Backspace), key(K::Backspace)}},
        {"ctrl letters", "\x01\x03\x1A", {ctrlKey('a'), ctrlKey('c'), ctrlKey('z')}},
        {"ctrl at and brackets", std::string("\0\x1D", 2), {ctrlKey('@'), ctrlKey(']')}},
        // ESC alone and as the Alt prefix
        {"lone esc", "\x1B", {key(K::Esc)}},
        {"alt letter", "\x1Bg\x1BG", {alt(ch('g')), alt(ch('G'))}},
        {"alt enter", "\x1B\r", {alt(key(K::Enter))}},
        {"alt ctrl letter", "\x1B\x01", {alt(ctrlKey('a'))}},
        {"alt utf8", "\x1B\xC3\xA9", {alt(ch(U'é'))}},
        {"esc esc", "\x1B\x1B", {key(K::Esc), key(K::Esc)}},
        {"esc then alt letter", "\x1B\x1Bx", {key(K::Esc), alt(ch('x'))}},
        {"esc prefix on a sequence", "\x1B\x1B[B\x1B\x1BOA", {alt(key(K::Down)), alt(key(K::Up))}},
        {"esc bracket alone", "\x1B[", {alt(ch('['))}},
        {"esc O alone", "\x1BO", {alt(ch('O'))}},
        // Cursor keys, CSI and SS3
        {"csi arrows",
         "\x1B[A\x1B[B\x1B[C\x1B[D",
         {key(K::Up), key(K::Down), key(K::Right), key(K::Left)}},
        {"ss3 arrows",
         "\x1BOA\x1BOB\x1BOC\x1BOD",
         {key(K::Up), key(K::Down), key(K::Right), key(K::Left)}},
        {"home",
         "\x1B[H\x1B[1~\x1B[7~\x1BOH",
         {key(K::Home), key(K::Home), key(K::Home), key(K::Home)}},
        {"end", "\x1B[F\x1B[4~\x1B[8~\x1BOF", {key(K::End), key(K::End), key(K::End), key(K::End)}},
        {"editing keys",
         "\x1B[2~\x1B[3~\x1B[5~\x1B[6~",
         {key(K::Insert), key(K::Delete), key(K::PageUp), key(K::PageDown)}},
        {"backtab", "\x1B[Z", {key(K::BackTab)}},
        {"keypad enter", "\x1BOM", {key(K::Enter)}},
        // Function keys
        {"f1-f4 ss3", "\x1BOP\x1BOQ\x1BOR\x1BOS", {key(K::F1), key(K::F2), key(K::F3), key(K::F4)}},
        {"f1-f4 tilde",
         "\x1B[11~\x1B[12~\x1B[13~\x1B[14~",
         {key(K::F1), key(K::F2), key(K::F3), key(K::F4)}},
        {"f1-f5 linux console",
         "\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E",
         {key(K::F1), key(K::F2), key(K::F3), key(K::F4), key(K::F5)}},
        {"f5-f12",
         "\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~\x1B[24~",
         {key(K::F5), key(K::F6), key(K::F7), key(K::F8), key(K::F9), key(K::F10), key(K::F11),
          key(K::F12)}},
        // Modifiers
        {"alt down", "\x1B[1;3B", {alt(key(K::Down))}},
        {"ctrl right", "\x1B[1;5C", {ctrl(key(K::Right))}},
        {"shift up", "\x1B[1;2A", {shift(key(K::Up))}},
        {"ctrl alt shift left", "\x1B[1;8D", {shift(alt(ctrl(key(K::Left))))}},
        {"ctrl delete", "\x1B[3;5~", {ctrl(key(K::Delete))}},
        {"shift f1 csi", "\x1B[1;2P", {shift(key(K::F1))}},
        {"meta counts as alt", "\x1B[1;9A", {alt(key(K::Up))}},
        {"old ss3 modifier", "\x1BO5C", {ctrl(key(K::Right))}},
        // SGR mouse
        {"left press", "\x1B[<0;1;1M", {click(0, 0, B::Left)}},
        {"right press far corner", "\x1B[<2;80;25M", {click(24, 79, B::Right)}},
        {"middle press", "\x1B[<1;10;5M", {click(4, 9, B::Middle)}},
        {"release is no click", "\x1B[<0;10;5m", {}},
        {"press then release", "\x1B[<0;3;2M\x1B[<0;3;2m", {click(1, 2, B::Left)}},
        {"wheel",
         "\x1B[<64;3;4M\x1B[<65;3;4M",
         {click(3, 2, B::WheelUp), click(3, 2, B::WheelDown)}},
        {"motion ignored", "\x1B[<32;5;5M\x1B[<35;5;5M\x1B[<34;5;5M", {}},
        {"ctrl click is a click", "\x1B[<16;5;6M", {click(5, 4, B::Left)}},
        {"mouse with a missing field", "\x1B[<0;5Mx", {ch('x')}},
        {"mouse at column 0 is invalid", "\x1B[<0;0;5Mx", {ch('x')}},
        // Legacy X10 mouse
        {"x10 press", "\x1B[M !!\x1B[M\"*+", {click(0, 0, B::Left), click(10, 9, B::Right)}},
        {"x10 release", "\x1B[M#!!x", {ch('x')}},
        // Unknown and malformed sequences go whole; what follows them stays
        {"unknown tilde code", "\x1B[99~x", {ch('x')}},
        {"private mode report", "\x1B[?25hx", {ch('x')}},
        {"intermediate byte", "\x1B[1;2$ya", {ch('a')}},
        {"cursor position report", "\x1B[24;80Rx", {ch('x')}},
        {"unknown ss3", "\x1BOzx", {ch('x')}},
        {"unknown linux console key", "\x1B[[Zx", {ch('x')}},
        {"broken by a control", "\x1B[1\rA", {key(K::Enter), ch('A')}},
        {"broken by a new sequence", "\x1B[1\x1B[A", {key(K::Up)}},
        {"broken by utf8", "\x1B[1\xC3\xA9", {ch(U'é')}},
        {"unfinished at the end", "\x1B[1;", {}},
        {"too long",
         "\x1B[" + std::string(62 + 3, '1') + "A",
         {ch('1'), ch('1'), ch('1'), ch('A')}},
        // Invalid UTF-8 is dropped, the next character kept
        {"stray continuation",
         "\x80"
         "a",
         {ch('a')}},
        {"truncated two-byte",
         "\xC3"
         "a",
         {ch('a')}},
        {"truncated three-byte",
         "\xE2\x82"
         "a",
         {ch('a')}},
        {"overlong slash",
         "\xC0\xAF"
         "a",
         {ch('a')}},
        {"overlong three-byte",
         "\xE0\x80\xAF"
         "a",
         {ch('a')}},
        {"surrogate",
         "\xED\xA0\x80"
         "a",
         {ch('a')}},
        {"past U+10FFFF",
         "\xF4\x90\x80\x80\xF5"
         "a",
         {ch('a')}},
        {"c1 control",
         "\xC2\x85"
         "a",
         {ch('a')}},
        {"unfinished utf8 at the end", "\xE2\x82", {}},
    };
    return table;
}

// Not continued, as the first piece of a paste is; a joined paste has to compare equal to this
// too.
Paste pasted(std::u32string text) {
    return Paste{std::move(text), false};
}

// Bracketed paste: everything between the marks is text, nothing in it a key.
const std::vector<Case>& pasteCases() {
    // A start mark and the end mark share their first four bytes, so only the fifth shows that the
    // inner one is text. An end mark lacking its "~" is held until the flush, which closes the
    // paste and then drops those bytes as an unfinished sequence. An empty paste gives no event.
    static const std::vector<Case> table = {
        {"line end, tab and a sequence in a paste",
         "\x1B[200~a\rb\nc\td\x1B[Ae\x1Bg\x1B[201~x",
         {pasted(U"a\rb\nc\td\x1B[Ae\x1Bg"), ch('x')}},
        {"keys around a paste", "a\x1B[200~b\x1B[201~\x1Bg", {ch('a'), pasted(U"b"), alt(ch('g'))}},
        {"utf8 in a paste, invalid bytes and C1 dropped",
         "\x1B[200~\xC3\xA9\x80z\xC2\x85\x1B[201~",
         {pasted(U"éz")}},
        {"an empty paste", "\x1B[200~\x1B[201~x", {ch('x')}},
        {"a start mark inside a paste is text",
         "\x1B[200~\x1B[200~a\x1B[201~",
         {pasted(U"\x1B[200~a")}},
        {"a broken end mark is text", "\x1B[200~\x1B[20x\x1B[201~", {pasted(U"\x1B[20x")}},
        {"an end mark waits for its last byte", "\x1B[200~ab\x1B[201", {pasted(U"ab")}},
        {"an end mark alone is dropped", "\x1B[201~x", {ch('x')}},
    };
    return table;
}

TEST(KeyDecoder, PastesAreTextInAnyPieces) {
    for (const Case& c : pasteCases()) {
        // A paste comes in a piece for each stretch decoded, as small as one character when fed
        // byte by byte, so the pieces are joined before comparing.
        EXPECT_EQ(joinedPastes(decodeWhole(c.bytes)), c.expected) << c.name;
        EXPECT_EQ(joinedPastes(decodeByteByByte(c.bytes)), c.expected)
            << c.name << ", byte by byte";
    }
}

TEST(KeyDecoder, APasteWaitsForItsQuietTimeNotTheEscapeDelay) {
    KeyDecoder d;
    // The "a" goes out when feed() returns, but the ESC is held, as it may begin the end mark.
    d.feed("\x1B[200~a\x1B");
    EXPECT_EQ(d.nextEvent(), InputEvent(pasted(U"a")));
    // A paste is open: the wait before it ends is the quiet time.
    EXPECT_TRUE(d.hasPending());
    EXPECT_EQ(d.pendingDelayMs(), KeyDecoder::PasteQuietMs);
    // The quiet time has to stay well above the escape delay, here 1000 against 20 * 25 = 500, or
    // a short gap in the input would cut a paste in two.
    EXPECT_GT(KeyDecoder::PasteQuietMs, 20 * KeyDecoder::EscapeDelayMs);
    // The first five bytes complete the end mark begun by the held ESC; the last ESC lies outside
    // the paste.
    d.feed("[201~\x1B");
    // Closing the paste adds no event, because its only text has already gone out.
    EXPECT_FALSE(d.hasEvent());
    EXPECT_TRUE(d.hasPending());  // the paste has ended: ESC is the Esc key again
    EXPECT_EQ(d.pendingDelayMs(), KeyDecoder::EscapeDelayMs);
    d.flushPending();
    EXPECT_EQ(d.nextEvent(), InputEvent(key(Key::Esc)));
}

// A paste whose end mark never comes ends when its quiet time has passed
// (flushPending()): what it gathered is a paste, and what comes after it is
// keys again.
TEST(KeyDecoder, APasteWithoutItsEndMarkEndsAfterItsQuietTime) {
    struct QuietCase {
        const char* name;
        std::string pasted;  // after the start mark, then the quiet time
        std::string after;
        std::vector<InputEvent> expected;
    };
    // The flush first closes the paste and then decodes what was held as keys. ESC [ 2 0 is an
    // unfinished sequence and vanishes, a lone ESC becomes Esc, and the first byte of a cut
    // character is dropped.
    const QuietCase cases[] = {
        {"text", "xyz", "\x1B\x1Bg", {pasted(U"xyz"), key(Key::Esc), alt(ch('g'))}},
        {"nothing pasted", "", "\x1B[21~", {key(Key::F10)}},
        {"a start of the end mark held", "ab\x1B[20", "q", {pasted(U"ab"), ch('q')}},
        {"a lone ESC held", "ab\x1B", "\x1Bg", {pasted(U"ab"), key(Key::Esc), alt(ch('g'))}},
        {"a character cut short", "ab\xC3", "\x03", {pasted(U"ab"), ctrlKey('c')}},
    };
    for (const QuietCase& c : cases) {
        KeyDecoder d;
        d.feed("\x1B[200~" + c.pasted);
        std::vector<InputEvent> events;
        // Text is given out by feed() itself, so it is collected before the flush to keep the
        // events in order.
        while (d.hasEvent())
            events.push_back(d.nextEvent());
        // An open paste counts as pending even when no byte is held, as after "xyz" or after the
        // start mark alone.
        ASSERT_TRUE(d.hasPending()) << c.name;
        EXPECT_EQ(d.pendingDelayMs(), KeyDecoder::PasteQuietMs) << c.name;
        d.flushPending();
        ASSERT_FALSE(d.hasPending()) << c.name << ": the paste is over";
        d.feed(c.after);  // whole keys: nothing waits for the escape delay
        while (d.hasEvent())
            events.push_back(d.nextEvent());
        EXPECT_EQ(joinedPastes(events), c.expected) << c.name;
    }
}

TEST(KeyDecoder, ALongPasteComesInBoundedPieces) {
    const std::u32string text(100000, U'x');
    // Written as separate strings so that the marks stand apart from the 100000 characters, which
    // must come back exactly.
    const std::string bytes = "\x1B[200~" + std::string(100000, 'x') + "\x1B[201~";
    KeyDecoder d;
    // The last substr() is shorter than 4096, as it stops at the end of the bytes.
    for (size_t at = 0; at < bytes.size(); at += 4096)
        d.feed(std::string_view(bytes).substr(at, 4096));
    std::u32string joined;
    int pieces = 0;
    while (d.hasEvent()) {
        const auto piece = std::get<Paste>(d.nextEvent());
        // Only the first piece has the flag clear, which tells a reader of the events where a new
        // paste begins.
        EXPECT_EQ(piece.continued, pieces > 0);
        // No piece may exceed the bytes of one feed, so memory does not grow with the length of
        // the paste.
        EXPECT_LE(piece.text.size(), 4096u);
        joined += piece.text;
        ++pieces;
    }
    EXPECT_EQ(joined, text);
    EXPECT_GT(pieces, 1);
}

// Outside UTF-8, text comes in the locale's codeset: ISO-8859-1 here.
TEST(KeyDecoder, ReadsTextInTheLocalesCodeset) {
    const std::string& latin1 = testing_support::Latin1Locale::name();
    if (latin1.empty()) GTEST_SKIP() << "no ISO-8859-1 locale can be built here";
    // Copied into a string, because a later setlocale() call may overwrite the text that the
    // returned pointer refers to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, latin1.c_str()), nullptr);
    // In ISO-8859-1 a byte equals its code point: 0xE9 is é, while 0x85 and 0x9B fall among the C1
    // controls, which are not text.
    const Case cases[] = {
        {"letters", "\xE9t\xE9 \xC0", {ch(U'é'), ch('t'), ch(U'é'), ch(' '), ch(U'À')}},
        {"alt letter", "\x1B\xE9\x1Bg", {alt(ch(U'é')), alt(ch('g'))}},
        {"c1 controls dropped", "\x85\x9Bx", {ch('x')}},
        {"keys as ever", "\x1B[B\r", {key(Key::Down), key(Key::Enter)}},
        {"a paste", "\x1B[200~\xE9\r\x1B[201~", {pasted(U"é\r")}},
    };
    for (const Case& c : cases) {
        // mbrtowc() reads the locale at the time of the call, so decoding has to happen while
        // LC_CTYPE is switched.
        KeyDecoder d(TextEncoding::Locale);
        d.feed(c.bytes);
        EXPECT_EQ(joinedPastes(drain(d)), c.expected) << c.name;
    }
    // The locale belongs to the whole process and would otherwise change the tests that run after
    // this one. The EXPECT checks above do not leave the test, so this line is reached even when
    // one fails.
    std::setlocale(LC_CTYPE, before.c_str());
}

TEST(KeyDecoder, DecodesEveryCase) {
    for (const Case& c : cases()) {
        EXPECT_EQ(decodeWhole(c.bytes), c.expected) << c.name;
    }
}

// Each case is cut at every byte boundary, so a decoder that judged a sequence before its last
// byte would fail here while passing the test above.
TEST(KeyDecoder, SplitFeedingGivesTheSameEvents) {
    for (const Case& c : cases()) {
        EXPECT_EQ(decodeByteByByte(c.bytes), c.expected) << c.name;
    }
}

TEST(KeyDecoder, KeysBeforeAnUnfinishedSequenceComeAtOnce) {
    KeyDecoder d;
    // ESC [ 1 has no final byte yet, so it waits, but it must not hold up the two letters before
    // it.
    d.feed("ab\x1B[1");
    ASSERT_TRUE(d.hasEvent());
    EXPECT_EQ(d.nextEvent(), InputEvent(ch('a')));
    EXPECT_EQ(d.nextEvent(), InputEvent(ch('b')));
    EXPECT_FALSE(d.hasEvent());
    EXPECT_TRUE(d.hasPending());
    // Joined with the held bytes this reads ESC [ 1 ; 5 A. Modifier 5 less 1 is 4, the ctrl bit.
    d.feed(";5A");
    EXPECT_EQ(d.nextEvent(), InputEvent(ctrl(key(Key::Up))));
    EXPECT_FALSE(d.hasPending());
}

TEST(KeyDecoder, EscWaitsForTheEscapeDelay) {
    KeyDecoder d;
    d.feed("\x1B");
    EXPECT_FALSE(d.hasEvent());
    EXPECT_TRUE(d.hasPending());
    // The decoder has no clock of its own; this call stands for the escape delay having passed.
    d.flushPending();
    EXPECT_EQ(d.nextEvent(), InputEvent(key(Key::Esc)));
    EXPECT_FALSE(d.hasPending());
}

TEST(KeyDecoder, FlushEndsOnlyTheFirstOfTwoEscapes) {
    KeyDecoder d;
    // Both escapes wait, since ESC ESC [ B would be a single Alt+Down.
    d.feed("\x1B\x1B");
    EXPECT_FALSE(d.hasEvent());
    d.flushPending();
    EXPECT_EQ(d.nextEvent(), InputEvent(key(Key::Esc)));
    EXPECT_FALSE(d.hasEvent());
    // The second ESC may still begin a sequence of its own.
    EXPECT_TRUE(d.hasPending());
    // The first ESC has already gone out as Esc, so this completes a plain Down without Alt.
    d.feed("[B");
    EXPECT_EQ(d.nextEvent(), InputEvent(key(Key::Down)));
}

TEST(KeyDecoder, AnEndlessSequenceIsNotKept) {
    KeyDecoder d;
    d.feed("\x1B[" + std::string(10000, ';'));
    // The first 64 bytes were dropped; the rest is plain text, nothing waits.
    EXPECT_FALSE(d.hasPending());
    size_t count = 0;
    while (d.hasEvent()) {
        EXPECT_EQ(d.nextEvent(), InputEvent(ch(';')));
        ++count;
    }
    // The 64 bytes dropped include ESC and [, so 62 of the semicolons are lost and 9938 come out
    // as text.
    EXPECT_EQ(count, 10000u - 62u);
}

std::string randomBytes(std::mt19937& rng, size_t n) {
    // Mostly the bytes that sequences are made of, so garbage looks like them.
    static const std::string alphabet = "\x1B[O<;~MmAB0123456789\xC3\xA9\xE2\x82\xAC\x80\r\x01 a";
    // Both bounds of the distribution are included, hence the size less one.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> any(0, 255);
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // Bytes 0, 7, 14 and so on may have any of the 256 values; those between come from the
        // alphabet.
        s += (i % 7 == 0) ? static_cast<char>(any(rng)) : alphabet[static_cast<size_t>(pick(rng))];
    }
    return s;
}

TEST(KeyDecoder, GarbageDecodesTheSameInAnyPiecesAndRecovers) {
    // A fixed seed gives the same garbage on each run, so a failing round can be repeated.
    std::mt19937 rng(20261220);
    for (int round = 0; round < 200; ++round) {
        // 300 bytes are more than one chunk of 256, so even the whole feed is decoded in two
        // steps.
        const std::string garbage = randomBytes(rng, 300);
        const auto whole = decodeWhole(garbage);

        KeyDecoder pieces;
        std::uniform_int_distribution<size_t> piece(1, 9);
        for (size_t i = 0; i < garbage.size();) {
            // Pieces are 1 to 9 bytes long, cut to what is left at the end.
            const size_t n = std::min(piece(rng), garbage.size() - i);
            pieces.feed(std::string_view(garbage).substr(i, n));
            i += n;
        }
        // drain() returns only when nothing is pending and no paste is open, so the same decoder
        // can go on to the key below.
        ASSERT_EQ(drain(pieces), whole) << "round " << round;

        // Whatever came before, a key after the escape delay is read as itself.
        pieces.feed("\x1B[B");
        ASSERT_EQ(drain(pieces), std::vector<InputEvent>{key(Key::Down)}) << "round " << round;
    }
}

}  // namespace
}  // namespace platform
