/*
 * Runs the overlay fade around a teleport. Start creates the overlay from its prefab and takes the
 * fade length from a teleporter; the Teleported event then reaches OnTeleport, which shows the
 * overlay and starts FadeInOut. That coroutine waits for two FadeAlpha runs, to alpha 1 and back
 * to 0, and hides the overlay at the end.
 */
#include "Game/Core/TransitionFader.h"
#include <algorithm>
#include "Game/GameNames.h"
#include "Game/World/Level/TapTeleporter.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
using Durnex::Ref;

void TransitionFader::Start()
{
    if (!active)
        return;
    Ref<E::GameObject> clone = Durnex::Cast<E::GameObject>(
        E::Object::InstantiateAt(overlayPrefab, E::Vector3{0.0F, 0.0F, 0.0F}, E::Quaternion::get_identityRotation()));
    if (!clone)
        Durnex::ThrowNullReferenceException();
    clone->get_transform()->SetParent(get_transform(), false);
    clone->get_transform()->set_localPosition(E::Vector3{0.0F, 0.0F, 2.0F});
    // Inactive children count too: the overlay is hidden until a teleport.
    auto renderers = clone->GetComponentsInSelfAndChildren<E::SpriteRenderer>(true);
    overlay = renderers && renderers->Length() > 0 ? (*renderers)[0] : nullptr;
    if (!overlay)
        Durnex::ThrowNullReferenceException();
    overlay->get_ownerGameObject()->SetActive(false);
    overlay->set_color(E::Color{0.0F, 0.0F, 0.0F, 0.0F});
    Ref<TapTeleporter> teleporter = E::Object::FindFirstObjectOfType<TapTeleporter>();
    // Without a teleporter the length is 0, and FadeAlpha then skips its loop and sets the target
    // alpha at once.
    fadeDuration = teleporter ? teleporter->get_MoveDelay() : 0.0F;
}

void TransitionFader::OnEnable()
{
    m_TeleportHandler = Durnex::Delegate<void(bool)>::Create<&TransitionFader::OnTeleport>(Ref<TransitionFader>(this));
    TapTeleporter::add_Teleported(m_TeleportHandler);
}

void TransitionFader::OnDisable()
{
    TapTeleporter::remove_Teleported(m_TeleportHandler);
}

void TransitionFader::OnTeleport(bool arrived)
{
    // The arrival needs no action, because the sequence begun at the start also fades out.
    if (arrived)
        return;
    overlay->get_ownerGameObject()->SetActive(true);
    // Stopping comes first so that two FadeInOut sequences do not run side by side.
    StopCoroutine(Durnex::NewString(GameNames::kFadeInOutRoutine));
    StartCoroutine(Durnex::NewString(GameNames::kFadeInOutRoutine));
}

Durnex::Enumerator TransitionFader::FadeInOut()
{
    // Started as separate coroutines, so stopping this one leaves a fade it
    // began running.
    Durnex::Enumerator fadeIn = FadeAlpha(fadeDuration, 1.0F);
    co_yield StartCoroutine(Ref<System::Object>(fadeIn.Object()));
    Durnex::Enumerator fadeOut = FadeAlpha(fadeDuration, 0.0F);
    co_yield StartCoroutine(Ref<System::Object>(fadeOut.Object()));
    overlay->get_ownerGameObject()->SetActive(false);
}

Durnex::Enumerator TransitionFader::FadeAlpha(float duration, float targetAlpha)
{
    const E::Color start = overlay->get_color();
    float progress = 0.0F;
    while (true)
    {
        if (progress >= 1.0F || duration <= 0.0F)
            break;
        progress += E::Time::get_deltaTime() / duration;
        // Progress can pass 1 in the last step, so the result is clamped between the two ends.
        // From 0 to 1 with a duration of 0.5 and frames of 0.2, progress goes 0.4, 0.8, 1.2 and
        // alpha 0.4, 0.8, 1.
        const float alpha = std::clamp(start.a + (targetAlpha - start.a) * progress, std::min(start.a, targetAlpha),
                                       std::max(start.a, targetAlpha));
        overlay->set_color(E::Color{start.r, start.g, start.b, alpha});
        co_yield nullptr;
    }
    overlay->set_color(E::Color{start.r, start.g, start.b, targetAlpha});
}
