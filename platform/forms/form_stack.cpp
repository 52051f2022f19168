/*
 * Keeps forms in lists that must agree: loaded_ owns them in load order, zorder_ only points at
 * the shown ones, and unloaded_ owns those that were let go. A form comes in through load, reaches
 * the front by show or bringToFront, and leaves through unload. The last entry of zorder_ is the
 * active form, so reordering that list is what changes which one is active.
 */
#include "platform/forms/form_stack.h"

#include <algorithm>

#include "platform/text/text.h"

namespace platform {

void FormStack::registerForm(const FormDefinition& definition) {
    registry_.push_back(definition);
}

// The pointer leads into registry_, so a later registerForm can leave it dangling. Of two
// definitions with one name, the first registered wins.
const FormDefinition* FormStack::registered(std::string_view name) const {
    for (const FormDefinition& def : registry_)
        if (def.window.name == name) return &def;
    return nullptr;
}

Form& FormStack::load(const FormDefinition& definition, std::int64_t now) {
    loaded_.push_back(std::make_unique<Form>(definition, now));
    return *loaded_.back();
}

void FormStack::show(Form& form) {
    zorder_.push_back(&form);
}

bool FormStack::unload(Form& form) {
    // The pointer goes before ownership moves, so zorder_ never names an unloaded form. A form
    // that was never shown is simply not found here.
    zorder_.erase(std::remove(zorder_.begin(), zorder_.end(), &form), zorder_.end());
    auto it = std::find_if(loaded_.begin(), loaded_.end(),
                           [&](const auto& f) { return f.get() == &form; });
    if (it == loaded_.end()) return false;
    unloaded_.push_back(std::move(*it));  // kept alive until no handler can use it
    loaded_.erase(it);
    return true;
}

Form* FormStack::find(std::string_view name, NameMatch match) const {
    // A name spelt exactly wins over one that matches it ignoring case.
    if (match == NameMatch::IgnoringCase) {
        if (Form* exact = find(name)) return exact;
    }
    for (const auto& f : loaded_) {
        const bool same =
            match == NameMatch::Exact ? f->name() == name : equalsIgnoringCase(f->name(), name);
        if (same) return f.get();
    }
    return nullptr;
}

bool FormStack::isLoaded(const Form* form) const {
    return std::any_of(loaded_.begin(), loaded_.end(),
                       [&](const auto& f) { return f.get() == form; });
}

std::vector<Form*> FormStack::loaded() const {
    std::vector<Form*> forms;
    for (const auto& f : loaded_)
        forms.push_back(f.get());
    return forms;
}

bool FormStack::bringToFront(Form& form) {
    if (active() == &form) return false;
    // Must come before zorder_ changes, since active() reads its last entry.
    if (Form* before = active(); before && before->focused()) before->focused()->onBlur();
    for (const auto& f : loaded_)
        f->closeMenu();
    zorder_.erase(std::remove(zorder_.begin(), zorder_.end(), &form), zorder_.end());
    zorder_.push_back(&form);
    return true;
}

bool FormStack::activateNext() {
    if (loaded_.size() < 2) return false;
    Form* current = active();
    auto it = std::find_if(loaded_.begin(), loaded_.end(),
                           [&](const auto& f) { return f.get() == current; });
    // Of three forms with the last active, (2 + 1) % 3 gives 0. With no active form the search
    // fails and the first loaded one is taken.
    const size_t next =
        it == loaded_.end() ? 0 : (static_cast<size_t>(it - loaded_.begin()) + 1) % loaded_.size();
    return bringToFront(*loaded_[next]);
}

std::optional<std::int64_t> FormStack::nextTimerDue() const {
    std::optional<std::int64_t> next;
    // value_or(*due) makes the first due time compare with itself.
    for (const auto& f : loaded_)
        if (auto due = f->nextTimerDue()) next = std::min(next.value_or(*due), *due);
    return next;
}

Form* FormStack::formAt(int row, int col) const {
    for (auto it = zorder_.rbegin(); it != zorder_.rend(); ++it)
        if ((*it)->contains(row, col)) return *it;
    return nullptr;
}

}  // namespace platform
