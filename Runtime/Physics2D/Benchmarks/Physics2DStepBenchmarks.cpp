#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Physics2D/Benchmarks/BenchmarkEngine.h"
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

// The manager's fixed step over 1,000 awake bodies against the least any
// step must do for them (the world's own step and one pose write per body,
// with no handler reached), and the same fixed step with every body asleep.
// Bodies carry one circle each, spread so that none touch, without gravity.

namespace
{
constexpr int kBodyCount = 1000;

template<class T>
T& Make()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}

struct Scene
{
    Scene()
    {
        StartBenchmarkEngine();
        Physics2DSettings::Get()->SetGravity(Vector2f(0.0f, 0.0f));

        std::mt19937 random(4321);
        std::uniform_real_distribution<float> speed(-0.5f, 0.5f);
        for (int i = 0; i < kBodyCount; ++i)
        {
            GameObject& gameObject = Make<GameObject>();
            gameObject.AddComponentInternal(&Make<Transform>());
            gameObject.Activate();
            gameObject.GetTransform()->SetPosition(Vector3f(static_cast<float>(i % 40) * 4.0f, static_cast<float>(i / 40) * 4.0f, 0.0f));
            Rigidbody2D& body = Make<Rigidbody2D>();
            gameObject.AddComponentInternal(&body);
            body.AwakeAfterLoad(kAwakeFromCode);
            body.SetSleepingMode(Rigidbody2D::kNeverSleep);
            b2CircleShape circle;
            circle.m_radius = 0.5f;
            b2FixtureDef fixture;
            fixture.shape = &circle;
            fixture.density = 0.0f;
            body.GetBody()->CreateFixture(&fixture)->SetDensity(1.0f);
            body.ApplyMassRule();
            body.GetBody()->SetLinearVelocity(b2Vec2(speed(random), speed(random)));
            body.GetBody()->SetAngularVelocity(speed(random));
            bodies.push_back(&body);
            transforms.push_back(gameObject.GetTransform());
        }
        Physics2DModule::GetManager()->FixedUpdate();
    }

    void SetAllAwake(bool awake)
    {
        for (Rigidbody2D* body : bodies)
        {
            body->SetSleepingMode(awake ? Rigidbody2D::kNeverSleep : Rigidbody2D::kStartAwake);
            body->GetBody()->SetAwake(awake);
            if (awake)
                body->GetBody()->SetLinearVelocity(b2Vec2(0.1f, -0.1f));
        }
    }

    std::vector<Rigidbody2D*> bodies;
    std::vector<Transform*> transforms;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// The world's own step and one pose write per body, no handler reached.
void BareStepAndPoseWrites(Scene& scene)
{
    MessageRegistry& registry = GetMessageRegistry();
    registry.SetHandlerEnabled(Rigidbody2D::kClassID, kOnTransformChanged.messageID, false);
    Physics2DModule::GetWorld()->Step(0.02f, 8, 3);
    for (int i = 0; i < kBodyCount; ++i)
    {
        const b2Body& body = *scene.bodies[static_cast<size_t>(i)]->GetBody();
        const float half = body.GetAngle() * 0.5f;
        scene.transforms[static_cast<size_t>(i)]->SetPositionAndRotation(
            Vector3f(body.GetPosition().x, body.GetPosition().y, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    }
    registry.SetHandlerEnabled(Rigidbody2D::kClassID, kOnTransformChanged.messageID, true);
}

// The measured and the baseline step alternate in both cases (the other one
// untimed), so that both see the same machine load.
void BM_FixedUpdate_Awake(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.SetAllAwake(true);
    for (auto _ : state)
    {
        Physics2DModule::GetManager()->FixedUpdate();
        state.PauseTiming();
        BareStepAndPoseWrites(scene);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBodyCount);
}
BENCHMARK(BM_FixedUpdate_Awake);

void BM_BareStepAndPoseWrites(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.SetAllAwake(true);
    for (auto _ : state)
    {
        BareStepAndPoseWrites(scene);
        state.PauseTiming();
        Physics2DModule::GetManager()->FixedUpdate();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBodyCount);
}
BENCHMARK(BM_BareStepAndPoseWrites);

// The same with sleep values other than the library's, so that the layer
// forms islands and keeps timers after each step.
void BM_FixedUpdate_AwakeLayerSleep(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.SetAllAwake(true);
    Physics2DTuning& tuning = physics2d_module::GetTuning();
    const float compiledTime = tuning.timeToSleep;
    tuning.timeToSleep = 2.0f;
    for (auto _ : state)
    {
        Physics2DModule::GetManager()->FixedUpdate();
        state.PauseTiming();
        BareStepAndPoseWrites(scene);
        state.ResumeTiming();
    }
    tuning.timeToSleep = compiledTime;
    state.SetItemsProcessed(state.iterations() * kBodyCount);
}
BENCHMARK(BM_FixedUpdate_AwakeLayerSleep);

void BM_FixedUpdate_Asleep(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.SetAllAwake(false);
    for (auto _ : state)
        Physics2DModule::GetManager()->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kBodyCount);
    scene.SetAllAwake(true);
}
BENCHMARK(BM_FixedUpdate_Asleep);
} // namespace

// The scenes are built by the cases that use them, so that a filtered run
// builds only its own.
int main(int argc, char** argv)
{
    return TestSupport::RunBenchmarksWithRatios(argc, argv, {
        {"FixedUpdate, 1,000 awake / bare Step + pose writes (target <= 1.2)", "BM_FixedUpdate_Awake", "BM_BareStepAndPoseWrites"},
        {"FixedUpdate, 1,000 awake with the layer's sleep / bare Step + pose writes (target <= 1.2)",
         "BM_FixedUpdate_AwakeLayerSleep", "BM_BareStepAndPoseWrites"},
        {"FixedUpdate, 1,000 asleep / awake (target <= 0.3)", "BM_FixedUpdate_Asleep", "BM_FixedUpdate_Awake"},
        {"Raycast through 40 of 200 boxes: manager / bare RayCast (target <= 2)", "BM_ManagerRaycast", "BM_BareRayCast"},
        {"FixedUpdate with 50 tracked kinematic sensors / without (target <= 1.2)", "BM_FixedUpdate_KinematicSensors/1",
         "BM_FixedUpdate_KinematicSensors/0"},
    });
}
