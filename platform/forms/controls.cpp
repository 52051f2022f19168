/*
 * Draws the controls of a form and turns keys, clicks and pastes into a Reaction that tells the
 * caller whether the control took the input, ignored it or was clicked. Control holds what the
 * kinds share: the design row, the rectangle and the current caption. List and file controls pass
 * their work to an ItemList, and the edit field to a line editor whose text is copied to the
 * caption after each change. The combo box joins an edit field and a list, and has to keep its own
 * caption in step with the field's. makeControl picks the class for a design row.
 */
#include "platform/forms/controls.h"

#include <algorithm>

#include "platform/forms/layout.h"
#include "platform/forms/look.h"
#include "platform/text/text.h"

namespace platform {
namespace {

bool isWheel(MouseButton button) {
    return button == MouseButton::WheelDown || button == MouseButton::WheelUp;
}

// A click on a list drawn in a box: the wheel scrolls it; otherwise the item
// clicked. -1 for the wheel, the border, or below the last item.
int clickedItem(ItemList& list, const Rect& box, const MouseClick& click) {
    // The scrolling happens here although -1 is returned, so a caller that must know of it has to
    // compare the list's first row, as shownChange does.
    if (isWheel(click.button)) {
        list.scrollByWheel(click.button);
        return -1;
    }
    const Rect inner = box.inner();
    if (!inner.contains(click.row, click.col)) return -1;
    return list.indexAtRow(click.row - inner.top);
}

// The keys an edit field takes.
bool isEditKey(Key key) {
    // Enter, Esc, Up, Down and the like are left out, so a field answers Ignored to them and they
    // stay free for other uses.
    switch (key) {
        case Key::Char:
        case Key::Backspace:
        case Key::Delete:
        case Key::Left:
        case Key::Right:
        case Key::Home:
        case Key::End:
            return true;
        default:
            return false;
    }
}

// Handled when what the list shows changed: its selection or its first row.
template <typename Change>
Reaction shownChange(const ItemList& list, Change change) {
    // The list is the same object that change alters, so both values are taken before the call.
    // Comparing the first row as well makes a wheel turn count even when the selection stays.
    const int selected = list.selected();
    const int top = list.top();
    change();
    return list.selected() != selected || list.top() != top ? Reaction::Handled : Reaction::Ignored;
}

}  // namespace

std::uint8_t accessKeyAttr(int bg, int fg) {
    return look::labelKey(bg, fg);
}

Control::Control(const ControlDesign& design, Rect rect)
    : caption_(design.caption), design_(design), rect_(rect) {}

// Labels and timers never take the focus, whatever their settings; any other kind must be both
// enabled and visible.
bool Control::canFocus() const {
    const ControlKind kind = design_.kind;
    return kind != ControlKind::Label && kind != ControlKind::Timer && enabled() &&
           design_.settings.visible;
}

// Returns the area left for content: the whole rectangle, or what lies inside the border. The fill
// covers the border cells too, so the frame has to come after it.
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
    layout_.draw(screen, area, caption(), d.settings.align, attr(), accessKeyAttr(d.bg, d.fg),
                 d.settings.accessKey);
}

// ---- Text box -----------------------------------------------------------------

void TextBoxControl::draw(Screen& screen, const DrawState&) const {
    if (!design().settings.visible) return;
    const auto& d = design();
    drawBackground(screen);
    const Rect area = textArea();
    // A text box shows "&" as it is: it has no access key.
    const int height = d.settings.multiLine ? area.height : 1;
    layout_.draw(screen, {area.top, area.left, height, area.width}, caption(), d.settings.align,
                 attr(), attr(), false);
}

std::optional<CellPos> TextBoxControl::focusCell() const {
    // There is no insertion point to follow here, so the cursor rests on the first cell of the
    // text area.
    const Rect area = textArea();
    return CellPos{area.top, area.left};
}

// ---- Command button -------------------------------------------------------------

namespace {

// The middle row inside a button.
Rect middleRow(const Rect& button) {
    // From three rows up, the border's rows are taken off first. A button 5 high has 3 inner rows
    // and uses the second, (3 - 1) / 2 = 1; with an even count the upper of the two middle rows is
    // taken.
    const Rect inner = button.height >= 3 ? button.inner() : button;
    return {inner.top + (inner.height - 1) / 2, inner.left, 1, inner.width};
}

int shownWidth(const AccessCaption& caption, const Rect& row) {
    return std::min(textWidth(caption.text), row.width);
}

}  // namespace

// Both drawing methods place the caption through this, so they agree on its first cell. A flat
// button's caption follows the opening bracket directly; a framed one is centred, and its width is
// cut to the row first so that what is centred never exceeds the space.
CellPos ButtonControl::captionStart(const AccessCaption& parsed) const {
    if (flat()) return {rect().top, rect().left + textWidth(look::FlatButtonOpen)};
    const Rect middle = middleRow(rect());
    const int n = shownWidth(parsed, middle);
    return {middle.top, middle.left + alignedColumn(n, middle.width, Align::Center)};
}

void ButtonControl::drawFlat(Screen& screen, bool focus) const {
    const int bg = design().bg;
    // The focus colours are complete attributes that replace the button's own background; without
    // the focus the text is laid on that background.
    const std::uint8_t text = focus ? look::FlatButtonFocus : attribute(bg, look::FlatButtonText);
    const std::uint8_t key = focus ? look::FlatButtonFocusKey : attribute(bg, look::FlatButtonKey);
    screen.fill(rect(), U' ', text);
    const AccessCaption parsed = parseAccessKey(caption());
    const CellPos start = captionStart(parsed);
    screen.text(start.row, rect().left, look::FlatButtonOpen, text);
    // The cells really drawn decide where the closing bracket goes, so it follows the caption
    // directly and the "&" leaves no gap.
    const int shown = drawAccessText(screen, start.row, start.col, parsed, text, key);
    screen.text(start.row, start.col + shown, look::FlatButtonClose, text);
}

void ButtonControl::draw(Screen& screen, const DrawState& state) const {
    if (!design().settings.visible) return;
    // A button keeps its focus while another form is active, but is marked only while its own form
    // is the active one.
    const bool focus = state.focused && state.formActive;
    if (flat()) return drawFlat(screen, focus);
    const int bg = design().bg;
    screen.fill(rect(), U' ', attribute(bg, look::ButtonText));
    screen.frame(rect(), attribute(bg, focus ? look::ButtonFocusBorder : look::ButtonBorder));
    const AccessCaption parsed = parseAccessKey(caption());
    const CellPos start = captionStart(parsed);
    const std::uint8_t text = attribute(bg, focus ? look::ButtonFocusText : look::ButtonText);
    const std::uint8_t key = attribute(bg, focus ? look::ButtonFocusKey : look::ButtonKey);
    // Limited to the width captionStart centred, so a long caption stops before the right border.
    drawAccessText(screen, start.row, start.col, parsed, text, key,
                   shownWidth(parsed, middleRow(rect())));
}

Reaction ButtonControl::onKey(const KeyPress& key) {
    // Tested first, so Alt with Enter or the space bar does not press the button.
    if (key.alt) return Reaction::Ignored;
    if (key.key == Key::Enter || (key.key == Key::Char && key.ch == U' ')) return Reaction::Clicked;
    return Reaction::Ignored;
}

// ---- List box -------------------------------------------------------------------

ListControl::ListControl(const ControlDesign& design, Rect rect)
    : Control(design, rect), list_(std::max(rect.height - 2, 0), design.settings.sorted) {}

void ListControl::draw(Screen& screen, const DrawState& state) const {
    if (!design().settings.visible) return;
    const auto& d = design();
    const bool focus = state.focused && state.formActive;
    // The focused selection swaps the list's two colours, as attribute takes the background first.
    // Without the focus a fixed colour still shows which item is selected.
    list_.draw(screen, rect(), attr(), focus ? attribute(d.fg, d.bg) : look::UnfocusedSelection);
}

std::optional<CellPos> ListControl::focusCell() const {
    const Rect inner = rect().inner();
    return CellPos{inner.top + list_.focusRow(), inner.left};
}

Reaction ListControl::onKey(const KeyPress& key) {
    // A negative result means the key does not move in a list. A key that leads to the item
    // already selected, with no scrolling, is Ignored too, because shownChange sees no difference.
    const int moved = list_.movedSelection(key);
    if (moved < 0) return Reaction::Ignored;
    return shownChange(list_, [&] { list_.select(moved); });
}

Reaction ListControl::onClick(const MouseClick& click) {
    // A wheel turn gives index -1 and selects nothing, yet is Handled if the first row moved. A
    // click on the border or on the selected item changes nothing and is Ignored.
    return shownChange(list_, [&] {
        if (const int index = clickedItem(list_, rect(), click); index >= 0) list_.select(index);
    });
}

// ---- File list ------------------------------------------------------------------

void FileListControl::setDirectory(const Files& files, std::string directory) {
    // Set before refresh, which reads directory_ to list the names.
    directory_ = std::move(directory);
    refresh(files);
}

void FileListControl::refresh(const Files& files) {
    // A design without a pattern lists by "*.*".
    const std::string pattern(design().settings.pattern.empty() ? "*.*"
                                                                : design().settings.pattern);
    // The old names go before the new are read: the two lists never take room at once.
    itemList()->setItems(TextList());
    itemList()->setItems(files.listNames(directory_, pattern));
}

std::string FileListControl::selection() const {
    const ItemList& list = *itemList();
    // Without a selection the index is negative and must not reach item; the answer is then an
    // empty string.
    return list.selected() >= 0 ? std::string(list.item(list.selected())) : std::string();
}

// ---- Combo box ------------------------------------------------------------------

namespace {

// The drop-down spans eleven rows from the control's top: the field and, under
// it, a bordered list of eight items.
constexpr int DropDownHeight = 10;

// The field's text leaves the last column to the drop-down button.
int fieldWidth(const Rect& rect) {
    // In a control 20 wide the field gets 19 cells and the button the last column. The lower bound
    // keeps a control of width 0 from giving a negative width.
    return std::max(rect.width - 1, 0);
}

}  // namespace

// The list is told of 8 rows, the 10 of the drop-down less its two border rows. The field gets the
// same design row, so it starts with the same caption, and covers one row whatever the control's
// height.
ComboControl::ComboControl(const ControlDesign& design, Rect rect)
    : Control(design, rect),
      list_(DropDownHeight - 2, false),
      field_(design, {rect.top, rect.left, 1, fieldWidth(rect)}) {}

Rect ComboControl::listRect() const {
    // Lies below the control's first row and may reach outside rect(), which is why hits on it are
    // tested through overlayContains.
    return {rect().top + 1, rect().left, DropDownHeight, rect().width};
}

void ComboControl::setCaption(std::string text) {
    Control::setCaption(std::move(text));
    // Reads the caption back because text has been moved from by now.
    field_.setCaption(caption());
}

void ComboControl::draw(Screen& screen, const DrawState& state) const {
    if (!design().settings.visible) return;
    const Rect row{rect().top, rect().left, 1, rect().width};
    screen.fill(row, U' ', attr());
    // The field gets the state unchanged, so it places the cursor itself when the combo box has
    // the focus.
    field_.draw(screen, state);
    screen.put(row.top, row.right(), look::DropButtonMark, look::DropButton);
}

void ComboControl::drawOverlay(Screen& screen, const DrawState&) const {
    // Kept apart from draw so that the list can be laid over controls drawn after this one.
    if (!dropped_) return;
    const auto& d = design();
    list_.draw(screen, listRect(), attr(), attribute(d.fg, d.bg));
}

std::optional<CellPos> ComboControl::focusCell() const {
    return field_.focusCell();
}

bool ComboControl::overlayContains(int row, int col) const {
    return dropped_ && listRect().contains(row, col);
}

// The index must be that of an existing item. The list is left open or closed as it was: a click
// on an item closes it afterwards, while the arrow keys leave it open.
void ComboControl::choose(int index) {
    list_.select(index);
    setCaption(std::string(list_.item(index)));
    field_.moveToEnd();
}

// The field's text is the caption: set as it is, the field keeps its own state.
// Any edit may have moved the insertion point or the selection.
Reaction ComboControl::followField(EditResult result) {
    if (result == EditResult::TextChanged) Control::setCaption(field_.caption());
    return result == EditResult::NotAnEdit ? Reaction::Ignored : Reaction::Handled;
}

Reaction ComboControl::onKey(const KeyPress& key) {
    // Stands before the general test for Alt below, which would otherwise swallow Alt+Down.
    if ((key.key == Key::Down && key.alt) || key.key == Key::F4) {
        dropped_ = !dropped_;
        // The selection may have moved or been scrolled away while the list was closed, so it is
        // brought into view on opening.
        if (dropped_) list_.showSelection();
        return Reaction::Handled;
    }
    // Only an open list takes these two; with it closed they are no edit keys and come back
    // Ignored. Esc does not undo a choice, since moving through the list has already changed the
    // caption.
    if (dropped_ && (key.key == Key::Enter || key.key == Key::Esc)) {
        dropped_ = false;
        return Reaction::Handled;
    }
    if (key.alt) return Reaction::Ignored;
    // Home and End belong to the list while it is open and to the field while it is closed. The
    // other four move through the items even with the list closed, and choose puts each item into
    // the field.
    const bool move = key.key == Key::Up || key.key == Key::Down || key.key == Key::PageUp ||
                      key.key == Key::PageDown ||
                      (dropped_ && (key.key == Key::Home || key.key == Key::End));
    if (move) {
        const int moved = list_.movedSelection(key);
        if (moved < 0) return Reaction::Ignored;
        choose(moved);
        return Reaction::Handled;
    }
    if (!isEditKey(key.key)) return Reaction::Ignored;
    // Typing changes the field and the caption but not the list's selection, so a later Up or Down
    // moves from the item last chosen.
    return followField(field_.edit(key));
}

Reaction ComboControl::onPaste(const Paste& piece) {
    return followField(field_.paste(piece));
}

Reaction ComboControl::onClick(const MouseClick& click) {
    // The open list comes first because it lies outside the control's own row. The wheel or a
    // click on its border gives no index: the list then stays open, and the click still counts as
    // Handled.
    if (overlayContains(click.row, click.col)) {
        if (const int index = clickedItem(list_, listRect(), click); index >= 0) {
            choose(index);
            dropped_ = false;
        }
        return Reaction::Handled;
    }
    if (click.row == rect().top && click.col == rect().right()) {
        dropped_ = !dropped_;
    } else if (click.row == rect().top) {
        field_.clickAt(click.col);
    }
    return Reaction::Handled;
}

// ---- Edit field -----------------------------------------------------------------

EditFieldControl::EditFieldControl(const ControlDesign& design, Rect rect)
    : Control(design, rect), field_(decodeUtf8(caption()), rect.width, design.settings.selected) {
    // What the field could not take is not its text.
    Control::setCaption(encodeUtf8(field_.text()));
}

void EditFieldControl::setCaption(std::string text) {
    Control::setCaption(std::move(text));
    // Decoded from the stored caption, since text has been moved from.
    field_.setText(decodeUtf8(caption()));
}

void EditFieldControl::draw(Screen& screen, const DrawState& state) const {
    if (!design().settings.visible || rect().width <= 0) return;
    const Rect& r = rect();
    screen.fill(r, U' ', attr());
    // An empty field has nothing to mark, so it keeps its normal colours even when its text counts
    // as selected.
    const bool selected = field_.selected() && !field_.text().empty();
    screen.text(r.top, r.left, field_.shownText(), selected ? look::FieldSelected : attr(),
                r.width);
    // The cursor needs takesInput besides the focus. With the field at column 10 and a cursor cell
    // of 5, it goes to column 15.
    if (state.focused && state.takesInput) screen.setCursor(r.top, r.left + field_.cursorCell());
}

std::optional<CellPos> EditFieldControl::focusCell() const {
    // A field without width has no cell to offer, so its left edge is given.
    const int offset = rect().width > 0 ? field_.cursorCell() : 0;
    return CellPos{rect().top, rect().left + offset};
}

EditResult EditFieldControl::follow(EditResult result) {
    // Typed and pasted text both reach the caption here. The base method is called because
    // EditFieldControl::setCaption would load the text into the editor again and disturb its
    // state; a mere cursor move needs no copy.
    if (result == EditResult::TextChanged) Control::setCaption(encodeUtf8(field_.text()));
    return result;
}

// Returns the EditResult, not a Reaction, so that the combo box can tell a text change from a
// cursor move. It does no filtering: onKey here and ComboControl::onKey test the key first.
EditResult EditFieldControl::edit(const KeyPress& key) {
    return follow(field_.onKey(key));
}

EditResult EditFieldControl::paste(const Paste& piece) {
    return follow(field_.paste(piece));
}

void EditFieldControl::clickAt(int col) {
    // The line editor counts from the field's left edge: a click on column 14 in a field starting
    // at 10 is passed on as 4. The result is negative for a column left of the field.
    field_.clickAt(col - rect().left);
}

Reaction EditFieldControl::onKey(const KeyPress& key) {
    if (key.alt || !isEditKey(key.key)) return Reaction::Ignored;
    return edit(key) == EditResult::NotAnEdit ? Reaction::Ignored : Reaction::Handled;
}

Reaction EditFieldControl::onPaste(const Paste& piece) {
    return paste(piece) == EditResult::NotAnEdit ? Reaction::Ignored : Reaction::Handled;
}

Reaction EditFieldControl::onClick(const MouseClick& click) {
    // Other buttons and the wheel leave the insertion point where it is.
    if (click.button != MouseButton::Left) return Reaction::Ignored;
    clickAt(click.col);
    return Reaction::Handled;
}

// ---- Timer ----------------------------------------------------------------------

std::unique_ptr<Control> makeControl(const ControlDesign& design, Rect rect) {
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
            // A timer takes no place on the screen, so the rectangle is not passed on.
            return std::make_unique<TimerControl>(design);
        case ControlKind::EditField:
            return std::make_unique<EditFieldControl>(design, rect);
    }
    // Reached only by a kind without a case above. The caller then gets an empty pointer, so a new
    // ControlKind needs its own case here.
    return nullptr;
}

}  // namespace platform
