// Must not build: each line below throws away a guard or an owner, which would give back at
// once what was just taken. The test that compiles this expects one refusal per line.
#include "base/ScopeExit.h"
#include "base/UniqueHandle.h"

namespace {
int taken = 0;
auto Take() {
    ++taken;
    return ScopeExit([] { --taken; });
}
UniqueHandle Open() { return UniqueHandle(); }
}  // namespace

void DiscardsAGuard() { Take(); }
void DiscardsAnOwner() { Open(); }
