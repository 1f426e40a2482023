#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "base/ScopeExit.h"

namespace {
int calls = 0;
void Count() { ++calls; }
}  // namespace

TEST(ScopeExit, RunsOnceAtTheEndOfItsScope) {
    int runs = 0;
    {
        ScopeExit guard([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);

    // A plain function, as the guards of the services take.
    calls = 0;
    { ScopeExit guard(Count); }
    EXPECT_EQ(calls, 1);
}

TEST(ScopeExit, ReleaseKeepsItFromRunning) {
    int runs = 0;
    {
        ScopeExit guard([&] { ++runs; });
        guard.release();
    }
    EXPECT_EQ(runs, 0);
}

TEST(ScopeExit, RunsWhenAnExceptionLeavesTheScope) {
    int runs = 0;
    EXPECT_THROW(
        {
            ScopeExit guard([&] { ++runs; });
            throw std::runtime_error("leaving");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, AMovedGuardRunsOnceWhereItEndsUp) {
    int runs = 0;
    auto make = [&] { return ScopeExit([&] { ++runs; }); };
    {
        std::optional<decltype(make())> held;
        held.emplace(make());
        EXPECT_EQ(runs, 0);
        auto taken = std::move(*held);
        held.reset();  // the moved-from guard ends here and must not run
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
}
