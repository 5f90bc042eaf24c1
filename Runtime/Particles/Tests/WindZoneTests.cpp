// Wind zones: their list (joined through the behaviour update lists), the
// wind that the terrain samples over boxes, the push that the external
// forces module gives playing particles, the zone's file form, and the
// gradient noise the terrain bends its trees with.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleEngineFixture.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using namespace particle_test;

// The default pulse at phase 0: 0.5 x (3 x 0.333) + 1.
constexpr float kDefaultPulseAtZero = 1.4995F;

// Adds wind zones and wind-driven systems to the particle scene. The usual order in a test is to
// make the zones, call WindBlown so that a particle exists, then measure single steps with Push.
class WindZoneTest : public ParticleSceneTest
{
protected:
    // The zone belongs to its game object, which is recorded in m_Made. A test that destroys the
    // object itself has to take it out of m_Made first.
    WindZone& MakeZone(const char* name, const Vector3f& position, int mode = WindZone::kDirectional, float radius = 20.0F)
    {
        GameObject& gameObject = MakeGameObject(name, true);
        TransformOf(gameObject).SetLocalPosition(position);
        WindZone& zone = AddComponent<WindZone>(gameObject);
        zone.m_Mode = mode;
        zone.m_Radius = radius;
        m_Made.push_back(&gameObject);
        return zone;
    }

    // Copies the owners out of the linked list in list order, so a test can compare membership and
    // order at once. An empty list gives a null first node and so an empty vector.
    static std::vector<WindZone*> Listed()
    {
        std::vector<WindZone*> zones;
        const WindZoneList& list = GetActiveWindZones();
        for (const ListNode<WindZone>* node = list.First(); node != nullptr; node = list.Next(node))
            zones.push_back(node->GetOwner());
        return zones;
    }

    // A playing system holding one particle at rest at its origin, pushed by the wind.
    ParticleSystem& WindBlown(const char* name, float multiplier = 1.0F, bool moveWithTransform = true)
    {
        SystemSpec spec;
        spec.bursts = {{0.0F, 1}};
        spec.lifetime = 100.0F;
        spec.moveWithTransform = moveWithTransform;
        ParticleSystem& system = MakeSystem(name, spec);
        system.GetExternalForcesModule().SetEnabled(true);
        system.GetExternalForcesModule().multiplier = multiplier;
        system.Play();
        // Runs the frame that emits the burst. Push reads velocity[0] and would have no particle
        // to read without it; the particle also has no age before this frame is over, so it is
        // still at rest afterwards.
        RunFrame(0.02F);
        EXPECT_EQ(system.GetParticleCount(), 1u);
        return system;
    }

    // The velocity one step of 0.02 s adds.
    static Vector3f Push(ParticleSystem& system)
    {
        // Kept by value, since the frame overwrites the array. Taking the difference lets a test
        // call Push repeatedly without resetting the velocity, though the particle does move on
        // between calls.
        const Vector3f before = system.GetParticles().velocity[0];
        RunFrame(0.02F);
        return system.GetParticles().velocity[0] - before;
    }
};

// For wind vectors, x, y and z hold the direction times the strength and w holds the strength
// alone.
void ExpectNear(const Vector4f& actual, const Vector4f& expected, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST_F(WindZoneTest, EnabledZonesOnActiveObjectsAreListedInJoiningOrderAndAReEnabledOneComesLast)
{
    // The list is global, so a zone left over from elsewhere would upset each of the comparisons
    // below.
    ASSERT_TRUE(GetActiveWindZones().IsEmpty());
    WindZone& a = MakeZone("A", Vector3f(0, 0, 0));
    WindZone& b = MakeZone("B", Vector3f(0, 0, 0));
    WindZone& c = MakeZone("C", Vector3f(0, 0, 0));
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{&a, &b, &c}));
    b.SetEnabled(false);
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{&a, &c})) << "disabled: out at once";
    // Enabling again joins at the end and does not restore the old place, which turns A, B, C into
    // A, C, B.
    b.SetEnabled(true);
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{&a, &c, &b})) << "after the zones that stayed";
    a.GetGameObject().Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{&c, &b})) << "an inactive game object takes its zone out";
    a.GetGameObject().Activate();
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{&c, &b, &a}));
    GameObject& gone = c.GetGameObject();
    // Done before the object is destroyed; otherwise m_Made would keep a pointer to a deleted
    // object.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gone));
    DeleteGameObjectForTest(gone);
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{&b, &a})) << "a destroyed zone leaves the list";
}

TEST_F(WindZoneTest, WithoutZonesTheWindIsZeroAndParticlesAreNotPushed)
{
    const AABB box(Vector3f(3, 1, -2), Vector3f(1, 1, 1));
    EXPECT_EQ(ComputeWindForBounds(GetActiveWindZones(), box), Vector4f(0, 0, 0, 0));
    ParticleSystem& system = WindBlown("Calm");
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Push(system), Vector3f(0, 0, 0));
}

TEST_F(WindZoneTest, ADefaultDirectionalZoneAtTimeZeroBlowsAlongItsForwardAxisWithThePulse)
{
    // The position is far from the box on purpose: a directional zone blows with the same strength
    // everywhere and takes its direction from its rotation alone.
    WindZone& zone = MakeZone("Breeze", Vector3f(50, 0, 0));
    const AABB origin(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    EXPECT_EQ(WindPulse(0.5F, 0.0F), kDefaultPulseAtZero);
    ExpectNear(ComputeWindForBounds(GetActiveWindZones(), origin), Vector4f(0, 0, kDefaultPulseAtZero, kDefaultPulseAtZero), 1e-6F);
    // Turned to face world x; later, the pulse of the time since the level loaded.
    TransformOf(zone.GetGameObject()).SetLocalRotation(Quaternionf(0, std::sin(0.7853982F), 0, std::cos(0.7853982F)));
    // The pulse uses the time since the level loaded: 3 + (-1) = 2 seconds. That is where the 2 in
    // the phase comes from, times pi and the default frequency of 0.01.
    m_Clock.SetTime(3.0);
    m_Clock.SetLevelLoadOffset(-1.0);
    const float phase = 2.0F * 3.1415927F * 0.01F;
    // Written out by hand so that WindPulse is not checked against itself. The phase is about
    // 0.0628, the three cosines add up to about 2.9977, and the pulse is about 1.4991.
    const float pulse = 0.5F * ((std::cos(phase) + std::cos(0.375F * phase) + std::cos(0.05F * phase)) * 0.333F) + 1.0F;
    ExpectNear(ComputeWindForBounds(GetActiveWindZones(), origin), Vector4f(pulse, 0, 0, pulse), 1e-5F);
    // The box's x and z move the pulse: phase 0.1 z + 0.1 x + T pi f.
    const AABB far(Vector3f(10, 0, 20), Vector3f(0, 0, 0));
    // For the box centre (10, 0, 20) the shift is 0.1 x 20 + 0.1 x 10 = 3, which is added to the
    // time phase.
    EXPECT_NEAR(ComputeWindForBounds(GetActiveWindZones(), far).w, WindPulse(0.5F, 3.0F + phase), 1e-5F);
}

TEST_F(WindZoneTest, ASphericalZoneFallsOffOverItsRadiusAndBlowsAwayFromItsCentreForTheTerrain)
{
    struct Case
    {
        Vector3f zone;
        AABB box;
        float falloff;
        Vector3f direction;
    };
    // The falloff is 1 - (distance / radius)², never below 0. A distance of 10 with radius 20
    // gives 1 - 0.25 = 0.75; 20 gives 0, and so does 30, where the plain formula would turn
    // negative. The zones lie below the box, so the wind blows up.
    const Case cases[] = {
        {Vector3f(0, -10, 0), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0.75F, Vector3f(0, 1, 0)},
        {Vector3f(0, -20, 0), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0.0F, Vector3f(0, 0, 0)},
        {Vector3f(0, -30, 0), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0.0F, Vector3f(0, 0, 0)},
        // Inside the box: no falloff, aimed at the centre raised by half the height.
        {Vector3f(0, 0, 0), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 1.0F, Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        WindZone& zone = MakeZone("Gust", c.zone, WindZone::kSpherical, 20.0F);
        const float k = kDefaultPulseAtZero * c.falloff;
        ExpectNear(ComputeWindForBounds(GetActiveWindZones(), c.box), Vector4f(c.direction * k, k), 1e-5F);
        // Takes the zone off the list before the next case; otherwise its wind would still count
        // there.
        zone.SetEnabled(false);
    }
    // Any mode but directional is spherical for the terrain.
    WindZone& odd = MakeZone("Odd", Vector3f(0, -10, 0), 2, 20.0F);
    ExpectNear(ComputeWindForBounds(GetActiveWindZones(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))),
               Vector4f(0, 0.75F * kDefaultPulseAtZero, 0, 0.75F * kDefaultPulseAtZero), 1e-5F);
    odd.SetEnabled(false);
}

TEST_F(WindZoneTest, ASphericalZonePullsAParticleTowardsItsCentreWithAFalloffOverItsRadius)
{
    // The same kind of zone that blows away from its centre for the terrain draws particles in:
    // the centre is at +x and the expected push is positive.
    WindZone& zone = MakeZone("Vortex", Vector3f(5, 0, 0), WindZone::kSpherical, 10.0F);
    // Without the pulse the strength is 0 x (...) + 1 = 1 at any time, so the expected values need
    // no phase.
    zone.m_WindPulseMagnitude = 0.0F; // strength 1
    ParticleSystem& system = WindBlown("Drawn", 2.0F);
    // 2 x (1 - 0.5²) x 0.02 towards the centre.
    ExpectNear(Push(system), Vector3f(0.03F, 0, 0), 1e-6F);

    // At the very centre the push is 0.
    system.GetParticles().position[0] = Vector3f(5, 0, 0);
    // Clears the speed gained from the first push, so the particle stays at the centre, where
    // there is no direction to push in.
    system.GetParticles().velocity[0] = Vector3f(0, 0, 0);
    // Lets a frame pass after the particle was moved by hand, so the bounds are taken again around
    // its new place before Push measures.
    RunFrame(0.02F);
    EXPECT_EQ(Push(system), Vector3f(0, 0, 0));
}

TEST_F(WindZoneTest, ASphereThatMissesTheSystemsBoundsPushesNoneOfItsParticles)
{
    // The sphere reaches from x = 20 to x = 40, while the particle sits at the origin.
    WindZone& zone = MakeZone("Distant", Vector3f(30, 0, 0), WindZone::kSpherical, 10.0F);
    zone.m_WindPulseMagnitude = 0.0F;
    ParticleSystem& system = WindBlown("Apart");
    EXPECT_EQ(Push(system), Vector3f(0, 0, 0));
    // Moved into the sphere after the bounds were taken: still no push in
    // the next step, which tests against the bounds of the last one.
    system.GetParticles().position[0] = Vector3f(25, 0, 0);
    // The particle is now 5 from the centre, well inside the sphere, yet the whole system is
    // skipped because the test uses bounds that still lie around the origin. This frame then
    // renews them.
    EXPECT_EQ(Push(system), Vector3f(0, 0, 0));
    EXPECT_GT(system.GetPlayState().boundsMax.x, 24.0F) << "the bounds have caught up now";
    // The bounds now meet the sphere, so the particle gets its share: (1 - 0.25) x 0.02 = 0.015
    // towards +x. The order of these last three checks matters, as each Push runs a frame.
    EXPECT_GT(Push(system).x, 0.0F) << "pulled towards the centre at 30";
}

TEST_F(WindZoneTest, AZoneScaledTwiceAlongItsForwardAxisPushesParticlesTwiceAsHardButNotTheTerrain)
{
    WindZone& zone = MakeZone("Fan", Vector3f(0, 0, 0));
    zone.m_WindPulseMagnitude = 0.0F;
    ParticleSystem& system = WindBlown("Leaves");
    const AABB box(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Taken before the scale changes and compared exactly at the end. That works although frames
    // run in between, because a zone without a pulse has a wind that does not depend on time.
    const Vector4f unscaledWind = ComputeWindForBounds(GetActiveWindZones(), box);
    ExpectNear(Push(system), Vector3f(0, 0, 0.02F), 1e-6F);
    TransformOf(zone.GetGameObject()).SetLocalScale(Vector3f(1, 1, 2));
    // The push uses the forward axis with its scale left in: length 2 x 0.02 s = 0.04. The
    // terrain's wind uses the direction without that length.
    ExpectNear(Push(system), Vector3f(0, 0, 0.04F), 1e-6F);
    EXPECT_EQ(ComputeWindForBounds(GetActiveWindZones(), box), unscaledWind);
}

TEST_F(WindZoneTest, ADirectionalPushIsTurnedIntoTheSpaceOfALocalSystem)
{
    // The zone faces world x; the system is turned 90 degrees about z.
    WindZone& zone = MakeZone("Side", Vector3f(0, 0, 0));
    zone.m_WindPulseMagnitude = 0.0F;
    TransformOf(zone.GetGameObject()).SetLocalRotation(Quaternionf(0, std::sin(0.7853982F), 0, std::cos(0.7853982F)));
    ParticleSystem& local = WindBlown("Local");
    TransformOf(local.GetGameObject()).SetLocalRotation(AboutZ(90));
    // One frame goes by after the turn, so that Push measures a step taken wholly under the new
    // rotation.
    RunFrame(0.02F);
    // Seen from a system turned 90 degrees about z, world +x is local -y, so the push of 0.02
    // shows up there.
    ExpectNear(Push(local), Vector3f(0, -0.02F, 0), 1e-6F);
    zone.SetEnabled(false);
    EXPECT_EQ(Push(local), Vector3f(0, 0, 0)) << "a disabled zone blows no more";
}

TEST_F(WindZoneTest, ParticlesIgnoreZonesOfOtherModes)
{
    // Mode 2 is neither directional nor spherical. The zone is 3 from the particle with radius 10,
    // so a spherical reading would clearly push it; a zero push can only come from the mode.
    WindZone& zone = MakeZone("Strange", Vector3f(3, 0, 0), 2, 10.0F);
    zone.m_WindPulseMagnitude = 0.0F;
    ParticleSystem& system = WindBlown("Still");
    EXPECT_EQ(Push(system), Vector3f(0, 0, 0));
    // The terrain does read the same zone as spherical, with a strength of 1 - 0.3² = 0.91. The
    // two users of a zone differ here, so a change to one must not be carried over to the other.
    EXPECT_NE(ComputeWindForBounds(GetActiveWindZones(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))), Vector4f(0, 0, 0, 0));
}

using WindZoneFileTest = ParticleEngineFixture;

TEST_F(WindZoneFileTest, AZoneReadsBackThroughTheFileWithItsFieldsAfterTheBehaviourPart)
{
    auto* zone = Create<WindZone>();
    // Each field gets a value that differs from its default and from the other fields, so one that
    // is skipped or swapped on reading shows up. The fractions are exact in binary, which allows
    // exact comparison.
    zone->m_Mode = WindZone::kSpherical;
    zone->m_Radius = 7.5F;
    zone->m_WindMain = 2.0F;
    zone->m_WindTurbulence = 0.25F;
    zone->m_WindPulseMagnitude = 0.75F;
    zone->m_WindPulseFrequency = 0.5F;
    // The cast gives null if loading failed or made another type, and the assertion stops the test
    // before loaded is used.
    auto* loaded = dynamic_cast<WindZone*>(WriteAndLoad({{WindZone::kClassID, WriteObjectBody(*zone)}}));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Mode, WindZone::kSpherical);
    EXPECT_EQ(loaded->m_Radius, 7.5F);
    EXPECT_EQ(loaded->m_WindMain, 2.0F);
    EXPECT_EQ(loaded->m_WindTurbulence, 0.25F);
    EXPECT_EQ(loaded->m_WindPulseMagnitude, 0.75F);
    EXPECT_EQ(loaded->m_WindPulseFrequency, 0.5F);
    EXPECT_FALSE(loaded->GetListNode().IsInList()) << "a zone without an active game object blows nowhere";

    const TypeTree tree = BuildObjectTree(*zone, 0);
    EXPECT_STREQ(tree.m_Type.c_str(), "WindZone");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // The names and their order are the file's layout. Renaming, moving or inserting a field
    // changes what is written, and this comparison fails.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Mode", "m_Radius", "m_WindMain", "m_WindTurbulence",
                                               "m_WindPulseMagnitude", "m_WindPulseFrequency"}));
    ExpectObjectRoundTrip(*zone, *Create<WindZone>());
    WindZone* fresh = Create<WindZone>();
    // The scene tests above lean on these defaults: pulse magnitude 0.5 and main strength 1 give
    // kDefaultPulseAtZero, and frequency 0.01 sets the phase at two seconds.
    EXPECT_EQ(fresh->m_Mode, WindZone::kDirectional);
    EXPECT_EQ(fresh->m_Radius, 20.0F);
    EXPECT_EQ(fresh->m_WindMain, 1.0F);
    EXPECT_EQ(fresh->m_WindTurbulence, 1.0F);
    EXPECT_EQ(fresh->m_WindPulseMagnitude, 0.5F);
    EXPECT_EQ(fresh->m_WindPulseFrequency, 0.01F);
    EXPECT_TRUE(fresh->GetEnabled());
}

// ---- gradient noise ----

// The noise as its author wrote it, in double precision with z = 0, for
// coordinates well inside the int range.
double ReferenceNoise(double x, double y)
{
    const unsigned char* p = PerlinNoisePermutation();
    // Eases from 0 at t = 0 to 1 at t = 1, with 0.5 at the middle: 0.125 x (0.5 x (3 - 15) + 10) =
    // 0.5. Its slope is 0 at both ends, so neighbouring cells join without a crease.
    const auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    // The low four bits of the hash choose a gradient, and the result is its dot product with the
    // offset from the corner. Hash 0 gives gx + gy, hash 1 gives -gx + gy.
    const auto grad = [](int hash, double gx, double gy, double gz) {
        const int h = hash & 15;
        const double u = h < 8 ? gx : gy;
        const double v = h < 4 ? gy : (h == 12 || h == 14 ? gx : gz);
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    };
    // Dropping the sign is what makes the noise even in each coordinate. It has to happen before
    // the cell and the fraction are taken.
    x = std::fabs(x);
    y = std::fabs(y);
    // The cell is found while x and y still have their whole part; the lines below then reduce
    // them to the position inside the cell. The mask repeats the pattern every 256 cells.
    const int X = static_cast<int>(std::floor(x)) & 255, Y = static_cast<int>(std::floor(y)) & 255, Z = 0;
    x -= std::floor(x);
    y -= std::floor(y);
    const double z = 0;
    const double u = fade(x), v = fade(y), w = fade(z);
    // X + 1 can reach 256 and A + 1 can reach 255 + 255 + 1 = 511. The table is therefore read
    // past its first 256 entries and needs the repeated half.
    const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z, B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    // Blends the eight corners of a cell along x, then y, then z. With z = 0 the weight w is 0, so
    // the result is the first, lower layer; the upper one is computed but adds nothing.
    return lerp(w,
                lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)), lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
}

TEST(PerlinNoiseTest, ThePermutationHoldsEachOfZeroTo255OnceAndRepeatsToFiveHundredTwelve)
{
    const unsigned char* p = PerlinNoisePermutation();
    // 256 entries that are all different, with 0 the smallest and 255 the largest, leave no value
    // out and none twice.
    std::set<int> seen(p, p + 256);
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    // The second half spares the noise a wrap when it steps from index 255 to its neighbour.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(p[i + 256], p[i]) << i;
    // The published table begins 151, 160, 137, 91 and ends 156, 180.
    EXPECT_EQ(p[0], 151);
    EXPECT_EQ(p[1], 160);
    EXPECT_EQ(p[3], 91);
    EXPECT_EQ(p[254], 156);
    EXPECT_EQ(p[255], 180);
}

TEST(PerlinNoiseTest, LatticePointsGiveZeroAndTheNoiseIsEvenInBothCoordinates)
{
    // At whole coordinates the offset from the cell's first corner is zero, so its gradient gives
    // 0, and zero blend weights shut out the other corners. 255 and 256 try both sides of the
    // wrap.
    for (const float x : {0.0F, 1.0F, 17.0F, 255.0F, 256.0F, 1000.0F})
        for (const float y : {0.0F, 3.0F, 99.0F})
            EXPECT_EQ(PerlinNoise2D(x, y), 0.0F) << x << ", " << y;
    float largest = 0.0F;
    // Steps of 0.37 and 0.29 land at varied places inside the cells, and the ranges cover both
    // signs.
    for (float x = -7.3F; x < 7.3F; x += 0.37F)
    {
        for (float y = -4.1F; y < 4.1F; y += 0.29F)
        {
            const float value = PerlinNoise2D(x, y);
            // Exact equality holds because both signs lead to the same computation. The reference
            // below works in double, so it is compared with a tolerance instead.
            EXPECT_EQ(PerlinNoise2D(-x, y), value);
            EXPECT_EQ(PerlinNoise2D(x, -y), value);
            EXPECT_NEAR(value, ReferenceNoise(x, y), 1e-5) << x << ", " << y;
            EXPECT_LE(std::fabs(value), 1.0F);
            largest = std::max(largest, std::fabs(value));
        }
    }
    // A noise that returned 0 everywhere would pass the checks for symmetry, range and lattice
    // points; this one rules it out.
    EXPECT_GT(largest, 0.3F) << "not flat";
}

TEST(PerlinNoiseTest, CoordinatesBeyondTheIntRangeStillFindACellAndNonFiniteOnesGiveZero)
{
    // Floats this large are whole numbers: a lattice point, value 0, reached
    // without converting an out-of-range float to an int.
    for (const float huge : {3e9F, -3e9F, 1e20F, std::numeric_limits<float>::max()})
    {
        // Subtracting multiples of 256 must not change the value, as the pattern repeats at that
        // length. Floats from 2^31 up are themselves multiples of 256, so the right side is read
        // at coordinate 0.
        EXPECT_EQ(PerlinNoise2D(huge, 0.5F), PerlinNoise2D(std::fmod(std::fabs(huge), 256.0F), 0.5F)) << huge;
        EXPECT_EQ(PerlinNoise2D(0.25F, huge), PerlinNoise2D(0.25F, std::fmod(std::fabs(huge), 256.0F))) << huge;
    }
    // Just below 2^31, still an int: the value of its cell.
    const float belowIntLimit = 2147483520.0F;
    // This is 2^31 - 128, the largest float below 2^31. Modulo 256 it leaves 128, so the value
    // must be that of cell 128, which the reference can compute without a large conversion.
    EXPECT_NEAR(PerlinNoise2D(belowIntLimit + 0.0F, 2.5F), ReferenceNoise(std::fmod(belowIntLimit, 256.0), 2.5), 1e-5);
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()})
    {
        // One bad coordinate is enough for the result to be 0, even with the other finite. Since
        // NaN compares unequal to everything, these checks also show that no NaN comes out.
        EXPECT_EQ(PerlinNoise2D(bad, 1.5F), 0.0F);
        EXPECT_EQ(PerlinNoise2D(1.5F, bad), 0.0F);
    }
}
} // namespace
