// The repair of a navigation component its game object does not list reports
// the repair; a script handler of that message may destroy the component or
// its game object, and the component's own check touches nothing of it after.
// (The freed objects show under AddressSanitizer.)
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/TestSupport/NavSceneFixture.h"

namespace
{
class NavComponentRepairDestroyTest : public NavSceneTest
{
protected:
    template<class T>
    static Component& MakeForRepair()
    {
        return Make<T>();
    }
};
} // namespace

TEST_F(NavComponentRepairDestroyTest, AComponentDestroyedByTheHandlerOfItsRepairIsNotTouchedAgain)
{
    struct Case
    {
        const char* className;
        Component& (*make)();
    };
    const Case cases[] = {
        {"NavMeshAgent", &MakeForRepair<NavMeshAgent>},
        {"NavMeshObstacle", &MakeForRepair<NavMeshObstacle>},
    };
    const TestSupport::RepairDestroyScene scene{
        []() -> GameObject& { return MakeGameObject("Walker", false); }, {},
        [](GameObject& gameObject) { DeleteGameObjectForTest(gameObject); }};
    for (const Case& c : cases)
        TestSupport::ExpectRepairHandlerMayDestroy(c.className, c.make, scene);
}
