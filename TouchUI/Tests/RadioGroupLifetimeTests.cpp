// The radio groups are the engine's memory: they stay for the engine run
// that made them and go at its shutdown, while its allocators are still
// there to take them back.
#include <gtest/gtest.h>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/Utilities.h"
#include "TouchUI/Controls/RadioGroup.h"

namespace
{
class RadioGroupLifetimeTest : public ::testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
    void TearDown() override
    {
        RadioGroup::ClearGroups();
        ShutdownRuntime();
    }
};
} // namespace

TEST_F(RadioGroupLifetimeTest, TheEnginesShutdownFreesTheGroupsAndTheirList)
{
    RadioGroup* group = RadioGroup::GetGroup(7);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(RadioGroup::GetGroup(7), group) << "one group per number in the run";
    EXPECT_NE(AccessMemoryManager().FindOwningAllocator(group), nullptr) << "made from this run's allocators";
    ShutdownRuntime();
    EXPECT_TRUE(RadioGroup::groups.empty());
    EXPECT_EQ(RadioGroup::groups.capacity(), 0u) << "no storage of the ended run kept";
}

TEST_F(RadioGroupLifetimeTest, ClearingKeepsNoStorageForALaterRunToFree)
{
    RadioGroup::GetGroup(1);
    RadioGroup::GetGroup(2);
    RadioGroup::ClearGroups();
    EXPECT_TRUE(RadioGroup::groups.empty());
    EXPECT_EQ(RadioGroup::groups.capacity(), 0u);
    EXPECT_EQ(RadioGroup::GetGroup(1)->groupNumber, 1) << "a group made afresh";
}
