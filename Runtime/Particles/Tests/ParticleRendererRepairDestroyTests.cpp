// The repair of a particle renderer its game object does not list reports the
// repair; a script handler of that message may destroy the renderer or its
// game object, and the renderer's own check touches nothing of it after.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
class ParticleRendererRepairDestroyTest : public particle_test::ParticleSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        ParticleSceneTest::RegisterExtraClassCallbacks();
        ParticleRenderer::RegisterClassCallbacks();
    }
    template<class T>
    static Component& MakeForRepair()
    {
        return Make<T>();
    }
};

TEST_F(ParticleRendererRepairDestroyTest, ARendererDestroyedByTheHandlerOfItsRepairIsNotTouchedAgain)
{
    struct Case
    {
        const char* className;
        Component& (*make)();
        bool wholeGameObject;
    };
    const Case cases[] = {
        {"ParticleSystemRenderer", &MakeForRepair<ParticleSystemRenderer>, false},
        {"ParticleSystemRenderer", &MakeForRepair<ParticleSystemRenderer>, true},
        {"ParticleRenderer", &MakeForRepair<ParticleRenderer>, false},
        {"ParticleRenderer", &MakeForRepair<ParticleRenderer>, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + (c.wholeGameObject ? " with its game object" : " alone"));
        GameObject& gameObject = MakeGameObject("Particles", false);
        // As a load leaves it: the link to the game object, no entry in its list.
        Component& renderer = c.make();
        renderer.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
        const InstanceID rendererID = renderer.GetInstanceID();
        const InstanceID gameObjectID = gameObject.GetInstanceID();
        const std::string repair =
            std::string("CheckConsistency: GameObject does not reference component ") + c.className + ". Fixing.";
        TestSupport::LogCapture log;
        {
            TestSupport::LogReaction reaction(kLogKindError, repair, [&] {
                if (c.wholeGameObject)
                {
                    DestroyObjectImmediate(&gameObject);
                }
                else
                {
                    DestroyObjectImmediate(&renderer);
                }
            });
            renderer.CheckConsistency();
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(rendererID), nullptr);
        EXPECT_EQ(log.CountContaining(repair), 1u);
        if (c.wholeGameObject)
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
