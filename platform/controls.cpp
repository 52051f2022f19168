#include "platform/controls.h"

#include <algorithm>

#include "platform/layout.h"
#include "platform/text.h"

namespace platform {
namespace {

// The window layer's colours for what the design leaves to it.
// A button keeps its design background; the focus shows in its foreground.
constexpr int ButtonBorder = 7;
constexpr int ButtonText = 15;
constexpr int ButtonKey = 14;
// With the focus, text and key swap colours (15 and 14 become 14 and 15), so the access key still
// stands out.
constexpr int ButtonFocusBorder = 14;
constexpr int ButtonFocusText = 14;
constexpr int ButtonFocusKey = 15;
// A list keeps its design colours; its selected item is reversed while it has
// the focus and grey while it has not.
constexpr std::uint8_t UnfocusedSelection = attribute(7, 0);
constexpr std::uint8_t DropButton = attribute(7, 0);

int clampIndex(int index, int count) {
    return std::clamp(index, 0, std::max(count - 1, 0));
}

// Moves a selection by a key; -1 when the key is not a move.
int movedSelection(const KeyPress& key, int selected, int count, int page,
                   const std::vector<std::string>& items) {
    if (count == 0) return -1;
    switch (key.key) {
        case Key::Down:
            return selected < 0 ? 0 : clampIndex(selected + 1, count);
        case Key::Up:
            return selected < 0 ? 0 : clampIndex(selected - 1, count);
        case Key::Home:
            return 0;
        case Key::End:
            return count - 1;
        case Key::PageDown:
            return selected < 0 ? 0 : clampIndex(selected + page, count);
        case Key::PageUp:
            return selected < 0 ? 0 : clampIndex(selected - page, count);
        case Key::Char: {
            if (key.alt) return -1;
            // The next item that begins with the letter, after the selection.
            const char32_t wanted = upperCaseChar(key.ch);
            for (int step = 1; step <= count; ++step) {
                int i = (selected + step + count) % count;
                if (selected < 0) i = step - 1;
                // A character is at most four bytes: no need to decode the rest.
                const std::u32string first = decodeUtf8(std::string_view(items[i]).substr(0, 4));
                if (!first.empty() && upperCaseChar(first[0]) == wanted) return i;
            }
            return -1;
        }
        default:
            return -1;
    }
}

// Keeps index visible in a window of rows starting at top.
int scrolledTop(int top, int index, int rows, int count) {
    if (rows <= 0) return 0;
    if (index >= 0) {
        if (index < top) top = index;
        if (index >= top + rows) top = index - rows + 1;
    }
    return std::clamp(top, 0, std::max(count - rows, 0));
}

void drawItems(Screen& screen, const Rect& area, const std::vector<std::string>& items, int top,
               int selected, std::uint8_t normal, std::uint8_t highlight) {
    for (int row = 0; row < area.height; ++row) {
        const int index = top + row;
        const bool isSelected = index == selected;
        const std::uint8_t a = isSelected ? highlight : normal;
        screen.fill({area.top + row, area.left, 1, area.width}, U' ', a);
        if (index < static_cast<int>(items.size()))
            screen.text(area.top + row, area.left, items[index], a, area.width);
    }
}

// Up and down marks on the right border when items lie beyond the view.
void drawScrollMarks(Screen& screen, const Rect& box, int top, int rows, int count,
                     std::uint8_t a) {
    if (top > 0) screen.put(box.top + 1, box.right(), box::ArrowUp, a);
    if (top + rows < count) screen.put(box.bottom() - 1, box.right(), box::ArrowDown, a);
}

}  // namespace

// The key has to differ from the text around it: it is 15 beside text in 7, but 14 beside text in
// 15.
std::uint8_t accessKeyAttr(int bg, int fg) {
    return attribute(bg, fg == 15 ? 14 : 15);
}

Control::Control(const ControlDesign& design, Rect rect)
    : caption(design.caption), design_(design), rect_(rect) {}

Rect Control::drawBackground(Screen& screen) const {
    screen.fill(rect_, U' ', attr());
    if (!design_.settings.border) return rect_;
    screen.frame(rect_, attr());
    return rect_.inner();
}

// ---- Label ------------------------------------------------------------------

void LabelControl::draw(Screen& screen, const DrawState&) const {
    if (!design().settings.visible) return;
    const auto& d = design();
    const Rect area = drawBackground(screen);
    drawCaption(screen, area, caption, d.settings.align, attr(), accessKeyAttr(d.bg, d.fg));
}

// ---- Text box -----------------------------------------------------------------

void TextBoxControl::draw(Screen& screen, const DrawState&) const {
    if (!design().settings.visible) return;
    const auto& d = design();
    const Rect area = drawBackground(screen);
    // A text box shows "&" as it is: it has no access key.
    const int height = d.settings.multiLine ? area.height : 1;
    drawCaption(screen, {area.top, area.left, height, area.width}, caption, d.settings.align,
                attr(), attr(), false);
}

// ---- Command button -------------------------------------------------------------

void ButtonControl::draw(Screen& screen, const DrawState& state) const {
    if (!design().settings.visible) return;
    const int bg = design().bg;
    const bool focus = state.focused && state.formActive;
    screen.fill(rect(), U' ', attribute(bg, ButtonText));
    screen.frame(rect(), attribute(bg, focus ? ButtonFocusBorder : ButtonBorder));
    const Rect inner = rect().height >= 3 ? rect().inner() : rect();
    const Rect middle{inner.top + (inner.height - 1) / 2, inner.left, 1, inner.width};
    AccessCaption parsed = parseAccessKey(caption);
    const int n = std::min(static_cast<int>(parsed.text.size()), middle.width);
    const int col = middle.left + alignedColumn(n, middle.width, Align::Center);
    const std::uint8_t text = attribute(bg, focus ? ButtonFocusText : ButtonText);
    const std::uint8_t key = attribute(bg, focus ? ButtonFocusKey : ButtonKey);
    screen.text(middle.top, col, parsed.text, text, n);
    if (parsed.keyIndex >= 0 && parsed.keyIndex < n)
        screen.put(middle.top, col + parsed.keyIndex, parsed.text[parsed.keyIndex], key);
}

// Alt is turned away first, so Alt+Enter and Alt+Space do not press the button.
Reaction ButtonControl::onKey(const KeyPress& key) {
    if (key.alt) return Reaction::Ignored;
    if (key.key == Key::Enter || (key.key == Key::Char && key.ch == U' ')) return Reaction::Clicked;
    return Reaction::Ignored;
}

// ---- List box -------------------------------------------------------------------

int ListControl::visibleRows() const {
    return std::max(rect().height - 2, 0);
}

void ListControl::addItem(std::string text) {
    if (design().settings.sorted) {
        auto at = std::upper_bound(
            items_.begin(), items_.end(), text,
            [](const std::string& a, const std::string& b) { return upperCase(a) < upperCase(b); });
        const int index = static_cast<int>(at - items_.begin());
        items_.insert(at, std::move(text));
        if (selected_ >= index) ++selected_;
    } else {
        items_.push_back(std::move(text));
    }
}

void ListControl::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    selected_ = -1;
    top_ = 0;
}

void ListControl::select(int index) {
    selected_ = index;
    top_ = scrolledTop(top_, selected_, visibleRows(), static_cast<int>(items_.size()));
}

void ListControl::draw(Screen& screen, const DrawState& state) const {
    if (!design().settings.visible) return;
    const auto& d = design();
    const bool focus = state.focused && state.formActive;
    screen.fill(rect(), U' ', attr());
    screen.frame(rect(), attr());
    drawItems(screen, rect().inner(), items_, top_, selected_, attr(),
              focus ? attribute(d.fg, d.bg) : UnfocusedSelection);
    drawScrollMarks(screen, rect(), top_, visibleRows(), static_cast<int>(items_.size()), attr());
}

Reaction ListControl::onKey(const KeyPress& key) {
    const int moved = movedSelection(key, selected_, static_cast<int>(items_.size()),
                                     std::max(visibleRows() - 1, 1), items_);
    if (moved < 0) return Reaction::Ignored;
    select(moved);
    return Reaction::Handled;
}

Reaction ListControl::onClick(const MouseClick& click) {
    const int count = static_cast<int>(items_.size());
    if (click.button == MouseButton::WheelDown || click.button == MouseButton::WheelUp) {
        const int step = click.button == MouseButton::WheelDown ? 3 : -3;
        top_ = std::clamp(top_ + step, 0, std::max(count - visibleRows(), 0));
        return Reaction::Handled;
    }
    const Rect inner = rect().inner();
    if (!inner.contains(click.row, click.col)) return Reaction::Handled;
    const int index = top_ + (click.row - inner.top);
    if (index < count) select(index);
    return Reaction::Handled;
}

// ---- File list ------------------------------------------------------------------

void FileListControl::setDirectory(const Files& files, std::string directory) {
    // Stored first, because refresh() reads it to list the names.
    directory_ = std::move(directory);
    refresh(files);
}

void FileListControl::refresh(const Files& files) {
    const std::string pattern(design().settings.pattern.empty() ? "*.*"
                                                                : design().settings.pattern);
    setItems(files.listFiles(directory_, pattern));
}

std::string FileListControl::selection() const {
    return selected() >= 0 ? items()[selected()] : std::string();
}

// ---- Combo box ------------------------------------------------------------------

ComboControl::ComboControl(const ControlDesign& design, Rect rect) : Control(design, rect) {
    cursor_ = decodeUtf8(caption).size();
}

// The drop-down spans eleven rows from the control's top: the field and, under
// it, a bordered list.
Rect ComboControl::listRect() const {
    return {rect().top + 1, rect().left, 10, rect().width};
}

void ComboControl::draw(Screen& screen, const DrawState& state) const {
    if (!design().settings.visible) return;
    const Rect field{rect().top, rect().left, 1, rect().width};
    screen.fill(field, U' ', attr());
    const int textWidth = std::max(field.width - 1, 0);
    const std::u32string text = decodeUtf8(caption);
    const size_t cursor = std::min(cursor_, text.size());
    scroll_ = scrolledToShow(std::min(scroll_, cursor), cursor, textWidth);
    if (textWidth > 0)
        screen.text(field.top, field.left, std::u32string_view(text).substr(scroll_), attr(),
                    textWidth);
    screen.put(field.top, field.right(), box::ArrowDown, DropButton);
    if (state.focused && state.takesInput && textWidth > 0)
        screen.setCursor(field.top, field.left + static_cast<int>(cursor - scroll_));
}

void ComboControl::drawOverlay(Screen& screen, const DrawState&) const {
    if (!dropped_) return;
    const auto& d = design();
    const Rect box = listRect();
    screen.fill(box, U' ', attr());
    screen.frame(box, attr());
    drawItems(screen, box.inner(), items_, top_, selected_, attr(), attribute(d.fg, d.bg));
    drawScrollMarks(screen, box, top_, listRows(), static_cast<int>(items_.size()), attr());
}

// Must be false while the list is closed, or onClick() would take a click in that area for a
// choice.
bool ComboControl::overlayContains(int row, int col) const {
    return dropped_ && listRect().contains(row, col);
}

void ComboControl::choose(int index) {
    selected_ = index;
    top_ = scrolledTop(top_, selected_, listRows(), static_cast<int>(items_.size()));
    caption = items_[selected_];
    cursor_ = decodeUtf8(caption).size();
}

void ComboControl::editKey(const KeyPress& key) {
    std::u32string text = decodeUtf8(caption);
    cursor_ = std::min(cursor_, text.size());
    switch (key.key) {
        case Key::Char:
            text.insert(text.begin() + static_cast<long>(cursor_), key.ch);
            ++cursor_;
            break;
        case Key::Backspace:
            if (cursor_ > 0) text.erase(--cursor_, 1);
            break;
        case Key::Delete:
            if (cursor_ < text.size()) text.erase(cursor_, 1);
            break;
        case Key::Left:
            if (cursor_ > 0) --cursor_;
            break;
        case Key::Right:
            if (cursor_ < text.size()) ++cursor_;
            break;
        case Key::Home:
            cursor_ = 0;
            break;
        case Key::End:
            cursor_ = text.size();
            break;
        default:
            return;
    }
    caption = encodeUtf8(text);
}

Reaction ComboControl::onKey(const KeyPress& key) {
    const int count = static_cast<int>(items_.size());
    if ((key.key == Key::Down && key.alt) || key.key == Key::F4) {
        dropped_ = !dropped_;
        if (dropped_) top_ = scrolledTop(top_, selected_, listRows(), count);
        return Reaction::Handled;
    }
    if (dropped_ && (key.key == Key::Enter || key.key == Key::Esc)) {
        dropped_ = false;
        return Reaction::Handled;
    }
    if (key.alt) return Reaction::Ignored;
    const bool move = key.key == Key::Up || key.key == Key::Down || key.key == Key::PageUp ||
                      key.key == Key::PageDown ||
                      (dropped_ && (key.key == Key::Home || key.key == Key::End));
    if (move) {
        const int moved =
            movedSelection(key, selected_, count, std::max(listRows() - 1, 1), items_);
        if (moved >= 0) choose(moved);
        return Reaction::Handled;
    }
    if (key.key == Key::Char || key.key == Key::Backspace || key.key == Key::Delete ||
        key.key == Key::Left || key.key == Key::Right || key.key == Key::Home ||
        key.key == Key::End) {
        editKey(key);
        return Reaction::Handled;
    }
    return Reaction::Ignored;
}

Reaction ComboControl::onClick(const MouseClick& click) {
    if (overlayContains(click.row, click.col)) {
        const Rect inner = listRect().inner();
        if (click.button == MouseButton::WheelDown || click.button == MouseButton::WheelUp) {
            const int step = click.button == MouseButton::WheelDown ? 3 : -3;
            top_ = std::clamp(top_ + step, 0,
                              std::max(static_cast<int>(items_.size()) - listRows(), 0));
            return Reaction::Handled;
        }
        if (inner.contains(click.row, click.col)) {
            const int index = top_ + (click.row - inner.top);
            if (index < static_cast<int>(items_.size())) {
                choose(index);
                dropped_ = false;
            }
        }
        return Reaction::Handled;
    }
    if (click.row == rect().top && click.col == rect().right()) {
        dropped_ = !dropped_;
    } else if (click.row == rect().top) {
        const size_t length = decodeUtf8(caption).size();
        cursor_ = std::min(scroll_ + static_cast<size_t>(click.col - rect().left), length);
    }
    return Reaction::Handled;
}

// ---- Timer ----------------------------------------------------------------------

TimerControl::TimerControl(const ControlDesign& design, std::int64_t now)
    : Control(design, Rect{}), nextDue(now + design.settings.interval) {}

std::unique_ptr<Control> makeControl(const ControlDesign& design, Rect rect, std::int64_t now) {
    switch (design.kind) {
        case ControlKind::Label:
            return std::make_unique<LabelControl>(design, rect);
        case ControlKind::CommandButton:
            return std::make_unique<ButtonControl>(design, rect);
        case ControlKind::ListBox:
            return std::make_unique<ListControl>(design, rect);
        case ControlKind::FileList:
            return std::make_unique<FileListControl>(design, rect);
        case ControlKind::ComboBox:
            return std::make_unique<ComboControl>(design, rect);
        case ControlKind::TextBox:
            return std::make_unique<TextBoxControl>(design, rect);
        case ControlKind::Timer:
            return std::make_unique<TimerControl>(design, now);
    }
    return nullptr;
}

}  // namespace platform
