#include "platform/forms/boxes.h"

#include <algorithm>

#include "platform/forms/layout.h"
#include "platform/forms/look.h"
#include "platform/text/text.h"

namespace platform {
namespace {

constexpr int MessageTextWidth = 60;
constexpr int InputTextWidth = 60;

// A button drawn as "[ caption ]".
int buttonWidth(const std::string& caption) {
    return textWidth(parseAccessKey(caption).text) + 4;
}

bool isYesNoKey(const KeyPress& key, char32_t letter) {
    return key.key == Key::Char && (key.ch == letter || key.ch == letter + (U'a' - U'A'));
}

BoxView boxView(std::string_view text, std::string_view title, std::vector<std::string> buttons,
                bool input) {
    BoxView view;
    view.title = std::string(title);
    view.text = std::string(text);
    view.input = input;
    view.buttons = std::move(buttons);
    return view;
}

}  // namespace

ModalBox::ModalBox(std::string_view text, std::string_view title, std::vector<std::string> buttons,
                   bool input, std::string_view field)
    : view_(boxView(text, title, std::move(buttons), input)),
      layout_(layOut(view_)),
      // Only the part that can stay is decoded: no character takes more than four
      // bytes, so a huge default answer costs no more than the field.
      field_(decodeUtf8(field.substr(0, std::min(field.size(), LineEdit::Limit * 4))),
             fieldRect().width, true) {
    view_.field = encodeUtf8(field_.text());
}

ModalBox::ModalBox(std::string_view text, std::string_view title, Buttons buttons)
    : ModalBox(text, title,
               buttons == Buttons::YesNo ? std::vector<std::string>{"&Yes", "&No"}
                                         : std::vector<std::string>{"OK"},
               false, "") {
    yesNo_ = buttons == Buttons::YesNo;
}

ModalBox::Layout ModalBox::layOut(const BoxView& view) {
    Layout l;
    const int textWidth = view.input ? InputTextWidth : MessageTextWidth;
    l.lines = wrapText(decodeUtf8(view.text), textWidth);
    const int maxLines = ScreenRows - (view.input ? 9 : 7);
    if (static_cast<int>(l.lines.size()) > maxLines) l.lines.resize(static_cast<size_t>(maxLines));
    int inner = 0;
    for (const auto& line : l.lines)
        inner = std::max(inner, platform::textWidth(line));
    int buttonsWidth = 0;
    for (const auto& b : view.buttons)
        buttonsWidth += buttonWidth(b) + 2;
    inner = std::max({inner, buttonsWidth, platform::textWidth(decodeUtf8(view.title)) + 2, 24});
    if (view.input) inner = InputTextWidth;
    const int width = inner + 4;
    const int height = static_cast<int>(l.lines.size()) + (view.input ? 8 : 6);
    l.box = {(ScreenRows - height) / 2, (ScreenColumns - width) / 2, height, width};
    l.textTop = l.box.top + 2;
    l.fieldRow = l.textTop + static_cast<int>(l.lines.size()) + 1;
    l.buttonRow = l.box.bottom() - 2;
    int col = l.box.left + (width - buttonsWidth + 2) / 2;
    for (const auto& b : view.buttons) {
        l.buttons.push_back({l.buttonRow, col, 1, buttonWidth(b)});
        col += buttonWidth(b) + 2;
    }
    return l;
}

void ModalBox::draw(Screen& screen) const {
    const Layout& l = layout_;
    screen.fill(l.box, U' ', look::BoxBody);
    screen.frame(l.box, look::BoxBody);
    drawBorderTitle(screen, l.box, view_.title, look::BoxTitle);
    for (size_t i = 0; i < l.lines.size(); ++i)
        screen.text(l.textTop + static_cast<int>(i), l.box.left + 2, l.lines[i], look::BoxBody);
    if (view_.input) {
        const Rect field = fieldRect();
        screen.fill(field, U' ', look::Field);
        const bool selected = field_.selected() && !field_.text().empty();
        screen.text(field.top, field.left, field_.shownText(),
                    selected ? look::FieldSelected : look::Field, field.width);
        if (focus_ == 0) screen.setCursor(field.top, field.left + field_.cursorCell());
    }
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const bool focused = buttonOfFocus() == static_cast<int>(i);
        const AccessCaption caption = parseAccessKey(view_.buttons[i]);
        const Rect& r = l.buttons[i];
        const std::uint8_t a = focused ? look::BoxButtonFocus : look::BoxButton;
        screen.text(r.top, r.left, look::BoxButtonOpen, a);
        const int shown = drawAccessText(screen, r.top, r.left + 2, caption, a,
                                         focused ? look::BoxButtonKeyFocus : look::BoxButtonKey);
        screen.text(r.top, r.left + 2 + shown, look::BoxButtonClose, a);
    }
}

CellPos ModalBox::focusCell() const {
    if (buttonOfFocus() < 0) {
        const Rect field = fieldRect();
        return {field.top, field.left + field_.cursorCell()};
    }
    const Rect& button = layout_.buttons[static_cast<size_t>(buttonOfFocus())];
    return {button.top, button.left + 2};
}

bool ModalBox::followField(EditResult result) {
    if (result == EditResult::TextChanged) view_.field = encodeUtf8(field_.text());
    return result != EditResult::NotAnEdit;
}

bool ModalBox::onKey(const KeyPress& key) {
    const int buttons = static_cast<int>(view_.buttons.size());
    // Esc answers No, Cancel, or closes an OK box without a button.
    if (key.key == Key::Esc) return press(yesNo_ || view_.input ? buttons - 1 : -1);
    const bool back = key.key == Key::BackTab || (key.key == Key::Tab && key.shift);
    if ((key.key == Key::Tab && !back) || (key.key == Key::Right && buttonOfFocus() >= 0)) {
        focus_ = (focus_ + 1) % focusCount();
        return true;
    }
    if (back || (key.key == Key::Left && buttonOfFocus() >= 0)) {
        focus_ = (focus_ + focusCount() - 1) % focusCount();
        return true;
    }
    if (yesNo_ && isYesNoKey(key, U'Y')) return press(0);
    if (yesNo_ && isYesNoKey(key, U'N')) return press(1);
    if (buttonOfFocus() < 0) {
        // The input box's field has the focus: Enter is OK.
        if (key.key == Key::Enter) return press(0);
        return !key.alt && key.key != Key::Ctrl && followField(field_.onKey(key));
    }
    if (key.key == Key::Enter || (key.key == Key::Char && key.ch == U' '))
        return press(buttonOfFocus());
    return false;
}

bool ModalBox::onPaste(const Paste& piece) {
    if (buttonOfFocus() >= 0) return false;
    return followField(field_.paste(piece));
}

bool ModalBox::onClick(const MouseClick& click) {
    if (click.button != MouseButton::Left) return false;
    for (size_t i = 0; i < layout_.buttons.size(); ++i)
        if (layout_.buttons[i].contains(click.row, click.col)) return press(static_cast<int>(i));
    if (!view_.input || !fieldRect().contains(click.row, click.col)) return false;
    focus_ = 0;
    field_.clickAt(click.col - fieldRect().left);
    return true;
}

}  // namespace platform
