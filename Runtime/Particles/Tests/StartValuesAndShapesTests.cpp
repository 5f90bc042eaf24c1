// New particles as the system starts them: the start values, then the
// emitter shape placing them.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Tests/ParticleEngineFixture.h"

namespace
{
using particle_test::GravityOnlyPhysics;
using particle_test::ParticleEngineFixture;

constexpr size_t kManyParticles = 1000;
// Radians in one degree: multiply by it to turn degrees into radians (90 gives 1.5708), divide by
// it to go back.
constexpr float kDegrees = 3.14159265F / 180.0F;

// The two modules that start particles, with the data they work on, used without a ParticleSystem
// or the engine fixture. A test sets the module fields directly and then calls Emit.
struct Emitter
{
    ParticleSystemSettings settings;
    ParticleSystemPlayState state;
    InitialModule initial;
    ShapeModule shape;
    ParticleArrays store;

    // The seed has to be in the settings before the modules are reseeded from them. With the same
    // seed, two emitters set up alike draw the same values, so the tests repeat.
    explicit Emitter(uint32_t seed = 7)
    {
        settings.randomSeed = seed;
        initial.Reseed(settings);
        shape.Reseed(settings);
    }

    // Emits `count` particles at the emitter `matrix`.
    void Emit(size_t count, const Matrix4x4f& matrix = Matrix4x4f::Identity())
    {
        // New particles are appended: a second call leaves the earlier ones alone and starts from
        // the old count.
        const size_t first = store.GetCount();
        ASSERT_TRUE(store.Resize(first + count));
        // The start values come first, because the shape then works on them: it places the
        // particles and turns their velocity. In the other order the start values would overwrite
        // what the shape had done.
        initial.Start(settings, store, matrix, first, 0.0F);
        shape.Start(settings, state, store, matrix, first, 0.0F);
    }
};

// A rotation of `degrees` about a unit axis.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float radians)
{
    // The angle is in radians and a quaternion holds half of it: a quarter turn about y gives (0,
    // 0.7071, 0, 0.7071). The axis must have length 1, or the result is not a unit quaternion.
    const float s = std::sin(radians / 2);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2));
}

// Gives degrees between 0 and 180. The cosine is clamped because rounding can push it just past 1,
// where acos returns NaN. The direction must not be zero, as it is divided by its length.
float AngleFromForward(const Vector3f& direction)
{
    return std::acos(std::clamp(direction.z / Magnitude(direction), -1.0F, 1.0F)) / kDegrees;
}

// Checks what has to hold for each particle of a shape, whatever the random draws, instead of
// comparing with stored positions. The common sizes are radius 2, angle 30, length 3 and a box of
// 2 x 3 x 0.5.
TEST(ShapeModuleTest, EveryShapeKeepsItsInvariantOverManyParticles)
{
    const float r = 2.0F;
    const struct
    {
        int32_t type;
        const char* what;
        // Called once for each particle with its position and velocity. The lambdas capture the
        // radius by reference, which is fine as they are used while the test is running.
        std::function<void(const Vector3f& position, const Vector3f& velocity)> check;
    } shapes[] = {
        {ShapeModule::kSphere, "sphere", [&](const Vector3f& p, const Vector3f& v) {
             EXPECT_LE(Magnitude(p), r + 1e-4F);
             // The velocity has length 1, so a dot product of 1 with the normalised position means
             // that both point the same way.
             EXPECT_NEAR(Dot(Normalize(p), v), 1.0F, 1e-3F); // outward
         }},
        {ShapeModule::kSphereShell, "shell", [&](const Vector3f& p, const Vector3f&) { EXPECT_NEAR(Magnitude(p), r, 1e-4F); }},
        {ShapeModule::kHemisphere, "hemisphere", [&](const Vector3f& p, const Vector3f& v) {
             EXPECT_GE(p.z, 0.0F);
             EXPECT_GE(v.z, -1e-6F);
             EXPECT_LE(Magnitude(p), r + 1e-4F);
         }},
        {ShapeModule::kHemisphereShell, "hemisphere shell", [&](const Vector3f& p, const Vector3f&) {
             EXPECT_GE(p.z, 0.0F);
             EXPECT_NEAR(Magnitude(p), r, 1e-4F);
         }},
        {ShapeModule::kCone, "cone", [&](const Vector3f& p, const Vector3f& v) {
             // Exact on purpose: this cone emits from its base disc, which lies in the plane z =
             // 0. Leaving the base is what the volume variants are for.
             EXPECT_EQ(p.z, 0.0F);
             EXPECT_LE(std::hypot(p.x, p.y), r + 1e-4F);
             EXPECT_LE(AngleFromForward(v), 30.0F + 1e-3F);
         }},
        {ShapeModule::kConeShell, "cone shell", [&](const Vector3f& p, const Vector3f& v) {
             EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-4F);
             EXPECT_NEAR(AngleFromForward(v), 30.0F, 1e-2F);
         }},
        {ShapeModule::kConeVolume, "cone volume", [&](const Vector3f& p, const Vector3f& v) {
             EXPECT_LE(AngleFromForward(v), 30.0F + 1e-3F);
             EXPECT_GE(p.z, 0.0F);
             // The cosine of 0 is 1, so the limit is the cone's length of 3.
             EXPECT_LE(p.z, 3.0F * std::cos(0.0F) + 1e-4F);
         }},
        {ShapeModule::kConeVolumeShell, "cone volume shell", [&](const Vector3f& p, const Vector3f& v) {
             EXPECT_NEAR(AngleFromForward(v), 30.0F, 1e-2F);
             // On the mantle: the distance from the axis grows with z by tan 30°.
             EXPECT_NEAR(std::hypot(p.x, p.y), r + p.z * std::tan(30.0F * kDegrees), 1e-3F);
         }},
        {ShapeModule::kBox, "box", [&](const Vector3f& p, const Vector3f& v) {
             // Half of each box side, as the box is centred on the emitter: 2, 3 and 0.5 give 1,
             // 1.5 and 0.25.
             EXPECT_LE(std::fabs(p.x), 1.0F);
             EXPECT_LE(std::fabs(p.y), 1.5F);
             EXPECT_LE(std::fabs(p.z), 0.25F);
             EXPECT_TRUE(CompareApproximately(v, Vector3f(0, 0, 1)));
         }},
    };
    for (const auto& shape : shapes)
    {
        // A new emitter for each shape starts again from the same seed, so the result for one
        // shape does not depend on those before it in the table.
        Emitter emitter;
        emitter.shape.type = shape.type;
        emitter.shape.radius = r;
        emitter.shape.angle = 30;
        emitter.shape.length = 3;
        emitter.shape.boxX = 2;
        emitter.shape.boxY = 3;
        emitter.shape.boxZ = 0.5F;
        emitter.Emit(kManyParticles);
        // One report per broken shape, not a thousand. One trace level: the
        // test framework's trace stack lives as long as the process, and a
        // deeper one would grow it here, outside the engine run of an
        // earlier test that made it (a block the engine cannot give back).
        for (size_t i = 0; i < kManyParticles && !::testing::Test::HasFailure(); ++i)
        {
            SCOPED_TRACE(std::string(shape.what) + ", particle " + std::to_string(i));
            shape.check(emitter.store.position[i], emitter.store.velocity[i]);
            // The shape changes the direction of travel but not the speed, which remains the start
            // speed of 1.
            EXPECT_NEAR(Magnitude(emitter.store.velocity[i]), 1.0F, 1e-4F);
        }
    }
}

TEST(ShapeModuleTest, AConeOfAngleZeroAndABoxEmitAlongTheEmittersForwardAxis)
{
    // A quarter turn about y takes the emitter's forward axis, local z, to world x, hence the
    // expected velocity of (1, 0, 0).
    Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 90.0F * kDegrees);
    Matrix4x4f matrix;
    // The offset of 5 must leave the velocities untouched: directions are turned by the matrix but
    // not moved.
    matrix.MakePositionRotation(Vector3f(5, 0, 0), turn);
    for (int32_t type : {ShapeModule::kCone, ShapeModule::kBox})
    {
        Emitter emitter;
        emitter.shape.type = type;
        // With no opening angle the cone has just one direction left, so it can share the box's
        // check.
        emitter.shape.angle = 0;
        emitter.Emit(200, matrix);
        for (size_t i = 0; i < 200; ++i)
            ASSERT_TRUE(CompareApproximately(emitter.store.velocity[i], Vector3f(1, 0, 0), 1e-5F)) << type << " " << i;
    }
    // With randomDirection the box direction is any unit vector.
    Emitter random;
    random.shape.type = ShapeModule::kBox;
    random.shape.randomDirection = true;
    // No matrix is given, so the emitter's forward axis is z again in the count below.
    random.Emit(100);
    int forward = 0;
    for (size_t i = 0; i < 100; ++i)
        forward += CompareApproximately(random.store.velocity[i], Vector3f(0, 0, 1), 1e-3F) ? 1 : 0;
    // A random direction hardly ever falls within a thousandth of the forward axis. The limit
    // leaves room for chance, while a box that ignored the flag would score 100.
    EXPECT_LT(forward, 5);
}

TEST(ShapeModuleTest, RotationAxesFollowTheDirectionOrTheOffset)
{
    Emitter emitter;
    // The rotation axes are an optional array. It has to exist before particles are emitted, or
    // there would be nothing for the shape to write to.
    emitter.store.EnsureRotationAxis();
    emitter.shape.type = ShapeModule::kSphereShell;
    emitter.Emit(50);
    for (size_t i = 0; i < 50; ++i)
    {
        const Vector3f axis = emitter.store.rotationAxis[i];
        EXPECT_NEAR(Magnitude(axis), 1.0F, 1e-4F);
        // The axis is perpendicular to the forward axis z, so it lies exactly in the xy plane.
        // With the length check above, that leaves its angle within the plane as the one thing
        // that varies.
        EXPECT_EQ(axis.z, 0.0F);
    }
}

TEST(ShapeModuleTest, ProceduralBoundsHoldTheShapeAndTheTravelAlongItsDirections)
{
    // The emitter's scale applies to the shape and not to the travel. For the hemisphere, x
    // reaches 2 x 2 + 3 = 7, not 10, and y reaches 2 + 3 = 5; z starts at 0 because nothing goes
    // backwards.
    const struct
    {
        int32_t type;
        bool randomDirection;
        // The nearest and farthest distance a particle travels along its direction. Both are
        // negative in the last case: with random directions the larger size counts, so the box
        // grows by 3 on every side.
        float nearTravel, farTravel;
        // For the cone, a travel of 10 at 30 degrees goes 10 x sin 30 = 5 sideways: x reaches 4 +
        // 5 = 9 and y 2 + 5 = 7. Along z the full 10 is kept, for a particle going straight ahead.
        Vector3f minimum, maximum;
    } cases[] = {
        {ShapeModule::kSphere, false, 0, 0, Vector3f(-4, -2, -2), Vector3f(4, 2, 2)},
        {ShapeModule::kHemisphere, false, 1, 3, Vector3f(-7, -5, 0), Vector3f(7, 5, 5)},
        {ShapeModule::kCone, false, 0, 10, Vector3f(-9, -7, 0), Vector3f(9, 7, 10)},
        {ShapeModule::kBox, false, 0, 3, Vector3f(-2, -1.5F, -0.25F), Vector3f(2, 1.5F, 3.25F)},
        {ShapeModule::kBox, true, -2, -3, Vector3f(-5, -4.5F, -3.25F), Vector3f(5, 4.5F, 3.25F)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ShapeModule shape;
        shape.type = c.type;
        shape.radius = 2;
        shape.angle = 30;
        // The box without random directions grows along z alone: 0.25 + 3 = 3.25 at the front,
        // while the back stays at -0.25.
        shape.boxX = 2;
        shape.boxY = 3;
        shape.boxZ = 0.5F;
        shape.randomDirection = c.randomDirection;
        Vector3f minimum, maximum;
        // The emitter is scaled 2 along x.
        shape.ExtendBounds(minimum, maximum, Vector3f(2, 1, 1), c.nearTravel, c.farTravel);
        EXPECT_TRUE(CompareApproximately(minimum, c.minimum, 1e-4F)) << minimum.x << " " << minimum.y << " " << minimum.z;
        EXPECT_TRUE(CompareApproximately(maximum, c.maximum, 1e-4F)) << maximum.x << " " << maximum.y << " " << maximum.z;
    }
}

// The three curves get the same range, so equal results can come only from the same random value.
// With independent draws the values would differ from each other.
TEST(InitialModuleTest, OneRandomValueServesSizeLifetimeAndRotation)
{
    Emitter emitter;
    for (MinMaxCurve* curve : {&emitter.initial.startSize, &emitter.initial.startLifetime, &emitter.initial.startRotation})
    {
        curve->minMaxState = MinMaxCurve::kTwoScalars;
        // The range runs from 0.1 to 1.1, so a random value of 0.5 gives 0.6. The lower end is
        // above zero, which keeps every lifetime positive.
        curve->minCurve.m_Curve[0].value = 0.1F;
        curve->maxCurve.m_Curve[0].value = 1.1F;
        curve->SetScalar(1.0F);
    }
    emitter.Emit(100);
    for (size_t i = 0; i < 100; ++i)
    {
        EXPECT_FLOAT_EQ(emitter.store.size[i], emitter.store.lifetime[i]);
        // The lifetime has not been counted down yet, so it still equals the start lifetime, and
        // this compares rotation with the value checked on the line before.
        EXPECT_FLOAT_EQ(emitter.store.rotation[i], emitter.store.startLifetime[i]);
    }
    // Rules out the trivial way to pass: with a constant in place of the random value, all the
    // equalities above would hold as well.
    EXPECT_NE(emitter.store.size[0], emitter.store.size[1]);
}

TEST(InitialModuleTest, AStateTwoStartColourTakesOneRandomByteForAllFourChannels)
{
    Emitter emitter;
    MinMaxGradient& color = emitter.initial.startColor;
    color.minMaxState = MinMaxGradient::kTwoColors;
    color.minColor = PackedColorRGBA(0, 0, 0, 0);
    color.maxColor = PackedColorRGBA(255, 255, 255, 255);
    // The bytes the module should take, from a copy of its generator.
    ParticleRandomGenerator replay = emitter.initial.GetGenerator();
    emitter.Emit(64);
    std::vector<uint8_t> seen;
    for (size_t i = 0; i < 64; ++i)
    {
        // Each particle takes two draws in this setup, first the colour and then its seed. The
        // copy must make both in that order, or it falls out of step from the first particle on.
        replay.Next();
        const uint32_t k = replay.LastStepByte();
        replay.Next(); // the seed draw
        EXPECT_EQ(emitter.store.randomSeed[i], replay.w);
        const PackedColorRGBA c = emitter.store.color[i];
        // Going from 0 to 255 the blend is 255 x k / 256, rounded down: k = 128 gives 127 and k =
        // 255 gives 254, so the upper colour itself is not quite reached.
        EXPECT_EQ(c.r, (255 * k) >> 8) << i;
        // Alpha takes part like the colour channels. Separate draws for each channel would make
        // them differ.
        EXPECT_EQ(c.g, c.r);
        EXPECT_EQ(c.b, c.r);
        EXPECT_EQ(c.a, c.r);
        seen.push_back(c.r);
    }
    // Sorted first because std::unique merges equal neighbours only. Counting the distinct values
    // shows that the byte really varies between particles.
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 16);
}

TEST(InitialModuleTest, GravityIsScaledByTheModifierAndTurnedIntoLocalSpace)
{
    // A local object behind a global pointer, so the pointer has to be cleared before this
    // function returns.
    GravityOnlyPhysics physics;
    physics.gravity = Vector3f(0, -10, 0);
    Emitter emitter;
    emitter.Emit(3);
    // No physics module: no gravity. The system's PreUpdate takes the
    // gravity into the play state on the main thread, as done here.
    emitter.initial.gravityModifier = 1;
    InitialModule::CaptureGravity(emitter.state);
    EXPECT_TRUE(CompareApproximately(emitter.initial.GetGravity(emitter.settings, emitter.state), Vector3f(0, 0, 0), 0));
    IPhysics::Set(&physics);
    // Setting the physics is not enough: GetGravity reads the value stored in the play state, so
    // it has to be captured again after each change.
    InitialModule::CaptureGravity(emitter.state);
    // A modifier of 0 must leave the velocity exactly as it was, although gravity has been
    // captured by now. The tolerance is therefore 0.
    emitter.initial.gravityModifier = 0;
    const Vector3f before = emitter.store.velocity[0];
    emitter.initial.Update(emitter.settings, emitter.state, emitter.store, 0, 3, 0.5F);
    EXPECT_TRUE(CompareApproximately(emitter.store.velocity[0], before, 0));

    // Turned 90° about x: local z points along world -y.
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(1, 0, 0), 90.0F * kDegrees);
    emitter.state.localToWorld.MakePositionRotation(Vector3f(0, 0, 0), turn);
    // The inverse is kept as a separate matrix and does not follow by itself. Gravity goes from
    // world to local space, so a stale inverse would leave it unturned.
    emitter.state.localToWorld.InvertAffine(emitter.state.worldToLocal);
    emitter.initial.gravityModifier = 0.5F;
    // The animated velocity belongs to one update and is rebuilt in the next. This value stands in
    // for what the last update left, and Update has to clear it.
    emitter.store.animatedVelocity[1] = Vector3f(3, 3, 3);
    emitter.initial.Update(emitter.settings, emitter.state, emitter.store, 0, 3, 0.5F);
    // Gravity 10 x modifier 0.5 x 0.5 seconds = 2.5, along local z because of the turn.
    EXPECT_TRUE(CompareApproximately(emitter.store.velocity[0], before + Vector3f(0, 0, 2.5F), 1e-5F));
    EXPECT_TRUE(CompareApproximately(emitter.store.animatedVelocity[1], Vector3f(0, 0, 0), 0));
    // Particles in world space take gravity as it is, so the turned emitter no longer matters: -10
    // x 0.5 = -5 along y.
    emitter.settings.moveWithTransform = false;
    EXPECT_TRUE(CompareApproximately(emitter.initial.GetGravity(emitter.settings, emitter.state), Vector3f(0, -5, 0), 1e-6F));
    IPhysics::Set(nullptr);
}

using ParticleSeedTest = ParticleEngineFixture;

TEST_F(ParticleSeedTest, AutomaticSeedsGoToTheInitialModuleThenTheShapeAndAFixedSeedRepeatsTheParticles)
{
    ParticleSystem* source = Create<ParticleSystem>();
    // Written before the seed is set, so this copy asks for automatic seeds, while the one written
    // further down carries the fixed seed 7.
    const std::vector<uint8_t> automatic = WriteObjectBody(*source);
    source->GetSettings().randomSeed = 7;
    source->GetShapeModule().type = ShapeModule::kSphere;
    const std::vector<uint8_t> fixed = WriteObjectBody(*source);

    auto* first = dynamic_cast<ParticleSystem*>(WriteAndLoad({{ParticleSystem::kClassID, automatic}}));
    ASSERT_NE(first, nullptr);
    ParticleRandomGenerator expected;
    expected.Seed(4920);
    EXPECT_EQ(first->GetInitialModule().GetGenerator().w, expected.w);
    // One more than the seed before it: the modules take automatic seeds one after the other, so a
    // module reseeded in between would shift this value.
    expected.Seed(4921);
    EXPECT_EQ(first->GetShapeModule().GetGenerator().w, expected.w);

    std::vector<std::vector<float>> runs;
    for (int run = 0; run < 2; ++run)
    {
        // Loaded anew from the same bytes in each run, so both systems start with freshly seeded
        // generators and not with ones that have already been used.
        auto* system = dynamic_cast<ParticleSystem*>(WriteAndLoad({{ParticleSystem::kClassID, fixed}}));
        ASSERT_NE(system, nullptr);
        ParticleArrays& store = system->GetParticles();
        ASSERT_TRUE(store.Resize(20));
        // The same order as in a running system, start values before the shape. Each module has
        // its own generator, and both are covered by the values collected below.
        system->GetInitialModule().Start(system->GetSettings(), store, Matrix4x4f::Identity(), 0, 0);
        system->GetShapeModule().Start(system->GetSettings(), system->GetPlayState(), store, Matrix4x4f::Identity(), 0, 0);
        std::vector<float> values;
        for (size_t i = 0; i < 20; ++i)
        {
            values.push_back(store.position[i].x);
            values.push_back(store.velocity[i].z);
            values.push_back(static_cast<float>(store.randomSeed[i]));
        }
        runs.push_back(values);
    }
    // Compared exactly: the same seed must give the same numbers to the last bit, not just similar
    // ones.
    EXPECT_EQ(runs[0], runs[1]);
}

// Emission from a mesh: the helpers build a small mesh, hang a system on it and start particles
// directly through the two modules, without running frames.
class MeshEmissionTest : public ParticleEngineFixture
{
protected:
    // A unit quad in the xy plane (two triangles), normals +z, red vertices,
    // given to the mesh as a script would.
    static void FillQuad(Mesh& mesh, int32_t topology)
    {
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        const ColorRGBA red(1, 0, 0, 1);
        const ColorRGBA colors[] = {red, red, red, red};
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        mesh.SetColors(colors, 4);
        std::vector<uint16_t> indices;
        if (topology == kMeshTopologyTriangleStrip)
            indices = {0, 1, 2, 3, 3}; // (0, 1, 2), (1, 2, 3) and the degenerate (2, 3, 3)
        else if (topology == kMeshTopologyLines)
            indices = {0, 1, 2, 3};
        else
            indices = {0, 1, 2, 1, 3, 2};
        // The indices come last, after the vertices they refer to. A mesh of lines is accepted
        // here just the same; that it has no triangles to emit from shows later, in the shape.
        ASSERT_TRUE(mesh.SetIndices(indices.data(), indices.size(), 0, topology, kSetIndices16Bit));
    }

    ParticleSystem* SystemOnMesh(Mesh& mesh, int32_t placement)
    {
        ParticleSystem* system = Create<ParticleSystem>();
        system->GetSettings().randomSeed = 3;
        ShapeModule& shape = system->GetShapeModule();
        shape.type = ShapeModule::kMesh;
        shape.placementMode = placement;
        shape.mesh = PPtr<Mesh>(&mesh);
        // Called once the mesh and the placement are set. The shape then holds its triangle
        // tables, so callers can ask for the triangle count before anything is emitted.
        system->AwakeAfterLoad(kAwakeFromCode);
        return system;
    }

    static void Emit(ParticleSystem& system, size_t count)
    {
        ParticleArrays& store = system.GetParticles();
        // The store is set to the given count and filled from index 0, so a second call overwrites
        // the first call's particles instead of adding to them.
        ASSERT_TRUE(store.Resize(count));
        Matrix4x4f matrix;
        // Moves the emitter 10 along z. A particle that the shape did not place stays at exactly
        // (0, 0, 10), and subtracting that offset gives back a position on the mesh.
        matrix.MakeTranslation(Vector3f(0, 0, 10));
        system.GetInitialModule().Start(system.GetSettings(), store, matrix, 0, 0);
        system.GetShapeModule().Start(system.GetSettings(), system.GetPlayState(), store, matrix, 0, 0);
    }
};

TEST_F(MeshEmissionTest, AStripMeshEmitsFromItsNonDegenerateTriangles)
{
    Mesh* mesh = Create<Mesh>();
    FillQuad(*mesh, kMeshTopologyTriangleStrip);
    for (int32_t placement : {ShapeModule::kVertex, ShapeModule::kEdge, ShapeModule::kTriangle})
    {
        SCOPED_TRACE(placement);
        ParticleSystem* system = SystemOnMesh(*mesh, placement);
        // The strip's five indices form three triangles. The last one repeats a vertex and has no
        // area, so it must not be counted.
        EXPECT_EQ(system->GetShapeModule().GetMeshTriangleCount(), 2u);
        // Two right triangles with sides of 1, each of area 0.5.
        EXPECT_NEAR(system->GetShapeModule().GetMeshTotalArea(), 1.0F, 1e-6F);
        Emit(*system, 300);
        const ParticleArrays& store = system->GetParticles();
        for (size_t i = 0; i < 300; ++i)
        {
            const Vector3f p = store.position[i];
            ASSERT_GE(p.x, -1e-5F);
            ASSERT_LE(p.x, 1.0F + 1e-5F);
            ASSERT_GE(p.y, -1e-5F);
            ASSERT_LE(p.y, 1.0F + 1e-5F);
            ASSERT_NEAR(p.z, 10.0F, 1e-5F);
            ASSERT_TRUE(CompareApproximately(store.velocity[i], Vector3f(0, 0, 1), 1e-5F));
            // White times red: green and blue go to 255 x 1 / 256 = 0.
            ASSERT_EQ(store.color[i], PackedColorRGBA(255, 0, 0, 255));
            if (placement == ShapeModule::kEdge)
            {
                // On an edge of one of the two triangles.
                const bool onEdge = std::fabs(p.x) < 1e-4F || std::fabs(p.y) < 1e-4F || std::fabs(p.x - 1) < 1e-4F ||
                                    std::fabs(p.y - 1) < 1e-4F || std::fabs(p.x + p.y - 1) < 1e-4F;
                // The two triangles share the edge from (1, 0) to (0, 1), so its line x + y = 1 is
                // allowed along with the four sides of the quad.
                ASSERT_TRUE(onEdge) << p.x << ", " << p.y;
            }
        }
        DeleteObject(system);
    }
}

TEST_F(MeshEmissionTest, LargerTrianglesAreChosenMoreOftenAndParticlesTakeTheirVertexColours)
{
    // Two triangles side by side, of areas 1.5 and 0.5; each vertex its own colour.
    Mesh* mesh = Create<Mesh>();
    // The first triangle has base 3 and height 1, so its area is 1.5. The second has base 1, from
    // x = 3 to 4, and the same height, so its area is 0.5.
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(0, 1, 0), Vector3f(4, 0, 0)};
    const ColorRGBA colors[] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1),
                                ColorRGBA(128 / 255.0F, 128 / 255.0F, 128 / 255.0F, 1)};
    const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    mesh->SetVertices(positions, 4);
    mesh->SetColors(colors, 4);
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit));

    ParticleSystem* inTriangles = SystemOnMesh(*mesh, ShapeModule::kTriangle);
    ASSERT_NEAR(inTriangles->GetShapeModule().GetMeshTotalArea(), 2.0F, 1e-5F);
    constexpr size_t kCount = 4000;
    Emit(*inTriangles, kCount);
    size_t inLarger = 0;
    for (size_t i = 0; i < kCount; ++i)
        // The larger triangle lies left of the line from (3, 0) to (0, 1).
        inLarger += inTriangles->GetParticles().position[i].x + 3 * inTriangles->GetParticles().position[i].y <= 3.0F + 1e-4F;
    // The larger triangle has 1.5 of the total 2, hence 0.75. With 4000 particles the usual spread
    // is about 0.007, so the tolerance of 0.03 is over four times that.
    const double share = static_cast<double>(inLarger) / kCount;
    EXPECT_NEAR(share, 0.75, 0.03);

    // On a vertex a white particle takes that vertex's colour: c x (v + 1) / 256.
    ParticleSystem* onVertices = SystemOnMesh(*mesh, ShapeModule::kVertex);
    Emit(*onVertices, 200);
    // The start colour is 255 in each channel: a vertex value of 255 gives 255, a value of 0 gives
    // 255 / 256, rounded down to 0, and 128 gives 255 x 129 / 256 = 128.
    const PackedColorRGBA expected[] = {PackedColorRGBA(255, 0, 0, 255), PackedColorRGBA(0, 255, 0, 255),
                                        PackedColorRGBA(0, 0, 255, 255), PackedColorRGBA(128, 128, 128, 255)};
    std::set<int> seen;
    for (size_t i = 0; i < 200; ++i)
    {
        const Vector3f p = onVertices->GetParticles().position[i] - Vector3f(0, 0, 10);
        // Stays at -1 if the particle lies on none of the vertices; the check below then stops the
        // test before the value is used as an index.
        int vertex = -1;
        for (int v = 0; v < 4; ++v)
            if (CompareApproximately(p, positions[v], 1e-5F))
                vertex = v;
        ASSERT_GE(vertex, 0) << p.x << ", " << p.y;
        seen.insert(vertex);
        EXPECT_EQ(onVertices->GetParticles().color[i], expected[vertex]) << vertex;
    }
    // All four vertices must turn up, including the one used by the smaller triangle alone.
    EXPECT_EQ(seen.size(), 4u);
}

// A mesh without colours counts as white: the factor (255 + 1) / 256 leaves
// every channel of the start colour as it is, on vertices, edges and faces.
TEST_F(MeshEmissionTest, AMeshWithoutColoursLeavesTheStartColourUnchanged)
{
    Mesh* mesh = Create<Mesh>();
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint16_t indices[] = {0, 1, 2};
    mesh->SetVertices(positions, 3);
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, kSetIndices16Bit));
    // Four different values, so channels that were mixed up would show. The low 7 is sensitive to
    // the factor: with 255 / 256 instead of 1 it would drop to 6.
    const PackedColorRGBA start(200, 100, 7, 60);
    for (int32_t placement : {ShapeModule::kVertex, ShapeModule::kEdge, ShapeModule::kTriangle})
    {
        SCOPED_TRACE(placement);
        ParticleSystem* system = SystemOnMesh(*mesh, placement);
        ASSERT_EQ(system->GetShapeModule().GetMeshTriangleCount(), 1u);
        system->GetInitialModule().startColor.maxColor = start;
        Emit(*system, 50);
        const ParticleArrays& store = system->GetParticles();
        for (size_t i = 0; i < 50; ++i)
        {
            ASSERT_EQ(store.color[i], start) << i;
        }
        DeleteObject(system);
    }
}

TEST_F(MeshEmissionTest, ALineMeshPlacesNothingAndADeletedMeshStopsMeshEmission)
{
    Mesh* lines = Create<Mesh>();
    FillQuad(*lines, kMeshTopologyLines);
    ParticleSystem* onLines = SystemOnMesh(*lines, ShapeModule::kTriangle);
    // Without a triangle to emit from, the mesh counts as none at all, and the particles keep the
    // position that the start values gave them.
    EXPECT_EQ(onLines->GetShapeModule().GetResolvedMesh(), nullptr);
    Emit(*onLines, 10);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_TRUE(CompareApproximately(onLines->GetParticles().position[i], Vector3f(0, 0, 10), 0));

    Mesh* quad = Create<Mesh>();
    FillQuad(*quad, kMeshTopologyTriangles);
    ParticleSystem* onQuad = SystemOnMesh(*quad, ShapeModule::kTriangle);
    Emit(*onQuad, 50);
    int placed = 0;
    for (size_t i = 0; i < 50; ++i)
        placed += CompareApproximately(onQuad->GetParticles().position[i], Vector3f(0, 0, 10), 0) ? 0 : 1;
    // A few may land so close to the quad's corner at the origin that they look unplaced, so the
    // test does not ask for all 50.
    EXPECT_GT(placed, 45);

    DeleteObject(quad);
    // The system is not told about the deletion here by the test; emitting is what has to cope
    // with the mesh being gone, so it comes before the check of the resolved mesh.
    Emit(*onQuad, 50);
    EXPECT_EQ(onQuad->GetShapeModule().GetResolvedMesh(), nullptr);
    for (size_t i = 0; i < 50; ++i)
        EXPECT_TRUE(CompareApproximately(onQuad->GetParticles().position[i], Vector3f(0, 0, 10), 0));

    // The mesh's delete message does the same at once; a change message rebuilds the tables.
    Mesh* other = Create<Mesh>();
    // The mesh is still empty when the system wakes on it. It gives no triangles yet, but the
    // system has to stay attached to hear of later changes.
    ParticleSystem* onOther = SystemOnMesh(*other, ShapeModule::kVertex);
    EXPECT_EQ(onOther->GetShapeModule().GetMeshTriangleCount(), 0u);
    // Vertex data given to the mesh afterwards reaches the system through
    // the mesh's own change message.
    FillQuad(*other, kMeshTopologyTriangles);
    EXPECT_EQ(onOther->GetShapeModule().GetMeshTriangleCount(), 2u);
    MessageData deleted = MessageData::FromObject(other, Mesh::kClassID);
    // Sent by hand while the mesh still exists, so the message alone, and not a failed lookup, has
    // to make the shape let go of it.
    SendMessageToObject(*onOther, kOnDidModifyMeshDelete, deleted);
    EXPECT_EQ(onOther->GetShapeModule().GetResolvedMesh(), nullptr);
    // Once forgotten, the mesh's later changes leave the system alone.
    const Vector3f moved[] = {Vector3f(5, 5, 5), Vector3f(6, 5, 5), Vector3f(5, 6, 5), Vector3f(6, 6, 5)};
    other->SetVertices(moved, 4);
    EXPECT_EQ(onOther->GetShapeModule().GetResolvedMesh(), nullptr);
    // Emitting again shows that the forgotten mesh does not come back: its vertices now lie around
    // (5, 5, 5), so a particle placed on it would be far from the emitter.
    Emit(*onOther, 5);
    EXPECT_TRUE(CompareApproximately(onOther->GetParticles().position[4], Vector3f(0, 0, 10), 0));
}

// Meshes of stream compression 1 and 2, as files keep them, hold their normals
// as halves or bytes; emission reads them as the legacy mesh emitter does.
TEST_F(MeshEmissionTest, CompressedNormalsGiveTheDirectionOfTravel)
{
    // One storage format for normals with the raw bytes of a single normal, which is written to
    // all three vertices.
    struct Case
    {
        const char* what;
        uint8_t compression;
        std::vector<uint8_t> normalBytes;
    };
    // (1, 0, 0, 0) as halves (1 is 0x3C00, little end first) and as bytes.
    const Case cases[] = {
        {"half normals", 1, {0x00, 0x3C, 0, 0, 0, 0, 0, 0}},
        {"byte normals", 2, {255, 128, 128, 128}},
    };
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    for (const Case& c : cases)
    {
        Mesh* mesh = Create<Mesh>();
        mesh->SetStreamCompression(c.compression);
        // The vertex data is written directly so that the normals are stored in their packed form
        // byte for byte.
        VertexData& data = mesh->GetVertexDataForWriting();
        data.Resize(3, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(c.compression));
        const int expectedFormat = c.compression == 1 ? kVertexFormatHalf : kVertexFormatByte;
        // Makes sure the compression setting really chose the packed format. Otherwise the bytes
        // written below would be laid over a channel of another kind.
        ASSERT_EQ(data.GetChannel(kShaderChannelNormal).format, expectedFormat) << c.what;
        for (uint32_t v = 0; v < 3; ++v)
        {
            data.ChannelPointer<Vector3f>(kShaderChannelVertex)[v] = positions[v];
            // All channels share one stream, so the next vertex's normal lies a whole vertex
            // further on, not one normal further. The step is therefore the stream's stride,
            // counted in bytes.
            uint8_t* normal = data.ChannelPointer<uint8_t>(kShaderChannelNormal).address + v * data.GetStream(0).stride;
            // The length differs between the cases: four halves take eight bytes, four byte
            // components take four. Copying more than the channel holds would run into the
            // neighbouring data.
            std::memcpy(normal, c.normalBytes.data(), c.normalBytes.size());
        }
        const uint16_t indices[3] = {0, 1, 2};
        ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, kSetIndices16Bit)) << c.what;
        for (int32_t placement : {ShapeModule::kVertex, ShapeModule::kTriangle})
        {
            const char* where = placement == ShapeModule::kVertex ? ", at vertices" : ", on triangles";
            SCOPED_TRACE(std::string(c.what) + where);
            ParticleSystem* system = SystemOnMesh(*mesh, placement);
            ASSERT_EQ(system->GetShapeModule().GetMeshTriangleCount(), 1u);
            Emit(*system, 50);
            const ParticleArrays& store = system->GetParticles();
            for (size_t i = 0; i < 50; ++i)
            {
                const Vector3f p = store.position[i] - Vector3f(0, 0, 10);
                // Inside the triangle with corners (0, 0), (1, 0) and (0, 1), or on its edge:
                // neither coordinate below 0 and their sum not above 1.
                ASSERT_TRUE(p.x >= -1e-5F && p.y >= -1e-5F && p.x + p.y <= 1.0F + 1e-5F) << p.x << ", " << p.y;
                const float speed = Magnitude(store.velocity[i]);
                // The velocity is divided by this speed next. Only its direction is tested, with a
                // loose tolerance, because packed normals are not exact.
                ASSERT_GT(speed, 0.0F);
                ASSERT_TRUE(CompareApproximately(store.velocity[i] / speed, Vector3f(1, 0, 0), 0.01F))
                    << store.velocity[i].x << ", " << store.velocity[i].y << ", " << store.velocity[i].z;
            }
            DeleteObject(system);
        }
    }
}
} // namespace
