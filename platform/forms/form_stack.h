#pragma once
// The forms a program knows and the ones it has loaded: the registry of design
// tables, the loaded forms in load order and in z-order (back to front; the
// front one is active), and a holding list where unloaded forms stay until no
// handler can still be using them. It runs no handler.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/forms/design.h"
#include "platform/forms/form.h"

namespace platform {

class FormStack {
  public:
    void registerForm(const FormDefinition& definition);
    // The registered form of that window name; nullptr when there is none.
    const FormDefinition* registered(std::string_view name) const;

    // A new form, loaded but not yet shown: it is in front only after show().
    Form& load(const FormDefinition& definition, std::int64_t now);
    void show(Form& form);
    // Moves a loaded form to the holding list; false when it was not loaded.
    bool unload(Form& form);
    // Forgets the unloaded forms: call only when no handler runs.
    void releaseUnloaded() { unloaded_.clear(); }

    // A loaded form by name. Ignoring case, a name spelt exactly still wins.
    Form* find(std::string_view name, NameMatch match = NameMatch::Exact) const;
    bool isLoaded(const Form* form) const;
    bool empty() const { return loaded_.empty(); }
    // The loaded forms in load order.
    std::vector<Form*> loaded() const;
    // The shown forms, back to front.
    const std::vector<Form*>& zOrder() const { return zorder_; }
    Form* active() const { return zorder_.empty() ? nullptr : zorder_.back(); }

    // Makes the form the active one; false when it was already. The focus of the
    // form that was active is told it left, and every open menu closes.
    bool bringToFront(Form& form);
    // F6: brings the loaded form after the active one, in load order, to the
    // front; false when there is no other.
    bool activateNext();
    // The frontmost form at a screen cell; nullptr when there is none.
    Form* formAt(int row, int col) const;
    // When the next timer of a loaded form falls due; nullopt when none waits.
    std::optional<std::int64_t> nextTimerDue() const;

  private:
    std::vector<FormDefinition> registry_;
    std::vector<std::unique_ptr<Form>> loaded_;  // in load order
    std::vector<Form*> zorder_;                  // back to front
    std::vector<std::unique_ptr<Form>> unloaded_;
};

}  // namespace platform
