#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Physics2D/Benchmarks/BenchmarkEngine.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"

// The manager's segment cast against the library's bare cast with a counting
// callback, over the same world and segment; and the fixed step of a pile
// with 50 kinematic sensors the tracker follows against the same pile
// without them. Ratios are printed by the module's benchmark main.

namespace
{
struct Scene
{
    ~Scene()
    {
        for (GameObject* gameObject : objects)
            DestroyGameObjectHierarchyImmediate(*gameObject);
    }
    GameObject& Add(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, {"Transform"});
        gameObject.GetTransform()->SetPosition(position);
        objects.push_back(&gameObject);
        return gameObject;
    }
    BoxCollider2D& AddBox(const char* name, const Vector3f& position)
    {
        return *static_cast<BoxCollider2D*>(AddComponent(Add(name, position), BoxCollider2D::kClassID, nullptr, nullptr));
    }
    std::vector<GameObject*> objects;
};

// 200 static boxes in five rows, the segment through the 40 of the first.
struct RowOfBoxes : Scene
{
    RowOfBoxes()
    {
        StartBenchmarkEngine();
        for (int i = 0; i < 200; ++i)
            AddBox("Box", Vector3f(static_cast<float>(i) * 2.0f, static_cast<float>(i % 5), 0.0f));
    }
};
const Vector2f kFrom(-1.0f, 0.0f);
const Vector2f kTo(399.0f, 0.0f);

class CountingCallback : public b2RayCastCallback
{
public:
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float) override
    {
        ++count;
        return 1.0f;
    }
    int count = 0;
};

void BM_ManagerRaycast(benchmark::State& state)
{
    RowOfBoxes scene;
    std::vector<RaycastHit2D> hits;
    for (auto _ : state)
    {
        hits.clear();
        benchmark::DoNotOptimize(Physics2DModule::GetManager()->Raycast(kFrom, kTo, -1, hits, -INFINITY, INFINITY));
    }
}
BENCHMARK(BM_ManagerRaycast);

void BM_BareRayCast(benchmark::State& state)
{
    RowOfBoxes scene;
    for (auto _ : state)
    {
        CountingCallback callback;
        Physics2DModule::GetWorld()->RayCast(&callback, b2Vec2(kFrom.x, kFrom.y), b2Vec2(kTo.x, kTo.y));
        benchmark::DoNotOptimize(callback.count);
    }
}
BENCHMARK(BM_BareRayCast);

// 500 awake boxes on an edge ground, static boxes on a shelf, and
// optionally 50 kinematic sensors sliding along the shelf through them.
void BM_FixedUpdate_KinematicSensors(benchmark::State& state)
{
    StartBenchmarkEngine();
    Scene scene;
    GameObject& ground = scene.Add("Ground", Vector3f(0, 0, 0));
    const Vector2f line[2] = {{-60.0f, 0.0f}, {60.0f, 0.0f}};
    static_cast<EdgeCollider2D*>(AddComponent(ground, EdgeCollider2D::kClassID, nullptr, nullptr))->SetPoints(line, 2);
    for (int i = 0; i < 500; ++i)
    {
        GameObject& box = scene.Add("Box", Vector3f(-59.0f + static_cast<float>(i % 40) * 1.5f, 0.6f + static_cast<float>(i / 40) * 1.1f, 0));
        static_cast<Rigidbody2D*>(AddComponent(box, Rigidbody2D::kClassID, nullptr, nullptr))->SetSleepingMode(Rigidbody2D::kNeverSleep);
        AddComponent(box, BoxCollider2D::kClassID, nullptr, nullptr);
    }
    for (int i = 0; i < 50; ++i)
        scene.AddBox("Shelf", Vector3f(static_cast<float>(i) * 2.0f, 100.0f, 0.0f));
    if (state.range(0) != 0)
    {
        for (int i = 0; i < 50; ++i)
        {
            GameObject& sensor = scene.Add("Sensor", Vector3f(static_cast<float>(i) * 2.0f, 100.5f, 0.0f));
            Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(sensor, Rigidbody2D::kClassID, nullptr, nullptr));
            body->SetIsKinematic(true);
            body->SetSleepingMode(Rigidbody2D::kNeverSleep);
            body->GetBody()->SetLinearVelocity(b2Vec2(i % 2 == 0 ? 1.0f : -1.0f, 0.0f));
            static_cast<BoxCollider2D*>(AddComponent(sensor, BoxCollider2D::kClassID, nullptr, nullptr))->SetIsTrigger(true);
        }
    }
    for (auto _ : state)
        Physics2DModule::GetManager()->FixedUpdate();
}
BENCHMARK(BM_FixedUpdate_KinematicSensors)->Arg(0)->Arg(1);
} // namespace
