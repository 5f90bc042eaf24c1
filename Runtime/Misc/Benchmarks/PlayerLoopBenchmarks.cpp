/*
 * Compares the cost of PlayerLoop with that of PlayerLoopWithoutPhaseTiming, so that the
 * difference is the price of the phase timing. A Setup made on first use brings up the classes,
 * managers, screen and device, points the hooks and steps at empty functions and runs one frame.
 * The benchmark body then hands two lambdas to TimeAgainstBaseline, timed loop first and untimed
 * loop second, and both work on the same global engine state.
 */
#include <benchmark/benchmark.h>
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PlayerLoopVariants.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "Runtime/Misc/TimeManager.h"

// One player frame with every module hook and subsystem step filled by an
// empty stand-in, the real time and input managers and the fake device:
// with the per-phase timing against the same frame with it compiled out,
// in batches of frames, alternately in each iteration on the thread's
// clock. The counter "ratio" is timed frame / untimed frame.

namespace
{
const int kBatch = 50;

void Nothing() {}
void NothingFor(int) {}

struct Setup
{
    Setup()
    {
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        CreateScreenManager();
        for (auto [slot, classId] : {std::pair{kTimeManagerSlot, TimeManager::kClassID},
                                     std::pair{kInputManagerSlot, InputManager::kClassID}})
            SetManagerInContext(slot, CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault));
        SetActiveGfxDevice(new engine_test::FakeGfxDevice());
        // The hook record is viewed as a plain array of kModuleLoopHookCount function pointers,
        // which holds only while its members are all pointers of that one type.
        ModuleLoopHook* hooks = reinterpret_cast<ModuleLoopHook*>(&GetModuleLoopHooks());
        for (int slot = 0; slot < kModuleLoopHookCount; ++slot)
            hooks[slot] = &Nothing;
        PlayerLoopSteps& steps = GetPlayerLoopSteps();
        for (void (**step)() : {&steps.updateProceduralTextures, &steps.integrateStreamedArchives,
                                &steps.notifyInvisibleRenderers, &steps.dispatchGUIInput,
                                &steps.startParticleFrameUpdates, &steps.updateLegacyParticleEmitters,
                                &steps.finishParticleFrameUpdates, &steps.updateAllRenderers, &steps.skinAllRegistered,
                                &steps.renderTargetTextureCameras, &steps.renderScreenCameras, &steps.repaintGUI,
                                &steps.trimCullingLists, &steps.dropHandledGUIEvents, &steps.replaceFailedShaders,
                                &steps.deliverGameCenterEvent})
            *step = &Nothing;
        steps.collectUnusedTempRenderTextures = &NothingFor;
        steps.trimTextMeshCache = &NothingFor;
        // One frame runs here with a cleared clock, so that work done just once, on the first
        // frame, stays out of the measurements.
        TimeManager::Get()->ClearClock();
        PlayerLoop();
    }
};

void BM_PlayerFrameTimedAgainstUntimed(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the engine must be brought up once.
    static Setup setup;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kBatch; ++i)
                benchmark::DoNotOptimize(PlayerLoop());
        },
        [&] {
            for (int i = 0; i < kBatch; ++i)
                benchmark::DoNotOptimize(PlayerLoopWithoutPhaseTiming());
        });
    // kBatch goes along as the number of frames per sample and must match the loop count of both
    // lambdas.
    TestSupport::ReportAgainstBaseline(state, times, kBatch, 1e9, "timed_frame_ns", "untimed_frame_ns");
}
BENCHMARK(BM_PlayerFrameTimedAgainstUntimed)->UseManualTime();
} // namespace
