#include "platform/boxes.h"

#include <algorithm>

#include "platform/layout.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr std::uint8_t BoxBody = attribute(7, 0);
constexpr std::uint8_t BoxTitle = attribute(7, 1);
constexpr std::uint8_t ButtonNormal = attribute(7, 0);
constexpr std::uint8_t ButtonKeyNormal = attribute(7, 4);
constexpr std::uint8_t ButtonFocus = attribute(2, 15);
constexpr std::uint8_t ButtonKeyFocus = attribute(2, 14);
constexpr std::uint8_t FieldNormal = attribute(1, 15);
constexpr std::uint8_t FieldSelected = attribute(3, 0);

constexpr int MessageTextWidth = 60;
constexpr int InputTextWidth = 60;
// The input box's field takes at least 255 characters; a paste of more is cut.
constexpr size_t FieldLimit = 1024;

// A button drawn as "[ caption ]".
int buttonWidth(const std::string& caption) {
    return static_cast<int>(parseAccessKey(caption).text.size()) + 4;
}

bool isYesNoKey(const KeyPress& key, char32_t letter) {
    // letter must be a capital from A to Z: adding the distance between the cases turns Y into y,
    // so both are accepted.
    return key.key == Key::Char && (key.ch == letter || key.ch == letter + (U'a' - U'A'));
}

}  // namespace

ModalBox::ModalBox(std::string_view text, std::string_view title, std::vector<std::string> buttons,
                   bool input, std::string_view field) {
    view_.title = std::string(title);
    view_.text = std::string(text);
    view_.input = input;
    view_.buttons = std::move(buttons);
    field_ = decodeUtf8(field);
    if (field_.size() > FieldLimit) field_.resize(FieldLimit);
    cursor_ = field_.size();
    syncField();
}

void ModalBox::syncField() {
    view_.field = encodeUtf8(field_);
}

ModalBox::Layout ModalBox::layout() const {
    Layout l;
    const int textWidth = view_.input ? InputTextWidth : MessageTextWidth;
    l.lines = wrapText(decodeUtf8(view_.text), textWidth);
    const int maxLines = ScreenRows - (view_.input ? 9 : 7);
    if (static_cast<int>(l.lines.size()) > maxLines) l.lines.resize(static_cast<size_t>(maxLines));
    int inner = 0;
    for (const auto& line : l.lines)
        inner = std::max(inner, static_cast<int>(line.size()));
    int buttonsWidth = 0;
    for (const auto& b : view_.buttons)
        buttonsWidth += buttonWidth(b) + 2;
    inner =
        std::max({inner, buttonsWidth, static_cast<int>(decodeUtf8(view_.title).size()) + 2, 24});
    if (view_.input) inner = InputTextWidth;
    const int width = inner + 4;
    const int height = static_cast<int>(l.lines.size()) + (view_.input ? 8 : 6);
    l.box = {(ScreenRows - height) / 2, (ScreenColumns - width) / 2, height, width};
    l.textTop = l.box.top + 2;
    l.fieldRow = l.textTop + static_cast<int>(l.lines.size()) + 1;
    l.buttonRow = l.box.bottom() - 2;
    int col = l.box.left + (width - buttonsWidth + 2) / 2;
    for (const auto& b : view_.buttons) {
        l.buttons.push_back({l.buttonRow, col, 1, buttonWidth(b)});
        col += buttonWidth(b) + 2;
    }
    return l;
}

void ModalBox::draw(Screen& screen) const {
    const Layout l = layout();
    screen.fill(l.box, U' ', BoxBody);
    screen.frame(l.box, BoxBody);
    const std::u32string title = std::u32string(U" ").append(decodeUtf8(view_.title)).append(U" ");
    const int titleWidth = std::min(static_cast<int>(title.size()), l.box.width - 2);
    screen.text(l.box.top, l.box.left + (l.box.width - titleWidth) / 2, title, BoxTitle,
                titleWidth);
    for (size_t i = 0; i < l.lines.size(); ++i)
        screen.text(l.textTop + static_cast<int>(i), l.box.left + 2, l.lines[i], BoxBody);
    if (view_.input) {
        const Rect field{l.fieldRow, l.box.left + 2, 1, l.box.width - 4};
        screen.fill(field, U' ', FieldNormal);
        scroll_ = scrolledToShow(scroll_, cursor_, field.width);
        const std::uint8_t a = selectedAll_ && !field_.empty() ? FieldSelected : FieldNormal;
        screen.text(field.top, field.left, std::u32string_view(field_).substr(scroll_), a,
                    field.width);
        if (focus_ == 0)
            screen.setCursor(field.top, field.left + static_cast<int>(cursor_ - scroll_));
    }
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const bool focused = buttonOfFocus() == static_cast<int>(i);
        const AccessCaption caption = parseAccessKey(view_.buttons[i]);
        const Rect& r = l.buttons[i];
        const std::uint8_t a = focused ? ButtonFocus : ButtonNormal;
        screen.text(r.top, r.left, U"[ " + caption.text + U" ]", a);
        if (caption.keyIndex >= 0)
            screen.put(r.top, r.left + 2 + caption.keyIndex, caption.text[caption.keyIndex],
                       focused ? ButtonKeyFocus : ButtonKeyNormal);
    }
}

void ModalBox::editField(const KeyPress& key) {
    const bool replace = selectedAll_;
    selectedAll_ = false;
    switch (key.key) {
        case Key::Char:
            if (replace) field_.clear(), cursor_ = 0;
            if (field_.size() < FieldLimit)
                field_.insert(field_.begin() + static_cast<long>(cursor_++), key.ch);
            break;
        case Key::Backspace:
            if (replace)
                field_.clear(), cursor_ = 0;
            else if (cursor_ > 0)
                field_.erase(--cursor_, 1);
            break;
        case Key::Delete:
            if (replace)
                field_.clear(), cursor_ = 0;
            else if (cursor_ < field_.size())
                field_.erase(cursor_, 1);
            break;
        case Key::Left:
            // Left leaves a selection at its start, Right at its end.
            if (replace)
                cursor_ = 0;
            else if (cursor_ > 0)
                --cursor_;
            break;
        case Key::Right:
            if (replace)
                cursor_ = field_.size();
            else if (cursor_ < field_.size())
                ++cursor_;
            break;
        case Key::Home:
            cursor_ = 0;
            break;
        case Key::End:
            cursor_ = field_.size();
            break;
        default:
            selectedAll_ = replace;
            return;
    }
    syncField();
}

void ModalBox::onKey(const KeyPress& key) {
    const int buttons = static_cast<int>(view_.buttons.size());
    const bool yesNo = !view_.input && buttons == 2;
    if (key.key == Key::Esc) return press(yesNo || view_.input ? buttons - 1 : -1);
    const bool back = key.key == Key::BackTab || (key.key == Key::Tab && key.shift);
    if ((key.key == Key::Tab && !back) || (key.key == Key::Right && buttonOfFocus() >= 0)) {
        focus_ = (focus_ + 1) % focusCount();
        return;
    }
    if (back || (key.key == Key::Left && buttonOfFocus() >= 0)) {
        focus_ = (focus_ + focusCount() - 1) % focusCount();
        return;
    }
    if (yesNo && isYesNoKey(key, U'Y')) return press(0);
    if (yesNo && isYesNoKey(key, U'N')) return press(1);
    if (buttonOfFocus() < 0) {
        // The input box's field has the focus: Enter is OK.
        if (key.key == Key::Enter) return press(0);
        if (!key.alt && key.key != Key::Ctrl) editField(key);
        return;
    }
    if (key.key == Key::Enter || (key.key == Key::Char && key.ch == U' ')) press(buttonOfFocus());
}

void ModalBox::onClick(const MouseClick& click) {
    if (click.button != MouseButton::Left) return;
    const Layout l = layout();
    for (size_t i = 0; i < l.buttons.size(); ++i)
        if (l.buttons[i].contains(click.row, click.col)) return press(static_cast<int>(i));
    if (view_.input && click.row == l.fieldRow && click.col >= l.box.left + 2 &&
        click.col < l.box.right() - 1) {
        focus_ = 0;
        selectedAll_ = false;
        cursor_ =
            std::min(scroll_ + static_cast<size_t>(click.col - (l.box.left + 2)), field_.size());
    }
}

}  // namespace platform
