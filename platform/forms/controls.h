#pragma once
// The controls of a loaded form: one design row plus small draw, key and click
// methods. A control only reports what happened; the runtime then runs the
// handler bound to (control, event), after the control's own code is done.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/forms/design.h"
#include "platform/forms/input.h"
#include "platform/forms/item_list.h"
#include "platform/forms/layout.h"
#include "platform/forms/line_edit.h"
#include "platform/forms/screen.h"

namespace platform {

// What an input did to a control: nothing (Ignored), changed what it shows
// (Handled: the screen is drawn again), or clicked it (its Click handler runs).
enum class Reaction { Ignored, Handled, Clicked };

struct DrawState {
    bool focused = false;     // the control has its form's focus
    bool formActive = false;  // its form is the active one
    bool takesInput = false;  // and no box or menu is open over it: the cursor may show
};

class Control {
  public:
    Control(const ControlDesign& design, Rect rect);
    virtual ~Control() = default;

    const ControlDesign& design() const { return design_; }
    std::string_view name() const { return design_.name; }
    const Rect& rect() const { return rect_; }

    // Can take the focus (by a click): every kind but a label and a timer,
    // while enabled and visible; in the tab order when also a tab stop.
    bool canFocus() const;
    bool inTabOrder() const { return canFocus() && design_.settings.tabStop; }

    // A caption, a text, or a combo box's edit text.
    const std::string& caption() const { return caption_; }
    virtual void setCaption(std::string text) { caption_ = std::move(text); }

    virtual void draw(Screen& screen, const DrawState& state) const = 0;
    // Where the cursor rests while the control has the focus; nullopt for a
    // control that cannot take it.
    virtual std::optional<CellPos> focusCell() const { return std::nullopt; }
    // The dropped-down part of a control, drawn over its neighbours.
    virtual void drawOverlay(Screen&, const DrawState&) const {}
    virtual bool overlayContains(int, int) const { return false; }
    // False when nothing was dropped down.
    virtual bool closeOverlay() { return false; }
    virtual Reaction onKey(const KeyPress&) { return Reaction::Ignored; }
    virtual Reaction onClick(const MouseClick&) { return Reaction::Ignored; }
    // Pasted text: only a control with an edit field takes it.
    virtual Reaction onPaste(const Paste&) { return Reaction::Ignored; }
    // Called when the focus leaves the control.
    virtual void onBlur() {}
    // The items of a list box or a combo box; nullptr for other controls.
    virtual ItemList* itemList() { return nullptr; }
    virtual const ItemList* itemList() const { return nullptr; }

  protected:
    std::uint8_t attr() const { return attribute(design_.bg, design_.fg); }
    // Fills the rectangle, draws the border if the design has one, and returns
    // the text area inside.
    Rect drawBackground(Screen& screen) const;
    bool enabled() const { return design_.settings.enabled; }

  private:
    std::string caption_;
    const ControlDesign& design_;
    Rect rect_;
};

class LabelControl final : public Control {
  public:
    using Control::Control;
    void draw(Screen& screen, const DrawState& state) const override;

  private:
    mutable CaptionLayout layout_;
};

class ButtonControl final : public Control {
  public:
    using Control::Control;
    void draw(Screen& screen, const DrawState& state) const override;
    // The first letter of its caption.
    std::optional<CellPos> focusCell() const override {
        return captionStart(parseAccessKey(caption()));
    }
    Reaction onKey(const KeyPress& key) override;
    Reaction onClick(const MouseClick&) override { return Reaction::Clicked; }

  private:
    // One row high, it is drawn flat, as "[ caption ]"; higher, in a border.
    bool flat() const { return rect().height == 1; }
    void drawFlat(Screen& screen, bool focus) const;
    // The first cell of the caption, centred on the middle row (after "[ " when flat).
    CellPos captionStart(const AccessCaption& parsed) const;
};

class TextBoxControl final : public Control {
  public:
    using Control::Control;
    void draw(Screen& screen, const DrawState& state) const override;
    // The first cell of its text.
    std::optional<CellPos> focusCell() const override;

  private:
    Rect textArea() const { return design().settings.border ? rect().inner() : rect(); }
    mutable CaptionLayout layout_;
};

// A list box; the file list is one whose items come from a directory.
class ListControl : public Control {
  public:
    ListControl(const ControlDesign& design, Rect rect);
    void draw(Screen& screen, const DrawState& state) const override;
    // The selected item's row, or the first row inside when none is shown.
    std::optional<CellPos> focusCell() const override;
    Reaction onKey(const KeyPress& key) override;
    Reaction onClick(const MouseClick& click) override;
    ItemList* itemList() override { return &list_; }
    const ItemList* itemList() const override { return &list_; }

  private:
    ItemList list_;
};

class FileListControl final : public ListControl {
  public:
    using ListControl::ListControl;
    void setDirectory(const Files& files, std::string directory);
    void refresh(const Files& files);
    std::string selection() const;

  private:
    std::string directory_;
};

// An edit field: one line of text to edit (line_edit.h), scrolled sideways to
// keep the insertion point in view, its text selected at first when the design
// says so. Its caption is the field's text.
class EditFieldControl final : public Control {
  public:
    EditFieldControl(const ControlDesign& design, Rect rect);
    // The text in the design colours (selected: in the layer's), and the cursor
    // at the insertion point while it has the focus and takes input.
    void draw(Screen& screen, const DrawState& state) const override;
    // The insertion point.
    std::optional<CellPos> focusCell() const override;
    // Characters, Backspace, Delete, Left, Right, Home and End, without Alt.
    Reaction onKey(const KeyPress& key) override;
    // A left click places the insertion point.
    Reaction onClick(const MouseClick& click) override;
    // Typed up to its first line end.
    Reaction onPaste(const Paste& piece) override;
    // A caption set from outside is the field's new text.
    void setCaption(std::string text) override;

    // For a control that holds an edit field (a combo box): a key or a paste as
    // the line takes it, the caption following; a click this many columns
    // from the screen's left edge; the insertion point to the end.
    EditResult edit(const KeyPress& key);
    EditResult paste(const Paste& piece);
    void clickAt(int col);
    void moveToEnd() { field_.moveToEnd(); }

  private:
    EditResult follow(EditResult result);

    LineEdit field_;
};

// A combo box: an edit field, and under it a list that drops down. Its caption
// is the field's text.
class ComboControl final : public Control {
  public:
    ComboControl(const ControlDesign& design, Rect rect);
    void draw(Screen& screen, const DrawState& state) const override;
    void drawOverlay(Screen& screen, const DrawState& state) const override;
    // The insertion point of its field.
    std::optional<CellPos> focusCell() const override;
    bool overlayContains(int row, int col) const override;
    Reaction onKey(const KeyPress& key) override;
    Reaction onClick(const MouseClick& click) override;
    Reaction onPaste(const Paste& piece) override;
    void onBlur() override { dropped_ = false; }
    bool closeOverlay() override { return std::exchange(dropped_, false); }
    ItemList* itemList() override { return &list_; }
    const ItemList* itemList() const override { return &list_; }
    // A caption set from outside (a handler, a chosen item) is the field's new text.
    void setCaption(std::string text) override;

  private:
    Rect listRect() const;
    void choose(int index);
    // The caption follows the field when a key or a paste changed its text.
    Reaction followField(EditResult result);

    ItemList list_;
    EditFieldControl field_;  // its first row, but for the drop-down button
    bool dropped_ = false;
};

// A timer's ticks are kept by its form's timer queue.
class TimerControl final : public Control {
  public:
    explicit TimerControl(const ControlDesign& design) : Control(design, Rect{}) {}
    void draw(Screen&, const DrawState&) const override {}
    // Enabled, with an interval to tick at.
    bool ticks() const { return design().settings.enabled && design().settings.interval > 0; }
};

std::unique_ptr<Control> makeControl(const ControlDesign& design, Rect rect);

// The highlight of an access key drawn in colours bg/fg.
std::uint8_t accessKeyAttr(int bg, int fg);

}  // namespace platform
