/*
 * Times the physics kit and bare Bullet on matching scenes and prints one ratio per pair. Each
 * pair is two benchmark functions that take their positions, rays or moves from the same helper,
 * with the Bullet side set to the kit's friction, solver and sleep values where bodies are
 * stepped. The functions register themselves through the BENCHMARK lines, and main runs them and
 * finds their results by their full names. Those names include the iteration and repetition
 * settings, so a change to a registration must be made in main too.
 */
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <cmath>
#include <cstdlib>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/BareBulletWorld.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

// The kit against bare Bullet on the same scenes: 500 boxes dropped onto a
// ground box and stepped 600 times, 100 boxes so among 1,000 static boxes
// stepped 300 times, 10,000 closest-hit rays against 1,000
// static boxes, and 1,000 moves of a capsule controller among 200 static
// boxes (the kit's controller against Bullet's kinematic character
// controller), and the release of 2,500 resting bodies one by one. Each
// pair's ratio is printed after the run.

namespace
{
constexpr int kBodies = 500;
// With kDt this is 600 / 60 = 10 simulated seconds, enough for the pile to fall, collide and come
// to rest.
constexpr int kSteps = 600;
constexpr float kDt = 1.0F / 60.0F;
constexpr int kStaticBoxes = 1000;
constexpr int kRays = 10000;

Vector3f BodyPosition(int i) { return Vector3f((float)(i % 10) * 1.5F - 7.0F, 1.0F + (float)(i / 100) * 1.5F, (float)((i / 10) % 10) * 1.5F - 7.0F); }

void BM_StepBoxes_Kit(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Building and releasing the scene is inside the timed loop, and the Bullet version does
        // the same, so the two stay comparable.
        PhysicsKitTestScene kit;
        // Half a unit thick on each side of y = -0.5, which puts the ground's top at y = 0, the
        // level that the start heights count from.
        kit.Static(PhysicsKitTestScene::Box(Vector3f(50, 0.5F, 50)), Vector3f(0, -0.5F, 0));
        for (int i = 0; i < kBodies; ++i)
            kit.Dynamic(PhysicsKitTestScene::Box(Vector3f(0.5F, 0.5F, 0.5F)), BodyPosition(i));
        for (int s = 0; s < kSteps; ++s)
        {
            kit.scene->Simulate(kDt);
            // Each Simulate is finished by a blocking fetch before the next one starts, so the
            // full cost of every step is in the time.
            kit.scene->FetchResults(true);
        }
        benchmark::DoNotOptimize(kit.scene->GetActorCount());
    }
}
// One pass of 600 steps per repetition, seven repetitions. This makes the reported name end in
// /iterations:1/repeats:7, the text main searches for.
BENCHMARK(BM_StepBoxes_Kit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

void BM_StepBoxes_BareBullet(benchmark::State& state)
{
    for (auto _ : state)
    {
        // This is a global of Bullet, not a property of the world, so the value stays in force for
        // whatever runs later in the process.
        gDeactivationTime = 0.4F; // the kit's wake time, so both scenes fall asleep alike
        // The world keeps pointers to these four, so they are declared before it and destroyed
        // after it.
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        BareBulletWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81F, 0));
        // The kit brings only awake bodies' bounds up to date each tick;
        // Bullet's default also refreshes every sleeping body's.
        world.setForceUpdateAllAabbs(false);
        // The kit's solver settings: a body's default 4 iterations, the SDK's
        // skin width as allowed penetration and its bounce threshold.
        world.getSolverInfo().m_numIterations = 4;
        // Bullet's own defaults would let boxes settle and bounce differently, and the two sides
        // would then be solving different piles.
        world.getSolverInfo().m_linearSlop = 0.025F;
        world.getSolverInfo().m_restitutionVelocityThreshold = 2.0F;
        btBoxShape groundShape(btVector3(50, 0.5F, 50));
        btCollisionObject ground;
        // The kit's default material: friction 0.5 for the pair (Bullet multiplies the two).
        const float friction = 0.70710678F;
        // 0.70710678 is the square root of 0.5, so ground and box together give 0.70710678 *
        // 0.70710678 = 0.5.
        ground.setFriction(friction);
        ground.setCollisionShape(&groundShape);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(0, -0.5F, 0));
        ground.setWorldTransform(t);
        world.addCollisionObject(&ground);
        // Asleep, as Bullet puts a static rigid body and the kit its static shapes.
        ground.setActivationState(ISLAND_SLEEPING);
        btBoxShape boxShape(btVector3(0.5F, 0.5F, 0.5F));
        btVector3 inertia;
        // One shape and one inertia serve all the boxes. A dynamic body needs the inertia: left at
        // zero, Bullet treats its rotation as locked. For a unit cube of mass 1 it is 1/6 about
        // each axis.
        boxShape.calculateLocalInertia(1.0F, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < kBodies; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, &boxShape, inertia);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            Vector3f p = BodyPosition(i);
            // Only the origin changes from box to box; the rotation is still the identity set for
            // the ground.
            t.setOrigin(btVector3(p.x, p.y, p.z));
            bodies.back()->setWorldTransform(t);
            bodies.back()->setSleepingThresholds(0.15F, 0.14F);
            bodies.back()->setFriction(friction);
            world.addRigidBody(bodies.back().get());
        }
        for (int s = 0; s < kSteps; ++s)
            world.stepSimulation(kDt, 0);
        // The bodies and the ground are declared after the world and so are destroyed before it.
        // They have to be taken out first, or the world would be left with pointers to dead
        // objects.
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        world.removeCollisionObject(&ground);
        benchmark::DoNotOptimize(world.getNumCollisionObjects());
    }
}
BENCHMARK(BM_StepBoxes_BareBullet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// 100 boxes dropped onto a ground box beside 1,000 static boxes placed
// once (the touch controls' trigger boxes stand so), stepped 300 times;
// only the steps are timed.
constexpr int kFewBodies = 100;
// These boxes only stand there. The case shows what static objects cost a step when nothing
// touches them.
constexpr int kStandingBoxes = 1000;
constexpr int kStandingSteps = 300;

// A wall of 40 columns and 25 rows at z = 30, with x from 20 to 98 and y from 0 to 48. The falling
// boxes start within x and z = -7 to 6.5, well away from it.
Vector3f StandingBoxPosition(int i) { return Vector3f((float)(i % 40) * 2.0F + 20.0F, (float)(i / 40) * 2.0F, 30.0F); }

void BM_StepAmongStaticBoxes_Kit(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // Held by pointer so that the scene can be destroyed by reset while the timer is paused; a
        // plain local would live until the end of the loop body, after the timer is running again.
        auto kit = std::make_unique<PhysicsKitTestScene>();
        kit->Static(PhysicsKitTestScene::Box(Vector3f(50, 0.5F, 50)), Vector3f(0, -0.5F, 0));
        for (int i = 0; i < kStandingBoxes; ++i)
            kit->Static(PhysicsKitTestScene::Box(Vector3f(0.5F, 0.5F, 0.5F)), StandingBoxPosition(i));
        // The first 100 positions are just the lowest layer, so these boxes drop 0.5 and do not
        // stack.
        for (int i = 0; i < kFewBodies; ++i)
            kit->Dynamic(PhysicsKitTestScene::Box(Vector3f(0.5F, 0.5F, 0.5F)), BodyPosition(i));
        state.ResumeTiming();
        for (int s = 0; s < kStandingSteps; ++s)
        {
            kit->scene->Simulate(kDt);
            kit->scene->FetchResults(true);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(kit->scene->GetActorCount());
        kit.reset();
        // The timer has to be running when the loop body ends, because the next pass begins by
        // pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StepAmongStaticBoxes_Kit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// Bullet's world for the bare side, made and released outside the timing,
// with the kit's settings (as in BM_StepBoxes_BareBullet).
struct BareWorld
{
    // The kit's default material: friction 0.5 for the pair (Bullet multiplies the two).
    static constexpr float kFriction = 0.70710678F;

    // The order of the members matters. Each one takes the address of those above it, and they are
    // destroyed from the bottom up, so the shapes and objects go before the world does. Since the
    // world points into this struct, it must stay at one address, which is why the benchmarks
    // create it with make_unique.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    BareBulletWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(50, 0.5F, 50)};
    btBoxShape boxShape{btVector3(0.5F, 0.5F, 0.5F)};
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BareWorld()
    {
        // Set again for every world because it is a Bullet global.
        gDeactivationTime = 0.4F;
        world.setGravity(btVector3(0, -9.81F, 0));
        // Only awake bodies' bounds each tick, as the kit.
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_numIterations = 4;
        world.getSolverInfo().m_linearSlop = 0.025F;
        world.getSolverInfo().m_restitutionVelocityThreshold = 2.0F;
    }
    ~BareWorld()
    {
        // Runs before the members are destroyed, while the world and its objects are all alive. A
        // body already taken out of the world must also be gone from this list, as in the release
        // benchmark.
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        for (auto& o : statics)
            world.removeCollisionObject(o.get());
    }

    // Asleep, as Bullet puts a static rigid body and the kit its static shapes.
    void AddStatic(btCollisionShape* shape, const Vector3f& p)
    {
        // A plain btCollisionObject is static by default, so it needs no mass or inertia. The
        // shape is not owned here and must outlive the object; the callers pass shapes from this
        // same struct.
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape);
        object->setFriction(kFriction);
        object->setWorldTransform(At(p));
        world.addCollisionObject(object.get());
        object->setActivationState(ISLAND_SLEEPING);
        // Moving the pointer into the list does not move the object, so the address given to the
        // world stays valid.
        statics.push_back(std::move(object));
    }
    // A box of mass 1 with the kit's sleep thresholds.
    void AddBox(const Vector3f& p)
    {
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0F, inertia);
        // There is no motion state, so the body's own transform is the only place its position is
        // kept and is set directly below.
        btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, &boxShape, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setWorldTransform(At(p));
        bodies.back()->setSleepingThresholds(0.15F, 0.14F);
        bodies.back()->setFriction(kFriction);
        world.addRigidBody(bodies.back().get());
    }
    static btTransform At(const Vector3f& p)
    {
        btTransform t;
        // A default btTransform is not initialized, so the rotation has to be set before use.
        t.setIdentity();
        t.setOrigin(btVector3(p.x, p.y, p.z));
        return t;
    }
};

void BM_StepAmongStaticBoxes_BareBullet(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bare = std::make_unique<BareWorld>();
        bare->AddStatic(&bare->groundShape, Vector3f(0, -0.5F, 0));
        for (int i = 0; i < kStandingBoxes; ++i)
            bare->AddStatic(&bare->boxShape, StandingBoxPosition(i));
        for (int i = 0; i < kFewBodies; ++i)
            bare->AddBox(BodyPosition(i));
        state.ResumeTiming();
        // With 0 as the second argument Bullet takes the whole kDt as one step instead of
        // splitting time into fixed substeps, matching one Simulate call of the kit.
        for (int s = 0; s < kStandingSteps; ++s)
            bare->world.stepSimulation(kDt, 0);
        state.PauseTiming();
        benchmark::DoNotOptimize(bare->world.getNumCollisionObjects());
        bare.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StepAmongStaticBoxes_BareBullet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// 2,500 boxes resting side by side in two layers on a ground box, every pair reporting
// its touches (as a scene whose scripts ask for collision messages), then
// released one by one; only the releases are timed.
constexpr int kRestingBodies = 2500;
constexpr int kRestingColumns = 50;
// Two simulated seconds, well over the 0.4 seconds of rest after which Bullet lets a body sleep.
constexpr int kSettleSteps = 120;

Vector3f RestingBodyPosition(int i)
{
    // Two layers of 1250 boxes, each 50 columns by 25 rows. Box 1301 is in layer 1, cell 51, so x
    // = 1 - 27 = -26, y = 1.5 and z = 1 - 13 = -12. The spacing equals the box width, so
    // neighbours touch from the start. kRestingBodies must stay even, or the last index would fall
    // into a third layer.
    const int layer = i / (kRestingBodies / 2);
    const int cell = i % (kRestingBodies / 2);
    return Vector3f((float)(cell % kRestingColumns) * 1.0F - 27.0F, 0.5F + (float)layer * 1.0F, (float)(cell / kRestingColumns) * 1.0F - 13.0F);
}

class IgnoredContacts final : public PhysicsKitContactReport
{
public:
    // The value is handed to DoNotOptimize so that the call still has something to do. The cost of
    // delivering reports is part of what is wanted; their content is not.
    void OnContactNotify(const PhysicsKitContactPair&, uint32_t events) override { benchmark::DoNotOptimize(events); }
};

void BM_ReleaseRestingBodies_Kit(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto kit = std::make_unique<PhysicsKitTestScene>();
        IgnoredContacts contacts;
        // The flags and the receiver are in place before the bodies are added, so the touches
        // formed while settling are reporting ones.
        kit->scene->SetContactReport(&contacts);
        kit->scene->SetActorGroupPairFlags(0, 0, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch);
        kit->Static(PhysicsKitTestScene::Box(Vector3f(50, 0.5F, 50)), Vector3f(0, -0.5F, 0));
        std::vector<PhysicsKitActor*> bodies;
        for (int i = 0; i < kRestingBodies; ++i)
            bodies.push_back(kit->Dynamic(PhysicsKitTestScene::Box(Vector3f(0.5F, 0.5F, 0.5F)), RestingBodyPosition(i)));
        kit->Step(kDt, kSettleSteps);
        state.ResumeTiming();
        // Goes from index 0 up, so the lower layer goes first. There is no step between releases,
        // so nothing falls and each release meets the contacts that settling left behind.
        for (PhysicsKitActor* body : bodies)
            kit->scene->ReleaseActor(*body);
        state.PauseTiming();
        benchmark::DoNotOptimize(kit->scene->GetActorCount());
        // Releases the scene while contacts still exists. At the end of the loop body contacts
        // would be destroyed first, as it was declared after kit.
        kit.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReleaseRestingBodies_Kit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

void BM_ReleaseRestingBodies_BareBullet(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bare = std::make_unique<BareWorld>();
        bare->AddStatic(&bare->groundShape, Vector3f(0, -0.5F, 0));
        for (int i = 0; i < kRestingBodies; ++i)
            bare->AddBox(RestingBodyPosition(i));
        for (int s = 0; s < kSettleSteps; ++s)
            bare->world.stepSimulation(kDt, 0);
        state.ResumeTiming();
        // Times the removal from the world only; the body objects themselves are freed after the
        // pause.
        for (auto& body : bare->bodies)
            bare->world.removeRigidBody(body.get());
        state.PauseTiming();
        // Empties the list because these bodies have already left the world, and the destructor of
        // BareWorld removes every body still listed.
        bare->bodies.clear();
        benchmark::DoNotOptimize(bare->world.getNumCollisionObjects());
        bare.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReleaseRestingBodies_BareBullet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

struct RayScene
{
    RayScene()
    {
        // A fixed seed gives the same scene on every run, so results from different runs can be
        // compared.
        std::mt19937 random(4321);
        std::uniform_real_distribution<float> place(-100.0F, 100.0F), size(0.5F, 3.0F), unit(-1.0F, 1.0F);
        for (int i = 0; i < kStaticBoxes; ++i)
        {
            boxes.push_back({Vector3f(place(random), place(random), place(random)), Vector3f(size(random), size(random), size(random))});
        }
        for (int i = 0; i < kRays; ++i)
        {
            Vector3f d(unit(random), unit(random), unit(random));
            // Directions are scaled to length 1, so that distances along a ray are in world units.
            // A vector shorter than 0.001 is replaced by the x axis, as dividing by a length near
            // zero would give a useless direction.
            float length = Magnitude(d);
            if (length < 1e-3F)
                d = Vector3f(1, 0, 0), length = 1.0F;
            rays.push_back(PhysicsKitRay{Vector3f(place(random), place(random), place(random)), d / length});
        }
    }
    std::vector<std::pair<Vector3f, Vector3f>> boxes; // centre, half extents
    std::vector<PhysicsKitRay> rays;
};

const RayScene& Rays()
{
    // Built once, on the first call, and shared by both sides. Both benchmarks call it while
    // setting up, so the building is not timed.
    static RayScene scene;
    return scene;
}

// Long enough to cross the whole scene. Boxes reach at most 103 from the centre on each axis, and
// the diagonal of that cube is 206 * 1.732, about 357.
constexpr float kRayLength = 400.0F;

void BM_ClosestRays_Kit(benchmark::State& state)
{
    PhysicsKitTestScene kit;
    for (const auto& b : Rays().boxes)
        kit.Static(PhysicsKitTestScene::Box(b.second), b.first);
    int hits = 0;
    for (auto _ : state)
    {
        for (const PhysicsKitRay& ray : Rays().rays)
        {
            PhysicsKitRaycastHit hit;
            // The call returns null on a miss. Counting the hits uses the result, so the casts
            // cannot be dropped as dead code.
            hits += kit.scene->RaycastClosestShape(ray, kKitAllShapes, hit, 0xFFFFFFFFU, kRayLength, 0xFFFFFFFFU) != nullptr;
        }
    }
    // Hits per pass over all rays. The number of passes is chosen by the benchmark library and may
    // differ between the sides, so a plain total could not be compared; equal averages show that
    // both sides found the same amount.
    state.counters["hits"] = (double)hits / (double)state.iterations();
}
BENCHMARK(BM_ClosestRays_Kit)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ClosestRays_BareBullet(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    // A collision world is enough here: nothing moves, so there is no solver and no stepping.
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const auto& b : Rays().boxes)
    {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.second.x, b.second.y, b.second.z)));
        objects.push_back(std::make_unique<btCollisionObject>());
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(b.first.x, b.first.y, b.first.z));
        objects.back()->setWorldTransform(t);
        objects.back()->setCollisionShape(shapes.back().get());
        world.addCollisionObject(objects.back().get());
    }
    // Brings the bounds in the broadphase up to date before the first ray, since the rays find
    // their candidates through them.
    world.updateAabbs();
    int hits = 0;
    for (auto _ : state)
    {
        for (const PhysicsKitRay& ray : Rays().rays)
        {
            btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            // Bullet takes two end points instead of an origin and a length, so the end is
            // computed for each ray as part of the timed work.
            btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * kRayLength;
            // A new callback for each ray, because it remembers the closest hit so far and an old
            // one would cut the next ray short.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            hits += callback.hasHit();
        }
    }
    state.counters["hits"] = (double)hits / (double)state.iterations();
    // The objects are destroyed before the world, so they are taken out of it first.
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
}
BENCHMARK(BM_ClosestRays_BareBullet)->Unit(benchmark::kMillisecond)->Repetitions(5);
}

namespace
{
constexpr int kControllerBoxes = 200;
constexpr int kControllerMoves = 1000;

// 200 boxes of 1 to 2 units scattered over a 40 by 40 floor, the same for both sides.
struct ControllerBox
{
    Vector3f centre, halfExtents;
};
std::vector<ControllerBox> ControllerBoxes()
{
    // Seeded afresh on each call, so both sides get the same boxes.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-20.0F, 20.0F), size(0.5F, 1.0F);
    std::vector<ControllerBox> boxes;
    // Counts accepted boxes, not attempts, so the skipped ones are replaced and there are always
    // 200.
    while ((int)boxes.size() < kControllerBoxes)
    {
        const Vector3f half(size(random), size(random), size(random));
        // The centre is as high as half the box, so each box stands on the floor at y = 0. That is
        // why the size is drawn first.
        const Vector3f centre(place(random), half.y, place(random));
        // The start stays clear.
        if (std::fabs(centre.x) < 2.5F && std::fabs(centre.z) < 2.5F)
            continue;
        boxes.push_back({centre, half});
    }
    return boxes;
}

// Move i: 0.1 along a slowly turning direction, with a little gravity.
Vector3f ControllerMove(int i)
{
    // A full turn takes 2 * pi / 0.013, about 483 moves, so 1000 moves make roughly two turns.
    // Unhindered, the path is a circle of radius 0.1 / 0.013, about 7.7, which stays on the floor
    // and passes among the boxes.
    const float heading = (float)i * 0.013F;
    return Vector3f(0.1F * std::cos(heading), -0.05F, 0.1F * std::sin(heading));
}

void BM_ControllerMoves_Kit(benchmark::State& state)
{
    const std::vector<ControllerBox> boxes = ControllerBoxes();
    for (auto _ : state)
    {
        state.PauseTiming();
        PhysicsKitTestScene kit;
        kit.Static(PhysicsKitTestScene::Box(Vector3f(50, 0.5F, 50)), Vector3f(0, -0.5F, 0));
        for (const ControllerBox& b : boxes)
            kit.Static(PhysicsKitTestScene::Box(b.halfExtents), b.centre);
        // The allocator is handed to the manager and so is declared before it and kept until the
        // manager has been released.
        MallocKitAllocator allocator;
        PhysicsKitControllerManager* manager = CreatePhysicsKitControllerManager(allocator);
        PhysicsKitCapsuleControllerDesc desc;
        desc.radius = 0.3F;
        desc.height = 1.4F;
        desc.skinWidth = 0.08F;
        desc.stepOffset = 0.3F;
        // Half the height plus radius and skin is 0.7 + 0.3 + 0.08 = 1.08, so the capsule starts
        // 0.01 above the floor. The first small move down closes that gap.
        desc.position[1] = 1.09;
        PhysicsKitController* controller = manager->CreateController(*kit.scene, desc);
        // The scene's first query builds what queries share; both sides start warm.
        controller->Move(Vector3f(0, -0.01F, 0), 0xFFFFFFFFu, 0.0F, 1.0F);
        state.ResumeTiming();
        int sideHits = 0;
        for (int i = 0; i < kControllerMoves; ++i)
            sideHits += (controller->Move(ControllerMove(i), 0xFFFFFFFFu, 0.0F, 1.0F) & kKitControllerCollisionSides) != 0 ? 1 : 0;
        // The walk meets boxes: the moves are not all in the open.
        state.counters["moves into boxes"] = sideHits;
        state.PauseTiming();
        // Released while the scene still exists, since the controller was created in it.
        ReleasePhysicsKitControllerManager(manager);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ControllerMoves_Kit)->Unit(benchmark::kMillisecond)->Repetitions(7);

void BM_ControllerMoves_BulletKinematicCharacter(benchmark::State& state)
{
    const std::vector<ControllerBox> boxes = ControllerBoxes();
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btGhostPairCallback ghostPairs;
        // Must be set before the ghost is added. Without it Bullet does not keep the ghost's list
        // of overlapping objects, and the character would not find the boxes.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        std::vector<std::unique_ptr<btBoxShape>> shapes;
        std::vector<std::unique_ptr<btCollisionObject>> objects;
        auto addBox = [&](const Vector3f& centre, const Vector3f& half) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(shapes.back().get());
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(centre.x, centre.y, centre.z));
            objects.back()->setWorldTransform(t);
            // The boxes are in the static group with a mask that leaves that group out, so no
            // pairs form between box and box or box and floor.
            world.addCollisionObject(objects.back().get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        };
        addBox(Vector3f(0, -0.5F, 0), Vector3f(50, 0.5F, 50));
        for (const ControllerBox& b : boxes)
            addBox(b.centre, b.halfExtents);
        // The kit's capsule with its skin: radius 0.38, 1.4 between the sphere centres.
        btCapsuleShape capsule(0.38F, 1.4F);
        btPairCachingGhostObject ghost;
        btTransform start;
        start.setIdentity();
        // The same start height as the kit's controller, which also leaves 0.01 below the capsule.
        start.setOrigin(btVector3(0, 1.09F, 0));
        ghost.setWorldTransform(start);
        ghost.setCollisionShape(&capsule);
        ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        world.addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        btKinematicCharacterController controller(&ghost, &capsule, 0.3F, btVector3(0, 1, 0));
        controller.setMaxSlope(btRadians(45.0F));
        // Falls 0.05 in the first move of a fall, as the kit's moves ask.
        const float dt = 1.0F / 60.0F;
        // With dt = 1/60 this is -0.05 * 3600 = -180. One step from rest gives a speed of 180 / 60
        // = 3, and 3 / 60 = 0.05 of fall.
        controller.setGravity(btVector3(0, -0.05F / (dt * dt), 0));
        // One step before the timing, as the counterpart of the kit's warm-up move.
        broadphase.calculateOverlappingPairs(&dispatcher);
        controller.preStep(&world);
        controller.playerStep(&world, dt);
        state.ResumeTiming();
        for (int i = 0; i < kControllerMoves; ++i)
        {
            const Vector3f m = ControllerMove(i);
            // Bullet takes this as the displacement for one step, not as a speed, so the values go
            // in unchanged. The downward part is left out because gravity supplies it.
            controller.setWalkDirection(btVector3(m.x, 0, m.z));
            // What a world step does for the controller: the ghost's pairs, then its action.
            broadphase.calculateOverlappingPairs(&dispatcher);
            // The order is fixed: the pairs must be current before the character looks for
            // obstacles, and preStep takes the position from the ghost before playerStep moves it.
            controller.preStep(&world);
            controller.playerStep(&world, dt);
        }
        benchmark::DoNotOptimize(ghost.getWorldTransform().getOrigin().x());
        state.PauseTiming();
        // The ghost and the boxes are destroyed before the world, so all of them leave it here.
        world.removeCollisionObject(&ghost);
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
        state.ResumeTiming();
    }
}
// No fixed iteration count here, so the reported name ends in /repeats:7 alone, unlike the
// stepping benchmarks.
BENCHMARK(BM_ControllerMoves_BulletKinematicCharacter)->Unit(benchmark::kMillisecond)->Repetitions(7);
}

int main(int argc, char** argv)
{
    // Repetitions of the kit and of bare Bullet alternate, so that neither gets the machine's quieter moments.
    std::vector<char*> arguments(argv, argv + argc);
    // The argument list keeps a pointer into this string, so it must live until the run has ended.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleave.data());
    // Each entry is a label, the kit's result and Bullet's result. The names must match the
    // registrations above exactly, including the iterations and repeats parts.
    return TestSupport::RunBenchmarksWithRatios((int)arguments.size(), arguments.data(),
        {{"kit step / bare Bullet step", "BM_StepBoxes_Kit/iterations:1/repeats:7", "BM_StepBoxes_BareBullet/iterations:1/repeats:7"},
         {"kit step among 1,000 static boxes / bare Bullet step", "BM_StepAmongStaticBoxes_Kit/iterations:1/repeats:7",
          "BM_StepAmongStaticBoxes_BareBullet/iterations:1/repeats:7"},
         {"kit release of 2,500 resting bodies / bare Bullet removal", "BM_ReleaseRestingBodies_Kit/iterations:1/repeats:7",
          "BM_ReleaseRestingBodies_BareBullet/iterations:1/repeats:7"},
         {"kit closest rays / bare Bullet rayTest", "BM_ClosestRays_Kit/repeats:5", "BM_ClosestRays_BareBullet/repeats:5"},
         {"kit controller moves / Bullet kinematic character moves", "BM_ControllerMoves_Kit/repeats:7",
          "BM_ControllerMoves_BulletKinematicCharacter/repeats:7"}});
}
