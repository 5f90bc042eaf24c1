#include <benchmark/benchmark.h>
#include <vector>
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/TestSupport/StepsAgainstBareCasts.h"
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "ScriptAPI/PhysicsClasses.h"

// 1,000 gravity bodies (walkers, drops) falling onto and walking over real
// 2D ground for 300 steps each, against the very ground probes they make
// (recorded in an untimed rehearsal from the same start) made again bare in
// a plain loop: the cost of the body around its one cast. "ratio" is
// body time / cast time; "step_allocations" counts the script-heap blocks
// the steps allocated (0: none per step).

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

const int kBodies = 1000;
const int kSteps = 300;

float StartX(size_t i)
{
    return -95.0F + 0.19F * static_cast<float>(i);
}

struct Bench : GameTest::LevelFrameTest
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        GameTest::MakeBox("Ground", 0, -0.5F, 220, 1, GameTest::kSolidLayer);
        GameTest::InScript([&] {
            for (int i = 0; i < kBodies; ++i)
            {
                Ref<E::GameObject> holder = Durnex::New<E::GameObject>(GameTest::S("Walker"));
                holder->SetActive(false);
                holder->set_layer(GameTest::kBodyLayer);
                holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{0.5F, 1.0F});
                Ref<PhysicsBody2D> body = holder->AddComponent<PhysicsBody2D>();
                body->groundMask = E::LayerMask{GameTest::kSolidMask};
                body->useGravity = true;
                body->gravity = 20.0F;
                holder->SetActive(true);
                bodies.push_back(body);
            }
        });
        Frame();
    }
    void Reset()
    {
        Script([&] {
            for (size_t i = 0; i < bodies.size(); ++i)
            {
                bodies[i]->get_transform()->set_position(E::Vector3{StartX(i), 2.0F, 0.0F});
                bodies[i]->velocity = E::Vector3{0.0F, 0.0F, 0.0F};
            }
        });
    }
    void Run()
    {
        Script([&] {
            for (int step = 0; step < kSteps; ++step)
            {
                const float speed = (step / 50) % 2 == 0 ? 2.0F : -2.0F;
                for (const Ref<PhysicsBody2D>& body : bodies)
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

    std::vector<Ref<PhysicsBody2D>> bodies;
};

void BM_GravityBodiesAgainstBareCasts(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    GameTest::CompareStepsWithBareCasts(state, bench, kBodies, kSteps, static_cast<size_t>(kBodies) * kSteps);
    bench.End();
}
BENCHMARK(BM_GravityBodiesAgainstBareCasts)->UseManualTime()->Iterations(1);
} // namespace
