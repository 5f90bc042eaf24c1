// An agent or obstacle that logs a refused value (a base offset read from a
// file, a position that is not finite) or warns that it found no NavMesh runs the game's script log handler at
// once, and the handler may destroy the component or its game object there:
// neither is touched afterwards. (The freed component shows under
// AddressSanitizer.)
#include <functional>
#include <limits>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Navigation/TestSupport/NavSceneFixture.h"

namespace
{
class NavLogHandlerDestroysTest : public NavSceneTest
{
protected:
    void SetUp() override
    {
        NavSceneTest::SetUp();
        ActivateScene(&MakeNavMesh(GridBytes(3, 3)));
    }
};
} // namespace

TEST_F(NavLogHandlerDestroysTest, AnAgentOrObstacleDestroyedAtItsRefusalIsNotTouchedAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Quaternionf turned(0, 0.70710677F, 0, 0.70710677F);
    struct Case
    {
        const char* name;
        LogKind kind;
        const char* message;
        std::function<Component&()> make;
        std::function<void(Component&)> act;
    };
    const Case cases[] = {
        {"agent base offset read from a file", kLogKindError, "NavMeshAgent base offset is not finite",
         [this]() -> Component& { return MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5)); },
         [nan](Component& c) {
             auto& agent = static_cast<NavMeshAgent&>(c);
             agent.m_BaseOffset = nan;
             agent.AwakeAfterLoad(kAwakeLoadedFromFile);
         }},
        {"agent moved and turned to a point that is not finite", kLogKindError, "NavMeshAgent position is not finite",
         [this]() -> Component& { return MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5)); },
         [nan, turned](Component& c) {
             TransformOf(c.GetGameObject()).SetPositionAndRotation(Vector3f(nan, 0, 5), turned);
         }},
        {"obstacle joins the crowd at a point that is not finite", kLogKindError, "NavMeshObstacle position is not finite",
         // Made inactive: it joins the crowd as its game object wakes.
         [this, nan]() -> Component& { return MakeAt<NavMeshObstacle>("obstacle", Vector3f(nan, 0, 5), false); },
         [](Component& c) { c.GetGameObject().Activate(); }},
        {"agent woken far from the NavMesh", kLogKindWarning, "Failed to create agent because it is not close enough",
         [this]() -> Component& { return MakeAt<NavMeshAgent>("agent", Vector3f(200, 0, 200), false); },
         [](Component& c) { c.GetGameObject().Activate(); }},
    };
    for (const bool wholeObject : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (wholeObject ? ", game object destroyed" : ", component destroyed"));
            Component& component = c.make();
            GameObject& holder = component.GetGameObject();
            const InstanceID componentId = component.GetInstanceID();
            const InstanceID holderId = holder.GetInstanceID();
            {
                TestSupport::LogReaction reaction(c.kind, c.message, [&] {
                    if (wholeObject)
                        DestroyObjectImmediate(&holder);
                    else
                        DestroyObjectImmediate(&component);
                });
                c.act(component);
                EXPECT_TRUE(reaction.Ran());
            }
            EXPECT_EQ(ObjectFromInstanceId(componentId), nullptr) << "the handler destroyed it";
            if (Object* left = ObjectFromInstanceId(holderId))
            {
                EXPECT_FALSE(wholeObject);
                DestroyObjectImmediate(left);
            }
            Frames(2);
            EXPECT_EQ(Manager().AgentCount(), 0u);
        }
    }
}
