/*
 * Turns two shake events into one coroutine that moves a transform. The handlers check the
 * cooldown, Begin stores the shake's settings in the fields, and Shake reads them back while it
 * runs. Because both sizes share those fields and the one transform, only the latest shake started
 * through Begin may be running.
 */
#include "Game/View/CameraShake.h"
#include <algorithm>
#include "Game/GameNames.h"
#include "Game/View/ShakeEvents.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void CameraShake::Awake()
{
    shaken = get_transform();
    // With the default fields this is 0.5 / 20 = 0.025 seconds.
    interval = shakeDuration / static_cast<float>(pointCount);
}

void CameraShake::OnEnable()
{
    Ref<CameraShake> self(this);
    m_SmallHandler = Durnex::Delegate<void()>::Create<&CameraShake::SmallShake>(self);
    m_BigHandler = Durnex::Delegate<void()>::Create<&CameraShake::BigShake>(self);
    ShakeEvents::Add(m_SmallHandler, m_BigHandler);
}

void CameraShake::OnDisable()
{
    ShakeEvents::Remove(m_SmallHandler, m_BigHandler);
}

void CameraShake::SmallShake()
{
    // One draw in three shakes nothing and leaves the cooldown as it was.
    if (E::Random::RangeInt(0, 3) == 0)
        return;
    if (E::Time::get_time() - lastShakeTime > cooldown)
        Begin(0.35F, 0.2F, 10);
}

void CameraShake::BigShake()
{
    if (E::Time::get_time() - lastShakeTime > cooldown)
        Begin(0.5F, 0.4F, 15);
}

void CameraShake::Begin(float duration, float magnitude, int32_t points)
{
    // A shake outlasts the 0.2 second default cooldown, so an older one can still be running and
    // would go on writing the same position.
    StopAllCoroutines();
    shakeDuration = duration;
    shakeMagnitude = magnitude;
    pointCount = points;
    StartCoroutine(Durnex::NewString(GameNames::kShakeRoutine));
}

Durnex::Enumerator CameraShake::Shake()
{
    // Recorded here rather than in Begin, so a shake started by name also begins the cooldown.
    lastShakeTime = E::Time::get_time();
    // Keeps the array at one entry or more, as the write to its last entry needs.
    const int32_t count = std::max(pointCount, 1);
    Ref<Durnex::Array<E::Vector3>> points = Durnex::Array<E::Vector3>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*points)[i] = E::Vector3::op_Multiply(E::Vector3::UnitDirectionOf(E::Random::get_insideUnitSphere()), shakeMagnitude);
    (*points)[count - 1] = E::Vector3{0.0F, 0.0F, 0.0F};

    // A shake that was cut short may have left an offset; this clears it before the first segment
    // starts.
    shaken->set_localPosition(E::Vector3{0.0F, 0.0F, 0.0F});
    E::Vector3 from = shaken->get_localPosition();
    int32_t index = 0;
    float progress = 0.0F;
    float segment = 0.0F;
    E::Vector3 current = (*points)[0];
    E::Vector3 target = current;
    for (;;)
    {
        // Tested before the step, so the frame after progress reaches 1 restores the exact rest
        // position.
        if (progress >= 1.0F)
        {
            shaken->set_localPosition(E::Vector3{0.0F, 0.0F, 0.0F});
            co_return;
        }
        const float dt = E::Time::get_deltaTime();
        // Progress is a share of the whole duration: 0.02 seconds of a 0.5 second shake add 0.04.
        progress += dt / shakeDuration;
        // A new point each time the elapsed time passes another interval.
        if (progress > interval * (static_cast<float>(index) / shakeDuration))
        {
            current = (*points)[index];
            if (index < count - 1)
                ++index;
            segment = 0.0F;
            // Halfway through, a point keeps half its offset. The depth is dropped below, so the
            // shake stays in the x-y plane.
            const float falloff = std::clamp(1.0F - progress, 0.0F, 1.0F);
            target = E::Vector3{current.x * falloff, current.y * falloff, 0.0F};
            from = shaken->get_localPosition();
        }
        // Runs from 0 to 1 within one point's share of the time: 15 points in 0.5 seconds advance
        // it by 30 a second.
        segment += dt * static_cast<float>(pointCount) / shakeDuration;
        shaken->set_localPosition(E::Vector3::InterpolateClamped(from, target, segment));
        co_yield nullptr;
    }
}
