// The effect pool of a level as the player runs it: the scene written by our
// scene writer, loaded by the player's replacing level load and run through
// the player loop in frames of 0.02 s. A pooled copy that carries particles
// plays them where each spawn puts it; a copy of an entry without particles
// plays nothing.
#include <gtest/gtest.h>
#include "Game/Core/EffectPool.h"
#include "Game/GameNames.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/Tests/NominalFrameSceneFileBench.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace EffectPoolParticlesSceneFileTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

class EffectPoolParticlesSceneFileTest : public GameTest::NominalFrameSceneFileTest
{
protected:
    EffectPoolParticlesSceneFileTest() : NominalFrameSceneFileTest("game-effect-pool-scenes", &GameTest::RegisterGameImageForTests) {}

    static Ref<E::GameObject> ScriptGameObject(GameObject& object)
    {
        return Ref<E::GameObject>(static_cast<E::GameObject*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
    }

    // A prefab parked far off with a burst of 0.1 s (sparks of 0.2 s) on a
    // child, which only a spawn plays.
    static GameObject& BurstPrefab(SceneFileBuilder& scene, const char* name)
    {
        GameObject& prefab = scene.MakeGameObject(name, Vector3f(500, 500, 0));
        GameObject& burst = scene.MakeGameObject("Burst", Vector3f(0, 0, 0));
        SceneFileBuilder::SetParent(burst, prefab);
        GameTest::AddSparkBurst(scene, burst, 0.1F, 0.2F, 5).GetSettings().playOnAwake = false;
        return prefab;
    }

    // "Sparks": three copies that restart their particles; "Quiet": one copy
    // of the same kind of prefab, not told to play.
    void WriteLevel()
    {
        SceneFileBuilder scene;
        GameObject& sparks = BurstPrefab(scene, "SparksPrefab");
        GameObject& quiet = BurstPrefab(scene, "QuietPrefab");
        GameObject& holder = scene.MakeGameObject("Effects");
        EffectPool& pool = AddScript<EffectPool>(scene, holder, "EffectPool");
        Script([&] {
            pool.entries = EffectPool::Entries::New(2);
            const struct
            {
                const char* name;
                int32_t size;
                bool particles;
                GameObject& prefab;
            } kEntries[] = {{"Sparks", 3, true, sparks}, {"Quiet", 1, false, quiet}};
            for (int32_t i = 0; i < 2; ++i)
            {
                Ref<EffectPoolEntry> entry = Durnex::New<EffectPoolEntry>();
                entry->name = Durnex::NewString(kEntries[i].name);
                entry->poolSize = kEntries[i].size;
                entry->hasParticles = kEntries[i].particles;
                entry->prefab = ScriptGameObject(kEntries[i].prefab);
                (*pool.entries)[i] = entry;
            }
        });
        ASSERT_TRUE(scene.Write(m_Folder.File("level.scene")));
    }

    Ref<E::GameObject> Spawn(const char* name, float x)
    {
        Ref<E::GameObject> copy;
        Script([&] { copy = m_Pool->Spawn(Durnex::NewString(name), E::Vector3{x, 0, 0}, E::Quaternion::get_identityRotation()); });
        return copy;
    }
    // The particle system under a handed-out copy, as the engine holds it.
    static ::ParticleSystem* SystemOf(const Ref<E::GameObject>& copy)
    {
        Ref<E::ParticleSystem> system;
        Script([&] { system = copy->GetComponentInSelfOrChildren<E::ParticleSystem>(); });
        return system ? static_cast<::ParticleSystem*>(system->m_CachedPtr) : nullptr;
    }

    EffectPool* m_Pool = nullptr;
};

TEST_F(EffectPoolParticlesSceneFileTest, ASpawnedCopyPlaysItsParticlesWhereItWasPutAndAQuietEntryPlaysNone)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevel());
    SceneLoadSupport::LoadScene("level.scene", "FirstArea_1");
    m_Pool = SceneLoadSupport::Loaded<EffectPool>("EffectPool");
    ASSERT_NE(m_Pool, nullptr);
    Frames(1);
    Ref<EffectPoolEntry> sparks = (*m_Pool->entries)[0];
    ASSERT_TRUE(sparks->particles) << "built with a system for each copy";
    ASSERT_EQ(sparks->particles->Length(), 3);
    for (int32_t j = 0; j < 3; ++j)
        EXPECT_TRUE((*sparks->particles)[j]) << j;

    Ref<E::GameObject> first = Spawn("Sparks", 5);
    ::ParticleSystem* firstSystem = SystemOf(first);
    ASSERT_NE(firstSystem, nullptr);
    Frames(1);
    EXPECT_TRUE(firstSystem->IsPlaying());
    EXPECT_GT(firstSystem->GetParticleCount(), 0u) << "live particles one frame after the spawn";
    // The burst and its sparks are over well before the pool comes round again.
    Frames(20);
    EXPECT_EQ(firstSystem->GetParticleCount(), 0u);
    Spawn("Sparks", 6);
    Spawn("Sparks", 7);
    Ref<E::GameObject> again = Spawn("Sparks", 8);
    ASSERT_EQ(again.Get(), first.Get()) << "a pool of 3 hands copy 0 out again at the fourth spawn";
    Frames(1);
    EXPECT_TRUE(firstSystem->IsPlaying());
    EXPECT_GT(firstSystem->GetParticleCount(), 0u) << "restarted";
    EXPECT_NEAR(firstSystem->GetGameObject().GetTransform()->GetPosition().x, 8.0F, 1e-4F) << "at its new place";

    Ref<E::GameObject> quiet = Spawn("Quiet", 9);
    ::ParticleSystem* quietSystem = SystemOf(quiet);
    ASSERT_NE(quietSystem, nullptr);
    Frames(3);
    EXPECT_FALSE(quietSystem->IsPlaying());
    EXPECT_EQ(quietSystem->GetParticleCount(), 0u);
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
}
} // namespace
} // namespace EffectPoolParticlesSceneFileTests
