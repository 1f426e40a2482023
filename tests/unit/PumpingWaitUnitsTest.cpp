#include <gtest/gtest.h>

#include <climits>

#include "timing/PumpingWait.h"

TEST(PumpingWaitUnits, MillisecondsPerUnit) {
    struct Case {
        int32_t amount;
        int64_t unit;
        int64_t ms;
    };
    const Case cases[] = {
        {0, 0, 0},
        {10, 0, 10},
        {9000, 0, 9000},
        {1, 1, 1000},
        {6, 1, 6000},
        {2, 2, 120000},
        {3, 3, 10800000},
        {-5, 1, -5000},
        // Units the program never uses count as milliseconds.
        {7, 4, 7},
        {7, -1, 7},
        // No 32-bit overflow for the largest amounts.
        {INT32_MAX, 3, int64_t(INT32_MAX) * 3600000},
        {INT32_MIN, 2, int64_t(INT32_MIN) * 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " unit " << c.unit);
        EXPECT_EQ(PumpingWaitMilliseconds(c.amount, c.unit), c.ms);
    }
}
