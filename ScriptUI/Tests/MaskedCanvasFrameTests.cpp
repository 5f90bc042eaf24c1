// A masked canvas in the real player loop: a scene written by our scene
// writer holds an overlay canvas, a camera, a mask (a graphic with a Mask)
// over a larger test graphic, and a sibling graphic outside the mask. Loaded
// through the persistent manager and run by PlayerLoop on the OpenGL ES 2.0
// and 3.0 devices, every graphic is rebuilt once per frame it changes, the
// masked one draws with its stencil variant, the read-back shows it clipped
// to the mask's rect, and a colour change reaches the next frame's pixels.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelProbes.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Graphics/StencilMaterialCache.h"
#include "ScriptUI/TestSupport/UISceneFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace MaskedCanvasFrameTests
{
using namespace UITestScene;
constexpr int kMaskedFrameSize = 64;

namespace
{
class MaskedCanvasFrameTest : public SceneFileFixture
{
protected:
    MaskedCanvasFrameTest() : SceneFileFixture("masked-canvas-frame", "masked-canvas-programs", kMaskedFrameSize) {}

    GameObject& AddQuad(SceneFileBuilder& scene, const char* name, GameObject& parent, Vector2f position, Vector2f size)
    {
        GameObject& element = AddElement(scene, name, parent, position, size);
        AddScript<QuadGraphic>(scene, element, "QuadGraphic", "");
        return element;
    }
    // Mask 16 x 16 at the centre over a masked graphic 32 x 32; the outside
    // graphic 8 x 8 at (-24, -24).
    void WriteScene()
    {
        SceneFileBuilder scene;
        GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        GameObject& mask = AddQuad(scene, "Mask", overlay, Vector2f(0, 0), Vector2f(16, 16));
        ASSERT_NE(AddScript<ScriptUI::Mask>(scene, mask, "Mask"), nullptr);
        AddQuad(scene, "Masked", mask, Vector2f(0, 0), Vector2f(32, 32));
        AddQuad(scene, "Outside", overlay, Vector2f(-24, -24), Vector2f(8, 8));
        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        ::Camera& camera = scene.AddComponent<::Camera>(cameraObject);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(kMaskedFrameSize / 2);
        camera.SetClearFlags(::Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.2F, 0.2F, 0.2F, 1));
        ASSERT_TRUE(scene.Write(m_Folder.File("masked.scene")));
    }
    Ref<QuadGraphic> GraphicOf(const char* name) { return ComponentOf<QuadGraphic>(name); }
    ::CanvasRenderer& RendererOf(const char* name)
    {
        return *static_cast<::CanvasRenderer*>(Loaded(name).FindComponent(CanvasRenderer::kClassID));
    }
    std::vector<uint8_t> Capture(GLESDeviceScope& scope)
    {
        std::vector<uint8_t> pixels(kMaskedFrameSize * kMaskedFrameSize * 4, 0);
        EXPECT_TRUE(scope.Device()->CaptureScreenshot(0, 0, kMaskedFrameSize, kMaskedFrameSize, pixels.data()));
        return pixels;
    }
    void Frame()
    {
        m_RealTime.now += 1.0 / 60.0;
        EXPECT_TRUE(PlayerLoop());
    }

    void RunOnDevice(int level)
    {
        RunOnCanvasDevice(kMaskedFrameSize, level, [&](GLESDeviceScope& scope) {
            ASSERT_NE(GetBuiltinWhiteTexture(), nullptr);
            LoadScene("masked.scene", true); // the game objects only
            if (HasFatalFailure())
                return;
            Ref<QuadGraphic> mask = GraphicOf("Mask");
            Ref<QuadGraphic> masked = GraphicOf("Masked");
            Ref<QuadGraphic> outside = GraphicOf("Outside");
            ASSERT_TRUE(mask && masked && outside);
            mask->SetColor(E::Color{0.0F, 0.0F, 1.0F, 1.0F});
            masked->SetColor(E::Color{1.0F, 0.0F, 0.0F, 1.0F});
            outside->SetColor(E::Color{0.0F, 1.0F, 0.0F, 1.0F});
            mask->GetComponent<ScriptUI::Mask>()->set_showGraphic(false);

            Frame();
            EXPECT_EQ(masked->regenerations, 1) << "rebuilt once in the frame";
            EXPECT_EQ(outside->regenerations, 1);
            EXPECT_EQ(RendererOf("Masked").GetVertexCount(), 4);
            EXPECT_TRUE(RendererOf("Mask").IsMask());
            ASSERT_EQ(ScriptUI::StencilMaterialCache::Entries()->get_Count(), 1);
            EXPECT_EQ(RendererOf("Masked").GetMaterialId(), ScriptUI::StencilMaterialCache::Entries()->get_Item(0)->customMat->m_InstanceID)
                << "drawn with its stencil variant";
            EXPECT_EQ(ScriptUI::StencilMaterialCache::Entries()->get_Item(0)->stencilID, 1);
            // The overlay puts the canvas centre on the window's: pixel = position + 32.
            ExpectPixelProbes(Capture(scope), kMaskedFrameSize,
                              {
                                  {32, 32, 255, 0, 0, "the masked graphic inside the mask"},
                                  {26, 37, 255, 0, 0, "inside a corner of the mask"},
                                  {20, 32, 51, 51, 51, "the masked graphic clipped left of the mask"},
                                  {32, 44, 51, 51, 51, "clipped above the mask"},
                                  {8, 8, 0, 255, 0, "the sibling outside the mask"},
                                  {60, 60, 51, 51, 51, "the camera's background"},
                              });

            masked->SetColor(E::Color{1.0F, 1.0F, 0.0F, 1.0F});
            Frame();
            EXPECT_EQ(masked->regenerations, 2);
            EXPECT_EQ(outside->regenerations, 1) << "an unchanged graphic is not rebuilt";
            ExpectPixelProbes(Capture(scope), kMaskedFrameSize,
                              {{32, 32, 255, 255, 0, "the new colour in the next frame"}, {20, 32, 51, 51, 51, "still clipped"}});

            // A cross-fade runs as a coroutine of the graphic, a step a frame on unscaled time.
            outside->FadeAlphaTo(0.0F, 0.1F, true);
            const float started = RendererOf("Outside").GetColor().a;
            Frame();
            const float later = RendererOf("Outside").GetColor().a;
            EXPECT_LT(started, 1.0F) << "the first step runs at the start, with this frame's time";
            EXPECT_LT(later, started) << "a step a frame";
            EXPECT_GT(later, 0.0F);
            for (int frame = 0; frame < 8; ++frame)
                Frame();
            EXPECT_EQ(RendererOf("Outside").GetColor().a, 0.0F);
            EXPECT_EQ(RendererOf("Outside").GetColor().g, 1.0F) << "the fade kept red, green and blue";
            ExpectPixelProbes(Capture(scope), kMaskedFrameSize, {{8, 8, 51, 51, 51, "faded out: the background"}});
            EXPECT_EQ(outside->regenerations, 1) << "a cross-fade changes the renderer's colour, not the vertices";
            EXPECT_TRUE(LoggedUIExceptions().empty()) << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);

            DeleteLoaded();
        });
    }
};

TEST_F(MaskedCanvasFrameTest, AMaskClipsItsGraphicOnBothDevicesAndColourChangesReachTheNextFrame)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    for (int level : {2, 3})
    {
        SCOPED_TRACE("graphics level " + std::to_string(level));
        RunOnDevice(level);
        ASSERT_FALSE(HasFatalFailure());
    }
}
} // namespace
} // namespace MaskedCanvasFrameTests
