#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Tests/TransformTestSupport.h"

namespace
{
// Damaged data can leave a transform without a game object in a hierarchy:
// the load keeps it where it was listed, and a script reaches it through
// its father's children. Destroying it leaves no link to it behind.
class DestroyLooseTransform : public TransformSceneTest
{
protected:
    static Transform& MakeLoose()
    {
        Transform& loose = Make<Transform>();
        loose.SetLocalPosition(Vector3f(5, 0, 0));
        return loose;
    }

    // Listed under `father` and naming it, as a file gives them.
    static void ListUnder(Transform& father, Transform& child)
    {
        child.GetParentLinkInternal() = &father;
        father.GetChildrenInternal().PushBack(LazyRef<Transform>(&child));
    }
};

TEST_F(DestroyLooseTransform, NoFatherListsItAndNoChildNamesItAfterwards)
{
    struct Case
    {
        const char* name;
        bool father;
        bool child;
    };
    const Case cases[] = {
        {"below a father", true, false},
        {"above a child", false, true},
        {"between the two", true, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Transform& father = MakeNode("Father", true);
        Transform& sibling = MakeNode("Sibling");
        Transform& loose = MakeLoose();
        Transform& child = MakeNode("Child", true);
        child.SetLocalPosition(Vector3f(0, 1, 0));
        if (test.father)
        {
            ListUnder(father, loose);
            ListUnder(father, sibling);
        }
        if (test.child)
            ListUnder(loose, child);
        const InstanceID looseId = loose.GetInstanceID();
        SceneLog().clear();

        DestroyObjectImmediate(&loose);

        EXPECT_EQ(FindLiveObject(looseId), nullptr);
        if (test.father)
        {
            EXPECT_EQ(father.GetChildrenCount(), 1);
            EXPECT_EQ(father.FindChildSlot(&sibling), 0);
        }
        EXPECT_EQ(child.GetParent(), nullptr) << "the child is left a root";
        // Walks down from the father and up from the child meet only live transforms.
        father.SetLocalPosition(Vector3f(2, 0, 0));
        EXPECT_EQ(sibling.GetPosition(), test.father ? Vector3f(2, 0, 0) : Vector3f::zero);
        EXPECT_EQ(child.GetPosition(), Vector3f(0, 1, 0));
        EXPECT_EQ(&child.GetRoot(), &child);
        DestroyObjectImmediate(&father.GetGameObject());
        DestroyObjectImmediate(&child.GetGameObject());
        if (!test.father)
        {
            DestroyObjectImmediate(&sibling.GetGameObject());
        }
    }
}
} // namespace
