/*
 * A collected key sets unlocked, and the player's next entry into the trigger then starts the
 * opening routine, once per lock.
 */
#include "Game/World/Level/KeyLock.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/World/Level/AreaTriggers.h"
#include "Game/World/Level/Pickups.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
using Durnex::Ref;

Durnex::Event<void()> KeyLock::Opened;

void KeyLock::SetUp()
{
    Ref<E::Transform> parent = get_transform()->get_parentTransform();
    if (!parent)
        Durnex::ThrowNullReferenceException();
    barrierRenderer = parent->GetComponentInSelfOrChildren<E::SpriteRenderer>();
    barrierCollider = parent->GetComponent<E::BoxCollider2D>();
}

void KeyLock::OnEnable()
{
    // Kept in a member so that OnDisable can remove the same delegate.
    m_KeyHandler = Durnex::Delegate<void()>::Create<&KeyLock::OnKeyCollected>(Ref<KeyLock>(this));
    KeyPickup::add_Collected(m_KeyHandler);
}

void KeyLock::OnDisable()
{
    KeyPickup::remove_Collected(m_KeyHandler);
}

void KeyLock::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (opened || !IsPlayerCollider(other) || !unlocked)
        return;
    // Set before the routine waits, so a second touch during openDelay can't start it again.
    opened = true;
    StartCoroutine(Durnex::NewString(GameNames::kOpenRoutine));
}

Durnex::Enumerator KeyLock::OpenRoutine()
{
    SoundEffects::get_instance()->PlayAtZero(unlockSound, volume);
    co_yield Durnex::New<E::WaitForSeconds>(openDelay);
    Opened.Raise();
    SoundEffects::get_instance()->PlayAtZero(openSound, volume);
    // The barrier blocks up to this point, so handlers of Opened run while the way is still
    // closed.
    barrierCollider->set_enabled(false);
    barrierRenderer->set_displayedSprite(openSprite);
}
