#include <gtest/gtest.h>
#include <ctime>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
const char* const kWideListExtraneous =
    "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent";
const char* const kWideListCannotLoad = "CheckConsistency: Transform child can't be loaded";

// Wide enough that a check scanning the rest of the list for every entry
// takes seconds of processor time (under the sanitizers), while one pass
// takes a small part of one.
const int kWideListSize = 60000;
const double kWideListSecondsAllowed = 1.0;

class TransformWideConsistency : public SceneTest
{
protected:
    static Transform& WideNode(const char* name) { return TransformOf(MakeGameObject(name, false)); }

    static void ListUnder(Transform& father, Transform& child)
    {
        child.GetParentLinkInternal() = &father;
        father.GetChildrenInternal().PushBack(LazyRef<Transform>(&child));
    }

    // The thread's processor time, which a busy machine running other tests
    // beside this one does not stretch.
    static double ThreadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    static double SecondsToCheck(Transform& father)
    {
        const double start = ThreadSeconds();
        father.CheckConsistency();
        return ThreadSeconds() - start;
    }

    static std::vector<std::pair<std::string, InstanceID>> WideListErrors(const TestSupport::LogCapture& capture)
    {
        std::vector<std::pair<std::string, InstanceID>> errors;
        for (const TestSupport::LoggedEntry& entry : capture.Entries())
            if (entry.mode == kLogModeError)
                errors.emplace_back(entry.message, entry.instanceId);
        return errors;
    }
};

// A level may hang tens of thousands of tiles under one root, and damaged
// data may name one child as often: the check stays one pass over the list
// and mends it as a short list is mended.
TEST_F(TransformWideConsistency, AWideChildrenListIsCheckedInTime)
{
    {
        SCOPED_TRACE("distinct children");
        Transform& father = WideNode("Tiles");
        std::vector<Transform*> tiles;
        for (int i = 0; i < kWideListSize; ++i)
        {
            tiles.push_back(&WideNode("Tile"));
            ListUnder(father, *tiles.back());
        }
        TestSupport::LogCapture capture;
        EXPECT_LT(SecondsToCheck(father), kWideListSecondsAllowed);
        EXPECT_TRUE(WideListErrors(capture).empty());
        ASSERT_EQ(father.GetChildrenCount(), kWideListSize);
        for (int i = 0; i < kWideListSize; ++i)
            if (father.GetChild(i) != tiles[i])
            {
                ADD_FAILURE() << "entry " << i << " moved";
                break;
            }
    }
    {
        SCOPED_TRACE("one child listed again and again, with entries that cannot be loaded among them");
        Transform& father = WideNode("Damaged");
        Transform& repeated = WideNode("Repeated");
        Transform& last = WideNode("Last");
        repeated.GetParentLinkInternal() = &father;
        for (int i = 0; i < kWideListSize; ++i)
            father.GetChildrenInternal().PushBack(LazyRef<Transform>(&repeated));
        // One that cannot be loaded midway: erased once the repeats went.
        LazyRef<Transform> missing;
        missing.SetInstanceIDLazy(0x7FFFFFF0);
        father.GetChildrenInternal().Insert(father.GetChildrenInternal().begin() + kWideListSize / 2, missing);
        ListUnder(father, last);

        TestSupport::LogCapture capture;
        EXPECT_LT(SecondsToCheck(father), kWideListSecondsAllowed);
        const std::vector<std::pair<std::string, InstanceID>> expected = {
            {kWideListExtraneous, repeated.GetInstanceID()}, {kWideListCannotLoad, father.GetInstanceID()}};
        EXPECT_EQ(WideListErrors(capture), expected);
        ASSERT_EQ(father.GetChildrenCount(), 2);
        EXPECT_EQ(father.GetChild(0), &repeated);
        EXPECT_EQ(father.GetChild(1), &last);
    }
}
} // namespace
