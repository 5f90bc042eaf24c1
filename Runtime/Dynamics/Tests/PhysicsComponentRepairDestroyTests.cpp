// The repair of a physics component its game object does not list reports the
// repair; a script handler of that message may destroy the component or its
// game object, and the component's own check touches nothing of it after.
// (The freed objects show under AddressSanitizer.)
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"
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
    const TestSupport::RepairDestroyScene scene{
        []() -> GameObject& { return MakeGameObject("Body", false); }, {},
        [](GameObject& gameObject) { DeleteGameObjectForTest(gameObject); }};
    for (const Case& c : cases)
        TestSupport::ExpectRepairHandlerMayDestroy(c.className, c.make, scene);
}
