#include "TouchUI/Animation/KitoAnimation.h"
#include <cmath>
#include <string>
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/KitScriptApi.h"

namespace
{
const char* const kKindNames[kAnimationKindCount] = {
    "ClipPlay", "SpriteTint", "MaterialTint", "TextTint", "Slide", "KickPosition", "JitterPosition",
    "WobblePosition", "SwingPosition", "Grow", "KickScale", "Spin", "KickRotation", "SwingRotation",
    "WobbleRotation", "SoundVolume", "SoundPitch", "ScreenSlide", "SpriteAlpha", "TextAlpha", "SpinEuler",
};

// A time that is no number or endless never runs out, and easing it gives
// values that are no number: it counts as zero, with a warning.
float FiniteTime(float seconds, const char* what, AnimationKind kind)
{
    if (std::isfinite(seconds))
        return seconds;
    KitScriptApi::LogWarning(std::string("A kit animation (") + AnimationKindName(kind) + ") was given " +
                             (std::isnan(seconds) ? "no number" : "an endless time") + " as its " + what +
                             ": it takes no time instead.");
    return 0.0F;
}
} // namespace

const char* AnimationKindName(AnimationKind kind)
{
    const int32_t index = static_cast<int32_t>(kind);
    return index >= 0 && index < kAnimationKindCount ? kKindNames[index] : "";
}

bool KitoAnimation::Step(float dt)
{
    if (paused)
        return true;
    if (wait > 0.0F)
    {
        const float remaining = wait;
        wait -= dt;
        if (wait > 0.0F)
            return true;
        // The delay is over within this step: only the part of the step
        // beyond it counts as running time.
        startDelegate.Invoke(this);
        dt -= remaining;
        LateStart();
    }
    timeElapsed += dt * direction;
    if (timeElapsed >= interval || timeElapsed < 0.0F)
    {
        if (duration >= 0.0F)
        {
            EndInternal();
            return false;
        }
        if (!pingPong)
        {
            if (repeatDelay)
                wait = delay;
            else
                startDelegate.Invoke(this);
            LoopReset();
            timeElapsed -= interval;
        }
        else if (timeElapsed >= interval)
        {
            direction = -1.0F;
            timeElapsed = interval - (timeElapsed - interval);
        }
        else
        {
            // Back past the start: the next forward run begins. With a
            // repeated delay it waits the whole delay first and starts from
            // the beginning; the start callback then comes when the wait ends.
            if (!repeatDelay)
            {
                startDelegate.Invoke(this);
                timeElapsed = -timeElapsed;
            }
            else
            {
                wait = delay;
                timeElapsed = 0.0F;
            }
            direction = 1.0F;
        }
    }
    targetLost = false;
    DoAnim();
    return !targetLost;
}

void KitoAnimation::Stop()
{
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->StopAnimation(this, false);
}

void KitoAnimation::End()
{
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->StopAnimation(this, true);
}

void KitoAnimation::StopInternal()
{
    running = false;
    paused = false;
    completionDelegate.Invoke(this);
}

void KitoAnimation::Abandon()
{
    running = false;
    ClearCallbacks();
}

void KitoAnimation::ClearCallbacks()
{
    data = nullptr;
    completionDelegate.Clear();
    startDelegate.Clear();
}

void KitoAnimation::ResetTiming()
{
    delay = FiniteTime(delay, "delay", kind);
    duration = FiniteTime(duration, "duration", kind);
    wait = delay;
    if (wait == 0.0F)
        startDelegate.Invoke(this);
    interval = duration < 0.0F ? -duration : duration;
    direction = 1.0F;
    timeElapsed = 0.0F;
    paused = false;
}

void KitoAnimation::ResetForPool()
{
    restartOnRepeat = false;
    pingPong = true;
    ClearCallbacks();
}
