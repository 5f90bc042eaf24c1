// The selectable controls end to end: a scene written by our scene writer
// and read through the persistent manager holds an overlay canvas with its
// graphic raycaster, a button over an image whose stored click listener
// switches a panel off, a toggle group of two toggles, and a scroll view (a
// masked image with rows placed by hand and a vertical scrollbar). Fingers
// go on the touch table and PlayerLoop runs the frames on the OpenGL ES 2.0
// and 3.0 devices; the read-back shows the button's tints while it is
// pressed and after, the panel gone after the tap, the toggles swapped, and
// the rows and the scrollbar's handle moved together by a drag and a fling,
// with the mask hiding the rows outside the view.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelProbes.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Controls/UIButton.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/Mask.h"
#include "ScriptUI/TestSupport/UISceneFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace SelectableSceneTests
{
using namespace UITestScene;
constexpr int kFrame = 128;
// The view's rect in the frame: x 64..112, y 4..52; the rows are 24 high.
constexpr int kViewTop = 52;
constexpr int kRowHeight = 24;
constexpr int kRows = 6;

int32_t& SceneClicks()
{
    static int32_t s_Clicks = 0;
    return s_Clicks;
}
void CountSceneClick() { ++SceneClicks(); }

namespace
{
// Row i's colour: its red tells the rows apart.
E::Color RowColour(int row) { return E::Color{30.0F * static_cast<float>(row + 1) / 255.0F, 0.0F, 200.0F / 255.0F, 1.0F}; }

class SelectableSceneTest : public SceneFileFixture
{
protected:
    SelectableSceneTest() : SceneFileFixture("selectable-scene", "selectable-programs", kFrame) {}

    void SetUp() override
    {
        SceneFileFixture::SetUp();
        if (HasFatalFailure())
            return;
        SceneClicks() = 0;
        m_Touches.Start(kFrame, kFrame);
        RegisterTouchScriptCalls();
    }
    void TearDown() override
    {
        m_Touches.Stop();
        SceneFileFixture::TearDown();
    }
    GameObject& AddStretched(SceneFileBuilder& scene, const char* name, GameObject& parent)
    {
        GameObject& element = AddRect(scene, name, parent, Vector2f(0, 0), Vector2f(0, 0));
        auto* rect = static_cast<RectTransform*>(element.GetTransform());
        rect->SetAnchorMin(Vector2f(0, 0));
        rect->SetAnchorMax(Vector2f(1, 1));
        return element;
    }
    ScriptUI::Image* AddImage(SceneFileBuilder& scene, GameObject& holder, E::Color colour)
    {
        scene.AddComponent<CanvasRenderer>(holder);
        auto* image = AddScript<ScriptUI::Image>(scene, holder, "Image");
        if (image != nullptr)
            image->color = colour;
        return image;
    }
    static Ref<E::RectTransform> RectScript(GameObject& holder) { return ScriptOf<E::RectTransform>(holder.GetTransform()); }

    void WriteScene()
    {
        SceneFileBuilder scene;
        GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        ASSERT_NE(AddScript<ScriptUI::GraphicRaycaster>(scene, overlay, "GraphicRaycaster"), nullptr);

        // The panel the button's stored listener switches off: x 84..108, y 84..108.
        GameObject& panel = AddRect(scene, "Panel", overlay, Vector2f(32, 32), Vector2f(24, 24));
        ASSERT_NE(AddImage(scene, panel, E::Color{1.0F, 0.0F, 0.0F, 1.0F}), nullptr);

        // The button over a white image: x 12..52, y 76..116. A press does
        // not select it, so after a tap it shows its normal look again.
        GameObject& buttonObject = AddRect(scene, "Button", overlay, Vector2f(-32, 32), Vector2f(40, 40));
        ASSERT_NE(AddImage(scene, buttonObject, E::Color::get_white()), nullptr);
        auto* button = AddScript<ScriptUI::UIButton>(scene, buttonObject, "UIButton");
        ASSERT_NE(button, nullptr);
        button->navigation.mode = ScriptUI::NavigationMode::None;
        Ref<E::SerializedListener> listener = Durnex::New<E::SerializedListener>();
        listener->m_Target = ScriptOf<E::Object>(&panel);
        listener->m_MethodName = S("SetActive");
        listener->m_Mode = static_cast<int32_t>(E::ListenerMode::Bool);
        listener->m_Arguments->m_BoolArgument = false;
        button->onClick->m_PersistentCalls->m_Calls->Add(listener);

        // Two toggles of a group, 16 x 16 at x 8..24 and 32..48, y 40..56,
        // each with an 8 x 8 green check; the first is on.
        GameObject& groupObject = AddRect(scene, "Toggles", overlay, Vector2f(0, 0), Vector2f(0, 0));
        auto* group = AddScript<ScriptUI::ToggleGroup>(scene, groupObject, "ToggleGroup");
        ASSERT_NE(group, nullptr);
        const char* names[2] = {"ToggleA", "ToggleB"};
        for (int i = 0; i < 2; ++i)
        {
            GameObject& toggleObject = AddRect(scene, names[i], overlay, Vector2f(-48.0F + 24.0F * static_cast<float>(i), -16), Vector2f(16, 16));
            ASSERT_NE(AddImage(scene, toggleObject, E::Color{0.5F, 0.5F, 0.5F, 1.0F}), nullptr);
            GameObject& check = AddRect(scene, "Check", toggleObject, Vector2f(0, 0), Vector2f(8, 8));
            ScriptUI::Image* checkImage = AddImage(scene, check, E::Color{0.0F, 1.0F, 0.0F, 1.0F});
            ASSERT_NE(checkImage, nullptr);
            auto* toggle = AddScript<ScriptUI::Toggle>(scene, toggleObject, "Toggle");
            ASSERT_NE(toggle, nullptr);
            toggle->checkGraphic = Ref<ScriptUI::UIGraphic>(checkImage);
            toggle->group = Ref<ScriptUI::ToggleGroup>(group);
            toggle->isOn = i == 0;
        }

        // The scroll view: a dark masked image, x 64..112, y 4..52, with a
        // content of six rows 48 x 144 whose top starts at the view's top.
        GameObject& view = AddRect(scene, "View", overlay, Vector2f(24, -36), Vector2f(48, 48));
        ASSERT_NE(AddImage(scene, view, E::Color{0.1F, 0.1F, 0.1F, 1.0F}), nullptr);
        ASSERT_NE(AddScript<ScriptUI::Mask>(scene, view, "Mask"), nullptr);
        GameObject& content = AddRect(scene, "Content", view, Vector2f(0, -48), Vector2f(48, 144));
        for (int row = 0; row < kRows; ++row)
        {
            const std::string name = "Row" + std::to_string(row);
            GameObject& rowObject = AddRect(scene, name.c_str(), content, Vector2f(0, 60.0F - 24.0F * static_cast<float>(row)), Vector2f(48, 24));
            ASSERT_NE(AddImage(scene, rowObject, RowColour(row)), nullptr);
        }
        auto* scroll = AddScript<ScriptUI::ScrollRect>(scene, view, "ScrollRect");
        ASSERT_NE(scroll, nullptr);
        scroll->content = RectScript(content);
        scroll->horizontal = false;

        // Its scrollbar beside it: x 116..124, y 4..52, a yellow handle.
        GameObject& barObject = AddRect(scene, "Bar", overlay, Vector2f(56, -36), Vector2f(8, 48));
        ASSERT_NE(AddImage(scene, barObject, E::Color{0.2F, 0.2F, 0.2F, 1.0F}), nullptr);
        GameObject& area = AddStretched(scene, "Sliding Area", barObject);
        GameObject& handle = AddStretched(scene, "Handle", area);
        ASSERT_NE(AddImage(scene, handle, E::Color{1.0F, 1.0F, 0.0F, 1.0F}), nullptr);
        auto* bar = AddScript<ScriptUI::Scrollbar>(scene, barObject, "Scrollbar");
        ASSERT_NE(bar, nullptr);
        bar->handleRect = RectScript(handle);
        bar->direction = static_cast<int32_t>(ScriptUI::ScrollbarDirection::BottomToTop);
        scroll->verticalScrollbar = Ref<ScriptUI::Scrollbar>(bar);

        GameObject& routerObject = scene.MakeGameObject("Router", Vector3f(0, 0, 0));
        ASSERT_NE(AddScript<ScriptUI::UIEventRouter>(scene, routerObject, "UIEventRouter"), nullptr);
        ASSERT_NE(AddScript<ScriptUI::TouchInputModule>(scene, routerObject, "TouchInputModule"), nullptr);
        ASSERT_NE(AddScript<ScriptUI::StandaloneInputModule>(scene, routerObject, "StandaloneInputModule"), nullptr);

        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        ::Camera& camera = scene.AddComponent<::Camera>(cameraObject);
        camera.SetClearFlags(::Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        ASSERT_TRUE(scene.Write(m_Folder.File("controls.scene")));
    }
    void Frame()
    {
        m_RealTime.now += 1.0 / 30.0;
        m_Touches.EndFrame();
        EXPECT_TRUE(PlayerLoop());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    static const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[(static_cast<size_t>(y) * kFrame + static_cast<size_t>(x)) * 4];
    }
    // The rows of the frame column at x where the handle's yellow shows.
    static std::pair<int, int> YellowSpan(const std::vector<uint8_t>& pixels, int x)
    {
        int low = -1;
        int high = -1;
        for (int y = 0; y < kFrame; ++y)
        {
            const uint8_t* p = PixelAt(pixels, x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] < 60)
            {
                low = low < 0 ? y : low;
                high = y;
            }
        }
        return {low, high};
    }

    void RunOnDevice(int level)
    {
        RunOnCanvasDevice(kFrame, level, [&](GLESDeviceScope& scope) {
            LoadScene("controls.scene");
            if (!HasFatalFailure())
                Play(scope);
            DeleteLoaded();
        });
    }

    std::vector<uint8_t> Capture(GLESDeviceScope& scope)
    {
        std::vector<uint8_t> pixels(kFrame * kFrame * 4, 0);
        EXPECT_TRUE(scope.Device()->CaptureScreenshot(0, 0, kFrame, kFrame, pixels.data()));
        return pixels;
    }

    void Play(GLESDeviceScope& scope)
    {
        Ref<ScriptUI::UIButton> button = ComponentOf<ScriptUI::UIButton>("Button");
        Ref<ScriptUI::ScrollRect> scroll = ComponentOf<ScriptUI::ScrollRect>("View");
        Ref<ScriptUI::Scrollbar> bar = ComponentOf<ScriptUI::Scrollbar>("Bar");
        ASSERT_TRUE(button && scroll && bar);
        EXPECT_EQ(button->navigation.mode, ScriptUI::NavigationMode::None) << "read back from the file";
        ASSERT_TRUE(scroll->content) << "the content reference was read";
        ASSERT_EQ(scroll->verticalScrollbar.Get(), bar.Get());
        SceneClicks() = 0;
        button->onClick->AddAction(E::ListenerAction<>::Create<&CountSceneClick>());
        Frames(3); // the touch module is active from the second frame

        // At rest: the button white, the panel red, the first toggle's check
        // on, the first two rows in the view, the handle at the top.
        std::vector<uint8_t> pixels = Capture(scope);
        ExpectPixelProbes(pixels, kFrame,
                          {
                              {32, 96, 255, 255, 255, "the button in its normal tint"},
                              {96, 96, 255, 0, 0, "the panel"},
                              {16, 48, 0, 255, 0, "the first toggle's check"},
                              {40, 48, 127, 127, 127, "the second toggle without its check"},
                              {88, 40, 30, 0, 200, "row 0 at the view's top"},
                              {88, 16, 60, 0, 200, "row 1 below it"},
                          },
                          2);
        EXPECT_NEAR(bar->handleSize, 48.0F / 144.0F, 1e-4F);
        const std::pair<int, int> handleAtRest = YellowSpan(pixels, 120);
        EXPECT_NEAR(handleAtRest.second, kViewTop - 1, 1) << "the handle at the top";
        EXPECT_NEAR(handleAtRest.second - handleAtRest.first + 1, 16, 1) << "a third of the bar";

        // Pressed and held: the pressed tint, 200 of 255, once the fade is done.
        const int finger = m_Touches.Down(32.0F, 96.0F);
        Frames(5);
        pixels = Capture(scope);
        ExpectPixelProbes(pixels, kFrame, {{32, 96, 200, 200, 200, "the button pressed"}}, 2);
        EXPECT_EQ(SceneClicks(), 0) << "a press alone does not click";
        m_Touches.Lift(finger);
        Frames(5);
        pixels = Capture(scope);
        EXPECT_EQ(SceneClicks(), 1) << "one tap, one click";
        ExpectPixelProbes(pixels, kFrame,
                          {{32, 96, 255, 255, 255, "the button normal again"}, {96, 96, 0, 0, 0, "the panel switched off"}}, 2);
        EXPECT_FALSE(Loaded("Panel").IsActive());

        // A tap on the second toggle swaps the checks.
        const int toggleFinger = m_Touches.Down(40.0F, 44.0F);
        Frame();
        m_Touches.Lift(toggleFinger);
        Frames(5);
        pixels = Capture(scope);
        EXPECT_FALSE(ComponentOf<ScriptUI::Toggle>("ToggleA")->isOn);
        EXPECT_TRUE(ComponentOf<ScriptUI::Toggle>("ToggleB")->isOn);
        {
            const uint8_t* first = PixelAt(pixels, 16, 48);
            const uint8_t* second = PixelAt(pixels, 40, 48);
            EXPECT_LT(first[1], 200) << "the first check faded out";
            EXPECT_GT(second[1], 240) << "the second check faded in";
            EXPECT_LT(second[0], 20);
        }

        // A drag up the list, released while moving: the content and the
        // handle move together while dragging and go on after the release.
        const float startY = scroll->content->get_anchoredPosition().y;
        const int dragger = m_Touches.Down(88.0F, 16.0F);
        Frame();
        for (int step = 1; step <= 4; ++step)
        {
            m_Touches.Move(dragger, 88.0F, 16.0F + 5.0F * static_cast<float>(step));
            Frame();
        }
        const float releasedY = scroll->content->get_anchoredPosition().y;
        EXPECT_GT(releasedY, startY + 10.0F) << "the drag moved the content";
        EXPECT_NEAR(bar->get_value(), scroll->get_verticalNormalizedPosition(), 0.01F) << "while dragging";
        m_Touches.Lift(dragger);
        Frames(3);
        const float flungY = scroll->content->get_anchoredPosition().y;
        EXPECT_GT(flungY, releasedY + 1.0F) << "the fling goes on after the release";
        Frames(20);
        const float restY = scroll->content->get_anchoredPosition().y;
        EXPECT_NEAR(bar->get_value(), scroll->get_verticalNormalizedPosition(), 0.01F) << "after the fling";
        EXPECT_LT(bar->get_value(), 1.0F);
        pixels = Capture(scope);

        // The row under the view's middle is the one the content's place puts there.
        const float moved = restY - startY;
        const float fromTop = static_cast<float>(kViewTop) + moved - 28.0F;
        const int expectedRow = static_cast<int>(std::floor(fromTop / kRowHeight));
        const float intoRow = fromTop - static_cast<float>(expectedRow * kRowHeight);
        if (intoRow > 2.0F && intoRow < kRowHeight - 2.0F && expectedRow < kRows)
        {
            const E::Color c = RowColour(expectedRow);
            ExpectPixelProbes(pixels, kFrame,
                              {{88, 28, static_cast<int>(c.r * 255.0F), 0, 200, "the row the scroll brought to the middle"}}, 2);
        }
        // Above the view the rows that left it are hidden by the mask.
        ASSERT_GT(moved, 18.0F);
        for (int y : {kViewTop + 2, kViewTop + 10, kViewTop + 16})
        {
            const uint8_t* p = PixelAt(pixels, 68, y);
            EXPECT_LT(p[2], 30) << "masked at y " << y;
        }
        // The handle went down as the content went up.
        const std::pair<int, int> handleMoved = YellowSpan(pixels, 120);
        const float expectedTop = 4.0F + 48.0F * (bar->get_value() * (1.0F - bar->handleSize) + bar->handleSize);
        EXPECT_LT(handleMoved.second, handleAtRest.second);
        EXPECT_NEAR(static_cast<float>(handleMoved.second + 1), expectedTop, 1.5F);
        EXPECT_TRUE(LoggedUIExceptions().empty()) << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
    }

    TouchInjector m_Touches;
};

TEST_F(SelectableSceneTest, ALoadedButtonToggleGroupAndScrollViewAnswerTouchesOnBothDevices)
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
} // namespace SelectableSceneTests
