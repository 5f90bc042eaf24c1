#include <benchmark/benchmark.h>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/UIKit/DeviceFacts.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Tests/FiftyControlScene.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/Tests/RecordingScriptControl.h"

// The UI manager's frame as the player runs it: a loaded scene with the
// engine's main camera, the kit's UI manager component and 50 script
// controls with trigger boxes (10 x 5, 80 x 60 pixels), ten fingers held on
// ten of them, on a device of eleven touch slots. One frame is UIManager.Update after the shell has handed
// over the touches: the touch table read, the screen rays, the physics ray
// casts and the control lookups on the hit colliders are all the engine's.
// "frame_ns" is the time of one frame, "script_allocations_per_frame" the
// script-heap blocks a frame allocates (the runtime's allocation counter).

namespace
{
constexpr const char* kControlClass = "BenchControl";
constexpr int kBatch = 100;

// A device with eleven touch slots, so every finger gets its own; set before
// any benchmark starts, as the engine keeps the model it first read.
const bool s_ElevenTouchDevice = [] {
    CurrentDeviceFacts().model = KitLiterals::kElevenTouchDeviceModel;
    return true;
}();

void RegisterBenchImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    RegisterRecordingScriptControl(image, kControlClass);
}

struct Bench : kit_player::KitPlayerBench
{
    Bench() : KitPlayerBench("kit-frame-benchmark") {}
    void TestBody() override {}

    bool Begin()
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterBenchImage;
        parts.captureLog = false;
        StartBench(parts);
        if (!kit_player::WriteFiftyControlScene(m_Folder.File("frame.scene"), kControlClass))
            return false;
        SceneLoadSupport::LoadScene("frame.scene", "Frame");
        auto* component = SceneLoadSupport::Loaded<UIManagerComponent>("UIManager");
        manager = component != nullptr ? component->GetManager() : nullptr;
        if (manager == nullptr)
            return false;
        Frame();
        kit_player::PutFingersOnFiftyControls(*m_Touches);
        // The press, then held fingers.
        for (int i = 0; i < 5; ++i)
            Frame();
        return manager->get_activeCount() == kit_player::kFiftyControlFingers;
    }
    void End() { StopBench(); }

    // The shell's hand-over stays outside the timed part.
    double TimedFrames(int64_t& allocations)
    {
        double seconds = 0;
        for (int i = 0; i < kBatch; ++i)
        {
            m_Touches->EndFrame();
            m_Time->Get()->AdvanceFrameTime();
            const int64_t before = Durnex::Gc::AllocationCount();
            const double start = TestSupport::ThreadSeconds();
            manager->Update();
            seconds += TestSupport::ThreadSeconds() - start;
            allocations += Durnex::Gc::AllocationCount() - before;
        }
        return seconds;
    }

    UIManager* manager = nullptr;
};

void BM_UIManagerSceneFrameWithFiftyControlsAndTenTouches(benchmark::State& state)
{
    Bench bench;
    if (!bench.Begin())
    {
        state.SkipWithError("the benchmark scene did not load with every finger on the manager");
        bench.End();
        return;
    }
    int64_t allocations = 0;
    double seconds = 0;
    for (auto _ : state)
    {
        const double batch = bench.TimedFrames(allocations);
        state.SetIterationTime(batch);
        seconds += batch;
    }
    const double frames = static_cast<double>(state.iterations()) * kBatch;
    state.counters["frame_ns"] = frames > 0 ? seconds / frames * 1e9 : 0;
    state.counters["script_allocations_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0;
    state.counters["active_pointers"] = bench.manager->get_activeCount();
    bench.End();
}
BENCHMARK(BM_UIManagerSceneFrameWithFiftyControlsAndTenTouches)->UseManualTime();
} // namespace
