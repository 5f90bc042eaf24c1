// The repair of a 2D physics component its game object does not list reports
// the repair; a script handler of that message may destroy the component or
// its game object, and the component's own check touches nothing of it after.
// (The freed objects show under AddressSanitizer.)
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"
#include "Runtime/Physics2D/WheelJoint2D.h"

namespace
{
class Physics2DComponentRepairDestroyTest : public Physics2DTest
{
protected:
    template<class T>
    static Component& MakeForRepair()
    {
        return Make<T>();
    }
};
} // namespace

TEST_F(Physics2DComponentRepairDestroyTest, AComponentDestroyedByTheHandlerOfItsRepairIsNotTouchedAgain)
{
    struct Case
    {
        const char* className;
        Component& (*make)();
    };
    const Case cases[] = {
        {"Rigidbody2D", &MakeForRepair<Rigidbody2D>},
        {"BoxCollider2D", &MakeForRepair<BoxCollider2D>},
        {"CircleCollider2D", &MakeForRepair<CircleCollider2D>},
        {"DistanceJoint2D", &MakeForRepair<DistanceJoint2D>},
        {"HingeJoint2D", &MakeForRepair<HingeJoint2D>},
        {"SliderJoint2D", &MakeForRepair<SliderJoint2D>},
        {"SpringJoint2D", &MakeForRepair<SpringJoint2D>},
        {"WheelJoint2D", &MakeForRepair<WheelJoint2D>},
    };
    const TestSupport::RepairDestroyScene scene{
        []() -> GameObject& { return MakeGameObject("Body", false); }, {},
        [](GameObject& gameObject) { DeleteGameObjectForTest(gameObject); }};
    for (const Case& c : cases)
        TestSupport::ExpectRepairHandlerMayDestroy(c.className, c.make, scene);
}
