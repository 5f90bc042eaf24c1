/*
 * Sets up cameras through their lens, window, capabilities and render environment, then compares
 * what they answer and what a recording device was told. The subjects run from defaults and
 * serialized layout through validity, rendering path and clearing to conversions between world and
 * screen, stereo and damaged input. Capabilities, environment, render loop and window rectangle
 * are globals, which the CameraSceneTest fixture resets before each camera test. The
 * DeviceViewUtility tests run without that fixture on a device of their own, so those that install
 * an environment put the default back themselves. Environment and render loop callbacks capture
 * nothing and share values with the tests through static variables.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using CameraTest = CameraSceneTest;

// Writes the whole lens, so nothing from a previous table row remains. It does not call
// CheckConsistency, which would clamp clip planes that the tables want to try exactly as given.
void SetLens(Camera& camera, const Rectf& viewport, float nearPlane, float farPlane, float fov, float orthoSize,
             bool orthographic)
{
    camera.SetNormalizedViewportRect(viewport);
    camera.SetNear(nearPlane);
    camera.SetFar(farPlane);
    camera.SetFov(fov);
    camera.SetOrthographicSize(orthoSize);
    camera.SetOrthographic(orthographic);
}

TEST_F(CameraTest, ConstructionGivesTheDefaults)
{
    Camera& camera = MakeCamera("Main");
    EXPECT_EQ(camera.GetClearFlags(), 1u);
    const ColorRGBA background = camera.GetBackgroundColor();
    EXPECT_FLOAT_EQ(background.r, 0.19215687F);
    EXPECT_FLOAT_EQ(background.g, 0.3019608F);
    EXPECT_FLOAT_EQ(background.b, 0.4745098F);
    EXPECT_FLOAT_EQ(background.a, 0.019607844F);
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera.GetEventMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera.GetDepth(), 0.0F);
    EXPECT_EQ(camera.GetOrthographicSize(), 5.0F);
    EXPECT_EQ(camera.GetFov(), 60.0F);
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.3F);
    EXPECT_EQ(camera.GetFar(), 1000.0F);
    // -1 names no path of its own but defers to the project's setting, as the effective path table
    // below shows.
    EXPECT_EQ(camera.GetRenderingPath(), -1);
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_TRUE(camera.GetOcclusionCulling());
    EXPECT_FALSE(camera.GetHDR());
    EXPECT_FLOAT_EQ(camera.GetStereoSeparation(), 0.022F);
    EXPECT_EQ(camera.GetStereoConvergence(), 10.0F);
    EXPECT_EQ(camera.GetTargetDisplay(), 0u);
    // Aspect follows the 640 x 480 window.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 640.0F / 480.0F);
}

TEST_F(CameraTest, SerializedFieldsInOrderWithVersionsAndFlags)
{
    Camera& camera = MakeCamera("Main");
    const TypeTree tree = BuildObjectTree(camera, 0);
    EXPECT_EQ(tree.m_Type, "Camera");
    EXPECT_EQ(tree.m_Version, 2);
    struct Expected
    {
        const char* name;
        const char* type;
        FieldMetaFlags flags;
    };
    // The order is the order of serialization, and the names are compared as stored text, spaces
    // included. Renaming or moving a field in the camera therefore fails here.
    const Expected expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 0},
        {"m_Enabled", "UInt8", 0x4101},
        {"m_ClearFlags", "unsigned int", 0x800},
        // The field's own 0x800 beside the flag every float colour node carries.
        {"m_BackGroundColor", "ColorRGBA", 0x800 | 0x200000},
        {"m_NormalizedViewPortRect", "Rectf", 0},
        {"near clip plane", "float", 0},
        {"far clip plane", "float", 0},
        {"field of view", "float", 0x800},
        {"orthographic", "bool", 0x4000},
        {"orthographic size", "float", 0},
        {"m_Depth", "float", 0},
        {"m_CullingMask", "BitField", 0},
        {"m_RenderingPath", "int", 0},
        {"m_TargetTexture", "PPtr<RenderTexture>", 0},
        {"m_TargetDisplay", "unsigned int", 0},
        {"m_HDR", "bool", 0},
        {"m_OcclusionCulling", "bool", 0x4000},
        {"m_StereoConvergence", "float", 0},
        {"m_StereoSeparation", "float", 0},
    };
    // Stops the test on a different number of fields; the loop below indexes the expected list by
    // position and would otherwise run past its end.
    ASSERT_EQ(tree.m_Children.size(), std::size(expected));
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, expected[i].name) << i;
        EXPECT_EQ(child.m_Type, expected[i].type) << i;
        if (i >= 2) // the Behaviour part is that class's own
        {
            EXPECT_EQ(child.m_MetaFlag, expected[i].flags) << expected[i].name;
        }
        ++i;
    }
    const TypeTree* rect = tree.FindChild("m_NormalizedViewPortRect");
    EXPECT_EQ(rect->m_Version, 2);
    ASSERT_EQ(rect->m_Children.size(), 4u);
    EXPECT_EQ(rect->m_Children.back().m_Name, "height");
    // The mask is stored as a wrapper node around a single unsigned int, so both the wrapper's
    // version and the inner node's type and flag belong to the format.
    const TypeTree* bits = tree.FindChild("m_CullingMask")->FindChild("m_Bits");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->m_Type, "unsigned int");
    EXPECT_EQ(bits->m_MetaFlag, 0x400001u);
    EXPECT_EQ(tree.FindChild("m_CullingMask")->m_Version, 2);
    const TypeTree* color = tree.FindChild("m_BackGroundColor");
    ASSERT_EQ(color->m_Children.size(), 4u);
    EXPECT_EQ(color->m_Children.front().m_Name, "r");
}

TEST_F(CameraTest, FieldsRoundTripThroughTheirSerializedForm)
{
    Camera& camera = MakeCamera("Main");
    // Each value set here differs from the construction default, so a field that is not carried
    // over would show up in the copy with its default.
    camera.SetClearFlags(3);
    camera.SetBackgroundColor(ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    camera.SetNormalizedViewportRect(Rectf(0.25F, 0.0F, 0.5F, 1.0F));
    camera.SetNear(2.0F);
    camera.SetFar(300.0F);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7.0F);
    camera.SetCullingMask(0x55u);
    camera.SetHDR(true);
    camera.SetOcclusionCulling(false);
    Camera& copy = Make<Camera>();
    ExpectObjectRoundTrip(camera, copy);
    EXPECT_EQ(copy.GetClearFlags(), 3u);
    // Compared exactly, not within a tolerance: the stored form must keep the floats unchanged.
    EXPECT_EQ(copy.GetBackgroundColor(), ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    EXPECT_EQ(copy.GetNormalizedViewportRect(), Rectf(0.25F, 0.0F, 0.5F, 1.0F));
    EXPECT_EQ(copy.GetNear(), 2.0F);
    EXPECT_EQ(copy.GetFar(), 300.0F);
    EXPECT_TRUE(copy.GetOrthographic());
    EXPECT_EQ(copy.GetOrthographicSize(), 7.0F);
    EXPECT_EQ(copy.GetCullingMask(), 0x55u);
    EXPECT_TRUE(copy.GetHDR());
    EXPECT_FALSE(copy.GetOcclusionCulling());
    // The copy was not made by MakeCamera and is not in the fixture's list, so the tear-down would
    // not delete it.
    DeleteObject(&copy);
}

TEST_F(CameraTest, CheckConsistencyClampsPathAndPlanes)
{
    struct Case
    {
        int path;
        bool ortho;
        float nearPlane, farPlane;
        int expectedPath;
        float expectedNear, expectedFar;
    };
    // Paths are limited to -1 through 2, so 5 becomes 2 and -4 becomes -1. A perspective near
    // plane is raised to at least 0.01, while an orthographic one may stay at -5. A far plane
    // below the near one moves just past it: near 1 and far 0.5 give 1.01.
    const Case cases[] = {
        {5, false, 0.3F, 1000.0F, 2, 0.3F, 1000.0F},
        {-4, false, 0.3F, 1000.0F, -1, 0.3F, 1000.0F},
        {1, false, 0.001F, 1000.0F, 1, 0.01F, 1000.0F},
        {1, true, -5.0F, 10.0F, 1, -5.0F, 10.0F},
        {1, false, 1.0F, 0.5F, 1, 1.0F, 1.01F},
    };
    Camera& camera = MakeCamera("Main");
    for (const Case& c : cases)
    {
        // One camera serves the whole table, so each row sets the four inputs again before the
        // check.
        camera.SetRenderingPath(c.path);
        camera.SetOrthographic(c.ortho);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        camera.CheckConsistency();
        EXPECT_EQ(camera.GetRenderingPath(), c.expectedPath) << c.path;
        EXPECT_FLOAT_EQ(camera.GetNear(), c.expectedNear) << c.nearPlane;
        EXPECT_FLOAT_EQ(camera.GetFar(), c.expectedFar) << c.farPlane;
    }
}

TEST_F(CameraTest, IsValidToRenderTable)
{
    struct Case
    {
        Rectf viewport;
        float nearPlane, farPlane, fov, orthoSize;
        bool ortho;
        bool valid;
    };
    // The viewport must overlap the unit square: x = 1 starts at its right edge, and x = -1 with
    // width 1 ends at its left one. A near plane of 0 is refused in perspective, while -1 is fine
    // in orthographic. A field of view of 0 matters only in perspective, and a size of 0 is
    // refused in orthographic.
    const Case cases[] = {
        {Rectf(0, 0, 1, 1), 0.3F, 1000.0F, 60.0F, 5.0F, false, true},
        {Rectf(0, 0, 0, 1), 0.3F, 1000.0F, 60.0F, 5.0F, false, false},
        {Rectf(0, 0, 1, 0.000001F), 0.3F, 1000.0F, 60.0F, 5.0F, false, false},
        {Rectf(1, 0, 1, 1), 0.3F, 1000.0F, 60.0F, 5.0F, false, false},
        {Rectf(-1, 0, 1, 1), 0.3F, 1000.0F, 60.0F, 5.0F, false, false},
        {Rectf(0, -1, 1, 1), 0.3F, 1000.0F, 60.0F, 5.0F, false, false},
        {Rectf(0, 0, 1, 1), 5.0F, 5.0F, 60.0F, 5.0F, false, false},
        {Rectf(0, 0, 1, 1), 0.0F, 10.0F, 60.0F, 5.0F, false, false},
        {Rectf(0, 0, 1, 1), -1.0F, 10.0F, 60.0F, 5.0F, true, true},
        {Rectf(0, 0, 1, 1), 0.3F, 10.0F, 0.0F, 5.0F, false, false},
        {Rectf(0, 0, 1, 1), 0.3F, 10.0F, 0.0F, 5.0F, true, true},
        {Rectf(0, 0, 1, 1), 0.3F, 10.0F, 60.0F, 0.0F, true, false},
        // NaN or infinite values from data or scripts make the camera invalid.
        {Rectf(0, 0, 1, 1), NAN, 10.0F, 60.0F, 5.0F, false, false},
        {Rectf(0, 0, 1, 1), 0.3F, NAN, 60.0F, 5.0F, false, false},
        {Rectf(0, 0, 1, 1), NAN, 10.0F, 60.0F, 5.0F, true, false},
        {Rectf(0, 0, 1, 1), 0.3F, INFINITY, 60.0F, 5.0F, false, false},
        {Rectf(0, 0, 1, 1), -INFINITY, 10.0F, 60.0F, 5.0F, true, false},
        {Rectf(0, 0, 1, 1), 0.3F, 10.0F, INFINITY, 5.0F, false, false},
        {Rectf(0, 0, 1, 1), 0.3F, 10.0F, 60.0F, INFINITY, true, false},
        {Rectf(0, 0, NAN, 1), 0.3F, 10.0F, 60.0F, 5.0F, false, false},
        {Rectf(0, NAN, 1, 1), 0.3F, 10.0F, 60.0F, 5.0F, false, false},
    };
    Camera& camera = MakeCamera("Main");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SetLens(camera, c.viewport, c.nearPlane, c.farPlane, c.fov, c.orthoSize, c.ortho);
        EXPECT_EQ(camera.IsValidToRender(), c.valid) << "case " << i;
    }
}

TEST_F(CameraTest, EffectiveRenderingPathTable)
{
    struct Case
    {
        int cameraPath;
        int playerPath;
        bool deferredSupported, renderTextures, ortho;
        int shaderLevel;
        int expected;
    };
    // The camera asks for 2 in the first four rows and gets it only if the device supports it, has
    // render textures and the camera is not orthographic; otherwise it falls to 1. With -1 the
    // project's path is taken. A shader level of 10 forces 0 whatever was asked for. Path 0 is
    // never raised.
    const Case cases[] = {
        {2, 1, true, true, false, 30, 2},
        {2, 1, false, true, false, 30, 1},
        {2, 1, true, false, false, 30, 1},
        {2, 1, true, true, true, 30, 1},
        {-1, 2, true, true, false, 30, 2},
        {-1, 0, true, true, false, 30, 0},
        {1, 2, true, true, false, 10, 0},
        {2, 1, false, true, false, 10, 0},
        {0, 1, true, true, false, 30, 0},
    };
    Camera& camera = MakeCamera("Main");
    // Static so that the capture-free callback can read it. Each row then changes the project's
    // path without installing a new environment.
    static int s_PlayerPath = 1;
    RenderEnvironment environment;
    environment.projectRenderingPath = [] { return s_PlayerPath; };
    SetRenderEnvironment(environment);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        s_PlayerPath = c.playerPath;
        // The capabilities change under a living camera, so the effective path has to be worked
        // out on each call and not kept from an earlier one.
        GetGraphicsCaps().canRunHighEndPath = c.deferredSupported;
        GetGraphicsCaps().hasRenderToTexture = c.renderTextures;
        GetGraphicsCaps().shaderCapsLevel = c.shaderLevel;
        camera.SetRenderingPath(c.cameraPath);
        camera.SetOrthographic(c.ortho);
        EXPECT_EQ(camera.GetEffectiveRenderingPath(), c.expected) << "case " << i;
    }
}

TEST_F(CameraTest, ClearFlagsToClearBits)
{
    // The two colour-writing modes, 1 and 2, clear with bits 7. Mode 3 drops the lowest bit, the
    // colour, and leaves 6. Mode 4 clears nothing. Values outside 1 to 4 behave like a full clear,
    // so 0 and 5 also give 7.
    const std::pair<uint32_t, uint32_t> table[] = {{1, 7}, {2, 7}, {3, 6}, {4, 0}, {0, 7}, {5, 7}};
    for (const auto& [flags, bits] : table)
        EXPECT_EQ(Camera::ClearBitsForFlags(flags), bits) << flags;
}

TEST_F(CameraTest, ClearUsesTheScissoredRenderTargetRectAndKeepsColourForDepthOnly)
{
    RenderEnvironment environment;
    // The clear rectangle is turned over within this height, so it must match the 480 pixel window
    // for the numbers below to hold.
    environment.screenHeight = [] { return 480; };
    SetRenderEnvironment(environment);
    Camera& camera = MakeCamera("Main");
    camera.SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 0.5F));
    for (const auto& [flags, bits] : std::vector<std::pair<uint32_t, uint32_t>>{{3, 6}, {2, 7}, {4, 0}, {9, 7}})
    {
        // The device adds to its list of clears, so it is emptied for each mode to make the count
        // of 1 meaningful.
        m_Device->m_Clears.clear();
        camera.SetClearFlags(flags);
        camera.Clear();
        // With no bits left the device must not be called at all, as opposed to being called with
        // empty flags.
        if (bits == 0)
        {
            EXPECT_TRUE(m_Device->m_Clears.empty());
            continue;
        }
        ASSERT_EQ(m_Device->m_Clears.size(), 1u) << flags;
        const RecordingGfxDevice::ClearRecord& clear = m_Device->m_Clears[0];
        EXPECT_EQ(clear.flags, bits);
        EXPECT_EQ(clear.depth, 1.0F);
        EXPECT_EQ(clear.stencil, 0);
        EXPECT_TRUE(clear.scissorEnabled);
        // The bottom-left quarter rectangle, flipped to the top-left origin.
        EXPECT_EQ(clear.scissor.x, 320);
        // The viewport covers y from 0 to 240 counted from the bottom, so its top edge counted
        // from the top is 480 - (0 + 240) = 240.
        EXPECT_EQ(clear.scissor.y, 240);
        EXPECT_EQ(clear.scissor.width, 320);
        EXPECT_EQ(clear.scissor.height, 240);
        // The scissor is on during the clear only. Left on, it would cut whatever is drawn next to
        // the camera's rectangle.
        EXPECT_FALSE(m_Device->IsScissorEnabled());
    }
    m_Device->m_Clears.clear();
    camera.SetClearFlags(3);
    // Mode 3 gives bits 6, and taking only the colour bit out of them leaves 0, so no clear is
    // issued.
    camera.ClearColorOnly();
    EXPECT_TRUE(m_Device->m_Clears.empty()) << "depth only has no colour bit to keep";
}

TEST_F(CameraTest, HDRWarningsNameTheCamera)
{
    Camera& camera = MakeCamera("Main");
    // Capturing starts after the camera was made, so messages from its construction do not count.
    TestSupport::LogCapture log;
    RenderEnvironment environment;
    // Antialiasing 4 together with the forward path set below causes the first warning. The second
    // comes from the fixture's fresh capabilities, which do not offer the HDR format.
    environment.qualityAntiAliasing = [] { return 4; };
    SetRenderEnvironment(environment);
    camera.SetRenderingPath(1);
    camera.CheckHDRSupport();
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message,
              "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will render "
              "without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.");
    EXPECT_EQ(entries[1].message,
              "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.");
    for (const auto& entry : entries)
    {
        EXPECT_EQ(entry.kind, kLogKindWarning);
        // The warning text is the same for any camera; the instance ID is what ties it to this
        // one.
        EXPECT_EQ(entry.instanceId, camera.GetInstanceID());
    }
    // Without antialiasing and with the format, nothing.
    SetRenderEnvironment(RenderEnvironment());
    // Both causes have to go: the default environment removes the antialiasing and this line
    // supplies the format. The camera stays on the forward path.
    GetGraphicsCaps().supportsRenderTextureFormat[m_Device->GetDefaultHDRRenderTextureFormat()] = true;
    log.Clear();
    camera.CheckHDRSupport();
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(CameraTest, WorldAndScreenConversions)
{
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(1, 2, -10));
    // The camera looks down +z in world space (its local -z in view space).
    const Vector3f centre = camera.WorldToScreenPoint(Vector3f(1, 2, 0));
    EXPECT_NEAR(centre.x, 320.0F, 1e-3F);
    EXPECT_NEAR(centre.y, 240.0F, 1e-3F);
    EXPECT_NEAR(centre.z, 10.0F, 1e-4F);
    const Vector3f back = camera.ScreenToWorldPoint(Vector3f(100, 50, 20));
    // Projecting the result again must give back the pixel and the distance, so the two
    // conversions are checked as inverses of each other and not against fixed world values.
    const Vector3f again = camera.WorldToScreenPoint(back);
    EXPECT_NEAR(again.x, 100.0F, 1e-2F);
    EXPECT_NEAR(again.y, 50.0F, 1e-2F);
    EXPECT_NEAR(again.z, 20.0F, 1e-3F);
    const Vector3f viewport = camera.WorldToViewportPoint(Vector3f(1, 2, 0));
    EXPECT_NEAR(viewport.x, 0.5F, 1e-5F);

    // A point in the camera's own plane has w = 0.
    bool inFront = true;
    // The flag starts as true, so the false checked below must have been written by the call and
    // is not left over.
    EXPECT_EQ(camera.WorldToScreenPoint(Vector3f(4, 2, -10), &inFront), Vector3f(0, 0, 0));
    EXPECT_FALSE(inFront);

    const Ray centreRay = camera.ScreenPointToRay(320, 240);
    EXPECT_NEAR(centreRay.m_Direction.z, 1.0F, 1e-5F);
    camera.SetOrthographic(true);
    // Orthographic rays are parallel. A pixel near the corner must give the same direction as the
    // centre, where a perspective ray would lean sideways.
    const Ray orthoRay = camera.ScreenPointToRay(10, 10);
    EXPECT_NEAR(orthoRay.m_Direction.z, 1.0F, 1e-6F);
    EXPECT_NEAR(orthoRay.m_Direction.x, 0.0F, 1e-6F);

    // A projection that cannot be unprojected.
    Matrix4x4f singular;
    singular.MakeZero();
    camera.SetProjectionMatrix(singular);
    // A failed conversion answers the zero vector. The ray below fails differently: it starts at
    // the camera's position and points along +z, so callers still get a usable direction.
    EXPECT_EQ(camera.ScreenToWorldPoint(Vector3f(10, 10, 5)), Vector3f(0, 0, 0));
    const Ray failed = camera.ScreenPointToRay(10, 10);
    EXPECT_EQ(failed.m_Origin, Vector3f(1, 2, -10));
    EXPECT_EQ(failed.m_Direction, Vector3f(0, 0, 1));
}

// A point whose clip w is below 1e-7 (not only exactly in the camera's
// plane) has no screen position; just above it the point projects.
TEST_F(CameraTest, WorldToScreenPointIsZeroForAClipWBelowTheLimit)
{
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, 0));
    // The limit applies to the size of w, whatever its sign: 5e-8 and -5e-8 fail, while 1e-6 and
    // -1e-6 project.
    const struct
    {
        float depth;
        bool projects;
    } cases[] = {{5e-8F, false}, {-5e-8F, false}, {0.0F, false}, {1e-6F, true}, {-1e-6F, true}};
    for (const auto& c : cases)
    {
        // Starts as the opposite of what the failing rows expect, so a call that returns early
        // without writing the flag is caught.
        bool inFront = !c.projects;
        // The point is 1 unit to the side, so a successful projection lies far off the centre and
        // cannot be mistaken for the zero vector of a failure.
        const Vector3f screen = camera.WorldToScreenPoint(Vector3f(1, 0, c.depth), &inFront);
        if (c.projects)
        {
            EXPECT_NE(screen, Vector3f(0, 0, 0)) << c.depth;
            // A point just behind the camera still projects and gets a screen position; only the
            // flag tells it from one in front.
            EXPECT_EQ(inFront, c.depth > 0.0F) << c.depth;
        }
        else
        {
            EXPECT_EQ(screen, Vector3f(0, 0, 0)) << c.depth;
            EXPECT_FALSE(inFront) << c.depth;
        }
    }
}

// Moving the camera's object changes what its conversions answer at once,
// within the same frame, whatever was asked before the move.
TEST_F(CameraTest, ConversionsFollowAMoveOfTheCamerasObjectAtOnce)
{
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(1, 2, -10));
    // Asking once before the move matters: anything the camera keeps from this answer is out of
    // date after the next step.
    const Vector3f before = camera.ScreenToWorldPoint(Vector3f(320, 240, 10));
    EXPECT_NEAR(before.x, 1.0F, 1e-4F);
    // The object moves 4 units in x, so the centre pixel's world x must go from 1 to 5.
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(5, 2, -10));
    const Vector3f after = camera.ScreenToWorldPoint(Vector3f(320, 240, 10));
    EXPECT_NEAR(after.x, 5.0F, 1e-4F);
    EXPECT_NEAR(camera.WorldToScreenPoint(Vector3f(5, 2, 0)).x, 320.0F, 1e-3F);
    // The same must hold in orthographic mode, so the camera is asked, moved to x = -3 and asked
    // again.
    camera.SetOrthographic(true);
    EXPECT_NEAR(camera.ScreenToWorldPoint(Vector3f(320, 240, 10)).x, 5.0F, 1e-4F);
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(-3, 2, -10));
    EXPECT_NEAR(camera.ScreenToWorldPoint(Vector3f(320, 240, 10)).x, -3.0F, 1e-4F);
}

// The conversions keep the inverses of the camera's matrices between calls:
// every change of a matrix they were made from (the lens, an explicit view or
// projection, a projection that cannot be inverted and its reset) shows in
// the next answer.
TEST_F(CameraTest, ConversionsFollowEveryMatrixTheirInversesAreMadeFrom)
{
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(1, 2, -10));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0F);
    // The camera stands at x = 1 and pixel 0 is the left edge of the view, so the difference is
    // half the visible width in world units.
    const float halfWidth = 1.0F - camera.ScreenToWorldPoint(Vector3f(0, 240, 10)).x;
    EXPECT_GT(halfWidth, 0.0F);
    camera.SetOrthographicSize(10.0F);
    EXPECT_NEAR(1.0F - camera.ScreenToWorldPoint(Vector3f(0, 240, 10)).x, 2.0F * halfWidth, 1e-3F);
    // Rays take their own way through the matrices, so the doubled width is checked on them as
    // well as on the point conversion.
    EXPECT_NEAR(1.0F - camera.ScreenPointToRay(0, 240).m_Origin.x, 2.0F * halfWidth, 1e-3F);

    // An explicit view 4 units further right, then the object's own again.
    Matrix4x4f view = camera.GetWorldToCameraMatrix();
    Matrix4x4f shift;
    shift.MakeTranslation(Vector3f(-4, 0, 0));
    // The shift is multiplied on the right and so acts on world points before the view does. A
    // point at x = 5 is moved to 1, the camera's centre line, which is why the centre pixel now
    // answers 5.
    camera.SetWorldToCameraMatrix(view * shift);
    EXPECT_NEAR(camera.ScreenToWorldPoint(Vector3f(320, 240, 10)).x, 5.0F, 1e-4F);
    EXPECT_NEAR(camera.ScreenPointToRay(320, 240).m_Origin.x, 5.0F, 1e-4F);
    camera.ResetWorldToCameraMatrix();
    EXPECT_NEAR(camera.ScreenToWorldPoint(Vector3f(320, 240, 10)).x, 1.0F, 1e-4F);

    // A projection that cannot be inverted fails; its reset answers again.
    Matrix4x4f singular;
    singular.MakeZero();
    camera.SetProjectionMatrix(singular);
    EXPECT_EQ(camera.ScreenToWorldPoint(Vector3f(0, 240, 10)), Vector3f(0, 0, 0));
    // The reset goes back to the projection built from the lens. The orthographic size is still
    // 10, so the doubled width returns and not the first one.
    camera.ResetProjectionMatrix();
    EXPECT_NEAR(1.0F - camera.ScreenToWorldPoint(Vector3f(0, 240, 10)).x, 2.0F * halfWidth, 1e-3F);
}

TEST_F(CameraTest, NearAndFarOfAnExplicitProjection)
{
    Camera& camera = MakeCamera("Main");
    Matrix4x4f perspective;
    // The planes 2 and 80 differ from the camera's own 0.3 and 1000, so the answers below can only
    // have been read out of the matrix.
    perspective.MakePerspective(50.0F, 1.5F, 2.0F, 80.0F);
    camera.SetProjectionMatrix(perspective);
    EXPECT_NEAR(camera.GetProjectionNear(), 2.0F, 1e-3F);
    EXPECT_NEAR(camera.GetProjectionFar(), 80.0F, 1e-1F);
    Matrix4x4f ortho;
    ortho.MakeOrthographic(-1, 1, -1, 1, 3.0F, 30.0F);
    camera.SetProjectionMatrix(ortho);
    EXPECT_NEAR(camera.GetProjectionNear(), 3.0F, 1e-4F);
    EXPECT_NEAR(camera.GetProjectionFar(), 30.0F, 1e-3F);
    // A rotated projection answers the fields.
    Matrix4x4f skewed = perspective;
    // A term at (0, 1) mixes y into x. Near and far are then no longer taken from the matrix, and
    // the camera's own plane fields answer instead.
    skewed.Get(0, 1) = 0.25F;
    camera.SetProjectionMatrix(skewed);
    EXPECT_EQ(camera.GetProjectionNear(), camera.GetNear());
    EXPECT_EQ(camera.GetProjectionFar(), camera.GetFar());
    // Oblique terms leave the non-oblique projection as it was.
    Matrix4x4f oblique = perspective;
    oblique.Get(2, 0) = 0.5F;
    camera.SetProjectionMatrix(oblique);
    // The comparison is with the skewed matrix, not with the perspective one: it was the last
    // projection set without oblique terms, and the oblique one must not replace it.
    EXPECT_TRUE(CompareApproximately(camera.GetNonObliqueProjection(), skewed));
    camera.ResetProjectionMatrix();
    EXPECT_EQ(camera.GetProjectionNear(), camera.GetNear());
}

TEST_F(CameraTest, ImplicitAspectIsOneForAWindowWithoutHeight)
{
    Camera& camera = MakeCamera("Main");
    // A height of 0 would mean dividing by zero; the aspect falls back to 1. With a height of 100
    // the next check gets 300 / 100 = 3.
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 300, 0));
    EXPECT_EQ(camera.GetAspect(), 1.0F);
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 300, 100));
    EXPECT_EQ(camera.GetAspect(), 3.0F);
    camera.SetAspect(2.0F);
    // The square window would give 1, so an answer of 2 can only be the explicit aspect.
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 300, 300));
    EXPECT_EQ(camera.GetAspect(), 2.0F) << "an explicit aspect stays";
}

TEST_F(CameraTest, StereoRendersEachEyeWithItsOwnMatrices)
{
    // Static because the stereo callback captures nothing; the list of seen matrices further down
    // is static for the same reason.
    static bool s_Stereo = true;
    RenderEnvironment environment;
    environment.stereoEnabled = [] { return s_Stereo; };
    SetRenderEnvironment(environment);
    struct Seen
    {
        Matrix4x4f view, projection;
    };
    static std::vector<Seen> s_Seen;
    // A static list keeps its entries if the test runs again in the same process, so it is emptied
    // first.
    s_Seen.clear();
    // The loop is called once for each eye. The matrices are copied at that moment, because the
    // camera has its own ones back when rendering ends.
    SetCameraRenderLoop([](Camera& camera, CameraCullOutput&, int) {
        s_Seen.push_back({camera.GetWorldToCameraMatrix(), camera.GetProjectionMatrix()});
    });
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -5));
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    m_Device->m_Calls.clear();
    GetCameraRegistry().RenderScreenCameras();
    ASSERT_EQ(s_Seen.size(), 2u);
    // The camera's default separation, convergence and near plane, as the construction test checks
    // them.
    const float s = 0.022F, c = 10.0F, n = 0.3F;
    const float halfFov = 30.0F * 3.14159265F / 180.0F;
    // The eye's sideways shift on the near plane, 0.022 * 0.5 * 0.3 / 10 = 0.00033, divided by
    // half the near plane's width, 0.3 * tan(30 degrees) * 4/3, about 0.231. The result is about
    // -0.00143 in clip space.
    const float shift = -(s * 0.5F * n / c) / (n * std::tan(halfFov) * camera.GetAspect());
    for (int eye = 0; eye < 2; ++eye)
    {
        // Eye 0 gets -1 and eye 1 gets +1, so the views move 0.011 to either side and the
        // projections lean in opposite directions.
        const float e = static_cast<float>(2 * eye - 1);
        EXPECT_NEAR(s_Seen[eye].view.Get(0, 3), view.Get(0, 3) + e * 0.5F * s, 1e-6F) << eye;
        EXPECT_NEAR(s_Seen[eye].projection.Get(0, 2), projection.Get(0, 2) + e * shift, 1e-6F) << eye;
    }
    std::vector<std::string> targets;
    for (const std::string& call : m_Device->m_Calls)
        if (call.rfind("SetStereoTarget", 0) == 0)
            targets.push_back(call);
    // The third call puts the device back on target 0; without it, later drawing would still go to
    // the second eye.
    EXPECT_EQ(targets, (std::vector<std::string>{"SetStereoTarget 0", "SetStereoTarget 1", "SetStereoTarget 0"}));
    // The eye matrices were only lent to the camera: afterwards the projection is again derived
    // from the lens and the view from the object.
    EXPECT_TRUE(camera.IsProjectionImplicit());
    EXPECT_TRUE(CompareApproximately(camera.GetWorldToCameraMatrix(), view));
}

TEST_F(CameraTest, TheGUILayerDrawsAfterTheSceneUnlessNoCallbacksAreWanted)
{
    static std::vector<std::string> s_Drawn;
    s_Drawn.clear();
    // Both callbacks write to one list, so it shows not only what was drawn but also in which
    // order.
    SetCameraRenderLoop([](Camera& camera, CameraCullOutput&, int) { s_Drawn.push_back(std::string("scene ") + camera.GetGameObject().GetName()); });
    SetCameraGUILayerRenderer([](Camera& camera) { s_Drawn.push_back(std::string("gui ") + camera.GetGameObject().GetName()); });
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().RenderScreenCameras();
    EXPECT_EQ(s_Drawn, (std::vector<std::string>{"scene Main", "gui Main"}));
    // Culled once while the camera is enabled, then used for the three direct renders below.
    CameraCullOutput output;
    camera.Cull(output);
    s_Drawn.clear();
    camera.Render(output, Camera::kRenderFlagExplicit | Camera::kRenderFlagNoCallbacks);
    EXPECT_EQ(s_Drawn, (std::vector<std::string>{"scene Main"}));
    // A disabled camera draws its layer only when rendered explicitly.
    camera.SetEnabled(false);
    s_Drawn.clear();
    camera.Render(output, 0);
    // Only the GUI entry is counted, because this step makes no statement about whether the scene
    // itself is drawn.
    EXPECT_EQ(std::count(s_Drawn.begin(), s_Drawn.end(), "gui Main"), 0);
    s_Drawn.clear();
    camera.Render(output, Camera::kRenderFlagExplicit);
    EXPECT_EQ(s_Drawn, (std::vector<std::string>{"scene Main", "gui Main"}));
    // CameraSceneTest resets the render loop itself but not this renderer, so the test has to
    // remove it; the callback would otherwise go on drawing in later tests.
    SetCameraGUILayerRenderer(nullptr);
}

TEST(DeviceViewUtilityTest, RoundRectToPixels)
{
    struct Case
    {
        Rectf rect;
        GfxIntRect expected;
    };
    // Positions round to the nearest pixel: 0.4 goes to 0, -0.6 to -1, 10.5 up to 11 and 2.49 down
    // to 2. A size of 0.4 does not round away to 0 but stays at 1 pixel.
    const Case cases[] = {
        {Rectf(0.4F, 0.4F, 0.4F, 0.4F), {0, 0, 1, 1}},
        {Rectf(-0.6F, 0.0F, 1.0F, 1.0F), {-1, 0, 1, 1}},
        {Rectf(10.5F, 2.49F, 100.0F, 50.0F), {11, 2, 100, 50}},
    };
    for (const Case& c : cases)
    {
        const GfxIntRect r = RoundRectToPixels(c.rect);
        EXPECT_EQ(r.x, c.expected.x) << c.rect.x;
        EXPECT_EQ(r.y, c.expected.y) << c.rect.y;
        EXPECT_EQ(r.width, c.expected.width) << c.rect.x;
        EXPECT_EQ(r.height, c.expected.height) << c.rect.y;
    }
}

TEST(DeviceViewUtilityTest, FlipScreenRectForDevice)
{
    RecordingGfxDevice device;
    device.SetRendererForTest(kGfxRendererMetal);
    // On Metal the flip uses the height of the device's target: 480 - (0 + 50) = 430.
    device.m_TargetHeight = 480;
    GfxIntRect rect{0, 0, 100, 50};
    FlipScreenRectForDevice(device, rect);
    EXPECT_EQ(rect.y, 430);
    EXPECT_EQ(rect.height, 50);
    // Nothing while a render texture is bound, or when only a flipped
    // projection needs it.
    int texture = 0;
    // The address of a local int is enough here, since the flip only depends on some texture being
    // bound.
    device.SetActiveRenderTextureForTest(&texture);
    GfxIntRect bound{0, 0, 100, 50};
    FlipScreenRectForDevice(device, bound);
    EXPECT_EQ(bound.y, 0);
    device.SetActiveRenderTextureForTest(nullptr);
    device.SetFlipRectsOnlyWithFlippedProjectionForTest(true);
    GfxIntRect unflipped{0, 0, 100, 50};
    FlipScreenRectForDevice(device, unflipped);
    EXPECT_EQ(unflipped.y, 0);
    // Other devices take the screen's height.
    device.SetFlipRectsOnlyWithFlippedProjectionForTest(false);
    device.SetRendererForTest(kGfxRendererGLES20);
    RenderEnvironment environment;
    environment.screenHeight = [] { return 200; };
    SetRenderEnvironment(environment);
    // The flip now uses the environment's 200: 200 - (10 + 50) = 140. The device's target height
    // is still 480 and would have given 420, so the result shows which height was read.
    GfxIntRect screen{0, 10, 100, 50};
    FlipScreenRectForDevice(device, screen);
    EXPECT_EQ(screen.y, 140);
    EXPECT_EQ(screen.height, 50);
    // No fixture tears this test down, so the screen height would otherwise stay installed for
    // later tests.
    SetRenderEnvironment(RenderEnvironment());
}

// A screen or target size near the int range (the GUI's viewport is the
// whole target's) stops at the range's end instead of wrapping negative.
TEST(DeviceViewUtilityTest, AViewportFromARectPastTheIntRangeStopsAtItsEnd)
{
    RecordingGfxDevice device;
    device.SetRendererForTest(kGfxRendererMetal);
    device.m_TargetHeight = std::numeric_limits<int>::max();
    // A float cannot hold 2147483647 and rounds it up to 2147483648, one past the range. Turning
    // it back into an int needs the limit.
    const float huge = static_cast<float>(std::numeric_limits<int>::max());
    SetViewportFromRect(device, Rectf(0.0F, 0.0F, huge, huge));
    const GfxIntRect viewport = device.GetViewport();
    EXPECT_EQ(viewport.x, 0);
    // The flip takes the limited height from an equally large target height, which leaves exactly
    // 0.
    EXPECT_EQ(viewport.y, 0);
    EXPECT_EQ(viewport.width, std::numeric_limits<int>::max());
    EXPECT_EQ(viewport.height, std::numeric_limits<int>::max());
}

TEST(DeviceViewUtilityTest, PassAllowedByMaskAgainstQualityOptions)
{
    static bool s_SoftVegetation = false;
    RenderEnvironment environment;
    environment.qualitySoftVegetation = [] { return s_SoftVegetation; };
    SetRenderEnvironment(environment);
    EXPECT_TRUE(IsPassAllowedAtQuality(0));
    EXPECT_FALSE(IsPassAllowedAtQuality(1));
    s_SoftVegetation = true;
    EXPECT_TRUE(IsPassAllowedAtQuality(1));
    EXPECT_FALSE(IsPassAllowedAtQuality(2));
    // Mask 3 asks for both options. The first is now on, but the second is not, and one missing
    // option is enough to refuse the pass.
    EXPECT_FALSE(IsPassAllowedAtQuality(3));
    // Only the low 16 option bits are checked: higher mask bits never refuse a pass.
    EXPECT_TRUE(IsPassAllowedAtQuality(0x10000U));
    // The low bit is allowed because soft vegetation is still on; the top bit lies above the 16
    // that are checked and plays no part.
    EXPECT_TRUE(IsPassAllowedAtQuality(0x80000001U));
    SetRenderEnvironment(RenderEnvironment());
}

TEST(DeviceViewUtilityTest, ClipPlanesOfAnOrthographicMatrix)
{
    Matrix4x4f ortho;
    // In view space the camera looks along -z, so near 1 and far 11 enclose points with z from -1
    // down to -11.
    ortho.MakeOrthographic(-2, 2, -1, 1, 1, 11);
    Plane planes[kClipPlaneCount];
    ComputeClipPlanes(ortho, planes);
    EXPECT_NEAR(planes[kClipPlaneLeft].GetDistanceToPoint(Vector3f(-2, 0, -5)), 0.0F, 1e-5F);
    // The planes face inwards: a point at x = 1 is inside the right plane at x = 2, and its
    // distance is +1. Likewise z = -10 is 1 unit inside the far plane.
    EXPECT_NEAR(planes[kClipPlaneRight].GetDistanceToPoint(Vector3f(1, 0, -5)), 1.0F, 1e-5F);
    EXPECT_NEAR(planes[kClipPlaneNear].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0F, 1e-5F);
    EXPECT_NEAR(planes[kClipPlaneFar].GetDistanceToPoint(Vector3f(0, 0, -10)), 1.0F, 1e-5F);
    // The normal must have length 1, or the distances would come out scaled and not in world
    // units.
    EXPECT_NEAR(Magnitude(planes[kClipPlaneTop].GetNormal()), 1.0F, 1e-6F);
}
} // namespace

namespace
{
TEST_F(CameraTest, ACameraForAnAbsentDisplayDisablesItself)
{
    // The object is built by hand because MakeCamera activates it before returning. Here the
    // target display has to be set first, so that activation already sees the absent display.
    GameObject& gameObject = MakeGameObject("Second Screen", false);
    // Entered in the fixture's list by hand, as MakeCamera would do, so that the tear-down deletes
    // it.
    m_Made.push_back(&gameObject);
    Camera& camera = AddComponent<Camera>(gameObject);
    camera.SetTargetDisplay(1);
    gameObject.Activate();
    EXPECT_FALSE(camera.GetEnabled());
    // Disabling is not enough on its own: the camera must not remain among those the registry
    // draws to the screen.
    EXPECT_TRUE(GetCameraRegistry().GetOnScreenCameras().empty());
}
} // namespace

namespace
{
// A lens that cannot map between screen and world (no pixel area, no depth
// range, no opening) answers the failure values, never NaN: world points
// (0, 0, 0), rays from the camera along +z.
TEST_F(CameraTest, ADegenerateLensAnswersTheFailureValuesNotNaN)
{
    struct Case
    {
        const char* name;
        Rectf viewport;
        float nearPlane, farPlane, fov, orthoSize;
        bool ortho;
    };
    const Case cases[] = {
        {"zero width", Rectf(0, 0, 0, 1), 0.3F, 1000.0F, 60.0F, 5.0F, false},
        {"zero height", Rectf(0, 0, 1, 0), 0.3F, 1000.0F, 60.0F, 5.0F, false},
        {"negative width", Rectf(0.5F, 0, -0.5F, 1), 0.3F, 1000.0F, 60.0F, 5.0F, false},
        {"near at far", Rectf(0, 0, 1, 1), 5.0F, 5.0F, 60.0F, 5.0F, false},
        {"field of view 0", Rectf(0, 0, 1, 1), 0.3F, 1000.0F, 0.0F, 5.0F, false},
        {"orthographic size 0", Rectf(0, 0, 1, 1), 0.3F, 1000.0F, 60.0F, 0.0F, true},
        {"orthographic near at far", Rectf(0, 0, 1, 1), 5.0F, 5.0F, 60.0F, 5.0F, true},
    };
    const Vector3f cameraPosition(1, 2, -10);
    Camera& camera = MakeCamera("Main", 0.0F, cameraPosition);
    auto finite = [](const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLens(camera, c.viewport, c.nearPlane, c.farPlane, c.fov, c.orthoSize, c.ortho);
        // Both ways of asking for a ray are tried, by pixel and by viewport fraction, and must
        // fail alike.
        for (const Ray& ray : {camera.ScreenPointToRay(10, 10), camera.ViewportPointToRay(0.5F, 0.5F)})
        {
            EXPECT_EQ(ray.m_Origin, cameraPosition);
            EXPECT_EQ(ray.m_Direction, Vector3f(0, 0, 1));
        }
        EXPECT_EQ(camera.ScreenToWorldPoint(Vector3f(10, 10, 3)), Vector3f(0, 0, 0));
        EXPECT_EQ(camera.ViewportToWorldPoint(Vector3f(0.5F, 0.5F, 3)), Vector3f(0, 0, 0));
        bool inFront = true;
        const Vector3f screen = camera.WorldToScreenPoint(Vector3f(1, 2, 0), &inFront);
        // Some of these lenses may still project a world point, so the screen position is only
        // required to be finite.
        EXPECT_TRUE(finite(screen)) << screen.x << " " << screen.y << " " << screen.z;
        // A zero vector is the failure answer, and the flag must then agree with it by being
        // false.
        if (screen == Vector3f(0, 0, 0))
        {
            EXPECT_FALSE(inFront);
        }
        const Vector3f cameraPoint = camera.ViewportToCameraPoint(Vector3f(0.5F, 0.5F, 3));
        EXPECT_TRUE(finite(cameraPoint)) << cameraPoint.x << " " << cameraPoint.y;
        // The depth is passed through from the input, even where the lens gives no meaningful x
        // and y.
        EXPECT_EQ(cameraPoint.z, 3.0F);
    }
    // The same camera with a sound lens answers again.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetFov(60.0F);
    camera.SetOrthographic(false);
    // The failures must leave nothing behind in the camera, so a valid lens works again without
    // making a new one.
    EXPECT_NEAR(camera.ScreenPointToRay(320, 240).m_Direction.z, 1.0F, 1e-5F);
    EXPECT_NEAR(camera.ScreenToWorldPoint(Vector3f(320, 240, 10)).z, 0.0F, 1e-4F);
}

// Outside the test because the capture-free screen height callback reads it.
int s_FlipTestScreenHeight = 0;

// A window below the screen's origin, or a screen near the int range, flips
// into a viewport whose edges lie past the int range: they stop at its end.
TEST_F(CameraTest, AViewportFlippedPastTheIntRangeStopsAtItsEnd)
{
    const int kMax = std::numeric_limits<int>::max();
    struct Case
    {
        const char* name;
        Rectf window;
        int renderer;
        int height; // the target's for Metal, else the screen's
        GfxIntRect expected;
    };
    // First row: the flipped edges are near 3e9, both past the range, so both stop at its end and
    // no height is left between them. Second row: the lower edge is kMax - (-10 + 480) = kMax -
    // 470, which still fits, so the height stays 480.
    const Case cases[] = {
        {"window far below the target", Rectf(0, -3e9F, 640, 480), kGfxRendererMetal, 480, {0, kMax, 640, 0}},
        {"screen of the int range's height", Rectf(0, -10, 640, 480), kGfxRendererGLES20, kMax,
         {0, kMax - 470, 640, 480}},
    };
    Camera& camera = MakeCamera("Main");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device->SetRendererForTest(c.renderer);
        // Metal takes the height from the device and the other renderer from the environment, so
        // both are set and the row need not know which one counts.
        m_Device->m_TargetHeight = c.height;
        s_FlipTestScreenHeight = c.height;
        RenderEnvironment environment;
        environment.screenHeight = [] { return s_FlipTestScreenHeight; };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(c.window);
        camera.PrepareDeviceAsCurrent();
        const GfxIntRect viewport = m_Device->GetViewport();
        EXPECT_EQ(viewport.x, c.expected.x);
        EXPECT_EQ(viewport.y, c.expected.y);
        EXPECT_EQ(viewport.width, c.expected.width);
        EXPECT_EQ(viewport.height, c.expected.height);
    }
    // The fixture tears down on this same device, so the renderer set by the last row is taken off
    // first.
    m_Device->SetRendererForTest(kGfxRendererNull);
}

// A view matrix a script set that cannot be inverted (not a number, or all
// zeros) gives the failure ray from the camera's object, not one from NaN.
TEST_F(CameraTest, AViewMatrixWithoutAnInverseGivesTheFailureRayFromTheCamerasObject)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3f cameraPosition(1, 2, -10);
    Camera& camera = MakeCamera("Main", 0.0F, cameraPosition);
    Matrix4x4f notANumber = Matrix4x4f::Identity();
    // A single NaN in the translation is enough to leave the matrix without an inverse, even
    // though the rest is the identity.
    notANumber.Get(0, 3) = nan;
    Matrix4x4f zero;
    zero.MakeZero();
    struct Case
    {
        const char* name;
        Matrix4x4f view;
        bool orthographic;
    };
    const Case cases[] = {
        {"not a number", notANumber, false},
        {"not a number, orthographic", notANumber, true},
        {"all zeros", zero, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera.SetOrthographic(c.orthographic);
        camera.SetWorldToCameraMatrix(c.view);
        // The origin has to come from the object's transform, since the view matrix cannot be
        // turned round to find it.
        for (const Ray& ray : {camera.ScreenPointToRay(320, 240), camera.ViewportPointToRay(0.5F, 0.5F)})
        {
            EXPECT_EQ(ray.m_Origin, cameraPosition);
            EXPECT_EQ(ray.m_Direction, Vector3f(0, 0, 1));
        }
    }
    // Its own matrix again: the ray leaves from the camera along its view.
    camera.ResetWorldToCameraMatrix();
    camera.SetOrthographic(false);
    const Ray ray = camera.ScreenPointToRay(320, 240);
    // A good ray starts on the near plane, at -10 + 0.3 = -9.7, whereas the failure ray starts at
    // the camera itself. This tells the two apart.
    EXPECT_NEAR(ray.m_Origin.z, -10.0F + camera.GetNear(), 1e-3F);
    EXPECT_NEAR(ray.m_Direction.z, 1.0F, 1e-5F);
}

// A viewport origin that is not a number or lies far past the window (damaged
// data) puts the pixel rectangle's edges outside the int range: the screen
// point stays on the window's side of its origin, never at the far negative
// end. The aspect is explicit so that the projection stays sound.
TEST_F(CameraTest, AViewportOriginPastTheIntRangeGivesAScreenPointOnItsSideOfTheWindow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Rectf viewport;
    };
    // The sizes stay at 1 and only the origin is damaged, so the pixel rectangle's position is
    // what leaves the range.
    const Case cases[] = {
        {"x not a number", Rectf(nan, 0, 1, 1)},
        {"y not a number", Rectf(0, nan, 1, 1)},
        {"x 1e30", Rectf(1e30F, 0, 1, 1)},
        {"y 1e30", Rectf(0, 1e30F, 1, 1)},
        {"x and y infinite", Rectf(inf, inf, 1, 1)},
    };
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(1, 2, -10));
    camera.SetAspect(4.0F / 3.0F);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera.SetNormalizedViewportRect(c.viewport);
        bool inFront = false;
        // The point lies 10 units straight ahead of the camera. View and projection are therefore
        // sound, and only the viewport origin can spoil the result.
        const Vector3f screen = camera.WorldToScreenPoint(Vector3f(1, 2, 0), &inFront);
        EXPECT_TRUE(inFront);
        EXPECT_TRUE(std::isfinite(screen.x) && std::isfinite(screen.y)) << screen.x << " " << screen.y;
        // An edge that ended at the low end of the int range would show here as a large negative
        // coordinate, on the wrong side of the window.
        EXPECT_GE(screen.x, 0.0F);
        EXPECT_GE(screen.y, 0.0F);
    }
}
} // namespace
