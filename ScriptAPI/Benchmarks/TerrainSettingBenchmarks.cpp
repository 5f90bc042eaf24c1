// A synchronised terrain setting read from script code (the liveness check,
// the instance's value and the comparison with the script copy) against a
// read of the same script field by a getter that does nothing else.
#include <benchmark/benchmark.h>
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Terrain.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// The player's start-up and one terrain component made by script code,
// alive for the whole process.
struct TerrainEngine
{
    Ref<E::Terrain> terrain;

    TerrainEngine()
    {
        PlayerScriptStartup::Start();
        Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(Durnex::NewString("Bench terrain"));
        Durnex::NewHandle(gameObject.Get());
        terrain = gameObject->AddComponent<E::Terrain>();
        Durnex::NewHandle(terrain.Get());
        terrain->set_treeDistance(300.0F);
    }
};

TerrainEngine& Engine()
{
    static TerrainEngine s_Engine;
    return s_Engine;
}

// The plain property: the script field read by a getter of its own.
[[gnu::noinline]] float PlainTreeDistance(E::Terrain& terrain)
{
    return terrain.m_TreeDistance;
}

void BM_TerrainSynchronisedRead(benchmark::State& state)
{
    E::Terrain& terrain = *Engine().terrain;
    for (auto _ : state)
        benchmark::DoNotOptimize(terrain.get_treeDistance());
}
BENCHMARK(BM_TerrainSynchronisedRead);

void BM_TerrainPlainFieldRead(benchmark::State& state)
{
    E::Terrain& terrain = *Engine().terrain;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&terrain);
        benchmark::DoNotOptimize(PlainTreeDistance(terrain));
    }
}
BENCHMARK(BM_TerrainPlainFieldRead);
} // namespace
