// The sprite root on the kit's player bench: quads of its own (real meshes,
// read back from the engine's) and slots of the kit's batch manager (a real
// one, its skinned renderer drawing a 64 x 64 texture), under a main camera
// of one hundredth of a unit per pixel.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>
#include "TouchUI/KitAliases.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "TouchUI/Sprites/OwnSpriteQuad.h"
#include "TouchUI/Sprites/SettingsSnapshot.h"

namespace SpriteRootTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Rect;
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

// A concrete sprite: initialises right after waking, as the kit's sprites do.
class TestSprite : public SpriteRoot
{
public:
    void Awake() override
    {
        // The base class wakes first; Init then builds on what that has set up.
        SpriteRoot::Awake();
        Init();
    }
    int32_t sizeCalls;
    float lastWidth;
    // A delegate is a pair of receiver and function, and the receiver arrives untyped. The cast is
    // right as long as the pair was made with a TestSprite, as it is throughout these tests.
    static void OnSize(void* receiver, float w, float, SpriteRoot*)
    {
        auto* self = static_cast<TestSprite*>(receiver);
        ++self->sizeCalls;
        self->lastWidth = w;
    }
};

inline constexpr char kTestSpriteClass[] = "SpriteRootTestSprite";

// The kit's image with the test's sprite class.
void RegisterSpriteRootTestImage(Durnex::Image* image)
{
    // The kit's own classes go in first, because the test's class names SpriteRoot as its parent.
    RegisterTouchUIScriptImage(image);
    Durnex::ClassBuilder<TestSprite>(image, "", kTestSpriteClass)
        .Parent<SpriteRoot>()
        .Method<&TestSprite::Awake>("Awake", {.flags = Durnex::kMethodPrivate})
        .Build();
}

void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5F) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5F) << what;
}
// Tighter than the comparison of positions, since these are mostly UV values between 0 and 1,
// where one texel of a 256 texture is about 0.0039.
void ExpectNear(Vector2 actual, Vector2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6F) << what;
}

class SpriteRootTest : public kit_player::KitPlayerBench
{
protected:
    SpriteRootTest() : KitPlayerBench("sprite-root") {}

    // The run mode the kit is told (playing, not the authoring tools).
    KitScriptApi::RunMode runMode{true, false};

    void SetUp() override
    {
        kit_player::BenchParts parts;
        // The registration has to be in the parts before the bench starts, so that the script
        // image already knows the test's sprite when components are added.
        parts.registerImage = &RegisterSpriteRootTestImage;
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
        // The kit gets a pointer and not a copy, so a test that changes runMode.playing later
        // changes what the kit sees from then on.
        KitScriptApi::StatedRunMode() = &runMode;
        ASSERT_NO_FATAL_FAILURE(kit_player::AddMainCameraObject(Vector3f(0, 0, -10), 0.01F));
    }
    void TearDown() override
    {
        // The managers are finalized while the scene and their renderers still exist; the scene,
        // then the materials and meshes, are destroyed after that.
        for (SpriteBatchManager* manager : m_Managers)
            manager->Finalize();
        // The pointer leads to a member of this fixture and must not be left behind when the
        // fixture goes.
        KitScriptApi::StatedRunMode() = nullptr;
        EngineScriptStartup::DestroyScene();
        DestroyEngineMaterialsAndMeshes();
        StopBench();
    }

    // A sprite on an inactive object of its own: not yet awake.
    static TestSprite* NewSprite(const char* name = "Sprite")
    {
        // On an inactive object the new component does not wake yet. That gives a test time to
        // fill in the fields which Awake and Init work with.
        TestSprite* sprite = kit_player::NewInactiveObject(name)->AddComponent<TestSprite>().Get();
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }
    // Its object activated: the sprite wakes.
    static void Wake(SpriteRoot& sprite) { sprite.get_ownerGameObject()->SetActive(true); }

    // An own-mesh sprite of the size, woken and started.
    TestSprite* Sprite(float w, float h, SpriteAnchor anchor = SpriteAnchor::TextureOffset,
                       SpritePlane plane = SpritePlane::XY, WindingOrder winding = WindingOrder::Clockwise,
                       Vector3 offset = {})
    {
        // The fields are set between adding the component and waking it, then Start is called
        // directly, with no frame run in between.
        TestSprite* sprite = NewSprite();
        sprite->width = w;
        sprite->height = h;
        sprite->anchor = anchor;
        sprite->plane = plane;
        sprite->winding = winding;
        sprite->offset = offset;
        Wake(*sprite);
        sprite->Start();
        return sprite;
    }
    // A batch manager whose skinned renderer draws a 64 x 64 texture; woken
    // (and so set up) unless asked not to.
    SpriteBatchManager& Manager(bool setUp = true)
    {
        Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Sprites");
        SpriteBatchManager* manager = holder->AddComponent<SpriteBatchManager>().Get();
        EXPECT_NE(manager, nullptr);
        // Renderer and material are in place before the holder is activated, because the manager
        // sets itself up as it wakes and needs the texture by then.
        holder->AddComponent<OrvelEngine::SkinnedMeshRenderer>()->set_sharedMaterial(
            Durnex::Ref<OrvelEngine::Material>(NewEngineMaterial(64, 64)));
        if (setUp)
            holder->SetActive(true);
        // Remembered so that TearDown can finalize it, also when the test never activated it.
        m_Managers.push_back(manager);
        return *manager;
    }
    // Cleared by hand before a step, so that the flags afterwards tell what that one step changed.
    static void ClearFlags(SpriteManager& manager) { manager.vertsChanged = manager.uvsChanged = manager.colorsChanged = false; }
    std::vector<SpriteBatchManager*> m_Managers;

    static std::vector<Vector3> MeshVertices(SpriteRoot& sprite) { return MeshContentsOf(sprite).vertices; }
    static std::vector<uint32_t> MeshTriangles(SpriteRoot& sprite) { return MeshContentsOf(sprite).triangles; }
    static Durnex::Ref<OrvelEngine::MeshRenderer> RendererOf(SpriteRoot& sprite)
    {
        return sprite.GetComponent<OrvelEngine::MeshRenderer>();
    }
};

TEST_F(SpriteRootTest, ADefaultSpriteIsCentredOnItsOffset)
{
    TestSprite* sprite = Sprite(2, 1, SpriteAnchor::TextureOffset, SpritePlane::XY, WindingOrder::Clockwise, {3, 4, 5});
    const std::vector<Vector3> v = MeshVertices(*sprite);
    ASSERT_EQ(v.size(), 4U);
    // A 2 x 1 quad around (3, 4): x runs from 2 to 4 and y from 3.5 to 4.5, while z is the
    // offset's own.
    ExpectNear(v[0], {2, 4.5F, 5}, "top left");
    ExpectNear(v[1], {2, 3.5F, 5}, "bottom left");
    ExpectNear(v[2], {4, 3.5F, 5}, "bottom right");
    ExpectNear(v[3], {4, 4.5F, 5}, "top right");
    // The corners run top left, bottom left, bottom right, top right. The two triangles share the
    // edge from 1 to 3, and both go round clockwise when x points right and y up.
    EXPECT_EQ(MeshTriangles(*sprite), (std::vector<uint32_t>{0, 3, 1, 3, 2, 1}));
    ExpectNear(sprite->CenterOfQuad(), {3, 4, 5}, "centre");
    EXPECT_EQ(sprite->GetVertices().size(), 4U);
}

struct AnchorCase
{
    // The edges are measured from the offset with y pointing up, so bottom is below top. With
    // LowerRight the offset is the lower right corner, and the quad reaches 4 to the left and 2
    // up.
    SpriteAnchor anchor;
    float left, top, right, bottom;
};

// Edges for w = 4, h = 2.
const AnchorCase kAnchorCases[] = {
    {SpriteAnchor::UpperLeft, 0, 0, 4, -2},    {SpriteAnchor::UpperCenter, -2, 0, 2, -2}, {SpriteAnchor::UpperRight, -4, 0, 0, -2},
    {SpriteAnchor::MiddleLeft, 0, 1, 4, -1},   {SpriteAnchor::MiddleCenter, -2, 1, 2, -1}, {SpriteAnchor::MiddleRight, -4, 1, 0, -1},
    {SpriteAnchor::LowerLeft, 0, 2, 4, 0},     {SpriteAnchor::LowerCenter, -2, 2, 2, 0},  {SpriteAnchor::LowerRight, -4, 2, 0, 0},
    {SpriteAnchor::TextureOffset, -2, 1, 2, -1},
};

TEST_F(SpriteRootTest, EveryAnchorPlacesTheQuadInEveryPlane)
{
    // Three different components, so that a swap of two axes cannot go unnoticed.
    const Vector3 o{10, 20, 30};
    for (const AnchorCase& c : kAnchorCases)
        for (SpritePlane plane : {SpritePlane::XY, SpritePlane::XZ, SpritePlane::YZ})
        {
            SCOPED_TRACE(testing::Message() << "anchor " << static_cast<int>(c.anchor) << " plane " << static_cast<int>(plane));
            TestSprite* sprite = Sprite(4, 2, c.anchor, plane, WindingOrder::Clockwise, o);
            const std::vector<Vector3> v = MeshVertices(*sprite);
            ASSERT_EQ(v.size(), 4U);
            const float L = c.left, T = c.top, R = c.right, B = c.bottom;
            std::vector<Vector3> expected;
            // The plane decides which axes carry width and height: x and y, x and z, or z and y.
            // The remaining axis keeps the offset alone. For UpperLeft in YZ the bottom right
            // corner is (10, 20 - 2, 30 + 4) = (10, 18, 34).
            if (plane == SpritePlane::XY)
                expected = {{o.x + L, o.y + T, o.z}, {o.x + L, o.y + B, o.z}, {o.x + R, o.y + B, o.z}, {o.x + R, o.y + T, o.z}};
            else if (plane == SpritePlane::XZ)
                expected = {{o.x + L, o.y, o.z + T}, {o.x + L, o.y, o.z + B}, {o.x + R, o.y, o.z + B}, {o.x + R, o.y, o.z + T}};
            else
                expected = {{o.x, o.y + T, o.z + L}, {o.x, o.y + B, o.z + L}, {o.x, o.y + B, o.z + R}, {o.x, o.y + T, o.z + R}};
            for (int i = 0; i < 4; ++i)
                ExpectNear(v[i], expected[i], "vertex");
            // This corner is kept in the sprite's own flat terms, x across and y up, and is
            // therefore the same for all three planes.
            ExpectNear(sprite->fullTopLeft, Vector3{L, T, 0} + o, "full top left");
        }
}

TEST_F(SpriteRootTest, CounterClockwiseMirrorsInXAndKeepsTheTriangles)
{
    TestSprite* sprite = Sprite(4, 2, SpriteAnchor::UpperLeft, SpritePlane::XY, WindingOrder::CounterClockwise);
    const std::vector<Vector3> v = MeshVertices(*sprite);
    ExpectNear(v[0], {0, 0, 0}, "top left");
    // The quad hangs to the left of its anchor: the right edge at 4 becomes -4, while y is
    // untouched.
    ExpectNear(v[2], {-4, -2, 0}, "bottom right");
    // The index list stays as it is; mirroring the positions is what turns the triangles round.
    EXPECT_EQ(MeshTriangles(*sprite), (std::vector<uint32_t>{0, 3, 1, 3, 2, 1}));
    sprite->set_winding(WindingOrder::Clockwise);
    EXPECT_EQ(MeshTriangles(*sprite), (std::vector<uint32_t>{0, 3, 1, 3, 2, 1}));
    // Setting the same size again makes the sprite work out its corners anew, now with the
    // clockwise winding.
    sprite->SetSize(4, 2);
    ExpectNear(MeshVertices(*sprite)[2], {4, -2, 0}, "clockwise bottom right");
}

TEST_F(SpriteRootTest, CutRightKeepsAShareFromTheLeftAndCutOfOneUncuts)
{
    TestSprite* sprite = Sprite(4, 2, SpriteAnchor::UpperLeft);
    // An off-centre rectangle, so that a cut measured from the wrong side or from 0 gives other
    // numbers.
    sprite->SetUVs(Rect{0.25F, 0.5F, 0.5F, 0.25F});
    // A quarter is kept: the width goes from 4 to 1 and the UV width from 0.5 to 0.125, which puts
    // the right edge at 0.25 + 0.125 = 0.375.
    sprite->CutRight(0.25F);
    EXPECT_TRUE(sprite->truncated);
    EXPECT_NEAR(MeshVertices(*sprite)[2].x, 1.0F, 1e-6F);
    EXPECT_NEAR(MeshVertices(*sprite)[0].x, 0.0F, 1e-6F);
    EXPECT_NEAR(sprite->frameUVRect.x, 0.25F, 1e-6F);
    EXPECT_NEAR(sprite->frameUVRect.width, 0.125F, 1e-6F);
    EXPECT_NEAR(MeshContentsOf(*sprite).uv.at(2).x, 0.375F, 1e-6F);

    // The fraction refers to the uncut sprite and not to what is left of it, so 1 brings back the
    // full width of 4 and the UV width of 0.5.
    sprite->CutRight(1.0F);
    EXPECT_FALSE(sprite->truncated);
    EXPECT_NEAR(MeshVertices(*sprite)[2].x, 4.0F, 1e-6F);
    EXPECT_NEAR(sprite->frameUVRect.width, 0.5F, 1e-6F);

    // With a vertical cut in force, uncutting x keeps the truncation.
    sprite->CutTop(0.5F);
    sprite->CutRight(1.0F);
    EXPECT_TRUE(sprite->truncated);
    // Half of the height of 2 is gone from the top, which moves the upper edge from 0 to -1.
    EXPECT_NEAR(MeshVertices(*sprite)[0].y, -1.0F, 1e-6F);
}

TEST_F(SpriteRootTest, ClippingCoversCollapsesAndIsIgnoredWhenExempt)
{
    TestSprite* sprite = Sprite(4, 2, SpriteAnchor::UpperLeft);
    // This area runs from -1 to 5 in x and from -3 to 1 in y and so contains the whole quad, which
    // reaches from 0 to 4 and from -2 to 0. A clip area that cuts nothing must not mark the sprite
    // as clipped.
    sprite->set_ClipArea(Rect3D::Make(Rect{-1, -3, 6, 4}));
    EXPECT_FALSE(sprite->clipped);
    EXPECT_NEAR(MeshVertices(*sprite)[2].x, 4.0F, 1e-6F);

    // Here the area begins at x = 10, to the right of the quad. Nothing is left to show, and left
    // and right edge both end up on the area's near edge.
    sprite->set_ClipArea(Rect3D::Make(Rect{10, -3, 10, 4}));
    EXPECT_TRUE(sprite->clipped);
    const std::vector<Vector3> v = MeshVertices(*sprite);
    EXPECT_EQ(v[0].x, 10.0F);
    EXPECT_EQ(v[2].x, 10.0F);

    // Half the quad kept: the UVs keep the matching half.
    sprite->RemoveClipping();
    EXPECT_FALSE(sprite->clipped);
    // The area ends at x = 2, in the middle of the quad, so half of the width stays.
    sprite->set_ClipArea(Rect3D::Make(Rect{-1, -3, 3, 4}));
    EXPECT_TRUE(sprite->clipped);
    EXPECT_NEAR(MeshVertices(*sprite)[2].x, 2.0F, 1e-6F);
    EXPECT_NEAR(sprite->rightCutFraction, 0.5F, 1e-6F);
    // Set twice to show that repeating the same value does no harm.
    sprite->set_ClipOn(true);
    sprite->set_ClipOn(true);
    EXPECT_TRUE(sprite->get_ClipOn());

    TestSprite* exempt = Sprite(4, 2, SpriteAnchor::UpperLeft);
    // Set before the clip area; the same area made the sprite above collapse to x = 10.
    exempt->exemptFromClipping = true;
    exempt->set_ClipArea(Rect3D::Make(Rect{10, -3, 10, 4}));
    exempt->set_ClipOn(true);
    EXPECT_FALSE(exempt->clipped);
    EXPECT_NEAR(MeshVertices(*exempt)[2].x, 4.0F, 1e-6F);
}

TEST_F(SpriteRootTest, PixelRectanglesInsetsAndTexelScale)
{
    TestSprite* sprite = Sprite(2, 2, SpriteAnchor::UpperLeft);
    sprite->RefreshTexelScale(256, 256);
    // Pixel rows count from the top while v counts from the bottom, so row y becomes (255 - y) /
    // 256: row 32 gives 223 / 256 and row 0 gives 255 / 256.
    sprite->SetUVsFromPixels(Rect{0, 0, 32, 32});
    ExpectNear(Vector2{sprite->frameUVRect.x, sprite->frameUVRect.y}, {0.0F, 223.0F / 256.0F}, "lower left");
    ExpectNear(Vector2{sprite->frameUVRect.get_maxX(), sprite->frameUVRect.get_maxY()}, {32.0F / 256.0F, 255.0F / 256.0F},
               "upper right");
    ExpectNear(sprite->PixelPointToUV(0, 0), {0.0F, 255.0F / 256.0F}, "first pixel row");

    // An inset works on the current rectangle; SetFrame starts from the frame.
    const Rect frame = sprite->frameUVRect;
    // Two calls add up. The left edge moves in by 2 texels, and the width loses 4, because both
    // sides move.
    sprite->SetEdgeInset(Vector2{1, 1});
    sprite->SetEdgeInset(Vector2{1, 1});
    EXPECT_NEAR(sprite->frameUVRect.x, frame.x + 2.0F / 256.0F, 1e-6F);
    EXPECT_NEAR(sprite->frameUVRect.width, frame.width - 4.0F / 256.0F, 1e-6F);
    SpriteFrame f = SpriteFrame::Default();
    f.uvs = frame;
    // The inset set above still applies, but once and to the given frame: 1 texel in from the left
    // and 2 off the width.
    sprite->SetFrame(f);
    EXPECT_NEAR(sprite->frameUVRect.x, frame.x + 1.0F / 256.0F, 1e-6F);
    EXPECT_NEAR(sprite->frameUVRect.width, frame.width - 2.0F / 256.0F, 1e-6F);
    // The size entry is negative and double, so adding it to a width takes the inset off both
    // sides.
    ExpectNear(sprite->edgeInsetUVSize, sprite->edgeInsetUV * -2.0F, "inset size");

    // A texture twice the size doubles the local size of a UV unit.
    TestSprite* other = Sprite(2, 1, SpriteAnchor::UpperLeft);
    SpriteFrame half = SpriteFrame::Default();
    half.uvs = Rect{0, 0, 0.5F, 0.5F};
    other->SetFrame(half);
    other->RefreshTexelScale(256, 256);
    other->RefreshTexelScale(512, 512);
    // Half a UV unit covers the 2 x 1 sprite, so a full unit is 4 x 2 at first. Going from 256 to
    // 512 doubles that to 8 x 4; the first call merely gives the second something to compare with.
    ExpectNear(other->worldUnitsPerUV, {2 * (2 / 0.5F), 2 * (1 / 0.5F)}, "units per UV");

    // Zero texture dimensions give zero conversions.
    TestSprite* blank = Sprite(1, 1);
    // A division by the missing texture size would give infinity; the conversion has to answer
    // zero instead.
    ExpectNear(blank->PixelSizeToUV(Vector2{4, 4}), {0, 0}, "no texture");
}

// Pixel coordinates are truncated as script code converts them: NaN counts as
// 0 and values past the int range stand at its ends, so the UVs come out as
// those of the corner pixels.
TEST_F(SpriteRootTest, PixelRectanglesOfAnyFloatsTruncateToCornerPixels)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case
    {
        Rect px;
        int32_t left, top, right, bottom; // the pixels of the corners
    };
    // The far corner is added up as a float and truncated afterwards. In the second row -0.5 +
    // 10.25 = 9.75 gives 9, where truncating both parts first would give 0 + 10 = 10. NaN plus 32
    // stays NaN and counts as 0, and 3e9 is beyond the int range and stops at its upper end.
    const Case cases[] = {
        {Rect{0, 0, 32, 32}, 0, 0, 32, 32},
        {Rect{-0.5F, 1.5F, 10.25F, 2.0F}, 0, 1, 9, 3}, // toward zero
        {Rect{nan, nan, 32, 32}, 0, 0, 0, 0},
        {Rect{0, 0, inf, inf}, 0, 0, kMax, kMax},
        {Rect{-inf, -inf, 1, 1}, kMin, kMin, kMin, kMin},
        {Rect{1e30F, -1e30F, 8, 8}, kMax, kMin, kMax, kMin},
        {Rect{0, 0, -3e9F, 3e9F}, 0, 0, kMin, kMax},
    };
    TestSprite* sprite = Sprite(2, 2, SpriteAnchor::UpperLeft);
    sprite->RefreshTexelScale(256, 256);
    for (const Case& c : cases)
    {
        sprite->SetUVsFromPixels(c.px);
        // The lower left corner takes the bottom row and the upper right the top row, since rows
        // run downwards.
        const Vector2 lowerLeft = sprite->PixelPointToUV(c.left, c.bottom);
        const Vector2 upperRight = sprite->PixelPointToUV(c.right, c.top);
        const Rect expected = Rect::FromMinMax(lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y);
        // Compared exactly: both sides go through the same conversion, so a difference means that
        // another corner pixel was used.
        EXPECT_EQ(sprite->frameUVRect.x, expected.x) << c.px.x << " " << c.px.width;
        EXPECT_EQ(sprite->frameUVRect.y, expected.y) << c.px.y << " " << c.px.height;
        EXPECT_EQ(sprite->frameUVRect.width, expected.width) << c.px.x << " " << c.px.width;
        EXPECT_EQ(sprite->frameUVRect.height, expected.height) << c.px.y << " " << c.px.height;
        // The frame data has to follow as well, or the next step that starts from the frame would
        // bring the old rectangle back.
        EXPECT_EQ(sprite->frameData.uvs.x, sprite->frameUVRect.x);
    }
}

TEST_F(SpriteRootTest, PixelPerfectSpritesTakeTheirSizeFromTheCamera)
{
    TestSprite* sprite = NewSprite();
    sprite->pixelPerfect = true;
    sprite->frameData.uvs = Rect{0, 0, 0.5F, 0.25F};
    Wake(*sprite);
    // The renderer is there once the sprite is awake, and the material must be on it before
    // RefreshPixelToUV reads the texture size and Start turns texels into a size.
    RendererOf(*sprite)->set_sharedMaterial(Durnex::Ref<OrvelEngine::Material>(NewEngineMaterial(256, 128)));
    sprite->RefreshPixelToUV();
    sprite->Start();
    // 128 x 32 texels at 0.01 units per pixel.
    EXPECT_NEAR(sprite->width, 1.28F, 1e-5F);
    EXPECT_NEAR(sprite->height, 0.32F, 1e-5F);
    EXPECT_NEAR(sprite->GetScreenSize().x, 128.0F, 1e-3F);
    EXPECT_EQ(sprite->viewCamera, OrvelEngine::Camera::get_main().Get());
    // Needed next to the comparison above, which would also hold if both cameras were null.
    EXPECT_NE(sprite->viewCamera, nullptr);
}

TEST_F(SpriteRootTest, SizeChangesAreReportedInTheOrderOfAdding)
{
    TestSprite* sprite = Sprite(1, 1);
    sprite->AddSizeChangedDelegate({sprite, &TestSprite::OnSize});
    sprite->SetSize(3, 1);
    // Moving the sprite reports as well, although its size stays the same, so the count reaches 2
    // with the width still 3.
    sprite->SetOffset(Vector3{1, 0, 0});
    EXPECT_EQ(sprite->sizeCalls, 2);
    EXPECT_EQ(sprite->lastWidth, 3.0F);
    // The delegate is removed by an equal pair of receiver and function; it need not be the very
    // object that was added.
    sprite->RemoveSizeChangedDelegate({sprite, &TestSprite::OnSize});
    sprite->SetSize(5, 1);
    EXPECT_EQ(sprite->sizeCalls, 2);
}

// A side that is not a finite number takes no room, with an error naming
// the sprite; finite sides, negative and huge ones too, are kept as given.
TEST_F(SpriteRootTest, SidesThatAreNotFiniteNumbersAreZeroWithAnError)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float w, h;
        // What the sprite should hold afterwards. A bad side becomes 0, and the other side keeps
        // its value.
        float width, height;
        bool refused;
    };
    // In the third row both sides are bad, yet one error is expected for the sprite and not one
    // for each side.
    const Case cases[] = {
        {nan, 2, 0, 2, true},
        {3, inf, 3, 0, true},
        {-inf, -nan, 0, 0, true},
        {-3, 2, -3, 2, false},
        {3e38F, 1, 3e38F, 1, false},
    };
    const std::string error = std::string("The sprite \"Sprite\" was given a width or height that is not a finite number: that side is 0.");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // Set in code, and as a scene gives it at the start.
        for (const bool fromField : {false, true})
        {
            // Counted before the sprite is made, because in the second way of setting the size the
            // error already comes while it wakes and starts.
            const size_t errorsBefore = Logged(kLogKindError).size();
            TestSprite* sprite = fromField ? Sprite(c.w, c.h) : Sprite(1, 1);
            sprite->AddSizeChangedDelegate({sprite, &TestSprite::OnSize});
            if (!fromField)
                sprite->SetSize(c.w, c.h);
            else
                sprite->SetOffset(Vector3{});
            EXPECT_EQ(sprite->width, c.width);
            EXPECT_EQ(sprite->height, c.height);
            EXPECT_EQ(sprite->lastWidth, c.width);
            for (const Vector3& v : MeshVertices(*sprite))
            {
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
            }
            const std::vector<std::string> errors = Logged(kLogKindError);
            // The rebuild caused by SetOffset must not complain again: the bad side has been
            // replaced by 0, so there is nothing left to refuse.
            ASSERT_EQ(errors.size(), errorsBefore + (c.refused ? 1 : 0));
            if (c.refused)
            {
                EXPECT_EQ(errors.back(), error);
            }
        }
    }
}

TEST_F(SpriteRootTest, ColourHideAndCopy)
{
    TestSprite* sprite = Sprite(1, 1);
    sprite->SetColor(Color{1, 0, 0, 1});
    // One colour per corner; the last one is looked at to show that the colour reached the whole
    // quad.
    ASSERT_EQ(MeshContentsOf(*sprite).colors.size(), 4U);
    EXPECT_EQ(MeshContentsOf(*sprite).colors[3].g, 0.0F);
    EXPECT_EQ(MeshContentsOf(*sprite).colors[3].r, 1.0F);
    sprite->Hide(true);
    // A sprite with a mesh of its own hides by switching its renderer off. A batched one cannot do
    // so, as it shares the renderer, and collapses its corners instead.
    EXPECT_FALSE(RendererOf(*sprite)->get_enabled());
    EXPECT_TRUE(sprite->IsHidden());
    sprite->Hide(false);
    EXPECT_TRUE(RendererOf(*sprite)->get_enabled());

    sprite->frameData.uvs = Rect{0.5F, 0.5F, 0.25F, 0.25F};
    sprite->anchor = SpriteAnchor::LowerLeft;
    TestSprite* copy = Sprite(1, 1);
    // Kept from before the copy, so that the last check compares with the copy's own frame and not
    // with an assumed default.
    const SpriteFrame before = copy->frameData;
    copy->Copy(sprite);
    EXPECT_EQ(copy->anchor, SpriteAnchor::LowerLeft);
    EXPECT_EQ(copy->color.g, 0.0F);
    // The frame itself is not copied.
    EXPECT_EQ(copy->frameData.uvs, before.uvs);
}

TEST_F(SpriteRootTest, SharedQuadsScatterThroughTheirIndexTables)
{
    SpriteBatchManager& manager = Manager();
    TestSprite* sprite = NewSprite();
    // Both fields are set before waking, since that is when the sprite chooses between a mesh of
    // its own and a slot of the manager.
    sprite->batched = true;
    sprite->manager = &manager;
    sprite->width = 2;
    sprite->height = 1;
    Wake(*sprite);
    sprite->Start();
    // The cast fails for a quad that has its own mesh, so a pointer here shows that the sprite
    // really sits in a slot.
    auto* quad = dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad);
    ASSERT_NE(quad, nullptr);
    EXPECT_FALSE(HasEngineMesh(*sprite));
    EXPECT_TRUE(sprite->inManager);
    // The quad keeps its four corners itself, and the index table says where each belongs in the
    // manager's shared array.
    for (int i = 0; i < 4; ++i)
        ExpectNear(manager.Vertices()[quad->vertexIndices[i]], quad->vertices[i], "scattered vertex");
    ExpectNear(manager.Vertices()[quad->vertexIndices[0]], {-1, 0.5F, 0}, "top left");
    // Slot n owns the entries from 4n to 4n + 3, so neighbouring slots never write into each
    // other's corners.
    EXPECT_EQ(quad->vertexIndices[0], 4 * quad->slotIndex) << "the slot's own four entries";

    // Each push raises only its own flag.
    ClearFlags(manager);
    sprite->SetSize(4, 1);
    // The manager learns from these flags which array has changed. A new size touches the corners
    // alone, so UVs and colours need not be sent again.
    EXPECT_TRUE(manager.vertsChanged);
    EXPECT_FALSE(manager.uvsChanged);
    EXPECT_FALSE(manager.colorsChanged);
    ClearFlags(manager);
    sprite->SetUVs(Rect{0, 0, 0.5F, 0.5F});
    EXPECT_FALSE(manager.vertsChanged);
    EXPECT_TRUE(manager.uvsChanged);
    ExpectNear(manager.UVs()[quad->uvIndices[3]], {0.5F, 0.5F}, "top right UV");
    ClearFlags(manager);
    sprite->SetColor(Color{0, 1, 0, 1});
    EXPECT_FALSE(manager.vertsChanged);
    EXPECT_TRUE(manager.colorsChanged);
    EXPECT_EQ(manager.Colors()[quad->colorIndices[2]].g, 1.0F);

    // Hidden, the quad collapses and ignores pushes; shown, it rebuilds.
    sprite->Hide(true);
    ExpectNear(manager.Vertices()[quad->vertexIndices[0]], {0, 0, 0}, "collapsed");
    ClearFlags(manager);
    // The new size is remembered while the quad stays collapsed. Showing it gives the bottom right
    // corner of a 6 x 1 quad, (3, -0.5), without another SetSize.
    sprite->SetSize(6, 1);
    EXPECT_FALSE(manager.vertsChanged);
    ExpectNear(manager.Vertices()[quad->vertexIndices[2]], {0, 0, 0}, "still collapsed");
    sprite->Hide(false);
    ExpectNear(manager.Vertices()[quad->vertexIndices[2]], {3, -0.5F, 0}, "rebuilt");

    // A managed sprite without a manager logs one error and keeps no quad.
    TestSprite* lost = NewSprite("Lost");
    lost->batched = true;
    Wake(*lost);
    // Resizing and hiding must cope with the missing quad and stay quiet: waking has already
    // logged the error, and the list below holds exactly one.
    lost->SetSize(1, 1);
    lost->Hide(true);
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("Lost"), std::string::npos);
    EXPECT_EQ(lost->spriteQuad, nullptr);
}

TEST_F(SpriteRootTest, APendingSpriteGetsItsQuadWhenTheManagerIsReady)
{
    SpriteBatchManager& manager = Manager(false);
    TestSprite* sprite = NewSprite();
    sprite->batched = true;
    sprite->manager = &manager;
    sprite->width = 2;
    sprite->height = 2;
    Wake(*sprite);
    // The manager's object is still inactive, so it has no slot to give. The sprite has to wait
    // without failing.
    EXPECT_EQ(sprite->spriteQuad, nullptr);
    // The manager's object activated: it wakes and sets up.
    manager.get_ownerGameObject()->SetActive(true);
    ASSERT_NE(sprite->spriteQuad, nullptr);
    // The test does not call Start here; the manager starts the waiting sprite while setting
    // itself up.
    EXPECT_TRUE(sprite->started);
    EXPECT_EQ(manager.ActiveSlots(), 1);

    // Disabling hands the quad back; enabling takes one again, frame kept.
    sprite->SetUVs(Rect{0, 0, 0.25F, 0.25F});
    sprite->set_enabled(false);
    EXPECT_EQ(manager.ActiveSlots(), 0) << "the slot went back";
    // The field is cleared when the slot goes back, yet enabling finds the same manager again, so
    // the sprite must remember it somewhere else in between.
    EXPECT_EQ(sprite->manager, nullptr);
    sprite->set_enabled(true);
    EXPECT_NE(sprite->spriteQuad, nullptr);
    EXPECT_EQ(manager.ActiveSlots(), 1);
    EXPECT_EQ(sprite->frameData.uvs, (Rect{0, 0, 0.25F, 0.25F}));
    sprite->set_drawOrder(3);
    // The order is passed on to the slot, because that is where the manager finds it.
    EXPECT_EQ(dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad)->drawOrder, 3);
}

TEST_F(SpriteRootTest, SwitchingBatchedOnInTheFieldLeavesTheSpriteManaged)
{
    runMode.playing = false;
    SpriteBatchManager& manager = Manager();
    TestSprite* sprite = Sprite(2, 1);
    sprite->CaptureSnapshot();
    ASSERT_NE(sprite->editSnapshot, nullptr);
    // Plain pointers are kept so that the test can still ask after the components once the sprite
    // has let go of them.
    OrvelEngine::MeshRenderer* renderer = RendererOf(*sprite).Get();
    OrvelEngine::MeshFilter* filter = sprite->GetComponent<OrvelEngine::MeshFilter>().Get();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(filter, nullptr);

    // Edited in the fields: batched on and a new width in one edit.
    sprite->batched = true;
    sprite->width = 4;
    // Capturing first compares the fields with the last record and applies what differs, then
    // records the new state. Both edits have to be handled in this one call.
    sprite->CaptureSnapshot();
    EXPECT_TRUE(sprite->batched);
    EXPECT_EQ(RendererOf(*sprite).Get(), nullptr);
    EXPECT_EQ(sprite->GetComponent<OrvelEngine::MeshFilter>().Get(), nullptr);
    // Destroyed at once and not at the end of a frame, as no frame is run here.
    EXPECT_FALSE(KitScriptApi::IsLive(renderer));
    EXPECT_FALSE(KitScriptApi::IsLive(filter));
    // Batched but without a manager so far, which outside play is a normal state between two
    // edits.
    EXPECT_EQ(sprite->spriteQuad, nullptr);
    EXPECT_EQ(sprite->editSnapshot->width, 4.0F);

    // A manager given in a later edit hands out a quad.
    sprite->manager = &manager;
    sprite->CaptureSnapshot();
    ASSERT_NE(dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad), nullptr);
    EXPECT_TRUE(sprite->inManager);

    // A manager set on an unmanaged sprite is cleared; a colour change alone
    // only reports a change.
    TestSprite* plain = Sprite(1, 1);
    SettingsSnapshot snapshot;
    snapshot.Capture(plain);
    plain->manager = &manager;
    // HasChanged is more than a question: it also puts the field right and takes the manager away
    // from a sprite that is not batched.
    EXPECT_TRUE(snapshot.HasChanged(plain));
    EXPECT_EQ(plain->manager, nullptr);
    plain->color = Color{0, 0, 0, 1};
    EXPECT_TRUE(snapshot.HasChanged(plain));
    // The edited colour stays in the field; the change is reported and nothing is reverted.
    EXPECT_EQ(plain->color.r, 0.0F);
    snapshot.Capture(plain);
    // After a new capture the record equals the fields, so the same edit is not reported twice.
    EXPECT_FALSE(snapshot.HasChanged(plain));
}

TEST_F(SpriteRootTest, AManagerSwappedInTheFieldTakesTheSpriteOver)
{
    runMode.playing = false;
    SpriteBatchManager& first = Manager();
    SpriteBatchManager& second = Manager();
    TestSprite* sprite = NewSprite();
    sprite->batched = true;
    sprite->manager = &first;
    sprite->width = 1;
    sprite->height = 1;
    Wake(*sprite);
    sprite->CaptureSnapshot();
    // Checked first, so that the sprite is known to hold a slot of the old manager before the
    // swap.
    ASSERT_EQ(dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad)->manager, &first);

    // The old manager's RemoveSprite clears the field: the new one is kept.
    sprite->manager = &second;
    sprite->CaptureSnapshot();
    EXPECT_EQ(first.ActiveSlots(), 0) << "the old manager took its slot back";
    EXPECT_EQ(second.ActiveSlots(), 1);
    // The new manager has to be put aside before the old one removes the sprite and written back
    // after that; otherwise the field would be null and no new slot would be taken.
    EXPECT_EQ(sprite->manager, &second);
    ASSERT_NE(dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad), nullptr);
    // The quad's own manager is checked apart from the sprite's field, since a quad left over from
    // the first manager would write into the wrong arrays.
    EXPECT_EQ(dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad)->manager, &second);
}

TEST_F(SpriteRootTest, AQuadWithoutItsManagersArraysWritesNothing)
{
    // A bare quad, with no slot, manager or sprite behind it. The pushes have to notice the
    // missing arrays before they use an index, and hiding still keeps its flag.
    SharedSpriteQuad quad;
    quad.PushVertices();
    quad.PushUVs();
    quad.PushColors(Color{1, 1, 1, 1});
    quad.Hide(true);
    EXPECT_TRUE(quad.IsHidden());
    quad.Hide(false);
    EXPECT_FALSE(quad.IsHidden());
}

TEST_F(SpriteRootTest, SecondNamesReachTheSameMembers)
{
    // The type names are compared when the test is compiled; the lines after it call the second
    // names of the methods and check their effect.
    static_assert(std::is_same_v<BatchedSpriteSlot, SharedSpriteQuad> && std::is_same_v<WorldRect, Rect3D> &&
                  std::is_same_v<AtlasFrame, SpriteFrame> && std::is_same_v<PooledListIterator<SharedSpriteQuad>, LinkedListIterator<SharedSpriteQuad>>);
    TestSprite* sprite = Sprite(2, 2, SpriteAnchor::UpperLeft);
    sprite->RefreshTexelScale(100, 100);
    sprite->sizeFromFrame = true;
    sprite->SetFrameUVs(Rect{0, 0, 0.5F, 0.5F});
    EXPECT_EQ(sprite->frameData.uvs, (Rect{0, 0, 0.5F, 0.5F}));
    sprite->edgeInset = Vector2{1, 1};
    // The inset was written straight to the field and takes effect with this call: one texel of a
    // 100 pixel texture is 0.01.
    sprite->ReapplyUVInset();
    EXPECT_NEAR(sprite->frameUVRect.x, 0.01F, 1e-6F);
    sprite->frameData.uvs.width = 0.25F;
    // The 2 wide sprite showed half a UV unit, so a full unit is 4 wide and a frame of 0.25 makes
    // it 1.
    sprite->FitSizeToFrame();
    EXPECT_NEAR(sprite->width, 1.0F, 1e-5F);
}

// Plain arithmetic on values, so it runs without the player bench and its scene.
TEST(Rect3DTest, FromRectAndAxisAlignedTransform)
{
    Rect3D r = Rect3D::Make(Rect{0, 0, 4, 2});
    // The rectangle's y is its lower edge, so the top corners lie at y + height = 2.
    ExpectNear(r.topLeft, {0, 2, 0}, "top left");
    ExpectNear(r.topRight, {4, 2, 0}, "top right");
    ExpectNear(r.bottomLeft, {0, 0, 0}, "bottom left");
    ExpectNear(r.bottomRight, {4, 0, 0}, "bottom right");
    // NaN marks a width that has not been worked out yet, which 0 could not do, being a valid
    // width. It has to be checked before the first call of width().
    EXPECT_TRUE(std::isnan(r.cachedWidth));
    EXPECT_FLOAT_EQ(r.width(), 4.0F);
    EXPECT_FLOAT_EQ(r.height(), 2.0F);
    EXPECT_EQ(r.GetRect(), (Rect{0, 0, 4, 2}));

    // 90 degrees about z: (x, y) -> (-y, x).
    OrvelEngine::Matrix4x4 m = OrvelEngine::Matrix4x4::get_identityMatrix();
    // The four entries of the upper left block make the turn; the rest stays as in the identity,
    // so nothing is moved or scaled.
    m.e00 = 0;
    m.e01 = -1;
    m.e10 = 1;
    m.e11 = 0;
    const Rect3D rotated = Rect3D::MultFast(r, m);
    // The corners are named anew after the turn. The old top left (0, 2) lands on (-2, 0), which
    // is now the bottom left, and the new top left (-2, 4) comes from the old top right (4, 2).
    ExpectNear(rotated.topLeft, {-2, 4, 0}, "rotated top left");
    ExpectNear(rotated.topRight, {0, 4, 0}, "rotated top right");
    ExpectNear(rotated.bottomLeft, {-2, 0, 0}, "rotated bottom left");
    Rect3D moved = r;
    moved.MultFast(m);
    EXPECT_FLOAT_EQ(moved.width(), 4.0F);
}
} // namespace
} // namespace SpriteRootTests
