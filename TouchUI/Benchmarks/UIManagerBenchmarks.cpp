#include <benchmark/benchmark.h>
#include <malloc.h>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "TouchUI/TestSupport/KitBench.h"

// One frame of UIManager.Update with five fingers held on the screen, two UI
// cameras and 200 controls (the first camera's rays miss, the second's hit
// controls, so every finger is cast on both cameras), against the same ten
// Physics.Raycast script calls alone, in batches of 100 frames. Both are
// timed alternately in each iteration on the thread's clock; "ratio" is
// frame time / ray-cast time, and "heap_bytes" the heap growth over the
// whole run after a warm-up (0: frames allocate nothing).

namespace
{
const int kFingers = 5;
const int kBatch = 100;

struct Setup : kit_test::KitBench
{
    Setup()
    {
        Begin();
        second = AddCamera({0, 1000, 0});
        manager = &AddManager(PointerMode::Touch, {m_MainCamera, second});
        // 20 x 10 controls of 40 x 40 pixels from y = 1000 up: only the
        // second camera (looking 1000 pixels higher) sees them.
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 20; ++column)
            {
                kit_test::RecordingControl& control =
                    AddControl("control", 25.0F + 50.0F * static_cast<float>(column), 1025.0F + 50.0F * static_cast<float>(row), 40, 40);
                control.recording = false;
            }
        for (int i = 0; i < kFingers; ++i)
        {
            const float x = 25.0F + 150.0F * static_cast<float>(i), y = 125.0F;
            m_Touches.Down(x, y);
            rays[2 * i] = m_MainCamera->AsCamera()->ScreenPointToRay({x, y, 0});
            rays[2 * i + 1] = second->AsCamera()->ScreenPointToRay({x, y, 0});
        }
        for (int i = 0; i < 10; ++i) // warm-up: the press, then held fingers
            Frame();
    }

    ~Setup() { End(); }

    void Frame()
    {
        m_Touches.EndFrame();
        Wait(0.016F);
        AdvanceFrame();
        manager->Update();
    }

    bool CastAlone()
    {
        bool any = false;
        OrvelEngine::RaycastHit hit{};
        for (const OrvelEngine::Ray& ray : rays)
            any |= OrvelEngine::Physics::Raycast(ray, hit, std::numeric_limits<float>::infinity(), -1);
        return any;
    }

    kit_test::BenchCamera* second = nullptr;
    UIManager* manager = nullptr;
    OrvelEngine::Ray rays[2 * kFingers];
};

int64_t HeapBytes()
{
    return static_cast<int64_t>(mallinfo2().uordblks);
}

void BM_UIManagerUpdateAgainstItsRayCasts(benchmark::State& state)
{
    // An engine run of its own: the other benchmarks start theirs.
    Setup setup;
    const int64_t heapBefore = HeapBytes();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kBatch; ++i)
                setup.Frame();
        },
        [&] {
            for (int i = 0; i < kBatch; ++i)
                benchmark::DoNotOptimize(setup.CastAlone());
        });
    state.counters["heap_bytes"] = static_cast<double>(HeapBytes() - heapBefore);
    state.counters["active_pointers"] = setup.manager->get_activeCount();
    TestSupport::ReportAgainstBaseline(state, times, kBatch, 1e9, "update_ns", "raycasts_ns");
}
BENCHMARK(BM_UIManagerUpdateAgainstItsRayCasts)->UseManualTime();
} // namespace
