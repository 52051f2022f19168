// What the tests' probe reaches of a running program (tests/support/runtime_probe.h):
// forms, controls and menu items named by their text. The program's own code
// reads and writes through the typed names of runtime.cpp.

#include "platform/event_loop.h"
#include "platform/runtime.h"

namespace platform {

bool Runtime::isLoaded(std::string_view form) const {
    return loop_->forms.find(form) != nullptr;
}

const Screen& Runtime::screen() const {
    return loop_->screen;
}

void Runtime::render() {
    loop_->render(true);
}

std::string Runtime::activeForm() const {
    Form* f = loop_->active();
    return f ? std::string(f->name()) : std::string();
}

std::string Runtime::focusedControl() const {
    Form* f = loop_->active();
    return f && f->focused() ? std::string(f->focused()->name()) : std::string();
}

std::string Runtime::caption(std::string_view form, std::string_view control) const {
    return captionOf(loop_->loadedForm(form), control);
}

std::vector<std::string> Runtime::listItems(std::string_view form, std::string_view control) const {
    return itemListOf(loop_->loadedForm(form), control).items();
}

int Runtime::listSelection(std::string_view form, std::string_view control) const {
    return itemListOf(loop_->loadedForm(form), control).selected();
}

std::string Runtime::editText(std::string_view form, std::string_view control) const {
    return caption(form, control);
}

const BoxView* Runtime::topBox() const {
    return loop_->boxes.empty() ? nullptr : &loop_->boxes.back()->view();
}

bool Runtime::menuOpen() const {
    return loop_->menuOpen();
}

}  // namespace platform
