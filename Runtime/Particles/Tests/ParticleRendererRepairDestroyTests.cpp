// The repair of a particle renderer its game object does not list reports the
// repair; a script handler of that message may destroy the renderer or its
// game object, and the renderer's own check touches nothing of it after.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"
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
    };
    const Case cases[] = {
        {"ParticleSystemRenderer", &MakeForRepair<ParticleSystemRenderer>},
        {"ParticleRenderer", &MakeForRepair<ParticleRenderer>},
    };
    const TestSupport::RepairDestroyScene scene{
        []() -> GameObject& { return MakeGameObject("Particles", false); }, {},
        [](GameObject& gameObject) { DeleteGameObjectForTest(gameObject); }};
    for (const Case& c : cases)
        TestSupport::ExpectRepairHandlerMayDestroy(c.className, c.make, scene);
}
} // namespace
