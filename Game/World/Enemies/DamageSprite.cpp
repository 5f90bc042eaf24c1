#include "Game/World/Enemies/DamageSprite.h"
#include <cmath>
#include "Game/World/Enemies/EnemyNames.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
namespace N = GameNames;

void DamageSprite::SetUp()
{
    if (!HasSprites())
        return;
    hitPoints = GetComponent<HitPoints>();
    spriteRenderer = GetComponentInSelfOrChildren<E::SpriteRenderer>();
    startHitPoints = static_cast<float>(hitPoints->hitPoints);
    stepSize = startHitPoints / static_cast<float>(sprites->Length() + 1);
}

void DamageSprite::ApplyDamage(int32_t)
{
    if (HasSprites())
        Refresh();
}

void DamageSprite::Refresh()
{
    if (hitPoints->hitPoints > 0)
        StartCoroutine(Durnex::NewString(N::kRefreshRoutine));
}

Durnex::Enumerator DamageSprite::RefreshRoutine()
{
    co_yield Durnex::New<E::WaitForEndOfFrame>();
    const int32_t step = static_cast<int32_t>(std::floor((startHitPoints - static_cast<float>(hitPoints->hitPoints)) / stepSize));
    // A hit that took the object past its last step (it normally dies in
    // that frame) leaves the sprite as it is instead of reading past the list.
    if (step >= 1 && step <= sprites->Length())
        spriteRenderer->set_displayedSprite((*sprites)[step - 1]);
}
