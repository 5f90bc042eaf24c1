/*
 * Turns shake events into a short, noise-driven movement of the object's local position.
 * SmallShake and BigShake check the cooldown they share through lastShakeTime, then Begin replaces
 * the running coroutine with a new Shake. The handlers are subscribed in OnEnable and kept in
 * fields, so that OnDisable can remove the same delegates.
 */
#include "Game/View/NoiseShake.h"
#include <algorithm>
#include <cmath>
#include "Game/Core/MenuEventSource.h"
#include "Game/View/ShakeEvents.h"
#include "Game/View/SimplexNoise.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void NoiseShake::Awake()
{
    shaken = get_transform();
}

void NoiseShake::OnEnable()
{
    Ref<NoiseShake> self(this);
    m_SmallHandler = Durnex::Delegate<void()>::Create<&NoiseShake::SmallShake>(self);
    m_BigHandler = Durnex::Delegate<void()>::Create<&NoiseShake::BigShake>(self);
    ShakeEvents::Add(m_SmallHandler, m_BigHandler);
    AddMenuHandler(MenuEvent::kBossDefeated, m_BigHandler);
}

void NoiseShake::OnDisable()
{
    ShakeEvents::Remove(m_SmallHandler, m_BigHandler);
    RemoveMenuHandler(MenuEvent::kBossDefeated, m_BigHandler);
}

void NoiseShake::SmallShake()
{
    if (E::Time::get_time() - lastShakeTime < cooldown)
        return;
    // The upper bound is excluded, so the draw is 0, 1 or 2. A dropped shake leaves lastShakeTime
    // alone and does not hold back the next event.
    if (E::Random::RangeInt(0, 3) == 0)
        return;
    Begin(0.3F, 4.0F, 0.15F);
}

void NoiseShake::BigShake()
{
    if (E::Time::get_time() - lastShakeTime < cooldown)
        return;
    Begin(0.4F, 6.0F, 0.3F);
}

void NoiseShake::Begin(float duration, float speed, float magnitude)
{
    // A shake can outlast the cooldown, so one may still be running here; two at once would fight
    // over the same position.
    StopAllCoroutines();
    StartCoroutine(Ref<System::Object>(Shake(duration, speed, magnitude).Object()));
}

float NoiseShake::RoundToThousandth(float value)
{
    // The default rounding mode rounds halves to even.
    return std::nearbyint(value * 1000.0F) / 1000.0F;
}

Durnex::Enumerator NoiseShake::Shake(float duration, float speed, float magnitude)
{
    lastShakeTime = E::Time::get_time();
    float elapsed = 0.0F;
    const float seed = E::Random::Range(-1000.0F, 1000.0F);
    while (elapsed < duration)
    {
        elapsed += E::Time::get_deltaTime();
        const float progress = elapsed / duration;
        // Damping is 1 up to half-way, 0.5 at a progress of 0.75, and 0 at the end. elapsed grows
        // before it is used, so progress can pass 1, which the clamp absorbs.
        const float damping = 1.0F - std::clamp(2.0F * progress - 1.0F, 0.0F, 1.0F);
        const double s = seed + speed * progress;
        // A noise value of 0.5 means no displacement. x and y walk along different noise axes from
        // the same random seed, so that they don't move in step.
        const float x = (SimplexNoise::Noise(s, 0.0, 0.0) * 2.0F - 1.0F) * magnitude * damping;
        const float y = (SimplexNoise::Noise(0.0, s, 0.0) * 2.0F - 1.0F) * magnitude * damping;
        shaken->set_localPosition(E::Vector3{RoundToThousandth(x), RoundToThousandth(y), 0.0F});
        co_yield nullptr;
    }
    shaken->set_localPosition(E::Vector3{0.0F, 0.0F, 0.0F});
}
