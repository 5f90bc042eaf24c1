// Layout groups: a row grows its children from their minimum towards their
// preferred widths together, shares what is left by flexible weight (every
// child flexible 1 at least when the width expands) and aligns a block that
// does not fill it; across the row a child never gets less than its
// minimum; a grid fills its cells from the start corner along the start
// axis; resizing only a root group marks it; exclusions take children out.
#include <gtest/gtest.h>
#include <limits>
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/TestSupport/LayoutTestSupport.h"

namespace LayoutGroupTests
{
using namespace LayoutTestSupport;

namespace
{
// Checks layout groups by building small trees under the test canvas, letting the layout run, then
// reading back placements and the sizes the groups report. BuildRow sets up the shared two-child
// row and keeps it in the members; the column and grid tests build trees of their own. Objects are
// changed inside Script and Settle then runs the queued layout, so placements are read after
// Settle, while the marks in QueuedRoots are read before the next one empties them. Tests that
// build a tree per case destroy it at the end of the round.
class LayoutGroupTest : public LayoutFixture
{
protected:
    // A horizontal group of the given width and height holding two children
    // of minimum / preferred widths 20 / 50 and 30 / 70, 10 apart (totals 60 and 130).
    void BuildRow(float width, float height, bool expandWidth, int32_t alignment)
    {
        m_Row = MakeRect("Row", m_CanvasObject);
        m_A = MakeRect("A", m_Row);
        m_B = MakeRect("B", m_Row);
        Script([&] {
            RectOf(m_Row)->set_sizeDelta(E::Vector2{width, height});
            m_Group = m_Row->AddComponent<ScriptUI::HorizontalLayoutGroup>();
            m_Group->set_spacing(10.0F);
            // Set even when false, because the flag starts out true: an expanding row would hand
            // its spare width to the children and leave no block to align.
            m_Group->set_expandChildWidth(expandWidth);
            // Without this the height would expand too, and B would not stop at its preferred
            // height of 15 in a row 20 high.
            m_Group->set_expandChildHeight(false);
            m_Group->set_childAlignment(alignment);
            // The numbers are minimum width, preferred width, minimum height and preferred height.
            // No flexible size is given, so a child counts as flexible only through the expand
            // flag.
            AddElement(m_A, 20.0F, 50.0F, 40.0F, 60.0F);
            AddElement(m_B, 30.0F, 70.0F, 10.0F, 15.0F);
        });
        Settle();
    }

    Ref<E::GameObject> m_Row, m_A, m_B;
    // Belongs to the row built last; once a case has destroyed its row, this must not be used
    // until BuildRow assigns it again.
    Ref<ScriptUI::HorizontalLayoutGroup> m_Group;
};

struct RowCase
{
    const char* name;
    float width;
    bool expand;
    int32_t alignment;
    // Lefts count from the row's left edge and include the spacing: with A at 0 and 35 wide, B
    // starts at 35 + 10 = 45.
    float aLeft, aWidth, bLeft, bWidth;
};

TEST_F(LayoutGroupTest, ARowGrowsItsChildrenFromMinimumToPreferredThenByFlexibleWeight)
{
    // Half way, at 95, the row has (95 - 60) / (130 - 60) = 0.5 of the growth: A gets 20 + 0.5 *
    // 30 = 35 and B 30 + 0.5 * 40 = 50. At 200 there are 70 left over: centred, the block starts
    // at 70 / 2 = 35; expanding, each child takes 35 more (85 and 105), so the block fills the row
    // and the alignment no longer shows.
    const RowCase cases[] = {
        {"as wide as the total minimum", 60.0F, false, 0, 0.0F, 20.0F, 30.0F, 30.0F},
        {"as wide as the total preferred", 130.0F, false, 0, 0.0F, 50.0F, 60.0F, 70.0F},
        {"half way between", 95.0F, false, 0, 0.0F, 35.0F, 45.0F, 50.0F},
        {"wider, nothing flexible, upper centre", 200.0F, false, 1, 35.0F, 50.0F, 95.0F, 70.0F},
        {"wider, width expanding: shared equally", 200.0F, true, 1, 0.0F, 85.0F, 95.0F, 105.0F},
    };
    for (const RowCase& c : cases)
    {
        BuildRow(c.width, 100.0F, c.expand, c.alignment);
        const Placement a = PlacementOf(m_A), b = PlacementOf(m_B);
        EXPECT_FLOAT_EQ(a.left, c.aLeft) << c.name;
        EXPECT_FLOAT_EQ(a.width, c.aWidth) << c.name;
        EXPECT_FLOAT_EQ(b.left, c.bLeft) << c.name;
        EXPECT_FLOAT_EQ(b.width, c.bWidth) << c.name;
        // The reported totals come from the children and the spacing alone, so they stay the same
        // for each width the row is given.
        EXPECT_FLOAT_EQ(m_Group->GetMinWidth(), 60.0F) << c.name;
        EXPECT_FLOAT_EQ(m_Group->GetPreferredWidth(), 130.0F) << c.name;
        // Two children counted as flexible 1 each add up to 2; without expanding, nothing gives a
        // flexible width and the sum is 0.
        EXPECT_FLOAT_EQ(m_Group->GetFlexibleWidth(), c.expand ? 2.0F : 0.0F) << c.name;
        // The next round builds another row with the same names under the same canvas, so this one
        // is removed at once, children included.
        DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(m_Row.Get())));
    }
}

TEST_F(LayoutGroupTest, AcrossTheRowAChildNeverGetsLessThanItsMinimum)
{
    // The width equals the total preferred width, so only the height is put to the test. The inner
    // height of 20 is clamped to each child's own range: A's 40 to 60 gives 40, which sticks out
    // of the row, and B's 10 to 15 gives 15.
    BuildRow(130.0F, 20.0F, false, 0);
    const Placement a = PlacementOf(m_A), b = PlacementOf(m_B);
    EXPECT_FLOAT_EQ(a.height, 40.0F) << "the minimum, though the row is 20 high";
    EXPECT_FLOAT_EQ(b.height, 15.0F) << "the inner height clamped to the preferred";
    // Across the row the group reports the largest child, not a sum: max(40, 10) = 40 here and
    // max(60, 15) = 60 for the preferred height. Spacing plays no part in it.
    EXPECT_FLOAT_EQ(m_Group->GetMinHeight(), 40.0F);
    EXPECT_FLOAT_EQ(m_Group->GetPreferredHeight(), 60.0F);
}

TEST_F(LayoutGroupTest, ANaNSizeCountsAsNoValueAndLeavesTheOtherChildrenPlaced)
{
    // Comparisons with NaN are false, so a NaN that got into a sum or a clamp would spread to the
    // group's totals and to the position of B as well.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A's minimum, preferred and flexible width (NaN in one of them) beside
    // B's 30 / 70, 10 apart, in a row 200 wide aligned to the left.
    const struct
    {
        const char* name;
        float minWidth, preferredWidth, flexibleWidth;
        // With 200 the row is wider than the total preferred width, so A ends at its preferred
        // width and B starts 10 further on. For a NaN preferred width the minimum of 20 stands in:
        // B at 20 + 10 = 30, total 20 + 10 + 70 = 100.
        float aWidth, bLeft, preferredTotal;
    } cases[] = {
        {"preferred NaN: the minimum", 20.0F, nan, -1.0F, 20.0F, 30.0F, 100.0F},
        {"minimum NaN: none", nan, 50.0F, -1.0F, 50.0F, 60.0F, 130.0F},
        {"flexible NaN: not flexible", 20.0F, 50.0F, nan, 50.0F, 60.0F, 130.0F},
    };
    for (const auto& c : cases)
    {
        m_Row = MakeRect("Row", m_CanvasObject);
        m_A = MakeRect("A", m_Row);
        m_B = MakeRect("B", m_Row);
        Script([&] {
            RectOf(m_Row)->set_sizeDelta(E::Vector2{200.0F, 100.0F});
            m_Group = m_Row->AddComponent<ScriptUI::HorizontalLayoutGroup>();
            m_Group->set_spacing(10.0F);
            m_Group->set_expandChildWidth(false);
            m_Group->set_expandChildHeight(false);
            // A flexible width of -1 gives no value, which makes the third case comparable: NaN
            // has to act just as -1 does.
            AddElement(m_A, c.minWidth, c.preferredWidth, 10.0F, 20.0F)->set_flexibleWidth(c.flexibleWidth);
            AddElement(m_B, 30.0F, 70.0F, 10.0F, 20.0F);
        });
        Settle();
        const Placement a = PlacementOf(m_A), b = PlacementOf(m_B);
        EXPECT_FLOAT_EQ(a.left, 0.0F) << c.name;
        EXPECT_FLOAT_EQ(a.width, c.aWidth) << c.name;
        EXPECT_FLOAT_EQ(b.left, c.bLeft) << c.name;
        EXPECT_FLOAT_EQ(b.width, 70.0F) << c.name;
        EXPECT_FLOAT_EQ(m_Group->GetPreferredWidth(), c.preferredTotal) << c.name;
        // Would fail for a NaN, which compares equal to nothing, and also if the NaN had been
        // counted as some weight.
        EXPECT_FLOAT_EQ(m_Group->GetFlexibleWidth(), 0.0F) << c.name;
        DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(m_Row.Get())));
    }
}

TEST_F(LayoutGroupTest, PaddingAndSpacingPlaceAColumn)
{
    Ref<E::GameObject> column = MakeRect("Column", m_CanvasObject);
    std::vector<Ref<E::GameObject>> rows;
    Script([&] {
        RectOf(column)->set_sizeDelta(E::Vector2{200.0F, 400.0F});
        Ref<ScriptUI::VerticalLayoutGroup> group = column->AddComponent<ScriptUI::VerticalLayoutGroup>();
        // The order is left, right, top, bottom. The inner width is 200 - 5 - 7 = 188 and the
        // first row starts 11 below the top.
        group->set_padding(Durnex::New<E::RectOffset>(5, 7, 11, 13));
        group->set_spacing(4.0F);
        // The content needs 11 + 3 * 30 + 2 * 4 + 13 = 122 of the 400 in height; expanding would
        // stretch the rows over the rest and they would not stay 30 high.
        group->set_expandChildHeight(false);
        for (int i = 0; i < 3; ++i)
        {
            rows.push_back(MakeRect("Row", column));
            // The negative widths give no value, so the width of a row can come only from the
            // column.
            AddElement(rows.back(), -1.0F, -1.0F, 10.0F, 30.0F);
        }
    });
    Settle();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Placement p = PlacementOf(rows[i]);
        // Each row is one height and one spacing below the previous one, 30 + 4 = 34: the tops are
        // 11, 45 and 79.
        EXPECT_FLOAT_EQ(p.top, 11.0F + 34.0F * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(p.height, 30.0F) << i;
        EXPECT_FLOAT_EQ(p.left, 5.0F) << i;
        EXPECT_FLOAT_EQ(p.width, 188.0F) << i << ": the inner width, as the row expands across";
    }
}

TEST_F(LayoutGroupTest, AGridFillsFromItsStartCornerAlongItsStartAxis)
{
    Ref<E::GameObject> grid = MakeRect("Grid", m_CanvasObject);
    std::vector<Ref<E::GameObject>> cells;
    Ref<ScriptUI::GridLayoutGroup> group;
    Script([&] {
        RectOf(grid)->set_sizeDelta(E::Vector2{300.0F, 200.0F});
        group = grid->AddComponent<ScriptUI::GridLayoutGroup>();
        // The cell size, start axis and constraint are left at their defaults, so cells are 100 by
        // 100 and the rect decides how many fit: 3 across and 2 down.
        group->set_startCorner(static_cast<int32_t>(ScriptUI::GridCorner::LowerRight));
        for (int i = 0; i < 5; ++i)
            cells.push_back(MakeRect("Cell", grid));
    });
    Settle();
    EXPECT_FLOAT_EQ(group->GetPreferredHeight(), 200.0F) << "2 rows of 100";
    // With no fixed count the grid can shrink to a single column, so its minimum width is one
    // cell.
    EXPECT_FLOAT_EQ(group->GetMinWidth(), 100.0F);
    EXPECT_FLOAT_EQ(group->GetPreferredWidth(), 300.0F) << "ceil(sqrt(5)) columns";
    // Left and top of each cell. The first lies in the lower right corner, the next two go
    // leftwards, and the fourth starts the row above at the right again.
    const float expected[5][2] = {{200, 100}, {100, 100}, {0, 100}, {200, 0}, {100, 0}};
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const Placement p = PlacementOf(cells[i]);
        EXPECT_FLOAT_EQ(p.left, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(p.top, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(p.width, 100.0F) << i;
    }
    // Along the vertical axis from the upper left: down the first column first.
    Script([&] {
        group->set_startCorner(0);
        group->set_startAxis(static_cast<int32_t>(ScriptUI::GridAxis::Vertical));
    });
    Settle();
    // Two cells fit into the height of 200, so the second lies below the first and the third opens
    // the next column, 100 to the right.
    EXPECT_FLOAT_EQ(PlacementOf(cells[1]).left, 0.0F);
    EXPECT_FLOAT_EQ(PlacementOf(cells[1]).top, 100.0F);
    EXPECT_FLOAT_EQ(PlacementOf(cells[2]).left, 100.0F);
}

TEST_F(LayoutGroupTest, FixedRowsGiveTheColumnsTheChildrenNeed)
{
    const struct
    {
        int children;
        // Columns are children / 2 rounded up, times the cell width of 100: 5 children need 3
        // columns, 4 need 2 and 1 needs 1.
        float width;
    } cases[] = {{5, 300.0F}, {4, 200.0F}, {1, 100.0F}};
    for (const auto& c : cases)
    {
        Ref<E::GameObject> grid = MakeRect("Grid", m_CanvasObject);
        Ref<ScriptUI::GridLayoutGroup> group;
        Script([&] {
            group = grid->AddComponent<ScriptUI::GridLayoutGroup>();
            group->set_constraint(static_cast<int32_t>(ScriptUI::GridConstraint::FixedRows));
            group->set_constraintCount(2);
            for (int i = 0; i < c.children; ++i)
                MakeRect("Cell", grid);
        });
        Settle();
        // With the rows fixed, the column count follows from the children, so even the minimum
        // width covers all the columns.
        EXPECT_FLOAT_EQ(group->GetMinWidth(), c.width) << c.children;
        // The two rows count in full, also when a single child fills only one of them.
        EXPECT_FLOAT_EQ(group->GetPreferredHeight(), 200.0F) << c.children;
        DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(grid.Get())));
    }
}

TEST_F(LayoutGroupTest, AConstraintCountBelowOneStoresOne)
{
    Ref<ScriptUI::GridLayoutGroup> group;
    Script([&] { group = MakeRect("Grid", m_CanvasObject)->AddComponent<ScriptUI::GridLayoutGroup>(); });
    EXPECT_EQ(group->get_constraintCount(), 2);
    // Pairs of given and stored values. The 3 before the last pair makes the final 1 a real change
    // instead of a value left over from the clamped ones.
    const int32_t given[][2] = {{0, 1}, {-4, 1}, {3, 3}, {1, 1}};
    for (const auto& g : given)
    {
        Script([&] { group->set_constraintCount(g[0]); });
        EXPECT_EQ(group->get_constraintCount(), g[1]) << g[0];
    }
}

TEST_F(LayoutGroupTest, ResizingMarksARootGroupButNotANestedOne)
{
    Ref<E::GameObject> outer = MakeRect("Outer", m_CanvasObject);
    Ref<E::GameObject> inner = MakeRect("Inner", outer);
    Script([&] {
        outer->AddComponent<ScriptUI::VerticalLayoutGroup>();
        inner->AddComponent<ScriptUI::HorizontalLayoutGroup>();
    });
    // Adding the groups marks the layout as well; running it first leaves the queue empty, so what
    // is queued later comes from the resize.
    Settle();
    Script([&] { RectOf(inner)->set_sizeDelta(E::Vector2{321.0F, 123.0F}); });
    EXPECT_TRUE(QueuedRoots().empty()) << "its parent's layout resizes a nested group";
    Script([&] { RectOf(outer)->set_sizeDelta(E::Vector2{321.0F, 123.0F}); });
    EXPECT_EQ(QueuedRoots(), std::vector<std::string>{"Outer"});
    Settle();
    // A setter that changes nothing marks nothing; one that changes marks.
    Ref<ScriptUI::VerticalLayoutGroup> group = outer->GetComponent<ScriptUI::VerticalLayoutGroup>();
    // 0 is the spacing a group starts with, so this sets the value it already has.
    Script([&] { group->set_spacing(0.0F); });
    EXPECT_TRUE(QueuedRoots().empty());
    Script([&] { group->set_spacing(2.0F); });
    EXPECT_EQ(QueuedRoots(), std::vector<std::string>{"Outer"});
}

TEST_F(LayoutGroupTest, ExcludedAndInactiveChildrenTakeNoPart)
{
    Ref<E::GameObject> column = MakeRect("Column", m_CanvasObject);
    Ref<E::GameObject> first = MakeRect("First", column);
    Ref<E::GameObject> ignored = MakeRect("Ignored", column);
    Ref<E::GameObject> inactive = MakeRect("Inactive", column);
    Ref<E::GameObject> last = MakeRect("Last", column);
    Ref<ScriptUI::VerticalLayoutGroup> group;
    Script([&] {
        group = column->AddComponent<ScriptUI::VerticalLayoutGroup>();
        group->set_expandChildHeight(false);
        AddElement(first, -1.0F, -1.0F, 10.0F, 10.0F);
        Ref<ScriptUI::LayoutElement> off = AddElement(ignored, -1.0F, -1.0F, 10.0F, 10.0F);
        off->set_ignoreLayout(true);
        // Ignoring the layout has to hold for a disabled element too; otherwise this child would
        // come back between the first and the last.
        off->set_enabled(false);
        AddElement(inactive, -1.0F, -1.0F, 10.0F, 10.0F);
        inactive->SetActive(false);
        AddElement(last, -1.0F, -1.0F, 10.0F, 10.0F);
    });
    Settle();
    EXPECT_EQ(group->get_rectChildren()->get_Count(), 2);
    EXPECT_FLOAT_EQ(PlacementOf(last).top, 10.0F) << "right after the first";
    // Two children of 10 with no spacing; all four together would give 40.
    EXPECT_FLOAT_EQ(group->GetPreferredHeight(), 20.0F);
}

TEST_F(LayoutGroupTest, AGroupStartsWithItsDefaultsAndReadsItsAlignmentUnderTheFormerName)
{
    Ref<ScriptUI::HorizontalLayoutGroup> row;
    Ref<ScriptUI::GridLayoutGroup> grid;
    Script([&] {
        row = MakeRect("Row", m_CanvasObject)->AddComponent<ScriptUI::HorizontalLayoutGroup>();
        grid = MakeRect("Grid", m_CanvasObject)->AddComponent<ScriptUI::GridLayoutGroup>();
        // The horizontal and vertical sums cover all four sides of the padding.
        EXPECT_EQ(row->get_padding()->get_horizontal() + row->get_padding()->get_vertical(), 0);
    });
    EXPECT_EQ(row->get_childAlignment(), 0);
    EXPECT_EQ(row->get_spacing(), 0.0F);
    EXPECT_TRUE(row->get_expandChildWidth());
    EXPECT_TRUE(row->get_expandChildHeight());
    EXPECT_EQ(grid->get_cellSize().x, 100.0F);
    EXPECT_EQ(grid->get_cellSize().y, 100.0F);
    EXPECT_EQ(grid->get_startCorner(), 0);
    EXPECT_EQ(grid->get_constraint(), 0);
    // The field is looked up on the base class UILayoutGroup, where the attribute is declared. If
    // it were renamed without the attribute, alignments saved under the old name would no longer
    // load.
    const Durnex::Field* field =
        Durnex::FindField(Durnex::FindClass(Durnex::FindOpenImage(kScriptUIImageName), kScriptUINamespace, "UILayoutGroup"), "childAlignment");
    ASSERT_NE(field, nullptr);
    auto* former = static_cast<E::Serialization::FormerlySerializedAsAttribute*>(
        Durnex::FieldAttribute(field, Durnex::ClassOf<E::Serialization::FormerlySerializedAsAttribute>()));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(former->get_oldName()), "m_Alignment");
}
} // namespace
} // namespace LayoutGroupTests
