#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/BareBulletWorld.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Dynamics/Benchmarks/PhysicsBenchmarkEngine.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

// 500 balls dropped in a grid onto a ground box and stepped 200 fixed steps:
// the engine's fixed step (simulate, write-back, reports, interpolation)
// against bare Bullet stepping the same scene.

namespace
{
constexpr int kBalls = 500;
constexpr int kSteps = 200;
constexpr float kStep = 0.02F;

Vector3f BallStart(int i)
{
    return Vector3f(static_cast<float>(i % 20) * 1.5F - 14.0F, 1.0F + static_cast<float>(i / 100) * 1.2F,
                    static_cast<float>((i / 20) % 5) * 1.5F - 3.0F);
}

template<class T>
T& Create()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}

GameObject& MakeObject(const Vector3f& position)
{
    GameObject& gameObject = Create<GameObject>();
    Transform& transform = Create<Transform>();
    gameObject.AddComponentInternal(&transform);
    gameObject.Activate();
    transform.SetPosition(position);
    return gameObject;
}

void BM_FixedStep500_Engine(benchmark::State& state)
{
    PhysicsBenchmark::StartEngineOnce();
    if (!PhysicsBenchmark::MainSceneIsEmpty(state))
        return;
    FakeTimeManager clock;
    clock.SetFixedDeltaTime(kStep);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> objects;
        GameObject& ground = MakeObject(Vector3f(0, 0, 0));
        BoxCollider& box = Create<BoxCollider>();
        ground.AddComponentInternal(&box);
        box.SetSize(Vector3f(40, 1, 40));
        objects.push_back(&ground);
        for (int i = 0; i < kBalls; ++i)
        {
            GameObject& ball = MakeObject(BallStart(i));
            ball.AddComponentInternal(&Create<SphereCollider>());
            Rigidbody& body = Create<Rigidbody>();
            ball.AddComponentInternal(&body);
            body.SetInterpolation(1);
            // Start and end of touches are reported for every ball.
            body.GetActor()->SetGroup(1);
            objects.push_back(&ball);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            clock.SetFixedTime(clock.GetFixedTime() + kStep);
            CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
            clock.SetTime(clock.GetFixedTime() + kStep * 0.5);
            CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
        }
        state.PauseTiming();
        for (GameObject* gameObject : objects)
            DestroyObjectImmediate(gameObject);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FixedStep500_Engine)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_FixedStep500_BareBullet(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // The kit's sleep settings, so both scenes fall asleep alike; the
        // global is also the kit's once the engine ran, set it either way.
        gDeactivationTime = 0.4F;
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        BareBulletWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81F, 0));
        // The kit brings only awake bodies' bounds up to date each tick;
        // Bullet's default also refreshes every sleeping body's.
        world.setForceUpdateAllAabbs(false);
        // The engine's solver settings: the physics manager's 6 iterations,
        // its skin width as allowed penetration and its bounce threshold.
        world.getSolverInfo().m_numIterations = 6;
        world.getSolverInfo().m_linearSlop = 0.01F;
        world.getSolverInfo().m_restitutionVelocityThreshold = 2.0F;
        // The default material's friction 0.6 for the pair (Bullet multiplies the two).
        const float friction = 0.77459667F;
        btBoxShape groundShape(btVector3(20, 0.5F, 20));
        btRigidBody ground(0.0F, nullptr, &groundShape);
        ground.setFriction(friction);
        world.addRigidBody(&ground);
        btSphereShape ballShape(0.5F);
        btVector3 inertia;
        ballShape.calculateLocalInertia(1.0F, inertia);
        std::vector<std::unique_ptr<btRigidBody>> balls;
        for (int i = 0; i < kBalls; ++i)
        {
            auto ball = std::make_unique<btRigidBody>(1.0F, nullptr, &ballShape, inertia);
            btTransform start;
            start.setIdentity();
            const Vector3f p = BallStart(i);
            start.setOrigin(btVector3(p.x, p.y, p.z));
            ball->setWorldTransform(start);
            ball->setDamping(0.0F, 0.05F);
            ball->setSleepingThresholds(0.15F, 0.14F);
            ball->setFriction(friction);
            world.addRigidBody(ball.get());
            balls.push_back(std::move(ball));
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            world.stepSimulation(kStep, 0, kStep);
        state.PauseTiming();
        benchmark::DoNotOptimize(balls.front()->getWorldTransform().getOrigin().y());
        for (auto& ball : balls)
            world.removeRigidBody(ball.get());
        world.removeRigidBody(&ground);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FixedStep500_BareBullet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
} // namespace
