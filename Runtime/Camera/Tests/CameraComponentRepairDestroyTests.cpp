// The repair of a camera, light, projector or level-of-detail group its game
// object does not list reports the repair; a script handler of that message
// may destroy the component or its game object, and the component's own check
// touches nothing of it after.
// (The freed objects show under AddressSanitizer.)
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"

namespace
{
class CameraComponentRepairDestroyTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        Light::RegisterClassCallbacks();
        Projector::RegisterClassCallbacks();
        LODGroup::RegisterClassCallbacks();
    }
    template<class T>
    static Component& MakeForRepair()
    {
        return Make<T>();
    }
};
} // namespace

TEST_F(CameraComponentRepairDestroyTest, AComponentDestroyedByTheHandlerOfItsRepairIsNotTouchedAgain)
{
    struct Case
    {
        const char* className;
        Component& (*make)();
    };
    const Case cases[] = {
        {"Camera", &MakeForRepair<Camera>},
        {"Light", &MakeForRepair<Light>},
        {"Projector", &MakeForRepair<Projector>},
        {"LODGroup", &MakeForRepair<LODGroup>},
    };
    for (const Case& c : cases)
    {
        for (const bool wholeGameObject : {false, true})
        {
            SCOPED_TRACE(std::string(c.className) + (wholeGameObject ? " with its game object" : " alone"));
            GameObject& gameObject = MakeGameObject("View", false);
            // As a load leaves it: the link to the game object, no entry in its list.
            Component& component = c.make();
            component.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
            const InstanceID componentID = component.GetInstanceID();
            const InstanceID gameObjectID = gameObject.GetInstanceID();
            const std::string repair =
                std::string("CheckConsistency: GameObject does not reference component ") + c.className + ". Fixing.";
            TestSupport::LogCapture log;
            {
                TestSupport::LogReaction reaction(kLogKindError, repair, [&] {
                    if (wholeGameObject)
                    {
                        DestroyObjectImmediate(&gameObject);
                    }
                    else
                    {
                        DestroyObjectImmediate(&component);
                    }
                });
                component.CheckConsistency();
                EXPECT_TRUE(reaction.Ran());
            }
            EXPECT_EQ(FindLiveObject(componentID), nullptr);
            EXPECT_EQ(log.CountContaining(repair), 1u);
            if (wholeGameObject)
            {
                EXPECT_EQ(FindLiveObject(gameObjectID), nullptr);
            }
            else
            {
                ASSERT_EQ(FindLiveObject(gameObjectID), &gameObject);
                DeleteGameObjectForTest(gameObject);
            }
        }
    }
}
