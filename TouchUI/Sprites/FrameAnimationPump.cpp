#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"

FrameAnimationPump* FrameAnimationPump::s_Instance = nullptr;
IFrameAnimated* FrameAnimationPump::s_Head = nullptr;
IFrameAnimated* FrameAnimationPump::s_Cursor = nullptr;
float FrameAnimationPump::s_PlaybackSpeed = 1.0F;
float FrameAnimationPump::s_PrevTime = 0.0F;
float FrameAnimationPump::s_Time = 0.0F;
float FrameAnimationPump::s_Elapsed = 0.0F;
float FrameAnimationPump::s_PauseStart = 0.0F;
bool FrameAnimationPump::s_Paused = false;
IFrameAnimated* FrameAnimationPump::s_NextObject = nullptr;
bool FrameAnimationPump::s_PumpRunning = false;
bool FrameAnimationPump::s_PumpFinished = true;

FrameAnimationPump* FrameAnimationPump::instance()
{
    if (!SpriteScriptCalls::IsLive(s_Instance))
    {
        FrameAnimationPump* pump = SpriteScriptCalls::CreatePumpObject(KitLiterals::kFrameAnimationPumpObject);
        if (pump != nullptr)
            SpriteScriptCalls::DontDestroyOnLoad(pump);
        s_Instance = pump;
    }
    return s_Instance;
}

void FrameAnimationPump::Awake()
{
    s_PlaybackSpeed = 1.0F;
    s_Paused = false;
    s_PumpRunning = false;
    s_PumpFinished = true;
    s_Instance = this;
}

void FrameAnimationPump::ClearState()
{
    s_Head = nullptr;
    s_Cursor = nullptr;
    s_NextObject = nullptr;
    s_Instance = nullptr;
}

// The paused interval does not count: unpausing moves the previous step's
// time forward by it.
void FrameAnimationPump::PauseAnimations(bool pause)
{
    const float now = SpriteScriptCalls::RealtimeSinceStartup();
    if (pause && !s_Paused)
        s_PauseStart = now;
    else if (!pause && s_Paused)
        s_PrevTime += now - s_PauseStart;
    s_Paused = pause;
}

void FrameAnimationPump::StartPumping(FrameAnimationPump* pump)
{
    if (s_PumpRunning || pump == nullptr)
        return;
    s_PumpRunning = true;
    SpriteScriptCalls::StartPumpCoroutine(*pump, "StartPump");
}

void FrameAnimationPump::Add(IFrameAnimated* o)
{
    const bool wasEmpty = s_Head == nullptr;
    o->set_next(s_Head);
    if (s_Head != nullptr)
        s_Head->set_prev(o);
    s_Head = o;
    if (wasEmpty)
        StartPumping(instance());
}

void FrameAnimationPump::Remove(IFrameAnimated* o)
{
    // An object that is not in the list (not the head, no predecessor) is
    // left alone: joining its neighbours would cut others out of the list.
    if (o == nullptr || (s_Head != o && o->get_prev() == nullptr))
        return;
    // The walk's remembered successor leaving mid-walk: the walk goes on
    // with the one after it instead of stepping an object that has left.
    if (s_NextObject == o)
        s_NextObject = o->get_next();
    if (s_Head == o)
        s_Head = o->get_next();
    if (o->get_prev() != nullptr)
        o->get_prev()->set_next(o->get_next());
    if (o->get_next() != nullptr)
        o->get_next()->set_prev(o->get_prev());
    o->set_prev(nullptr);
    o->set_next(nullptr);
}

bool FrameAnimationPump::StarterFrame(FrameAnimationPump& pump)
{
    if (!s_PumpFinished)
        return true;
    SpriteScriptCalls::StartPumpCoroutine(pump, "PumpLoop");
    return false;
}

bool FrameAnimationPump::LoopFrame(bool firstRun)
{
    const float now = SpriteScriptCalls::RealtimeSinceStartup();
    if (firstRun)
    {
        s_PrevTime = now;
        s_PumpFinished = false;
    }
    else
    {
        s_Time = now;
        s_Elapsed = (now - s_PrevTime) * s_PlaybackSpeed;
        s_PrevTime = now;
        for (s_Cursor = s_Head; s_Cursor != nullptr; s_Cursor = s_NextObject)
        {
            s_NextObject = s_Cursor->get_next();
            s_Cursor->StepFrameClip(s_Elapsed);
        }
    }
    if (!s_PumpRunning)
    {
        s_PumpFinished = true;
        return false;
    }
    // Stepping goes on while paused: the pause only keeps the paused
    // interval out of the first step after it.
    const float timeScale = SpriteScriptCalls::TimeScale();
    if (!s_Paused && timeScale == 0.0F)
        PauseAnimations(true);
    else if (s_Paused && timeScale != 0.0F)
        PauseAnimations(false);
    return true;
}

Durnex::Enumerator FrameAnimationPump::StartPump()
{
    while (StarterFrame(*this))
        co_yield nullptr;
}

Durnex::Enumerator FrameAnimationPump::PumpLoop()
{
    bool firstRun = true;
    while (LoopFrame(firstRun))
    {
        firstRun = false;
        co_yield nullptr;
    }
}
