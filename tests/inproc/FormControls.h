#pragma once
// A form's control by its form name, for tests. A name the form lacks (or a control of another
// kind) ends the test program naming it, instead of a crash on a null pointer.
#include <cstdio>
#include <cstdlib>

#include "ui/Form.h"

namespace uitest {

template <class T = Control>
T& NamedControl(Form* form, const wchar_t* name) {
    T* c = form ? form->Find<T>(name) : nullptr;
    if (!c) {
        std::fprintf(stderr, "no control named %ls of the kind asked for in the form\n", name);
        std::fflush(stderr);
        std::abort();
    }
    return *c;
}

}  // namespace uitest
