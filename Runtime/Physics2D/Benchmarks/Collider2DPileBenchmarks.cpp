#include "Runtime/Physics2D/Benchmarks/BenchmarkEngine.h"
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <memory>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

// The manager's fixed step over N awake dynamic boxes (a rigid body and a
// box collider each) piled on an edge ground, against the library's bare
// step of the same scene built directly with it ("ratio", target at most
// 1.1). Run alone (--benchmark_filter=Pile) so that no other case's bodies
// share the world.

namespace
{
constexpr float kGroundHalfWidth = 40.0f;
constexpr int kColumns = 40;

b2Vec2 PilePosition(int i)
{
    return b2Vec2(-kGroundHalfWidth + 1.0f + static_cast<float>(i % kColumns) * 1.5f, 0.6f + static_cast<float>(i / kColumns) * 1.1f);
}

// The engine's pile: game objects with components, as a scene holds them.
struct EnginePile
{
    explicit EnginePile(int count)
    {
        StartBenchmarkEngine();
        Physics2DSettings::Get()->SetGravity(Vector2f(0.0f, -9.81f));
        GameObject& ground = CreateGameObjectWithComponents("Ground", {"Transform"});
        EdgeCollider2D* edge = static_cast<EdgeCollider2D*>(AddComponent(ground, EdgeCollider2D::kClassID, nullptr, nullptr));
        const Vector2f line[2] = {{-kGroundHalfWidth, 0.0f}, {kGroundHalfWidth, 0.0f}};
        edge->SetPoints(line, 2);
        objects.push_back(&ground);
        for (int i = 0; i < count; ++i)
        {
            GameObject& box = CreateGameObjectWithComponents("Box", {"Transform"});
            const b2Vec2 position = PilePosition(i);
            box.GetTransform()->SetPosition(Vector3f(position.x, position.y, 0.0f));
            Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(box, Rigidbody2D::kClassID, nullptr, nullptr));
            body->SetSleepingMode(Rigidbody2D::kNeverSleep);
            AddComponent(box, BoxCollider2D::kClassID, nullptr, nullptr);
            objects.push_back(&box);
        }
    }
    ~EnginePile()
    {
        for (GameObject* gameObject : objects)
            DestroyGameObjectHierarchyImmediate(*gameObject);
        // As after a scene unload: the emptied world is made afresh, so
        // that the next pile starts in a world as new as the bare one (a
        // used world's broad phase pairs the boxes in another order, and the
        // pile then collapses another way).
        Physics2DModule::ResetWorldIfEmpty();
    }
    std::vector<GameObject*> objects;
};

// The same scene made directly with the library: two one-sided chains for
// the ground, a polygon box per body, each body with the engine's defaults.
struct BarePile
{
    explicit BarePile(int count) : world(b2Vec2(0.0f, -9.81f))
    {
        b2BodyDef groundDefinition;
        b2Body* ground = world.CreateBody(&groundDefinition);
        const b2Vec2 forward[2] = {b2Vec2(-kGroundHalfWidth, 0.0f), b2Vec2(kGroundHalfWidth, 0.0f)};
        const b2Vec2 backward[2] = {forward[1], forward[0]};
        for (const b2Vec2* points : {forward, backward})
        {
            b2ChainShape chain;
            chain.CreateChain(points, 2, points[0] + (points[0] - points[1]), points[1] + (points[1] - points[0]));
            b2FixtureDef fixture;
            fixture.shape = &chain;
            ground->CreateFixture(&fixture);
        }
        for (int i = 0; i < count; ++i)
        {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position = PilePosition(i);
            definition.allowSleep = false;
            // The rigid body's default angular drag.
            definition.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&definition);
            b2PolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1.0f;
            fixture.friction = 0.4f;
            body->CreateFixture(&fixture);
        }
    }
    b2World world;
};

// One sample: both piles built afresh (untimed), then the same number of
// steps of their collapse on each side, the engine's and the library's step
// alternating so that both see the same machine load, timed on the thread's
// CPU clock; the piles are taken away again untimed. Both sides so time the
// same phases of the same collapse. The two worlds must hold the same
// contacts afterwards, or the sides did not do the same work.
constexpr int kStepsPerSample = 100;

void BM_FixedUpdateVsBareStep_Pile(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TestSupport::BaselineTimes times;
    for (auto _ : state)
    {
        double engineSeconds = 0;
        {
            EnginePile engine(count);
            BarePile bare(count);
            for (int step = 0; step < kStepsPerSample; ++step)
            {
                const double start = TestSupport::ThreadSeconds();
                Physics2DModule::GetManager()->FixedUpdate();
                const double middle = TestSupport::ThreadSeconds();
                bare.world.Step(0.02f, 8, 3);
                const double end = TestSupport::ThreadSeconds();
                engineSeconds += middle - start;
                times.baseline += end - middle;
            }
            if (Physics2DModule::GetWorld()->GetContactCount() != bare.world.GetContactCount())
                state.SkipWithError("the engine's pile and the bare pile hold different contacts");
        }
        times.measured += engineSeconds;
        state.SetIterationTime(engineSeconds);
    }
    TestSupport::ReportAgainstBaseline(state, times, kStepsPerSample, 1e6, "fixed_update_us", "bare_step_us");
    state.SetItemsProcessed(state.iterations() * kStepsPerSample * count);
}
BENCHMARK(BM_FixedUpdateVsBareStep_Pile)->Arg(100)->Arg(500)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
