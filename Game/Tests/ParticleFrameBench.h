#pragma once
// Effects over the engine's own particle systems on the game clock: the
// particle steps last as long as the game's frames (0.02 s), each game frame
// is followed by the particle pipeline's frame as the player loop runs them,
// and sparks that stand still are made stopped until the test plays them.
#include <cstdint>
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest
{
// `Base` is one of the game's scene fixtures (GameSceneFixture or below).
template<class Base>
class ParticleFrameTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        m_SavedEnvironment = GetRenderEnvironment();
        RenderEnvironment environment = m_SavedEnvironment;
        // The particle steps last as long as the game's frames.
        environment.frameDeltaTime = [] { return 0.02F; };
        SetRenderEnvironment(environment);
    }
    void TearDown() override
    {
        SetRenderEnvironment(m_SavedEnvironment);
        Base::TearDown();
    }

    // An object (inactive until the caller wakes it) with a particle system
    // of `rate` still sparks a second living `lifetime` seconds, stopped
    // until played.
    Ref<E::ParticleSystem> MakeStillSparks(const char* name, Ref<E::GameObject>& holder, uint32_t randomSeed,
                                           float lifetime, float rate)
    {
        Ref<E::ParticleSystem> system;
        this->Script([&] {
            holder = Durnex::New<E::GameObject>(S(name));
            holder->SetActive(false);
            system = holder->AddComponent<E::ParticleSystem>();
        });
        ::ParticleSystem& native = *this->template Native<::ParticleSystem>(system);
        native.GetSettings().playOnAwake = false;
        native.GetSettings().randomSeed = randomSeed;
        native.GetInitialModule().startLifetime.SetScalar(lifetime);
        native.GetInitialModule().startSpeed.SetScalar(0.0F);
        native.GetShapeModule().SetEnabled(false);
        native.GetEmissionModule().rate.SetScalar(rate);
        native.Stop();
        native.Clear(true);
        return system;
    }

    // Game frames, each followed by the particle pipeline's frame.
    void RunWithParticles(float seconds)
    {
        const int frames = static_cast<int>(seconds / this->m_Clock->Step() + 0.5F);
        for (int i = 0; i < frames; ++i)
        {
            this->Frame();
            ::ParticleSystem::StartFrameUpdates();
            ::ParticleSystem::FinishFrameUpdates();
        }
    }

private:
    RenderEnvironment m_SavedEnvironment;
};
} // namespace GameTest
