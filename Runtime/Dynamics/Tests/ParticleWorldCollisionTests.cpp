// Particles against the physics world end to end: particle systems run
// through the frame pipeline the player runs, their segments tested against
// real Bullet through the physics module's IRaycast, and a game script on
// the floor told of the hits.
#include <cmath>
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Dynamics/Tests/PhysicsScriptTestImage.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Budget() takes no arguments, so the number it reports sits at namespace scope, where a test can
// set it before its first frame runs.
int s_Budget = 0;
int Budget()
{
    return s_Budget;
}

// Drives particle systems by hand: a test builds the floor, then the rain, then steps frames
// itself through RunFrame(). The budget query is installed for the length of one test, between the
// base fixture's set-up and tear-down.
class ParticleWorldCollisionTest : public PhysicsScriptTest::Fixture
{
protected:
    void RegisterExtraClassCallbacks() override { ParticleSystem::RegisterClassCallbacks(); }
    void SetUp() override
    {
        PhysicsScriptTest::Fixture::SetUp();
        ParticleSystem::SetRaycastBudgetQuery(&Budget);
        m_Clock.SetFixedDeltaTime(0.02F);
    }
    void TearDown() override
    {
        // Taken out before the base tears down, so that no later test in the process is still
        // answered by Budget().
        ParticleSystem::SetRaycastBudgetQuery(nullptr);
        PhysicsScriptTest::Fixture::TearDown();
    }

    // A static floor whose top is y = 0, with the counting script on it.
    GameObject& MakeFloor()
    {
        // The box is 1 high and centred at y = -0.5, so it spans -1 to 0. Its 40 units of width
        // reach from -20 to 20, well past the rain's -8 to 8, so no particle can miss it by
        // falling beside it.
        GameObject& floor = MakeActive("Floor", Vector3f(0, -0.5F, 0));
        Add<BoxCollider>(floor).SetSize(Vector3f(40, 1, 40));
        ScriptClass counterClass = FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "", "ParticleHitCounter");
        EXPECT_NE(counterClass, nullptr);
        DurnexScript* script = CreateDurnexScriptForClass(counterClass);
        EXPECT_NE(script, nullptr);
        DurnexBehaviour* counter = Make<DurnexBehaviour>();
        counter->SetScript(script->GetInstanceID());
        floor.AddComponentInternal(counter);
        return floor;
    }

    // `count` particles falling under gravity from 1 to 3 units up, spread
    // over the floor, with world collision at `quality`.
    ParticleSystem& MakeRain(int count, int quality)
    {
        // The system itself is only asked to emit `count` particles at rest; once they exist,
        // their positions and velocities are written straight into the particle store. That makes
        // the layout the same in each run, whatever the emitter would have chosen.
        GameObject& gameObject = MakeActive("Rain", Vector3f(0, 0, 0));
        ParticleSystem& system = Add<ParticleSystem>(gameObject);
        ParticleSystemSettings& settings = system.GetSettings();
        settings.playOnAwake = false;
        settings.randomSeed = 7;
        InitialModule& initial = system.GetInitialModule();
        // Long enough that age does not thin out the rain while a test counts it.
        initial.startLifetime.SetScalar(100.0F);
        initial.startSpeed.SetScalar(0.0F);
        initial.gravityModifier = 1.0F;
        initial.maxNumParticles = count;
        system.GetShapeModule().SetEnabled(false);
        EmissionModule& emission = system.GetEmissionModule();
        // No steady emission: the single burst at time 0 is the one source of particles, so the
        // count can be checked exactly. The burst count is 16 bits wide, so `count` must not
        // exceed 65535.
        emission.rate.SetScalar(0.0F);
        emission.burstCount = 1;
        emission.burstTimes[0] = 0.0F;
        emission.burstCounts[0] = static_cast<uint16_t>(count);
        CollisionModule& collision = system.GetCollisionModule();
        collision.SetEnabled(true);
        collision.type = CollisionModule::kWorld;
        collision.quality = quality;
        collision.collisionMessages = true;
        system.Play();
        // The burst comes out in this frame; before it the store has nothing to place.
        RunFrame();
        EXPECT_EQ(system.GetParticleCount(), static_cast<size_t>(count));
        ParticleArrays& store = system.GetParticles();
        for (size_t i = 0; i < store.GetCount(); ++i)
        {
            // A grid of 25 columns by 20 rows, which gives 500 particles a spot each; from 500 on
            // the spots repeat. Particle 37 is in column 12, row 1: fx = 0.48 and fz = 0.05, so x
            // = -0.32 and z = -7.2.
            const float fx = static_cast<float>(i % 25) / 25.0F, fz = static_cast<float>(i / 25 % 20) / 20.0F;
            store.position[i] = Vector3f(-8.0F + 16.0F * fx, 1.0F + 2.0F * std::fmod(0.37F * static_cast<float>(i), 1.0F), -8.0F + 16.0F * fz);
            // Downward speeds of 0 to 6, so slow and fast particles reach the floor in the same
            // run.
            store.velocity[i] = Vector3f(0.0F, -static_cast<float>(i % 7), 0.0F);
        }
        return system;
    }

    static void RunFrame()
    {
        ParticleSystem::StartFrameUpdates();
        ParticleSystem::FinishFrameUpdates();
    }

    // The lowest particle after each of `frames` frames.
    static float LowestOver(ParticleSystem& system, int frames)
    {
        // An empty store would leave this at 1e9 and pass a lower bound, which is why MakeRain()
        // checks the count first.
        float lowest = 1e9F;
        for (int frame = 0; frame < frames; ++frame)
        {
            RunFrame();
            const ParticleArrays& store = system.GetParticles();
            for (size_t i = 0; i < store.GetCount(); ++i)
                lowest = std::min(lowest, store.position[i].y);
        }
        return lowest;
    }

    FakeTimeManager m_Clock;
};

TEST_F(ParticleWorldCollisionTest, FiveHundredParticlesStayAboveAStaticFloorAtFullQuality)
{
    // The list is shared by all users of the counter, so it is emptied before this test's floor
    // can hear anything.
    PhysicsScriptTest::ParticleHitCounter::Heard().clear();
    MakeFloor();
    ParticleSystem& rain = MakeRain(500, 0);
    const float radius = rain.GetCollisionModule().particleRadius;
    // Each frame counts, not just the last, so a particle that sinks and comes back still fails. A
    // centre may go one radius below y = 0, plus 1e-4 for rounding.
    EXPECT_GE(LowestOver(rain, 200), -(radius + 1e-4F));
    EXPECT_EQ(rain.GetParticleCount(), 500u) << "nothing dies on a floor";
    const std::vector<int32_t>& heard = PhysicsScriptTest::ParticleHitCounter::Heard();
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(heard.empty()) << "the floor's script hears the particles";
    for (int32_t id : heard)
        EXPECT_EQ(id, rain.GetGameObject().GetInstanceID()) << "named by the system's game object";
}

TEST_F(ParticleWorldCollisionTest, FiveHundredParticlesStayAboveAStaticFloorWithTheCacheAndABudget)
{
    // Set before MakeRain(), which already runs a frame.
    s_Budget = 500;
    MakeFloor();
    ParticleSystem& rain = MakeRain(500, 1);
    const float radius = rain.GetCollisionModule().particleRadius;
    EXPECT_GE(LowestOver(rain, 200), -(radius + 1e-4F));
    // The floor bound alone could hold without the cache; an entry in it shows that the cache was
    // really used.
    EXPECT_GT(rain.GetCollisionModule().GetCache().Size(), 0u);
}
} // namespace
