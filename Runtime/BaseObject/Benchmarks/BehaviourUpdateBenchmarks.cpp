#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"

// One BehaviourManager pass over 10,000 behaviours against a plain
// std::vector loop making the same virtual Update call on the same objects
// in the same order. Both are timed alternately in each iteration on the
// thread's clock; the counter "ratio" is pass time / vector time (the
// module's main is shared, so the ratio is a counter here).

namespace
{
constexpr int kBehaviourCount = 10000;

class CountingBehaviour : public Behaviour
{
    ORVEL_OBJECT_CLASS(CountingBehaviour, Behaviour, 227)
public:
    CountingBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}

    void Update() override { ++updates; }
    void JoinUpdateLists() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void LeaveUpdateLists() override { GetBehaviourManager().RemoveBehaviour(m_Node); }

    uint64_t updates = 0;

private:
    BehaviourListNode m_Node;
};

struct Setup
{
    Setup()
    {
        RuntimeInitialize();
        // Made directly: the class registry may hold other classes under this id.
        CreateBehaviourManagers();
        behaviours.reserve(kBehaviourCount);
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            // As the engine makes objects: one block each under the objects' label.
            CountingBehaviour* behaviour =
                static_cast<CountingBehaviour*>(ProduceObject<CountingBehaviour>(kMemBaseObject, kCreateObjectDefault));
            behaviour->UpdateBehaviourManagerMembership(true);
            behaviours.push_back(behaviour);
        }
    }

    std::vector<Behaviour*> behaviours;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

uint64_t TotalUpdates(const std::vector<Behaviour*>& behaviours)
{
    uint64_t total = 0;
    for (Behaviour* behaviour : behaviours)
        total += static_cast<CountingBehaviour*>(behaviour)->updates;
    return total;
}

void BM_BehaviourManager_UpdatePass10k(benchmark::State& state)
{
    Setup& setup = TheSetup();
    const uint64_t before = TotalUpdates(setup.behaviours);
    const auto measured = [&] { GetBehaviourManager().Update(); };
    const auto baseline = [&] {
        for (Behaviour* behaviour : setup.behaviours)
            behaviour->Update();
        benchmark::ClobberMemory();
    };
    const TestSupport::BaselineTimes times =
        TestSupport::TimeAgainstBaseline(state, &TestSupport::ThreadSeconds, measured, baseline);
    const uint64_t expected = 2 * static_cast<uint64_t>(kBehaviourCount) * static_cast<uint64_t>(state.iterations());
    if (TotalUpdates(setup.behaviours) - before != expected)
        state.SkipWithError("not every behaviour was updated");
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e6, "pass_us", "vector_us");
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourManager_UpdatePass10k)->UseManualTime();
} // namespace
