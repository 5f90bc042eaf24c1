#pragma once
// An object that, when triggered, blinks and after vanishDelay either goes
// for good or, with respawn, turns faint and non-solid for respawnTime
// seconds and comes back. A trigger while it is busy does nothing.
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class VanishingObject : public OrvelEngine::DurnexBehaviour
{
public:
    using Renderers = Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::SpriteRenderer>>>;

    static constexpr int32_t kBlinks = 2;
    static constexpr float kBlinkInterval = 0.1F;
    static constexpr float kBlinkAlpha = 0.5F;
    static constexpr float kFaintBy = 0.75F;

    // Fields, in the order scenes store them.
    float vanishDelay = 0.0F;
    bool respawn = false;
    float respawnTime = 0.0F;
    Renderers renderers;
    bool busy = false;

    // Engine callback.
    void Start();

    void Trigger();
    Durnex::Enumerator VanishRoutine();
    void Vanish();
    void Reappear();
    void Flicker();
    void DestroySelf();

private:
    void SetColliderEnabled(bool enabled);
};
