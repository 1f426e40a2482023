#pragma once
// The controls of a form, made from its design in the design's order (which is the tab
// order), found by form name, id or window. A window holds typed references to the controls
// it uses, looked up once here; a name the design lacks is noted, and the form's creation then
// fails naming it.
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/Control.h"
#include "ui/FormDesign.h"

class ControlRegistry {
public:
    ControlRegistry(ControlHost& host, const std::vector<ControlDesign>& designs);

    // Null when the design has no control of that name and kind.
    template <class T = Control>
    T* Find(const std::wstring& name) const {
        Control* c = FindByName(name);
        if (!c) return nullptr;
        if constexpr (std::is_same_v<T, Control>) {
            return c;
        } else {
            return c->Kind() == T::kKind ? static_cast<T*>(c) : nullptr;
        }
    }

    // The control of that name and kind. When the design has none, a stand-in without a window
    // (whose properties read as empty and whose setters change nothing) and a note in
    // Missing(), so a misspelt name is an error at the window's creation, never a crash.
    template <class T>
    T& Require(const wchar_t* name) {
        if (T* c = Find<T>(name)) return *c;
        missing_.push_back(name);
        ControlDesign design{name, T::kKind, 0, 0, 0, 0, 0};
        standIns_.push_back(std::make_unique<T>(host_, design));
        return static_cast<T&>(*standIns_.back());
    }
    // The names required but not in the design (or of another kind), in the order asked.
    const std::vector<std::wstring>& Missing() const { return missing_; }

    Control* FindByHandle(HWND hwnd) const;

    size_t Count() const { return controls_.size(); }
    Control& At(size_t index) const { return *controls_[index]; }

private:
    Control* FindByName(const std::wstring& name) const;

    ControlHost& host_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<Control>> standIns_;
    std::vector<std::wstring> missing_;
};
