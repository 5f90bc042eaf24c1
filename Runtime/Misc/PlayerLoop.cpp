#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopVariants.h"
#include <cmath>
#include <ctime>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/NativeMessageQueue.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ShellEvents.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Text/Font.h"

// The per-phase tick totals cost two clock reads per timed group; building
// with ORVEL_PLAYER_LOOP_PHASE_TIMING=0 leaves them out of PlayerLoop
// (PlayerLoopWithoutPhaseTiming always does; the benchmark compares both).
#ifndef ORVEL_PLAYER_LOOP_PHASE_TIMING
#define ORVEL_PLAYER_LOOP_PHASE_TIMING 1
#endif

namespace
{
// Main thread only.
FrameTimeStats s_FrameTimes;
bool s_InsideFrame = false;
uint32_t s_FrameCount = 0;
int32_t s_TargetFrameRate = -1;

constexpr float kStoppedTimeScale = 1e-6f;
constexpr int kTempRenderTextureUnusedFrames = 15;
constexpr int kTextMeshUnusedFrames = 5;
constexpr int32_t kDelayedCallsFrameStart = 4;
constexpr int32_t kDelayedCallsFixedStep = 1;
constexpr int32_t kDelayedCallsAfterUpdate = 2;
constexpr int32_t kDelayedCallsEndOfFrame = 32;

// The host's raw tick counter, unconverted (totals are only compared with
// each other): the time-stamp counter where the processor has one, which
// costs a few cycles, else the monotonic clock.
inline uint64_t ReadHostTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
#endif
}

// Adds the ticks of its scope to one total; without timing it is empty and
// the compiler drops it.
template<bool kTimed>
class PhaseTimer
{
public:
    explicit PhaseTimer(uint64_t& total) : m_Total(total), m_Start(ReadHostTicks()) {}
    ~PhaseTimer() { m_Total += ReadHostTicks() - m_Start; }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    uint64_t& m_Total;
    uint64_t m_Start;
};

template<>
class PhaseTimer<false>
{
public:
    explicit PhaseTimer(uint64_t&) {}
};

// Times groups that follow each other with one clock read between them:
// each lap adds the ticks since the previous read to its total.
template<bool kTimed>
class PhaseLaps
{
public:
    PhaseLaps() : m_Last(ReadHostTicks()) {}
    void Lap(uint64_t& total)
    {
        const uint64_t now = ReadHostTicks();
        total += now - m_Last;
        m_Last = now;
    }

private:
    uint64_t m_Last;
};

template<>
class PhaseLaps<false>
{
public:
    void Lap(uint64_t&) {}
};

template<class Step, class... Args>
inline void RunStep(Step step, Args... args)
{
    if (step != nullptr)
        step(args...);
}

// Clears the re-entry flag on every way out of the frame.
class FrameGuard
{
public:
    FrameGuard() { s_InsideFrame = true; }
    ~FrameGuard() { s_InsideFrame = false; }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
};

bool DeviceCanBeginFrame(GfxDevice* device)
{
    return device != nullptr && device->CanBeginFrame();
}

void RunDelayedCalls(int32_t mask)
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(mask);
}

void StoreCursorInsideWindow()
{
    ScreenManager* screen = ScreenManager::Get();
    const InputManager* input = InputManager::Get();
    if (screen == nullptr || input == nullptr)
        return;
    const Vector2f& mouse = input->GetMousePosition();
    const bool inside = mouse.x >= 0.0f && mouse.x <= static_cast<float>(screen->ScreenWidth()) && mouse.y >= 0.0f &&
                        mouse.y <= static_cast<float>(screen->ScreenHeight());
    screen->StoreCursorInsideWindow(inside);
}

void SendScriptMouseEvents(const PlayerLoopSteps& steps)
{
    const BuildSettings* build = BuildSettingsIfPresent();
    const ScriptingManager* scripting = ScriptingManagerInstance();
    if (build == nullptr || !build->UsesOnMouseEvents() || scripting == nullptr)
        return;
    const ScriptMethodRef method = scripting->GetCommonClasses().doSendMouseEvents;
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.PushInt(steps.guiUsedMouse != nullptr && steps.guiUsedMouse() ? 1 : 0);
    invocation.arguments.PushInt(1);
    invocation.Call();
}

void UpdateNetworkManagers()
{
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
    {
        if (GameManager* manager = static_cast<GameManager*>(ManagerSlotAt(slot)))
            manager->NetworkUpdate();
    }
}

template<bool kTimed>
void RunFixedSteps(const ModuleLoopHooks& hooks)
{
    // Looked up again before each step: a step's scripts may have destroyed
    // the time manager.
    for (TimeManager* time = TimeManager::Get(); time != nullptr && time->FixedStepDue(); time = TimeManager::Get())
    {
        if (s_FrameTimes.fixedStepCount == 0)
            CallModuleLoopHook(hooks.physicsRestorePoses);
        AudioStepFixed();
        {
            PhaseLaps<kTimed> laps;
            GetFixedBehaviourManager().Update();
            laps.Lap(s_FrameTimes.fixedBehaviourTicks);
            CallModuleLoopHook(hooks.animatorFixedPrePass);
            CallModuleLoopHook(hooks.clipAnimationUpdate);
            laps.Lap(s_FrameTimes.animationTicks);
            CallModuleLoopHook(hooks.physicsFixedStep);
            CallModuleLoopHook(hooks.physics2DFixedStep);
            laps.Lap(s_FrameTimes.physicsTicks);
        }
        CallModuleLoopHook(hooks.animatorFixedPostPass);
        {
            PhaseTimer<kTimed> timer(s_FrameTimes.delayedCallTicks);
            RunDelayedCalls(kDelayedCallsFixedStep);
        }
        ++s_FrameTimes.fixedStepCount;
    }
}
template<bool kTimed>
bool RunPlayerLoop()
{
    if (s_InsideFrame)
    {
        LogMessage("PlayerLoop called recursively!", 0, "", 0, kLogModeError, 0, 0);
        return true;
    }
    const FrameGuard guard;
    // What an allocator reported from inside an allocation since the last
    // frame reaches a script's log handler here at the latest, between
    // frames, when no allocation of this thread is in progress.
    {
        const ScriptLogCallbackHold deliverAllocationReports;
    }

    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr && !device->CanBeginFrame() && !device->RecoverFromInvalidState())
    {
        LogMessage("Skipped frame because GfxDevice is in invalid state (device lost)", 0, "", 0, kLogModeLog, 0, 0);
        return false;
    }

    const PlayerLoopSteps& steps = GetPlayerLoopSteps();
    const ModuleLoopHooks& hooks = GetModuleLoopHooks();
    // The managers are looked up at each use, never kept across a step: the
    // scripts a step runs (and a level integrated on the way) may destroy
    // them.
    RunStep(steps.updateProceduralTextures);
    StoreCursorInsideWindow();
    if (TimeManager* time = TimeManager::Get(); time != nullptr && TimeAdvancesThisFrame())
        time->AdvanceFrameTime();
    CallModuleLoopHook(hooks.afterTimeUpdate);

    RunStep(steps.integrateStreamedArchives);
    PreloadManagerInstance().UpdateOnMainThread();
    RunStep(steps.notifyInvisibleRenderers);
    RunStep(steps.collectUnusedTempRenderTextures, kTempRenderTextureUnusedFrames);
    RunStep(steps.trimTextMeshCache, kTextMeshUnusedFrames);
    CallModuleLoopHook(hooks.canvasFitScreenRects);
    if (InputManager* input = InputManager::Get())
        input->ProcessInput();
    {
        PhaseTimer<kTimed> timer(s_FrameTimes.delayedCallTicks);
        RunDelayedCalls(kDelayedCallsFrameStart);
    }
    const TimeManager* timeAfterInput = TimeManager::Get();
    if (timeAfterInput != nullptr && std::fabs(timeAfterInput->GetTimeScale()) < kStoppedTimeScale)
        CallModuleLoopHook(hooks.physicsRefreshWhileStopped);
    DeliverShellEvents();

    RunFixedSteps<kTimed>(hooks);
    CallModuleLoopHook(hooks.physicsInterpolate);
    CallModuleLoopHook(hooks.physics2DInterpolate);

    // A reset requested from here on (by the scripts of this frame) takes
    // effect at the frame's end.
    const InputManager* inputBefore = InputManager::Get();
    const bool resetRequestedBefore = inputBefore != nullptr && inputBefore->IsInputResetRequested();
    RunStep(steps.dispatchGUIInput);
    SendScriptMouseEvents(steps);
    CallModuleLoopHook(hooks.navigationUpdate);
    {
        PhaseLaps<kTimed> laps;
        GetBehaviourManager().Update();
        laps.Lap(s_FrameTimes.scriptTicks);
        RunDelayedCalls(kDelayedCallsAfterUpdate);
        laps.Lap(s_FrameTimes.delayedCallTicks);
        CallModuleLoopHook(hooks.animatorFramePrePass);
        CallModuleLoopHook(hooks.clipAnimationUpdate);
        CallModuleLoopHook(hooks.animatorFramePostPass);
        laps.Lap(s_FrameTimes.animationTicks);
    }
    UpdateNetworkManagers();
    RunStep(steps.startParticleFrameUpdates);
    {
        PhaseLaps<kTimed> laps;
        GetLateBehaviourManager().Update();
        laps.Lap(s_FrameTimes.scriptTicks);
        RunDelayedCalls(kDelayedCallsAfterUpdate);
        laps.Lap(s_FrameTimes.delayedCallTicks);
    }
    AudioStepFrame();
    RunStep(steps.updateLegacyParticleEmitters);
    if (DeviceCanBeginFrame(device))
        CallModuleLoopHook(hooks.clothStep);
    RunStep(steps.finishParticleFrameUpdates);
    RunStep(steps.updateAllRenderers);
    {
        PhaseTimer<kTimed> timer(s_FrameTimes.skinningTicks);
        if (DeviceCanBeginFrame(device))
            RunStep(steps.skinAllRegistered);
    }
    NativeMessageQueue::Get().Dispatch();
    GetUpdateManager().Update();
    if (DeviceCanBeginFrame(device))
        AudioRefreshVideoTextures();
    CallModuleLoopHook(hooks.canvasCameraSpacePrepare);
    CallModuleLoopHook(hooks.canvasSendWillRender);
    CallModuleLoopHook(hooks.canvasWorldSpaceBatches);
    CallModuleLoopHook(hooks.canvasCameraSpaceBatches);

    {
        // Measured into a local and added after the totals were zeroed by the
        // present: the next frame's present carries it.
        uint64_t renderTicks = 0;
        {
            PhaseTimer<kTimed> timer(renderTicks);
            RenderFrame(false);
            RunDelayedCalls(kDelayedCallsEndOfFrame);
            if (device != nullptr)
                device->EndFrame();
            ResetFrameTimeStats();
        }
        s_FrameTimes.renderTicks += renderTicks;
    }

    RunStep(steps.trimCullingLists);
    if (ScreenManager* screen = ScreenManager::Get())
        screen->ApplyQueuedResolution();
    if (InputManager* input = InputManager::Get())
    {
        input->EndFrame();
        if (!resetRequestedBefore && input->IsInputResetRequested())
            input->ResetAll();
    }
    RunStep(steps.dropHandledGUIEvents);
    // After the frame's input state is reset: tells dynamic fonts which glyphs
    // the next frame uses.
    AdvanceFontFrameCounter();
    // The collector only queues the finalizers of script objects: the native
    // records they own (text generators, events, web requests) go here, once
    // a frame, outside any script call.
    RunQueuedScriptFinalizers();
    ++s_FrameCount;
    RunStep(steps.replaceFailedShaders);
    AccessMemoryManager().EndOfFrame(false);
    RunStep(steps.deliverGameCenterEvent);
    if (device != nullptr)
        device->ResetFrameStats();
    return true;
}

} // namespace

bool PlayerLoop()
{
    return RunPlayerLoop<ORVEL_PLAYER_LOOP_PHASE_TIMING != 0>();
}

bool PlayerLoopWithoutPhaseTiming()
{
    return RunPlayerLoop<false>();
}

void RenderFrame(bool presentNow)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr)
    {
        for (;;)
        {
            if (!device->IsInsideFrame())
                device->BeginFrame();
            if (device->CanBeginFrame())
                break;
            if (!device->RecoverFromInvalidState())
            {
                LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, "", 0,
                           kLogModeLog, 0, 0);
                return;
            }
        }
    }
    const PlayerLoopSteps& steps = GetPlayerLoopSteps();
    RunStep(steps.renderTargetTextureCameras);
    RunStep(steps.renderScreenCameras);
    CallModuleLoopHook(GetModuleLoopHooks().canvasDrawOverlays);
    RunStep(steps.repaintGUI);
    if (presentNow && device != nullptr)
    {
        device->EndFrame();
        device->PresentFrame(nullptr);
    }
}

void ResetFrameTimeStats()
{
    if (GfxDevice* device = GetActiveGfxDevice())
        device->PresentFrame(nullptr);
    s_FrameTimes = FrameTimeStats();
}

const FrameTimeStats& GetFrameTimeStats()
{
    return s_FrameTimes;
}

uint32_t GetPlayerFrameCount()
{
    return s_FrameCount;
}

int32_t TargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int32_t rate)
{
    s_TargetFrameRate = rate;
    OrvelNotifyFramerateChange(rate);
}

void EnginePresentFrame()
{
    OrvelFrameStats record;
    record.frameTimes = s_FrameTimes;
    if (GfxDevice* device = GetActiveGfxDevice())
        record.deviceStats = device->GetFrameStats();
    OrvelNotifyPresent(&record);
}
