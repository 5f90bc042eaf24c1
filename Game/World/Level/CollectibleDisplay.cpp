/*
 * Collects the sprite animators under a collectible's display when it wakes, then starts or stops
 * them together on request.
 */
#include "Game/World/Level/CollectibleDisplay.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void CollectibleDisplay::SetUp()
{
    animators = GetComponentsInSelfAndChildren<SpriteAnimator>(false);
    if (!mirrorGraphics)
        return;
    // A display without its sprite child fails its set-up here.
    Ref<E::Transform> graphics = get_transform()->Find(Durnex::NewString(GameNames::kGraphicsChild));
    if (!graphics)
        Durnex::ThrowNullReferenceException("the display has no '%s' child", GameNames::kGraphicsChild);
    // The half turn about y mirrors the sprite. It is set, not added, so it replaces whatever y
    // turn the child had.
    graphics->set_localEulerAngles(E::Vector3{0.0F, 180.0F, 0.0F});
}

void CollectibleDisplay::ShowCollected(bool on)
{
    // Since showing starts false, a first call with false stops nothing.
    if (on == showing)
        return;
    showing = on;
    if (animators.Get() == nullptr)
        return;
    for (Ref<SpriteAnimator>& animator : *animators)
    {
        if (!animator)
            continue;
        if (on)
        {
            // An animator without animations is passed over, as there is no first entry to name.
            if (animator->animations.Get() != nullptr && animator->animations->Length() > 0)
                animator->Play((*animator->animations)[0]->name, true, 0);
        }
        else
        {
            animator->StopAll();
        }
    }
}
