// Layout settings a script or a file can give that leave no sound count or
// size: a grid count so large that the other count rounds to none, and an
// aspect ratio (or rect) that makes the fitter's size not a finite number.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/TestSupport/LayoutTestSupport.h"

namespace LayoutDegenerateValueTests
{
using namespace LayoutTestSupport;

namespace
{
// NaN is unequal to everything, itself included, which the checks in the fitter test below have to
// allow for.
const float kDegenerateNaN = std::numeric_limits<float>::quiet_NaN();
const float kDegenerateInfinity = std::numeric_limits<float>::infinity();

class LayoutDegenerateValueTest : public LayoutFixture
{
};

TEST_F(LayoutDegenerateValueTest, AGridCountFarAboveTheChildrenStillPlacesOneLine)
{
    // Three children against a fixed count of 10000 give 3 / 10000 lines the other way, which
    // would round to none. There must still be one line. The largest int32 is included because
    // adding anything to it would overflow.
    const struct
    {
        const char* name;
        ScriptUI::GridConstraint constraint;
        int32_t count;
        ScriptUI::GridAxis startAxis;
        // With the columns fixed there is one row, and filling downwards moves to the next column
        // after each cell, so the cells run to the right. With the rows fixed it is the other way
        // round.
        bool oneRow; // else one column
    } cases[] = {
        {"fixed columns, filled down the columns", ScriptUI::GridConstraint::FixedColumns, 10000, ScriptUI::GridAxis::Vertical, true},
        {"fixed columns, the largest count", ScriptUI::GridConstraint::FixedColumns, INT32_MAX, ScriptUI::GridAxis::Vertical, true},
        {"fixed rows, filled along the rows", ScriptUI::GridConstraint::FixedRows, 10000, ScriptUI::GridAxis::Horizontal, false},
    };
    for (const auto& c : cases)
    {
        Ref<E::GameObject> grid = MakeRect("Grid", m_CanvasObject);
        std::vector<Ref<E::GameObject>> cells;
        Script([&] {
            RectOf(grid)->set_sizeDelta(E::Vector2{300.0F, 200.0F});
            Ref<ScriptUI::GridLayoutGroup> group = grid->AddComponent<ScriptUI::GridLayoutGroup>();
            group->set_cellSize(E::Vector2{10.0F, 10.0F});
            group->set_constraint(static_cast<int32_t>(c.constraint));
            group->set_constraintCount(c.count);
            group->set_startAxis(static_cast<int32_t>(c.startAxis));
            for (int i = 0; i < 3; ++i)
                cells.push_back(MakeRect("Cell", grid));
        });
        // The settings above only take effect on the cells once the layout has run, so positions
        // are read after this.
        Settle();
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const Placement p = PlacementOf(cells[i]);
            // Cells are 10 wide and high with no spacing set, so they start at 0, 10 and 20 along
            // the line and stay at 0 across it.
            const float along = 10.0F * static_cast<float>(i);
            EXPECT_FLOAT_EQ(p.left, c.oneRow ? along : 0.0F) << c.name << ", cell " << i;
            EXPECT_FLOAT_EQ(p.top, c.oneRow ? 0.0F : along) << c.name << ", cell " << i;
            EXPECT_FLOAT_EQ(p.width, 10.0F) << c.name << ", cell " << i;
        }
        // Each case builds its own grid and removes it with its cells before the next one starts.
        DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(grid.Get())));
    }
}

TEST_F(LayoutDegenerateValueTest, AnAspectFitThatIsNotAFiniteSizeIsRefusedWithAnError)
{
    // Height is width / ratio and width is height * ratio, so 40 / 0 and a height times infinity
    // are both infinite, while a NaN on either side stays NaN. In the third case the ratio of 2 is
    // fine and the width is the bad value.
    const struct
    {
        const char* name;
        ScriptUI::AspectFitMode mode;
        float ratio;
        bool widthNaN; // the script makes the rect's own width NaN instead
    } cases[] = {
        {"width drives height, ratio 0", ScriptUI::AspectFitMode::WidthDrivesHeight, 0.0F, false},
        {"width drives height, ratio NaN", ScriptUI::AspectFitMode::WidthDrivesHeight, kDegenerateNaN, false},
        {"width drives height, width NaN", ScriptUI::AspectFitMode::WidthDrivesHeight, 2.0F, true},
        {"height drives width, ratio infinite", ScriptUI::AspectFitMode::HeightDrivesWidth, kDegenerateInfinity, false},
        {"fit in parent, ratio NaN", ScriptUI::AspectFitMode::FitInParent, kDegenerateNaN, false},
        {"envelope parent, ratio 0", ScriptUI::AspectFitMode::EnvelopeParent, 0.0F, false},
    };
    for (const auto& c : cases)
    {
        Ref<E::GameObject> parent = MakeRect("Parent", m_CanvasObject);
        Ref<E::GameObject> box = MakeRect("Box", parent);
        Ref<ScriptUI::AspectRatioFitter> fitter;
        Script([&] {
            RectOf(parent)->set_sizeDelta(E::Vector2{100.0F, 100.0F});
            RectOf(box)->set_sizeDelta(E::Vector2{40.0F, 20.0F});
            fitter = box->AddComponent<ScriptUI::AspectRatioFitter>();
            fitter->set_aspectMode(static_cast<int32_t>(c.mode));
        });
        // Taken after the mode was set, so this is the size the fitter already gave with its
        // starting ratio, not the 40 by 20 set above.
        const E::Rect before = RectOf(box)->get_rect();
        // Made anew just before the bad value is set, so an error from the case before cannot
        // satisfy the check.
        m_Log.emplace();
        Script([&] {
            if (c.widthNaN)
                RectOf(box)->set_sizeDelta(E::Vector2{kDegenerateNaN, RectOf(box)->get_sizeDelta().y});
            else
                fitter->set_aspectRatio(c.ratio);
        });
        const E::Rect after = RectOf(box)->get_rect();
        // As NaN never compares equal, this also shows that the height is still a number.
        EXPECT_EQ(after.height, before.height) << c.name;
        // In the width case the script itself made the width NaN, and a comparison with it could
        // not succeed.
        if (!c.widthNaN)
        {
            EXPECT_EQ(after.width, before.width) << c.name;
        }
        // At least one, since the fitter may run more than once for a single change.
        EXPECT_GE(m_Log->CountContaining("The aspect ratio fitter gives a size that is not a finite number"), 1u) << c.name;
        DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(parent.Get())));
    }
}
} // namespace
} // namespace LayoutDegenerateValueTests
