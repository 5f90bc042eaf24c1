// Rect transforms against their surroundings: pixel snapping on screen
// canvases and none on world canvases, screen points through a camera's ray,
// and the size and pivot a rect transform takes from a sprite renderer.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/UI/CanvasPixelAdjust.h"
#include "Runtime/UI/Tests/CanvasRendererTestSupport.h"

namespace
{
// Checks rect transforms against a canvas, a camera and a sprite renderer, with expected numbers
// worked out from a 640 x 480 window. SetUp fixes that window before a test fits a canvas or casts
// a camera ray, and both results depend on it. The sprite tests run ResetFromContext, which reads
// the sprite renderer on the same object and writes the rect's size and pivot, or leaves them
// alone.
class CanvasPixelAdjustTest : public canvastest::CanvasRendererSceneTest
{
protected:
    void RegisterMoreClassCallbacks() override
    {
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        Sprite::RegisterClassCallbacks();
        SpriteRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CanvasRendererSceneTest::SetUp();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
    }
    // The cast is not checked: the component's object must have a RectTransform as its transform,
    // as the canvases made here do.
    static RectTransform& RectOf(Component& component)
    {
        return *static_cast<RectTransform*>(component.GetGameObject().GetTransform());
    }
};
} // namespace

TEST_F(CanvasPixelAdjustTest, ScreenCanvasesSnapToWholePixelsOfTheScaleFactor)
{
    Canvas& overlay = MakeCanvas("Overlay");
    overlay.FitToScreen(true);
    RectTransform& element = MakeRect("Element", &RectOf(overlay));
    // A father off the pixel grid moves the snapped point by its own rounding.
    RectTransform& offGrid = MakeRect("OffGrid", &RectOf(overlay));
    // Inside sits at this father's centre, a quarter pixel right of the grid. Its point 0
    // therefore snaps back by 0.25, which gives the -0.25 expected below.
    offGrid.SetAnchoredPosition(Vector2f(0.25F, 0.0F));
    RectTransform& inside = MakeRect("Inside", &offGrid);
    // A point is scaled, rounded and scaled back. At scale 2, 0.3 becomes 0.6, rounds to 1 and
    // returns as 0.5, while 0.6 becomes 1.2 and also ends at 0.5. The half in -2.5 goes up to -2,
    // not away from zero to -3.
    const struct
    {
        float scale;
        Transform* element;
        Vector2f point;
        Vector2f expected;
    } cases[] = {
        {1.0F, &element, {0.3F, 0.6F}, {0.0F, 1.0F}},
        {1.0F, &element, {-2.5F, 7.49F}, {-2.0F, 7.0F}},
        {2.0F, &element, {0.3F, 0.6F}, {0.5F, 0.5F}},
        {1.0F, &inside, {0.0F, 0.0F}, {-0.25F, 0.0F}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " point " << c.point.x << ", " << c.point.y);
        // All cases share one canvas, so the scale is set before each snap.
        overlay.SetScaleFactor(c.scale);
        const Vector2f snapped = CanvasPixelAdjustPoint(c.point, c.element, &overlay);
        EXPECT_NEAR(snapped.x, c.expected.x, 1e-5F);
        EXPECT_NEAR(snapped.y, c.expected.y, 1e-5F);
    }
    overlay.SetScaleFactor(1.0F);
    // Around a centred pivot the corners are (-5.15, -4.9) and (5.15, 4.9). They snap to (-5, -5)
    // and (5, 5), so 10.3 x 9.8 becomes 10 x 10.
    element.SetSizeDelta(Vector2f(10.3F, 9.8F));
    const Rectf rect = CanvasPixelAdjustRect(&element, &overlay);
    EXPECT_NEAR(rect.x, -5.0F, 1e-5F);
    EXPECT_NEAR(rect.y, -5.0F, 1e-5F);
    EXPECT_NEAR(rect.width, 10.0F, 1e-5F);
    EXPECT_NEAR(rect.height, 10.0F, 1e-5F);
}

TEST_F(CanvasPixelAdjustTest, WorldCanvasesAndMissingObjectsLeaveTheInputAsItIs)
{
    Canvas& world = MakeCanvas("World", nullptr, Canvas::kRenderModeWorldSpace);
    RectTransform& element = MakeRect("Element", &RectOf(world));
    element.SetSizeDelta(Vector2f(10.3F, 9.8F));
    const Vector2f point(0.3F, 0.6F);
    // Exact comparison is meant here: the point has to come back without any arithmetic done to
    // it.
    EXPECT_EQ(CanvasPixelAdjustPoint(point, &element, &world), point);
    EXPECT_EQ(CanvasPixelAdjustPoint(point, nullptr, &world), point);
    EXPECT_EQ(CanvasPixelAdjustPoint(point, &element, nullptr), point);
    EXPECT_EQ(CanvasPixelAdjustRect(&element, &world), element.GetRect());
    // Without a rect transform there is no rectangle to hand back, so the result is an empty one.
    EXPECT_EQ(CanvasPixelAdjustRect(nullptr, &world), Rectf(0, 0, 0, 0));
}

TEST_F(CanvasPixelAdjustTest, ACameraTestsTheRayThroughTheScreenPointAgainstTheRectangle)
{
    GameObject& cameraObject = Make<GameObject>();
    Transform& cameraTransform = Make<Transform>();
    cameraObject.AddComponentInternal(&cameraTransform);
    Camera& camera = Make<Camera>();
    cameraObject.AddComponentInternal(&camera);
    cameraObject.Activate();
    m_Made.push_back(&cameraObject);
    camera.SetOrthographic(true);
    // The orthographic size is half the view's height: 240 for a window 480 high makes one pixel
    // one world unit.
    camera.SetOrthographicSize(240.0F);
    // Moved back along z so that the target, in the plane z = 0, lies in front of the camera.
    cameraTransform.SetPosition(Vector3f(0, 0, -10));

    RectTransform& rect = MakeRect("Target");
    // The target covers -50 to 50 in x and -25 to 25 in y.
    rect.SetSizeDelta(Vector2f(100.0F, 50.0F));
    // The window centre (320, 240) looks at the world origin.
    EXPECT_TRUE(rect.ContainsScreenPoint(Vector2f(320.0F, 240.0F), &camera));
    // (365, 260) is (45, 20) from the centre, just inside. The two points after it are 60 to the
    // right and 30 up, each outside on one axis only.
    EXPECT_TRUE(rect.ContainsScreenPoint(Vector2f(365.0F, 260.0F), &camera));
    EXPECT_FALSE(rect.ContainsScreenPoint(Vector2f(380.0F, 240.0F), &camera));
    EXPECT_FALSE(rect.ContainsScreenPoint(Vector2f(320.0F, 270.0F), &camera));
    EXPECT_FALSE(rect.ContainsScreenPoint(Vector2f(320.0F, 240.0F))) << "without a camera (320, 240) is world space";
}

TEST_F(CanvasPixelAdjustTest, ASpriteRendererGivesTheSizeAndPivotOfItsSprite)
{
    RectTransform& bare = MakeRect("Bare");
    bare.ResetFromContext();
    EXPECT_EQ(bare.GetSizeDelta(), Vector2f(100.0F, 100.0F)) << "no sprite renderer: nothing changes";

    RectTransform& rect = MakeRect("Sprite");
    SpriteRenderer& renderer = Make<SpriteRenderer>();
    rect.GetGameObject().AddComponentInternal(&renderer);
    rect.ResetFromContext();
    // The size changes from the 100 x 100 a new rect has to one unit square.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(1.0F, 1.0F)) << "a renderer without a sprite";

    Sprite& sprite = Make<Sprite>();
    // 40 x 20 pixels at 10 pixels per unit give 4 x 2 units.
    sprite.SetRect(Rectf(0.0F, 0.0F, 40.0F, 20.0F));
    sprite.SetPixelsToUnits(10.0F);
    // 5 pixels are half a unit, added to half the width: 2 + 0.5 = 2.5.
    sprite.SetOffset(Vector2f(5.0F, 0.0F));
    renderer.SetSprite(sprite.GetInstanceID());
    rect.ResetFromContext();
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(4.0F, 2.0F));
    // The sprite's lower corner lies 2.5 units left of and 1 below its pivot.
    EXPECT_FLOAT_EQ(rect.GetPivot().x, 0.625F);
    EXPECT_FLOAT_EQ(rect.GetPivot().y, 0.5F);
    DestroyObjectImmediate(&sprite);
}

TEST_F(CanvasPixelAdjustTest, ASpriteOfNoPixelsPerUnitLeavesTheSizeAndPivotAndSaysWhy)
{
    // The rows give widths that are not finite in different ways: 40 / 0 is infinite, 0 / 0 is
    // NaN, and dividing by NaN gives NaN.
    const struct
    {
        float pixelsPerUnit;
        float width;
    } cases[] = {{0.0F, 40.0F}, {0.0F, 0.0F}, {NAN, 40.0F}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "pixels per unit " << row.pixelsPerUnit << ", width " << row.width);
        RectTransform& rect = MakeRect("Sprite");
        // Size and pivot differ from a new rect's 100 x 100 and from the 1 x 1 of a missing
        // sprite, so a reset to either would be noticed.
        rect.SetSizeDelta(Vector2f(7.0F, 3.0F));
        rect.SetPivot(Vector2f(0.25F, 0.75F));
        RectTransform& inside = MakeRect("Inside", &rect);
        // Anchoring to the father's upper corner ties this rect to the father's size, so a size
        // that is not finite would spread to it.
        inside.SetAnchorMax(Vector2f(1.0F, 1.0F));
        SpriteRenderer& renderer = Make<SpriteRenderer>();
        rect.GetGameObject().AddComponentInternal(&renderer);
        Sprite& sprite = Make<Sprite>();
        sprite.SetName("Flat");
        sprite.SetRect(Rectf(0.0F, 0.0F, row.width, 20.0F));
        sprite.SetPixelsToUnits(row.pixelsPerUnit);
        renderer.SetSprite(sprite.GetInstanceID());
        TestSupport::LogCapture log;

        rect.ResetFromContext();

        // The message is matched in two pieces around the printed number, which differs between
        // the zero and NaN rows.
        EXPECT_EQ(log.CountContaining("The sprite 'Flat' has "), 1u);
        EXPECT_EQ(log.CountContaining(" pixels per unit: the rect transform keeps its size."), 1u);
        EXPECT_EQ(rect.GetSizeDelta(), Vector2f(7.0F, 3.0F));
        EXPECT_EQ(rect.GetPivot(), Vector2f(0.25F, 0.75F));
        EXPECT_TRUE(std::isfinite(inside.GetRect().width) && std::isfinite(inside.GetPosition().x));
        DestroyObjectImmediate(&sprite);
    }
}
