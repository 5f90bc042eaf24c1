// Particles bouncing off planes and off the world through the frame
// pipeline the player runs: planes given by Transforms, the world through
// IRaycast (an analytic stand-in here; the physics module's own tests run
// the same module over Bullet), the budget, the cache and the messages.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/TestSupport/FakeSegmentRaycast.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::ParticleSceneTest;
using particle_test::SystemSpec;

// Notes "OnParticleCollision" with the name of the argument's game object.
class ParticleCollisionProbe : public Component
{
    ORVEL_OBJECT_CLASS(ParticleCollisionProbe, Component, 228)
public:
    ParticleCollisionProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // The class becomes known to the object system through these callbacks, which the fixture adds
    // before its scene is used.
    static void RegisterClass() { RegisterObjectClass<ParticleCollisionProbe>(&ProduceObject<ParticleCollisionProbe>, false); }
    static void InitializeClass()
    {
        // The registered argument class has to match the type that Heard takes out of the message
        // data.
        RegisterMessageHandler(kClassID, kOnParticleCollision, &Heard, GameObject::kClassID);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }
    // One log for all probes, so the order of messages between different objects can be compared.
    // It outlives a test and must be cleared for the next one.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> s_Log;
        return s_Log;
    }

private:
    // An entry reads receiver first: "Sparks <- Body" means Sparks was told about Body. A message
    // without an object is noted as "null" instead of being dereferenced.
    static void Heard(Object* receiver, int, MessageData& data)
    {
        auto* self = static_cast<ParticleCollisionProbe*>(receiver);
        const GameObject* other = data.GetPointer<GameObject>();
        Log().push_back(self->GetGameObject().GetName() + std::string(" <- ") + (other != nullptr ? other->GetName() : "null"));
    }
};

// Global because the budget query is a plain function without an argument to carry state. Tests
// set it before the frame they measure.
int s_Budget = 0;
int Budget()
{
    return s_Budget;
}

class ParticleCollisionTest : public ParticleSceneTest
{
protected:
    // The base fixture's classes are added first, then the probe, which derives from Component.
    void RegisterExtraClassCallbacks() override
    {
        ParticleSceneTest::RegisterExtraClassCallbacks();
        ParticleCollisionProbe::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        ParticleCollisionProbe::Log().clear();
        s_Budget = 0;
        // Installed with a budget of 0; a test that needs rays to be shared out raises s_Budget
        // itself.
        ParticleSystem::SetRaycastBudgetQuery(&Budget);
    }
    void TearDown() override
    {
        // The query is taken out before the base fixture tears the scene down, so no later test
        // inherits it.
        ParticleSystem::SetRaycastBudgetQuery(nullptr);
        ParticleSceneTest::TearDown();
    }

    // A system holding `count` resting particles with a long life, no
    // gravity and no further emission, collision on.
    ParticleSystem& MakeColliding(int count, CollisionModule::Type type, float lifetime = 10.0F)
    {
        SystemSpec spec;
        spec.lifetime = lifetime;
        spec.bursts = {{0.0F, count}};
        ParticleSystem& system = MakeSystem("Sparks", spec);
        system.Play();
        // This frame emits the burst, and collision is switched on only afterwards, so the
        // particles exist before the caller places them.
        RunFrame(0.02F);
        EXPECT_EQ(system.GetParticleCount(), static_cast<size_t>(count));
        CollisionModule& collision = system.GetCollisionModule();
        collision.SetEnabled(true);
        collision.type = type;
        return system;
    }
    // Overwrites the particle store directly, in the system's own space: with the system at (10,
    // 2, 0), a position of (0, 0.1, 0) is (10, 2.1, 0) in the world.
    static void Place(ParticleSystem& system, size_t i, const Vector3f& position, const Vector3f& velocity)
    {
        system.GetParticles().position[i] = position;
        system.GetParticles().velocity[i] = velocity;
    }
    // A plane through `position` facing its up axis.
    Transform& MakePlane(const char* name, const Vector3f& position)
    {
        GameObject& plane = MakePlainObject(name, nullptr);
        TransformOf(plane).SetLocalPosition(position);
        return TransformOf(plane);
    }
};

// Each row builds its own system and floor and checks one collision step against hand-computed
// velocity, lifetime and position.
TEST_F(ParticleCollisionTest, APlaneReflectsTheStepAndTheVelocityWithBounceDampingAndEnergyLoss)
{
    struct Row
    {
        const char* what;
        float bounce, dampen, energyLoss;
        Vector3f velocity;
        Vector3f expectedVelocity;
        // Seconds taken off the remaining life: an energy loss of 0.25 on a start lifetime of 4 s
        // costs 1 s.
        float lifetimeLost;
    };
    const Row rows[] = {
        {"full bounce", 1.0F, 0.0F, 0.0F, {0, -10, 0}, {0, 10, 0}, 0.0F},
        {"no bounce slides", 0.0F, 0.0F, 0.0F, {3, -10, 0}, {3, 0, 0}, 0.0F},
        {"half the speed kept", 1.0F, 0.5F, 0.0F, {0, -10, 0}, {0, 5, 0}, 0.0F},
        {"a quarter of a 4 s life lost", 1.0F, 0.0F, 0.25F, {0, -10, 0}, {0, 10, 0}, 1.0F},
    };
    for (const Row& row : rows)
    {
        ParticleSystem& system = MakeColliding(1, CollisionModule::kPlanes, 4.0F);
        CollisionModule& collision = system.GetCollisionModule();
        collision.planes[0] = &MakePlane("Floor", Vector3f(0, 0, 0));
        collision.bounce = row.bounce;
        collision.dampen = row.dampen;
        collision.energyLossOnCollision = row.energyLoss;
        Place(system, 0, Vector3f(0, 0.1F, 0), row.velocity);
        // Read after the burst frame, so the expected difference is this frame's 0.02 s plus the
        // collision's share.
        const float lifeBefore = system.GetParticles().lifetime[0];
        RunFrame(0.02F);
        ASSERT_EQ(system.GetParticleCount(), 1u) << row.what;
        const ParticleArrays& store = system.GetParticles();
        EXPECT_NEAR(store.velocity[0].x, row.expectedVelocity.x, 1e-4F) << row.what;
        EXPECT_NEAR(store.velocity[0].y, row.expectedVelocity.y, 1e-4F) << row.what;
        EXPECT_NEAR(store.lifetime[0], lifeBefore - 0.02F - row.lifetimeLost, 1e-4F) << row.what;
        // Stepped to y = -0.1; contact 0.01 above the plane, then what is left of the step reflected.
        const float expectedY = 0.01F + 0.11F * (1.0F - row.dampen) * row.bounce;
        // The step overshoots the contact by 0.01 + 0.1 = 0.11, and that part is sent back scaled:
        // a full bounce ends at 0.12, half the speed at 0.065, no bounce at 0.01.
        EXPECT_NEAR(store.position[0].y, expectedY, 1e-4F) << row.what;
        // Sideways motion passes through the collision unchanged: 3 * 0.02 = 0.06 in the sliding
        // row, 0 in the others.
        EXPECT_NEAR(store.position[0].x, 3.0F * 0.02F * (row.velocity.x != 0.0F ? 1.0F : 0.0F), 1e-4F) << row.what;
    }
}

// Two kill rules in turn on one system: first the minimum speed, then the lifetime lost per
// collision.
TEST_F(ParticleCollisionTest, EnergyLossKillsAParticleWithLessThanItsShareLeftAndTheKillSpeedKeepsExactlyItsSpeed)
{
    ParticleSystem& system = MakeColliding(3, CollisionModule::kPlanes, 4.0F);
    CollisionModule& collision = system.GetCollisionModule();
    collision.planes[0] = &MakePlane("Floor", Vector3f(0, 0, 0));
    collision.minKillSpeed = 2.0F;
    // All three reach the floor within the step, the slowest moving from 0.02 to -0.018, so speed
    // alone decides which one dies.
    Place(system, 0, Vector3f(0, 0.02F, 0), Vector3f(0, -2.0F, 0));
    Place(system, 1, Vector3f(5, 0.02F, 0), Vector3f(0, -1.9F, 0));
    Place(system, 2, Vector3f(9, 0.02F, 0), Vector3f(0, -3.0F, 0));
    RunFrame(0.02F);
    ASSERT_EQ(system.GetParticleCount(), 2u) << "only the particle slower than 2 dies";
    EXPECT_NEAR(system.GetParticles().velocity[0].y, 2.0F, 1e-5F) << "exactly the kill speed survives";
    // Removing slot 1 moves the last particle into it, so x = 9 is now found there. Indices held
    // across a frame may therefore mean another particle.
    EXPECT_NEAR(system.GetParticles().position[1].x, 9.0F, 1e-5F) << "the last particle took the dead one's slot";

    // The speed rule is turned off so that a death in the second half can come from the energy
    // loss alone.
    collision.minKillSpeed = 0.0F;
    collision.energyLossOnCollision = 0.25F;
    Place(system, 0, Vector3f(0, 0.02F, 0), Vector3f(0, -2.0F, 0));
    Place(system, 1, Vector3f(9, 0.02F, 0), Vector3f(0, -3.0F, 0));
    // The loss is a share of the 4 s start lifetime, not of what is left: 1 s. After the 0.02 s
    // step the first has 1.03 s and keeps 0.03, while the second has 0.99 s and dies.
    system.GetParticles().lifetime[0] = 1.05F;
    system.GetParticles().lifetime[1] = 1.01F;
    RunFrame(0.02F);
    ASSERT_EQ(system.GetParticleCount(), 1u) << "less than one second left at the collision dies";
    EXPECT_NEAR(system.GetParticles().lifetime[0], 1.05F - 0.02F - 1.0F, 1e-5F);
}

// Covers how plane slots become the list used in an update, and which plane acts when a particle
// is close to two.
TEST_F(ParticleCollisionTest, PlanesOfDestroyedTransformsAreLeftOutAndTheFirstNearPlaneWins)
{
    ParticleSystem& system = MakeColliding(1, CollisionModule::kPlanes);
    CollisionModule& collision = system.GetCollisionModule();
    GameObject& doomed = MakeGameObject("Doomed", true);
    collision.planes[0] = &TransformOf(doomed);
    Transform& wall = MakePlane("Wall", Vector3f(0, 0, 0));
    // A quarter turn about z: its up axis is +x.
    wall.SetLocalRotation(Quaternionf(0.0F, 0.0F, -0.70710678F, 0.70710678F));
    collision.planes[1] = &wall;
    // Slot 2 stays unset and slot 0 loses its Transform below, so two of the four slots touched or
    // passed over give a plane.
    collision.planes[3] = &MakePlane("Floor", Vector3f(0, 0, 0));
    DeleteGameObjectForTest(doomed);

    ParticleSystemPlayState& state = system.GetPlayState();
    // PreUpdate and FinishUpdate are called by hand because the plane list exists only between
    // them; after a whole frame it would already be empty.
    system.PreUpdate(0.02F);
    ASSERT_EQ(state.collisionPlanes.Size(), 2u) << "the destroyed slot leaves no gap";
    EXPECT_NEAR(state.collisionPlanes[0].m_Normal.x, 1.0F, 1e-5F);
    EXPECT_NEAR(state.collisionPlanes[1].m_Normal.y, 1.0F, 1e-5F);
    system.FinishUpdate();
    EXPECT_TRUE(state.collisionPlanes.Empty()) << "the list lives for one update";

    // Near both the wall (x = 0) and the floor: the wall, first in slot order, bounces it.
    Place(system, 0, Vector3f(0.005F, 0.005F, 0), Vector3f(-1, -1, 0));
    RunFrame(0.02F);
    // Only the wall acts in this step. Had the floor been chosen, the velocity would be (-1, 1)
    // instead of (1, -1).
    EXPECT_NEAR(system.GetParticles().velocity[0].x, 1.0F, 1e-4F);
    EXPECT_NEAR(system.GetParticles().velocity[0].y, -1.0F, 1e-4F);
}

// The probe is in place and messages are on, so the silence can only come from the collision type.
TEST_F(ParticleCollisionTest, PlaneHitsMakeNoEventsAndNoMessages)
{
    ParticleSystem& system = MakeColliding(1, CollisionModule::kPlanes);
    AddComponent<ParticleCollisionProbe>(system.GetGameObject());
    CollisionModule& collision = system.GetCollisionModule();
    collision.planes[0] = &MakePlane("Floor", Vector3f(0, 0, 0));
    collision.collisionMessages = true;
    Place(system, 0, Vector3f(0, 0.1F, 0), Vector3f(0, -10, 0));
    RunFrame(0.02F);
    // Shows that a collision did take place; without it, the empty event list and log below would
    // prove nothing.
    EXPECT_GT(system.GetParticles().velocity[0].y, 0.0F) << "it bounced";
    EXPECT_TRUE(system.GetParticles().CollectedEvents().Empty());
    EXPECT_TRUE(ParticleCollisionProbe::Log().empty());
}

// Follows the ray budget over five frames at quality 1: which particles are sent to the physics,
// and what happens to those that are not.
TEST_F(ParticleCollisionTest, TheBudgetWindowMovesByTheWholeBudgetAndTheRestIsAnsweredFromTheCache)
{
    FakeSegmentRaycast world;
    world.AddPlane(Vector3f(0, 1, 0), 0.0F, 0, 0);
    // 250 particles against 100 rays need three windows, the last of them only partly filled.
    s_Budget = 100;
    ParticleSystem& system = MakeColliding(250, CollisionModule::kWorld);
    system.GetCollisionModule().quality = 1;
    // Every particle crosses the floor in the next step at the same spot.
    for (size_t i = 0; i < 250; ++i)
        Place(system, i, Vector3f(0.1F, 0.1F, 0.1F), Vector3f(0, -10, 0));
    // Leaves just the next frame in the record, so exactly one batch is expected.
    world.ResetCounts();
    RunFrame(0.02F);
    std::vector<FakeSegmentRaycast::Batch> batches = world.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].segments, 100u);
    // The user value carries the particle's index, which lets a test see where a window starts.
    EXPECT_EQ(batches[0].firstUserValue, 0);
    EXPECT_TRUE(batches[0].staticOnly) << "the cache assumes a static world";
    size_t bounced = 0;
    for (size_t i = 0; i < system.GetParticleCount(); ++i)
        bounced += system.GetParticles().velocity[i].y > 0.0F ? 1 : 0;
    // The cache can answer for the other 150 because all particles share one path; spread out,
    // they would not be covered by the first 100 tests.
    EXPECT_EQ(bounced, 250u) << "150 of them from the cache the tested 100 filled";
    EXPECT_GT(system.GetCollisionModule().GetCache().Size(), 0u);

    // Far above the floor now: only the windows matter.
    for (size_t i = 0; i < 250; ++i)
        Place(system, i, Vector3f(0, 50, 0), Vector3f(0, 1, 0));
    // The start moves on by 100 even when fewer are tested. The window at 200 holds only the last
    // 50, and the next begins at 0 again instead of spending the other 50 there.
    const int expectedStarts[] = {100, 200, 0, 100};
    const size_t expectedSizes[] = {100, 50, 100, 100};
    for (int frame = 0; frame < 4; ++frame)
    {
        world.ResetCounts();
        RunFrame(0.02F);
        batches = world.Batches();
        ASSERT_EQ(batches.size(), 1u) << frame;
        EXPECT_EQ(batches[0].firstUserValue, expectedStarts[frame]) << frame;
        EXPECT_EQ(batches[0].segments, expectedSizes[frame]) << frame;
    }

    // Full quality tests everything itself and leaves the cache as it is.
    const size_t cached = system.GetCollisionModule().GetCache().Size();
    // The system keeps its filled cache through this change, so a write at full quality would be
    // visible in its size.
    system.GetCollisionModule().quality = 0;
    // Placed at x = 3.1, away from the spot the cache was filled at, so a stored result would add
    // an entry and not just refresh one.
    for (size_t i = 0; i < 250; ++i)
        Place(system, i, Vector3f(3.1F, 0.1F, 0.1F), Vector3f(0, -10, 0));
    RunFrame(0.02F);
    EXPECT_EQ(system.GetCollisionModule().GetCache().Size(), cached);
    EXPECT_GT(system.GetParticles().velocity[0].y, 0.0F);
}

// The world has no surfaces: the fake records a query even when nothing is hit, and here only the
// asking matters.
TEST_F(ParticleCollisionTest, LowQualityTestsTheWorldInOneFrameOutOfFiveAndFullQualityEveryParticleEveryStep)
{
    FakeSegmentRaycast world;
    // Far more than the 40 particles need, so a frame without a query is due to the quality
    // setting and not to a spent budget.
    s_Budget = 1000;
    ParticleSystem& system = MakeColliding(40, CollisionModule::kWorld);
    CollisionModule& collision = system.GetCollisionModule();
    collision.quality = 2;
    int framesTesting = 0;
    for (int frame = 0; frame < 20; ++frame)
    {
        world.ResetCounts();
        RunFrame(0.02F);
        framesTesting += world.Batches().empty() ? 0 : 1;
    }
    // 20 frames at one in five make 4, whichever frame of the five is the testing one.
    EXPECT_EQ(framesTesting, 4);

    collision.quality = 0;
    world.ResetCounts();
    // A frame this long is split into steps, and each step sends its own batch.
    RunFrame(0.06F);
    const std::vector<FakeSegmentRaycast::Batch> batches = world.Batches();
    ASSERT_EQ(batches.size(), 2u) << "two steps of 0.03 s";
    for (const FakeSegmentRaycast::Batch& batch : batches)
    {
        EXPECT_EQ(batch.segments, 40u);
        EXPECT_FALSE(batch.staticOnly) << "without the cache moving bodies count too";
    }
}

// No fake caster is created here, unlike in the other world tests, so the module has to cope with
// having nobody to ask.
TEST_F(ParticleCollisionTest, WithoutPhysicsNothingCollidesAndNoBudgetIsUsed)
{
    s_Budget = 100;
    ParticleSystem& system = MakeColliding(250, CollisionModule::kWorld);
    system.GetCollisionModule().quality = 1;
    for (size_t i = 0; i < 250; ++i)
        Place(system, i, Vector3f(0, 0.1F, 0), Vector3f(0, -10, 0));
    RunFrame(0.02F);
    // The cursor and budget must stand still too; otherwise a frame without physics would shift
    // the window of the next one.
    EXPECT_EQ(system.GetPlayState().collisionBudget, 100) << "nothing spent";
    EXPECT_EQ(system.GetPlayState().collisionCursor, 0u);
    EXPECT_LT(system.GetParticles().velocity[0].y, 0.0F);
    EXPECT_EQ(system.GetCollisionModule().GetCache().Size(), 0u);
}

// The floor is at world height 2 and the system is moved to (10, 2, 0), so the floor lies at y = 0
// in the system's own space.
TEST_F(ParticleCollisionTest, ALocalSpaceSystemTestsTheWorldInWorldSpaceAndReportsWorldEvents)
{
    FakeSegmentRaycast world;
    // A floor at world height 2 and a probe that takes its id for a collider.
    GameObject& floorObject = MakePlainObject("Floor", nullptr);
    ParticleCollisionProbe& floor = AddComponent<ParticleCollisionProbe>(floorObject);
    world.AddPlane(Vector3f(0, 1, 0), -2.0F, floor.GetInstanceID(), floor.GetInstanceID());
    ParticleSystem& system = MakeColliding(1, CollisionModule::kWorld);
    system.GetCollisionModule().collisionMessages = true;
    // The particle is placed only after the following frame, so moving the system plays no part in
    // the step that is measured.
    TransformOf(system.GetGameObject()).SetLocalPosition(Vector3f(10, 2, 0));
    RunFrame(0.02F);
    Place(system, 0, Vector3f(0, 0.1F, 0), Vector3f(0, -10, 0));
    RunFrame(0.02F);
    const ParticleArrays& store = system.GetParticles();
    EXPECT_NEAR(store.velocity[0].y, 10.0F, 1e-4F);
    // Falls from 0.1 to the floor in half the step and rises for the other half, ending where it
    // began; the 1e-5 is the small gap kept to the surface.
    EXPECT_NEAR(store.position[0].y, 0.1F + 1e-5F, 1e-4F) << "the step reflected in the system's own space";
    const DynamicArray<ParticleCollisionEvent>& events = store.CollectedEvents();
    ASSERT_EQ(events.Size(), 1u);
    // The event is in world space, so the contact at the system's own origin is reported at (10,
    // 2, 0).
    EXPECT_NEAR(events[0].intersection.x, 10.0F, 1e-4F);
    EXPECT_NEAR(events[0].intersection.y, 2.0F, 1e-4F);
    EXPECT_NEAR(events[0].velocity.y, -10.0F, 1e-4F) << "the velocity before the bounce";
    EXPECT_EQ(events[0].colliderInstanceId, floor.GetInstanceID());
}

// The floor is really crossed but reports a normal of +x, at a right angle to the fall, so
// velocity and normal have a dot product of 0.
TEST_F(ParticleCollisionTest, AVerifiedHitMovingAlongItsSurfaceIsSkipped)
{
    FakeSegmentRaycast world;
    world.AddPlane(Vector3f(0, 1, 0), 0.0F, 5, 5);
    world.Surfaces()[0].overridesNormal = true;
    world.Surfaces()[0].reportedNormal = Vector3f(1, 0, 0);
    ParticleSystem& system = MakeColliding(1, CollisionModule::kWorld);
    Place(system, 0, Vector3f(0, 0.1F, 0), Vector3f(0, -10, 0));
    RunFrame(0.02F);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    const Vector3f position = system.GetParticles().position[0];
    // A division by that zero would show up here as NaN or infinity.
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
    EXPECT_NEAR(position.y, -0.1F, 1e-5F) << "moved on as if nothing was hit";
    EXPECT_NEAR(system.GetParticles().velocity[0].y, -10.0F, 1e-5F);
}

// A floor is present both as a plane Transform and in the world, so falling into either branch
// would bounce the particles.
TEST_F(ParticleCollisionTest, ATypeThatIsNeitherPlanesNorWorldCollidesWithNothingAndAsksNoPhysics)
{
    // Such a system gets no ray budget, so its job runs beside the physics:
    // it must not read the scene.
    FakeSegmentRaycast world;
    world.AddPlane(Vector3f(0, 1, 0), 0.0F, 7, 7);
    // Values just past and below the known types and one far outside, cast in as a damaged or
    // newer file might supply them.
    for (const int type : {2, -1, 1000})
    {
        SCOPED_TRACE(type);
        ParticleSystem& system = MakeColliding(3, static_cast<CollisionModule::Type>(type));
        system.GetCollisionModule().planes[0] = &MakePlane("Floor", Vector3f(0, 0, 0));
        for (size_t i = 0; i < 3; ++i)
            Place(system, i, Vector3f(0, 0.1F, 0), Vector3f(0, -10, 0));
        world.ResetCounts();
        RunFrame(0.02F);
        // Looks at both sides: the caster received no query, and the module itself counted no
        // tested segment.
        EXPECT_TRUE(world.Batches().empty());
        EXPECT_EQ(system.GetCollisionModule().GetTestedSegmentCount(), 0u);
        ASSERT_EQ(system.GetParticleCount(), 3u);
        EXPECT_NEAR(system.GetParticles().velocity[0].y, -10.0F, 1e-5F) << "nothing bounced it";
        EXPECT_NEAR(system.GetParticles().position[0].y, -0.1F, 1e-5F);
        system.GetCollisionModule().SetEnabled(false);
    }
}

// Without a usable voxel size the cache cannot stand in for rays, so all 250 particles are tested
// each frame although the budget is 100.
TEST_F(ParticleCollisionTest, AVoxelSizeTheCacheCannotUseIsReportedOnceAndEveryParticleIsTestedInstead)
{
    FakeSegmentRaycast world;
    world.AddPlane(Vector3f(0, 1, 0), 0.0F, 0, 0);
    s_Budget = 100;
    const float cases[] = {0.0F, -0.5F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (const float voxelSize : cases)
    {
        SCOPED_TRACE(voxelSize);
        ParticleSystem& system = MakeColliding(250, CollisionModule::kWorld);
        CollisionModule& collision = system.GetCollisionModule();
        collision.quality = 1;
        collision.voxelSize = voxelSize;
        // Created anew in each round, after the system, so it holds only this voxel size's
        // messages.
        TestSupport::LogCapture log;
        for (int frame = 0; frame < 3; ++frame)
        {
            for (size_t i = 0; i < 250; ++i)
                Place(system, i, Vector3f(0.1F, 0.1F, 0.1F), Vector3f(0, -10, 0));
            world.ResetCounts();
            RunFrame(0.02F);
            size_t tested = 0;
            // Summed over the batches, so the check does not depend on how the module divides the
            // 250 segments.
            for (const FakeSegmentRaycast::Batch& batch : world.Batches())
                tested += batch.segments;
            EXPECT_EQ(tested, 250u) << "frame " << frame;
            size_t bounced = 0;
            for (size_t i = 0; i < system.GetParticleCount(); ++i)
                bounced += system.GetParticles().velocity[i].y > 0.0F ? 1 : 0;
            EXPECT_EQ(bounced, 250u) << "frame " << frame;
        }
        // One entry after three frames: the error is not repeated each frame, though the fallback
        // goes on.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, CollisionModule::FormatVoxelSizeError(voxelSize));
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
        EXPECT_EQ(log.Entries()[0].instanceId, system.GetInstanceID());
        EXPECT_EQ(collision.GetCache().Size(), 0u);
        // The world is shared by all rounds, so a system still colliding would add its segments to
        // the next round's count.
        collision.SetEnabled(false);
    }
}

// Shares one scene between the test with messages and the one without, so the flag is the only
// difference between them.
class ParticleWorldMessageTest : public ParticleCollisionTest
{
protected:
    // Three bodies: a rigid body's two colliders left and right, a static
    // collider in the middle; one particle falls on each collider, twice.
    void RunThreeBodies(bool messages)
    {
        GameObject& body = MakePlainObject("Body", nullptr);
        GameObject& leftPart = MakePlainObject("LeftPart", &body);
        GameObject& rightPart = MakePlainObject("RightPart", &body);
        GameObject& ground = MakePlainObject("Ground", nullptr);
        ParticleCollisionProbe& bodyProbe = AddComponent<ParticleCollisionProbe>(body);
        ParticleCollisionProbe& leftProbe = AddComponent<ParticleCollisionProbe>(leftPart);
        ParticleCollisionProbe& rightProbe = AddComponent<ParticleCollisionProbe>(rightPart);
        ParticleCollisionProbe& groundProbe = AddComponent<ParticleCollisionProbe>(ground);
        // Messages go out in order of instance id, and which id is lower is not fixed, so the
        // order is noted for the expectation.
        bodyFirst = bodyProbe.GetInstanceID() < groundProbe.GetInstanceID();
        FakeSegmentRaycast world;
        // Both parts carry the body's id and are not static, so a query limited to static surfaces
        // would miss them and the bounce check below would fail.
        world.AddBox(Vector3f(-3, -1, -1), Vector3f(-1, 0, 1), leftProbe.GetInstanceID(), bodyProbe.GetInstanceID(), false);
        world.AddBox(Vector3f(1, -1, -1), Vector3f(3, 0, 1), rightProbe.GetInstanceID(), bodyProbe.GetInstanceID(), false);
        // Collider and body ids are the same here, as no rigid body stands above the ground.
        world.AddBox(Vector3f(-0.5F, -1, -1), Vector3f(0.5F, 0, 1), groundProbe.GetInstanceID(), groundProbe.GetInstanceID());

        ParticleSystem& system = MakeColliding(6, CollisionModule::kWorld);
        AddComponent<ParticleCollisionProbe>(system.GetGameObject());
        system.GetCollisionModule().collisionMessages = messages;
        const float xs[] = {-2, 2, 0, -2, 2, 0};
        for (size_t i = 0; i < 6; ++i)
            Place(system, i, Vector3f(xs[i], 0.1F, 0), Vector3f(0, -10, 0));
        // Drops whatever was heard while the scene was set up, so the log covers a single frame.
        ParticleCollisionProbe::Log().clear();
        RunFrame(0.02F);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_GT(system.GetParticles().velocity[i].y, 0.0F) << "particle " << i << " bounced";
    }
    bool bodyFirst = true;
};

// Six hits make two pairs: four land on the body through its two colliders, two on the ground. The
// parts' own probes hear nothing.
TEST_F(ParticleWorldMessageTest, OnePairPerDistinctBodyAndFrameTheSystemFirstTheRigidBodyForItsColliders)
{
    RunThreeBodies(true);
    // Bodies in ascending instance id order; per body the system hears first.
    std::vector<std::string> expected = {"Sparks <- Body", "Body <- Sparks", "Sparks <- Ground", "Ground <- Sparks"};
    // Swaps the two pairs when the ground has the lower id; the order inside a pair stays the
    // same.
    if (!bodyFirst)
        std::rotate(expected.begin(), expected.begin() + 2, expected.end());
    EXPECT_EQ(ParticleCollisionProbe::Log(), expected);
}

// The helper has already checked that all six bounced, so an empty log means the messages were
// held back and not that nothing was hit.
TEST_F(ParticleWorldMessageTest, WithoutCollisionMessagesParticlesStillBounceButNobodyHears)
{
    RunThreeBodies(false);
    EXPECT_TRUE(ParticleCollisionProbe::Log().empty());
}
} // namespace
