#pragma once
// A pooled effect's copy. The pool never hides or takes back what it hands
// out, so the copy does: it waits in the pool hidden, shows its sprites for
// `duration` seconds each time it is handed out (the pool's
// OnSpawnedFromPool), then hides them again and goes back to where the pool
// made it. A hand-out while it plays starts its play afresh.
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/MathValues.h"

class PooledEffect : public OrvelEngine::DurnexBehaviour
{
public:
    using Renderers = Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::SpriteRenderer>>>;

    static constexpr float kDefaultDuration = 0.25F;

    // Fields, in the order scenes store them.
    float duration = kDefaultDuration;
    // Taken when the copy wakes.
    Renderers renderers;
    OrvelEngine::Vector3 parkPosition{0, 0, 0};
    bool playing = false;

    // Engine callback and the pool's message.
    void Awake();
    void OnSpawnedFromPool();
    // By name.
    Durnex::Enumerator PlayEffect();

private:
    void SetShown(bool shown);
};
