/*
 * Turns a text, a title and button captions into a small modal form and runs it until a button is
 * chosen. The constructor fills view_, design works out the window and control rows from it, and
 * the form is then built from those rows and given its first focus. Keys and clicks go to the
 * form, and perform carries out the action it returns; a pressed button ends in press, which
 * records its index in chosen_.
 */
#include "platform/forms/boxes.h"

#include <algorithm>

#include "platform/forms/layout.h"
#include "platform/forms/line_edit.h"
#include "platform/forms/look.h"
#include "platform/text/text.h"

namespace platform {
namespace {

constexpr int MessageTextWidth = 60;
constexpr int InputTextWidth = 60;
constexpr std::string_view FieldName = "Field_Answer";

// A one-row button is drawn as "[ caption ]".
int buttonWidth(const std::string& caption) {
    // The "&" of the access key takes no cell, so "&Yes" counts 3 cells plus 4 for the brackets
    // and blanks: 7.
    return textWidth(parseAccessKey(caption).text) + 4;
}

// Counts from 1: index 0 gives "Btn_1". Both design and press build their names here, so the two
// agree.
std::string buttonName(size_t index) {
    return "Btn_" + std::to_string(index + 1);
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
    : view_(boxView(text, title, std::move(buttons), input)) {
    // Only the part that can stay is given to the field: no character takes
    // more than four bytes, so a huge default answer costs no more than the field.
    view_.field = std::string(field.substr(0, std::min(field.size(), LineEdit::Limit * 4)));
    // Fills window_ and controls_ and copies view_.field into the field's row, so it has to come
    // after the cut above and before the form is built.
    design(view_);
    form_ =
        std::make_unique<Form>(FormDefinition(FormDefinition::BuiltIn{}, window_, controls_), 0);
    if (Control* first = form_->tabNeighbour(1)) form_->focusTo(*first);
}

ModalBox::ModalBox(std::string_view text, std::string_view title, Buttons buttons)
    : ModalBox(text, title,
               buttons == Buttons::YesNo ? std::vector<std::string>{"&Yes", "&No"}
                                         : std::vector<std::string>{"OK"},
               false, "") {}

// The box's window and its controls: the text's lines in labels, the field
// under them, the buttons centred on the row above the bottom border. The
// first button is pressed by Enter in the field, the last by Esc.
void ModalBox::design(const BoxView& view) {
    // This local hides the function of the same name, hence the platform:: in the calls below.
    const int textWidth = view.input ? InputTextWidth : MessageTextWidth;
    std::vector<std::u32string> lines = wrapText(decodeUtf8(view.text), textWidth);
    // The reserve is one more than the rows added to the height below (9 against 8, 7 against 6),
    // so the tallest box is ScreenRows - 1 high and starts at row 0. Further lines are dropped.
    const int maxLines = ScreenRows - (view.input ? 9 : 7);
    if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<size_t>(maxLines));
    int inner = 0;
    for (const auto& line : lines)
        inner = std::max(inner, platform::textWidth(line));
    int buttonsWidth = 0;
    // Each button brings a gap of 2, the last one too: "&Yes" and "&No" give 7 + 2 + 6 + 2 = 17.
    for (const auto& b : view.buttons)
        buttonsWidth += buttonWidth(b) + 2;
    inner = std::max({inner, buttonsWidth, platform::textWidth(decodeUtf8(view.title)) + 2, 24});
    if (view.input) inner = InputTextWidth;
    const int width = inner + 4;
    const int lineCount = static_cast<int>(lines.size());
    const int height = lineCount + (view.input ? 8 : 6);

    window_ = WindowDesign{.name = "Box",
                           .caption = keep(view.title),
                           .top = (ScreenRows - height) / 2,
                           .left = (ScreenColumns - width) / 2,
                           .height = height,
                           .width = width,
                           .border = true,
                           .bg = look::BoxBg,
                           .fg = look::BoxFg,
                           .titleFg = look::BoxTitleFg,
                           .modal = true};
    // In the window's client area, one cell inside the border.
    const int textLeft = 1;
    const int fieldWidth = width - 4;  // the text and the field, inside the margins
    int no = 0;
    // Client row 0 stays blank above the text. The access key is off, so an "&" in the message is
    // plain text.
    for (int i = 0; i < lineCount; ++i)
        controls_.push_back({++no,
                             keep("Label_Line" + std::to_string(i + 1)),
                             ControlKind::Label,
                             1 + i,
                             textLeft,
                             1,
                             fieldWidth,
                             look::BoxBg,
                             look::BoxFg,
                             0,
                             keep(encodeUtf8(lines[static_cast<size_t>(i)])),
                             {.accessKey = false}});
    if (view.input)
        controls_.push_back({++no,
                             FieldName,
                             ControlKind::EditField,
                             2 + lineCount,
                             textLeft,
                             1,
                             fieldWidth,
                             look::FieldBg,
                             look::FieldFg,
                             0,
                             keep(view.field),
                             {.tabStop = true, .selected = true}});
    // A client row, so the top border is not counted: a one-line message is 7 high, with its text
    // on client row 1, the buttons on row 3 and a blank row on either side of them.
    const int buttonRow = height - 4;
    // Takes the last button's gap back out, centres, then subtracts the border column: a Yes/No
    // box 28 wide gives (28 - 17 + 2) / 2 - 1 = 5, and the second button starts at 5 + 7 + 2 = 14.
    int col = (width - buttonsWidth + 2) / 2 - 1;
    for (size_t i = 0; i < view.buttons.size(); ++i) {
        const int w = buttonWidth(view.buttons[i]);
        controls_.push_back({++no,
                             keep(buttonName(i)),
                             ControlKind::CommandButton,
                             buttonRow,
                             col,
                             1,
                             w,
                             look::BoxBg,
                             LayerColour,
                             static_cast<int>(i) + 1,
                             keep(view.buttons[i]),
                             {.tabStop = true}});
        col += w + 2;
    }
    if (!view.buttons.empty()) {
        window_.defaultButton = keep(buttonName(0));
        window_.cancelButton = keep(buttonName(view.buttons.size() - 1));
    }
}

const BoxView& ModalBox::view() const {
    // The typed text lives in the form's control, so it is copied here on demand. The reference
    // returned shows a later edit only after another call.
    if (view_.input) view_.field = form_->find(FieldName)->caption();
    return view_;
}

void ModalBox::draw(Screen& screen) const {
    form_->draw(screen, true, true);
}

std::optional<CellPos> ModalBox::focusCell() const {
    return form_->focusCell();
}

void ModalBox::press(std::string_view name) {
    for (size_t i = 0; i < view_.buttons.size(); ++i)
        if (name == buttonName(i)) chosen_ = static_cast<int>(i);
}

bool ModalBox::perform(const FormAction& action, const MouseClick* click) {
    // A box has no menu to choose from; whatever is clicked in it changes it
    // (a button pressed ends it).
    bool changed = action.redraw;
    // A statement of its own: inside the return, a true changed would skip carryOut. The callbacks
    // set changed too, so it is read only afterwards.
    const bool touched = carryOut(
        action, click,
        [&](const Control& control) {
            if (form_->focusTo(control)) changed = true;
            return true;
        },
        [&](std::string_view name) {
            press(name);
            changed = true;
        });
    return changed || touched;
}

bool ModalBox::onKey(const KeyPress& key) {
    return perform(form_->onKey(key));
}

bool ModalBox::onPaste(const Paste& piece) {
    return form_->onPaste(piece);
}

bool ModalBox::onClick(const MouseClick& click) {
    if (click.button != MouseButton::Left) return false;
    return perform(form_->onClick(click), &click);
}

}  // namespace platform
