#pragma once
// Particle effects switched by events: emission turned off when the story
// pages end, and a notice to the parent object each time the particles
// have died out.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class EmissionStopper : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::ParticleSystem> particleSystem;

    // Engine callbacks.
    void Awake();
    void OnEnable();
    void OnDisable();

    // Handler of PageSequenceB::Finished.
    void StopEmission();

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_StopHandler;
};

class ParticlesDoneNotifier : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<System::String> messageName;
    Durnex::Ref<OrvelEngine::ParticleSystem> particleSystem;
    // Starts set, so a system that never had particles sends nothing.
    bool notified = true;

    // Engine callbacks.
    void Awake();
    void Update();
};
