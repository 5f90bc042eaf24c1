#pragma once
// Removes a spawned particle effect once it has no particles left: every
// checkInterval seconds it counts the particles of its own system and
// destroys its object at a count of 0. A system that has not emitted yet
// at the first check counts 0 too.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class ParticleSelfDestroy : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::ParticleSystem> particleSystem;
    float checkInterval = 1.0F;

    // Engine callbacks.
    void Awake();
    void Start();

    Durnex::Enumerator WatchParticles();
};
