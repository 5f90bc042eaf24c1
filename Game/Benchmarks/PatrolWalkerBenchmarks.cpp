#include <benchmark/benchmark.h>
#include <vector>
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/TestSupport/StepsAgainstBareCasts.h"
#include "Game/World/Enemies/PatrolMovers.h"
#include "Game/World/Enemies/WalkingAttackers.h"

// 500 patrolling melee walkers on real 2D ground, run through 100 of the
// engine's frames (the walkers' movement and watch coroutines stepped by
// the behaviour manager: the body's step with its ground probe, the wall
// probe, and the attacker's two detection rays ahead of it), against the
// very casts they make (recorded in an untimed rehearsal from the same
// start) made again bare in a plain loop. "ratio" is frame time / cast
// time; "step_allocations" counts the script-heap blocks the frames
// allocated (0: none per frame).

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

const int kWalkers = 500;
const int kFrames = 100;

float StartX(size_t i)
{
    return -95.0F + 0.38F * static_cast<float>(i);
}

struct Bench : GameTest::LevelFrameTest
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        StartLevel("FirstArea_1");
        GameTest::MakeBox("Ground", 0, -0.5F, 220, 1, GameTest::kSolidLayer);
        GameTest::InScript([&] {
            // The hero stands far off: the walkers watch and never attack.
            Ref<E::GameObject> hero = Durnex::New<E::GameObject>(GameTest::S("Hero"));
            hero->get_transform()->set_position(E::Vector3{0.0F, 50.0F, 0.0F});
            LevelSession::get_instance()->RegisterPlayer(hero->get_transform());
            for (int i = 0; i < kWalkers; ++i)
            {
                Ref<E::GameObject> holder = Durnex::New<E::GameObject>(GameTest::S("Walker"));
                holder->SetActive(false);
                holder->set_layer(GameTest::kBodyLayer);
                holder->get_transform()->set_position(E::Vector3{StartX(static_cast<size_t>(i)), 0.51F, 0.0F});
                holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{0.3F, 1.0F});
                Ref<PatrolWalker> walker = holder->AddComponent<PatrolWalker>();
                walker->groundMask = E::LayerMask{GameTest::kSolidMask};
                walker->useGravity = true;
                walker->gravity = 20.0F;
                walker->moveSpeed = 2.0F;
                Ref<MeleeWalker> melee = holder->AddComponent<MeleeWalker>();
                melee->targetMask = E::LayerMask{1 << GameTest::kTriggerLayer};
                melee->range = 1.0F;
                holder->SetActive(true);
                walkers.push_back(walker);
            }
        });
        Frame();
        GameTest::InScript([&] {
            for (const Ref<PatrolWalker>& walker : walkers)
                walker->get_ownerGameObject()->SendMessage(GameTest::S("SetActivated"), Durnex::Box<bool>(true),
                                                           E::SendMessageOptions::RequireReceiver);
        });
        Frame();
    }
    void Reset()
    {
        Script([&] {
            for (size_t i = 0; i < walkers.size(); ++i)
            {
                walkers[i]->get_transform()->set_position(E::Vector3{StartX(i), 0.51F, 0.0F});
                walkers[i]->velocity = E::Vector3{2.0F * static_cast<float>(walkers[i]->facing), 0.0F, 0.0F};
            }
        });
    }
    void Run()
    {
        for (int frame = 0; frame < kFrames; ++frame)
            Frame();
    }
    void End()
    {
        walkers.clear();
        TearDown();
    }
    using GameTest::GameSceneFixture::Script;

    std::vector<Ref<PatrolWalker>> walkers;
};

void BM_PatrollingMeleeWalkersAgainstBareCasts(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    // A walker frame: the ground probe, the wall probe and two detection rays.
    GameTest::CompareStepsWithBareCasts(state, bench, kWalkers, kFrames, static_cast<size_t>(kWalkers) * kFrames * 4);
    bench.End();
}
BENCHMARK(BM_PatrollingMeleeWalkersAgainstBareCasts)->UseManualTime()->Iterations(3);
} // namespace
