// The real dialogs and message boxes, shown on the offscreen platform too
// (the default provider shows nothing there): a test works them with the
// keys and clicks a user gives.
#pragma once
#include "platform/UiProvider.h"

namespace vdtest {

struct ShownDialogs : QtUiProvider {
    bool Headless() const override { return false; }
};

} // namespace vdtest
