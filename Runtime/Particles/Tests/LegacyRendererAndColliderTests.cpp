// The legacy particle renderer's quads, tiles, sort and bounds as drawn into
// the streaming buffer, and the world collider's bounces and messages
// against stand-in ray casts, both reached through the emitter's frame.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <cmath>
#include <vector>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Particles/Tests/LegacySceneFixture.h"
#include "Runtime/Particles/TestSupport/FakeRaycast.h"

namespace
{
using legacy_test::ExpectNear;
using legacy_test::LegacySceneTest;

// Gives each test one object with an emitter and a renderer, with emission off, so the particles
// are the ones a test appends through Add. A test sets up the renderer, adds particles, and calls
// DrawQuads, which draws into the recording buffer and hands back the vertices in view space, four
// to a quad. The emitter and renderer share one particle array, so what a test changes in it shows
// in the next draw, and a sorted draw reorders it in turn.
class LegacyRendererTest : public LegacySceneTest
{
protected:
    void SetUp() override
    {
        LegacySceneTest::SetUp();
        m_Object = &MakeWith<EllipsoidParticleEmitter, ParticleRenderer>("Particles");
        m_Emitter = &Get<EllipsoidParticleEmitter>(*m_Object);
        m_Emitter->GetSettings().emit = false;
        m_Renderer = &Get<ParticleRenderer>(*m_Object);
        // Sizes are not capped in these tests.
        m_Renderer->SetMaxParticleSize(100.0F);
    }
    // Appends a particle at the start of its life: energy equals startEnergy, so the ratio that
    // picks a texture tile is 1 until a test lowers the energy. The returned reference points into
    // the emitter's array, so use it before the next Add, which may move the particles.
    LegacyParticle& Add(const Vector3f& position, float size = 1.0F)
    {
        LegacyParticle p{};
        p.position = position;
        p.size = size;
        p.energy = 1.0F;
        p.startEnergy = 1.0F;
        p.color = PackedColorRGBA(255, 255, 255, 255);
        m_Emitter->GetParticles().Append(p);
        // The particle goes into the array directly rather than through emission, so the emitter's
        // bounds are widened by hand to take it in.
        m_Emitter->GetInfo().Encapsulate(position);
        return m_Emitter->GetParticles()[m_Emitter->GetParticles().size() - 1];
    }
    // Draws once and returns that draw's vertices. The recorded draws are cleared first, so index
    // 0 is this draw even when a test calls it repeatedly.
    std::vector<LegacyParticleVertex> DrawQuads()
    {
        m_Device.vbo.drawn.clear();
        Draw(*m_Renderer);
        // EXPECT with an early return stands in for ASSERT, which cannot be used in a function
        // that returns a value; the return keeps the lines below from indexing an empty list.
        EXPECT_EQ(m_Device.vbo.drawn.size(), 1u);
        if (m_Device.vbo.drawn.empty())
            return {};
        EXPECT_EQ(m_Device.vbo.drawn[0].mask, 15u);
        EXPECT_EQ(m_Device.vbo.drawn[0].topology, 2);
        return m_Device.vbo.Vertices<LegacyParticleVertex>(0);
    }

    GameObject* m_Object = nullptr;
    EllipsoidParticleEmitter* m_Emitter = nullptr;
    ParticleRenderer* m_Renderer = nullptr;
};

TEST_F(LegacyRendererTest, BillboardsAreViewSpaceSquaresDrawnWithAnIdentityView)
{
    // Size 2 is the full width, so each side lies 1 from the centre: x runs from 0 to 2 and y from
    // 1 to 3.
    Add(Vector3f(1, 2, 10), 2.0F);
    const std::vector<LegacyParticleVertex> v = DrawQuads();
    ASSERT_EQ(v.size(), 4u);
    // The camera at the origin: view space is the world with z negated.
    ExpectNear(v[0].position, Vector3f(0, 3, -10), "top left");
    ExpectNear(v[1].position, Vector3f(2, 3, -10), "top right");
    ExpectNear(v[2].position, Vector3f(2, 1, -10), "bottom right");
    ExpectNear(v[3].position, Vector3f(0, 1, -10), "bottom left");
    // Corners go clockwise from the top left, and v grows upward: corner 0 takes (0, 1) and corner
    // 2, the bottom right, takes (1, 0).
    EXPECT_EQ(v[0].normal, Vector3f(0, 0, 1));
    EXPECT_EQ(v[0].u, 0.0F);
    EXPECT_EQ(v[0].v, 1.0F);
    EXPECT_EQ(v[2].u, 1.0F);
    EXPECT_EQ(v[2].v, 0.0F);
    // The device's view is restored after the draw.
    const Matrix4x4f& view = m_Device.GetViewMatrix();
    const Matrix4x4f& expected = m_Camera->GetWorldToCameraMatrix();
    // Compared exactly, element by element, since a restored matrix leaves no rounding to allow
    // for.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view.m_Data[i], expected.m_Data[i]) << i;
}

TEST_F(LegacyRendererTest, TheSizeCapLimitsAParticleToAShareOfTheViewWidth)
{
    // Replaces the fixture's loose cap of 100. The particle below asks for a width of 50 at depth
    // 1, so the cap and not the size should decide the quad's width.
    m_Renderer->SetMaxParticleSize(0.25F);
    Add(Vector3f(0, 0, 1), 50.0F);
    const std::vector<LegacyParticleVertex> v = DrawQuads();
    ASSERT_EQ(v.size(), 4u);
    // The view's width at depth 1 is the far plane's width scaled by 1 / far.
    const float width = m_Camera->GetFarPlaneWorldWidth() / m_Camera->GetFar();
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 0.25F * width, 1e-4F);
}

TEST_F(LegacyRendererTest, FourByTwoTilesRunFromTheTopLeftThroughAllFramesOverALife)
{
    ParticleRenderer::UVAnimation& uv = m_Renderer->GetUVAnimation();
    uv.xTile = 4;
    uv.yTile = 2;
    uv.cycles = 1.0F;
    // The grid fields are written directly, so the tile table has to be built after them and
    // before any tile is read or drawn.
    m_Renderer->GenerateUVTiles();
    ASSERT_EQ(m_Renderer->GetTileCount(), 8u);
    const Rectf& first = m_Renderer->GetTile(0);
    EXPECT_EQ(first.x, 0.0F);
    EXPECT_EQ(first.y, 0.5F);
    EXPECT_EQ(first.width, 0.25F);
    EXPECT_EQ(first.height, 0.5F);
    // Tile 5 of a grid four wide is column 1 of the second row: x = 1 x 0.25, and y = 1 - 2 x 0.5
    // = 0, because rows are counted from the top while v grows upward.
    EXPECT_EQ(m_Renderer->GetTile(5).x, 0.25F);
    EXPECT_EQ(m_Renderer->GetTile(5).y, 0.0F);

    // With one cycle the frame is the part of life used up times 8, rounded down: a ratio of 0.7
    // gives 0.3 x 8 = 2.4, so frame 2, and 0.01 gives 7.92, so frame 7, the last.
    const struct
    {
        float ratio;
        int frame;
    } lives[] = {{1.0F, 0}, {0.9F, 0}, {0.7F, 2}, {0.5F, 4}, {0.2F, 6}, {0.01F, 7}};
    for (const auto& life : lives)
    {
        m_Emitter->GetParticles().Clear();
        // Add leaves startEnergy at 1, so the energy set here is itself the ratio.
        Add(Vector3f(0, 0, 10)).energy = life.ratio;
        const std::vector<LegacyParticleVertex> v = DrawQuads();
        ASSERT_EQ(v.size(), 4u);
        const Rectf& tile = m_Renderer->GetTile(static_cast<size_t>(life.frame));
        EXPECT_FLOAT_EQ(v[0].u, tile.x) << life.ratio;
        EXPECT_FLOAT_EQ(v[0].v, tile.y + tile.height) << life.ratio;
        EXPECT_FLOAT_EQ(v[2].u, tile.x + tile.width) << life.ratio;
        EXPECT_FLOAT_EQ(v[2].v, tile.y) << life.ratio;
    }
}

TEST_F(LegacyRendererTest, ATileGridTooLargeToHoldFallsBackToTheWholeTextureWithAnError)
{
    ParticleRenderer::UVAnimation& uv = m_Renderer->GetUVAnimation();
    // The product is (2^31 - 1)^2 = 2^62 - 2^32 + 1, whose low 32 bits are 1.
    uv.xTile = 2147483647;
    uv.yTile = 2147483647;
    {
        TestSupport::LogCapture log;
        m_Renderer->GenerateUVTiles();
        EXPECT_EQ(log.Count(), 1u);
    }
    // In 32 bits that grid would wrap to a single tile and pass unnoticed.
    EXPECT_EQ(m_Renderer->GetTileCount(), 0u);
    // A table built before gives way to the whole texture when the new one cannot be had:
    // 36 petabytes fit in a size but in no address space.
    uv.xTile = 2;
    uv.yTile = 2;
    m_Renderer->GenerateUVTiles();
    ASSERT_EQ(m_Renderer->GetTileCount(), 4u);
    uv.xTile = 2147483647;
    // About 2^31 x 2^20 tiles of four floats, or 2^55 bytes. Unlike the first grid, the byte count
    // itself can be held in 64 bits, so this case gets as far as asking for memory and tests the
    // failure of that request.
    uv.yTile = 1048576;
    {
        TestSupport::LogCapture log;
        m_Renderer->GenerateUVTiles();
        EXPECT_GE(log.Count(), 1u);
    }
    EXPECT_EQ(m_Renderer->GetTileCount(), 0u);
    Add(Vector3f(0, 0, 10));
    const std::vector<LegacyParticleVertex> v = DrawQuads();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].u, 0.0F);
    EXPECT_EQ(v[0].v, 1.0F);
}

// A grid read from a file past 1024 x 1024 tiles is refused before any table is built.
TEST_F(LegacyRendererTest, AFileTileGridPastTheLimitUsesTheWholeTextureWithOneError)
{
    struct Case
    {
        int xTile, yTile;
        size_t tiles;
        size_t errors;
    };
    // 1024 x 1024 is exactly the limit and still gets its table; one more column is refused. 20000
    // x 20000 is 400 million, which fits in 32 bits, so it is the limit that refuses it and not an
    // overflow.
    const Case cases[] = {{1024, 1024, 1048576u, 0u}, {1025, 1024, 0u, 1u}, {20000, 20000, 0u, 1u}};
    Add(Vector3f(0, 0, 10));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.xTile << " x " << c.yTile);
        m_Renderer->GetUVAnimation().xTile = c.xTile;
        m_Renderer->GetUVAnimation().yTile = c.yTile;
        // Runs before AwakeAfterLoad, in the loader's order, and outside the log capture, so the
        // errors counted below are those of AwakeAfterLoad alone.
        m_Renderer->CheckConsistency();
        {
            TestSupport::LogCapture log;
            m_Renderer->AwakeAfterLoad(kAwakeLoadedFromFile);
            EXPECT_EQ(log.Count(), c.errors);
        }
        ASSERT_EQ(m_Renderer->GetTileCount(), c.tiles);
        // The grid stays as read; only the table is left out.
        EXPECT_EQ(m_Renderer->GetUVAnimation().xTile, c.xTile);
        const std::vector<LegacyParticleVertex> v = DrawQuads();
        ASSERT_EQ(v.size(), 4u);
        // A particle at full life shows tile 0, which spans 1/1024 of the texture when there is a
        // table; without one the quad spans all of it.
        EXPECT_EQ(v[1].u - v[0].u, c.tiles != 0 ? 1.0F / static_cast<float>(c.xTile) : 1.0F);
    }
}

TEST_F(LegacyRendererTest, TheFileFormChecksTilesAndSizesAfterReading)
{
    m_Renderer->SetRenderMode(kLegacyStretchedBackward);
    m_Renderer->SetLengthScale(3.0F);
    // Zero tiles across and the negative size further down are values the check must put right.
    // They are set before the round trip to show that writing and reading leave the 0 alone and
    // that the repair belongs to CheckConsistency.
    m_Renderer->GetUVAnimation().xTile = 0;
    m_Renderer->GetUVAnimation().yTile = 5;
    m_Renderer->SetMaxParticleSize(-2.0F);
    ParticleRenderer& copy = Make<ParticleRenderer>();
    ExpectObjectRoundTrip(*m_Renderer, copy);
    EXPECT_EQ(copy.GetRenderMode(), kLegacyStretchedBackward);
    EXPECT_EQ(copy.GetUVAnimation().xTile, 0);
    DeleteObject(&copy);
    // What the loader runs after reading, on the renderer itself.
    m_Renderer->CheckConsistency();
    EXPECT_EQ(m_Renderer->GetUVAnimation().xTile, 1) << "x Tile 0 reads as 1";
    EXPECT_EQ(m_Renderer->GetUVAnimation().yTile, 5);
    EXPECT_EQ(m_Renderer->GetMaxParticleSize(), 0.0F);
    m_Renderer->AwakeAfterLoad(kAwakeLoadedFromFile);
    // The repaired grid is 1 x 5. The table is built from the corrected fields, which is why the
    // check has to come before the awake call.
    EXPECT_EQ(m_Renderer->GetTileCount(), 5u);
    const TypeTree tree = BuildObjectTree(*m_Renderer, 0);
    EXPECT_EQ(tree.m_Version, 2);
    EXPECT_STREQ(tree.m_Children.back().m_Type.c_str(), "UVAnimation");
}

TEST_F(LegacyRendererTest, SortedBillboardsAreDrawnBackToFrontAndStaySorted)
{
    m_Renderer->SetRenderMode(kLegacySortedBillboard);
    // Added out of depth order, so an unsorted draw would fail the checks below.
    for (float z : {5.0F, 20.0F, 10.0F, 15.0F})
        Add(Vector3f(0, 0, z));
    const std::vector<LegacyParticleVertex> v = DrawQuads();
    ASSERT_EQ(v.size(), 16u);
    const float expectedDepths[] = {-20.0F, -15.0F, -10.0F, -5.0F};
    for (int i = 0; i < 4; ++i)
    {
        // Quad i starts at vertex 4 x i. The farthest particle, at z = 20, must come first, at
        // view depth -20.
        EXPECT_FLOAT_EQ(v[4 * i].position.z, expectedDepths[i]) << "quad " << i;
        // The sort works on the emitter's own array and not on a copy, so an index or reference
        // held across a sorted draw may name another particle afterwards.
        EXPECT_FLOAT_EQ(m_Emitter->GetParticles()[static_cast<size_t>(i)].position.z, -expectedDepths[i]) << "the emitter's order";
    }
    EXPECT_EQ(ParticleRenderer::SortBackToFront(m_Emitter->GetParticles(), m_Camera->GetWorldToCameraMatrix()), 0u)
        << "an ordered array makes no swap";
}

TEST_F(LegacyRendererTest, StretchedQuadsFollowTheVelocity)
{
    // With no share from the length scale, the stretch is speed times velocity scale: 2 x 1 = 2
    // along x. The size of 1 remains the width across, 0.5 to either side.
    m_Renderer->SetLengthScale(0.0F);
    m_Renderer->SetVelocityScale(1.0F);
    Add(Vector3f(0, 0, 10)).velocity = Vector3f(2, 0, 0);
    m_Renderer->SetRenderMode(kLegacyStretchedForward);
    std::vector<LegacyParticleVertex> v = DrawQuads();
    ASSERT_EQ(v.size(), 4u);
    ExpectNear(v[0].position, Vector3f(0, 0.5F, -10), "start, side up");
    ExpectNear(v[1].position, Vector3f(2, 0.5F, -10), "forward end");
    m_Renderer->SetRenderMode(kLegacyStretchedBackward);
    v = DrawQuads();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[1].position.x, -2.0F, 1e-4F) << "backward end";
    EXPECT_NEAR(std::fabs(v[0].position.y - v[3].position.y), 1.0F, 1e-4F);
    // Only the backward stretch widens the bounds by its tail.
    m_Renderer->MarkBoundsDirty();
    AABB bounds;
    m_Renderer->GetWorldBounds(bounds);
    // The tail reaches from x = 0 to -2, and the bounds then grow by half the diagonal of the
    // largest particle, its size x 0.7071.
    EXPECT_NEAR(bounds.GetMin().x, -2.0F - m_Emitter->GetInfo().maxParticleSize * 0.70710677F, 1e-4F);
}

TEST_F(LegacyRendererTest, HorizontalQuadsLieFlatAndRotatedOnesAreTheInscribedDiamond)
{
    m_Renderer->SetRenderMode(kLegacyHorizontalBillboard);
    // The reference stays usable for the rotation further down because nothing is appended in
    // between.
    LegacyParticle& p = Add(Vector3f(0, -2, 10), 2.0F);
    std::vector<LegacyParticleVertex> v = DrawQuads();
    ASSERT_EQ(v.size(), 4u);
    // The quad lies in the world's xz plane: y stays at -2 in all corners, and this corner's world
    // z of 11 turns into -11 in view space.
    ExpectNear(v[0].position, Vector3f(-1, -2, -11), "corner -A + B");
    ExpectNear(v[2].position, Vector3f(1, -2, -9), "corner +A - B");
    // Once rotated, the corners sit at half the size, 1, from the centre. The unrotated corners
    // are about 1.414 away, so a plain turned square would fail here.
    p.rotation = 0.5F;
    v = DrawQuads();
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f offset = v[static_cast<size_t>(k)].position - Vector3f(0, -2, -10);
        EXPECT_NEAR(std::sqrt(SqrMagnitude(offset)), 1.0F, 1e-4F) << "on the inscribed circle, corner " << k;
    }
}

TEST_F(LegacyRendererTest, TheRendererShowsWhileTheEmitterHasParticlesAndTakesItsBounds)
{
    m_Emitter->GetSettings().emit = true;
    // Equal minimum and maximum fix the rate, and the zero ellipsoid below puts the particles at
    // one point, so the extent checked later is nothing but the growth for particle size.
    m_Emitter->GetSettings().minEmission = m_Emitter->GetSettings().maxEmission = 10.0F;
    m_Emitter->SetEllipsoid(Vector3f(0, 0, 0));
    TransformOf(*m_Object).SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_FALSE(m_Renderer->GetShown());
    LegacyFrame(1.0F);
    EXPECT_TRUE(m_Renderer->GetShown());
    AABB bounds;
    m_Renderer->GetWorldBounds(bounds);
    // A size of 0.1 times half the diagonal of a unit square, about 0.0707.
    const float grow = 0.1F * 0.70710677F;
    ExpectNear(bounds.GetCenter(), Vector3f(3, 0, 0), "around the particles");
    ExpectNear(bounds.GetExtent(), Vector3f(grow, grow, grow), "grown by the largest particle");
    m_Emitter->GetParticles().Clear();
    // The update is queued and run by hand because emission is still on: another LegacyFrame would
    // fill the emitter again, and the renderer would stay shown.
    m_Renderer->SetUpdateQueued(true);
    UpdateAllRenderers();
    EXPECT_FALSE(m_Renderer->GetShown());
}

// Sets a colliding emitter above a single plane served by a fake ray cast. The plane carries the
// instance ID of a component on the wall, which ties a hit to the object that gets the message. A
// listener on each object records whom it was told of, and emission is off, so the impacts come
// from particles a test adds with Falling.
class WorldColliderTest : public LegacySceneTest
{
protected:
    void SetUp() override
    {
        LegacySceneTest::SetUp();
        IRaycast::Set(&m_Raycast);
        m_Wall = &MakeGameObject("Wall", true);
        m_Made.push_back(m_Wall);
        m_WallComponent = &AddComponent<legacy_test::CollisionListener>(*m_Wall);
        // A floor at y = 0 facing up.
        m_Raycast.planes.push_back({Vector3f(0, 0, 0), Vector3f(0, 1, 0), m_WallComponent->GetInstanceID(), 0});
        m_Object = &MakeWith<EllipsoidParticleEmitter, WorldParticleCollider>("Colliding");
        m_Own = &AddComponent<legacy_test::CollisionListener>(*m_Object);
        m_Emitter = &Get<EllipsoidParticleEmitter>(*m_Object);
        m_Emitter->GetSettings().emit = false;
        m_Collider = &Get<WorldParticleCollider>(*m_Object);
    }
    // Places the particle where its step ends and not where it starts: at speed 4 that is y = 0.05
    // - 0.4 = -0.35, so the path of the step crosses the floor. This holds for frames of 0.1 s,
    // the length the tests pass to LegacyFrame.
    LegacyParticle& Falling(float speed, float energy = 5.0F)
    {
        LegacyParticle p{};
        // One step of 0.1 s from y = 0.05 ends below the floor.
        p.position = Vector3f(0, 0.05F - speed * 0.1F, 0);
        p.velocity = Vector3f(0, -speed, 0);
        p.size = 0.2F;
        p.energy = energy;
        p.startEnergy = energy;
        m_Emitter->GetParticles().Append(p);
        return m_Emitter->GetParticles()[m_Emitter->GetParticles().size() - 1];
    }

    // Takes the object off the fixture's list before destroying it, so the list keeps no pointer
    // to something gone. The object must be on the list, since erasing at the end position is
    // undefined.
    void DestroyAtOnce(GameObject& gameObject)
    {
        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gameObject));
        DestroyObjectImmediate(&gameObject);
    }

    FakeRaycast m_Raycast;
    GameObject* m_Wall = nullptr;
    legacy_test::CollisionListener* m_WallComponent = nullptr;
    GameObject* m_Object = nullptr;
    legacy_test::CollisionListener* m_Own = nullptr;
    EllipsoidParticleEmitter* m_Emitter = nullptr;
    WorldParticleCollider* m_Collider = nullptr;
};

TEST_F(WorldColliderTest, AHeadOnHitReturnsAtTheBounceFactorJustOffTheSurface)
{
    Falling(4.0F);
    LegacyFrame(0.1F);
    ASSERT_EQ(m_Emitter->GetParticles().size(), 1u);
    const LegacyParticle& p = m_Emitter->GetParticles()[0];
    EXPECT_NEAR(p.velocity.y, 2.0F, 1e-5F) << "0.5 x s, reflected";
    // The particle is set 0.51 of its size above the floor, 0.102, slightly more than its radius.
    // What was left of the step is not travelled.
    EXPECT_NEAR(p.position.y, 0.51F * 0.2F, 1e-5F);
}

TEST_F(WorldColliderTest, NoBounceStopsAParticleOnTheSurfaceAndAKillSpeedRemovesIt)
{
    // Nothing of the speed survives the impact, so the velocity is exactly zero and can be
    // compared without a tolerance.
    m_Collider->bounceFactor = 0.0F;
    Falling(4.0F);
    LegacyFrame(0.1F);
    ASSERT_EQ(m_Emitter->GetParticles().size(), 1u);
    EXPECT_EQ(m_Emitter->GetParticles()[0].velocity, Vector3f(0, 0, 0));
    // Resting: too short a step to be tested again.
    const int rays = m_Raycast.rays;
    LegacyFrame(0.1F);
    EXPECT_EQ(m_Raycast.rays, rays);
    m_Emitter->GetParticles().Clear();
    // The speed after the bounce is 0, below this limit, so the same impact that left a resting
    // particle above now removes it.
    m_Collider->minKillVelocity = 0.1F;
    Falling(4.0F);
    LegacyFrame(0.1F);
    EXPECT_TRUE(m_Emitter->GetParticles().empty());
}

TEST_F(WorldColliderTest, AnEmptyLayerMaskHitsNothing)
{
    // The same fall that bounces in the tests above must now go through with its velocity
    // untouched.
    m_Collider->collidesWith = 0;
    Falling(4.0F);
    LegacyFrame(0.1F);
    EXPECT_EQ(m_Emitter->GetParticles()[0].velocity, Vector3f(0, -4, 0));
}

TEST_F(WorldColliderTest, BothGameObjectsHearOfEveryImpactEvenOneThatKills)
{
    m_Collider->sendCollisionMessage = true;
    // Exactly the first particle's energy: it reaches 0 and dies.
    m_Collider->collisionEnergyLoss = 5.0F;
    Falling(4.0F);
    // This one has energy to spare: 20 - 5 leaves 15, so it survives an impact that kills the
    // first.
    Falling(4.0F, 20.0F);
    LegacyFrame(0.1F);
    EXPECT_EQ(m_Emitter->GetParticles().size(), 1u) << "the first impact killed the particle of less energy";
    // Two entries on each side, one for each particle, so the fatal impact was reported as well.
    EXPECT_EQ(m_Own->others, (std::vector<GameObject*>{m_Wall, m_Wall}));
    EXPECT_EQ(m_WallComponent->others, (std::vector<GameObject*>{m_Object, m_Object}));
    m_Collider->sendCollisionMessage = false;
    Falling(4.0F, 20.0F);
    LegacyFrame(0.1F);
    EXPECT_EQ(m_Own->others.size(), 2u) << "messages only when asked for";
}

// Handlers that destroy either side, deactivate a later emitter or restart
// the emitter while the messages of a frame go out: nothing gone is touched
// or told again, and the emitters after a removed one still run.
enum class HandlerAction
{
    kOwnDestroysWall,
    kWallDestroysOwn,
    kOwnRestartsOneShot,
    kWallDeactivatesNextEmitter,
    kWallDestroysNextEmitter,
    kWallDestroysOwnAndNextEmitter,
};
// One row of the table below: what the handler does, which messages arrive and in what order, and
// how many particles remain.
struct HandlerCase
{
    const char* name;
    HandlerAction action;
    // Each entry reads "receiver <- other object". The colliding object is told of an impact
    // before the wall is.
    std::vector<std::string> heard;
    // Left in the colliding emitter (when it survives).
    size_t particlesLeft;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const HandlerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Uses WithParamInterface and not TestWithParam, because the fixture already derives from the test
// base class and a second copy of it would be ambiguous.
class WorldColliderHandlerTest : public WorldColliderTest, public ::testing::WithParamInterface<HandlerCase>
{
};

TEST_P(WorldColliderHandlerTest, WhatAHandlerRemovesIsNotTouchedAgainAndLaterEmittersStillRun)
{
    const HandlerCase& c = GetParam();
    std::vector<std::string> heard;
    // Both listeners write to one list, so it records the order across the two objects and not
    // just within each.
    m_Own->log = &heard;
    m_WallComponent->log = &heard;
    m_Collider->sendCollisionMessage = true;
    Falling(4.0F);
    Falling(4.0F);
    // Two plain emitters made after the colliding one, with emission left on. The first is there
    // to be removed, and the second shows whether the walk over the emitters went on.
    GameObject& next = MakeWith<EllipsoidParticleEmitter>("Next");
    GameObject& last = MakeWith<EllipsoidParticleEmitter>("Last");
    ASSERT_EQ(GetLegacyEmitters().Count(), 3u);
    GameObject* object = m_Object;
    GameObject* wall = m_Wall;
    switch (c.action)
    {
    case HandlerAction::kOwnDestroysWall:
        m_Own->onHit = [&] { DestroyAtOnce(*wall); };
        break;
    case HandlerAction::kWallDestroysOwn:
        m_WallComponent->onHit = [&] { DestroyAtOnce(*object); };
        break;
    case HandlerAction::kOwnRestartsOneShot:
        // The first impact would kill its particle, in an array the restart emptied.
        m_Emitter->GetSettings().oneShot = true;
        m_Collider->collisionEnergyLoss = 5.0F;
        // The restart falls between the two messages of the first impact. The wall is still told
        // of that one, the second particle is gone with the emptied array, and with emission off
        // none takes its place.
        m_Own->onHit = [&] {
            object->Deactivate(kDeactivateWithGameObject);
            object->Activate();
        };
        break;
    case HandlerAction::kWallDeactivatesNextEmitter:
        m_WallComponent->onHit = [&] { next.Deactivate(kDeactivateWithGameObject); };
        break;
    case HandlerAction::kWallDestroysNextEmitter:
        m_WallComponent->onHit = [&] { DestroyAtOnce(next); };
        break;
    case HandlerAction::kWallDestroysOwnAndNextEmitter:
        m_WallComponent->onHit = [&] {
            DestroyAtOnce(*object);
            DestroyAtOnce(next);
        };
        break;
    }
    LegacyFrame(0.1F);
    EXPECT_EQ(heard, c.heard);
    // When the handler destroyed the colliding object, m_Emitter points at freed memory and must
    // not be read.
    if (c.action != HandlerAction::kWallDestroysOwn && c.action != HandlerAction::kWallDestroysOwnAndNextEmitter)
    {
        EXPECT_EQ(m_Emitter->GetParticles().size(), c.particlesLeft);
    }
    // Checked in all cases: five particles mean the last emitter ran, whatever was removed before
    // its turn.
    EXPECT_EQ(Get<EllipsoidParticleEmitter>(last).GetParticles().size(), 5u) << "50 per second for 0.1 s";
    // The next frame runs on what is left.
    LegacyFrame(0.1F);
}

// Two particles hit the wall, so an undisturbed frame gives four messages, and a shorter list
// shows where the handler cut it off. A count of 0 for a destroyed emitter is not checked. The
// names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Handlers, WorldColliderHandlerTest,
    ::testing::Values(
        // The second impact's collider is gone: nobody is told of it.
        HandlerCase{"OwnDestroysWall", HandlerAction::kOwnDestroysWall, {"Colliding <- Wall"}, 2},
        HandlerCase{"WallDestroysOwn", HandlerAction::kWallDestroysOwn, {"Colliding <- Wall", "Wall <- Colliding"}, 0},
        HandlerCase{"OwnRestartsOneShot", HandlerAction::kOwnRestartsOneShot,
                    {"Colliding <- Wall", "Wall <- Colliding"}, 0},
        HandlerCase{"WallDeactivatesNextEmitter", HandlerAction::kWallDeactivatesNextEmitter,
                    {"Colliding <- Wall", "Wall <- Colliding", "Colliding <- Wall", "Wall <- Colliding"}, 2},
        HandlerCase{"WallDestroysNextEmitter", HandlerAction::kWallDestroysNextEmitter,
                    {"Colliding <- Wall", "Wall <- Colliding", "Colliding <- Wall", "Wall <- Colliding"}, 2},
        // The walk lost both its place and the one after: the last emitter still runs.
        HandlerCase{"WallDestroysOwnAndNextEmitter", HandlerAction::kWallDestroysOwnAndNextEmitter,
                    {"Colliding <- Wall", "Wall <- Colliding"}, 0}),
    [](const ::testing::TestParamInfo<HandlerCase>& info) { return std::string(info.param.name); });

TEST_F(WorldColliderTest, AHandlerThatEmitsMoreLeavesTheImpactOnTheHitParticle)
{
    m_Collider->sendCollisionMessage = true;
    m_Collider->collisionEnergyLoss = 1.0F;
    Falling(4.0F);
    // Far more than the array holds: the particles move to a new block.
    m_Own->onHit = [this] { m_Emitter->Emit(200, 10.0F); };
    LegacyFrame(0.1F);
    const LegacyParticleArray& particles = m_Emitter->GetParticles();
    ASSERT_GE(particles.size(), 201u);
    // 5 - 1 = 4, found at index 0 of the array as it stands after the move; the 200 new particles
    // come behind it.
    EXPECT_NEAR(particles[0].energy, 4.0F, 1e-5F) << "the energy loss reaches the particle that hit";
    EXPECT_NEAR(particles[0].velocity.y, 2.0F, 1e-5F);
}

TEST_F(WorldColliderTest, WithoutRayCastsNothingCollides)
{
    // Takes away the fake the fixture installed, so the collider meets a null ray cast and must
    // leave the particle alone.
    IRaycast::Set(nullptr);
    Falling(4.0F);
    LegacyFrame(0.1F);
    EXPECT_EQ(m_Emitter->GetParticles()[0].velocity, Vector3f(0, -4, 0));
}

TEST_F(WorldColliderTest, TheFileFormReadsBack)
{
    m_Collider->bounceFactor = 0.75F;
    m_Collider->collidesWith = 0x0F0Fu;
    m_Collider->sendCollisionMessage = true;
    m_Collider->minKillVelocity = 2.0F;
    WorldParticleCollider& copy = Make<WorldParticleCollider>();
    ExpectObjectRoundTrip(*m_Collider, copy);
    EXPECT_EQ(copy.collidesWith, 0x0F0Fu);
    EXPECT_EQ(copy.minKillVelocity, 2.0F);
    EXPECT_TRUE(copy.sendCollisionMessage);
    DeleteObject(&copy);
}
} // namespace
