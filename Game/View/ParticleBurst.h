#pragma once
// A burst of particle emission for 0.3 s after each boss attack.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class ParticleBurst : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr float kBurstSeconds = 0.3F;

    Durnex::Ref<OrvelEngine::ParticleSystem> particleSystem;

    // Engine callbacks.
    void Start();
    void OnEnable();
    void OnDisable();

    // Handler of PatternBoss::AttackFinished. Every burst runs its own
    // timer: a second burst does not extend the first.
    void Burst();
    // By name.
    Durnex::Enumerator StopAfterDelay();

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_BurstHandler;
};
