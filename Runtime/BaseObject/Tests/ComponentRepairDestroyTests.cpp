// The repair of a component its game object does not list is reported after
// the repair: a script handler of that message may destroy the component or
// its game object, and the check touches neither after it.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
class ComponentRepairDestroyTest : public SceneTest
{
};

TEST_F(ComponentRepairDestroyTest, TheRepairIsDoneBeforeItsHandlerMayDestroyTheComponent)
{
    const TestSupport::RepairDestroyScene scene{
        []() -> GameObject& { return MakeGameObject("Owner"); }, {},
        [](GameObject& gameObject) { DeleteGameObjectForTest(gameObject); }};
    TestSupport::ExpectRepairHandlerMayDestroy(
        "RecordingComponent", []() -> Component& { return Make<RecordingComponent>(); }, scene);
}
} // namespace
