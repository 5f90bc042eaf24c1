#pragma once
// The base of the kit's small animations. One object drives one value of one
// target over time: it waits its delay, runs for its duration (a negative
// duration loops for ever, each run lasting the absolute value, forward
// again or back and forth), eases elapsed time into a value through its
// interpolator and reports its start and its end through two callbacks.
// Objects are pooled per kind by the animator (AnimationRunner), which steps
// every running one once per frame; their links let them sit in the
// animator's intrusive lists without allocating.
#include <cstdint>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Sprites/PooledLinkedList.h"

namespace OrvelEngine
{
class GameObject;
}
class KitoAnimation;
class AnimationParams;

enum class AnimationKind : int32_t
{
    ClipPlay = 0,
    SpriteTint = 1,
    MaterialTint = 2,
    TextTint = 3,
    Slide = 4,
    KickPosition = 5,
    JitterPosition = 6,
    WobblePosition = 7,
    SwingPosition = 8,
    Grow = 9,
    KickScale = 10,
    Spin = 11,
    KickRotation = 12,
    SwingRotation = 13,
    WobbleRotation = 14,
    SoundVolume = 15,
    SoundPitch = 16,
    ScreenSlide = 17,
    SpriteAlpha = 18,
    TextAlpha = 19,
    SpinEuler = 20,
};
inline constexpr int32_t kAnimationKindCount = 21;
// The kind's name as elements list it; empty outside the kinds.
const char* AnimationKindName(AnimationKind kind);

enum class AnimationMode : int32_t
{
    By = 0,     // the value given is a change from the start
    To = 1,     // the value given is the end; the start is the current value
    FromTo = 2, // start and end are both given
};

enum class EasingKind : int32_t
{
    Linear = 0,
    BackIn, BackOut, BackInOut, BackOutIn,
    BounceIn, BounceOut, BounceInOut, BounceOutIn,
    CircularIn, CircularOut, CircularInOut, CircularOutIn,
    CubicIn, CubicOut, CubicInOut, CubicOutIn,
    ElasticIn, ElasticOut, ElasticInOut, ElasticOutIn,
    ExponentialIn, ExponentialOut, ExponentialInOut, ExponentialOutIn,
    QuadraticIn, QuadraticOut, QuadraticInOut, QuadraticOutIn,
    QuarticIn, QuarticOut, QuarticInOut, QuarticOutIn,
    QuinticIn, QuinticOut, QuinticInOut, QuinticOutIn,
    SinusoidalIn, SinusoidalOut, SinusoidalInOut, SinusoidalOutIn,
    Spring = 41,
};
inline constexpr int32_t kEasingKindCount = 42;

// f(time into the run, start value, change, run length).
typedef float (*Interpolator)(float t, float b, float c, float d);
// Called with the animation: when its delay is over, and when it ends.
typedef KitCallbackList<KitoAnimation*> AnimationDelegate;

class KitoAnimation : public ILinkedListItem<KitoAnimation>
{
public:
    KitoAnimation(AnimationKind k, bool defaultPingPong) : kind(k), pingPong(defaultPingPong) {}
    virtual ~KitoAnimation() = default;
    KitoAnimation(const KitoAnimation&) = delete;
    KitoAnimation& operator=(const KitoAnimation&) = delete;

    // Sets the animation up from a transition element; false when the
    // object lacks what the kind animates.
    virtual bool Start(OrvelEngine::GameObject* subject, AnimationParams* params) = 0;
    // Writes the value of the current time to the target.
    virtual void DoAnim() = 0;
    // One frame's advance of dt seconds; false once finished.
    virtual bool Step(float dt);
    virtual void Restart() {}
    // Jumps to the end value, then stops.
    virtual void EndInternal() { StopInternal(); }
    virtual void LoopReset() {}
    virtual const void* GetSubject() = 0;
    virtual void LateStart() {}

    // Ask the animator to stop or to end this animation.
    void Stop();
    void End();
    void StopInternal();
    // Leaves without a callback.
    void Abandon();
    void ClearCallbacks();
    void ResetTiming();
    void ResetForPool();

    void* get_data() const { return data; }
    void set_data(void* value) { data = value; }
    float get_duration() const { return duration; }
    float get_wait() const { return wait; }
    bool get_paused() const { return paused; }
    void set_paused(bool value) { paused = running ? value : false; }
    AnimationMode get_mode() const { return mode; }
    const AnimationDelegate& get_completionDelegate() const { return completionDelegate; }
    void set_completionDelegate(const AnimationDelegate& value) { completionDelegate = value; }
    const AnimationDelegate& get_startDelegate() const { return startDelegate; }
    void set_startDelegate(const AnimationDelegate& value) { startDelegate = value; }

    KitoAnimation* get_prev() override { return prev; }
    void set_prev(KitoAnimation* item) override { prev = item; }
    KitoAnimation* get_next() override { return next; }
    void set_next(KitoAnimation* item) override { next = item; }

    // The easing curves: each runs from b at t = 0 to b + c at t = d.
    static Interpolator GetInterpolator(EasingKind easing);
    static Interpolator GetInterpolator(int32_t easing) { return GetInterpolator(static_cast<EasingKind>(easing)); }
    static float Linear(float t, float b, float c, float d);
    static float BackIn(float t, float b, float c, float d);
    static float BackIn(float t, float b, float c, float d, float overshoot);
    static float BackOut(float t, float b, float c, float d);
    static float BackOut(float t, float b, float c, float d, float overshoot);
    static float BackInOut(float t, float b, float c, float d);
    static float BackInOut(float t, float b, float c, float d, float overshoot);
    static float BackOutIn(float t, float b, float c, float d);
    static float BackOutIn(float t, float b, float c, float d, float overshoot);
    static float BounceIn(float t, float b, float c, float d);
    static float BounceOut(float t, float b, float c, float d);
    static float BounceInOut(float t, float b, float c, float d);
    static float BounceOutIn(float t, float b, float c, float d);
    static float CircularIn(float t, float b, float c, float d);
    static float CircularOut(float t, float b, float c, float d);
    static float CircularInOut(float t, float b, float c, float d);
    static float CircularOutIn(float t, float b, float c, float d);
    static float CubicIn(float t, float b, float c, float d);
    static float CubicOut(float t, float b, float c, float d);
    static float CubicInOut(float t, float b, float c, float d);
    static float CubicOutIn(float t, float b, float c, float d);
    static float ElasticIn(float t, float b, float c, float d);
    static float ElasticIn(float t, float b, float c, float d, float amplitude, float period);
    static float ElasticOut(float t, float b, float c, float d);
    static float ElasticOut(float t, float b, float c, float d, float amplitude, float period);
    static float ElasticInOut(float t, float b, float c, float d);
    static float ElasticInOut(float t, float b, float c, float d, float amplitude, float period);
    static float ElasticOutIn(float t, float b, float c, float d);
    static float ElasticOutIn(float t, float b, float c, float d, float amplitude, float period);
    static float ExponentialIn(float t, float b, float c, float d);
    static float ExponentialOut(float t, float b, float c, float d);
    static float ExponentialInOut(float t, float b, float c, float d);
    static float ExponentialOutIn(float t, float b, float c, float d);
    static float QuadraticIn(float t, float b, float c, float d);
    static float QuadraticOut(float t, float b, float c, float d);
    static float QuadraticInOut(float t, float b, float c, float d);
    static float QuadraticOutIn(float t, float b, float c, float d);
    static float QuarticIn(float t, float b, float c, float d);
    static float QuarticOut(float t, float b, float c, float d);
    static float QuarticInOut(float t, float b, float c, float d);
    static float QuarticOutIn(float t, float b, float c, float d);
    static float QuinticIn(float t, float b, float c, float d);
    static float QuinticOut(float t, float b, float c, float d);
    static float QuinticInOut(float t, float b, float c, float d);
    static float QuinticOutIn(float t, float b, float c, float d);
    static float SinusoidalIn(float t, float b, float c, float d);
    static float SinusoidalOut(float t, float b, float c, float d);
    static float SinusoidalInOut(float t, float b, float c, float d);
    static float SinusoidalOutIn(float t, float b, float c, float d);
    static float Spring(float t, float b, float c, float d);
    // The decaying oscillation of the kick kinds, t in 0..1.
    static float Kick(float amplitude, float t);

    // Second names of the members (see KitAliases.h).
    void PrepareRun() { ResetTiming(); }
    void ApplyValue() { DoAnim(); }
    void OnEnd() { EndInternal(); }
    void OnLoop() { LoopReset(); }
    void OnDelayEnd() { LateStart(); }
    const void* GetAnimatedObject() { return GetSubject(); }
    void Finish() { StopInternal(); }
    void* GetData() const { return data; }
    void SetData(void* value) { data = value; }
    void SetCompletedDelegate(const AnimationDelegate& value) { completionDelegate = value; }

    AnimationKind kind;
    bool pingPong = true;
    bool repeatDelay = false;
    bool restartOnRepeat = false;
    bool running = false;
    bool paused = false;
    void* data = nullptr;
    AnimationMode mode = AnimationMode::By;
    float direction = 1.0F;
    float timeElapsed = 0.0F;
    float wait = 0.0F;
    float delay = 0.0F;
    float duration = 0.0F;
    float interval = 0.0F;
    AnimationDelegate completionDelegate;
    AnimationDelegate startDelegate;
    Interpolator interpolator = &KitoAnimation::Linear;
    KitoAnimation* prev = nullptr;
    KitoAnimation* next = nullptr;
    // Kept by the animator: whether the object is linked into its active
    // list, and a count of its starts, so that a walk over the active list
    // can tell a restarted object from the one it saw when it began.
    bool inActive = false;
    bool inPool = false;
    uint32_t generation = 0;

protected:
    // Set by a kind's DoAnim when it found its target gone and stopped.
    bool targetLost = false;
};
