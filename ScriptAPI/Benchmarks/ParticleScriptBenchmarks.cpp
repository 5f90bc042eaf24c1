// The particle counts of 100 systems read from script code, through the
// particle-system script class and its script call (which first asks the
// frame's particle jobs to finish; none are pending here), against the
// engine's own read of each count: what the script boundary adds.
#include <benchmark/benchmark.h>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int kSystems = 100;

// The player's start-up and 100 systems with a few particles each, alive
// for the whole process.
struct ParticleEngine
{
    Ref<Durnex::Array<Ref<E::ParticleSystem>>> systems;
    std::vector<::ParticleSystem*> natives;

    ParticleEngine()
    {
        PlayerScriptStartup::Start();
        systems = Durnex::Array<Ref<E::ParticleSystem>>::New(kSystems);
        Durnex::NewHandle(systems.Get());
        for (int i = 0; i < kSystems; ++i)
        {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Sparks"));
            Ref<E::ParticleSystem> system = holder->AddComponent<E::ParticleSystem>();
            (*systems)[i] = system;
            auto* native = static_cast<::ParticleSystem*>(static_cast<::Object*>(GetScriptObjectNativePtr(system.Get())));
            native->GetParticles().Resize(static_cast<size_t>(i % 7));
            natives.push_back(native);
        }
    }
};

ParticleEngine& Engine()
{
    static ParticleEngine s_Engine;
    return s_Engine;
}

void BM_ScriptParticleCounts(benchmark::State& state)
{
    Ref<Durnex::Array<Ref<E::ParticleSystem>>> systems = Engine().systems;
    for (auto _ : state)
    {
        int64_t total = 0;
        for (int i = 0; i < kSystems; ++i)
            total += (*systems)[i]->get_particleCount();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ScriptParticleCounts);

// A native reader outside the frame pipeline (a renderer drawing its
// system) asks the frame's jobs to finish before it reads the count, as the
// script call does. Out of line and reached through a pointer the compiler
// cannot see through, so each read is a real call, as each script read is.
[[gnu::noinline]] size_t ReadParticleCount(const ::ParticleSystem& system)
{
    ::ParticleSystem::WaitForFrameJobs();
    return system.GetParticleCount();
}

void BM_NativeParticleCounts(benchmark::State& state)
{
    const std::vector<::ParticleSystem*>& natives = Engine().natives;
    size_t (*read)(const ::ParticleSystem&) = &ReadParticleCount;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(read);
        int64_t total = 0;
        for (::ParticleSystem* system : natives)
        {
            benchmark::DoNotOptimize(system);
            total += static_cast<int64_t>(read(*system));
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_NativeParticleCounts);
} // namespace
