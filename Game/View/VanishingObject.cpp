/*
 * Runs a triggered object through blinking, vanishing and, if it respawns, coming back. Trigger
 * starts the routine by name, and the busy flag, set by the routine and cleared in Reappear, keeps
 * a second run out. The renderers found in Start are shared by the blink, the fading and the
 * return.
 */
#include "Game/View/VanishingObject.h"
#include "Game/GameNames.h"
#include "Game/View/SpriteBlink.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void VanishingObject::Start()
{
    Ref<E::Transform> graphics = get_transform()->Find(Durnex::NewString(GameNames::kGraphicsChild));
    if (!graphics)
        Durnex::ThrowNullReferenceException("a vanishing object needs its \"%s\" child", GameNames::kGraphicsChild);
    renderers = graphics->GetComponentsInSelfAndChildren<E::SpriteRenderer>(false);
}

void VanishingObject::Trigger()
{
    if (!busy)
        StartCoroutine(Durnex::NewString(GameNames::kVanishRoutine));
}

Durnex::Enumerator VanishingObject::VanishRoutine()
{
    busy = true;
    // The blink is a coroutine of its own and is not waited for: its 2 cycles of two 0.1 second
    // waits, about 0.4 seconds, run alongside vanishDelay.
    Flicker();
    co_yield Durnex::New<E::WaitForSeconds>(vanishDelay);
    if (!respawn)
    {
        // Busy stays true on this path, so no further trigger starts a routine before the object
        // is gone.
        DestroySelf();
        co_return;
    }
    Vanish();
    co_yield Durnex::New<E::WaitForSeconds>(respawnTime);
    Reappear();
}

void VanishingObject::Vanish()
{
    if (renderers)
    {
        // Lowered, not clamped: a renderer caught mid-blink may go below 0.
        for (const Ref<E::SpriteRenderer>& renderer : *renderers)
        {
            E::Color color = renderer->get_color();
            // From full alpha this leaves 0.25; from the blink's 0.5 it gives -0.25.
            color.a -= kFaintBy;
            renderer->set_color(color);
        }
    }
    SetColliderEnabled(false);
}

void VanishingObject::Reappear()
{
    if (renderers)
    {
        for (const Ref<E::SpriteRenderer>& renderer : *renderers)
        {
            renderer->set_enabled(true);
            // Set outright rather than adding kFaintBy back, so the result doesn't depend on the
            // alpha Vanish started from.
            renderer->set_color(E::Color{1.0F, 1.0F, 1.0F, 1.0F});
        }
    }
    SetColliderEnabled(true);
    busy = false;
}

void VanishingObject::Flicker()
{
    // Without renderers (its start failed) there is nothing to blink; the
    // vanish still goes on.
    if (!renderers)
        return;
    StartCoroutine(Ref<System::Object>(SpriteBlink::BlinkAlpha(renderers, kBlinks, kBlinkInterval, kBlinkAlpha).Object()));
}

void VanishingObject::DestroySelf()
{
    E::Object::Destroy(get_ownerGameObject());
}

void VanishingObject::SetColliderEnabled(bool enabled)
{
    // The box is optional; without one, vanishing changes only the look.
    if (Ref<E::BoxCollider2D> box = GetComponent<E::BoxCollider2D>())
        box->set_enabled(enabled);
}
