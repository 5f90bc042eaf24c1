/*
 * Times how long it takes to move a thousand places by one frame in three ways: Transforms
 * carrying trigger boxes, Transforms alone, and bare Bullet objects. All three take their
 * positions from Place(), so they differ only in what a move sets off. The engine benchmarks share
 * one start-up and one main scene, and SceneObjects empties it again when each function ends.
 * main() runs the registered benchmarks and hands the reporter pairs of names to compare,
 * including benchmarks defined outside this file.
 */
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Benchmarks/PhysicsBenchmarkEngine.h"

// The touch UI kit's pattern: 1,000 static trigger boxes moved by their
// Transforms every frame, against bare Bullet moving as many static
// collision objects with setWorldTransform and updateSingleAabb.

namespace
{
constexpr int kBoxes = 1000;

Vector3f Place(int i, int frame)
{
    // Box 85 in frame 8 is at x = 10 + 0.01, y = 4, z = 0.06. The x offset differs between any two
    // consecutive frames, so no move repeats the position before it. Offsets stay below 0.1 and
    // repeat every 35 frames, so boxes 2 units apart never meet however long the run.
    return Vector3f((float)(i % 40) * 2.0F + (float)(frame % 7) * 0.01F, (float)(i / 40) * 2.0F, (float)(frame % 5) * 0.02F);
}

using PhysicsBenchmark::StartEngineOnce;

template<class T>
T& Create()
{
    // The cast below is unchecked and relies on T::kClassID naming T itself. The caller gets a
    // plain reference and must see to the object's destruction, here by adding the game object to
    // a SceneObjects.
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}

void BM_MoveStaticTriggers_Engine(benchmark::State& state)
{
    StartEngineOnce();
    if (!PhysicsBenchmark::MainSceneIsEmpty(state))
        return;
    std::vector<Transform*> transforms;
    PhysicsBenchmark::SceneObjects objects;
    for (int i = 0; i < kBoxes; ++i)
    {
        GameObject& gameObject = Create<GameObject>();
        Transform& transform = Create<Transform>();
        gameObject.AddComponentInternal(&transform);
        gameObject.Activate();
        transform.SetPosition(Place(i, 0));
        BoxCollider& box = Create<BoxCollider>();
        // Set before the collider is attached, so it joins the object as a trigger instead of
        // being changed afterwards. No Rigidbody is added, which keeps the box static.
        box.SetIsTrigger(true);
        gameObject.AddComponentInternal(&box);
        transforms.push_back(&transform);
        objects.Add(gameObject);
    }
    // The boxes were placed for frame 0, so starting at 1 makes the first timed pass a real move.
    int frame = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < kBoxes; ++i)
            transforms[i]->SetPosition(Place(i, frame));
        ++frame;
    }
    benchmark::DoNotOptimize(GetMainPhysicsScene()->GetStaticShapeCount());
}
BENCHMARK(BM_MoveStaticTriggers_Engine)->Unit(benchmark::kMicrosecond)->Repetitions(7);

// The same Transform moves without colliders: the engine's share of the cost.
void BM_MoveTransformsOnly_Engine(benchmark::State& state)
{
    StartEngineOnce();
    std::vector<Transform*> transforms;
    PhysicsBenchmark::SceneObjects objects;
    for (int i = 0; i < kBoxes; ++i)
    {
        GameObject& gameObject = Create<GameObject>();
        Transform& transform = Create<Transform>();
        gameObject.AddComponentInternal(&transform);
        gameObject.Activate();
        transforms.push_back(&transform);
        objects.Add(gameObject);
    }
    int frame = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < kBoxes; ++i)
            transforms[i]->SetPosition(Place(i, frame));
        ++frame;
    }
}
BENCHMARK(BM_MoveTransformsOnly_Engine)->Unit(benchmark::kMicrosecond)->Repetitions(7);

void BM_MoveStaticTriggers_BareBullet(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape shape(btVector3(0.5F, 0.5F, 0.5F));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < kBoxes; ++i)
    {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&shape);
        // Static and without contact response is Bullet's counterpart of a static trigger:
        // overlaps can be found, but nothing is pushed.
        object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        const Vector3f p = Place(i, 0);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(p.x, p.y, p.z));
        object->setWorldTransform(t);
        world.addCollisionObject(object.get());
        objects.push_back(std::move(object));
    }
    int frame = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < kBoxes; ++i)
        {
            const Vector3f p = Place(i, frame);
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(p.x, p.y, p.z));
            // This only stores the pose. The broadphase keeps the old bounds until
            // updateSingleAabb() refreshes them, so both calls are needed for a complete move.
            objects[i]->setWorldTransform(t);
            world.updateSingleAabb(objects[i].get());
        }
        ++frame;
    }
    // The world holds raw pointers, and the vector that owns the objects is destroyed before it,
    // so they are taken out first.
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}
BENCHMARK(BM_MoveStaticTriggers_BareBullet)->Unit(benchmark::kMicrosecond)->Repetitions(7);
} // namespace

int main(int argc, char** argv)
{
    // The copy makes room for one more flag. The vector stores a pointer into `interleave`, so
    // that string must stay alive and unchanged until the run is over. Interleaving mixes the
    // repetitions of different benchmarks, so a slow spell of the machine does not fall on one
    // side of a ratio alone.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleave.data());
    // In each entry the label is followed by the measured benchmark and then the one it is divided
    // by. The names must match the registered ones with their suffixes: Repetitions(7) yields
    // "/repeats:7", and Iterations(3) adds "/iterations:3" before it. Changing a registration
    // means changing its name here too.
    return TestSupport::RunBenchmarksWithRatios((int)arguments.size(), arguments.data(),
        {{"1,000 static triggers moved by Transforms / bare Bullet", "BM_MoveStaticTriggers_Engine/repeats:7",
          "BM_MoveStaticTriggers_BareBullet/repeats:7"},
         {"1,000 Transforms moved without colliders / bare Bullet", "BM_MoveTransformsOnly_Engine/repeats:7",
          "BM_MoveStaticTriggers_BareBullet/repeats:7"},
         {"Physics.Raycast script call against 1,000 colliders / bare Bullet rayTest", "BM_ScriptRaycast1000_Engine/repeats:7",
          "BM_Raycast1000_BareBullet/repeats:7"},
         {"1,000 short segments through IntersectSegments / 1,000 closest-hit queries", "BM_IntersectSegments1000/repeats:7",
          "BM_ClosestHits1000/repeats:7"},
         {"Fixed step of 500 bodies with write-back, reports and interpolation / bare Bullet", "BM_FixedStep500_Engine/iterations:3/repeats:5",
          "BM_FixedStep500_BareBullet/iterations:3/repeats:5"},
         {"2,000 particles over a static floor: quality 1 with a budget of 200 / quality 0", "BM_ParticleRain2000_Quality1Budget200/repeats:7",
          "BM_ParticleRain2000_Quality0/repeats:7"}});
}
