#pragma once
// Components that end their object's show: the defeat blink and fade, and
// removal after a delay.
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

// Blinks every sprite of a defeated object three times and fades the first
// one out; the object itself stays.
class DeathFade : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::SpriteRenderer>>> renderers;

    static constexpr float kFadeDelay = 0.75F;
    static constexpr float kFadeSeconds = 0.25F;

    void Awake();
    void Start();
    Durnex::Enumerator FadeRoutine();
};

class DelayedDestroy : public OrvelEngine::DurnexBehaviour
{
public:
    float delay = 0.15F;

    void Start();
    Durnex::Enumerator DestroyRoutine();
};

class QuickDestroy : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr float kDelay = 0.5F;
    void Start();
};

// A component that does nothing; level objects carry it as a placeholder.
class EmptyBehaviour : public OrvelEngine::DurnexBehaviour
{
public:
    void DoNothing() {}
};
