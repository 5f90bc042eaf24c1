// Script code run while a pass switches a subtree off (a component told to
// deactivate) that changes what the subtree's objects hang from: the pass
// cannot follow the change, but once it ends every object's components must
// agree with where it hangs now.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
class ActivationHierarchyChange : public SceneTest
{
protected:
    static bool InActiveList(GameObject& gameObject) { return gameObject.GetActiveListNode().IsInList(); }

    // The object's answer, its place in the active lists and what its
    // recorder was last told all say the same.
    static void ExpectSettled(GameObject& gameObject, bool active)
    {
        SCOPED_TRACE(gameObject.GetName());
        EXPECT_EQ(gameObject.IsActiveInHierarchy(), active);
        EXPECT_EQ(InActiveList(gameObject), active);
        EXPECT_FALSE(gameObject.IsActivating());
        const std::string name = gameObject.GetName();
        int lastAwake = -1;
        int lastDeactivate = -1;
        for (size_t i = 0; i < SceneLog().size(); ++i)
        {
            if (SceneLog()[i].rfind("Awake " + name + " ", 0) == 0)
                lastAwake = static_cast<int>(i);
            if (SceneLog()[i].rfind("Deactivate " + name + " ", 0) == 0)
                lastDeactivate = static_cast<int>(i);
        }
        if (active)
        {
            EXPECT_GT(lastAwake, lastDeactivate) << "the components were told to wake after the last switch-off";
        }
        else
        {
            EXPECT_GT(lastDeactivate, lastAwake) << "the components were told to switch off last";
        }
    }
};

// A (on) and B (off); P -> C -> G hangs below A and is moved below B, which
// switches it off child first. C's disable handler then changes the picture.
struct HierarchyChangeCase
{
    const char* what;
    // Run from C's disable handler, with A, B and P.
    std::function<void(GameObject& a, GameObject& b, GameObject& p)> change;
    bool subtreeActiveAfter;
};
} // namespace

TEST_F(ActivationHierarchyChange, TheSubtreeEndsAgreeingWithWhereItHangs)
{
    const HierarchyChangeCase cases[] = {
        {"P moved back below A",
         [](GameObject& a, GameObject&, GameObject& p) { TransformOf(p).SetParent(&TransformOf(a)); }, true},
        {"P taken to the top", [](GameObject&, GameObject&, GameObject& p) { TransformOf(p).SetParent(nullptr); }, true},
        {"B switched on", [](GameObject&, GameObject& b, GameObject&) { b.SetActive(true); }, true},
        {"P moved below A, then switched off itself",
         [](GameObject& a, GameObject&, GameObject& p) {
             TransformOf(p).SetParent(&TransformOf(a));
             p.SetActive(false);
         },
         false},
    };
    for (const HierarchyChangeCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        GameObject& a = MakeGameObject("A");
        GameObject& b = MakeGameObject("B", false);
        GameObject& p = MakeGameObject("P");
        GameObject& c = MakeGameObject("C");
        GameObject& g = MakeGameObject("G");
        AddRecorder(p);
        RecordingComponent& cRecorder = AddRecorder(c);
        AddRecorder(g);
        LinkChildRaw(a, p);
        LinkChildRaw(p, c);
        LinkChildRaw(c, g);
        ExpectSettled(p, true);

        bool ran = false;
        cRecorder.onDeactivate = [&](RecordingComponent&, int) {
            if (ran)
                return;
            ran = true;
            test.change(a, b, p);
        };
        SceneLog().clear();
        TestSupport::LogCapture capture;
        ASSERT_TRUE(TransformOf(p).SetParent(&TransformOf(b)));
        ASSERT_TRUE(ran);
        for (GameObject* gameObject : {&p, &c, &g})
            ExpectSettled(*gameObject, test.subtreeActiveAfter);
    }
}

TEST_F(ActivationHierarchyChange, HandlersThatKeepMovingTheSubtreeAreStoppedWithAnError)
{
    // C's disable handler moves P below the active A, its wake handler back
    // below the inactive B: every pass that catches up starts the next one.
    GameObject& a = MakeGameObject("A");
    GameObject& b = MakeGameObject("B", false);
    GameObject& p = MakeGameObject("P");
    GameObject& c = MakeGameObject("C");
    AddRecorder(p);
    RecordingComponent& cRecorder = AddRecorder(c);
    LinkChildRaw(a, p);
    LinkChildRaw(p, c);
    int moves = 0;
    cRecorder.onDeactivate = [&](RecordingComponent&, int) {
        ++moves;
        TransformOf(p).SetParent(&TransformOf(a));
    };
    cRecorder.onAwake = [&](RecordingComponent&, int) {
        ++moves;
        TransformOf(p).SetParent(&TransformOf(b));
    };
    TestSupport::LogCapture capture;
    ASSERT_TRUE(TransformOf(p).SetParent(&TransformOf(b)));
    EXPECT_EQ(capture.CountMessage("GameObject hierarchy kept changing while it was being activated or deactivated; "
                                   "its active state may not match its father's."),
              1u);
    EXPECT_LT(moves, 40);
    EXPECT_FALSE(p.IsActivating());
    EXPECT_FALSE(c.IsActivating());

    // Once the handlers stop, a move settles the subtree again.
    cRecorder.onDeactivate = nullptr;
    cRecorder.onAwake = nullptr;
    ASSERT_TRUE(TransformOf(p).SetParent(&TransformOf(b)));
    ASSERT_TRUE(TransformOf(p).SetParent(&TransformOf(a)));
    ExpectSettled(p, true);
    ExpectSettled(c, true);
}
