#pragma once
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"

class AnimationClip;
class Component;

// How play time maps into a clip's time range.
enum WrapMode : int32_t
{
    kWrapUnset = 0,         // not wrapped; stops at the clip end
    kWrapStopAtEnd = 1,     // clamped; stops at the end
    kWrapRepeat = 2,
    kWrapBackAndForth = 4,
    kWrapHoldAtEnd = 8,     // clamped; keeps playing
};

// Maps time `t` into [start, stop] by wrap mode. A range of zero length maps
// repeating modes to its start.
float WrapAnimationTime(float start, float stop, int32_t mode, float t);

// One playable instance of a clip inside an Animation component: play time,
// weight and fade, wrap mode and stop rules, and the cursor into the clip's
// events. A plain class; its owner creates, updates and deletes it. Its
// script twin (made on a script's first request) holds its address.
class AnimationState : public ScriptBoundRecord
{
public:
    enum : uint16_t
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kAutoCleanup = 1 << 3,
        kOwnsCurves = 1 << 4,
        kAutoFadeOutStarted = 1 << 5,
        kMarkedForDestruction = 1 << 6,
        kHasEvents = 1 << 7,
        kClone = 1 << 8,
        kCursorStateShift = 9,
        kCursorStateMask = 3 << 9,
    };
    // The event cursor's state.
    enum CursorState : int32_t
    {
        kCursorValid = 0,
        kCursorTimeWasSet = 1,
        kCursorNotFound = 2,
        kCursorPaused = 3,
    };
    enum : int32_t
    {
        kDirtyRebind = 1,
        kDirtyResort = 2,
    };

    AnimationState() : ScriptBoundRecord{0} {}
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const char* name, AnimationClip* clip, int32_t wrapMode, bool clone, double globalTime);
    // Enabling a disabled state restarts its clock at the current time.
    void SetEnabled(bool enabled);
    void SetTime(float time);
    void SetWrapMode(int32_t mode);
    void SetWeight(float weight, bool stopWhenFaded);
    // The weight alone: a running fade goes on from it.
    void StoreWeight(float weight) { m_Weight = weight; }
    void FadeTo(float target, float length, bool stopWhenFaded);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    // Disables and rewinds; the weight stays.
    void Stop();
    // Advances to `now`, fires the events passed (on `owner`'s game object)
    // and runs the fades. True when the state stopped by fading out.
    bool Update(double now, Component* owner);
    void BeginStopSample();
    void EndStopSample();

    // The script object, when still alive, loses its address; the handle goes.
    void ReleaseScriptHandle();
    ScriptObjectHandle GetScriptHandle() const { return scriptHandle; }

    void AllocateCurveTable(int32_t count);
    void ReleaseCurveTable();
    void ShareCurveTable(const AnimationState& other);
    void** GetCurveTable() const { return m_Curves; }

    // The clip was (re)loaded, or is going away.
    void OnClipLoaded();
    void OnClipDestroyed();
    // Installed as the clip's state-list hook: a clip (re)loaded, or null
    // for a clip going away (which also takes the script events handed to
    // its running handlers out of scope).
    static void ClipStatesChanged(AnimationClip* clip, ListHead<AnimationState>& states);
    // Fires the events from the cursor up to `end` in one direction; false
    // when a handler changed the state so that firing must stop.
    bool FireEvents(bool forward, Component* owner, bool reverse, float end, float begin, float offset);

    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool set) { m_Flags = set ? static_cast<uint16_t>(m_Flags | flag) : static_cast<uint16_t>(m_Flags & ~flag); }
    CursorState GetCursorState() const { return static_cast<CursorState>((m_Flags & kCursorStateMask) >> kCursorStateShift); }
    void SetCursorState(CursorState state)
    {
        m_Flags = static_cast<uint16_t>((m_Flags & ~kCursorStateMask) | (static_cast<uint32_t>(state) << kCursorStateShift));
    }
    int32_t GetEventCursor() const { return m_EventCursor; }

    float GetWeight() const { return m_Weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }
    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer) { m_Layer = layer; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    float GetRangeStart() const { return m_RangeStart; }
    float GetRangeStop() const { return m_RangeStop; }
    int32_t GetDirtyFlags() const { return m_DirtyFlags; }
    void ClearDirtyFlags() { m_DirtyFlags = 0; }
    AnimationClip* GetClip() const { return m_Clip; }
    const char* GetName() const { return m_Name.c_str(); }
    const char* GetParentName() const { return m_ParentName.c_str(); }
    void SetParentName(const char* name) { m_ParentName = name; }

private:
    bool UpdateFading(float dt);
    bool UpdateFade(bool instant, float step);
    void FireEventSpans(double delta, float oldWrapped, float newWrapped, Component* owner);
    void LeaveClip();

    // One entry per bound curve of the owner; null = not animated here.
    void** m_Curves = nullptr;
    float m_Weight = 0;
    float m_WrappedTime = 0;
    double m_Time = 0;
    double m_LastGlobalTime = 0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0;
    float m_FadeOutLength = 0;
    float m_FadeTarget = 0;
    uint16_t m_Flags = 0;
    int32_t m_EventCursor = -1;
    int32_t m_DirtyFlags = 0;
    int32_t m_WrapMode = 0;
    float m_FadeSpeed = 0;
    float m_StopSampleTime = 0;
    float m_SavedWeight = 0;
    float m_RangeStart = 0;
    float m_RangeStop = 0;
    AnimationClip* m_Clip = nullptr;
    ListNode<AnimationState> m_ClipUser{this};
    EngineString m_Name;
    EngineString m_ParentName;
};
