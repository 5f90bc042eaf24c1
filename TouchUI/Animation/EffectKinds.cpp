/*
 * Moves an object's local position, scale or rotation around a rest value for a while, and plays
 * named clips as animations. For the effects, Do gets an animation of its kind from the runner,
 * Start reads the rest value, and FullStart stores the run's settings and adds the animation to
 * the runner. DoAnim then turns elapsed time into a fraction, ValueAt turns that into a value, and
 * Apply writes it and broadcasts a message. Ending an effect puts the rest value back.
 * PlayClipAnimation shares the runner but has its own Step, which starts the clip and then watches
 * it until it stops.
 */
#include "TouchUI/Animation/EffectKinds.h"
#include <cmath>
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationLiterals.h"
#include "TouchUI/Animation/AnimationMath.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/TweenKinds.h"

using namespace OrvelEngine;

// A negative value asks for a random one: -5 draws between 1 and 5, while 0 and positive values
// stay as given. A minus sign therefore cannot reverse an effect's direction.
float EffectAnimation::Randomised(float value)
{
    return value < 0.0F ? AnimationScriptCalls::RandomRange(1.0F, -value) : value;
}

// Reads through target, so target must be set before the call; the Start overloads do so ahead of
// FullStart.
Vector3 EffectAnimation::ReadRest()
{
    switch (m_Channel)
    {
        case EffectChannel::Position: return AnimationScriptCalls::LocalPosition(target);
        case EffectChannel::Scale: return AnimationScriptCalls::LocalScale(target);
        case EffectChannel::Rotation: return AnimationScriptCalls::LocalEulerAngles(target);
    }
    return Vector3{};
}

// The rest value is written as Euler angles, the moving values as a quaternion built from them.
// The broadcast follows the write, so its receivers can read the new value.
void EffectAnimation::Apply(Vector3 value, bool asEuler)
{
    switch (m_Channel)
    {
        case EffectChannel::Position:
            AnimationScriptCalls::SetLocalPosition(target, value);
            AnimationScriptCalls::Broadcast(target, AnimationLiterals::kAnimatedPosition);
            break;
        case EffectChannel::Scale:
            AnimationScriptCalls::SetLocalScale(target, value);
            AnimationScriptCalls::Broadcast(target, AnimationLiterals::kAnimatedScale);
            break;
        case EffectChannel::Rotation:
            if (asEuler)
                AnimationScriptCalls::SetLocalEulerAngles(target, value);
            else
                AnimationScriptCalls::SetLocalRotation(target, AnimationScriptCalls::EulerRotation(value));
            AnimationScriptCalls::Broadcast(target, AnimationLiterals::kAnimatedRotation);
            break;
    }
}

// The common end of the start calls. Only StartAt can bring a missing object this far, as the
// Start overloads answer false for one first. A true result means the run was set up, even when
// there is no runner to add it to.
bool EffectAnimation::FullStart(GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                                Vector3 rest, Vector3 magnitudeValue, Vector3 perAxis, float count, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(s))
        AnimationScriptCalls::RaiseNullReference("an effect cannot start on a missing object");
    Transform* transform = AnimationScriptCalls::TransformOf(s);
    if (transform == nullptr)
        return false;
    subject = s;
    target = transform;
    start = rest;
    Apply(start, true);
    // Random values are drawn here once, not per frame: a magnitude of (10, -5, 0) keeps x at 10,
    // draws y between 1 and 5 and leaves z still.
    magnitude = Vector3{Randomised(magnitudeValue.x), Randomised(magnitudeValue.y), Randomised(magnitudeValue.z)};
    oscillations = Vector3{Randomised(perAxis.x), Randomised(perAxis.y), Randomised(perAxis.z)};
    oscillationCount = Randomised(count);
    mode = AnimationMode::By;
    delay = wait;
    duration = length;
    completionDelegate = completionDel;
    startDelegate = startDel;
    ResetTiming();
    // One effect of a kind per object: a running one ends at its own rest value.
    AnimationRunner::StopKind(subject, kind, true);
    // Added only after the stop above, which ends animations of this same object and kind.
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
    return true;
}

// Passes no oscillations, so it suits Kick and Jitter; Wobble and Swing would stay at the rest
// value, their sine being 0 throughout.
bool EffectAnimation::Start(GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                            Vector3 magnitudeValue, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(s) || AnimationScriptCalls::TransformOf(s) == nullptr)
        return false;
    target = AnimationScriptCalls::TransformOf(s);
    return FullStart(s, startDel, completionDel, ReadRest(), magnitudeValue, Vector3{}, 0.0F, length, wait);
}

bool EffectAnimation::StartAt(GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                              Vector3 rest, Vector3 magnitudeValue, float length, float wait)
{
    return FullStart(s, startDel, completionDel, rest, magnitudeValue, Vector3{}, 0.0F, length, wait);
}

// The per-axis oscillations matter to Wobble alone.
bool EffectAnimation::Start(GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                            Vector3 magnitudeValue, Vector3 perAxis, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(s) || AnimationScriptCalls::TransformOf(s) == nullptr)
        return false;
    target = AnimationScriptCalls::TransformOf(s);
    return FullStart(s, startDel, completionDel, ReadRest(), magnitudeValue, perAxis, 0.0F, length, wait);
}

// The count matters to Swing alone.
bool EffectAnimation::Start(GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                            Vector3 magnitudeValue, float count, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(s) || AnimationScriptCalls::TransformOf(s) == nullptr)
        return false;
    target = AnimationScriptCalls::TransformOf(s);
    return FullStart(s, startDel, completionDel, ReadRest(), magnitudeValue, Vector3{}, count, length, wait);
}

// Takes the magnitude from vector1 and, depending on the shape, the oscillations from vector2 or
// the count from float1. The checks come first, so a refused start leaves the fields as they were.
bool EffectAnimation::Start(GameObject* s, AnimationParams* params)
{
    if (params == nullptr || !AnimationScriptCalls::IsLive(s) || AnimationScriptCalls::TransformOf(s) == nullptr)
        return false;
    pingPong = params->pingPong;
    restartOnRepeat = params->restartOnRepeat;
    repeatDelay = params->repeatDelay;
    target = AnimationScriptCalls::TransformOf(s);
    const Vector3 perAxis = m_Shape == EffectShape::Wobble ? params->vector2 : Vector3{};
    const float count = m_Shape == EffectShape::Swing ? params->float1 : 0.0F;
    return FullStart(s, AnimationDelegate(), TransitionCallbackOf(params), ReadRest(), params->vector1, perAxis, count,
                     params->duration, params->delay);
}

Vector3 EffectAnimation::ValueAt(float t)
{
    switch (m_Shape)
    {
        case EffectShape::Kick:
        {
            if (t == 0.0F || t == 1.0F)
                return start;
            // A unit kick serves all three axes, each scaled by its own magnitude.
            const float k = Kick(1.0F, t);
            return Vector3{start.x + magnitude.x * k, start.y + magnitude.y * k, start.z + magnitude.z * k};
        }
        case EffectShape::Jitter:
        {
            // The range shrinks evenly to nothing: a magnitude of 10 allows 7.5 either way at t =
            // 0.25. Each call draws anew, so the same t gives different values.
            const Vector3 range{magnitude.x - t * magnitude.x, magnitude.y - t * magnitude.y, magnitude.z - t * magnitude.z};
            return Vector3{start.x + AnimationScriptCalls::RandomRange(-range.x, range.x), start.y + AnimationScriptCalls::RandomRange(-range.y, range.y),
                           start.z + AnimationScriptCalls::RandomRange(-range.z, range.z)};
        }
        case EffectShape::Wobble:
            // A sine that fades out evenly: 2 oscillations and a magnitude of 10 give 8.75 at t =
            // 0.125.
            return Vector3{start.x + std::sin(t * AnimationMath::kTwoPi * oscillations.x) * magnitude.x * (1.0F - t),
                           start.y + std::sin(t * AnimationMath::kTwoPi * oscillations.y) * magnitude.y * (1.0F - t),
                           start.z + std::sin(t * AnimationMath::kTwoPi * oscillations.z) * magnitude.z * (1.0F - t)};
        case EffectShape::Swing:
        {
            // This wave does not fade, so it may end away from rest: a count of 1.25 is at full
            // magnitude at t = 1. EndInternal brings the object back.
            const float s = std::sin(oscillationCount * t * AnimationMath::kTwoPi);
            return Vector3{start.x + s * magnitude.x, start.y + s * magnitude.y, start.z + s * magnitude.z};
        }
    }
    return start;
}

void EffectAnimation::DoAnim()
{
    // Must precede Apply, which would write to the transform of an object that is gone.
    if (!AnimationScriptCalls::IsLive(subject))
    {
        targetLost = true;
        StopInternal();
        return;
    }
    // A run without length counts as finished, which also avoids dividing by 0.
    const float t = interval > 0.0F ? timeElapsed / interval : 1.0F;
    Apply(ValueAt(t), false);
}

void EffectAnimation::EndInternal()
{
    if (AnimationScriptCalls::IsLive(subject))
        Apply(start, true);
    StopInternal();
}

// Takes the object's present value as the new rest, replacing the one FullStart stored, including
// a rest given to StartAt.
void EffectAnimation::LateStart()
{
    if (AnimationScriptCalls::IsLive(subject))
        start = ReadRest();
}

// The animation is returned even when Start answers false, so the pointer does not tell whether
// the effect runs. Naming EffectAnimation keeps a Start declared in Derived from hiding the base
// overloads.
template<class Derived>
Derived* EffectOf<Derived>::Do(GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                               Vector3 magnitudeValue, float length, float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    anim->EffectAnimation::Start(s, startDel, completionDel, magnitudeValue, length, wait);
    return anim;
}

template<class Derived>
Derived* EffectOf<Derived>::Do(GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                               Vector3 magnitudeValue, Vector3 perAxis, float length, float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    anim->EffectAnimation::Start(s, startDel, completionDel, magnitudeValue, perAxis, length, wait);
    return anim;
}

template<class Derived>
Derived* EffectOf<Derived>::Do(GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                               Vector3 magnitudeValue, float count, float length, float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    anim->EffectAnimation::Start(s, startDel, completionDel, magnitudeValue, count, length, wait);
    return anim;
}

// The bodies of Do are in this source file, so a new effect kind needs its line here for other
// files to link against them.
template class EffectOf<PunchPositionAnimation>;
template class EffectOf<PunchScaleAnimation>;
template class EffectOf<PunchRotationAnimation>;
template class EffectOf<ShakePositionAnimation>;
template class EffectOf<DampedWavePositionAnimation>;
template class EffectOf<DampedWaveRotationAnimation>;
template class EffectOf<WavePositionAnimation>;
template class EffectOf<WaveRotationAnimation>;

// ---------------------------------------------------------------- PlayClipAnimation

bool PlayClipAnimation::Start(GameObject* s, const std::string& clip, const AnimationDelegate& startDel,
                     const AnimationDelegate& completionDel, float weight, float fadeLength, float wait)
{
    if (!AnimationScriptCalls::IsLive(s))
        AnimationScriptCalls::RaiseNullReference("a clip cannot play on a missing object");
    // An object without a clip animation is an ordinary refusal, unlike a missing object, which
    // raises an error.
    Component* found = AnimationScriptCalls::ClipAnimationOn(s);
    if (!AnimationScriptCalls::IsLive(found))
        return false;
    animation = found;
    // Cleared so that Step plays the clip again when this animation is started anew.
    started = false;
    subject = s;
    clipName = clip;
    blendWeight = weight;
    delay = wait;
    // Here the duration is the fade length; the run ends when the clip stops playing, not when
    // this time is up.
    duration = fadeLength;
    completionDelegate = completionDel;
    startDelegate = startDel;
    ResetTiming();
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
    return true;
}

bool PlayClipAnimation::Start(GameObject* s, AnimationParams* params)
{
    if (params == nullptr || !AnimationScriptCalls::IsLive(s) || !AnimationScriptCalls::IsLive(AnimationScriptCalls::ClipAnimationOn(s)))
        return false;
    pingPong = params->pingPong;
    restartOnRepeat = params->restartOnRepeat;
    repeatDelay = params->repeatDelay;
    return Start(s, params->textValue, AnimationDelegate(), TransitionCallbackOf(params), params->float1, params->duration,
                 params->delay);
}

// Answers true while the run goes on. With a wait of 0.05 and steps of 0.02 the clip starts on the
// third step, when the wait falls below 0.
bool PlayClipAnimation::Step(float dt)
{
    if (wait > 0.0F)
    {
        wait -= dt;
        if (wait >= 0.0F)
            return true;
    }
    // A clip animation that has gone cannot play anything: the run is over.
    if (!AnimationScriptCalls::IsLive(animation))
    {
        EndInternal();
        return false;
    }
    if (started)
    {
        if (!AnimationScriptCalls::ClipIsPlaying(animation, clipName))
        {
            EndInternal();
            return false;
        }
        return true;
    }
    // Only a weight and a fade length that are both 0 select plain playing; a weight of 1 with no
    // fade still blends.
    if (duration != 0.0F || blendWeight != 0.0F)
        AnimationScriptCalls::BlendClip(animation, clipName, blendWeight, duration);
    else
        AnimationScriptCalls::PlayClip(animation, clipName);
    started = true;
    return true;
}

// As with the effects, the animation comes back even if the object has no clip animation to play.
PlayClipAnimation* PlayClipAnimation::Do(GameObject* s, const std::string& clip, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, float weight, float fadeLength, float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<PlayClipAnimation*>(AnimationRunner::GetAnimation(kKind));
    anim->Start(s, clip, startDel, completionDel, weight, fadeLength, wait);
    return anim;
}
