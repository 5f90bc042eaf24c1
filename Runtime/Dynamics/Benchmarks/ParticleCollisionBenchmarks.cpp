// World collision of particles over Bullet: one frame of a system of 2,000
// particles bouncing on a static floor, every particle ray-tested each step
// (quality 0) beside the cached, budgeted tests (quality 1, a budget of 200
// particles a frame). The counter gives the segments tested per frame.
#include <benchmark/benchmark.h>
#include <cmath>
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Dynamics/Benchmarks/PhysicsBenchmarkEngine.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
constexpr int kParticles = 2000;
// RunRain writes this and Budget() hands it to the particle system, because SetRaycastBudgetQuery
// is given a plain function pointer, which can carry no state of its own.
int s_Budget = 0;
int Budget()
{
    return s_Budget;
}

GameObject& MakeObject(const Vector3f& position)
{
    auto* gameObject = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetToDefaults();
    Object* transform = CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(static_cast<Transform*>(transform));
    gameObject->Activate();
    gameObject->GetTransform()->SetPosition(position);
    return *gameObject;
}

// The floor and the particle system, in the main scene for one benchmark run.
struct Rain
{
    // The engine must be up before the first CreateObjectOfClass, and the emitter's settings are
    // written before Play(). The closing Frame() gives the burst a frame to emit in, so that
    // Reset() finds particles to place.
    Rain()
    {
        PhysicsBenchmark::StartEngineOnce();
        clock.SetFixedDeltaTime(0.02F);
        clock.SetFrameInverseDelta(50.0F);
        ParticleSystem::SetRaycastBudgetQuery(&Budget);
        // A box one unit thick centred at y = -0.5 has its top at y = 0. It reaches 30 units each
        // way, while Reset() spreads the particles only from -25 to just under 25.
        GameObject& floor = MakeObject(Vector3f(0, -0.5F, 0));
        auto* box = static_cast<BoxCollider*>(CreateObjectOfClass(BoxCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        box->ResetToDefaults();
        floor.AddComponentInternal(box);
        box->SetSize(Vector3f(60, 1, 60));
        objects.Add(floor);

        GameObject& emitter = MakeObject(Vector3f(0, 0, 0));
        objects.Add(emitter);
        system = static_cast<ParticleSystem*>(CreateObjectOfClass(ParticleSystem::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        system->ResetToDefaults();
        ParticleSystemSettings& settings = system->GetSettings();
        settings.playOnAwake = false;
        settings.randomSeed = 3;
        InitialModule& initial = system->GetInitialModule();
        // At 0.02 seconds a frame, a lifetime of a million seconds lasts 50 million frames, so the
        // load does not shrink through particles dying of age.
        initial.startLifetime.SetScalar(1e6F);
        initial.startSpeed.SetScalar(0.0F);
        initial.gravityModifier = 1.0F;
        initial.maxNumParticles = kParticles;
        system->GetShapeModule().SetEnabled(false);
        EmissionModule& emission = system->GetEmissionModule();
        // With no steady rate, the one burst at time 0 brings the whole population, and its size
        // equals maxNumParticles.
        emission.rate.SetScalar(0.0F);
        emission.burstCount = 1;
        emission.burstTimes[0] = 0.0F;
        emission.burstCounts[0] = kParticles;
        CollisionModule& collision = system->GetCollisionModule();
        collision.SetEnabled(true);
        collision.type = CollisionModule::kWorld;
        emitter.AddComponentInternal(system);
        system->Play();
        Frame();
    }
    // Particles spread over the floor at heights of 1 to 3 units, falling.
    void Reset()
    {
        ParticleArrays& store = system->GetParticles();
        for (size_t i = 0; i < store.GetCount(); ++i)
        {
            // The 50 by 40 cells give each of the 2,000 particles its own x and z. Particle 123
            // has fx = 23/50 and fz = 2/40, so x = -2 and z = -22.5; its height is 1 + 2 * 0.51 =
            // 2.02 and its speed 4 downwards.
            const float fx = static_cast<float>(i % 50) / 50.0F, fz = static_cast<float>(i / 50 % 40) / 40.0F;
            store.position[i] = Vector3f(-25.0F + 50.0F * fx, 1.0F + 2.0F * std::fmod(0.37F * static_cast<float>(i), 1.0F), -25.0F + 50.0F * fz);
            store.velocity[i] = Vector3f(0.0F, -static_cast<float>(i % 7), 0.0F);
        }
    }
    static void Frame()
    {
        ParticleSystem::StartFrameUpdates();
        ParticleSystem::FinishFrameUpdates();
    }

    // Declared before `objects`, so it is destroyed after them: the game objects are torn down
    // while the clock still exists.
    FakeTimeManager clock;
    ParticleSystem* system = nullptr;
    PhysicsBenchmark::SceneObjects objects;
};

void RunRain(benchmark::State& state, int quality, int budget)
{
    Rain rain;
    // Budget and quality are both set before Reset(), so the settling frames already run in the
    // mode being measured.
    s_Budget = budget;
    CollisionModule& collision = rain.system->GetCollisionModule();
    collision.quality = quality;
    rain.Reset();
    // A few frames to settle into the steady bouncing the benchmark measures.
    for (int i = 0; i < 20; ++i)
        Rain::Frame();
    // The tested count keeps running, so the settling frames are subtracted: 10 timed frames that
    // add 2,000 segments report 200 per frame.
    const uint64_t testedBefore = collision.GetTestedSegmentCount();
    for (auto _ : state)
        Rain::Frame();
    state.counters["segments_per_frame"] =
        static_cast<double>(collision.GetTestedSegmentCount() - testedBefore) / static_cast<double>(state.iterations());
    // Shows whether the population held; a run that lost particles would look faster for the wrong
    // reason.
    state.counters["particles"] = static_cast<double>(rain.system->GetParticleCount());
}

void BM_ParticleRain2000_Quality0(benchmark::State& state)
{
    RunRain(state, 0, 0);
}
BENCHMARK(BM_ParticleRain2000_Quality0)->Unit(benchmark::kMicrosecond)->Repetitions(7);

void BM_ParticleRain2000_Quality1Budget200(benchmark::State& state)
{
    RunRain(state, 1, 200);
}
BENCHMARK(BM_ParticleRain2000_Quality1Budget200)->Unit(benchmark::kMicrosecond)->Repetitions(7);
} // namespace
