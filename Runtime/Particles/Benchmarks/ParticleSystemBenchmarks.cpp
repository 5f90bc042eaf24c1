// A particle system's update against a plain structure-of-arrays loop doing
// the same integration, and a run of particle renderers drawn together
// against one draw per renderer on the ES 2.0 device. "ratio" = measured /
// baseline.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/BaseObjectClasses.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/ModuleInterfaces.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
constexpr size_t kParticles = 10000;
constexpr float kStep = 0.02F;
constexpr int kUpdatesPerSample = 50;

class GravityPhysics : public IPhysics
{
public:
    void ApplyCapsuleHeight(CapsuleCollider&, float) override {}
    Vector3f QueryGravity() override { return Vector3f(0, -9.81F, 0); }
};

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RuntimeInitialize();
    RegisterBaseObjectClasses();
    RegisterCameraClasses();
    Mesh::RegisterClassCallbacks();
    ParticleSystem::RegisterClassCallbacks();
    ParticleSystemRenderer::RegisterClassCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    static GravityPhysics physics;
    IPhysics::Set(&physics);
}

template<class T>
T& Create()
{
    auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    return *object;
}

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
