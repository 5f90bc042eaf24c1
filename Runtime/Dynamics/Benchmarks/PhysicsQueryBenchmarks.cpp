// Scene queries: the script call Physics.Raycast against 1,000 box colliders
// beside bare Bullet's rayTest over the same boxes, and 1,000 short segments
// through IRaycast's batch beside 1,000 closest-hit queries of the same
// segments.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include <limits>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Dynamics/Benchmarks/PhysicsBenchmarkEngine.h"
#include "Runtime/Dynamics/PhysicsQueries.h"

namespace
{
constexpr int kBoxes = 1000;
constexpr int kRaysPerPass = 100;
constexpr int kSegments = 1000;

// A grid of 40 columns and 25 rows, 2 units apart: box 85 is in column 5, row 2, at (10, 4, 10).
// Unit boxes leave gaps one unit wide and have their front faces at z = 9.5.
Vector3f BoxPlace(int i)
{
    return Vector3f(static_cast<float>(i % 40) * 2.0F, static_cast<float>(i / 40) * 2.0F, 10.0F);
}

// Camera rays through the grid, half of them between boxes.
Vector3f RayOrigin(int i)
{
    // An even index aims at a box centre, an odd one is shifted by 1 into the middle of a gap. Ray
    // 4 starts at x = 56, y = 24 and meets a box; ray 3 starts at x = 43, between the boxes at 42
    // and 44. The pattern repeats only after 200 rays, so the 100 of a pass all differ.
    return Vector3f(static_cast<float>((i * 7) % 40) * 2.0F + static_cast<float>(i % 2) * 1.0F,
                    static_cast<float>((i * 3) % 25) * 2.0F, -5.0F);
}

// Short segments in a corner of the grid, as particles near a few boxes make.
RaycastSegment ShortSegment(int i)
{
    const float x = static_cast<float>(i % 20) * 0.4F;
    const float y = static_cast<float>((i / 20) % 10) * 0.4F;
    // Starts lie at z = 9.0 to 9.2 and ends 0.8 further on, so every segment crosses the front
    // plane at 9.5, but only those in line with a box hit. Segment 5 runs from (2, 0, 9.2) to
    // (2.05, 0, 10) and enters box 1; segment 7, at x = 2.8, passes beside it.
    const Vector3f start(x, y, 9.0F + static_cast<float>(i % 3) * 0.1F);
    return RaycastSegment{i, start, start + Vector3f(0.05F, 0.0F, 0.8F)};
}

// The 1,000 box colliders, in the main scene for one benchmark run.
struct Boxes
{
    Boxes()
    {
        PhysicsBenchmark::StartEngineOnce();
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject* gameObject = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->ResetToDefaults();
            Object* transform = CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            transform->ResetToDefaults();
            gameObject->AddComponentInternal(static_cast<Transform*>(transform));
            gameObject->Activate();
            // The object is put in its place before the collider is added, so the collider is
            // attached where it will stay.
            gameObject->GetTransform()->SetPosition(BoxPlace(i));
            Object* box = CreateObjectOfClass(BoxCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            box->ResetToDefaults();
            gameObject->AddComponentInternal(static_cast<BoxCollider*>(box));
            objects.Add(*gameObject);
        }
    }
    PhysicsBenchmark::SceneObjects objects;
};

// The call is looked up by name, so this signature has to agree with the function registered under
// that name.
typedef bool RaycastCall(Vector3f*, Vector3f*, ScriptRaycastHit*, float, int32_t);

void BM_ScriptRaycast1000_Engine(benchmark::State& state)
{
    const Boxes boxes;
    // Needs the engine started, which the Boxes constructor has done, since that start-up
    // registers the physics calls. Resolving outside the loop keeps the lookup out of the timing.
    auto* raycast = ResolveTypedInternalCall<RaycastCall>("OrvelEngine.Physics::INTERNAL_CALL_Internal_Raycast");
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRaysPerPass; ++i)
        {
            Vector3f origin = RayOrigin(i);
            Vector3f direction(0, 0, 1);
            ScriptRaycastHit hit;
            // The distance is unlimited, and -1 as the mask has all 32 bits set, so no layer is
            // left out.
            hits += raycast(&origin, &direction, &hit, std::numeric_limits<float>::infinity(), -1) ? 1 : 0;
        }
    }
    // With unit boxes, both raycast benchmarks should report 50 hits per pass, one for each even
    // ray. A difference between them means the two scenes no longer match.
    state.counters["hits_per_pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptRaycast1000_Engine)->Unit(benchmark::kMicrosecond)->Repetitions(7);

void BM_Raycast1000_BareBullet(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape shape(btVector3(0.5F, 0.5F, 0.5F));
    // The world keeps raw pointers to these objects. The vector is declared after the world and so
    // destroyed before it, which is why each object is removed from the world at the end.
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < kBoxes; ++i)
    {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&shape);
        btTransform t;
        t.setIdentity();
        const Vector3f p = BoxPlace(i);
        t.setOrigin(btVector3(p.x, p.y, p.z));
        object->setWorldTransform(t);
        world.addCollisionObject(object.get());
        objects.push_back(std::move(object));
    }
    world.updateAabbs();
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRaysPerPass; ++i)
        {
            const Vector3f o = RayOrigin(i);
            const btVector3 from(o.x, o.y, o.z);
            // Bullet's tree walk needs a ray within float range: one well past the boxes.
            const btVector3 to(o.x, o.y, 1000.0F);
            // A new callback for each ray: it remembers the closest hit so far, and a reused one
            // would carry the last ray's hit into the next.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
    }
    state.counters["hits_per_pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}
BENCHMARK(BM_Raycast1000_BareBullet)->Unit(benchmark::kMicrosecond)->Repetitions(7);

void BM_IntersectSegments1000(benchmark::State& state)
{
    const Boxes boxes;
    std::vector<RaycastSegment> segments;
    for (int i = 0; i < kSegments; ++i)
        segments.push_back(ShortSegment(i));
    // One slot for each segment, allocated before timing starts and overwritten by later passes.
    std::vector<SegmentHit> hits(kSegments);
    int found = 0;
    for (auto _ : state)
        found += IRaycast::Get()->IntersectSegments(segments, hits, ~0u, false);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_IntersectSegments1000)->Unit(benchmark::kMicrosecond)->Repetitions(7);

void BM_ClosestHits1000(benchmark::State& state)
{
    const Boxes boxes;
    int found = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kSegments; ++i)
        {
            const RaycastSegment segment = ShortSegment(i);
            const Vector3f delta = segment.end - segment.start;
            // Never zero, as every segment is about 0.802 long, so the division below is sound.
            // Building the segment and its unit direction is part of the time measured here,
            // whereas the batch gets its segments ready-made.
            const float length = Magnitude(delta);
            RaycastHitRecord hit;
            found += RaycastClosest(segment.start, delta / length, length, ~0u, hit) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ClosestHits1000)->Unit(benchmark::kMicrosecond)->Repetitions(7);
} // namespace
