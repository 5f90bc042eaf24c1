#pragma once
// The one clock of the kit's frame animations: a script component, made on
// demand on an object of its own, whose coroutine steps every registered
// animated object once per frame with the real time since the previous step
// times a global speed. Real time does not follow the time scale, so menus
// animate while the game is paused. Registered objects sit in an intrusive
// doubly linked list through IFrameAnimated; the walk fetches each next
// object before stepping, so an object may leave while it is stepped.
//
// The pump's object survives scene loads: the list is class-wide, so a pump
// destroyed by a scene load would drop the list while sprites that survive
// the load stay marked as registered and never animate again.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"

class IFrameAnimated
{
public:
    // One step of `elapsed` real seconds (negative after an unpause).
    virtual bool StepFrameClip(float elapsed) = 0;
    virtual IFrameAnimated* get_prev() = 0;
    virtual void set_prev(IFrameAnimated* item) = 0;
    virtual IFrameAnimated* get_next() = 0;
    virtual void set_next(IFrameAnimated* item) = 0;

protected:
    ~IFrameAnimated() = default;
};

class FrameAnimationPump : public OrvelEngine::DurnexBehaviour
{
public:
    // The live pump, made (with its object) when there is none.
    static FrameAnimationPump* instance();

    void Awake();
    // Drops the list when the pump goes.
    void OnDestroy() { ClearState(); }
    static void ClearState();

    static bool get_pumpRunning() { return s_PumpRunning; }
    static float get_playbackSpeed() { return s_PlaybackSpeed; }
    // Negative speeds are raised to 0, which stops every frame animation.
    static void set_playbackSpeed(float value) { s_PlaybackSpeed = value > 0.0F ? value : 0.0F; }
    static void PauseAnimations(bool pause);
    static void StartPumping(FrameAnimationPump* pump);

    static void Add(IFrameAnimated* o);
    static void Remove(IFrameAnimated* o);

    // The two coroutines, frame by frame: the starter waits until an earlier
    // loop has wound down (true: wait another frame); the loop answers false
    // once it has ended.
    static bool StarterFrame(FrameAnimationPump& pump);
    static bool LoopFrame(bool firstRun);
    Durnex::Enumerator StartPump();
    Durnex::Enumerator PumpLoop();

    static IFrameAnimated* get_head() { return s_Head; }
    static float get_elapsed() { return s_Elapsed; }
    static bool get_paused() { return s_Paused; }
    static bool get_pumpFinished() { return s_PumpFinished; }

    // Kept from the earlier pump: a class-wide fixed step, unused by the
    // stepping, which always takes the real time elapsed.
    static constexpr float kFixedInterval = 0.03333F;

private:
    static FrameAnimationPump* s_Instance;
    static IFrameAnimated* s_Head;
    static IFrameAnimated* s_Cursor;
    static float s_PlaybackSpeed;
    static float s_PrevTime;
    static float s_Time;
    static float s_Elapsed;
    static float s_PauseStart;
    static bool s_Paused;
    static IFrameAnimated* s_NextObject;
    static bool s_PumpRunning;
    static bool s_PumpFinished;
};
