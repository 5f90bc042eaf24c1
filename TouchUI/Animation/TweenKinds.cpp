/*
 * Animates colours, vectors, sound values and rotations from a start to an end. A Start binds its
 * target, stores start, delta and end, resets the timing and adds the animation to the runner;
 * DoAnim then writes the value for the elapsed time, and EndInternal writes the stored end and
 * stops. The interpolators work from start and delta while the last write uses end, so code that
 * changes one of the three must keep end equal to start plus delta. LateStart takes the start from
 * the target again, and LoopReset carries a By run onward. The Do helpers fetch an animation of
 * their kind from the runner and start it.
 */
#include "TouchUI/Animation/TweenKinds.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationLiterals.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"

using namespace OrvelEngine;

namespace
{
Color Add(Color a, Color b) { return Color{a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
Color Sub(Color a, Color b) { return Color{a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
Vector3 Add(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
// Plain sums of components, not a combination of rotations. They let Spin keep the same start,
// delta and end bookkeeping as the other kinds.
Quaternion Add(Quaternion a, Quaternion b) { return Quaternion{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Quaternion Sub(Quaternion a, Quaternion b) { return Quaternion{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

// Takes the settings every element start copies: the loop flags, the curve,
// the owner's callback, no start callback, the timing.
void TakeElementSettings(KitoAnimation& anim, const AnimationParams& p)
{
    // Only these three are copied here; the easing, callbacks, duration and delay reach the
    // animation as arguments of Start.
    anim.pingPong = p.pingPong;
    anim.restartOnRepeat = p.restartOnRepeat;
    anim.repeatDelay = p.repeatDelay;
}
} // namespace

const AnimationDelegate& TransitionCallbackOf(AnimationParams* params)
{
    // One delegate shared by all calls and cleared at each, so the returned reference must be used
    // up before the next call. It is empty when there are no parameters or no transition.
    static AnimationDelegate callback;
    callback.Clear();
    if (params != nullptr && params->transition != nullptr)
        callback.Add(KitCallbackTo<&KitoTransition::OnAnimationDone, KitoTransition, KitoAnimation*>(params->transition));
    return callback;
}

// ---------------------------------------------------------------- colours

bool ColorTween::TargetLive()
{
    return AnimationScriptCalls::IsLive(target);
}

// The common end of the colour starts. A dead target is refused before any field changes, so a
// refused call leaves the animation as it was.
bool ColorTween::FullStart(void* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                           const AnimationDelegate& completionDel, Color begin, Color endValue, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(t))
        return false;
    target = t;
    if (m_AlphaOnly)
    {
        // Only the alpha moves: the colour is always the target's own.
        const Color own = Read();
        begin = Color{own.r, own.g, own.b, begin.a};
        // From alpha 0.2 to 1 the change is 0.8; in By mode the given alpha is itself the change.
        const float alphaChange = m == AnimationMode::By ? endValue.a : endValue.a - begin.a;
        start = begin;
        delta = Color{0.0F, 0.0F, 0.0F, alphaChange};
        // DoAnim updates only the alpha of `current` but writes the whole colour, so red, green
        // and blue must already be the target's own.
        current = start;
    }
    else
    {
        start = begin;
        delta = m == AnimationMode::By ? endValue : Sub(endValue, begin);
    }
    mode = m;
    end = Add(start, delta);
    // A null curve means linear, so the steps can call the interpolator without a test.
    interpolator = interp != nullptr ? interp : &KitoAnimation::Linear;
    duration = length;
    // `wait` is the parameter here and hides the member of that name, the one Restart sets.
    delay = wait;
    completionDelegate = completionDel;
    startDelegate = startDel;
    ResetTiming();
    // Shows the first colour at once instead of leaving the old one until the first step. With a
    // delay the target keeps its own colour while it waits.
    if (mode == AnimationMode::FromTo && delay == 0.0F)
        Write(start);
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
    return true;
}

bool ColorTween::Start(GameObject* subject, AnimationParams* params)
{
    if (params == nullptr || !AnimationScriptCalls::IsLive(subject))
        return false;
    void* found = FindTarget(subject);
    if (!AnimationScriptCalls::IsLive(found))
        return false;
    TakeElementSettings(*this, *params);
    // Read works on `target`, so it has to be set before the begin colour is worked out below.
    target = found;
    // FromTo runs from colour1 to colour2. The other modes begin at the present colour, and
    // colour1 is then the end for To or the change for By.
    const Color begin = params->mode == AnimationMode::FromTo ? params->colour1 : Read();
    const Color endValue = params->mode == AnimationMode::FromTo ? params->colour2 : params->colour1;
    return FullStart(found, params->mode, GetInterpolator(params->easing), AnimationDelegate(),
                     TransitionCallbackOf(params), begin, endValue, params->duration, params->delay);
}

void ColorTween::DoAnim()
{
    if (!TargetLive())
    {
        // Records that the run stopped because its target went away, not because it finished;
        // nothing is written to the dead object.
        targetLost = true;
        StopInternal();
        return;
    }
    // The arguments are elapsed time, start, change and total time: a linear curve halfway
    // through, starting at 0.2 with a change of 0.6, gives 0.5.
    current.a = interpolator(timeElapsed, start.a, delta.a, interval);
    if (!m_AlphaOnly)
    {
        current.r = interpolator(timeElapsed, start.r, delta.r, interval);
        current.g = interpolator(timeElapsed, start.g, delta.g, interval);
        current.b = interpolator(timeElapsed, start.b, delta.b, interval);
    }
    Write(current);
}

void ColorTween::EndInternal()
{
    // Writes the stored end itself, so neither the curve's rounding nor an uneven last step shows
    // in the final colour.
    if (TargetLive())
        Write(end);
    StopInternal();
}

void ColorTween::LoopReset()
{
    // Only a By run that does not restart moves on: an alpha going from 0 to 0.25 next goes from
    // 0.25 to 0.5. The other runs repeat the same stretch.
    if (mode == AnimationMode::By && !restartOnRepeat)
    {
        start = end;
        end = Add(start, delta);
    }
}

void ColorTween::LateStart()
{
    // A FromTo run was given both ends, so what the target shows now does not matter.
    if (mode == AnimationMode::FromTo || !TargetLive())
        return;
    start = Read();
    // With an end of 1 and a start that moved from 0.2 to 0.4, the change shrinks from 0.8 to 0.6
    // and the run still ends at 1. Kinds without this flag keep the change of 0.8 and end at 1.2.
    if (m_KeepsEnd && mode == AnimationMode::To)
    {
        // The sprite kinds still end exactly at the end they were given.
        delta = Sub(end, start);
        // The stored end may carry an older red, green and blue; dropping those differences lets
        // the end take them from the fresh start.
        if (m_AlphaOnly)
            delta = Color{0.0F, 0.0F, 0.0F, delta.a};
    }
    if (m_AlphaOnly)
        current = start;
    end = Add(start, delta);
}

void ColorTween::Restart()
{
    // Kinds without the restart flag ignore the call and are not added to the runner again.
    if (!m_Restarts || !TargetLive())
        return;
    direction = 1.0F;
    timeElapsed = 0.0F;
    wait = delay;
    // A By run measures its change from the present colour. To and FromTo runs go again from the
    // start they stored.
    if (mode == AnimationMode::By)
    {
        start = Read();
        end = Add(start, delta);
    }
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
}

template<class Derived, class Target>
bool ColorTweenOf<Derived, Target>::Start(Target* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                                          const AnimationDelegate& completionDel, Color endValue, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(t))
        return false;
    // Has to come before Read in the call below, since Read looks at `target`.
    target = t;
    return FullStart(t, m, interp, startDel, completionDel, Read(), endValue, length, wait);
}

template<class Derived, class Target>
Derived* ColorTweenOf<Derived, Target>::Do(Target* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                                           const AnimationDelegate& completionDel, Color begin, Color endValue,
                                           float length, float wait)
{
    AnimationRunner::Instance();
    // The cast is unchecked: the runner must return an object of exactly the kind that kKind
    // names.
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    // Start's answer is dropped, so a returned animation is no proof that the target was accepted.
    anim->Start(t, m, interp, startDel, completionDel, begin, endValue, length, wait);
    return anim;
}

template<class Derived, class Target>
Derived* ColorTweenOf<Derived, Target>::Do(Target* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                                           const AnimationDelegate& completionDel, Color endValue, float length, float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    anim->Start(t, m, interp, startDel, completionDel, endValue, length, wait);
    return anim;
}

// The template bodies are in this file alone, so a new colour kind needs its own line here or its
// Do and Start will not link.
template class ColorTweenOf<SpriteTint, SpriteRoot>;
template class ColorTweenOf<SpriteAlpha, SpriteRoot>;
template class ColorTweenOf<MaterialTint, Material>;
template class ColorTweenOf<TextTint, BitmapText>;
template class ColorTweenOf<TextAlpha, BitmapText>;

// The target is held as an untyped pointer. FindTarget, Read and Write of a kind must agree on the
// real type, because the compiler cannot check the casts.
void* SpriteTint::FindTarget(GameObject* subject) { return AnimationScriptCalls::SpriteOn(subject); }
Color SpriteTint::Read() { return AnimationScriptCalls::SpriteColor(static_cast<SpriteRoot*>(target)); }
void SpriteTint::Write(Color c) { AnimationScriptCalls::SetSpriteColor(static_cast<SpriteRoot*>(target), c); }
void* SpriteAlpha::FindTarget(GameObject* subject) { return AnimationScriptCalls::SpriteOn(subject); }
Color SpriteAlpha::Read() { return AnimationScriptCalls::SpriteColor(static_cast<SpriteRoot*>(target)); }
void SpriteAlpha::Write(Color c) { AnimationScriptCalls::SetSpriteColor(static_cast<SpriteRoot*>(target), c); }
// The target is the material on the object's renderer, not the renderer itself, so liveness is
// tested on the material.
void* MaterialTint::FindTarget(GameObject* subject) { return AnimationScriptCalls::RendererMaterialOn(subject); }
Color MaterialTint::Read() { return AnimationScriptCalls::MaterialColor(static_cast<Material*>(target)); }
void MaterialTint::Write(Color c) { AnimationScriptCalls::SetMaterialColor(static_cast<Material*>(target), c); }
void* TextTint::FindTarget(GameObject* subject) { return AnimationScriptCalls::TextOn(subject); }
Color TextTint::Read() { return AnimationScriptCalls::TextColor(static_cast<BitmapText*>(target)); }
void TextTint::Write(Color c) { AnimationScriptCalls::SetTextColor(static_cast<BitmapText*>(target), c); }
void* TextAlpha::FindTarget(GameObject* subject) { return AnimationScriptCalls::TextOn(subject); }
Color TextAlpha::Read() { return AnimationScriptCalls::TextColor(static_cast<BitmapText*>(target)); }
void TextAlpha::Write(Color c) { AnimationScriptCalls::SetTextColor(static_cast<BitmapText*>(target), c); }

// ---------------------------------------------------------------- vectors

bool VectorTween::Bind(GameObject* s)
{
    if (!AnimationScriptCalls::IsLive(s))
        return false;
    subject = s;
    subjectTransform = AnimationScriptCalls::TransformOf(s);
    // A live object whose transform is missing is refused too; Read and Write use the transform
    // without a test.
    return subjectTransform != nullptr;
}

bool VectorTween::TargetLive()
{
    return AnimationScriptCalls::IsLive(subject) && subjectTransform != nullptr;
}

// By takes the given vector as the change itself, the other modes as the end. ScaleAnimation
// replaces this because its By value is a factor.
Vector3 VectorTween::DeltaOf(AnimationMode m, Vector3 begin, Vector3 endValue)
{
    return m == AnimationMode::By ? endValue : Sub(endValue, begin);
}

bool VectorTween::Start(GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                        const AnimationDelegate& completionDel, Vector3 begin, Vector3 endValue, float length, float wait)
{
    // Given both ends, the scale's caller promises an object: a missing one
    // is its error (the other vector kinds quietly refuse).
    if (RaisesOnMissingSubject() && !AnimationScriptCalls::IsLive(s))
        AnimationScriptCalls::RaiseNullReference("an animation cannot start on a missing object");
    // Bind finds what Read and Write work on. It comes first, so a refusal leaves the earlier
    // start, end and timing untouched.
    if (!Bind(s))
        return false;
    start = begin;
    mode = m;
    delta = DeltaOf(m, begin, endValue);
    end = Add(start, delta);
    interpolator = interp != nullptr ? interp : &KitoAnimation::Linear;
    duration = length;
    delay = wait;
    completionDelegate = completionDel;
    startDelegate = startDel;
    ResetTiming();
    // Goes through WriteStart rather than Write so that a kind can treat the first value
    // differently, as the screen move does.
    if (mode == AnimationMode::FromTo && delay == 0.0F)
        WriteStart(start);
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
    return true;
}

bool VectorTween::Start(GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                        const AnimationDelegate& completionDel, Vector3 endValue, float length, float wait)
{
    // Binding comes before Read, which needs the transform. A missing object therefore returns
    // false here and never reaches the null reference raised by the overload with both ends.
    if (!Bind(s))
        return false;
    return Start(s, m, interp, startDel, completionDel, Read(), endValue, length, wait);
}

bool VectorTween::Start(GameObject* s, AnimationParams* params)
{
    if (params == nullptr || !Bind(s))
        return false;
    TakeElementSettings(*this, *params);
    // FromTo uses vector1 and vector2. Otherwise the run begins at the present value and vector1
    // is the end or, for By, the change or factor.
    const Vector3 begin = params->mode == AnimationMode::FromTo ? params->vector1 : Read();
    const Vector3 endValue = params->mode == AnimationMode::FromTo ? params->vector2 : params->vector1;
    return Start(s, params->mode, GetInterpolator(params->easing), AnimationDelegate(), TransitionCallbackOf(params), begin,
                 endValue, params->duration, params->delay);
}

void VectorTween::DoAnim()
{
    if (!TargetLive())
    {
        // Set before stopping, so the loss of the object is already on record when StopInternal
        // runs.
        targetLost = true;
        StopInternal();
        return;
    }
    current.x = interpolator(timeElapsed, start.x, delta.x, interval);
    current.y = interpolator(timeElapsed, start.y, delta.y, interval);
    current.z = interpolator(timeElapsed, start.z, delta.z, interval);
    Write(current);
}

void VectorTween::EndInternal()
{
    if (TargetLive())
        WriteEnd(end);
    StopInternal();
}

void VectorTween::LoopReset()
{
    // A By move of 3 from x 0 runs 0 to 3, then 3 to 6. Delta is always added, so a scale of 2
    // with factor 1.5 goes 2 to 3 and then 3 to 4, not to 4.5.
    if (mode == AnimationMode::By && !restartOnRepeat)
    {
        start = end;
        end = Add(start, delta);
    }
}

// Keeps the change and lets the end follow, for To runs as well: a move from 0 to 10 whose object
// has since gone to 2 ends at 12. The colour kinds with m_KeepsEnd adjust the change instead.
void VectorTween::LateStart()
{
    if (mode == AnimationMode::FromTo || !TargetLive())
        return;
    start = Read();
    end = Add(start, delta);
}

void VectorTween::Restart()
{
    if (!TargetLive())
        return;
    // Forward from time zero, with the whole delay to wait through again.
    direction = 1.0F;
    timeElapsed = 0.0F;
    wait = delay;
    if (mode == AnimationMode::By)
    {
        start = Read();
        end = Add(start, delta);
    }
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
}

template<class Derived>
Derived* VectorTweenOf<Derived>::Do(GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                                    const AnimationDelegate& completionDel, Vector3 begin, Vector3 endValue, float length,
                                    float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    // Naming the base class selects its Start even where the kind declares one of its own; Bind,
    // DeltaOf, Read and the writes are still the kind's.
    anim->VectorTween::Start(s, m, interp, startDel, completionDel, begin, endValue, length, wait);
    return anim;
}

template<class Derived>
Derived* VectorTweenOf<Derived>::Do(GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                                    const AnimationDelegate& completionDel, Vector3 endValue, float length, float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    // Same path without a begin value: Start reads it from the object once Bind has succeeded.
    anim->VectorTween::Start(s, m, interp, startDel, completionDel, endValue, length, wait);
    return anim;
}

// As with the colours, a vector kind not listed here has no compiled Do.
template class VectorTweenOf<Slide>;
template class VectorTweenOf<SpinEuler>;
template class VectorTweenOf<ScaleAnimation>;
template class VectorTweenOf<ScreenMoveAnimation>;

Vector3 Slide::Read() { return AnimationScriptCalls::LocalPosition(subjectTransform); }
// The message goes out after the position is set, so a listener that reads the transform sees the
// new value.
void Slide::Write(Vector3 v)
{
    AnimationScriptCalls::SetLocalPosition(subjectTransform, v);
    AnimationScriptCalls::Broadcast(subjectTransform, AnimationLiterals::kAnimatedPosition);
}

Vector3 SpinEuler::Read() { return AnimationScriptCalls::LocalEulerAngles(subjectTransform); }
// Each angle is blended as a plain number, so going from 350 to 10 turns back through 340 degrees.
// Spin blends whole rotations instead.
void SpinEuler::Write(Vector3 v)
{
    AnimationScriptCalls::SetLocalEulerAngles(subjectTransform, v);
    AnimationScriptCalls::Broadcast(subjectTransform, AnimationLiterals::kAnimatedRotation);
}

Vector3 ScaleAnimation::Read() { return AnimationScriptCalls::LocalScale(subjectTransform); }
void ScaleAnimation::Write(Vector3 v)
{
    AnimationScriptCalls::SetLocalScale(subjectTransform, v);
    AnimationScriptCalls::Broadcast(subjectTransform, AnimationLiterals::kAnimatedScale);
}
// A By scale multiplies: the change is to start times the factor.
Vector3 ScaleAnimation::DeltaOf(AnimationMode m, Vector3 begin, Vector3 endValue)
{
    // A scale of 2 with factor 1.5 gives an end of 3 and a stored change of 1. The factor itself
    // is not kept, so later rounds add that 1.
    if (m == AnimationMode::By)
        endValue = Vector3::MultiplyComponents(begin, endValue);
    return Sub(endValue, begin);
}

bool ScreenMoveAnimation::Bind(GameObject* s)
{
    if (!AnimationScriptCalls::IsLive(s))
        return false;
    ScreenPlacement* found = AnimationScriptCalls::PlacementOn(s);
    // An object without a placement cannot be moved in screen space. The failure is logged with
    // the object's name, and the earlier binding stays because the fields are set only after this
    // test.
    if (!AnimationScriptCalls::IsLive(found))
    {
        AnimationScriptCalls::LogError(std::string(AnimationLiterals::kNoScreenPlacement) + AnimationScriptCalls::ObjectName(s));
        return false;
    }
    subject = s;
    placement = found;
    subjectTransform = AnimationScriptCalls::PlacementTransform(found);
    return true;
}
// Liveness hangs on the placement alone, as it is the placement that Read and the writes use.
bool ScreenMoveAnimation::TargetLive() { return AnimationScriptCalls::IsLive(placement); }
Vector3 ScreenMoveAnimation::Read() { return AnimationScriptCalls::PlacementScreenPosition(placement); }
void ScreenMoveAnimation::Write(Vector3 v)
{
    // The field is set first because PositionPlacement works from it; listeners hear last, when
    // the object has moved.
    AnimationScriptCalls::SetPlacementScreenPosition(placement, v);
    AnimationScriptCalls::PositionPlacement(placement);
    AnimationScriptCalls::Broadcast(AnimationScriptCalls::PlacementTransform(placement), AnimationLiterals::kAnimatedPosition);
}
void ScreenMoveAnimation::WriteEnd(Vector3 v)
{
    AnimationScriptCalls::SetPlacementScreenPosition(placement, v);
    // The final value is applied with ReapplyPlacement where the steps use PositionPlacement.
    AnimationScriptCalls::ReapplyPlacement(placement);
    AnimationScriptCalls::Broadcast(AnimationScriptCalls::PlacementTransform(placement), AnimationLiterals::kAnimatedPosition);
}
// The start of a FromTo run lands in the field only; the first step places.
void ScreenMoveAnimation::WriteStart(Vector3 v) { AnimationScriptCalls::SetPlacementScreenPosition(placement, v); }
Vector3 ScreenMoveAnimation::DeltaOf(AnimationMode m, Vector3 begin, Vector3 endValue)
{
    return m == AnimationMode::By ? endValue : Sub(endValue, begin);
}

// ---------------------------------------------------------------- numbers

bool AudioTween::Start(AudioSource* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, float begin, float endValue, float length, float wait)
{
    // A missing source is the caller's error and raises, where the overload taking parameters
    // returns false.
    if (!AnimationScriptCalls::IsLive(s))
        AnimationScriptCalls::RaiseNullReference("a sound animation cannot start without its audio source");
    source = s;
    start = begin;
    mode = m;
    // From volume 0.2 to 1 the change is 0.8; a By value is taken as the change directly.
    delta = m == AnimationMode::By ? endValue : endValue - begin;
    end = start + delta;
    interpolator = interp != nullptr ? interp : &KitoAnimation::Linear;
    duration = length;
    delay = wait;
    completionDelegate = completionDel;
    startDelegate = startDel;
    ResetTiming();
    // As with colours, the first value is heard at once only when there is no delay; otherwise the
    // source keeps its own until the run begins.
    if (mode == AnimationMode::FromTo && delay == 0.0F)
        Write(start);
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
    return true;
}

bool AudioTween::Start(AudioSource* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, float endValue, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(s))
        AnimationScriptCalls::RaiseNullReference("a sound animation cannot start without its audio source");
    // Read asks `source` for its value, so it is set before the begin argument is worked out.
    source = s;
    return Start(s, m, interp, startDel, completionDel, Read(), endValue, length, wait);
}

bool AudioTween::Start(GameObject* subject, AnimationParams* params)
{
    if (params == nullptr || !AnimationScriptCalls::IsLive(subject))
        return false;
    AudioSource* found = AnimationScriptCalls::AudioSourceOn(subject);
    // An object without a live audio source is turned down here, before the overload below could
    // raise.
    if (!AnimationScriptCalls::IsLive(found))
        return false;
    TakeElementSettings(*this, *params);
    source = found;
    // FromTo runs from float1 to float2; otherwise float1 is the end, or the change for By, and
    // the begin is the source's present value.
    const float begin = params->mode == AnimationMode::FromTo ? params->float1 : Read();
    const float endValue = params->mode == AnimationMode::FromTo ? params->float2 : params->float1;
    return Start(found, params->mode, GetInterpolator(params->easing), AnimationDelegate(), TransitionCallbackOf(params),
                 begin, endValue, params->duration, params->delay);
}

void AudioTween::DoAnim()
{
    if (!AnimationScriptCalls::IsLive(source))
    {
        targetLost = true;
        StopInternal();
        return;
    }
    // A single number needs no `current` copy: the result of the curve goes straight to the
    // source.
    Write(interpolator(timeElapsed, start, delta, interval));
}

void AudioTween::EndInternal()
{
    // The source may have gone since the last step; the run is then stopped without a write.
    if (AnimationScriptCalls::IsLive(source))
        Write(end);
    StopInternal();
}

void AudioTween::LoopReset()
{
    // A By change of 0.25 from 0.5 runs to 0.75 and the next round goes on from 0.75 to 1.
    if (mode == AnimationMode::By && !restartOnRepeat)
    {
        start = end;
        end = start + delta;
    }
}

void AudioTween::LateStart()
{
    if (mode == AnimationMode::FromTo || !AnimationScriptCalls::IsLive(source))
        return;
    // The change stays as it was: with a change of -0.5 and a volume that is now 0.8 instead of
    // 0.5, the end moves from 0 to 0.3.
    start = Read();
    end = start + delta;
}

template<class Derived>
Derived* AudioTweenOf<Derived>::Do(AudioSource* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                                   const AnimationDelegate& completionDel, float begin, float endValue, float length,
                                   float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    // A missing source raises inside this call, before the animation is returned.
    anim->AudioTween::Start(s, m, interp, startDel, completionDel, begin, endValue, length, wait);
    return anim;
}

template<class Derived>
Derived* AudioTweenOf<Derived>::Do(AudioSource* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                                   const AnimationDelegate& completionDel, float endValue, float length, float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Derived*>(AnimationRunner::GetAnimation(Derived::kKind));
    anim->AudioTween::Start(s, m, interp, startDel, completionDel, endValue, length, wait);
    return anim;
}

// Sound kinds need a line here too, for the same reason as the colour and vector kinds.
template class AudioTweenOf<FadeAudioAnimation>;
template class AudioTweenOf<PitchAudioAnimation>;

float FadeAudioAnimation::Read() { return AnimationScriptCalls::Volume(source); }
void FadeAudioAnimation::Write(float v) { AnimationScriptCalls::SetVolume(source, v); }
float PitchAudioAnimation::Read() { return AnimationScriptCalls::Pitch(source); }
void PitchAudioAnimation::Write(float v) { AnimationScriptCalls::SetPitch(source, v); }

// ---------------------------------------------------------------- Spin

bool Spin::Start(GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                 const AnimationDelegate& completionDel, Vector3 beginAngles, Vector3 angles, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(s))
        return false;
    Transform* transform = AnimationScriptCalls::TransformOf(s);
    if (transform == nullptr)
        return false;
    // Stored only after both tests have passed, so a refused call leaves the earlier subject in
    // place.
    subject = s;
    subjectTransform = transform;
    mode = m;
    start = AnimationScriptCalls::EulerRotation(beginAngles);
    // By adds angles before they become a rotation: 30 degrees by 90 aims at 120.
    const Vector3 endAngles = m == AnimationMode::By ? Add(beginAngles, angles) : angles;
    // The difference is taken component by component, so adding it back to the start gives the
    // target rotation again. DoAnim itself uses start and end, not this value.
    delta = Sub(AnimationScriptCalls::EulerRotation(endAngles), start);
    end = Add(start, delta);
    interpolator = interp != nullptr ? interp : &KitoAnimation::Linear;
    duration = length;
    delay = wait;
    completionDelegate = completionDel;
    startDelegate = startDel;
    ResetTiming();
    // Sets the first rotation directly and sends no message; listeners hear from the first step
    // on.
    if (mode == AnimationMode::FromTo && delay == 0.0F)
        AnimationScriptCalls::SetLocalRotation(subjectTransform, start);
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
    return true;
}

bool Spin::Start(GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                 const AnimationDelegate& completionDel, Vector3 angles, float length, float wait)
{
    if (!AnimationScriptCalls::IsLive(s) || AnimationScriptCalls::TransformOf(s) == nullptr)
        return false;
    // The begin is read as angles rather than as a rotation, because a By run has to add its
    // angles to them.
    return Start(s, m, interp, startDel, completionDel, AnimationScriptCalls::LocalEulerAngles(AnimationScriptCalls::TransformOf(s)), angles, length, wait);
}

bool Spin::Start(GameObject* s, AnimationParams* params)
{
    if (params == nullptr || !AnimationScriptCalls::IsLive(s) || AnimationScriptCalls::TransformOf(s) == nullptr)
        return false;
    TakeElementSettings(*this, *params);
    // FromTo uses vector1 and vector2 as angles in degrees. Otherwise the begin is the present
    // local rotation and vector1 is the end, or the turn for By.
    const Vector3 begin = params->mode == AnimationMode::FromTo ? params->vector1 : AnimationScriptCalls::LocalEulerAngles(AnimationScriptCalls::TransformOf(s));
    const Vector3 endValue = params->mode == AnimationMode::FromTo ? params->vector2 : params->vector1;
    return Start(s, params->mode, GetInterpolator(params->easing), AnimationDelegate(), TransitionCallbackOf(params), begin,
                 endValue, params->duration, params->delay);
}

void Spin::DoAnim()
{
    if (!AnimationScriptCalls::IsLive(subject))
    {
        targetLost = true;
        StopInternal();
        return;
    }
    // The curve runs from 0 to 1 here and gives the fraction of the turn; the rotation itself
    // comes from Slerp, so the four components are not eased separately.
    const float f = interpolator(timeElapsed, 0.0F, 1.0F, interval);
    current = AnimationScriptCalls::Slerp(start, end, f);
    AnimationScriptCalls::SetLocalRotation(subjectTransform, current);
    AnimationScriptCalls::Broadcast(subjectTransform, AnimationLiterals::kAnimatedRotation);
}

void Spin::EndInternal()
{
    if (AnimationScriptCalls::IsLive(subject))
    {
        // Sets the stored end rather than a last Slerp result, then tells listeners just as a step
        // does.
        AnimationScriptCalls::SetLocalRotation(subjectTransform, end);
        AnimationScriptCalls::Broadcast(subjectTransform, AnimationLiterals::kAnimatedRotation);
    }
    StopInternal();
}

void Spin::LoopReset()
{
    if (mode == AnimationMode::By && !restartOnRepeat)
    {
        start = end;
        end = Add(start, delta);
    }
}

void Spin::LateStart()
{
    // A FromTo turn keeps the rotations it was given, and a dead subject has nothing to read.
    if (mode == AnimationMode::FromTo || !AnimationScriptCalls::IsLive(subject))
        return;
    start = AnimationScriptCalls::LocalRotation(subjectTransform);
    end = Add(start, delta);
}

void Spin::Restart()
{
    if (!AnimationScriptCalls::IsLive(subject))
        return;
    direction = 1.0F;
    timeElapsed = 0.0F;
    wait = delay;
    // A By turn begins from the rotation the object has now; the other modes repeat from the
    // stored start.
    if (mode == AnimationMode::By)
    {
        start = AnimationScriptCalls::LocalRotation(subjectTransform);
        end = Add(start, delta);
    }
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->AddAnimation(this);
}

Spin* Spin::Do(GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, Vector3 beginAngles, Vector3 angles, float length, float wait)
{
    AnimationRunner::Instance();
    // kKind must name Spin in the runner, as the cast is not checked.
    auto* anim = static_cast<Spin*>(AnimationRunner::GetAnimation(kKind));
    anim->Start(s, m, interp, startDel, completionDel, beginAngles, angles, length, wait);
    return anim;
}

Spin* Spin::Do(GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, Vector3 angles, float length, float wait)
{
    AnimationRunner::Instance();
    auto* anim = static_cast<Spin*>(AnimationRunner::GetAnimation(kKind));
    // The begin angles come from the object inside Start. A refused object still yields the
    // animation, only not started by this call.
    anim->Start(s, m, interp, startDel, completionDel, angles, length, wait);
    return anim;
}
