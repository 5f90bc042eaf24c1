/*
 * Polls a particle system from a coroutine started in Start and destroys the owning object when
 * the count reaches zero.
 */
#include "Game/View/ParticleSelfDestroy.h"
#include "Game/GameNames.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;

void ParticleSelfDestroy::Awake()
{
    particleSystem = GetComponent<E::ParticleSystem>();
}

void ParticleSelfDestroy::Start()
{
    StartCoroutine(Durnex::NewString(GameNames::kWatchParticlesRoutine));
}

Durnex::Enumerator ParticleSelfDestroy::WatchParticles()
{
    for (;;)
    {
        // Waiting before the first count gives the effect one interval to emit something.
        co_yield Durnex::New<E::WaitForSeconds>(checkInterval);
        // Tested on each round, since the system can be destroyed between two checks.
        if (!E::Object::op_Implicit(Durnex::Ref<E::Object>(particleSystem.Get())))
            Durnex::ThrowNullReferenceException("a particle self-destroy needs a particle system on its object");
        if (particleSystem->get_particleCount() == 0)
        {
            E::Object::Destroy(get_ownerGameObject());
            co_return;
        }
    }
}
