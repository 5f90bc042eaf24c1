/*
 * Builds particle systems from a short spec and steps them frame by frame without a player. SetUp
 * points the render environment's frame time at FrameDelta, RunFrame sets that value and runs the
 * particle and renderer updates, and TearDown removes what the test made. MakeSystem and
 * MakePlainObject record their game objects in m_Made, and its order decides the order of
 * deletion.
 */
#pragma once
// Particle systems in a scene: the scene classes, cameras, meshes and the
// particle classes started as the player starts them, a frame clock the test
// sets, and helpers that build systems with their settings and run frames
// through the same calls the player loop makes.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/WindZone.h"

namespace particle_test
{
// Being an inline function, it shares one static across all files that include it. Returning a
// reference lets the capture-free lambda in the environment read the current value at each call.
inline float& FrameDelta()
{
    static float s_Delta = 0.0F;
    return s_Delta;
}

// What a system is built with; every test states what it relies on.
struct SystemSpec
{
    float lifetime = 5.0F;
    float speed = 0.0F;
    float size = 1.0F;
    // With a rate of 0 and no bursts a default system emits nothing; a test has to set one of them
    // to get particles.
    float rate = 0.0F;
    int maxParticles = 1000;
    float length = 5.0F;
    bool looping = true;
    bool prewarm = false;
    float startDelay = 0.0F;
    bool moveWithTransform = true;
    // Bursts as (time, count).
    std::vector<std::pair<float, int>> bursts;
    bool withRenderer = false;
    // Borrowed: the parent must be alive when the system is made, and must have been made earlier
    // so that it is deleted later.
    GameObject* parent = nullptr;
    Vector3f position = Vector3f(0, 0, 0);
};

// A fixture that overrides one of the three hooks calls the version here as well, since the
// classes, the clock and the clean-up are set up in them.
class ParticleSceneTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RegisterCameraClasses();
        MeshRenderer::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        ParticleSystem::RegisterClassCallbacks();
        ParticleSystemRenderer::RegisterClassCallbacks();
        WindZone::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        RenderEnvironment environment;
        environment.frameDeltaTime = [] { return FrameDelta(); };
        SetRenderEnvironment(environment);
        // The value is static and keeps what the last test's RunFrame left, so each test starts
        // again from 0.1.
        FrameDelta() = 0.1F;
        m_Clock.SetFixedDeltaTime(0.02F);
    }
    void TearDown() override
    {
        // Children were made after their parents: they go first.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectForTest(**it);
        m_Made.clear();
        std::vector<Object*> meshes;
        // The meshes are gathered into a list first, so none is destroyed while the search is
        // still running.
        FindAllObjectsOfClass(Mesh::kClassID, &meshes, false);
        for (Object* mesh : meshes)
            DestroyObjectImmediate(mesh);
        StopJobScheduler();
        // Replaces the environment that reads FrameDelta with a default one before the base
        // fixture shuts down.
        SetRenderEnvironment(RenderEnvironment());
        SceneTest::TearDown();
    }

    ParticleSystem& MakeSystem(const char* name, const SystemSpec& spec = SystemSpec())
    {
        // The object starts inactive and is activated only when the link to its parent, the
        // settings and the components are in place, so nothing wakes up half configured.
        GameObject& gameObject = MakeGameObject(name, false);
        if (spec.parent != nullptr)
            LinkChildRaw(*spec.parent, gameObject, false);
        TransformOf(gameObject).SetLocalPosition(spec.position);
        ParticleSystem& system = Make<ParticleSystem>();
        ParticleSystemSettings& settings = system.GetSettings();
        settings.playOnAwake = false;
        // A fixed seed keeps the system from depending on how many systems were made before it.
        settings.randomSeed = 12345;
        settings.lengthInSec = spec.length;
        settings.looping = spec.looping;
        settings.prewarm = spec.prewarm;
        settings.startDelay = spec.startDelay;
        settings.moveWithTransform = spec.moveWithTransform;
        InitialModule& initial = system.GetInitialModule();
        initial.startLifetime.SetScalar(spec.lifetime);
        initial.startSpeed.SetScalar(spec.speed);
        initial.startSize.SetScalar(spec.size);
        initial.maxNumParticles = spec.maxParticles;
        // The pixel tests expect each billboard at its system's own position, so a test that needs
        // a shape turns the module on itself.
        system.GetShapeModule().SetEnabled(false);
        EmissionModule& emission = system.GetEmissionModule();
        emission.rate.SetScalar(spec.rate);
        // The values are narrowed: up to 255 bursts and up to 65535 particles per burst keep their
        // number.
        emission.burstCount = static_cast<uint8_t>(spec.bursts.size());
        for (size_t i = 0; i < spec.bursts.size(); ++i)
        {
            emission.burstTimes[i] = spec.bursts[i].first;
            emission.burstCounts[i] = static_cast<uint16_t>(spec.bursts[i].second);
        }
        gameObject.AddComponentInternal(&system);
        // Added before activation, so the system and its renderer become active together.
        if (spec.withRenderer)
            AddComponent<ParticleSystemRenderer>(gameObject);
        gameObject.Activate();
        m_Made.push_back(&gameObject);
        return system;
    }

    // One frame as the player loop runs it: start, (late update), finish,
    // then the renderer update.
    static void RunFrame(float delta)
    {
        // Set before the updates, because the environment's frameDeltaTime reads it when asked.
        FrameDelta() = delta;
        ParticleSystem::StartFrameUpdates();
        ParticleSystem::FinishFrameUpdates();
        UpdateAllRenderers();
    }

    static bool IsListed(const ParticleSystem& system)
    {
        const DynamicArray<ParticleSystem*>& systems = ParticleSystem::GetActiveSystems();
        // Compares addresses only and reads nothing from the listed systems.
        for (ParticleSystem* listed : systems)
            if (listed == &system)
                return true;
        return false;
    }

    // A plain game object (for hierarchy gaps), deleted after the test.
    GameObject& MakePlainObject(const char* name, GameObject* parent)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        // Linked while still inactive, as in MakeSystem, so that activation already finds the
        // object under its parent.
        if (parent != nullptr)
            LinkChildRaw(*parent, gameObject, false);
        gameObject.Activate();
        m_Made.push_back(&gameObject);
        return gameObject;
    }

    FakeTimeManager m_Clock;
    // Parents stand before their children. TearDown dereferences every entry, so a test that
    // destroys a listed game object itself must first erase it from here.
    std::vector<GameObject*> m_Made;
};
} // namespace particle_test
