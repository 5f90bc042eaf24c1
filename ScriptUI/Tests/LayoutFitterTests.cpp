// Layout elements and fitters: a content size fitter makes its rect as
// large as its own object's sources say (a text's minimum width of 0 and its
// preferred height), an aspect ratio fitter keeps its ratio inside or around
// its parent at once, and a layout element overrides only the sizes it sets
// and re-lays its parent when it is switched off.
#include <gtest/gtest.h>
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/TestSupport/LayoutTestSupport.h"

namespace LayoutFitterTests
{
using namespace LayoutTestSupport;

namespace
{
class LayoutFitterTest : public LayoutFixture
{
};

TEST_F(LayoutFitterTest, AFitterSizesATextToItsMinimumWidthAndPreferredHeight)
{
    Ref<E::GameObject> box = MakeRect("Box", m_CanvasObject);
    Ref<ScriptUI::Text> text;
    Script([&] {
        RectOf(box)->set_sizeDelta(E::Vector2{300.0F, 300.0F});
        text = box->AddComponent<ScriptUI::Text>();
        text->set_font(MakeBitmapTestFont());
        text->set_fontSize(16);
        text->set_text(S("four words in here"));
        Ref<ScriptUI::ContentSizeFitter> fitter = box->AddComponent<ScriptUI::ContentSizeFitter>();
        // A text reports a minimum width of 0, so the box shrinks from 300 to no width at all, and
        // the height must then be worked out for that width.
        fitter->set_horizontalFit(static_cast<int32_t>(ScriptUI::SizeFitMode::Minimum));
        fitter->set_verticalFit(static_cast<int32_t>(ScriptUI::SizeFitMode::Preferred));
    });
    Settle();
    float preferredHeight = 0.0F;
    // Asked only after the layout has run, because the preferred height depends on how the text
    // wraps at the width the fitter has set.
    Script([&] { preferredHeight = text->GetPreferredHeight(); });
    const E::Rect r = RectOf(box)->get_rect();
    EXPECT_EQ(r.width, 0.0F);
    EXPECT_GT(preferredHeight, 16.0F) << "wrapped at width 0, more than one 16-pixel line";
    EXPECT_EQ(r.height, preferredHeight);

    // Preferred both ways: one line of 18 characters 10 pixels apart, 16 high.
    Script([&] { box->GetComponent<ScriptUI::ContentSizeFitter>()->set_horizontalFit(2); });
    // The new width has to be laid out before the height is right: at 180 the text no longer
    // wraps, and the height falls back to one line.
    Settle();
    EXPECT_EQ(RectOf(box)->get_rect().width, 180.0F);
    EXPECT_EQ(RectOf(box)->get_rect().height, 16.0F);
}

TEST_F(LayoutFitterTest, AnAspectRatioFitterKeepsItsRatioInsideOrAroundItsParent)
{
    // With a parent of 100 by 100 and a ratio of 2, enveloping keeps the height of 100 and needs a
    // width of 200; fitting inside keeps the width of 100 and leaves a height of 50. The size
    // delta is the difference from the parent's size: 200 - 100 = 100 and 50 - 100 = -50.
    const struct
    {
        ScriptUI::AspectFitMode mode;
        E::Vector2 sizeDelta;
        float width, height;
    } cases[] = {
        {ScriptUI::AspectFitMode::EnvelopeParent, {100.0F, 0.0F}, 200.0F, 100.0F},
        {ScriptUI::AspectFitMode::FitInParent, {0.0F, -50.0F}, 100.0F, 50.0F},
    };
    for (const auto& c : cases)
    {
        Ref<E::GameObject> parent = MakeRect("Parent", m_CanvasObject);
        Ref<E::GameObject> fitted = MakeRect("Fitted", parent);
        Script([&] {
            RectOf(parent)->set_sizeDelta(E::Vector2{100.0F, 100.0F});
            Ref<ScriptUI::AspectRatioFitter> fitter = fitted->AddComponent<ScriptUI::AspectRatioFitter>();
            fitter->set_aspectRatio(2.0F);
            fitter->set_aspectMode(static_cast<int32_t>(c.mode));
        });
        // Read without running the layout first, because the fitter sets the size as soon as its
        // mode or ratio changes.
        const E::Vector2 delta = RectOf(fitted)->get_sizeDelta();
        EXPECT_EQ(delta.x, c.sizeDelta.x) << static_cast<int>(c.mode);
        EXPECT_EQ(delta.y, c.sizeDelta.y) << static_cast<int>(c.mode);
        EXPECT_EQ(RectOf(fitted)->get_rect().width, c.width);
        EXPECT_EQ(RectOf(fitted)->get_rect().height, c.height);
        // The parent grows: the fitter follows at once.
        Script([&] { RectOf(parent)->set_sizeDelta(E::Vector2{200.0F, 200.0F}); });
        // The parent doubled from 100 to 200, so the fitted width doubles too: 400 around it, 200
        // inside it.
        EXPECT_EQ(RectOf(fitted)->get_rect().width, 2.0F * c.width);
        DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(parent.Get())));
    }
}

TEST_F(LayoutFitterTest, WidthAndHeightDriveEachOtherByTheRatio)
{
    Ref<E::GameObject> fitted = MakeRect("Fitted", m_CanvasObject);
    Ref<ScriptUI::AspectRatioFitter> fitter;
    Script([&] {
        // The height of 10 does not last: once the width drives, 120 / 4 gives 30.
        RectOf(fitted)->set_sizeDelta(E::Vector2{120.0F, 10.0F});
        fitter = fitted->AddComponent<ScriptUI::AspectRatioFitter>();
        fitter->set_aspectRatio(4.0F);
        fitter->set_aspectMode(static_cast<int32_t>(ScriptUI::AspectFitMode::WidthDrivesHeight));
    });
    EXPECT_EQ(RectOf(fitted)->get_rect().height, 30.0F);
    // Changing the mode starts from the height of 30 left by the mode before, and 30 * 4 gives the
    // same 120 again.
    Script([&] { fitter->set_aspectMode(static_cast<int32_t>(ScriptUI::AspectFitMode::HeightDrivesWidth)); });
    EXPECT_EQ(RectOf(fitted)->get_rect().width, 120.0F) << "the height it had gave the width";
    // The width of 1 is overwritten straight away, since the height now decides: 50 * 4 = 200.
    Script([&] { RectOf(fitted)->set_sizeDelta(E::Vector2{1.0F, 50.0F}); });
    EXPECT_EQ(RectOf(fitted)->get_rect().width, 200.0F) << "a new height drives the width at once";
}

TEST_F(LayoutFitterTest, ALayoutElementOverridesOnlyWhatItSetsAndItsSwitchingOffRelaysTheParent)
{
    Ref<E::GameObject> column = MakeRect("Column", m_CanvasObject);
    Ref<E::GameObject> row = MakeRect("Row", column);
    Ref<E::GameObject> after = MakeRect("After", column);
    Ref<ScriptUI::LayoutElement> element;
    Script([&] {
        // Without expansion the spare height of the column is not shared out, so the row is
        // exactly as high as it prefers and the top of the next child shows that height.
        column->AddComponent<ScriptUI::VerticalLayoutGroup>()->set_expandChildHeight(false);
        Ref<FixedSizeSource> source = row->AddComponent<FixedSizeSource>();
        // Entry 3 is the minimum height and entry 4 the preferred height, as the checks below
        // show. The source stands in for a component with sizes of its own on the same object as
        // the layout element.
        source->sizes[3] = 5.0F;
        source->sizes[4] = 20.0F;
        element = row->AddComponent<ScriptUI::LayoutElement>();
        // Only this size is set on the element. The others stay unset, and an unset size must let
        // the source's value through.
        element->set_preferredHeight(50.0F);
    });
    Settle();
    Script([&] {
        EXPECT_EQ(ScriptUI::UILayoutQuery::GetPreferredHeight(RectOf(row)), 50.0F) << "the element's, at priority 1";
        EXPECT_EQ(ScriptUI::UILayoutQuery::GetMinHeight(RectOf(row)), 5.0F) << "the element sets none: the source's";
    });
    // The second child starts where the row ends, so the element's 50 has replaced the source's
    // 20.
    EXPECT_EQ(PlacementOf(after).top, 50.0F);
    Script([&] { element->set_enabled(false); });
    // Checked before the layout runs, while the request is still waiting. The queued root is the
    // column and not the row, since the row's place and size are decided by its parent.
    EXPECT_EQ(QueuedRoots(), std::vector<std::string>{"Column"});
    Settle();
    EXPECT_EQ(PlacementOf(after).top, 20.0F) << "laid out again with the source's preferred height";
}
} // namespace
} // namespace LayoutFitterTests
