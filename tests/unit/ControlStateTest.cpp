#include <gtest/gtest.h>

#include "app/ControlState.h"

namespace {

struct Row {
    bool paths, mirai, velmo;
    bool start, stop, cloud, miraiButton, velmoButton;  // true = disabled
};

// The situation table: which action buttons can be used for each state of the services.
const Row kSituations[] = {
    {false, false, false, true, true, true, true, true},
    {false, true, true, true, true, true, true, true},
    {false, true, false, true, true, true, true, true},
    {true, false, false, false, true, true, true, true},
    {true, true, false, true, false, false, false, true},
    {true, false, true, true, false, false, true, false},
    {true, true, true, true, false, false, false, false},
};

}  // namespace

TEST(ControlState, SituationTableWithCloudSet) {
    for (const Row& r : kSituations) {
        ControlInputs in;
        in.pathsValid = r.paths;
        in.miraiAlive = r.mirai;
        in.velmoAlive = r.velmo;
        in.cloudSet = true;
        ControlOutputs out = ComputeControlState(in, L" Mirai", L" Velmo");
        SCOPED_TRACE(testing::Message() << "paths " << r.paths << " mirai " << r.mirai << " velmo " << r.velmo);
        EXPECT_EQ(out.startDisabled, r.start);
        EXPECT_EQ(out.stopDisabled, r.stop);
        EXPECT_TRUE(out.cloudVisible);
        EXPECT_EQ(out.cloudDisabled, r.cloud);
        EXPECT_EQ(out.miraiDisabled, r.miraiButton);
        EXPECT_EQ(out.velmoDisabled, r.velmoButton);
    }
}

TEST(ControlState, WithoutCloudAddressTheCloudButtonIsHiddenAndDisabled) {
    ControlInputs in;
    in.pathsValid = in.miraiAlive = in.velmoAlive = true;
    ControlOutputs out = ComputeControlState(in, L" Mirai", L" Velmo");
    EXPECT_FALSE(out.cloudVisible);
    EXPECT_TRUE(out.cloudDisabled);
    EXPECT_FALSE(out.stopDisabled);
}

TEST(ControlState, CaptionsNameWhatAClickWillDo) {
    ControlInputs in;
    in.pathsValid = in.miraiAlive = in.velmoAlive = true;
    in.miraiShown = true;
    ControlOutputs out = ComputeControlState(in, L" Mirai", L" Velmo");
    EXPECT_EQ(out.miraiCaption, L"隐藏 Mirai");
    EXPECT_EQ(out.velmoCaption, L"显示 Velmo");
    // The tag is whatever the form gives the button.
    EXPECT_EQ(ComputeControlState(in, L"-a", L"-b").miraiCaption, L"隐藏-a");
}

TEST(ControlState, SettingsFollowServicesRunningAlone) {
    ControlInputs in;
    EXPECT_FALSE(ComputeControlState(in, L"", L"").settingsDisabled);
    in.servicesRunning = true;  // e.g. while the watchdog restarts a dead service
    EXPECT_TRUE(ComputeControlState(in, L"", L"").settingsDisabled);
    in.pathsValid = in.miraiAlive = true;
    EXPECT_TRUE(ComputeControlState(in, L"", L"").settingsDisabled);
}
