/*
 * Switches a particle system on when a boss attack finishes and off again after a fixed time.
 * Burst uses the system that Start looks up, and the subscription lasts only while the component
 * is enabled.
 */
#include "Game/View/ParticleBurst.h"
#include "Game/GameNames.h"
#include "Game/World/Enemies/PatternBoss.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void ParticleBurst::Start()
{
    particleSystem = GetComponentInSelfOrChildren<E::ParticleSystem>();
    // Emission is held off until the first Burst turns it on.
    particleSystem->set_enableEmission(false);
}

void ParticleBurst::OnEnable()
{
    m_BurstHandler = Durnex::Delegate<void()>::Create<&ParticleBurst::Burst>(Ref<ParticleBurst>(this));
    PatternBoss::add_AttackFinished(m_BurstHandler);
}

void ParticleBurst::OnDisable()
{
    PatternBoss::remove_AttackFinished(m_BurstHandler);
}

void ParticleBurst::Burst()
{
    particleSystem->set_enableEmission(true);
    particleSystem->Play();
    StartCoroutine(Durnex::NewString(GameNames::kStopAfterDelayRoutine));
}

Durnex::Enumerator ParticleBurst::StopAfterDelay()
{
    co_yield Durnex::New<E::WaitForSeconds>(kBurstSeconds);
    particleSystem->Stop();
    particleSystem->set_enableEmission(false);
}
