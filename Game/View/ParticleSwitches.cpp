/*
 * Holds two small components, each working on the particle system of its own object: one turns
 * emission off on a menu event, the other watches the particle count every frame and messages its
 * parent.
 */
#include "Game/View/ParticleSwitches.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
using Plain = Durnex::Delegate<void()>;

void EmissionStopper::Awake()
{
    particleSystem = GetComponent<E::ParticleSystem>();
}

void EmissionStopper::OnEnable()
{
    m_StopHandler = Plain::Create<&EmissionStopper::StopEmission>(Ref<EmissionStopper>(this));
    AddMenuHandler(MenuEvent::kPageSequenceFinished, m_StopHandler);
}

void EmissionStopper::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kPageSequenceFinished, m_StopHandler);
}

void EmissionStopper::StopEmission()
{
    particleSystem->set_enableEmission(false);
}

void ParticlesDoneNotifier::Awake()
{
    particleSystem = GetComponent<E::ParticleSystem>();
}

void ParticlesDoneNotifier::Update()
{
    const int32_t count = particleSystem->get_particleCount();
    // Counts of 5, 0, 0 clear the flag, send one message, then send nothing, so each dying out is
    // told once.
    if (count != 0 || notified)
    {
        // Particles alive again: the next dying out is told.
        if (count > 0 && notified)
            notified = false;
        return;
    }
    notified = true;
    // The object must have a parent, but the parent need not handle the message.
    get_transform()->get_parentTransform()->get_ownerGameObject()->SendMessage(messageName,
                                                                               E::SendMessageOptions::DontRequireReceiver);
}
