#include <benchmark/benchmark.h>
#include <vector>
#include "Game/Core/EffectPool.h"
#include "ScriptAPI/RenderingClasses.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// 100,000 spawns from a pool of 16 copies (a move, a rotation, the restart
// of the copy's particle system and the spawn message each) against 100,000
// clones of the same prefab with InstantiateAt, the work the pool saves
// during play (target: spawns at least 20 times faster). Clones are made in
// batches of 1,000 and destroyed outside the timed part. "ratio" is spawn
// time / clone time; "spawn_allocations" counts the script-heap blocks the
// spawns allocated (0: none per spawn).

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

const int kOperations = 100000;
const int kCloneBatch = 1000;

struct Bench : GameTest::GameSceneFixture
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        SetScene("FirstArea_1");
        Script([&] {
            Ref<EffectPoolEntry> entry = Durnex::New<EffectPoolEntry>();
            entry->name = GameTest::S("Sparks");
            entry->poolSize = 16;
            entry->hasParticles = true;
            prefab = Durnex::New<E::GameObject>(GameTest::S("Sparks"));
            prefab->AddComponent<GameTest::MessageRecorder>();
            prefab->AddComponent<E::ParticleSystem>();
            entry->prefab = prefab;
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(GameTest::S("Effects"));
            pool = holder->AddComponent<EffectPool>();
            pool->entries = EffectPool::Entries::New(1);
            (*pool->entries)[0] = entry;
            name = GameTest::S("Sparks");
        });
        Frame();
    }
    void End() { TearDown(); }
    using GameTest::GameSceneFixture::Script;

    Ref<EffectPool> pool;
    Ref<E::GameObject> prefab;
    Ref<System::String> name;
};

void BM_EffectPoolSpawnAgainstInstantiateAt(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    const E::Quaternion identity = E::Quaternion::get_identityRotation();
    int64_t spawnAllocations = 0;
    double spawnSeconds = 0;
    double cloneSeconds = 0;
    for (auto _ : state)
    {
        const int64_t before = Durnex::Gc::AllocationCount();
        double start = TestSupport::ThreadSeconds();
        Bench::Script([&] {
            for (int i = 0; i < kOperations; ++i)
                benchmark::DoNotOptimize(bench.pool->Spawn(bench.name, E::Vector3{static_cast<float>(i & 7), 0, 0}, identity).Get());
        });
        const double spawned = TestSupport::ThreadSeconds() - start;
        spawnAllocations += Durnex::Gc::AllocationCount() - before;

        double cloned = 0;
        std::vector<Ref<E::Object>> batch(kCloneBatch);
        for (int done = 0; done < kOperations; done += kCloneBatch)
        {
            Bench::Script([&] {
                start = TestSupport::ThreadSeconds();
                for (int i = 0; i < kCloneBatch; ++i)
                    batch[static_cast<size_t>(i)] = E::Object::InstantiateAt(bench.prefab, E::Vector3{1, 0, 0}, identity);
                cloned += TestSupport::ThreadSeconds() - start;
                for (Ref<E::Object>& copy : batch)
                    E::Object::DestroyImmediate(copy);
            });
        }
        state.SetIterationTime(spawned);
        spawnSeconds += spawned;
        cloneSeconds += cloned;
    }
    state.counters["spawn_ns"] = spawnSeconds / (static_cast<double>(state.iterations()) * kOperations) * 1e9;
    state.counters["clone_ns"] = cloneSeconds / (static_cast<double>(state.iterations()) * kOperations) * 1e9;
    state.counters["ratio"] = TestSupport::Ratio(spawnSeconds, cloneSeconds);
    state.counters["spawn_allocations"] = static_cast<double>(spawnAllocations);
    bench.End();
}
BENCHMARK(BM_EffectPoolSpawnAgainstInstantiateAt)->UseManualTime()->Iterations(3);
} // namespace
