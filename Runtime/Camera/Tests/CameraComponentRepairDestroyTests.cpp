// The repair of a camera, light, projector or level-of-detail group its game
// object does not list reports the repair; a script handler of that message
// may destroy the component or its game object, and the component's own check
// touches nothing of it after.
// (The freed objects show under AddressSanitizer.)
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"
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
    const TestSupport::RepairDestroyScene scene{
        []() -> GameObject& { return MakeGameObject("View", false); }, {},
        [](GameObject& gameObject) { DeleteGameObjectForTest(gameObject); }};
    for (const Case& c : cases)
        TestSupport::ExpectRepairHandlerMayDestroy(c.className, c.make, scene);
}
