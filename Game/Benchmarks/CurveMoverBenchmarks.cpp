/*
 * Runs both sides in turn on one scene, within each benchmark iteration. Begin builds the movers
 * once; Switch then turns them on for the first half and off for the second, where the plain loop
 * writes to the same transforms. The movers must be off by then, or both would drive the same
 * objects. Times and allocation counts add up over the iterations and become per-step counters at
 * the end.
 */
#include <benchmark/benchmark.h>
#include <vector>
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/World/Level/CurveMover.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/EngineServices.h"

// 200 curve movers running their legs, 500 frames, against the same 200
// objects moved by a plain loop over the same work per frame: one curve
// evaluation and one position write each, and the same frame step. "ratio"
// is mover time / plain time; "mover_allocations" and "plain_allocations"
// count the script-heap blocks each side's frames allocated (the same: the
// movers add none per frame).

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

const int kMovers = 200;
const int kFrames = 500;

// A test fixture driven by hand: no test runner calls it, so Begin and End make the SetUp and
// TearDown calls, and TestBody is there only to make the class concrete.
struct Bench : GameTest::GameSceneFixture
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        SetScene("FirstArea_1");
        Script([&] {
            LevelSession::get_instance();
            // Straight lines: the forward curve climbs from 0 to 1 at slope 1, the other falls
            // from 1 to 0 at slope -1.
            curve = E::AnimationCurve::FromKeys({{0.0F, 0.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F, 1.0F}});
            back = E::AnimationCurve::FromKeys({{0.0F, 1.0F, -1.0F, -1.0F}, {1.0F, 0.0F, -1.0F, -1.0F}});
            for (int i = 0; i < kMovers; ++i)
            {
                Ref<E::GameObject> holder = Durnex::New<E::GameObject>(GameTest::S("Platform"));
                // Inactive while the mover is added and filled in, so that it first becomes active
                // with its length, speed, phase and curves set.
                holder->SetActive(false);
                holder->get_transform()->set_position(E::Vector3{static_cast<float>(i), 0, 0});
                Ref<CurveMover> mover = holder->AddComponent<CurveMover>();
                mover->length = 4;
                mover->speed = 2.0F;
                // Phases run from 0 to 1.99, so the movers are spread along their legs instead of
                // moving in step.
                mover->phase = 0.01F * static_cast<float>(i);
                mover->forwardCurve = curve;
                mover->backwardCurve = back;
                holder->SetActive(true);
                movers.push_back(mover);
                transforms.push_back(holder->get_transform());
            }
        });
        Frame();
    }
    // Its frames run outside both timed parts, which keeps the cost of starting and stopping out
    // of the figures.
    void Switch(bool on)
    {
        Script([&] {
            for (const Ref<CurveMover>& mover : movers)
                mover->SetActivated(on);
        });
        Frame();
        Frame();
    }
    void End() { TearDown(); }
    using GameTest::GameSceneFixture::Frame;
    using GameTest::GameSceneFixture::Script;

    Ref<E::AnimationCurve> curve;
    Ref<E::AnimationCurve> back;
    std::vector<Ref<CurveMover>> movers;
    std::vector<Ref<E::Transform>> transforms;
};

void BM_CurveMoversAgainstDirectCurveEvaluation(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    int64_t moverAllocations = 0;
    int64_t plainAllocations = 0;
    double moverSeconds = 0;
    double plainSeconds = 0;
    // The ends lie 4 apart, the movers' length, but around the origin for every object.
    const E::Vector3 a{-2, 0, 0};
    const E::Vector3 b{2, 0, 0};
    for (auto _ : state)
    {
        bench.Switch(true);
        const int64_t before = Durnex::Gc::AllocationCount();
        double start = TestSupport::ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame)
            bench.Frame();
        // The clock is read before the allocation count, so the counting is not timed.
        const double moved = TestSupport::ThreadSeconds() - start;
        moverAllocations += Durnex::Gc::AllocationCount() - before;
        bench.Switch(false);

        const int64_t plainBefore = Durnex::Gc::AllocationCount();
        start = TestSupport::ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            Bench::Script([&] {
                const float now = E::Time::get_timeSinceLevelLoad();
                for (int i = 0; i < kMovers; ++i)
                {
                    // The factor 0.5 is speed 2 over length 4. At 0.5 s, object 50 evaluates the
                    // curve at 0.5 * (0.5 + 0.5) = 0.5, gets 0.5 and lands at x = 0.
                    const float value = bench.curve->Evaluate(0.5F * (now + 0.01F * static_cast<float>(i)));
                    bench.transforms[static_cast<size_t>(i)]->set_position(E::Vector3::InterpolateClamped(a, b, value));
                }
            });
            // Timed here as in the movers' half, so the engine's own frame cost is in both sums
            // and the ratio compares whole frames.
            bench.Frame();
        }
        const double plain = TestSupport::ThreadSeconds() - start;
        plainAllocations += Durnex::Gc::AllocationCount() - plainBefore;
        // Only the movers' time becomes the benchmark's reported time; the plain loop's shows up
        // in the counters alone.
        state.SetIterationTime(moved);
        moverSeconds += moved;
        plainSeconds += plain;
    }
    // One step is one object in one frame: 3 iterations give 3 * 500 * 200 = 300,000.
    const double steps = static_cast<double>(state.iterations()) * kFrames * kMovers;
    state.counters["mover_ns"] = moverSeconds / steps * 1e9;
    state.counters["plain_ns"] = plainSeconds / steps * 1e9;
    state.counters["ratio"] = TestSupport::Ratio(moverSeconds, plainSeconds);
    // A total over all iterations, not divided by steps like the times.
    state.counters["mover_allocations"] = static_cast<double>(moverAllocations);
    state.counters["plain_allocations"] = static_cast<double>(plainAllocations);
    bench.End();
}
// Manual time makes the library use the value from SetIterationTime; otherwise the plain half and
// the switching would count too.
BENCHMARK(BM_CurveMoversAgainstDirectCurveEvaluation)->UseManualTime()->Iterations(3);
} // namespace
