#pragma once
// The player's start-up with the engine image and a game image
// ("ParticleScripts.dll") whose watcher behaviour reads the particle count
// of a system tree every frame; particle systems built by script code, with
// the engine systems set to emit a fixed rate without playing on awake.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ParticleScriptTest
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;

constexpr const char* kParticleImage = "ParticleScripts.dll";
// Every frame of these tests lasts this long.
constexpr float kFrameDelta = 0.1F;

// Each Update writes the particle count of the watched system and of every
// system of its tree, summed.
class TreeWatcher : public E::DurnexBehaviour
{
public:
    Ref<E::ParticleSystem> watched;
    static std::vector<int32_t>& Counts()
    {
        static std::vector<int32_t> s_Counts;
        return s_Counts;
    }
    void Update()
    {
        if (!E::Object::op_Implicit(Ref<E::Object>(watched.Get())))
            return;
        Ref<Durnex::Array<Ref<E::ParticleSystem>>> tree = E::ParticleSystem::CollectSystemTree(watched);
        int32_t total = 0;
        for (int32_t i = 0; i < tree->get_Length(); ++i)
            total += (*tree)[i]->get_particleCount();
        Counts().push_back(total);
    }
};

inline void RegisterParticleScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<TreeWatcher>(image, "", "TreeWatcher")
        .Parent<E::DurnexBehaviour>()
        .Field("watched", &TreeWatcher::watched)
        .Method<&TreeWatcher::Update>("Update")
        .Build();
}

class Fixture : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        TreeWatcher::Counts().clear();
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kParticleImage, &RegisterParticleScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kParticleImage);
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        m_SavedEnvironment = GetRenderEnvironment();
        RenderEnvironment environment = m_SavedEnvironment;
        environment.frameDeltaTime = [] { return kFrameDelta; };
        SetRenderEnvironment(environment);
    }
    void TearDown() override
    {
        DestroyScene();
        SetRenderEnvironment(m_SavedEnvironment);
        std::vector<int32_t>().swap(TreeWatcher::Counts());
        SceneTest::Fixture::TearDown();
    }

    // A system made by script code on a new object under `parent` (none:
    // a root); `rate` particles a second of five seconds' life, standing
    // still, stopped and empty until something plays it.
    static Ref<E::ParticleSystem> AddSystem(const char* name, const Ref<E::GameObject>& parent, float rate = 20.0F)
    {
        Ref<E::GameObject> gameObject = AddObject(name, parent);
        Ref<E::ParticleSystem> system;
        Script([&] { system = gameObject->AddComponent<E::ParticleSystem>(); });
        EXPECT_TRUE(static_cast<bool>(system)) << name;
        if (!system)
            return system;
        ::ParticleSystem& native = NativeSystem(system);
        native.GetSettings().playOnAwake = false;
        native.GetSettings().randomSeed = 4242;
        native.GetInitialModule().startLifetime.SetScalar(5.0F);
        native.GetInitialModule().startSpeed.SetScalar(0.0F);
        native.GetShapeModule().SetEnabled(false);
        native.GetEmissionModule().rate.SetScalar(rate);
        native.Stop();
        native.Clear(true);
        return system;
    }
    // A plain game object made by script code under `parent` (none: a root).
    static Ref<E::GameObject> AddObject(const char* name, const Ref<E::GameObject>& parent)
    {
        Ref<E::GameObject> gameObject;
        Script([&] {
            gameObject = Durnex::New<E::GameObject>(S(name));
            if (parent)
                gameObject->get_transform()->SetParent(parent->get_transform());
        });
        return gameObject;
    }
    static Ref<E::GameObject> ObjectOf(const Ref<E::ParticleSystem>& system)
    {
        Ref<E::GameObject> gameObject;
        Script([&] { gameObject = system->get_ownerGameObject(); });
        return gameObject;
    }
    static ::ParticleSystem& NativeSystem(const Ref<E::ParticleSystem>& system) { return *Native<::ParticleSystem>(system); }
    // Playing and emitting (not stopped).
    static bool IsEmitting(const Ref<E::ParticleSystem>& system)
    {
        ::ParticleSystem& native = NativeSystem(system);
        return native.IsPlaying() && !native.GetPlayState().stopEmitting;
    }
    // One frame of the particle pipeline as the player loop runs it.
    static void ParticleFrame()
    {
        ::ParticleSystem::StartFrameUpdates();
        ::ParticleSystem::FinishFrameUpdates();
    }

    RenderEnvironment m_SavedEnvironment;
};
} // namespace ParticleScriptTest
