// The repair of a component its game object does not list is reported after
// the repair: a script handler of that message may destroy the component or
// its game object, and the check touches neither after it.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"

namespace
{
class ComponentRepairDestroyTest : public SceneTest
{
};

TEST_F(ComponentRepairDestroyTest, TheRepairIsDoneBeforeItsHandlerMayDestroyTheComponent)
{
    const char* const repair = "CheckConsistency: GameObject does not reference component RecordingComponent. Fixing.";
    for (const bool wholeGameObject : {false, true})
    {
        SCOPED_TRACE(wholeGameObject ? "with its game object" : "alone");
        GameObject& gameObject = MakeGameObject("Owner");
        // As a load leaves it: the link to the game object, no entry in its list.
        RecordingComponent& stray = Make<RecordingComponent>();
        stray.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
        const InstanceID strayID = stray.GetInstanceID();
        const InstanceID gameObjectID = gameObject.GetInstanceID();
        bool listedWhenReported = false;
        TestSupport::LogCapture log;
        {
            TestSupport::LogReaction reaction(kLogKindError, repair, [&] {
                listedWhenReported = gameObject.IndexOfComponent(&stray) != -1;
                if (wholeGameObject)
                {
                    DestroyObjectImmediate(&gameObject);
                }
                else
                {
                    DestroyObjectImmediate(&stray);
                }
            });
            stray.CheckConsistency();
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_TRUE(listedWhenReported);
        EXPECT_EQ(FindLiveObject(strayID), nullptr);
        EXPECT_EQ(log.CountContaining(repair), 1u);
        if (wholeGameObject)
        {
            EXPECT_EQ(FindLiveObject(gameObjectID), nullptr);
        }
        else
        {
            ASSERT_EQ(FindLiveObject(gameObjectID), &gameObject);
            EXPECT_EQ(gameObject.GetComponentCount(), 1);
            DeleteGameObjectForTest(gameObject);
        }
    }
}
} // namespace
