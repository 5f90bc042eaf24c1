// The clip stack: nested areas rewrite the event's mouse into local
// coordinates, decide whether it is inside, report unbalanced use and, for
// repaints, load the device's transform and the clip-texture matrix.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIPlayerHooks.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
// Drives one clip stack with one event, both kept as members, inside a runtime started for each
// test. Begin opens a pass with a fresh event and Push adds an area, after which
// m_Event.mousePosition holds the mouse in the innermost area's coordinates.
class GUIClipStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        // The stack's storage goes back while the runtime that gave it runs.
        m_Clip.ReleaseStorage();
        ShutdownRuntime();
    }

    NativeEvent& Begin(float x, float y, int64_t type = kEventMouseDown)
    {
        // Rebuilt for each pass, so that no type, delta or rewritten mouse carries over from the
        // one before.
        m_Event = NativeEvent();
        m_Event.type = type;
        m_Event.mousePosition = Vector2f(x, y);
        m_Clip.BeginOnGUI(m_Event);
        return m_Event;
    }
    void Push(const Rectf& rect, Vector2f scroll = Vector2f())
    {
        m_Clip.Push(m_Event, rect, scroll, Vector2f(), false);
    }

    GUIClipState m_Clip;
    NativeEvent m_Event;
    // Optional so that the capture can start after the runtime and end before it.
    std::optional<TestSupport::LogCapture> m_Log;
};

TEST_F(GUIClipStateTest, AnAreaOnTheRootReadsTheMouseInItsOwnCoordinates)
{
    Begin(15, 25);
    EXPECT_EQ(m_Event.mousePosition.x, 15.0F) << "the root's coordinates are the screen's";
    Push(Rectf(10, 20, 100, 50));
    EXPECT_EQ(m_Clip.GetTop().physicalRect, Rectf(10, 20, 100, 50));
    // The mouse at 15, 25 less the area's corner at 10, 20 gives 5, 5.
    EXPECT_EQ(m_Event.mousePosition.x, 5.0F);
    EXPECT_EQ(m_Event.mousePosition.y, 5.0F);
    EXPECT_NE(m_Clip.GetMouseInside(), 0);
    EXPECT_EQ(m_Clip.GetVisibleRect(), Rectf(0, 0, 100, 50));
}

TEST_F(GUIClipStateTest, AChildCutAtTheLeftShiftsItsScrollOffset)
{
    Begin(15, 25);
    Push(Rectf(10, 20, 100, 50));
    // The child starts 30 left of its parent's edge: on screen it would span x from -20 to 30, and
    // the parent cuts that to 10 to 30, a width of 20.
    Push(Rectf(-30, 0, 50, 50));
    const GUIClipEntry& child = m_Clip.GetTop();
    EXPECT_EQ(child.physicalRect.x, 10.0F);
    EXPECT_EQ(child.physicalRect.width, 20.0F);
    // The 30 units cut off go into the scroll offset, so local 0 stays at the child's uncut left
    // edge: screen x 15 reads as 15 - 10 + 30 = 35.
    EXPECT_EQ(child.scrollOffset.x, -30.0F);
    EXPECT_EQ(m_Event.mousePosition.x, 35.0F);
    EXPECT_EQ(m_Event.mousePosition.y, 5.0F);
    EXPECT_NE(m_Clip.GetMouseInside(), 0);
    m_Clip.Pop(m_Event);
    EXPECT_EQ(m_Event.mousePosition.x, 5.0F) << "popping applies the parent again";
}

TEST_F(GUIClipStateTest, AChildOutsideItsParentHasNoSizeAndNothingIsInside)
{
    // The child would cover x from 160 to 200, but the parent ends at 110. The points are one
    // inside the parent, two outside both areas, and the parent's far corner.
    for (const Vector2f mouse : {Vector2f(15, 25), Vector2f(205, 25), Vector2f(300, 300), Vector2f(110, 70)})
    {
        Begin(mouse.x, mouse.y);
        Push(Rectf(10, 20, 100, 50));
        Push(Rectf(150, 0, 40, 40));
        EXPECT_EQ(m_Clip.GetTop().physicalRect.width, 0.0F);
        EXPECT_EQ(m_Clip.GetMouseInside(), 0) << mouse.x << ", " << mouse.y;
    }
}

TEST_F(GUIClipStateTest, MisuseIsLoggedAndLeavesTheStackUsable)
{
    Begin(0, 0);
    m_Clip.Pop(m_Event);
    EXPECT_TRUE(m_Log->HasError("Invalid GUIClip stack popping"));
    EXPECT_EQ(m_Clip.GetCount(), 1) << "the root stays";

    // Clear removes the root as well. A push then has no parent to nest in, so it is refused and
    // the count stays 0.
    m_Clip.Clear();
    Push(Rectf(0, 0, 10, 10));
    EXPECT_TRUE(m_Log->HasError("GUIClip pushing empty stack not allowed."));
    EXPECT_EQ(m_Clip.GetCount(), 0);
    m_Clip.EndOnGUI(m_Event);
    EXPECT_TRUE(m_Log->HasError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"));
}

TEST_F(GUIClipStateTest, APassEndingWithExtraEntriesIsReportedUnlessTheEventWasUsedOrIgnored)
{
    const char* kPushedMore = "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    for (const int64_t type : {int64_t(kEventUsed), int64_t(kEventIgnore), int64_t(kEventRepaint)})
    {
        // A new capture for each round keeps HasError to that round's messages.
        m_Log.emplace();
        Begin(40, 30, kEventMouseDown);
        Push(Rectf(10, 20, 100, 50));
        Push(Rectf(5, 5, 10, 10));
        // The type changes only after the pushes, as when a control uses the event halfway through
        // a pass; EndOnGUI judges by the type it finds at the end.
        m_Event.type = type;
        m_Clip.EndOnGUI(m_Event);
        EXPECT_EQ(m_Log->HasError(kPushedMore), type == kEventRepaint) << type;
        // The root and two pushes make 3, and EndOnGUI takes one. The same count in each round
        // also shows that BeginOnGUI drops what the last round left.
        EXPECT_EQ(m_Clip.GetCount(), 2) << "one entry only is removed";
        EXPECT_EQ(m_Event.mousePosition.x, 40.0F) << "the screen mouse comes back";
        EXPECT_EQ(m_Event.mousePosition.y, 30.0F);
    }
}

TEST_F(GUIClipStateTest, AWheelKeepsItsScrollAmountWhileOtherEventsGetLocalDeltas)
{
    Matrix4x4f doubled;
    // z keeps the scale 1 so that the matrix can be inverted; SetMatrix refuses a singular one.
    doubled.MakeScale(Vector3f(2, 2, 1));
    for (const int64_t type : {int64_t(kEventScrollWheel), int64_t(kEventMouseDrag)})
    {
        m_Event = NativeEvent();
        m_Event.type = type;
        m_Event.mousePosition = Vector2f(50, 40);
        m_Event.mouseDelta = Vector2f(4, -6);
        m_Clip.BeginOnGUI(m_Event);
        m_Clip.SetMatrix(m_Event, doubled);
        Push(Rectf(10, 10, 100, 100));
        // A wheel event carries its scroll amount in mouseDelta, which is no distance on screen,
        // so the matrix must not touch it. A drag's 4, -6 is a distance and halves under the
        // doubled scale.
        if (type == kEventScrollWheel)
            EXPECT_EQ(m_Event.mouseDelta, Vector2f(4, -6));
        else
            EXPECT_EQ(m_Event.mouseDelta, Vector2f(2, -3)) << "through the inverse matrix";
    }
}

TEST_F(GUIClipStateTest, ASingularMatrixIsRefusedAndTheOldOneKept)
{
    Begin(10, 10);
    Matrix4x4f flat;
    flat.MakeScale(Vector3f(1, 1, 0));
    m_Clip.SetMatrix(m_Event, flat);
    EXPECT_TRUE(m_Log->HasError(
        "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?"));
    EXPECT_TRUE(m_Clip.GetMatrix().IsIdentity());
    // The refused matrix must not reach the event either: the mouse still reads as it did before
    // the call.
    EXPECT_EQ(m_Event.mousePosition.x, 10.0F);
}

TEST(GUIClipTextureMatrix, MapsTheRectangleOntoTheInnerTexels)
{
    const Matrix4x4f m = MakeGUIClipTextureMatrix(Rectf(0, 0, 100, 50));
    // The edges land on 1/16 and 15/16 instead of 0 and 1: x = 100 gives 0.0625 + 100 * (0.875 /
    // 100) = 0.9375.
    EXPECT_FLOAT_EQ(m.MultiplyPoint3(Vector3f(0, 0, 0)).x, 0.0625F);
    EXPECT_FLOAT_EQ(m.MultiplyPoint3(Vector3f(100, 0, 0)).x, 0.9375F);
    EXPECT_FLOAT_EQ(m.MultiplyPoint3(Vector3f(0, 50, 0)).y, 0.9375F);
    EXPECT_FLOAT_EQ(m.MultiplyPoint3(Vector3f(7, 9, 5)).z, 1.0F) << "z is the constant 1";
}

TEST(GUIClipTextureMatrix, ARectangleOfNoSizeHasAnInfiniteScaleAndNoPointInside)
{
    for (const Rectf rect : {Rectf(0, 0, 0, 50), Rectf(12, 3, 0, 0), Rectf(0, 0, -4, 10)})
    {
        const Matrix4x4f m = MakeGUIClipTextureMatrix(rect);
        EXPECT_TRUE(std::isinf(m.Get(0, 0)) && m.Get(0, 0) > 0);
        // Infinity times 0 is not a number, so an offset computed plainly from the scale and a
        // rectangle at x = 0 would fail here.
        for (float value : m.m_Data)
            EXPECT_FALSE(std::isnan(value)) << "no entry is not a number";
        for (const float x : {rect.x, rect.x + 1.0F, 1000.0F})
        {
            const float u = m.Get(0, 0) * x + m.Get(0, 3);
            // At x = 0 the product with the infinite scale is itself not a number. Both
            // comparisons are then false and the point counts as outside, which is why the check
            // denies "inside" and does not assert "outside".
            EXPECT_FALSE(u >= 0.0625F && u <= 0.9375F) << x;
        }
    }
}

// Repaints load the device: a local point of the innermost area lands on
// its pixel, and the clipping shaders get the visible rectangle.
class GUIClipRepaintTest : public GUIClipStateTest
{
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the runtime is up for as long as the
        // device and the hooks are set.
        GUIClipStateTest::SetUp();
        SetActiveGfxDevice(&m_Device);
        GUIPlayerHooks hooks;
        // DrawnAt has the same 200 by 100 written into its formula; the two must change together.
        hooks.screenSize = [](int& width, int& height) {
            width = 200;
            height = 100;
        };
        SetGUIPlayerHooks(hooks);
    }
    void TearDown() override
    {
        SetGUIPlayerHooks(GUIPlayerHooks());
        // The device is a member of the fixture, so the global pointer must let go of it before
        // the fixture is destroyed.
        SetActiveGfxDevice(nullptr);
        GUIClipStateTest::TearDown();
    }
    // The pixel (top-left origin) a local point is drawn at.
    Vector2f DrawnAt(const Vector2f& local) const
    {
        const Matrix4x4f& projection = m_Device.GetProjectionMatrix();
        const Vector3f clip = projection.MultiplyPoint3(Vector3f(local.x, local.y, 0));
        // Clip coordinates run from -1 to 1 with y upwards, pixels from the top left with y
        // downwards: clip -1, 1 is pixel 0, 0 and clip 0, 0 is pixel 100, 50.
        return Vector2f((clip.x + 1.0F) * 0.5F * 200.0F, (1.0F - clip.y) * 0.5F * 100.0F);
    }

    NullGfxDevice m_Device;
};

TEST_F(GUIClipRepaintTest, LocalPointsLandOnTheirPixelsInsideNestedAreas)
{
    Begin(0, 0, kEventRepaint);
    Push(Rectf(10, 20, 100, 50));
    Vector2f at = DrawnAt(Vector2f(0, 0));
    EXPECT_NEAR(at.x, 10.0F, 1e-3F);
    EXPECT_NEAR(at.y, 20.0F, 1e-3F);
    Push(Rectf(-30, 0, 50, 50));
    // The same areas as in the mouse test for the cut child, read the other way: local 35, 5 is
    // drawn at the pixel where a mouse reads 35, 5.
    at = DrawnAt(Vector2f(35, 5));
    EXPECT_NEAR(at.x, 15.0F, 1e-3F);
    EXPECT_NEAR(at.y, 25.0F, 1e-3F);
    const Matrix4x4f& clip = m_Device.GetBuiltinParamValues().GetMatrix(13);
    // The clip matrix takes local coordinates: the child's visible pixels 10 to 30 are its local
    // 30 to 50.
    EXPECT_FLOAT_EQ(clip.MultiplyPoint3(Vector3f(30, 0, 0)).x, 0.0625F) << "the visible part starts at local 30";
    EXPECT_FLOAT_EQ(clip.MultiplyPoint3(Vector3f(50, 0, 0)).x, 0.9375F);
    EXPECT_EQ(m_Device.GetViewport().width, 200);
}

TEST_F(GUIClipRepaintTest, AnAreaOfNoSizeDrawsNothingAndLoadsNoNumberThatIsNone)
{
    Begin(0, 0, kEventRepaint);
    Push(Rectf(10, 20, 0, 0));
    const Matrix4x4f& projection = m_Device.GetProjectionMatrix();
    for (float value : projection.m_Data)
        EXPECT_EQ(value, 0.0F) << "every point lands on one: nothing is drawn";
    const Matrix4x4f& clip = m_Device.GetBuiltinParamValues().GetMatrix(13);
    for (float value : clip.m_Data)
        EXPECT_FALSE(std::isnan(value));
    // A width beyond any pixel count is no size either.
    Push(Rectf(0, 0, std::numeric_limits<float>::infinity(), 10));
    // Both pushes took an entry, sizeless or not, so two pops lead back to the root.
    m_Clip.Pop(m_Event);
    m_Clip.Pop(m_Event);
    EXPECT_EQ(m_Clip.GetCount(), 1);
}

// A style with nothing to show (no text, no image: a scrollbar's parts, an
// empty box) draws its background only and leaves the clipping shaders at
// the visible rectangle, whatever room its padding leaves and whether or
// not it clips its content; a stale matrix from before is overwritten.
TEST_F(GUIClipRepaintTest, AStyleWithNothingToShowLeavesTheClipAtTheVisibleRectangle)
{
    // Draw takes a whole GUIState, so this test uses the clip stack inside it and leaves m_Clip
    // alone.
    GUIState gui;
    NativeEvent event;
    event.type = kEventRepaint;
    gui.clipState.BeginOnGUI(event);
    gui.clipState.Push(event, Rectf(10, 20, 100, 50), Vector2f(), Vector2f(), false);
    Matrix4x4f visible;
    // The expected matrix, made from the local rectangle 0, 0, 100, 50 before any style draws.
    FillGUIClipTextureMatrix(gui.clipState.GetVisibleRect(), visible);
    struct Case
    {
        int32_t padding;
        int32_t clipping;
        int32_t imagePosition;
    };
    // Padding 30 on the left and right takes 60 from a box 40 wide. No room is left for content,
    // so a clip loaded from the content's rectangle would differ most clearly there.
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {30, 1, 0}, {30, 1, 2}, {4, 0, 3}};
    const GUIContent nothing;
    // A reference into the device's values: it shows what each Draw loads without being fetched
    // again.
    Matrix4x4f& clip = m_Device.GetBuiltinParamValues().GetMatrix(13);
    for (const Case& c : cases)
    {
        GUIStyle style;
        style.m_Padding.m_Left = style.m_Padding.m_Right = c.padding;
        style.m_TextClipping = c.clipping;
        style.m_ImagePosition = c.imagePosition;
        // The identity plays the stale matrix. A Draw that loaded nothing would leave it in place
        // and fail the comparison.
        clip.MakeIdentity();
        style.Draw(gui, Rectf(5, 5, 40, 15), nothing, true, false, false, false);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(clip.m_Data[i], visible.m_Data[i]) << "padding " << c.padding << ", clipping " << c.clipping << ", image "
                                                              << c.imagePosition << ", element " << i;
    }
    gui.clipState.Pop(event);
    // TearDown releases only m_Clip's storage and then stops the runtime, so this stack has to
    // give its own back here.
    gui.clipState.ReleaseStorage();
}
} // namespace
