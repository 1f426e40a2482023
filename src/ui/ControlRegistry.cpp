/*
 * Creates one control object for each design line and finds controls by name or window handle with
 * a linear search.
 */
#include "ui/ControlRegistry.h"

#include "ui/PictureButton.h"
#include "ui/TextControls.h"

namespace {

// A kind not listed yields null, and the constructor skips that line, so Count may be smaller than
// the number of designs.
std::unique_ptr<Control> MakeControl(ControlHost& host, const ControlDesign& design) {
    switch (design.kind) {
    case ControlKind::PictureButton:
        return std::make_unique<PictureButton>(host, design);
    case ControlKind::Label:
        return std::make_unique<Label>(host, design);
    case ControlKind::Edit:
        return std::make_unique<EditBox>(host, design);
    case ControlKind::RichEdit:
        return std::make_unique<RichEditBox>(host, design);
    }
    return nullptr;
}

}  // namespace

ControlRegistry::ControlRegistry(ControlHost& host, const std::vector<ControlDesign>& designs) : host_(host) {
    for (const ControlDesign& d : designs)
        if (auto c = MakeControl(host, d)) controls_.push_back(std::move(c));
}

Control* ControlRegistry::FindByName(const std::wstring& name) const {
    // When the design repeats a name, the first control with that name is returned.
    for (auto& c : controls_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

Control* ControlRegistry::FindByHandle(HWND hwnd) const {
    // A null handle would match every control not yet created, so it finds none.
    if (!hwnd) return nullptr;
    for (auto& c : controls_)
        if (c->Handle() == hwnd) return c.get();
    return nullptr;
}
