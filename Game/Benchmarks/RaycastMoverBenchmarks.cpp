#include <benchmark/benchmark.h>
#include <vector>
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/TestSupport/StepsAgainstBareCasts.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "ScriptAPI/PhysicsClasses.h"

// 500 hero bodies running back and forth over real 2D ground for 1,000
// steps each (every step of every body: gravity, the ground's follow, the
// corners, the horizontal and vertical ray fans, the ground messages and
// the bounds) against the very casts the bodies make (recorded in an untimed
// rehearsal from the same start) made again bare in a plain loop: the cost
// of the body around its casts. "ratio" is
// body time / cast time; "step_allocations" counts the script-heap blocks
// the steps allocated (0: none per step).

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

const int kBodies = 500;
const int kSteps = 1000;

struct Bench : GameTest::LevelFrameTest
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        MakeWideBounds();
        GameTest::MakeBox("Ground", 0, -0.5F, 200, 1, GameTest::kSolidLayer);
        for (int i = 0; i < kBodies; ++i)
            bodies.push_back(GameTest::MakeBody({.x = -90.0F + 0.36F * static_cast<float>(i), .y = 0.5F}));
        Frame();
    }
    // Every body back at its start, standing.
    void Reset()
    {
        Script([&] {
            for (size_t i = 0; i < bodies.size(); ++i)
            {
                const Ref<RaycastMover2D>& body = bodies[i];
                body->get_transform()->set_position(E::Vector3{-90.0F + 0.36F * static_cast<float>(i), 0.5F, 0.0F});
                body->velocity = E::Vector2{0.0F, 0.0F};
                body->state->Clear();
                body->groundObject = nullptr;
                body->previousGroundObject = nullptr;
            }
        });
    }
    // kSteps steps of every body, running right and left in turns.
    void Run()
    {
        Script([&] {
            for (int step = 0; step < kSteps; ++step)
            {
                const float speed = (step / 100) % 2 == 0 ? 5.0F : -5.0F;
                for (const Ref<RaycastMover2D>& body : bodies)
                {
                    body->velocity.x = speed;
                    body->Step();
                }
            }
        });
    }
    void End()
    {
        bodies.clear();
        TearDown();
    }
    using GameTest::GameSceneFixture::Script;

    std::vector<Ref<RaycastMover2D>> bodies;
};

void BM_RaycastMoverStepsAgainstBareCasts(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    GameTest::CompareStepsWithBareCasts(state, bench, kBodies, kSteps, static_cast<size_t>(kBodies) * kSteps * 13);
    bench.End();
}
BENCHMARK(BM_RaycastMoverStepsAgainstBareCasts)->UseManualTime()->Iterations(1);
} // namespace
