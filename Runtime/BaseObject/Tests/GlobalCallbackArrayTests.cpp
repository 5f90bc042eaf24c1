/*
 * Checks a fixed-size array of plain function callbacks: registering fills slots, invoking calls
 * the filled ones in slot order, and unregistering clears them. The callbacks write numbers into
 * one shared list, which the fixture clears before each test and the tests compare with the
 * expected call order. Some tests use the process-wide arrays, so the fixture takes its callbacks
 * out of them afterwards; the others use an array of their own.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/GlobalCallbacks.h"

namespace BaseObjectTest::GlobalCallbackArrayTests
{
namespace
{
std::vector<int>& Calls()
{
    static std::vector<int> calls;
    return calls;
}

// Each N makes a separate function with its own address, which is how the array tells callbacks
// apart.
template<int N>
void Record()
{
    Calls().push_back(N);
}

// The callback takes no argument, so the test must set this before it invokes the array.
GlobalCallbackArray* s_Running = nullptr;
void RecordAndLeave()
{
    Calls().push_back(-1);
    s_Running->Unregister(&RecordAndLeave);
}

class GlobalCallbackArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { Calls().clear(); }
    // The process-wide arrays are left as the test found them: empty.
    void TearDown() override
    {
        for (GlobalCallbackArray& array : GetGlobalCallbacks().arrays)
        {
            for (GlobalCallbackArray::Callback callback :
                 {&Record<1>, &Record<2>, &Record<3>, &Record<4>, &Record<5>, &Record<6>, &Record<7>, &RecordAndLeave})
                array.Unregister(callback);
        }
    }
};

TEST_F(GlobalCallbackArrayTest, EveryArrayIsEmptyAtProcessStart)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (int i = 0; i < kGlobalCallbackArrayCount; ++i)
    {
        EXPECT_EQ(callbacks.arrays[i].CountFilledSlots(), 0) << "array " << i;
        callbacks.arrays[i].Invoke();
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(&GetGlobalCallbacks(), &callbacks);
    // Indexing by name and by number must reach the same array; this name stands for index 5.
    EXPECT_EQ(&callbacks[kGraphicsInitializedCallbacks], &callbacks.arrays[5]);
}

TEST_F(GlobalCallbackArrayTest, TheSameCallbackTwiceTakesTwoSlotsAndOneUnregisterClearsBoth)
{
    GlobalCallbackArray& array = GetGlobalCallbacks()[kLevelLoadedCallbacks];
    array.Register(&Record<1>);
    array.Register(&Record<2>);
    array.Register(&Record<1>);
    EXPECT_EQ(array.CountFilledSlots(), 3);
    array.Invoke();
    EXPECT_EQ(Calls(), (std::vector<int>{1, 2, 1}));

    array.Unregister(&Record<1>);
    EXPECT_EQ(array.CountFilledSlots(), 1);
    EXPECT_FALSE(array.IsRegistered(&Record<1>));
    Calls().clear();
    array.Invoke();
    EXPECT_EQ(Calls(), (std::vector<int>{2}));

    // Unregistering what is not there changes nothing.
    array.Unregister(&Record<3>);
    EXPECT_EQ(array.CountFilledSlots(), 1);
    // The other arrays were never touched.
    EXPECT_EQ(GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].CountFilledSlots(), 0);
}

TEST_F(GlobalCallbackArrayTest, ASeventhCallbackIsDroppedSilently)
{
    GlobalCallbackArray array;
    array.Register(&Record<1>);
    array.Register(&Record<2>);
    array.Register(&Record<3>);
    array.Register(&Record<4>);
    array.Register(&Record<5>);
    array.Register(&Record<6>);
    // All six slots are taken, so this one is neither stored nor put in place of another.
    array.Register(&Record<7>);
    EXPECT_EQ(array.CountFilledSlots(), GlobalCallbackArray::kSlotCount);
    EXPECT_FALSE(array.IsRegistered(&Record<7>));
    array.Invoke();
    EXPECT_EQ(Calls(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(GlobalCallbackArrayTest, AFreedSlotIsTakenFirstAndCallsFollowSlotOrder)
{
    GlobalCallbackArray array;
    array.Register(&Record<1>);
    array.Register(&Record<2>);
    array.Register(&Record<3>);
    array.Unregister(&Record<2>);
    // The slots hold 1, empty, 3, so 4 goes into the gap and is called before 3.
    array.Register(&Record<4>);
    // A null callback takes no slot; the count stays at 3.
    array.Register(nullptr);
    EXPECT_EQ(array.CountFilledSlots(), 3);
    array.Invoke();
    EXPECT_EQ(Calls(), (std::vector<int>{1, 4, 3}));
}

TEST_F(GlobalCallbackArrayTest, ACallbackMayUnregisterItselfWhileTheArrayRuns)
{
    GlobalCallbackArray array;
    s_Running = &array;
    array.Register(&RecordAndLeave);
    array.Register(&Record<2>);
    // The first run logs -1 and still goes on to 2 after the first slot was cleared; the second
    // run finds only 2.
    array.Invoke();
    array.Invoke();
    EXPECT_EQ(Calls(), (std::vector<int>{-1, 2, 2}));
}
} // namespace
} // namespace BaseObjectTest::GlobalCallbackArrayTests
