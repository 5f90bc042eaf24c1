// A particle system's update against a plain structure-of-arrays loop doing
// the same integration, the step modules against a hand-written loop
// evaluating the same curves, a frame of sleeping closed-form systems against
// the same systems stepping, and a run of particle renderers drawn together
// against one draw per renderer on the ES 2.0 device. "ratio" = measured / baseline.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Benchmarks/ParticleBenchmarkEngine.h"

namespace
{
constexpr size_t kParticles = 10000;
constexpr float kStep = 0.02F;
constexpr int kUpdatesPerSample = 50;

using ParticleBenchmark::Create;
using ParticleBenchmark::StartEngine;

GameObject& MakeObject()
{
    GameObject& gameObject = Create<GameObject>();
    gameObject.AddComponentInternal(&Create<Transform>());
    return gameObject;
}

// A playing system holding `count` particles from a burst, emitting no more.
ParticleSystem& MakeSystem(GameObject& gameObject, size_t count, bool withRenderer, float lifetime)
{
    ParticleSystem& system = Create<ParticleSystem>();
    system.GetSettings().playOnAwake = false;
    system.GetSettings().randomSeed = 7;
    system.GetShapeModule().SetEnabled(false);
    InitialModule& initial = system.GetInitialModule();
    initial.maxNumParticles = static_cast<int32_t>(count);
    initial.startLifetime.SetScalar(lifetime);
    initial.startSpeed.SetScalar(1.0F);
    initial.startSize.SetScalar(0.05F);
    initial.gravityModifier = 1.0F;
    EmissionModule& emission = system.GetEmissionModule();
    emission.rate.SetScalar(0.0F);
    emission.burstCount = 1;
    emission.burstTimes[0] = 0.0F;
    emission.burstCounts[0] = static_cast<uint16_t>(count);
    gameObject.AddComponentInternal(&system);
    if (withRenderer)
        gameObject.AddComponentInternal(&Create<ParticleSystemRenderer>());
    gameObject.Activate();
    system.Play();
    system.UpdateImmediate(true, false, kStep);
    return system;
}

// Gravity, move, age and kill over 10,000 particles: the system's update
// (one step per call) against the same integration over plain arrays.
void BM_ParticleUpdateVsPlainArrays(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    StartEngine();
    GameObject& gameObject = MakeObject();
    // Long lives: every particle is aged and tested, none dies during the run.
    ParticleSystem& system = MakeSystem(gameObject, kParticles, false, 1e5F);
    ParticleArrays& store = system.GetParticles();

    std::vector<Vector3f> position(store.position.begin(), store.position.end());
    std::vector<Vector3f> velocity(store.velocity.begin(), store.velocity.end());
    std::vector<float> lifetime(store.lifetime.begin(), store.lifetime.end());
    const Vector3f gravity(0, -9.81F, 0);
    // Warm-up: whatever the update allocates, it has allocated now.
    system.Update(store, false, false, 0, kStep);

    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int u = 0; u < kUpdatesPerSample; ++u)
                system.Update(store, false, false, 0, kStep);
            benchmark::DoNotOptimize(store.position.Data());
        },
        [&] {
            for (int u = 0; u < kUpdatesPerSample; ++u)
            {
                size_t count = position.size();
                const Vector3f dv = gravity * kStep;
                for (size_t i = 0; i < count;)
                {
                    lifetime[i] -= kStep;
                    if (lifetime[i] < 0.0F)
                    {
                        --count;
                        position[i] = position[count];
                        velocity[i] = velocity[count];
                        lifetime[i] = lifetime[count];
                        continue;
                    }
                    velocity[i] = velocity[i] + dv;
                    position[i] = position[i] + velocity[i] * kStep;
                    ++i;
                }
                position.resize(count);
            }
            benchmark::DoNotOptimize(position.data());
        });
    TestSupport::ReportAgainstBaseline(state, times, static_cast<double>(kParticles) * kUpdatesPerSample, 1e9, "update_ns_per_particle",
                                       "plain_ns_per_particle");
    state.counters["particles_left"] = static_cast<double>(store.GetCount());
    DeleteGameObjectWithComponents(gameObject);
}
BENCHMARK(BM_ParticleUpdateVsPlainArrays)->UseManualTime()->Iterations(20);

// State 3 between two constants, polynomials built: a random mix per particle.
void SetRandomBetween(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = MinMaxCurve::kTwoScalars;
    curve.minCurve = AnimationCurve();
    curve.minCurve.AddKey(Keyframe(0, low));
    curve.minCurve.AddKey(Keyframe(1, low));
    curve.maxCurve = AnimationCurve();
    curve.maxCurve.AddKey(Keyframe(0, high));
    curve.maxCurve.AddKey(Keyframe(1, high));
    curve.SetScalar(1.0F);
}

// `condition ? a : b` on the bits, so the loop below stays vector code.
inline float Select(bool condition, float a, float b)
{
    const uint32_t mask = 0u - static_cast<uint32_t>(condition);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}

// A two-segment cubic as the curve modules evaluate it: both segments by
// Horner's rule, the one holding t kept.
inline float SplitCubicAt(const SplitCubic& cubic, float t)
{
    const float* a = cubic.segments[0];
    const float* b = cubic.segments[1];
    const float s = t - cubic.split;
    const float first = a[3] + t * (a[2] + t * (a[1] + t * a[0]));
    const float second = b[3] + s * (b[2] + s * (b[1] + s * b[0]));
    return Select(t > cubic.split, second, first);
}

// A random-between-curves value: the two bounds at t mixed by r.
inline float RandomBetweenAt(const MinMaxCurve& curve, float t, float r)
{
    return (1.0F - r) * SplitCubicAt(curve.minPolynomial, t) + r * SplitCubicAt(curve.maxPolynomial, t);
}

// The particle arrays the step reads and writes, as plain vectors.
struct PlainParticles
{
    std::vector<Vector3f> position, velocity, animated;
    std::vector<float> rotation, spin, lifetime, startLifetime;
    std::vector<uint32_t> seed;
    std::vector<float> limit; // the step's scratch: each particle's speed limit

    explicit PlainParticles(const ParticleArrays& store)
        : position(store.position.begin(), store.position.end()), velocity(store.velocity.begin(), store.velocity.end()),
          animated(store.animatedVelocity.begin(), store.animatedVelocity.end()), rotation(store.rotation.begin(), store.rotation.end()),
          spin(store.angularVelocity.begin(), store.angularVelocity.end()), lifetime(store.lifetime.begin(), store.lifetime.end()),
          startLifetime(store.startLifetime.begin(), store.startLifetime.end()), seed(store.randomSeed.begin(), store.randomSeed.end())
    {
    }
    // The last particle takes slot i.
    void Kill(size_t i, size_t last)
    {
        position[i] = position[last];
        velocity[i] = velocity[last];
        animated[i] = animated[last];
        rotation[i] = rotation[last];
        spin[i] = spin[last];
        lifetime[i] = lifetime[last];
        startLifetime[i] = startLifetime[last];
        seed[i] = seed[last];
    }
    void Resize(size_t count)
    {
        for (auto* array : {&position, &velocity, &animated})
            array->resize(count);
        for (auto* array : {&rotation, &spin, &lifetime, &startLifetime})
            array->resize(count);
        seed.resize(count);
    }
};

// The curves of the rotation, velocity, force and speed limit modules, read
// once: the step below evaluates these same polynomials.
struct StepCurves
{
    MinMaxCurve spin, velocity[3], force[3], limit;
    float dampen = 0;
    Vector3f gravity;
};

// One step of the four modules and the integration, written out by hand:
// a branch-free loop over the particles (gravity, then the spin, animated
// velocity, force and speed limit each from its random-between curves at the
// particle's normalised age with the particle's random values), one that
// applies the speed limit (apart, so its square roots run as vector code),
// then one that ages and moves them.
void PlainModuleStep(PlainParticles& p, const StepCurves& c, float dt)
{
    const Vector3f dv = c.gravity * dt;
    const float dampen = c.dampen, keep = 1.0F - c.dampen;
    size_t count = p.position.size();
    p.limit.resize(count);
    Vector3f* __restrict velocities = p.velocity.data();
    Vector3f* __restrict animatedVelocities = p.animated.data();
    float* __restrict spins = p.spin.data();
    float* __restrict limits = p.limit.data();
    const float* __restrict lifetimes = p.lifetime.data();
    const float* __restrict starts = p.startLifetime.data();
    const uint32_t* __restrict seeds = p.seed.data();
    for (size_t i = 0; i < count; ++i)
    {
        const float start = starts[i];
        const float t = Select(start > 0.0F, (start - lifetimes[i]) / start, 1.0F);
        const uint32_t seed = seeds[i];
        ParticleRandomGenerator velocityRandom, forceRandom;
        velocityRandom.Seed(seed + VelocityModule::kRandomOffset);
        forceRandom.Seed(seed + ForceModule::kRandomOffset);
        const float rvx = velocityRandom.NextFloat(), rvy = velocityRandom.NextFloat(), rvz = velocityRandom.NextFloat();
        const float rfx = forceRandom.NextFloat(), rfy = forceRandom.NextFloat(), rfz = forceRandom.NextFloat();
        spins[i] = RandomBetweenAt(c.spin, t, ParticleRandomValue(seed, RotationModule::kRandomOffset));
        // Field by field: whole-vector copies keep the loop scalar.
        animatedVelocities[i].x = RandomBetweenAt(c.velocity[0], t, rvx);
        animatedVelocities[i].y = RandomBetweenAt(c.velocity[1], t, rvy);
        animatedVelocities[i].z = RandomBetweenAt(c.velocity[2], t, rvz);
        velocities[i].x = velocities[i].x + dv.x + RandomBetweenAt(c.force[0], t, rfx) * dt;
        velocities[i].y = velocities[i].y + dv.y + RandomBetweenAt(c.force[1], t, rfy) * dt;
        velocities[i].z = velocities[i].z + dv.z + RandomBetweenAt(c.force[2], t, rfz) * dt;
        limits[i] = RandomBetweenAt(c.limit, t, ParticleRandomValue(seed, ClampVelocityModule::kRandomOffset));
    }
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f total = velocities[i] + animatedVelocities[i];
        const float speed = Magnitude(total);
        const float target = Select(limits[i] >= speed, speed, limits[i] * dampen + keep * speed);
        const float factor = Select(speed > 1e-5F, target / speed, 0.0F);
        velocities[i] = total * factor - animatedVelocities[i];
    }
    for (size_t i = 0; i < count;)
    {
        p.lifetime[i] -= dt;
        if (p.lifetime[i] < 0.0F)
        {
            p.Kill(i, --count);
            continue;
        }
        p.position[i] = p.position[i] + (p.velocity[i] + p.animated[i]) * dt;
        ++i;
    }
    for (size_t i = 0; i < count; ++i)
        p.rotation[i] += p.spin[i] * dt;
    p.Resize(count);
}

// The largest difference between the step's positions and the system's.
float LargestPositionDifference(const PlainParticles& p, const ParticleArrays& store)
{
    float largest = p.position.size() == store.GetCount() ? 0.0F : 1e30F;
    for (size_t i = 0; i < p.position.size() && i < store.GetCount(); ++i)
        largest = std::max(largest, Magnitude(p.position[i] - store.position[i]));
    return largest;
}

// Rotation, velocity, force and the speed limit, each with curves in a
// random state (per-particle random values, polynomials), over 10,000
// particles per step, against a hand-written loop evaluating the same
// curves with the same random values over the same arrays; before timing,
// one step of each must land the particles in the same places.
void BM_ParticleStepModulesVsPlainLoop(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    StartEngine();
    GameObject& gameObject = MakeObject();
    ParticleSystem& system = MakeSystem(gameObject, kParticles, false, 1e5F);
    RotationModule& rotation = system.GetRotationModule();
    rotation.SetEnabled(true);
    SetRandomBetween(rotation.curve, -1.0F, 1.0F);
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.SetEnabled(true);
    ForceModule& force = system.GetForceModule();
    force.SetEnabled(true);
    for (MinMaxCurve* curve : {&velocity.x, &velocity.y, &velocity.z, &force.x, &force.y, &force.z})
        SetRandomBetween(*curve, -0.5F, 0.5F);
    ClampVelocityModule& clamp = system.GetClampVelocityModule();
    clamp.SetEnabled(true);
    clamp.dampen = 0.5F;
    SetRandomBetween(clamp.magnitude, 50.0F, 60.0F);
    // One immediate update switches the spin arrays on.
    system.UpdateImmediate(true, false, kStep);
    ParticleArrays& store = system.GetParticles();

    StepCurves curves{rotation.curve, {velocity.x, velocity.y, velocity.z}, {force.x, force.y, force.z}, clamp.magnitude, clamp.dampen,
                      Vector3f(0, -9.81F, 0)};
    PlainParticles plain(store);
    system.Update(store, false, false, 0, kStep);
    PlainModuleStep(plain, curves, kStep);
    const float difference = LargestPositionDifference(plain, store);
    if (!(difference <= 1e-4F))
    {
        state.SkipWithError("the hand-written step does not match the modules");
        DeleteGameObjectWithComponents(gameObject);
        return;
    }

    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int u = 0; u < kUpdatesPerSample; ++u)
                system.Update(store, false, false, 0, kStep);
            benchmark::DoNotOptimize(store.position.Data());
            benchmark::ClobberMemory();
        },
        [&] {
            for (int u = 0; u < kUpdatesPerSample; ++u)
            {
                PlainModuleStep(plain, curves, kStep);
                benchmark::DoNotOptimize(plain.position.data());
                benchmark::DoNotOptimize(plain.rotation.data());
                benchmark::ClobberMemory();
            }
        });
    TestSupport::ReportAgainstBaseline(state, times, static_cast<double>(kParticles) * kUpdatesPerSample, 1e9, "modules_ns_per_particle",
                                       "plain_ns_per_particle");
    state.counters["particles_left"] = static_cast<double>(store.GetCount());
    state.counters["first_step_difference"] = difference;
    DeleteGameObjectWithComponents(gameObject);
}
BENCHMARK(BM_ParticleStepModulesVsPlainLoop)->UseManualTime()->Iterations(20);

constexpr int kSleepers = 50;
constexpr int kTimedFrames = 200;

float BenchmarkFrameDelta()
{
    return 1.0F / 60.0F;
}

// One player frame of the particle pipeline.
void ParticleFrame()
{
    ParticleSystem::StartFrameUpdates();
    ParticleSystem::FinishFrameUpdates();
    UpdateAllRenderers();
}

// 50 looping closed-form systems whose renderers went unseen: asleep, a frame
// costs them nothing. The baseline is the same 50 after the emission switch
// forced them to step: unseen, they keep updating.
void BM_ParticleSleepingFrameVsSteppingFrame(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    StartEngine();
    RenderEnvironment environment;
    environment.frameDeltaTime = &BenchmarkFrameDelta;
    SetRenderEnvironment(environment);
    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;
    for (int s = 0; s < kSleepers; ++s)
    {
        GameObject& gameObject = MakeObject();
        ParticleSystem& system = Create<ParticleSystem>();
        system.GetSettings().playOnAwake = false;
        system.GetSettings().randomSeed = static_cast<uint32_t>(s + 1);
        system.GetInitialModule().startLifetime.SetScalar(2.0F);
        system.GetEmissionModule().rate.SetScalar(60.0F);
        gameObject.AddComponentInternal(&system);
        gameObject.AddComponentInternal(&Create<ParticleSystemRenderer>());
        gameObject.Activate();
        system.Play();
        objects.push_back(&gameObject);
        systems.push_back(&system);
    }
    for (int f = 0; f < 130; ++f)
        ParticleFrame();
    for (ParticleSystem* system : systems)
        system->GetRenderer()->BecameInvisible();
    for (ParticleSystem* system : systems)
    {
        if (!system->IsSuspended())
        {
            state.SkipWithError("a closed-form system did not fall asleep");
            return;
        }
    }
    double asleep = 0, stepping = 0;
    size_t steppingParticles = 0;
    for (auto _ : state)
    {
        const double start = TestSupport::ThreadSeconds();
        for (int f = 0; f < kTimedFrames; ++f)
            ParticleFrame();
        const double middle = TestSupport::ThreadSeconds();
        asleep += middle - start;
        state.SetIterationTime(middle - start);
        // Woken without the closed form, then unseen again: they step.
        for (ParticleSystem* system : systems)
        {
            system->SetEmissionEnabled(true);
            system->GetRenderer()->BecameVisible();
        }
        for (int f = 0; f < 130; ++f)
            ParticleFrame();
        for (ParticleSystem* system : systems)
            system->GetRenderer()->BecameInvisible();
        const double second = TestSupport::ThreadSeconds();
        for (int f = 0; f < kTimedFrames; ++f)
            ParticleFrame();
        stepping += TestSupport::ThreadSeconds() - second;
        steppingParticles = 0;
        for (ParticleSystem* system : systems)
            steppingParticles += system->GetParticleCount();
        // A restart allows the closed form again: asleep once unseen.
        for (ParticleSystem* system : systems)
        {
            system->Stop();
            system->Play();
            system->GetRenderer()->BecameInvisible();
        }
    }
    const double frames = static_cast<double>(state.iterations()) * kTimedFrames;
    state.counters["asleep_us_per_frame"] = asleep / frames * 1e6;
    state.counters["stepping_us_per_frame"] = stepping / frames * 1e6;
    state.counters["ratio"] = stepping > 0 ? asleep / stepping : 0;
    state.counters["stepping_particles"] = static_cast<double>(steppingParticles);
    for (GameObject* gameObject : objects)
        DeleteGameObjectWithComponents(*gameObject);
    SetRenderEnvironment(RenderEnvironment());
}
BENCHMARK(BM_ParticleSleepingFrameVsSteppingFrame)->UseManualTime()->Iterations(5);

constexpr int kRenderers = 100;
constexpr size_t kParticlesPerRenderer = 50;

// 100 particle renderers of 50 particles each: one RenderMultiple against
// 100 Render calls. The particles lie beyond the far clip plane, so both
// sides rasterize nothing and the time is the submission that batching
// changes: vertex writing, chunks and draw calls.
void BM_ParticleRenderMultipleVsRenderEach(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    StartEngine();
    GLES20BenchmarkDevice fixture;
    if (!fixture.Open(state))
        return;
    {
        GameObject& cameraObject = MakeObject();
        Camera& camera = Create<Camera>();
        cameraObject.AddComponentInternal(&camera);
        cameraObject.Activate();
        camera.SetOrthographic(true);
        GetCameraRegistry().SetCurrentCamera(&camera);

        std::vector<GameObject*> objects;
        std::vector<Renderer*> renderers;
        for (int r = 0; r < kRenderers; ++r)
        {
            GameObject& gameObject = MakeObject();
            gameObject.GetTransform()->SetLocalPosition(Vector3f(0, 0, 5));
            ParticleSystem& system = MakeSystem(gameObject, kParticlesPerRenderer, true, 1e5F);
            objects.push_back(&gameObject);
            renderers.push_back(system.GetRenderer());
        }
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        GfxDevice& device = *fixture.device;
        device.SetViewMatrix(Matrix4x4f::Identity());
        device.SetProjectionMatrix(Matrix4x4f::Identity());
        ParticleSystemRenderer::RenderMultiple(renderers.data(), renderers.size(), channels);
        GetGL().Finish();

        const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
            state, &TestSupport::WallSeconds,
            [&] {
                ParticleSystemRenderer::RenderMultiple(renderers.data(), renderers.size(), channels);
                GetGL().Finish();
            },
            [&] {
                for (Renderer* renderer : renderers)
                    renderer->Render(0, channels);
                GetGL().Finish();
            });
        TestSupport::ReportAgainstBaseline(state, times, 1.0, 1e6, "render_multiple_us", "render_each_us");

        GetCameraRegistry().SetCurrentCamera(nullptr);
        for (GameObject* gameObject : objects)
            DeleteGameObjectWithComponents(*gameObject);
        DeleteGameObjectWithComponents(cameraObject);
    }
}
BENCHMARK(BM_ParticleRenderMultipleVsRenderEach)->UseManualTime()->Iterations(30);
} // namespace
