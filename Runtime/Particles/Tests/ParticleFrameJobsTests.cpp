// The frame's particle jobs on the job scheduler's worker threads: systems
// that test world collision finish before the frame's start returns, the
// others by the wait, and the results do not depend on the worker count.
// These tests start worker threads.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/TestSupport/FakeSegmentRaycast.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::ParticleSceneTest;
using particle_test::SystemSpec;
using particle_test::FrameDelta;
using ParticleFrameJobsTest = ParticleSceneTest;

// A system whose first step asks for far more particles than any allocator
// gives: its frame job logs the failed allocation.
SystemSpec AllocationFailingSpec()
{
    SystemSpec spec;
    spec.rate = 1e11F;
    spec.maxParticles = 1 << 30;
    return spec;
}

SystemSpec PlainEmittingSpec()
{
    SystemSpec spec;
    spec.rate = 50.0F;
    return spec;
}

TEST_F(ParticleFrameJobsTest, CollidingSystemsFinishBeforeTheStartReturnsAndTheOthersByTheWait)
{
    StartJobSchedulerWithWorkers(3);
    SystemSpec spec;
    spec.rate = 50.0F;
    spec.withRenderer = true;
    ParticleSystem& colliding = MakeSystem("Colliding", spec);
    ParticleSystem& plain = MakeSystem("Plain", spec);
    CollisionModule& collision = colliding.GetCollisionModule();
    collision.SetEnabled(true);
    collision.type = CollisionModule::kWorld;
    collision.quality = 0;
    colliding.Play();
    plain.Play();
    RunFrame(0.1F);
    ASSERT_GT(colliding.GetParticleCount(), 0u) << "a budget needs particles";

    const int countBefore = static_cast<int>(colliding.GetParticleCount());
    FrameDelta() = 0.1F;
    ParticleSystem::StartFrameUpdates();
    EXPECT_NEAR(colliding.GetPlayState().systemTime, 0.2F, 1e-5F) << "its job ended inside the start";
    EXPECT_EQ(colliding.GetPlayState().collisionBudget, countBefore) << "full quality tests every particle";
    ParticleSystem::WaitForFrameJobs();
    EXPECT_NEAR(plain.GetPlayState().systemTime, 0.2F, 1e-5F);
    EXPECT_EQ(plain.GetPlayState().collisionBudget, 0);
    ParticleSystem::FinishFrameUpdates();
}

// Holds the one worker from its making until released (or until it goes):
// frame jobs queued meanwhile wait behind it.
class HeldWorker
{
public:
    explicit HeldWorker(JobScheduler& scheduler) : m_Scheduler(scheduler), m_Group(scheduler.ReserveGroup(1))
    {
        m_Queued = m_Group >= 0 && scheduler.QueueJob(m_Group, &Hold, this, nullptr);
        while (m_Queued && !m_Entered.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldWorker() { Release(); }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;

    int Group() const { return m_Group; }
    bool Queued() const { return m_Queued; }
    void Release()
    {
        if (!m_Queued || m_Released.exchange(true))
            return;
        m_Scheduler.CompleteGroup(m_Group);
    }

private:
    static void* Hold(void* userData)
    {
        auto* held = static_cast<HeldWorker*>(userData);
        held->m_Entered.store(true);
        while (!held->m_Released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return nullptr;
    }

    JobScheduler& m_Scheduler;
    int m_Group;
    bool m_Queued = false;
    std::atomic<bool> m_Entered{false};
    std::atomic<bool> m_Released{false};
};

// Starts a frame of 0.1 s while `held` keeps the one worker: the frame's jobs
// stay queued behind it until it is released.
void StartFrameBehind(const HeldWorker& held)
{
    ASSERT_GE(held.Group(), 0);
    ASSERT_TRUE(held.Queued());
    FrameDelta() = 0.1F;
    ParticleSystem::StartFrameUpdates();
}

// What a late script may do while the frame's job of a system emitting from
// a shape mesh is still queued: change or let go of the mesh, or destroy the
// system's renderer, all of which the job reads. The job runs first.
TEST_F(ParticleFrameJobsTest, AMeshOrRendererTheQueuedFrameJobReadsWaitsForTheJobBeforeItChangesOrGoes)
{
    enum Action
    {
        kChangeMesh,
        kReleaseMesh,
        kDestroyRenderer,
    };
    const std::pair<const char*, Action> cases[] = {
        {"mesh changed", kChangeMesh}, {"mesh going", kReleaseMesh}, {"renderer destroyed", kDestroyRenderer}};
    for (const auto& [name, action] : cases)
    {
        SCOPED_TRACE(name);
        StartJobSchedulerWithWorkers(1);
        ASSERT_NE(AccessJobScheduler(), nullptr);
        Mesh& mesh = *static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f quad[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        mesh.SetVertices(quad, 4);
        const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
        ASSERT_TRUE(mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit));
        SystemSpec spec;
        spec.rate = 50.0F;
        spec.withRenderer = true;
        ParticleSystem& system = MakeSystem("OnMesh", spec);
        ShapeModule& shape = system.GetShapeModule();
        shape.SetEnabled(true);
        shape.type = ShapeModule::kMesh;
        shape.mesh = PPtr<Mesh>(&mesh);
        system.AwakeAfterLoad(kAwakeFromCode);
        ASSERT_EQ(shape.GetMeshTriangleCount(), 2u);
        ASSERT_NE(system.GetRenderer(), nullptr);
        system.Play();

        HeldWorker held(*AccessJobScheduler());
        ASSERT_NO_FATAL_FAILURE(StartFrameBehind(held));
        EXPECT_EQ(system.GetParticleCount(), 0u) << "the frame's job is still queued";
        if (action == kChangeMesh)
        {
            const Vector3f moved[] = {Vector3f(5, 0, 0), Vector3f(6, 0, 0), Vector3f(5, 1, 0), Vector3f(6, 1, 0)};
            mesh.SetVertices(moved, 4);
        }
        else if (action == kReleaseMesh)
        {
            // What the mesh tells its users as it goes.
            mesh.ReleaseResourcesBeforeDelete();
        }
        else
        {
            DestroyObjectImmediate(system.GetRenderer());
        }
        EXPECT_EQ(system.GetParticleCount(), 5u) << "the job ran first";
        held.Release();
        ParticleSystem::FinishFrameUpdates();
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectForTest(**it);
        m_Made.clear();
        DestroyObjectImmediate(&mesh);
        StopJobScheduler();
    }
}

// A late script copies a playing system (instantiates it) while the frame's
// job of that system is still queued: the copy's transfers re-validate the
// system's curves, which the job evaluates, so the job runs first.
TEST_F(ParticleFrameJobsTest, ACopyOfASystemTakenWhileItsFrameJobIsQueuedWaitsForTheJob)
{
    StartJobSchedulerWithWorkers(1);
    ASSERT_NE(AccessJobScheduler(), nullptr);
    SystemSpec spec;
    spec.rate = 50.0F;
    ParticleSystem& system = MakeSystem("Copied", spec);
    system.Play();

    HeldWorker held(*AccessJobScheduler());
    ASSERT_NO_FATAL_FAILURE(StartFrameBehind(held));
    ASSERT_EQ(system.GetParticleCount(), 0u) << "the frame's job is still queued";
    auto* copy = dynamic_cast<GameObject*>(CloneObject(&system.GetGameObject()));
    EXPECT_EQ(system.GetParticleCount(), 5u) << "the job ran before the copy";
    EXPECT_FALSE(ParticleSystem::HasFrameJobsPending());
    held.Release();
    ParticleSystem::FinishFrameUpdates();
    ASSERT_NE(copy, nullptr);
    auto* copied = dynamic_cast<ParticleSystem*>(copy->FindComponent(ParticleSystem::kClassID));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetSettings().randomSeed, 12345u);
    DeleteGameObjectForTest(*copy);
    StopJobScheduler();
}

// What a late script may do, without any wait, while the frame's job of a
// system on a shape mesh is still queued: move the mesh's box, destroy the
// mesh, or add a stretched renderer (which grows the component list). The
// job bounds its particles by the mesh and renderer as they were when the
// frame started; the next frame sees the change.
TEST_F(ParticleFrameJobsTest, AHeldFrameJobBoundsByTheMeshAndRendererAsTheFrameStarted)
{
    enum Action
    {
        kNothing,
        kMoveMeshBox,
        kDestroyMesh,
        kAddStretchedRenderer,
    };
    struct Bounds
    {
        Vector3f heldMin, heldMax, nextMin, nextMax;
    };
    const auto run = [this](Action action) {
        Bounds bounds{};
        StartJobSchedulerWithWorkers(1);
        EXPECT_NE(AccessJobScheduler(), nullptr);
        if (AccessJobScheduler() == nullptr)
            return bounds;
        Mesh& mesh = *static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        const InstanceID meshId = mesh.GetInstanceID();
        const Vector3f quad[] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(4, 4, 0)};
        mesh.SetVertices(quad, 4);
        const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
        EXPECT_TRUE(mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit));
        SystemSpec spec;
        spec.rate = 20.0F;
        spec.speed = 1.0F;
        ParticleSystem& system = MakeSystem("OnMesh", spec);
        ShapeModule& shape = system.GetShapeModule();
        shape.SetEnabled(true);
        shape.type = ShapeModule::kMesh;
        shape.mesh = PPtr<Mesh>(&mesh);
        system.AwakeAfterLoad(kAwakeFromCode);
        system.Play();
        RunFrame(0.1F);
        EXPECT_TRUE(system.CanSimulateProcedurally());
        EXPECT_GT(system.GetParticleCount(), 0u);

        JobScheduler& scheduler = *AccessJobScheduler();
        HeldWorker held(scheduler);
        EXPECT_GE(held.Group(), 0);
        EXPECT_TRUE(held.Queued());
        FrameDelta() = 0.1F;
        ParticleSystem::StartFrameUpdates();
        if (action == kMoveMeshBox)
        {
            mesh.SetBounds(AABB(Vector3f(50, 0, 0), Vector3f(1, 1, 1)));
        }
        else if (action == kDestroyMesh)
        {
            DestroyObjectImmediate(&mesh);
        }
        else if (action == kAddStretchedRenderer)
        {
            ParticleSystemRenderer& renderer = AddComponent<ParticleSystemRenderer>(system.GetGameObject());
            renderer.SetRenderMode(kParticleRenderStretched);
            renderer.SetLengthScale(100.0F);
        }
        held.Release();
        ParticleSystem::FinishFrameUpdates();
        bounds.heldMin = system.GetPlayState().boundsMin;
        bounds.heldMax = system.GetPlayState().boundsMax;
        RunFrame(0.1F);
        bounds.nextMin = system.GetPlayState().boundsMin;
        bounds.nextMax = system.GetPlayState().boundsMax;

        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectForTest(**it);
        m_Made.clear();
        DestroyObjectImmediate(FindLiveObject(meshId));
        StopJobScheduler();
        return bounds;
    };

    const Bounds untouched = run(kNothing);
    const std::pair<const char*, Action> cases[] = {
        {"mesh box moved", kMoveMeshBox},
        {"mesh destroyed", kDestroyMesh},
        {"stretched renderer added", kAddStretchedRenderer},
    };
    for (const auto& [name, action] : cases)
    {
        SCOPED_TRACE(name);
        const Bounds changed = run(action);
        EXPECT_EQ(changed.heldMin, untouched.heldMin);
        EXPECT_EQ(changed.heldMax, untouched.heldMax);
        EXPECT_FALSE(changed.nextMin == untouched.nextMin && changed.nextMax == untouched.nextMax)
            << "the next frame sees it";
    }
}

// The physics module as the frame job's system sees it: a settable gravity.
class FrameJobsGravityPhysics : public IPhysics
{
public:
    void ApplyCapsuleHeight(CapsuleCollider&, float) override {}
    Vector3f QueryGravity() override { return gravity; }
    Vector3f gravity = Vector3f(0, -10, 0);
};

// A late script sets the gravity while the frame's job is still queued: the
// job steps with the gravity of the frame's start, the next frame with the new.
TEST_F(ParticleFrameJobsTest, AGravitySetWhileTheFrameJobIsHeldReachesOnlyTheNextFrame)
{
    FrameJobsGravityPhysics physics;
    IPhysics::Set(&physics);
    StartJobSchedulerWithWorkers(1);
    ASSERT_NE(AccessJobScheduler(), nullptr);
    SystemSpec spec;
    spec.bursts = {{0.0F, 5}};
    ParticleSystem& system = MakeSystem("Falling", spec);
    system.GetInitialModule().gravityModifier = 1.0F;
    system.Play();
    RunFrame(0.1F);
    ASSERT_GT(system.GetParticleCount(), 0u);
    const float start = system.GetParticles().velocity[0].y;

    HeldWorker worker(*AccessJobScheduler());
    ASSERT_NO_FATAL_FAILURE(StartFrameBehind(worker));
    physics.gravity = Vector3f(0, 50, 0);
    worker.Release();
    ParticleSystem::FinishFrameUpdates();
    const float held = system.GetParticles().velocity[0].y;
    EXPECT_NEAR(held - start, -1.0F, 1e-4F) << "the held job fell by the frame's starting gravity";
    RunFrame(0.1F);
    EXPECT_NEAR(system.GetParticles().velocity[0].y - held, 5.0F, 1e-4F) << "the next frame rises";
    StopJobScheduler();
    IPhysics::Set(nullptr);
}

// How a system's frame job may meet the world, and whether its ray tests
// (if any) must end inside the frame's start, before scripts and physics run.
struct FrameJobCollisionCase
{
    const char* what;
    bool collisionEnabled;
    CollisionModule::Type type;
    int quality;
    float voxelSize;
    bool distanceEmission;
    float delta;
    bool testsTheWorld;
};

// A system holding no particles when the frame starts (so no ray budget),
// played and stepped once with the one worker held: a job left to overlap
// the frame is still queued when the start returns.
TEST_F(ParticleFrameJobsTest, AJobThatRayTestsTheWorldEndsInsideTheStartEvenWithoutABudget)
{
    const FrameJobCollisionCase cases[] = {
        {"full quality, new particles of a distance emission in the first step", true, CollisionModule::kWorld, 0, 0.5F, true, 0.02F,
         true},
        {"full quality, new particles in the later steps of a long frame", true, CollisionModule::kWorld, 0, 0.5F, false, 0.1F, true},
        {"below full quality", true, CollisionModule::kWorld, -1, 0.5F, false, 0.1F, true},
        {"cached quality with a voxel size the cache cannot use", true, CollisionModule::kWorld, 1, 0.0F, false, 0.1F, true},
        {"no collision", false, CollisionModule::kWorld, 0, 0.5F, false, 0.1F, false},
        {"planes", true, CollisionModule::kPlanes, 0, 0.5F, false, 0.1F, false},
        {"cached quality without a budget", true, CollisionModule::kWorld, 1, 0.5F, false, 0.1F, false},
    };
    FakeSegmentRaycast world;
    for (const FrameJobCollisionCase& row : cases)
    {
        SCOPED_TRACE(row.what);
        StartJobSchedulerWithWorkers(1);
        ASSERT_NE(AccessJobScheduler(), nullptr);
        SystemSpec spec;
        spec.rate = 50.0F;
        spec.moveWithTransform = false;
        ParticleSystem& system = MakeSystem("Sparks", spec);
        if (row.distanceEmission)
            system.GetEmissionModule().type = EmissionModule::kDistance;
        CollisionModule& collision = system.GetCollisionModule();
        collision.SetEnabled(row.collisionEnabled);
        collision.type = row.type;
        collision.quality = row.quality;
        collision.voxelSize = row.voxelSize;
        system.Play();
        if (row.distanceEmission)
        {
            // Still at first; then a move makes the frame's particles.
            RunFrame(0.02F);
            ASSERT_EQ(system.GetParticleCount(), 0u);
            TransformOf(system.GetGameObject()).SetLocalPosition(Vector3f(1, 0, 0));
        }
        ASSERT_EQ(system.GetParticleCount(), 0u) << "no particles, no budget";

        // The unusable voxel size is reported by the job.
        TestSupport::LogCapture log;
        world.ResetCounts();
        size_t testedInTheStart = 0;
        bool ranInTheStart = false;
        const float timeBefore = system.GetPlayState().systemTime;
        {
            HeldWorker held(*AccessJobScheduler());
            ASSERT_TRUE(held.Queued());
            FrameDelta() = row.delta;
            ParticleSystem::StartFrameUpdates();
            testedInTheStart = world.SegmentCount();
            ranInTheStart = system.GetPlayState().systemTime > timeBefore;
        }
        ParticleSystem::FinishFrameUpdates();
        EXPECT_GT(system.GetParticleCount(), 0u);
        if (row.testsTheWorld)
        {
            EXPECT_GT(world.SegmentCount(), 0u) << "the frame's new particles were ray-tested";
            EXPECT_TRUE(ranInTheStart);
            EXPECT_EQ(testedInTheStart, world.SegmentCount()) << "every ray test ended inside the start";
        }
        else
        {
            EXPECT_EQ(world.SegmentCount(), 0u);
            EXPECT_FALSE(ranInTheStart) << "the job overlaps the frame as before";
        }
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectForTest(**it);
        m_Made.clear();
        StopJobScheduler();
    }
}

// A frame job this thread runs may log (a store that cannot grow reports the
// failed allocation): the game's script handler of that message, which may
// destroy a system, runs only once the frame's jobs are no longer running.
// Without workers the jobs run as they are queued; with the one worker held,
// this thread runs them in the wait for the frame.
TEST_F(ParticleFrameJobsTest, AScriptLogHandlerOfAMessageFromAFrameJobRunsAfterTheJobs)
{
    const std::string fault = "Could not allocate memory";
    for (int workers : {0, 1})
    {
        SCOPED_TRACE(workers);
        StartJobSchedulerWithWorkers(workers);
        ASSERT_NE(AccessJobScheduler(), nullptr);
        ParticleSystem& failing = MakeSystem("Failing", AllocationFailingSpec());
        ParticleSystem& later = MakeSystem("Later", PlainEmittingSpec());
        failing.Play();
        later.Play();
        const DynamicArray<ParticleSystem*>& listed = ParticleSystem::GetActiveSystems();
        ASSERT_EQ(listed.Size(), 2u);
        ASSERT_EQ(listed[0], &failing) << "its job is queued first";
        const InstanceID laterId = later.GetInstanceID();
        bool laterStepped = false;
        {
            TestSupport::LogCapture log;
            TestSupport::LogReaction reaction(kLogKindError, fault, [&] {
                laterStepped = later.GetPlayState().systemTime > 0.0F;
                DestroyObjectImmediate(&later);
            });
            std::unique_ptr<HeldWorker> held;
            if (workers > 0)
            {
                held = std::make_unique<HeldWorker>(*AccessJobScheduler());
                ASSERT_TRUE(held->Queued());
            }
            RunFrame(0.1F);
            held.reset();
            EXPECT_TRUE(reaction.Ran());
            EXPECT_GE(log.CountContaining(fault), 1u);
        }
        EXPECT_TRUE(laterStepped) << "the handler ran while the other system's job was still to run";
        EXPECT_EQ(FindLiveObject(laterId), nullptr);
        EXPECT_EQ(failing.GetParticleCount(), 0u);
        EXPECT_FALSE(ParticleSystem::HasFrameJobsPending());
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectForTest(**it);
        m_Made.clear();
        StopJobScheduler();
    }
}

// The frame's jobs still queued when the class is cleaned up run in the
// clean-up, on this thread: the handler of what one logs runs after them.
TEST_F(ParticleFrameJobsTest, AScriptLogHandlerOfAMessageFromAFrameJobLeftAtTheCleanUpRunsAfterIt)
{
    StartJobSchedulerWithWorkers(1);
    ASSERT_NE(AccessJobScheduler(), nullptr);
    ParticleSystem& failing = MakeSystem("Failing", AllocationFailingSpec());
    ParticleSystem& later = MakeSystem("Later", PlainEmittingSpec());
    failing.Play();
    later.Play();
    const InstanceID laterId = later.GetInstanceID();
    bool laterStepped = false;
    {
        TestSupport::LogCapture log;
        TestSupport::LogReaction reaction(kLogKindError, "Could not allocate memory", [&] {
            laterStepped = later.GetPlayState().systemTime > 0.0F;
            DestroyObjectImmediate(&later);
        });
        HeldWorker held(*AccessJobScheduler());
        ASSERT_TRUE(held.Queued());
        FrameDelta() = 0.1F;
        ParticleSystem::StartFrameUpdates();
        EXPECT_FALSE(reaction.Ran()) << "the jobs wait behind the held worker";
        // The fixture's tear-down cleans up again, as the class callbacks
        // run once per test.
        ParticleSystem::CleanupClass();
        held.Release();
        EXPECT_TRUE(reaction.Ran());
        EXPECT_GE(log.CountContaining("Could not allocate memory"), 1u);
    }
    EXPECT_TRUE(laterStepped) << "the handler ran while the other system's job was still to run";
    EXPECT_EQ(FindLiveObject(laterId), nullptr);
    EXPECT_FALSE(ParticleSystem::HasFrameJobsPending());
}

// Positions, lifetimes, sizes and colours of every system, in order.
std::vector<float> Snapshot(const std::vector<ParticleSystem*>& systems)
{
    std::vector<float> values;
    for (ParticleSystem* system : systems)
    {
        const ParticleArrays& store = system->GetParticles();
        values.push_back(static_cast<float>(store.GetCount()));
        for (size_t i = 0; i < store.GetCount(); ++i)
        {
            values.insert(values.end(), {store.position[i].x, store.position[i].y, store.position[i].z, store.lifetime[i], store.size[i],
                                         static_cast<float>(store.color[i].GetUInt32())});
        }
    }
    return values;
}

class ParticleWorkerCountTest : public ParticleSceneTest
{
protected:
    std::vector<float> RunThirtyFramesOfTwentySystems()
    {
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 20; ++i)
        {
            SystemSpec spec;
            spec.rate = 5.0F + 7.0F * static_cast<float>(i);
            spec.speed = 0.5F * static_cast<float>(i % 4);
            spec.lifetime = 0.4F + 0.1F * static_cast<float>(i % 5);
            spec.looping = i % 3 != 0;
            spec.length = 1.0F;
            spec.bursts = {{0.0F, i}};
            spec.withRenderer = i % 2 == 0;
            spec.moveWithTransform = i % 4 != 1;
            spec.position = Vector3f(static_cast<float>(i), 0, 0);
            ParticleSystem& system = MakeSystem("System", spec);
            system.GetSettings().randomSeed = 1000u + static_cast<uint32_t>(i);
            system.GetShapeModule().SetEnabled(i % 2 == 1);
            system.GetShapeModule().Reseed(system.GetSettings());
            system.GetInitialModule().Reseed(system.GetSettings());
            system.Play();
            systems.push_back(&system);
        }
        for (int frame = 0; frame < 30; ++frame)
        {
            RunFrame(0.016F + 0.01F * static_cast<float>(frame % 4));
            for (int i = 0; i < 20; i += 5)
                TransformOf(systems[static_cast<size_t>(i)]->GetGameObject()).SetLocalPosition(Vector3f(static_cast<float>(i), 0.1F * static_cast<float>(frame), 0));
        }
        const std::vector<float> values = Snapshot(systems);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectForTest(**it);
        m_Made.clear();
        return values;
    }
};

TEST_F(ParticleWorkerCountTest, ThirtyFramesOfTwentySystemsGiveEqualStoresOnZeroAndThreeWorkers)
{
    StartJobSchedulerWithWorkers(0);
    const std::vector<float> alone = RunThirtyFramesOfTwentySystems();
    StopJobScheduler();
    StartJobSchedulerWithWorkers(3);
    ASSERT_EQ(AccessJobScheduler()->GetWorkerCount(), 3);
    const std::vector<float> threaded = RunThirtyFramesOfTwentySystems();
    EXPECT_GT(alone.size(), 100u);
    EXPECT_EQ(alone, threaded);
}
} // namespace
