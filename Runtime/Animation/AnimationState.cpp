/*
 * Advances the playback of one clip: a step of clock time becomes a running time, a time wrapped
 * into the clip's range, the events crossed on the way and a fading weight. Update drives it in a
 * fixed order: move the times, let FireEventSpans cut the step into one-way spans for FireEvents,
 * store the wrapped time, then run the fades, which may end in Stop. Event handlers can set the
 * time, destroy the clip or destroy the owner along with the state, so the cursor state,
 * m_WrappedTime and life checks are read again after handlers ran. A state also sits in its clip's
 * list, through which ClipStatesChanged reports loading and destruction.
 */
#include "Runtime/Animation/AnimationState.h"
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationTimeLimits.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// A fade shorter than this, or one that would barely move, completes in
// the next step.
constexpr double kShortestFade = 0.001;
// Weight change per second for immediate fades: the next ordinary step overshoots the target, and
// UpdateFade then sets the weight to it exactly.
constexpr float kInstantFadeSpeed = 100000.0f;
// Weight held between BeginStopSample and EndStopSample: small, but above zero.
constexpr float kStopSampleWeight = 1.00100005e-4f;

bool IsClamping(int32_t mode)
{
    return mode == kWrapStopAtEnd || mode == kWrapHoldAtEnd;
}

// A triangle wave with period 2 * length. With start 0 and length 2, t = 3 gives 2 - |3 - 0 - 2| =
// 1, on the way back. At t = -1 floor gives -1, so 2 - |-1 + 4 - 2| = 1, and negative times mirror
// too.
float BackAndForth(float start, float length, float t)
{
    const float x = t - start;
    return start + length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length);
}

// The repeating mappings redone in double precision: a range wider than
// half the float range (damaged key or event times), or a huge time, makes
// the single-precision terms overflow into NaN, which every sampled curve
// would then read.
float WrapInDoublePrecision(float start, float stop, int32_t mode, float t)
{
    const double length = static_cast<double>(stop) - start;
    const double x = static_cast<double>(t) - start;
    const double wrapped = mode == kWrapRepeat
                               ? start + x - length * std::floor(x / length)
                               : start + length - std::fabs(x - 2.0 * length * std::floor(x / (2.0 * length)) - length);
    // Narrowing to float can round just past an end, so the result is clamped back into the range.
    return std::clamp(static_cast<float>(wrapped), start, stop);
}

// NaN counts as 0, since both comparisons fail.
int SignOf(float value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}
} // namespace

// A time in [start, stop) comes back unchanged in every mode; stop itself already wraps, so
// repeating maps it to start. For the range 1 to 3 and t = 3.5, clamping gives 3, repeating 1 +
// 2.5 - 2 = 1.5 and back and forth 3 - |2.5 - 2| = 2.5.
float WrapAnimationTime(float start, float stop, int32_t mode, float t)
{
    if (t >= stop)
    {
        if (IsClamping(mode))
            return stop;
    }
    else if (t < start)
    {
        if (IsClamping(mode))
            return start;
    }
    else
        return t;

    const float length = stop - start;
    if (mode == kWrapRepeat || mode == kWrapBackAndForth)
    {
        // All keys at one time: every time maps to it.
        if (!(length > 0))
            return start;
        const float wrapped = mode == kWrapRepeat ? start + (t - start) - length * std::floor((t - start) / length)
                                                  : BackAndForth(start, length, t);
        // Redone only if the inputs were finite: an infinite time has no place in a cycle in
        // double precision either.
        if (!std::isfinite(wrapped) && std::isfinite(t) && std::isfinite(start) && std::isfinite(stop))
            return WrapInDoublePrecision(start, stop, mode, t);
        return wrapped;
    }
    // Modes that neither clamp nor cycle let the time run out of the range.
    return t;
}

// Leaving the clip's list matters most here: ClipStatesChanged walks that list and would otherwise
// call into a destroyed state.
AnimationState::~AnimationState()
{
    ForgetHandedEventsOfState(*this);
    LeaveClip();
    ReleaseCurveTable();
    ReleaseScriptHandle();
}

void AnimationState::ReleaseScriptHandle()
{
    ReleaseRecordScriptObject(this);
}

// Only unlinks the state; m_Clip keeps its value, so callers that go on using the state must set
// it themselves.
void AnimationState::LeaveClip()
{
    m_ClipUser.RemoveFromList();
}

// Can run again on a used state: the list node is unlinked first, because it can sit in one clip's
// list at a time. A null clip leaves the range as it was.
void AnimationState::Init(const char* name, AnimationClip* clip, int32_t wrapMode, bool clone, double globalTime)
{
    LeaveClip();
    m_Clip = clip;
    SetFlag(kClone, clone);
    SetFlag(kHasEvents, false);
    m_Name = name;
    if (clip != nullptr)
    {
        clip->GetRange(m_RangeStart, m_RangeStop);
        clip->GetStateList().PushBack(m_ClipUser);
        SetFlag(kHasEvents, clip->HasEvents());
    }
    m_Weight = 0;
    m_FadeOutLength = 0;
    m_WrappedTime = 0;
    m_EventCursor = -1;
    m_Time = 0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    m_Flags &= static_cast<uint16_t>(~(kFading | kEnabled | kStopWhenFaded | kAutoCleanup | kAutoFadeOutStarted |
                                       kMarkedForDestruction));
    // Needs the range, m_Speed and m_Time set above, since it derives the stop time and the
    // wrapped time from them.
    SetWrapMode(wrapMode);
    m_Time = 0;
    // Time 0 may lie outside the range: a clamping clip from 1 to 3 starts with the wrapped time
    // 1.
    m_WrappedTime = WrapAnimationTime(m_RangeStart, m_RangeStop, m_WrapMode, 0);
    // No event is looked up yet; the first FireEvents finds the cursor from the wrapped time.
    SetCursorState(kCursorTimeWasSet);
    m_DirtyFlags = kDirtyRebind | kDirtyResort;
}

// Only the change from disabled to enabled restarts the clock, so the time spent disabled is not
// played in one jump. Enabling an enabled state loses no time.
void AnimationState::SetEnabled(bool enabled)
{
    if (enabled && !IsEnabled())
        m_LastGlobalTime = GetActiveClockTime();
    SetFlag(kEnabled, enabled);
}

// m_Time keeps the unwrapped value. The cursor state both forces a new event search and tells a
// running FireEvents that its handler set the time.
void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapAnimationTime(m_RangeStart, m_RangeStop, m_WrapMode, time);
    SetCursorState(kCursorTimeWasSet);
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapAnimationTime(m_RangeStart, m_RangeStop, mode, static_cast<float>(m_Time));
    // The unsigned cast turns negative modes into large numbers, so just modes 0 and 1 get a
    // finite stop time. Played backwards, that is the range start. An infinite one keeps the
    // automatic fade-out in UpdateFading from ever being due.
    if (static_cast<uint32_t>(mode) > 1)
        m_StopTime = m_Speed >= 0 ? kInfiniteAnimationTime : -kInfiniteAnimationTime;
    else
        m_StopTime = m_Speed >= 0 ? m_RangeStop : m_RangeStart;
}

// Cancels a running fade, and clearing kAutoFadeOutStarted lets UpdateFading begin the fade-out at
// the clip end again.
void AnimationState::SetWeight(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    SetFlag(kFading | kStopWhenFaded | kAutoFadeOutStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

void AnimationState::FadeTo(float target, float length, bool stopWhenFaded)
{
    // Speed is signed weight per second: from 0.25 to 1 in 0.5 seconds gives 1.5.
    const float rate = static_cast<double>(length) > kShortestFade ? (target - m_Weight) / length
                                                                     : (target - m_Weight) * kInstantFadeSpeed;
    // A repeated fade to the same target never slows a faster running one.
    const bool keepRunning = IsFading() && std::fabs(m_FadeTarget - target) < 1e-4f && std::fabs(m_FadeSpeed) > std::fabs(rate);
    if (!keepRunning)
        m_FadeSpeed = rate;
    // Also covers a weight already on the target, where the rate is 0. The fade must still arrive,
    // because arrival is what carries out stopWhenFaded. The positive speed works for lower
    // targets as well: the weight is then above the target after one step, which counts as
    // arrived.
    if (std::fabs(m_FadeSpeed) < 1e-4f)
        m_FadeSpeed = kInstantFadeSpeed;
    m_FadeTarget = target;
    SetFlag(kFading | kStopWhenFaded | kAutoFadeOutStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, true);
}

// Only marks an auto-cleanup state for destruction, as Update may still be running on it. The
// enabled test has to come before the flag is cleared, so stopping a disabled state does not mark
// it. The weight stays as it is.
void AnimationState::Stop()
{
    if (IsEnabled() && HasFlag(kAutoCleanup))
        SetFlag(kMarkedForDestruction, true);
    SetFlag(kFading | kEnabled | kStopWhenFaded, false);
    m_Time = 0;
    m_WrappedTime = WrapAnimationTime(m_RangeStart, m_RangeStop, m_WrapMode, 0);
    SetCursorState(kCursorTimeWasSet);
}

// Returns true only if a fade ended in Stop during this step. False does not promise that the
// state still exists: it is also the answer when a handler destroyed the owner.
bool AnimationState::Update(double now, Component* owner)
{
    const float dt = static_cast<float>(now - m_LastGlobalTime);
    m_LastGlobalTime = now;
    // A last reading that was no time (the state was made or enabled while
    // the clock read none), or a step past the float range: the state
    // starts from this reading instead of taking no number for its time.
    if (!std::isfinite(dt))
        return false;
    const float delta = m_EffectiveSpeed * dt;
    if (delta != 0)
    {
        // Handlers and a script log handler may destroy the owner, and with
        // it this state: nothing of it is touched after that.
        std::optional<ObjectLifeCheck> ownerLife;
        if (owner != nullptr)
            ownerLife.emplace(*owner);
        const auto ownerGone = [&ownerLife] { return ownerLife && !ownerLife->IsAlive(); };
        // m_Time grows unwrapped in double precision; the wrapped time is derived separately
        // below.
        m_Time += delta;
        const float oldWrapped = m_WrappedTime;
        float newWrapped = oldWrapped + delta;
        bool knownMode = true;
        switch (m_WrapMode)
        {
            case kWrapUnset:
                break;
            case kWrapStopAtEnd:
            case kWrapHoldAtEnd:
                // Only the wrapped time is clamped. m_Time runs on past the end, which the
                // automatic fade-out measures.
                newWrapped = static_cast<float>(m_Time < m_RangeStart ? static_cast<double>(m_RangeStart)
                                                : m_Time > m_RangeStop ? static_cast<double>(m_RangeStop)
                                                                      : m_Time);
                break;
            case kWrapRepeat:
                // Inside the range the wrapped time just grows by delta; on leaving it is derived
                // anew from m_Time. For the range 1 to 3, m_Time 4.9 plus 0.3 is 5.2, so 1 + 4.2 -
                // 2 * 2 = 1.2.
                if (oldWrapped + delta >= m_RangeStop || oldWrapped + delta < m_RangeStart)
                {
                    const double length = static_cast<double>(m_RangeStop) - m_RangeStart;
                    const double sinceStart = m_Time - m_RangeStart;
                    newWrapped = length > 0 ? static_cast<float>(m_RangeStart + sinceStart - length * std::floor(sinceStart / length))
                                            : m_RangeStart;
                }
                break;
            case kWrapBackAndForth:
                newWrapped = WrapAnimationTime(m_RangeStart, m_RangeStop, kWrapBackAndForth, static_cast<float>(m_Time));
                break;
            default:
                ErrorString("Unknown wrapMode");
                if (ownerGone())
                    return false;
                knownMode = false;
                break;
        }
        if (knownMode && HasFlag(kHasEvents))
        {
            // m_WrappedTime must still hold the old time here: FireEvents starts its event search
            // from it and compares with it to notice a handler that moved the time.
            FireEventSpans(delta, oldWrapped, newWrapped, owner);
            if (ownerGone())
                return false;
        }
        // A handler that set the time keeps its time.
        if (m_WrappedTime == oldWrapped)
            m_WrappedTime = newWrapped;
    }
    // Fades run on clock time, not on delta, so a state with speed 0 still fades.
    return UpdateFading(dt);
}

bool AnimationState::UpdateFading(float dt)
{
    bool stopped = false;
    if (!HasFlag(kAutoFadeOutStarted) && (m_WrapMode == kWrapUnset || m_WrapMode == kWrapStopAtEnd))
    {
        // How far the time is past the point where the fade-out is due. With stop time 2 and a
        // fade-out of 0.5, that point is 1.5, so time 1.6 gives 0.1.
        const float beyond = m_Speed >= 0 ? static_cast<float>(m_Time - (static_cast<double>(m_StopTime) - m_FadeOutLength))
                                          : static_cast<float>((static_cast<double>(m_StopTime) + m_FadeOutLength) - m_Time);
        if (beyond > 0)
        {
            FadeTo(0, m_FadeOutLength, true);
            // Has to follow FadeTo, which clears this flag; without it the fade-out would start
            // over in the next step.
            SetFlag(kAutoFadeOutStarted, true);
            // A fade-out of no length completes in this very call.
            stopped = UpdateFade(m_FadeOutLength == 0, beyond);
        }
    }
    // If the fade-out above already arrived, kFading is clear, so its result is not overwritten.
    if (IsFading())
        stopped = UpdateFade(false, dt);
    return stopped;
}

bool AnimationState::UpdateFade(bool instant, float step)
{
    // An infinite speed (a fade to a huge target) would give NaN times 0.
    if (step != 0 || std::isfinite(m_FadeSpeed))
        m_Weight += m_FadeSpeed * step;
    // Arrival means passing the target, not touching it: from 0.9 at speed 1.5, a step of 0.1
    // gives 1.05, which is past 1 and is set back to 1. A weight landing exactly on the target
    // arrives one step later.
    const bool arrived = instant || (m_FadeSpeed > 0 && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0 && m_Weight < m_FadeTarget);
    if (!arrived)
        return false;
    m_Weight = m_FadeTarget;
    SetFlag(kFading | kAutoFadeOutStarted, false);
    if (!HasFlag(kStopWhenFaded))
        return false;
    // Saved before Stop rewinds the wrapped time, so that BeginStopSample can bring back the
    // moment of stopping.
    m_StopSampleTime = m_WrappedTime;
    Stop();
    return true;
}

// Puts a stopped state back at its last moment for one sampling. Must be paired with
// EndStopSample, whose second swap restores the times. The flag is set directly because SetEnabled
// would restart the clock.
void AnimationState::BeginStopSample()
{
    std::swap(m_WrappedTime, m_StopSampleTime);
    m_SavedWeight = m_Weight;
    m_Weight = kStopSampleWeight;
    SetFlag(kEnabled, true);
}

void AnimationState::EndStopSample()
{
    std::swap(m_WrappedTime, m_StopSampleTime);
    m_Weight = m_SavedWeight;
    // Cleared whatever it was before, so the pair is for stopped states only.
    SetFlag(kEnabled, false);
}

void AnimationState::AllocateCurveTable(int32_t count)
{
    ReleaseCurveTable();
    // The trailing parentheses null all entries. A negative count gives an empty table, which is
    // still owned and released.
    m_Curves = new void*[static_cast<size_t>(count > 0 ? count : 0)]();
    SetFlag(kOwnsCurves, true);
}

// Deletes only a table this state allocated; a borrowed one is merely dropped.
void AnimationState::ReleaseCurveTable()
{
    if (HasFlag(kOwnsCurves))
        delete[] m_Curves;
    m_Curves = nullptr;
    SetFlag(kOwnsCurves, false);
}

// Borrows the table without setting kOwnsCurves, so the table must outlive its use here. Once its
// owner releases it, this pointer must be replaced too.
void AnimationState::ShareCurveTable(const AnimationState& other)
{
    ReleaseCurveTable();
    m_Curves = other.m_Curves;
}

// The range and the event flag are copies of clip data, so they are read again after a load.
void AnimationState::OnClipLoaded()
{
    if (m_Clip != nullptr)
    {
        m_Clip->GetRange(m_RangeStart, m_RangeStop);
        SetFlag(kHasEvents, m_Clip->HasEvents());
    }
    m_DirtyFlags |= kDirtyRebind;
}

// Leaves the list node alone: ClipStatesChanged is still walking the list and clears it
// afterwards.
void AnimationState::OnClipDestroyed()
{
    m_Clip = nullptr;
    SetFlag(kHasEvents, false);
    m_DirtyFlags |= kDirtyRebind;
}

// A null clip means that the clip of these states is being destroyed; otherwise it was loaded.
void AnimationState::ClipStatesChanged(AnimationClip* clip, ListHead<AnimationState>& states)
{
    // The next node is read after the callback, so the callbacks must not unlink their state.
    for (ListNode<AnimationState>* node = states.First(); node != nullptr; node = states.Next(node))
    {
        if (clip != nullptr)
            node->GetOwner()->OnClipLoaded();
        else
            node->GetOwner()->OnClipDestroyed();
    }
    if (clip == nullptr)
    {
        states.Clear();
        ForgetHandedEventsOfGoneClips();
    }
}

// Within one span the clip time runs one way. The offset passed along lets FireEvents turn an
// event's clip time back into the unwrapped time: event time - begin + offset.
void AnimationState::FireEventSpans(double delta, float oldWrapped, float newWrapped, Component* owner)
{
    const float start = m_RangeStart;
    const float stop = m_RangeStop;
    const float length = stop - start;
    const double time = m_Time;
    const bool forward = m_EffectiveSpeed >= 0;
    const int32_t eventCount = m_Clip != nullptr ? static_cast<int32_t>(m_Clip->m_Events.Size()) : 0;

    switch (m_WrapMode)
    {
        case kWrapUnset:
            // With begin and offset both at the range start they cancel out, so event times are
            // unwrapped times.
            FireEvents(forward, owner, false, oldWrapped + static_cast<float>(delta), start, start);
            break;
        case kWrapStopAtEnd:
        case kWrapHoldAtEnd:
            // The unclamped time: every event up to the clip end fires.
            FireEvents(forward, owner, false, static_cast<float>(time), start, start);
            break;
        case kWrapRepeat:
        {
            const float moved = oldWrapped + static_cast<float>(delta);
            if (moved >= start && moved < stop)
                FireEvents(forward, owner, false, newWrapped, start, static_cast<float>(time - (newWrapped - start)));
            else if (moved >= stop)
            {
                // Range 1 to 3, m_Time going from 4.9 to 5.2: the offset is 5.2 - 0.2 - 2 = 3, so
                // an event at 2.95 belongs to time 4.95. The span after the wrap uses 5, which
                // puts an event at 1.1 at time 5.1.
                const float offset = static_cast<float>(time - (newWrapped - start) - length);
                // False means that a handler moved the time or the owner is gone. The second span
                // is dropped, and no member may be touched.
                if (!FireEvents(forward, owner, false, stop, start, offset))
                    return;
                m_EventCursor = 0;
                SetCursorState(kCursorValid);
                // A range of no length ends where it starts: its events fired already.
                if (!(length > 0))
                    return;
                FireEvents(forward, owner, false, newWrapped, start, length + offset);
            }
            else
            {
                // The backward mirror: from 3.1 to 2.8 in the range 1 to 3 the offset is 2.8 + 0.2
                // = 3, so an event at 1.05 belongs to time 3.05.
                const float offset = static_cast<float>(time + (stop - newWrapped));
                if (!FireEvents(forward, owner, false, start, start, offset))
                    return;
                // Backwards the new cycle begins at the last event. Without events this is -1,
                // which keeps FireEvents out of its loop.
                m_EventCursor = eventCount - 1;
                SetCursorState(kCursorValid);
                if (!(length > 0))
                    return;
                FireEvents(forward, owner, false, newWrapped, start, offset - length);
            }
            break;
        }
        case kWrapBackAndForth:
        {
            // Kept as a float's integer part: a tiny range played long
            // counts more cycles than any integer type holds.
            auto cycleOf = [&](double t) -> float {
                if (!(length > 0))
                    return 0;
                // Subtracting almost 1 before truncating rounds negative values down: -0.25
                // becomes cycle -1. Plain truncation would give 0, the same as for 0.25, and hide
                // the turn at the range start.
                float x = static_cast<float>((t - start) / length);
                if (x < 0)
                    x -= 0.99999994f;
                return std::trunc(x);
            };
            const float oldCycle = cycleOf(time - delta);
            const float newCycle = cycleOf(time);
            // Whether clip time rises in the new cycle: forward play rises in even cycles and
            // falls in odd ones, backward play the other way round.
            const bool direction = forward != (std::fabs(std::fmod(newCycle, 2.0f)) == 1.0f);
            if (oldCycle == newCycle)
                FireEvents(direction, owner, false, newWrapped, start, static_cast<float>(time - (newWrapped - start)));
            else if (!direction)
            {
                // Turned at the end: up to it, then back down.
                const float offset = static_cast<float>(forward ? time - (stop - newWrapped) : time + (stop - newWrapped));
                // The clip is tested as well, since a handler may have destroyed it and its events
                // are read next.
                if (!FireEvents(true, owner, !forward, stop, stop, offset) || m_Clip == nullptr)
                    return;
                // An event exactly on the end fired in the upward span, so the way down starts one
                // before it.
                const bool lastOnEnd = eventCount > 0 && m_Clip->m_Events[static_cast<size_t>(eventCount - 1)].time == stop;
                m_EventCursor = lastOnEnd ? eventCount - 2 : eventCount - 1;
                SetCursorState(kCursorValid);
                FireEvents(false, owner, forward, newWrapped, start, offset);
            }
            else
            {
                // The turn at the range start: in the range 0 to 2, forward play reaching 4.1 has
                // the wrapped time 0.1, so the turn was at 4.
                const float offset = static_cast<float>(forward ? time - (newWrapped - start) : time + (newWrapped - start));
                if (!FireEvents(false, owner, forward, start, start, offset) || m_Clip == nullptr)
                    return;
                // As at the other end, an event exactly on the start has fired already and is
                // passed over.
                const bool firstOnStart = eventCount > 0 && m_Clip->m_Events[0].time == start;
                m_EventCursor = firstOnStart ? 1 : 0;
                SetCursorState(kCursorValid);
                FireEvents(true, owner, !forward, newWrapped, stop, offset);
            }
            break;
        }
        default:
            break;
    }
}

// Fires events from the cursor up to and including end; forward is the direction of clip time, not
// of play. True means the caller may go on, even if the clip is gone; false means it must stop at
// once.
bool AnimationState::FireEvents(bool forward, Component* owner, bool reverse, float end, float begin, float offset)
{
    if (m_Clip == nullptr)
        return true;
    const float entryWrapped = m_WrappedTime;
    // After a time change the cursor is searched from the current wrapped time, including an event
    // exactly there. With events at 0.5, 1 and 2 and time 0.8, going forward finds index 1, going
    // backward index 0.
    if (GetCursorState() == kCursorTimeWasSet)
    {
        const DynamicArray<AnimationEvent>& events = m_Clip->m_Events;
        const int32_t count = static_cast<int32_t>(events.Size());
        int32_t found = -1;
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                if (events[static_cast<size_t>(i)].time >= entryWrapped)
                    found = i;
        }
        else
        {
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                if (events[static_cast<size_t>(i)].time <= entryWrapped)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventCursor = found;
            SetCursorState(kCursorValid);
        }
        else
            SetCursorState(kCursorNotFound);
    }

    // Kept to notice a handler that pauses or reverses the state.
    const int entrySpeedSign = SignOf(m_EffectiveSpeed);
    std::optional<ObjectLifeCheck> ownerLife;
    if (owner != nullptr)
        ownerLife.emplace(*owner);
    // Handlers may destroy the clip, so it is looked at again every round.
    while (m_Clip != nullptr && m_EventCursor >= 0 && m_EventCursor < static_cast<int32_t>(m_Clip->m_Events.Size()))
    {
        AnimationEvent& event = m_Clip->m_Events[static_cast<size_t>(m_EventCursor)];
        // Copied because the handler may destroy the clip and with it the event.
        const float eventTime = event.time;
        // The cursor stays on this event, which is not due yet, so the next step resumes with it.
        if (forward ? eventTime > end : eventTime < end)
            return true;
        {
            ClipEventFiring firing(m_Clip);
            FireAnimationEvent(event, this, owner);
            // The owner went, and this state with it: firing stops untouched.
            if (ownerLife && !ownerLife->IsAlive())
                return false;
            // The handler destroyed the clip: its events are gone.
            if (firing.ClipGone())
            {
                m_Clip = nullptr;
                SetFlag(kHasEvents, false);
                return true;
            }
        }
        // Still valid unless the handler called SetTime, so the cursor just moves on to the next
        // event in this direction.
        if (GetCursorState() != kCursorTimeWasSet)
        {
            m_EventCursor += forward ? 1 : -1;
            continue;
        }
        // The handler set the time: stop firing, or rest on this event.
        if (SignOf(m_EffectiveSpeed) != entrySpeedSign || m_WrappedTime != entryWrapped)
            return false;
        // Back to unwrapped time: with begin 1 and offset 3, an event at 2.95 gives 4.95.
        m_Time = static_cast<double>(reverse ? -(eventTime - begin) : (eventTime - begin)) + offset;
        m_WrappedTime = eventTime;
        if (m_EffectiveSpeed == 0)
            SetCursorState(kCursorPaused);
        else
        {
            m_EventCursor -= forward ? 1 : -1;
            SetCursorState(kCursorValid);
        }
        return false;
    }
    return true;
}
