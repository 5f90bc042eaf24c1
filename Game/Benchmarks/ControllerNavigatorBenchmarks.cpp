#include <benchmark/benchmark.h>
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/NavNode.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/TestSupport/MenuTestControls.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// The controller navigator's Update, called by the engine's behaviour
// manager, with the vertical axis held down (the focus running round a ring
// of three controls that only note their input, the repeat at its floor
// after the first 13 seconds), against the same manager calling one empty
// script Update. Each iteration runs 600 frames of 1/60 s of each; only the
// behaviour manager's pass is timed. "ratio" is navigator time / empty
// time; "update_allocations" counts the script-heap blocks the navigator's
// frames allocated (0: none).

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int kFrames = 600;
constexpr double kFrameSeconds = 1.0 / 60.0;

struct Bench : GameTest::GameSceneFixture
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        FakeControllers::Get().names = {"Pad"};
        InputAxis vertical;
        vertical.m_Name = GameNames::kVerticalInput;
        vertical.type = InputAxis::kJoystickAxis;
        vertical.joyNum = 1;
        vertical.axis = 1;
        vertical.sensitivity = 1.0F;
        vertical.dead = 0.0F;
        m_Input->GetAxes().push_back(vertical);
        Script([&] {
            navigator = Durnex::New<E::GameObject>(GameTest::S("UI"));
            navigator->AddComponent<ControllerNavigator>();
            Ref<E::GameObject> ring[3];
            for (int i = 0; i < 3; ++i)
            {
                ring[i] = Durnex::New<E::GameObject>(GameTest::S("Ring" + std::to_string(i)));
                ring[i]->AddComponent<GameTest::RecordingMenuControl>();
                ring[i]->AddComponent<NavNode>()->selectOnStart = i == 0;
            }
            for (int i = 0; i < 3; ++i)
                ring[i]->GetComponent<NavNode>()->down = ring[(i + 1) % 3];
            empty = Durnex::New<E::GameObject>(GameTest::S("Empty"));
            empty->AddComponent<GameTest::EmptyUpdateScript>();
            empty->SetActive(false);
        });
        Frame();
        m_Input->SetJoystickAxis(1, 1, -1.0F);
        m_Input->ProcessInput(static_cast<float>(kFrameSeconds));
    }
    void End() { TearDown(); }
    // The behaviour manager's pass of `frames` frames, timed alone.
    double UpdateFrames(int frames)
    {
        double seconds = 0;
        for (int i = 0; i < frames; ++i)
        {
            const double previous = m_Time->GetCurTime();
            m_Time->AdvanceFrameTime();
            m_Time->JumpToTime(previous);
            m_Time->JumpToTime(previous + kFrameSeconds);
            const double start = TestSupport::ThreadSeconds();
            GetBehaviourManager().Update();
            seconds += TestSupport::ThreadSeconds() - start;
        }
        return seconds;
    }
    void Use(bool navigatorActive)
    {
        Script([&] {
            navigator->SetActive(navigatorActive);
            empty->SetActive(!navigatorActive);
        });
    }
    using GameTest::GameSceneFixture::Script;

    Ref<E::GameObject> navigator;
    Ref<E::GameObject> empty;
};

void BM_NavigatorUpdateHeldAxisAgainstEmptyUpdate(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    double navigatorSeconds = 0;
    double emptySeconds = 0;
    int64_t allocations = 0;
    for (auto _ : state)
    {
        bench.Use(true);
        const int64_t before = Durnex::Gc::AllocationCount();
        const double navigated = bench.UpdateFrames(kFrames);
        allocations += Durnex::Gc::AllocationCount() - before;
        bench.Use(false);
        const double idle = bench.UpdateFrames(kFrames);
        state.SetIterationTime(navigated);
        navigatorSeconds += navigated;
        emptySeconds += idle;
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["navigator_ns"] = navigatorSeconds / frames * 1e9;
    state.counters["empty_ns"] = emptySeconds / frames * 1e9;
    state.counters["ratio"] = TestSupport::Ratio(navigatorSeconds, emptySeconds);
    state.counters["update_allocations"] = static_cast<double>(allocations);
    bench.End();
}
BENCHMARK(BM_NavigatorUpdateHeldAxisAgainstEmptyUpdate)->UseManualTime()->Iterations(20);
} // namespace
