/*
 * Shows an effect's sprites for a set time per hand-out and then hides and parks it. Awake records
 * the renderers and the parking place that PlayEffect uses.
 */
#include "Game/View/PooledEffect.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void PooledEffect::Awake()
{
    renderers = GetComponentsInSelfAndChildren<E::SpriteRenderer>(true);
    parkPosition = get_transform()->get_position();
    SetShown(false);
}

void PooledEffect::OnSpawnedFromPool()
{
    // An earlier run left alive would hide and park the copy partway through the new one.
    StopCoroutine(Durnex::NewString(GameNames::kPlayEffectRoutine));
    StartCoroutine(Durnex::NewString(GameNames::kPlayEffectRoutine));
}

Durnex::Enumerator PooledEffect::PlayEffect()
{
    playing = true;
    SetShown(true);
    co_yield Durnex::New<E::WaitForSeconds>(duration);
    // Hidden before it moves, so the jump back is not seen.
    SetShown(false);
    get_transform()->set_position(parkPosition);
    playing = false;
}

void PooledEffect::SetShown(bool shown)
{
    if (!renderers)
        return;
    for (const Ref<E::SpriteRenderer>& renderer : *renderers)
    {
        if (renderer)
            renderer->set_enabled(shown);
    }
}
