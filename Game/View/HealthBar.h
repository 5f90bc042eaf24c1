#pragma once
// The bar above a damageable object: hidden until a hit, then faded in and
// shortened by one step per damaging hit, faded out again once no hit has
// come for showTime seconds. Its steps are sized for hits of 10 points.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class HealthBar : public OrvelEngine::DurnexBehaviour
{
public:
    using Renderers = Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::SpriteRenderer>>>;

    static constexpr float kFadeInSeconds = 0.2F;
    static constexpr float kFadeOutSeconds = 0.5F;

    Durnex::Ref<OrvelEngine::Transform> bar;
    int32_t maxHitPoints = 0;
    OrvelEngine::Vector3 scale{1.0F, 1.0F, 1.0F};
    Renderers renderers;
    float lastStepTime = 0.0F;
    float showTime = 1.0F;

    void Awake();
    void Decrease();
    float StepSize() const;
    void ResetScale() { scale = OrvelEngine::Vector3{1.0F, 1.0F, 1.0F}; }
    Durnex::Enumerator CheckTimeUp();

private:
    void SetRenderersEnabled(bool enabled);
};
