#include "services/ControlHooks.h"

#include <atomic>

namespace {
std::atomic<const ControlHooks*> registered{nullptr};
}  // namespace

void SetControlHooks(const ControlHooks* hooks) { registered.store(hooks); }

void RefreshControls() {
    const ControlHooks* hooks = registered.load();
    if (hooks && hooks->refreshControls) hooks->refreshControls();
}

void LockControls() {
    const ControlHooks* hooks = registered.load();
    if (hooks && hooks->lockControls) hooks->lockControls();
}

void DisableConsoleButton(int serviceIndex) {
    const ControlHooks* hooks = registered.load();
    if (hooks && hooks->disableConsoleButton) hooks->disableConsoleButton(serviceIndex);
}
