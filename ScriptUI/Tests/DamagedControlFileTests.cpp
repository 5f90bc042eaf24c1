// Values a damaged scene file can hold, read back through the persistent
// manager: rect transforms with a value that is not a finite number, a
// camera canvas whose plane distance is not one, a slider whose value or
// range is not one, a scrollbar whose handle size is out of range or not a
// number. What the file holds must not reach the rectangles, positions and
// anchors as a NaN.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "Runtime/Camera/Camera.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/TestSupport/UISceneFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace DamagedControlFileTests
{
using namespace UITestScene;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// True when the four numbers are neither NaN nor an infinity. A plain comparison would not do,
// since a NaN compares unequal even to itself.
bool IsFinite(const Rectf& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The tests share one path: build a scene with a damaged value, write it to the test folder, load
// that file, check the loaded objects by name, and delete them before the next case.
class DamagedControlFileTest : public SceneFileFixture
{
protected:
    DamagedControlFileTest() : SceneFileFixture("damaged-controls", "damaged-controls-programs") {}

    // A 200 x 100 overlay canvas as the root of the scene. Passing RectTransform's class ID gives
    // the object a rect transform in place of a plain one, which the cast below relies on.
    static GameObject& AddCanvas(SceneFileBuilder& scene)
    {
        GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        static_cast<RectTransform*>(overlay.GetTransform())->SetSizeDelta(Vector2f(200, 100));
        return overlay;
    }
    // A stretched rect under the parent.
    static GameObject& AddStretched(SceneFileBuilder& scene, const char* name, GameObject& parent)
    {
        // With anchors from 0 to 1, a zero position and a zero size delta leave the rect exactly
        // as large as its parent.
        GameObject& element = AddRect(scene, name, parent, Vector2f(0, 0), Vector2f(0, 0));
        auto* rect = static_cast<RectTransform*>(element.GetTransform());
        rect->SetAnchorMin(Vector2f(0, 0));
        rect->SetAnchorMax(Vector2f(1, 1));
        return element;
    }
    // The cast is unchecked, so the name must be that of an object made with a rect transform.
    RectTransform& LoadedRect(const char* name) { return *static_cast<RectTransform*>(Loaded(name).GetTransform()); }
};
} // namespace

TEST_F(DamagedControlFileTest, ANonFiniteRectValueLoadsAsZero)
{
    // The values double as indices into the values array read after loading, so both must keep the
    // same order.
    enum Field
    {
        kAnchorMin,
        kAnchorMax,
        kAnchoredPosition,
        kSizeDelta,
        kPivot
    };
    const struct
    {
        const char* name;
        Field field;
    } fields[] = {{"anchor min", kAnchorMin}, {"anchor max", kAnchorMax}, {"anchored position", kAnchoredPosition},
                  {"size delta", kSizeDelta}, {"pivot", kPivot}};
    for (const auto& f : fields)
    {
        // Five fields with three bad numbers each make fifteen scenes, each written and loaded on
        // its own.
        for (float bad : {kNaN, kInfinity, -kInfinity})
        {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(bad));
            {
                // The builder lives in this block alone, so it is destroyed before the file it
                // wrote is loaded.
                SceneFileBuilder scene;
                GameObject& overlay = AddCanvas(scene);
                GameObject& element = AddRect(scene, "Element", overlay, Vector2f(10, 20), Vector2f(40, 30));
                AddRect(scene, "Child", element, Vector2f(1, 2), Vector2f(4, 6));
                auto* rect = static_cast<RectTransform*>(element.GetTransform());
                // Only x is damaged. The finite 0.25 in y shows whether loading replaces the bad
                // component or throws away the whole vector.
                const Vector2f damaged(bad, 0.25F);
                switch (f.field)
                {
                case kAnchorMin: rect->SetAnchorMin(damaged); break;
                case kAnchorMax: rect->SetAnchorMax(damaged); break;
                case kAnchoredPosition: rect->SetAnchoredPosition(damaged); break;
                case kSizeDelta: rect->SetSizeDelta(damaged); break;
                case kPivot: rect->SetPivot(damaged); break;
                }
                ASSERT_TRUE(scene.Write(m_Folder.File("rects.scene")));
            }
            LoadScene("rects.scene");
            // A fatal failure inside LoadScene returns from that function only, so the test has to
            // stop itself before it uses objects that may not be there.
            ASSERT_FALSE(HasFatalFailure());
            RectTransform& element = LoadedRect("Element");
            const Vector2f values[] = {element.GetAnchorMin(), element.GetAnchorMax(), element.GetAnchoredPosition(),
                                       element.GetSizeDelta(), element.GetPivot()};
            // For the size delta, for example, the field is 3 and values[3] must read (0, 0.25).
            EXPECT_EQ(values[f.field], Vector2f(0.0F, 0.25F)) << "the bad component only";
            EXPECT_TRUE(IsFinite(element.GetRect()));
            EXPECT_TRUE(IsFinite(element.GetLocalPosition()));
            // The child's own values are sound, but its rectangle and position are worked out from
            // the damaged parent, so a NaN above would show here.
            RectTransform& child = LoadedRect("Child");
            EXPECT_TRUE(IsFinite(child.GetRect()));
            EXPECT_TRUE(IsFinite(child.GetPosition())) << "below it too";
            // The next round loads objects of the same names, so this round's must be gone before
            // they are looked up again.
            DeleteLoaded();
        }
    }
}

TEST_F(DamagedControlFileTest, ACameraCanvasWithoutAFinitePlaneDistanceIsPlacedAtTheDefault)
{
    // The expected z is the camera's z plus the distance in use: -10 + 25 = 15 for the stored
    // value, and -10 + 100 = 90 where the default of 100 stands in for a value that is not finite.
    const struct
    {
        const char* name;
        float distance;
        float expectedZ; // of the canvas, in front of the camera at z -10
    } cases[] = {
        {"not a number", kNaN, 90.0F},
        {"+infinity", kInfinity, 90.0F},
        {"-infinity", -kInfinity, 90.0F},
        {"finite, as stored", 25.0F, 15.0F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            SceneFileBuilder scene;
            GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
            ::Camera& camera = scene.AddComponent<::Camera>(cameraObject);
            GameObject& canvasObject = scene.MakeGameObject("Canvas", Vector3f(0, 0, 0), true, RectTransform::kClassID);
            Canvas& canvas = scene.AddComponent<Canvas>(canvasObject);
            canvas.SetRenderMode(Canvas::kRenderModeScreenSpaceCamera);
            canvas.SetCamera(&camera);
            canvas.SetPlaneDistance(c.distance);
            ASSERT_TRUE(scene.Write(m_Folder.File("camera-canvas.scene")));
        }
        LoadScene("camera-canvas.scene");
        ASSERT_FALSE(HasFatalFailure());
        CanvasManager* manager = GetCanvasManagerPtr();
        ASSERT_NE(manager, nullptr);
        // No frame is run here, so the two steps are called directly: the canvas rectangles are
        // fitted to the screen first, then the camera canvases are placed.
        manager->FitScreenRects();
        manager->PrepareCameraSpaceCanvases();
        Transform& canvas = *Loaded("Canvas").GetTransform();
        // The canvas was saved at z 0, so neither 15 nor 90 can be a position left over from the
        // file.
        EXPECT_EQ(canvas.GetPosition(), Vector3f(0, 0, c.expectedZ));
        EXPECT_TRUE(IsFinite(canvas.GetLocalScale()));
        DeleteLoaded();
    }
}

TEST_F(DamagedControlFileTest, ASliderWithoutANumberToShowShowsEmpty)
{
    // A plain (value - min) / (max - min) would give NaN for both rows: the first has NaN in the
    // numerator, the second divides infinity by infinity although its value of 0 is finite.
    const struct
    {
        const char* name;
        float minValue, maxValue, value;
    } cases[] = {
        {"value not a number", 0.0F, 1.0F, kNaN},
        {"range from -infinity to +infinity", -kInfinity, kInfinity, 0.0F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            SceneFileBuilder scene;
            GameObject& overlay = AddCanvas(scene);
            GameObject& sliderObject = AddRect(scene, "Slider", overlay, Vector2f(0, 0), Vector2f(160, 20));
            GameObject& fillArea = AddStretched(scene, "Fill Area", sliderObject);
            GameObject& fill = AddStretched(scene, "Fill", fillArea);
            GameObject& handleArea = AddStretched(scene, "Handle Area", sliderObject);
            GameObject& handle = AddRect(scene, "Handle", handleArea, Vector2f(0, 0), Vector2f(20, 0));
            auto* slider = AddScript<ScriptUI::Slider>(scene, sliderObject, "Slider");
            ASSERT_NE(slider, nullptr);
            slider->fillRect = ScriptOf<E::RectTransform>(fill.GetTransform());
            slider->handleRect = ScriptOf<E::RectTransform>(handle.GetTransform());
            // The fields are assigned directly, not through setters, so the damaged numbers go
            // into the file as the table has them.
            slider->minValue = c.minValue;
            slider->maxValue = c.maxValue;
            slider->value = c.value;
            ASSERT_TRUE(scene.Write(m_Folder.File("slider.scene")));
        }
        LoadScene("slider.scene");
        ASSERT_FALSE(HasFatalFailure());
        Ref<ScriptUI::Slider> slider = ComponentOf<ScriptUI::Slider>("Slider");
        ASSERT_TRUE(slider);
        // This also rules out NaN, which is not equal to 0.
        EXPECT_EQ(slider->GetNormalizedValue(), 0.0F);
        RectTransform& fill = LoadedRect("Fill");
        // x runs along the slider and y across it, so (0, 1) is a fill of no width and full
        // height. The fill was saved with an anchor max of (1, 1), so the 0 shows that the slider
        // placed it after loading.
        EXPECT_EQ(fill.GetAnchorMax(), Vector2f(0.0F, 1.0F)) << "an empty fill";
        EXPECT_TRUE(IsFinite(fill.GetRect()));
        RectTransform& handle = LoadedRect("Handle");
        // Both x anchors at 0 put the handle at the start, while y from 0 to 1 keeps it stretched
        // across the slider.
        EXPECT_EQ(handle.GetAnchorMin(), Vector2f(0.0F, 0.0F)) << "the handle at the start";
        EXPECT_EQ(handle.GetAnchorMax(), Vector2f(0.0F, 1.0F));
        EXPECT_TRUE(IsFinite(handle.GetLocalPosition()));
        EXPECT_TRUE(LoggedUIExceptions().empty())
            << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
        DeleteLoaded();
    }
}

TEST_F(DamagedControlFileTest, AScrollbarHandleSizeOutOfRangeIsTakenWithinIt)
{
    // The handle starts at value * (1 - size) and is size long. Size 0.25 at value 1 gives 0.75 to
    // 1; 1.5 is taken as 1 and fills the bar; -0.5 is taken as 0 and leaves both anchors at the
    // value, 0.5. NaN counts as 1, not 0, so its row expects 0 to 1.
    const struct
    {
        const char* name;
        float handleSize;
        float value;
        float anchorMin, anchorMax; // of the handle, along the bar
    } cases[] = {
        {"not a number", kNaN, 0.5F, 0.0F, 1.0F},
        {"above 1", 1.5F, 1.0F, 0.0F, 1.0F},
        {"below 0", -0.5F, 0.5F, 0.5F, 0.5F},
        {"in range, as stored", 0.25F, 1.0F, 0.75F, 1.0F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            SceneFileBuilder scene;
            GameObject& overlay = AddCanvas(scene);
            GameObject& barObject = AddRect(scene, "Bar", overlay, Vector2f(0, 0), Vector2f(160, 20));
            GameObject& area = AddStretched(scene, "Sliding Area", barObject);
            // The handle is saved stretched from 0 to 1, so the rows that expect other anchors
            // pass only if the scrollbar has moved them.
            GameObject& handle = AddStretched(scene, "Handle", area);
            auto* bar = AddScript<ScriptUI::Scrollbar>(scene, barObject, "Scrollbar");
            ASSERT_NE(bar, nullptr);
            bar->handleRect = ScriptOf<E::RectTransform>(handle.GetTransform());
            bar->handleSize = c.handleSize;
            bar->scrollValue = c.value;
            ASSERT_TRUE(scene.Write(m_Folder.File("bar.scene")));
        }
        LoadScene("bar.scene");
        ASSERT_FALSE(HasFatalFailure());
        RectTransform& handle = LoadedRect("Handle");
        // Only x is compared because the bar is horizontal. The comparison allows for rounding,
        // and a NaN would still fail it.
        EXPECT_FLOAT_EQ(handle.GetAnchorMin().x, c.anchorMin);
        EXPECT_FLOAT_EQ(handle.GetAnchorMax().x, c.anchorMax);
        EXPECT_TRUE(IsFinite(handle.GetRect()));
        EXPECT_TRUE(LoggedUIExceptions().empty())
            << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
        DeleteLoaded();
    }
}
} // namespace DamagedControlFileTests
