// The legacy particle emitters and animator run by the per-frame legacy
// pass: emission accounting, capacities, one-shots, the fixed-seed
// generators, emitter motion, the ellipsoid and mesh shapes, and the
// animator's ageing, colours, forces and growth.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/Tests/LegacySceneFixture.h"
#include "Runtime/Particles/TestSupport/FakeRaycast.h"

namespace
{
using legacy_test::LegacySceneTest;

// Drives whole emitter objects through the per-frame legacy pass, or calls Emit directly where the
// animator's step would hide what was emitted. The helpers remove chance from the setup: a point
// emitter with fixed rate and energy gives exact counts and positions, and small meshes give known
// vertices. Tests then read the emitter's particle array, whose order and capacity are part of
// what is checked.
class LegacyEmitterTest : public LegacySceneTest
{
protected:
    // An ellipsoid emitter of a point (no shape offset) emitting `rate` per
    // second of particles living `energy` seconds.
    GameObject& MakePointEmitter(float rate, float energy, bool withAnimator, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = withAnimator ? MakeWith<EllipsoidParticleEmitter, ParticleAnimator>("Emitter", position)
                                              : MakeWith<EllipsoidParticleEmitter>("Emitter", position);
        EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
        emitter.SetEllipsoid(Vector3f(0, 0, 0));
        ParticleEmitter::Settings& s = emitter.GetSettings();
        // Equal minimum and maximum make the random draw irrelevant, so tests can expect exact
        // counts and lifetimes.
        s.minEmission = s.maxEmission = rate;
        s.minEnergy = s.maxEnergy = energy;
        return gameObject;
    }

    Mesh& MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& indices, int topology)
    {
        Mesh& mesh = Make<Mesh>();
        mesh.SetVertices(vertices.data(), vertices.size());
        mesh.SetSubMeshCount(1);
        // EXPECT is needed here because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(mesh.SetIndices(indices.data(), indices.size(), 0, topology, kSetIndices16Bit));
        return mesh;
    }
};

TEST_F(LegacyEmitterTest, AnActiveEmitterIsListedAndTheLoopStepRunsIt)
{
    GameObject& gameObject = MakePointEmitter(10.0F, 3.0F, false);
    ParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
    EXPECT_TRUE(emitter.IsListed());
    LegacyFrame(1.0F);
    // 10 per second over one second is ten whole particles, with no remainder.
    EXPECT_EQ(emitter.GetParticles().size(), 10u);
    gameObject.SetActive(false);
    EXPECT_FALSE(emitter.IsListed());
    LegacyFrame(1.0F);
    EXPECT_EQ(emitter.GetParticles().size(), 10u) << "an inactive emitter is not run";
    gameObject.SetActive(true);
    EXPECT_TRUE(emitter.IsListed());
}

TEST_F(LegacyEmitterTest, RateEmissionReservesWhatLivesAtOnceAndCarriesTheRemainder)
{
    GameObject& gameObject = MakePointEmitter(50.0F, 3.0F, false);
    ParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
    std::vector<size_t> perFrame;
    for (int frame = 0; frame < 60; ++frame)
    {
        const size_t before = emitter.GetParticles().size();
        LegacyFrame(1.0F / 60.0F);
        // The subtraction is unsigned, so it relies on the array not shrinking; no animator is
        // attached and the run lasts one second against an energy of 3.
        perFrame.push_back(emitter.GetParticles().size() - before);
    }
    // Room for what can be alive together: 50 per second times 3 seconds is 150, reserved although
    // only about 50 exist yet.
    EXPECT_EQ(emitter.GetParticles().capacity(), 150u);
    const size_t total = emitter.GetParticles().size();
    // 60 frames of 50/60 add up to 50, but float rounding of the carried remainder may leave the
    // last one for the next frame.
    EXPECT_GE(total, 49u);
    EXPECT_LE(total, 50u);
    // Each frame adds 0.83: the first holds 0.83 and emits none, the second reaches 1.67, emits
    // one and carries 0.67. With a carry below 1 the sum stays below 2, hence at most one per
    // frame.
    EXPECT_EQ(perFrame[0], 0u) << "the first frame carries 0.83 of a particle";
    for (size_t n : perFrame)
        EXPECT_LE(n, 1u);
}

TEST_F(LegacyEmitterTest, AboveTheCapTheEmitterReservesOneMoreAndHoldsAtMostTheCap)
{
    GameObject& gameObject = MakePointEmitter(100000.0F, 1.0F, false);
    ParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
    LegacyFrame(1.0F);
    // Rate times energy asks for 100000, far above the cap of 16250. The capacity is the cap plus
    // one, while the count stops at the cap itself.
    EXPECT_EQ(emitter.GetParticles().capacity(), 16251u);
    EXPECT_EQ(emitter.GetParticles().size(), 16250u);
    LegacyFrame(1.0F);
    EXPECT_EQ(emitter.GetParticles().size(), 16250u);
}

TEST_F(LegacyEmitterTest, AOneShotFiresItsBurstThenWaitsUntilTheArrayEmptied)
{
    GameObject& gameObject = MakePointEmitter(10.0F, 1.0F, true);
    ParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
    emitter.GetSettings().oneShot = true;
    LegacyFrame(0.25F);
    // For a one-shot the emission setting is a burst size, not a rate: ten appear in a quarter
    // second, where a rate of 10 would give only two.
    EXPECT_EQ(emitter.GetParticles().size(), 10u);
    EXPECT_EQ(emitter.GetParticles().capacity(), 10u);
    int frames = 0;
    // The frame limit keeps a shot that never dies from hanging the test; the assertion after the
    // loop then reports it.
    while (!emitter.GetParticles().empty() && frames < 20)
    {
        LegacyFrame(0.25F);
        ++frames;
        if (!emitter.GetParticles().empty())
        {
            EXPECT_EQ(emitter.GetParticles().size(), 10u) << "nothing more while particles live";
        }
    }
    ASSERT_TRUE(emitter.GetParticles().empty());
    LegacyFrame(0.25F);
    EXPECT_EQ(emitter.GetParticles().size(), 10u) << "a fresh shot once the array emptied";

    // With autodestruct armed, the exhausted shot destroys its object instead of firing again.
    Get<ParticleAnimator>(gameObject).SetAutodestruct(true);
    // Eight frames of 0.25 cover two seconds, twice the energy of 1, so the second shot has time
    // to die out.
    for (int i = 0; i < 8 && !emitter.GetParticles().empty(); ++i)
        LegacyFrame(0.25F);
    ASSERT_TRUE(emitter.GetParticles().empty());
    LegacyFrame(0.25F);
    EXPECT_TRUE(emitter.GetParticles().empty());
}

TEST_F(LegacyEmitterTest, APausedFrameNeitherEmitsAgesNorCollides)
{
    GameObject& gameObject = MakeWith<EllipsoidParticleEmitter, ParticleAnimator, WorldParticleCollider>("Paused");
    ParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
    emitter.GetSettings().worldVelocity = Vector3f(0, -1, 0);
    FakeRaycast raycast;
    // Has to be in place before the first frame, since the collider's rays are counted through it.
    IRaycast::Set(&raycast);
    LegacyFrame(0.1F);
    ASSERT_FALSE(emitter.GetParticles().empty());
    const int rays = raycast.rays;
    // The count must be above zero here, otherwise an unchanged count after the paused frame would
    // prove nothing.
    ASSERT_GT(rays, 0);
    // A copy, because the next frame works on the emitter's own array.
    const std::vector<LegacyParticle> before(emitter.GetParticles().begin(), emitter.GetParticles().end());
    // The step is tiny but not zero: a frame this short counts as paused for emitter, animator and
    // collider alike.
    LegacyFrame(0.00005F);
    ASSERT_EQ(emitter.GetParticles().size(), before.size());
    // Comparing raw bytes covers energy, position, velocity and every other field at once. The
    // size check before it keeps the comparison inside both arrays.
    EXPECT_EQ(std::memcmp(before.data(), emitter.GetParticles().begin(), before.size() * sizeof(LegacyParticle)), 0);
    EXPECT_EQ(raycast.rays, rays);
}

TEST_F(LegacyEmitterTest, TheFirstEmissionInheritsNoJumpButLaterMotionIsInherited)
{
    GameObject& gameObject = MakePointEmitter(10.0F, 5.0F, false);
    ParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
    emitter.GetSettings().emitterVelocityScale = 1.0F;
    // Moved before the first emission. Had the jump from the origin been inherited, the particles
    // would start with a speed of 10 instead of 0.
    TransformOf(gameObject).SetLocalPosition(Vector3f(10, 0, 0));
    LegacyFrame(1.0F);
    ASSERT_EQ(emitter.GetParticles().size(), 10u);
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
        EXPECT_EQ(p.position, Vector3f(10, 0, 0));
    }
    TransformOf(gameObject).SetLocalPosition(Vector3f(12, 0, 0));
    LegacyFrame(1.0F);
    ASSERT_EQ(emitter.GetParticles().size(), 20u);
    // New particles are appended, so the second frame's ten sit behind the first ten.
    for (size_t i = 10; i < 20; ++i)
    {
        const LegacyParticle& p = emitter.GetParticles()[i];
        // Moving 2 units in 1 second at a scale of 1 gives a speed of 2.
        EXPECT_NEAR(p.velocity.x, 2.0F, 1e-5F) << "distance / dt x scale";
        EXPECT_GE(p.position.x, 10.0F);
        // The upper limit is the new emitter position 12 plus one second of travel at the
        // inherited speed of 2; the lower limit is the old position 10.
        EXPECT_LE(p.position.x, 14.0F + 1e-4F);
    }
}

TEST_F(LegacyEmitterTest, ALevelLoadRestartsAllFourGenerators)
{
    // One run builds both kinds of emitter, steps three frames and returns a copy of the
    // particles, since the objects are deleted before it ends. Each run uses fresh objects, so
    // only the generators can carry state from one run to the next.
    const auto run = [&] {
        GameObject& a = MakeWith<EllipsoidParticleEmitter, ParticleAnimator>("Ellipsoid");
        EllipsoidParticleEmitter& ellipsoid = Get<EllipsoidParticleEmitter>(a);
        // The wide emission range and the random velocity and force make the result depend on the
        // draws; fixed settings would give equal runs even with drifting generators.
        ellipsoid.GetSettings().minEmission = 5.0F;
        ellipsoid.GetSettings().maxEmission = 40.0F;
        ellipsoid.GetSettings().rndVelocity = Vector3f(1, 2, 3);
        Get<ParticleAnimator>(a).GetSettings().rndForce = Vector3f(4, 5, 6);
        GameObject& b = MakeWith<MeshParticleEmitter>("Mesh");
        MeshParticleEmitter& meshEmitter = Get<MeshParticleEmitter>(b);
        meshEmitter.SetMesh(PPtr<Mesh>(&MakeMesh({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}, {0, 1, 2}, kMeshTopologyTriangles)));
        for (int frame = 0; frame < 3; ++frame)
            LegacyFrame(0.1F);
        std::vector<LegacyParticle> out(ellipsoid.GetParticles().begin(), ellipsoid.GetParticles().end());
        out.insert(out.end(), meshEmitter.GetParticles().begin(), meshEmitter.GetParticles().end());
        for (GameObject* made : {&a, &b})
        {
            DeleteGameObjectForTest(*made);
            // Takes the deleted object off the fixture's list. The two objects must be its last
            // entries, so nothing else may be added to the list after them within a run.
            m_Made.pop_back();
        }
        return out;
    };
    const std::vector<LegacyParticle> first = run();
    ASSERT_GT(first.size(), 2u);
    const std::vector<LegacyParticle> drifted = run();
    // The size is compared first, so the byte comparison runs only on arrays of equal length.
    EXPECT_FALSE(drifted.size() == first.size() &&
                 std::memcmp(drifted.data(), first.data(), first.size() * sizeof(LegacyParticle)) == 0)
        << "without a level load the sequences run on";
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Invoke();
    const std::vector<LegacyParticle> again = run();
    ASSERT_EQ(again.size(), first.size());
    // Equal bytes also require that the very first run began from the state a level load sets, so
    // nothing may draw from these generators before it.
    EXPECT_EQ(std::memcmp(again.data(), first.data(), first.size() * sizeof(LegacyParticle)), 0);
}

TEST_F(LegacyEmitterTest, TheFourGeneratorsRestartFromTheirOwnSeeds)
{
    const struct
    {
        LegacyRandomKind kind;
        uint32_t seed;
    } generators[] = {{kLegacyEmissionRandom, 5}, {kLegacyEllipsoidRandom, 3}, {kLegacyMeshRandom, 4}, {kLegacyAnimatorRandom, 2}};
    // Drawing once puts each generator out of step, so one that the callback missed would give its
    // second number below and fail.
    for (const auto& g : generators)
        GetLegacyRandom(g.kind).Next();
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Invoke();
    for (const auto& g : generators)
    {
        ParticleRandomGenerator expected;
        expected.Seed(g.seed);
        // The four seeds differ, so two generators with swapped seeds are caught as well.
        EXPECT_EQ(GetLegacyRandom(g.kind).Next(), expected.Next()) << "seed " << g.seed;
    }
}

TEST_F(LegacyEmitterTest, TheEllipsoidShellRunsFromTheCubeRootOfTheMinimumRange)
{
    for (const float range : {1.0F, 0.125F, 0.0F})
    {
        GameObject& gameObject = MakePointEmitter(200.0F, 5.0F, false);
        EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
        // With all three radii 1 and the emitter at the origin, the distance of a particle from
        // the origin is its radius in the shell.
        emitter.SetEllipsoid(Vector3f(1, 1, 1));
        emitter.SetMinEmitterRange(range);
        LegacyFrame(1.0F);
        ASSERT_EQ(emitter.GetParticles().size(), 200u);
        // Starts beyond the largest possible radius of 1, so that the first particle replaces it.
        float nearest = 2.0F;
        for (const LegacyParticle& p : emitter.GetParticles())
        {
            const float radius = std::sqrt(SqrMagnitude(p.position));
            nearest = std::min(nearest, radius);
            EXPECT_LE(radius, 1.0F + 1e-5F);
            // The volume within radius r grows with r cubed, so a minimum range of 0.125 is an
            // inner radius of 0.5. Range 1 leaves only the surface and range 0 the whole ball.
            EXPECT_GE(radius, std::cbrt(range) - 1e-5F) << range;
        }
        if (range == 0.0F)
        {
            EXPECT_LT(nearest, 0.5F) << "the whole ball is filled";
        }
        else if (range == 0.125F)
        {
            // Shows that the shell is filled down towards its inner edge, not just bounded by it.
            // With an even fill about a tenth of the particles lie between 0.5 and 0.6, so 200 of
            // them make a miss very unlikely.
            EXPECT_LT(nearest, 0.6F) << "down to half the radius";
        }
    }
}

TEST_F(LegacyEmitterTest, TangentSpeedsCircleAndPushAwayFromTheCentre)
{
    GameObject& gameObject = MakePointEmitter(50.0F, 5.0F, false);
    EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(gameObject);
    emitter.SetEllipsoid(Vector3f(1, 1, 1));
    // Pins the particles to the unit sphere, so that their positions are unit vectors; the dot
    // product below depends on it.
    emitter.SetMinEmitterRange(1.0F);
    emitter.GetSettings().tangentVelocity = Vector3f(0, 0, 3);
    LegacyFrame(1.0F);
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        EXPECT_NEAR(std::sqrt(SqrMagnitude(p.velocity)), 3.0F, 1e-4F);
        // Speed 3 times distance 1 gives a dot product of 3 only when the velocity points straight
        // outwards; a tangential velocity would give 0.
        EXPECT_NEAR(Dot(p.velocity, p.position), 3.0F, 1e-4F) << "radial, away from the centre";
    }
}

TEST_F(LegacyEmitterTest, SystematicEmissionWalksTheVerticesAcrossFrames)
{
    GameObject& gameObject = MakeWith<MeshParticleEmitter>("Systematic");
    MeshParticleEmitter& emitter = Get<MeshParticleEmitter>(gameObject);
    const std::vector<Vector3f> vertices = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0), Vector3f(4, 0, 0)};
    emitter.SetMesh(PPtr<Mesh>(&MakeMesh(vertices, {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles)));
    emitter.SetSystematic(true);
    ParticleEmitter::Settings& s = emitter.GetSettings();
    // Three whole particles per one-second frame leave no remainder to disturb the walk.
    s.minEmission = s.maxEmission = 3.0F;
    s.minEnergy = s.maxEnergy = 10.0F;
    // The next vertex is remembered between frames and wraps after the fourth: 0 1 2, then 3 0 1,
    // then 2 3 0. A walk over the index list 0 1 2 0 2 3 would give 0 2 3 in the second frame
    // instead.
    const int expected[3][3] = {{0, 1, 2}, {3, 0, 1}, {2, 3, 0}};
    for (int frame = 0; frame < 3; ++frame)
    {
        LegacyFrame(1.0F);
        ASSERT_EQ(emitter.GetParticles().size(), static_cast<size_t>(3 * (frame + 1)));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(emitter.GetParticles()[static_cast<size_t>(3 * frame + k)].position, vertices[static_cast<size_t>(expected[frame][k])])
                << "frame " << frame << " particle " << k;
    }
}

TEST_F(LegacyEmitterTest, ThePlacementFollowsTheMeshFilterAndTheTransformScale)
{
    GameObject& gameObject = MakeWith<MeshParticleEmitter, MeshFilter>("Filtered");
    MeshParticleEmitter& emitter = Get<MeshParticleEmitter>(gameObject);
    Mesh& mesh = MakeMesh({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}, {0, 1, 2}, kMeshTopologyTriangles);
    const std::vector<Vector3f> normals = {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
    mesh.SetNormals(normals.data(), normals.size());
    Get<MeshFilter>(gameObject).SetSharedMesh(mesh.GetInstanceID());
    EXPECT_EQ(emitter.GetMesh().GetInstanceID(), mesh.GetInstanceID()) << "the filter hands its mesh to the emitter";
    // Stretching x alone moves the first corner from (1, 0, 0) to (2, 0, 0), which turns the
    // triangle's plane into x/2 + y + z = 1.
    TransformOf(gameObject).SetLocalScale(Vector3f(2, 1, 1));
    emitter.SetInterpolateTriangles(true);
    emitter.SetNormalVelocity(1.0F, 1.0F);
    ParticleEmitter::Settings& s = emitter.GetSettings();
    s.minEmission = s.maxEmission = 20.0F;
    LegacyFrame(1.0F);
    ASSERT_EQ(emitter.GetParticles().size(), 20u);
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        // On the scaled triangle x/2 + y + z = 1; pushed along the bent, unit normal.
        EXPECT_NEAR(p.position.x / 2.0F + p.position.y + p.position.z, 1.0F, 1e-4F);
        // The normal (1, 0, 0) keeps its direction under this scale, but its length would change.
        // A speed of exactly 1 shows that it is made unit length again before the normal velocity
        // is applied.
        EXPECT_NEAR(p.velocity.x, 1.0F, 1e-5F);
        EXPECT_NEAR(p.velocity.y, 0.0F, 1e-5F);
    }
}

// Meshes of stream compression 1 and 2 keep their normals as halves or as
// bytes, as a file of such a mesh loads them where the device takes them.
TEST_F(LegacyEmitterTest, CompressedNormalsPushParticlesAlongTheirDecodedDirection)
{
    struct Case
    {
        const char* what;
        uint8_t compression;
        std::vector<uint8_t> normalBytes;
    };
    // (0, 0, 1, 0) as halves (1 is 0x3C00, little end first) and as bytes.
    const Case cases[] = {
        {"half normals", 1, {0, 0, 0, 0, 0x00, 0x3C, 0, 0}},
        {"byte normals", 2, {128, 128, 255, 128}},
    };
    const Vector3f positions[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (const Case& c : cases)
    {
        Mesh& mesh = Make<Mesh>();
        mesh.SetStreamCompression(c.compression);
        VertexData& data = mesh.GetVertexDataForWriting();
        data.Resize(3, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(c.compression));
        const int normalFormat = data.GetChannel(kShaderChannelNormal).format;
        // Must hold before any bytes are written: the two cases differ in size, eight bytes
        // against four, and the copy below trusts that the channel has room for them.
        ASSERT_EQ(normalFormat, c.compression == 1 ? kVertexFormatHalf : kVertexFormatByte) << c.what;
        for (uint32_t v = 0; v < 3; ++v)
        {
            data.ChannelPointer<Vector3f>(kShaderChannelVertex)[v] = positions[v];
            // All channels share stream 0, so one vertex's normal lies a whole stream stride after
            // the previous one's, not a normal's size after it.
            uint8_t* normal = data.ChannelPointer<uint8_t>(kShaderChannelNormal).address + v * data.GetStream(0).stride;
            std::memcpy(normal, c.normalBytes.data(), c.normalBytes.size());
        }
        const uint16_t indices[3] = {0, 1, 2};
        ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kMeshTopologyTriangles, kSetIndices16Bit)) << c.what;

        // Covers both ways of placing a particle, at a vertex and inside a triangle, since each
        // has to decode the stored normals.
        for (const bool interpolate : {false, true})
        {
            GameObject& gameObject = MakeWith<MeshParticleEmitter>(c.what);
            MeshParticleEmitter& emitter = Get<MeshParticleEmitter>(gameObject);
            emitter.SetMesh(PPtr<Mesh>(&mesh));
            emitter.SetInterpolateTriangles(interpolate);
            emitter.SetNormalVelocity(2.0F, 2.0F);
            emitter.Emit(6, 1.0F);
            ASSERT_EQ(emitter.GetParticles().size(), 6u) << c.what;
            for (const LegacyParticle& p : emitter.GetParticles())
            {
                // Holds for the three vertices as well as for points between them, so one check
                // serves both ways of placing.
                EXPECT_NEAR(p.position.x + p.position.y + p.position.z, 1.0F, 1e-4F) << c.what;
                // At a speed of 2 this allows an error of 0.01 in the decoded normal, because a
                // byte of 128 need not decode to exactly 0.
                EXPECT_NEAR(p.velocity.x, 0.0F, 0.02F) << c.what << (interpolate ? ", on triangles" : ", at vertices");
                EXPECT_NEAR(p.velocity.y, 0.0F, 0.02F) << c.what << (interpolate ? ", on triangles" : ", at vertices");
                EXPECT_NEAR(p.velocity.z, 2.0F, 1e-3F) << c.what << (interpolate ? ", on triangles" : ", at vertices");
            }
        }
    }
}

TEST_F(LegacyEmitterTest, MeshesWithoutASampleableTriangleLeaveParticlesZeroFilled)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> indices;
        int topology;
    };
    // A strip of n indices has n - 2 triangles, and one with a repeated index has no area. The
    // first strip yields 0 0 1, 0 1 1, 1 1 2 and 1 2 2, all degenerate; the other two are too
    // short to hold a triangle.
    const Case cases[] = {
        {"a strip of only degenerate triangles", {0, 0, 1, 1, 2, 2}, kMeshTopologyTriangleStrip},
        {"a strip of two indices", {0, 1}, kMeshTopologyTriangleStrip},
        {"a strip of one index", {2}, kMeshTopologyTriangleStrip},
    };
    for (const Case& c : cases)
    {
        GameObject& gameObject = MakeWith<MeshParticleEmitter, ParticleAnimator>(c.what);
        MeshParticleEmitter& emitter = Get<MeshParticleEmitter>(gameObject);
        emitter.SetMesh(PPtr<Mesh>(&MakeMesh({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}, c.indices, c.topology)));
        emitter.SetInterpolateTriangles(true);
        emitter.GetSettings().minEmission = emitter.GetSettings().maxEmission = 10.0F;
        // Emission without the animator's step, to see the particles as placed.
        emitter.Emit(4, 1.0F);
        // The requested number is still appended when nothing can be sampled; the particles are
        // left zeroed rather than skipped.
        ASSERT_EQ(emitter.GetParticles().size(), 4u) << c.what;
        for (const LegacyParticle& p : emitter.GetParticles())
        {
            LegacyParticle zero{};
            EXPECT_EQ(std::memcmp(&p, &zero, sizeof(LegacyParticle)), 0) << c.what;
        }
        // Their energy of 0 lets the animator remove them at once.
        LegacyFrame(0.1F);
        EXPECT_TRUE(std::none_of(emitter.GetParticles().begin(), emitter.GetParticles().end(),
                                 [](const LegacyParticle& p) { return p.startEnergy == 0.0F; }))
            << c.what;
    }
    // A proper strip triangle among degenerate ones is found.
    GameObject& proper = MakeWith<MeshParticleEmitter>("Proper");
    MeshParticleEmitter& emitter = Get<MeshParticleEmitter>(proper);
    // The triangles of this strip are 0 0 0, 0 0 0, 0 0 1 and 0 1 2, so only the last one has
    // area. A particle left zeroed would sum to 0 and fail the check below.
    emitter.SetMesh(PPtr<Mesh>(&MakeMesh({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}, {0, 0, 0, 0, 1, 2}, kMeshTopologyTriangleStrip)));
    emitter.SetInterpolateTriangles(true);
    emitter.Emit(20, 1.0F);
    for (const LegacyParticle& p : emitter.GetParticles())
        EXPECT_NEAR(p.position.x + p.position.y + p.position.z, 1.0F, 1e-4F);
}

TEST_F(LegacyEmitterTest, AMissingMeshEmitsAtTheEmitterPosition)
{
    // Placed away from the origin, so that emission at the emitter differs from particles left at
    // zero.
    GameObject& gameObject = MakeWith<MeshParticleEmitter>("NoMesh", Vector3f(3, 4, 5));
    MeshParticleEmitter& emitter = Get<MeshParticleEmitter>(gameObject);
    emitter.GetSettings().minEmission = emitter.GetSettings().maxEmission = 5.0F;
    LegacyFrame(1.0F);
    ASSERT_EQ(emitter.GetParticles().size(), 5u);
    for (const LegacyParticle& p : emitter.GetParticles())
        EXPECT_EQ(p.position, Vector3f(3, 4, 5));
}

TEST_F(LegacyEmitterTest, TheSerializedFormsReadBack)
{
    GameObject& gameObject = MakeWith<EllipsoidParticleEmitter, ParticleAnimator>("Saved");
    EllipsoidParticleEmitter& ellipsoid = Get<EllipsoidParticleEmitter>(gameObject);
    ellipsoid.SetEllipsoid(Vector3f(1, 2, 3));
    ellipsoid.SetMinEmitterRange(0.5F);
    ellipsoid.GetSettings().oneShot = true;
    ellipsoid.GetSettings().tangentVelocity = Vector3f(7, 8, 9);
    // The copy starts from defaults, so the non-default values set above can reach it only through
    // the serialized data.
    EllipsoidParticleEmitter& ellipsoidCopy = Make<EllipsoidParticleEmitter>();
    ExpectObjectRoundTrip(ellipsoid, ellipsoidCopy);
    EXPECT_EQ(ellipsoidCopy.GetEllipsoid(), Vector3f(1, 2, 3));
    EXPECT_TRUE(ellipsoidCopy.GetSettings().oneShot);
    const TypeTree tree = BuildObjectTree(ellipsoid, 0);
    EXPECT_EQ(tree.m_Version, 2);

    ParticleAnimator& animator = Get<ParticleAnimator>(gameObject);
    animator.GetSettings().damping = 0.25F;
    animator.GetSettings().colorAnimation[3] = PackedColorRGBA(1, 2, 3, 4);
    animator.SetAutodestruct(true);
    ParticleAnimator& animatorCopy = Make<ParticleAnimator>();
    ExpectObjectRoundTrip(animator, animatorCopy);
    EXPECT_EQ(animatorCopy.GetSettings().colorAnimation[3], PackedColorRGBA(1, 2, 3, 4));
    EXPECT_EQ(animatorCopy.GetAutodestructState(), ParticleAnimator::kAutodestructArmed);

    // A damping outside [0, 1] read from a file is clamped.
    animator.GetSettings().damping = 3.0F;
    std::vector<uint8_t> bytes = WriteObjectBytes(animator, 0);
    ParticleAnimator& clamped = Make<ParticleAnimator>();
    EXPECT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { clamped.ReadObjectData(transfer); }));
    EXPECT_EQ(clamped.GetSettings().damping, 1.0F);

    MeshParticleEmitter& meshEmitter = Make<MeshParticleEmitter>();
    meshEmitter.SetSystematic(true);
    meshEmitter.SetNormalVelocity(-1.0F, 2.0F);
    MeshParticleEmitter& meshCopy = Make<MeshParticleEmitter>();
    ExpectObjectRoundTrip(meshEmitter, meshCopy);
    EXPECT_TRUE(meshCopy.GetSystematic());
    // These were made on their own rather than as components of a game object, so the test deletes
    // them itself. The list names its element type because the pointers differ in type.
    for (Object* object : std::initializer_list<Object*>{&ellipsoidCopy, &animatorCopy, &clamped, &meshEmitter, &meshCopy})
        DeleteObject(object);
}

// Calls the animator's Update directly on a particle array and an info record owned by the
// fixture, without an emitter or the frame pass. Each test thus picks exact energies and steps,
// and m_Info keeps its contents from one update to the next as the test goes on.
class ParticleAnimatorTest : public LegacyEmitterTest
{
protected:
    void SetUp() override
    {
        LegacyEmitterTest::SetUp();
        m_Object = &MakeWith<ParticleAnimator>("Animator");
        m_Animator = &Get<ParticleAnimator>(*m_Object);
        m_Info.maxEmitterParticleSize = 1.0F;
        m_Info.maxEnergy = 2.0F;
    }
    // Returns a reference into the array. Use it within the same statement, as the tests do,
    // because a later append or removal may put another particle there or move the storage.
    LegacyParticle& Add(float energy, float startEnergy)
    {
        LegacyParticle p{};
        p.energy = energy;
        p.startEnergy = startEnergy;
        p.size = 2.0F;
        m_Particles.Append(p);
        return m_Particles[m_Particles.size() - 1];
    }

    GameObject* m_Object = nullptr;
    ParticleAnimator* m_Animator = nullptr;
    LegacyParticleArray m_Particles;
    ParticleEmitterInfo m_Info;
};

TEST_F(ParticleAnimatorTest, ColoursRunThroughTheFiveKeysFromBirthToDeath)
{
    PackedColorRGBA* keys = m_Animator->GetSettings().colorAnimation;
    keys[0] = PackedColorRGBA(255, 0, 0, 255);
    keys[1] = PackedColorRGBA(0, 255, 0, 255);
    keys[2] = PackedColorRGBA(0, 0, 255, 128);
    keys[3] = PackedColorRGBA(10, 20, 30, 40);
    keys[4] = PackedColorRGBA(0, 0, 0, 0);
    Add(1.5F, 2.0F);
    // Born this frame: startEnergy + the frame + 0.001.
    Add(2.0F + 0.5F + 0.001F, 2.0F);
    // Ageing comes before colouring. The first particle drops from 1.5 to 1.0, half of its 2.0;
    // coloured by its old energy it would be at 0.75, which is key 1.
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    ASSERT_EQ(m_Particles.size(), 2u);
    EXPECT_EQ(m_Particles[0].color, keys[2]) << "energy / startEnergy = 0.5 is key 2 exactly";
    // After the step the energy is 2.001, just over the start energy, so the ratio must be limited
    // to 1. The blend then stops at 255 of 256 steps and even a newborn particle falls just short
    // of key 0: red becomes 255 * 255 / 256, cut to 254.
    const uint32_t nearBirth = ParticleAnimator::LerpPackedColor(keys[1].GetUInt32(), keys[0].GetUInt32(), 255);
    EXPECT_EQ(m_Particles[1].color.GetUInt32(), nearBirth) << "255/256 of the way from key 1 to key 0";
    EXPECT_EQ(m_Particles[1].color, PackedColorRGBA(254, 0, 0, 255));
}

TEST_F(ParticleAnimatorTest, ZeroDampingLeavesTheForceStepAndFullDampingKeepsTheVelocity)
{
    ParticleAnimator::Settings& s = m_Animator->GetSettings();
    s.damping = 0.0F;
    s.force = Vector3f(1, 2, 3);
    Add(10.0F, 10.0F).velocity = Vector3f(5, 5, 5);
    for (int frame = 0; frame < 2; ++frame)
    {
        m_Animator->Update(m_Particles, m_Info, 0.5F);
        // Damping 0 wipes the old velocity before the force is added, so each frame ends with
        // force times 0.5. The second frame shows that nothing accumulates.
        EXPECT_EQ(m_Particles[0].velocity, Vector3f(0.5F, 1.0F, 1.5F)) << frame;
    }
    s.damping = 1.0F;
    s.force = Vector3f(0, 0, 0);
    m_Particles[0].velocity = Vector3f(5, 5, 5);
    m_Particles[0].position = Vector3f(0, 0, 0);
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    EXPECT_EQ(m_Particles[0].velocity, Vector3f(5, 5, 5));
    // A velocity of 5 over half a second moves the particle 2.5 on each axis.
    EXPECT_EQ(m_Particles[0].position, Vector3f(2.5F, 2.5F, 2.5F));
    EXPECT_EQ(m_Info.boundsMin, Vector3f(2.5F, 2.5F, 2.5F)) << "the bounds are rebuilt from the moved particles";
}

TEST_F(ParticleAnimatorTest, NegativeGrowthHalvesSizesPerSecondAndKeepsTheEmittersMaximum)
{
    m_Animator->GetSettings().sizeGrow = -0.5F;
    Add(10.0F, 10.0F);
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    // The size is multiplied by (1 - 0.5) to the power of the step, so two half seconds halve it
    // once: 2 to 1.41 to 1. The result depends on elapsed time, not on the number of frames.
    EXPECT_NEAR(m_Particles[0].size, 1.0F, 1e-6F);
    // The maximum comes from the emitter's own size limit of 1 and not from the particles, which
    // start at size 2 here.
    EXPECT_EQ(m_Info.maxParticleSize, 1.0F);
    m_Animator->GetSettings().sizeGrow = 1.0F;
    m_Animator->Update(m_Particles, m_Info, 1.0F);
    // With growth the limit covers a whole life: 1 * (1 + 1) to the power of 2 is 4, although the
    // particle itself has only reached 2.
    EXPECT_NEAR(m_Info.maxParticleSize, 4.0F, 1e-5F) << "maxSize x 2^maxEnergy";
}

TEST_F(ParticleAnimatorTest, EnergyUsedUpExactlyIsRemovedAndNaNEnergyStays)
{
    Add(0.5F, 1.0F).position = Vector3f(1, 0, 0);
    // Any comparison with NaN is false, so the test for used-up energy does not catch this
    // particle and it stays alive.
    Add(std::nanf(""), 1.0F).position = Vector3f(2, 0, 0);
    Add(2.0F, 2.0F).position = Vector3f(3, 0, 0);
    // The first particle lands exactly on 0, which counts as dead. The velocities are zero, so the
    // positions serve as names to follow the particles by.
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    ASSERT_EQ(m_Particles.size(), 2u);
    // The last particle took the removed one's slot.
    EXPECT_EQ(m_Particles[0].position, Vector3f(3, 0, 0));
    EXPECT_TRUE(std::isnan(m_Particles[1].energy));
}

TEST_F(ParticleAnimatorTest, StopSimulationLeavesParticlesAndBoundsAlone)
{
    m_Animator->GetSettings().stopSimulation = true;
    Add(1.0F, 1.0F).velocity = Vector3f(1, 0, 0);
    // The particle sits at the origin, so bounds rebuilt from it would lose this far point.
    m_Info.Encapsulate(Vector3f(9, 9, 9));
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    EXPECT_EQ(m_Particles[0].energy, 1.0F);
    EXPECT_EQ(m_Particles[0].position, Vector3f(0, 0, 0));
    EXPECT_EQ(m_Info.boundsMax, Vector3f(9, 9, 9));
}

TEST_F(ParticleAnimatorTest, AutodestructDestroysTheObjectOnceItsParticlesAreGone)
{
    m_Animator->SetAutodestruct(true);
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    // Being armed is not enough: an empty array before the first emission must not destroy the
    // object.
    EXPECT_FALSE(m_Animator->WillAutodestruct(m_Info)) << "armed, nothing seen, never emitted";
    Add(0.25F, 1.0F);
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    // The particle lives and dies within this one update, 0.25 minus 0.5 being below zero, yet it
    // is recorded as seen. The check for particles therefore has to come before the removal.
    EXPECT_EQ(m_Animator->GetAutodestructState(), ParticleAnimator::kAutodestructSeenParticles);
    EXPECT_TRUE(m_Particles.empty());
    // Taken beforehand, because the object can't be asked for its id once it is gone.
    const InstanceID id = m_Object->GetInstanceID();
    m_Animator->Update(m_Particles, m_Info, 0.5F);
    // The update only queues the destruction; running the delayed calls carries it out.
    GetDelayedCallManager()->Update(-1);
    EXPECT_EQ(FindLiveObjectUnlocked(id), nullptr);
    // The object made in SetUp no longer exists, so its entry is dropped to keep the fixture from
    // deleting it a second time.
    m_Made.pop_back();
}
} // namespace
