#pragma once
// Darkens the view with a full-screen sprite while a teleporter moves the
// player: on a teleport start the overlay fades in and out again over the
// teleporters' move delay. A new start restarts the sequence from the
// current alpha; a fade the old sequence had begun runs on to its end.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class TransitionFader : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::GameObject> overlayPrefab;
    Durnex::Ref<OrvelEngine::SpriteRenderer> overlay;
    float fadeDuration = 0.0F;
    bool active = true;

    void Start();
    void OnEnable();
    void OnDisable();
    void OnTeleport(bool arrived);

    // Coroutines; FadeInOut is started and stopped by name.
    Durnex::Enumerator FadeInOut();
    Durnex::Enumerator FadeAlpha(float duration, float targetAlpha);

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_TeleportHandler;
};
