#include <gtest/gtest.h>

#include "services/ServiceState.h"

TEST(ServiceSlot, EachServiceHasASlotOfItsOwn) {
    EXPECT_NE(&Slot(MiraiService), &Slot(VelmoService));
    EXPECT_EQ(&Slot(MiraiService), &Slot(MiraiService));
}

// An index that names no service is never mapped to one: acting on the wrong service's process
// would be worse than ending.
TEST(ServiceSlotDeathTest, AnIndexThatNamesNoServiceEndsTheProgram) {
    for (int index : {-1, ServiceCount, 7}) {
        SCOPED_TRACE(index);
        EXPECT_DEATH(Slot(index), "");
    }
}
