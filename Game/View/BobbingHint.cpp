/*
 * Moves a sprite along a sine wave in a coroutine and swaps its colour on the area trigger's
 * event. SetBobbing switches the flag that Bob's loop tests, while the event subscription lasts
 * from OnEnable to OnDisable.
 */
#include "Game/View/BobbingHint.h"
#include <cmath>
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "Game/World/Level/AreaTriggers.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

void BobbingHint::Start()
{
    spriteRenderer = GetComponentInSelfOrChildren<E::SpriteRenderer>();
    if (!PrefsStore::GetBool(N::kHintUpgradeKey, 0))
        E::Object::Destroy(get_ownerGameObject());
}

void BobbingHint::OnEnable()
{
    // Kept in a field so that OnDisable removes the very delegate added here.
    m_InsideHandler = Durnex::Delegate<void(bool)>::Create<&BobbingHint::SetHidden>(Ref<BobbingHint>(this));
    AreaTrigger::add_PlayerInside(m_InsideHandler);
}

void BobbingHint::OnDisable()
{
    AreaTrigger::remove_PlayerInside(m_InsideHandler);
}

void BobbingHint::SetBobbing(bool on)
{
    // Set before the coroutine starts, since Bob ends at once if it finds the flag false.
    bobbing = on;
    if (on)
        StartCoroutine(Durnex::NewString(N::kBobRoutine));
    else
        StopCoroutine(Durnex::NewString(N::kBobRoutine));
}

Durnex::Enumerator BobbingHint::Bob()
{
    Ref<E::Transform> own = get_transform();
    const E::Vector3 start = own->get_position();
    while (bobbing)
    {
        // Measured from the start height, not from the last frame's, so one run stays within 0.25
        // of it.
        const float rise = std::sin(E::Time::get_time() * kBobSpeed) * kBobHeight;
        own->set_position(E::Vector3{start.x, start.y + rise, start.z});
        co_yield nullptr;
    }
}

void BobbingHint::SetHidden(bool inside)
{
    spriteRenderer->set_color(inside ? hiddenColor : shownColor);
}
