// The repair of a physics component its game object does not list reports the
// repair; a script handler of that message may destroy the component or its
// game object, and the component's own check touches nothing of it after.
// (The freed objects show under AddressSanitizer.)
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Joints/CharacterJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
class PhysicsComponentRepairDestroyTest : public PhysicsTest
{
protected:
    template<class T>
    static Component& MakeForRepair()
    {
        return Make<T>();
    }
};
} // namespace

TEST_F(PhysicsComponentRepairDestroyTest, AComponentDestroyedByTheHandlerOfItsRepairIsNotTouchedAgain)
{
    struct Case
    {
        const char* className;
        Component& (*make)();
    };
    const Case cases[] = {
        {"Rigidbody", &MakeForRepair<Rigidbody>},
        {"ConstantForce", &MakeForRepair<ConstantForce>},
        {"WheelCollider", &MakeForRepair<WheelCollider>},
        {"HingeJoint", &MakeForRepair<HingeJoint>},
        {"CharacterJoint", &MakeForRepair<CharacterJoint>},
    };
    for (const Case& c : cases)
    {
        for (const bool wholeGameObject : {false, true})
        {
            SCOPED_TRACE(std::string(c.className) + (wholeGameObject ? " with its game object" : " alone"));
            GameObject& gameObject = MakeGameObject("Body", false);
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
