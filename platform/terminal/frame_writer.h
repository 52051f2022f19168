#pragma once
// The frame writer: turns the cells that changed between the frame the terminal
// shows and the next one into one buffer of bytes, from the terminal's terminfo
// strings: cursor moves, attributes, characters (line drawing when the locale is
// not UTF-8, wide characters and their marks), and the cursor's final place and
// visibility. Pure: it writes nothing itself and reads no terminal.
//
//     FrameWriter writer(terminalStrings(caps, mode, utf8));
//     std::string bytes;
//     writer.write(&shown, next, bytes);  // nullptr for shown: every cell
//     send(bytes);                        // in one write
//
// The writer keeps what it has left the terminal in between frames (cursor
// place and visibility, attributes, line-drawing mode), so that a clock tick
// costs its digits and a move; forget() when something else had the terminal.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/screen.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/terminfo.h"

namespace platform {

// ---- What a terminal shows -----------------------------------------------------

// All the cells of the terminal, the screen placed among them, and its cursor.
struct TerminalFrame {
    int columns = 0;
    int rows = 0;
    std::vector<Cell> cells;
    bool cursorShown = false;
    bool cursorPlaced = false;  // shown, or resting there hidden; else left where it ends
    int cursorRow = 0;
    int cursorCol = 0;

    void reset(int columnCount, int rowCount, const Cell& fill);
    const Cell& at(int row, int col) const { return cells[index(row, col)]; }
    Cell& at(int row, int col) { return cells[index(row, col)]; }

  private:
    size_t index(int row, int col) const {
        return static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(col);
    }
};

// ---- Colours ---------------------------------------------------------------------

// How the terminal shows colours, from its entry, NO_COLOR's value (nullptr
// when unset) and what the terminal announces of itself.
ColourMode colourModeOf(const Capabilities& caps, const char* noColour,
                        Announcement announced = Announcement::Nothing);

// ---- Characters ------------------------------------------------------------------

// What stands in for a code point when the locale cannot show it.
enum class LineDrawing {
    None,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Horizontal,
    Vertical,
    ArrowUp,
    ArrowDown,
};
inline constexpr int LineDrawingCount = 9;
struct NarrowGlyph {
    char ascii = '?';                      // when line is None, or the terminal has no such line
    LineDrawing line = LineDrawing::None;  // the terminal's line drawing
    bool operator==(const NarrowGlyph&) const = default;
};
NarrowGlyph narrowGlyph(char32_t ch);

// ---- The writer ------------------------------------------------------------------

// What the writer sends, made once from the terminal's entry.
struct TerminalStrings {
    Capabilities caps;  // the moves kept parameterised
    ColourMode mode = ColourMode::None;
    // The setaf and setab strings of each PC colour as the mode shows it.
    std::array<std::string, 16> foreground;
    std::array<std::string, 16> background;
    // The character that draws each LineDrawing between smacs and rmacs, 0 when
    // the terminal has none (its ASCII stand-in is sent instead).
    std::array<char, LineDrawingCount> lineDrawing{};
    // Characters as UTF-8; otherwise in the locale's codeset where it has them,
    // else as line drawing, ASCII or "?".
    bool utf8 = false;
};
TerminalStrings terminalStrings(const Capabilities& caps, ColourMode mode, bool utf8);

// ---- The locale ------------------------------------------------------------------

// Whether the locale named for the character type (the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, as the C library takes it) says
// in its name that its codeset is UTF-8: "C.UTF-8", "en_GB.utf8@euro". A name
// without a codeset says nothing.
bool localeNamedUtf8(const char* lcAll, const char* lcCtype, const char* lang);

// The C library's character type (setlocale(LC_CTYPE, "")), which tells how
// many cells a character takes on the terminal, loaded only once the writer
// meets a character outside ASCII and the box and block characters that the
// windows are drawn with, whose one cell every UTF-8 locale gives them: a
// locale's own start reads several files. For a locale named as UTF-8 alone.
void loadCharacterTypeWhenNeeded();

class FrameWriter {
  public:
    explicit FrameWriter(TerminalStrings strings) : strings_(std::move(strings)) {}

    // Appends to out what turns shown into next; every cell when shown is
    // nullptr or of another size.
    void write(const TerminalFrame* shown, const TerminalFrame& next, std::string& out);
    // The terminal's cursor, attributes and line-drawing mode are no longer known.
    void forget();

    const TerminalStrings& strings() const { return strings_; }

  private:
    enum class Switch { Unknown, Off, On };

    void putLastCell(const TerminalFrame& frame, std::string& out);
    void moveTo(const TerminalFrame& frame, int row, int col, std::string& out);
    void bestMove(int row, int col, std::string& move) const;
    void horizontalMove(int from, int to, std::string& move) const;
    bool fillGap(const TerminalFrame& frame, int row, int col, std::string& out);
    CellColours lookOf(const Cell& cell) const;
    void setLook(const Cell& cell, std::string& out);
    void putCell(const TerminalFrame& frame, int row, int col, std::string& out);
    void appendCharacter(char32_t ch, std::string& out) const;
    void putNarrow(char32_t ch, std::string& out);
    void lineDrawingMode(bool on, std::string& out);
    void showCursor(bool shown, std::string& out);

    TerminalStrings strings_;
    std::optional<CellColours> look_;
    // The look last worked out, for the cell after it, which most often has the
    // same attribute.
    struct KnownLook {
        std::uint8_t attr;
        bool accessKey;
        CellColours look;
    };
    mutable std::optional<KnownLook> lastLook_;
    Switch lineDrawing_ = Switch::Unknown;
    Switch cursorShown_ = Switch::Unknown;
    bool placeKnown_ = false;
    int row_ = 0;
    int col_ = 0;
    std::string scratch_;
};

}  // namespace platform
