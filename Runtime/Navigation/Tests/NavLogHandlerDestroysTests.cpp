// An agent or obstacle that logs a refused value (a base offset read from a
// file, a position that is not finite, a size past 1e15 at its transform's
// scale) or warns that it found no NavMesh runs the game's script log handler
// at once, and the handler may destroy the component or its game object
// there: neither is touched afterwards. (The freed component shows under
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
        m_Mesh = &MakeNavMesh(GridBytes(3, 3));
        ActivateScene(m_Mesh);
    }
    // In the crowd already: the size errors of its join are logged before a case's handler is installed.
    template<class T>
    T& MakeScaledAt(const Vector3f& scale)
    {
        T& component = MakeAt<T>("scaled", Vector3f(5, 0, 5), false);
        TransformOf(component.GetGameObject()).SetLocalScale(scale);
        component.GetGameObject().Activate();
        return component;
    }
    NavMesh* m_Mesh = nullptr;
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
        {"obstacle at a point that is not finite joins the crowd of a mesh made active", kLogKindError,
         "NavMeshObstacle position is not finite",
         [this, nan]() -> Component& {
             NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(5, 0, 5));
             // Out of the crowd with the mesh, and moved where no crowd is told.
             ActivateScene(nullptr);
             TransformOf(obstacle.GetGameObject()).SetPosition(Vector3f(nan, 0, 5));
             return obstacle;
         },
         [this](Component&) { ActivateScene(m_Mesh); }},
        {"agent sized from its object at a scale past 1e15", kLogKindError, "NavMeshAgent size is larger than 1e15",
         [this]() -> Component& { return MakeScaledAt<NavMeshAgent>(Vector3f(4e15F, 1, 4e15F)); },
         [](Component& c) { c.ResetFromContext(); }},
        {"obstacle sized from its object at a scale past 1e15", kLogKindError,
         "NavMeshObstacle size is larger than 1e15",
         [this]() -> Component& { return MakeScaledAt<NavMeshObstacle>(Vector3f(4e15F, 1, 4e15F)); },
         [](Component& c) { c.ResetFromContext(); }},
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

// The error of an obstacle that joins the crowd at a point that is not finite
// runs the handler while the obstacle is half way into the crowd. A handler
// that switches the obstacle off takes it out of the crowd again, and one
// that destroys the scene's NavMesh frees the crowd itself: the rest of the
// join (its size and velocity) must then reach neither the slot it left nor
// the freed crowd. (Either shows under AddressSanitizer.)
TEST_F(NavLogHandlerDestroysTest, AnObstacleWhoseCrowdGoesAtItsRefusalFinishesJoiningWithoutIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        bool destroysMesh;
    };
    for (const Case& c : {Case{"obstacle switched off", false}, Case{"NavMesh destroyed", true}})
    {
        SCOPED_TRACE(c.name);
        NavMeshSettings* settings = GetNavMeshSettings();
        ASSERT_NE(settings, nullptr);
        NavMesh* mesh = settings->GetNavMesh();
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(Manager().GetCrowd(), nullptr);
        // A cylinder another obstacle already holds: the slot after it is the one the new obstacle takes.
        NavMeshObstacle& settled = MakeAt<NavMeshObstacle>("settled", Vector3f(8, 0, 8));
        ASSERT_EQ(settled.GetCrowdHandle(), 0);
        NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(nan, 0, 5), false);
        obstacle.SetRadius(3.0F);
        {
            TestSupport::LogReaction reaction(kLogKindError, "NavMeshObstacle position is not finite", [&] {
                if (c.destroysMesh)
                    DestroyObjectImmediate(mesh);
                else
                    obstacle.SetEnabled(false);
            });
            obstacle.GetGameObject().Activate();
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
        if (c.destroysMesh)
        {
            EXPECT_EQ(GetActiveNavCrowd(), nullptr);
            EXPECT_EQ(settled.GetCrowdHandle(), -1);
            ActivateScene(&MakeNavMesh(GridBytes(3, 3)));
        }
        else
        {
            // The settled cylinder keeps its own shape.
            ASSERT_NE(settled.GetCrowdHandle(), -1);
            EXPECT_FLOAT_EQ(Manager().GetCrowd()->GetObstacle(settled.GetCrowdHandle()).radius, 0.5F);
        }
        DestroyObjectImmediate(&obstacle.GetGameObject());
        DestroyObjectImmediate(&settled.GetGameObject());
        Frames(2);
    }
}
