// The automatic layout's cells and groups on the engine's own script image:
// the size rules, margin collapsing, stretch sharing, rounding, spacers and
// the running index the later events of a frame read cells back by.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "ScriptAPI/LayoutCell.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace LayoutCellScriptClassTests
{
namespace E = OrvelEngine;
using Durnex::Ref;
using Kind = E::LayoutRule::Kind;
using DurnexTest::RaisedClassName;

// The value is boxed with its exact type, and the cell unboxes it the same way. This helper
// therefore fits the kinds that take a float, such as the width and height limits; handing it a
// grow weight or a gap ends in an InvalidCastException.
Ref<E::LayoutRule> RuleOf(Kind kind, float value)
{
    return Durnex::New<E::LayoutRule>(kind, Durnex::Box(value));
}
// Counterpart for the kinds whose value is unboxed as an int32: WidthGrow, HeightGrow and Gap. No
// conversion between int32 and float takes place, so the two helpers are not interchangeable.
Ref<E::LayoutRule> IntRuleOf(Kind kind, int32_t value)
{
    return Durnex::New<E::LayoutRule>(kind, Durnex::Box(value));
}
// Keeps the given order, which matters because a later rule can override an earlier one, and
// copies null entries through so that a test can pass a null rule on purpose.
Ref<E::LayoutRuleArray> RulesOf(std::vector<Ref<E::LayoutRule>> rules)
{
    Ref<E::LayoutRuleArray> array = E::LayoutRuleArray::New(static_cast<int32_t>(rules.size()));
    for (size_t i = 0; i < rules.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = rules[i];
    return array;
}

// A style with the given margin that does not stretch by itself.
Ref<E::GUIStyle> StyleWithMargin(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
    style->set_margin(Durnex::New<E::RectOffset>(left, right, top, bottom));
    // A fresh style stretches in width, which would give a cell built from it a weight of 1. Both
    // flags are cleared so that a cell gets a weight only where a test sets one.
    style->set_stretchWidth(false);
    style->set_stretchHeight(false);
    return style;
}

// Uses the constructor without rules, which accepts a null style; the one that takes rules raises
// on it.
Ref<E::LayoutCell> CellOf(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<E::GUIStyle> style)
{
    return Durnex::New<E::LayoutCell>(minWidth, maxWidth, minHeight, maxHeight, style);
}

Ref<E::LayoutCellGroup> RowOf(std::vector<Ref<E::LayoutCell>> cells)
{
    Ref<E::LayoutCellGroup> row = Durnex::New<E::LayoutCellGroup>();
    // A new group stacks its cells in a column, so the direction has to be switched to get a row.
    row->stacksVertically = false;
    for (const Ref<E::LayoutCell>& cell : cells)
        row->AddCell(cell);
    return row;
}

// The four sweeps in the order the layout runs them.
void Solve(const Ref<E::LayoutCellGroup>& group, float x, float y, float width, float height)
{
    group->MeasureWidth();
    // Placing shares out the minima, maxima and weights that the measurement just summed up, so it
    // can't come first.
    group->PlaceHorizontally(x, width);
    // Heights wait until the widths are placed, because a wrapping cell takes its height from the
    // width it was given.
    group->MeasureHeight();
    group->PlaceVertically(y, height);
}

namespace
{
class LayoutCellTest : public EngineImageTest::EngineImageFixture
{
};

TEST_F(LayoutCellTest, RulesSetLimitsInOrderAndRejectWrongValues)
{
    // RaisedBy returns a script exception as a pointer, and RaisedClassName reads "(none)" when
    // there was none. An unexpected raise skips the remaining checks in the lambda, so the
    // comparison after it is what reports that.
    System::Exception* raised = RaisedBy([&] {
        struct Case
        {
            const char* what;
            std::vector<Ref<E::LayoutRule>> rules;
            float minWidth, maxWidth, minHeight, maxHeight;
            int32_t widthStretch, heightStretch;
        };
        // Each limit drags the other one along where they would cross. At least 80 gives 80 and
        // 80, then at most 50 lowers the maximum to 50 and pulls the minimum down with it. In the
        // other order 0 and 50 become 80 and 80, so the last rule wins.
        const std::vector<Case> cases = {
            {"at most after at least", {RuleOf(Kind::WidthAtLeast, 80), RuleOf(Kind::WidthAtMost, 50)}, 50, 50, 0, 0, 0, 0},
            {"at least after at most", {RuleOf(Kind::WidthAtMost, 50), RuleOf(Kind::WidthAtLeast, 80)}, 80, 80, 0, 0, 0, 0},
            {"exact height", {RuleOf(Kind::HeightExact, 30)}, 0, 0, 30, 30, 1, 0},
            {"height at least keeps an open maximum raised", {RuleOf(Kind::HeightAtLeast, 12)}, 0, 0, 12, 12, 1, 0},
            {"height at most", {RuleOf(Kind::HeightAtMost, 9)}, 0, 0, 0, 9, 1, 0},
            {"grow weights", {IntRuleOf(Kind::WidthGrow, 7), IntRuleOf(Kind::HeightGrow, 3)}, 0, 0, 0, 0, 7, 3},
            {"kinds 8 to 12 ignored whatever their value",
             {Durnex::New<E::LayoutRule>(static_cast<Kind>(8), Durnex::NewString("x")),
              Durnex::New<E::LayoutRule>(static_cast<Kind>(12), Ref<System::Object>())},
             0, 0, 0, 0, 1, 0},
        };
        // This fresh style is where the width weight of 1 comes from in the rows without a width
        // rule. A width limit drops that weight to 0, and a grow rule replaces it, giving 7 and
        // not 8.
        Ref<E::GUIStyle> stretching = Durnex::New<E::GUIStyle>();
        for (const Case& c : cases)
        {
            Ref<E::LayoutCell> cell = Durnex::New<E::LayoutCell>(0.0F, 0.0F, 0.0F, 0.0F, stretching, RulesOf(c.rules));
            EXPECT_EQ(cell->minimumWidth, c.minWidth) << c.what;
            EXPECT_EQ(cell->maximumWidth, c.maxWidth) << c.what;
            EXPECT_EQ(cell->minimumHeight, c.minHeight) << c.what;
            EXPECT_EQ(cell->maximumHeight, c.maxHeight) << c.what;
            EXPECT_EQ(cell->widthStretch, c.widthStretch) << c.what;
            EXPECT_EQ(cell->heightStretch, c.heightStretch) << c.what;
        }
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, BadRulesRaiseAndKeepWhatWasAlreadyApplied)
{
    // Declared outside the lambdas so that the state left behind by a raise can still be read.
    Ref<E::LayoutCell> cell;
    EXPECT_EQ(RaisedClassName(RaisedBy([&] {
                  cell = CellOf(0, 0, 0, 0, nullptr);
                  // The exact width of 30 is applied before the second rule fails on its type, so
                  // the width stays at 30 while the height is still 0.
                  cell->TakeRules(RulesOf({RuleOf(Kind::WidthExact, 30), IntRuleOf(Kind::HeightExact, 5)}));
              })),
              "System.InvalidCastException")
        << "an int32 where a float belongs";
    EXPECT_EQ(cell->minimumWidth, 30.0F) << "nothing is rolled back";
    EXPECT_EQ(cell->minimumHeight, 0.0F);
    EXPECT_EQ(RaisedClassName(RaisedBy([&] { cell->TakeRules(RulesOf({RuleOf(Kind::WidthGrow, 2.0F)})); })),
              "System.InvalidCastException")
        << "a float where an int32 belongs";
    // A null entry raises only when its turn comes: the width has already moved from 30 to 4 by
    // then.
    EXPECT_EQ(RaisedClassName(RaisedBy([&] { cell->TakeRules(RulesOf({RuleOf(Kind::WidthExact, 4), nullptr})); })),
              "System.NullReferenceException");
    EXPECT_EQ(cell->minimumWidth, 4.0F);
    EXPECT_EQ(RaisedClassName(RaisedBy([&] { Durnex::New<E::LayoutCell>(1.0F, 2.0F, 3.0F, 4.0F, Ref<E::GUIStyle>(),
                                                                        Ref<E::LayoutRuleArray>()); })),
              "System.NullReferenceException")
        << "the rules constructor keeps a null style";
    EXPECT_EQ(RaisedClassName(RaisedBy([&] { Durnex::New<E::LayoutCellGroup>()->AddCell(nullptr); })),
              "System.NullReferenceException");
    // A null array, unlike a null entry inside one, simply means no rules.
    EXPECT_EQ(RaisedClassName(RaisedBy([&] { cell->TakeRules(Ref<E::LayoutRuleArray>()); })), "(none)");
}

TEST_F(LayoutCellTest, GroupRulesSetTheGapAndTheRuleFlags)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::LayoutCellGroup> group = Durnex::New<E::LayoutCellGroup>();
        EXPECT_TRUE(group->stacksVertically);
        EXPECT_EQ(group->windowNumber, -1);
        // The counts of 100 are only starting values. MeasureWidth restarts the stretch count from
        // the children, so they don't leak into a solved layout.
        EXPECT_EQ(group->stretchCountX, 100);
        EXPECT_EQ(group->innerMinHeight, 100.0F);
        // The gap is a rule of the group itself, while the width limit is both applied as for a
        // plain cell and remembered in a flag for that axis. The flag later affects which margins
        // an unstyled group keeps inside.
        group->TakeRules(RulesOf({IntRuleOf(Kind::Gap, 6), RuleOf(Kind::WidthAtMost, 40)}));
        EXPECT_EQ(group->gap, 6.0F);
        EXPECT_TRUE(group->hasWidthRule);
        EXPECT_FALSE(group->hasHeightRule);
        EXPECT_EQ(group->maximumWidth, 40.0F) << "the cell's handling runs first";
        group->TakeRules(RulesOf({RuleOf(Kind::HeightAtLeast, 10)}));
        EXPECT_TRUE(group->hasHeightRule);
        // The inner RaisedBy catches this exception, so the outer one still ends with "(none)".
        EXPECT_EQ(RaisedClassName(RaisedBy([&] { group->TakeRules(RulesOf({RuleOf(Kind::Gap, 2.0F)})); })),
                  "System.InvalidCastException");
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, NeighbourMarginsInARowCollapseToTheLarger)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::LayoutCell> a = CellOf(20, 20, 10, 10, StyleWithMargin(3, 4, 1, 1));
        Ref<E::LayoutCell> b = CellOf(20, 20, 10, 10, StyleWithMargin(6, 5, 2, 2));
        Ref<E::LayoutCellGroup> row = RowOf({a, b});
        // The width equals the measured minimum, so there is no surplus to share and the positions
        // follow from the margins alone: the second cell starts at 20 + 6 = 26.
        Solve(row, 0, 0, 46, 10);
        EXPECT_EQ(row->innerMinWidth, 46.0F) << "20 + 6 + 20: one margin of 6, not 10";
        EXPECT_EQ(row->ownMargin->get_left(), 3) << "the unstyled row passes the first child's left margin on";
        EXPECT_EQ(row->ownMargin->get_right(), 5);
        EXPECT_EQ(a->placedRect.x, 0.0F);
        EXPECT_EQ(b->placedRect.x, 26.0F);

        // A styled row keeps them through its padding instead.
        Ref<E::LayoutCellGroup> styled = RowOf({CellOf(20, 20, 10, 10, StyleWithMargin(3, 4, 0, 0)),
                                                CellOf(20, 20, 10, 10, StyleWithMargin(6, 5, 0, 0))});
        Ref<E::GUIStyle> box = StyleWithMargin(0, 0, 0, 0);
        box->get_padding()->set_left(1);
        box->get_padding()->set_right(8);
        styled->set_cellStyle(box);
        styled->MeasureWidth();
        // On the left the margin of 3 beats the padding of 1, on the right the padding of 8 beats
        // the margin of 5, so the row needs 3 + 46 + 8 = 57.
        EXPECT_EQ(styled->minimumWidth, 46.0F + 3.0F + 8.0F) << "max(padding, margin) on each side";
        // The child's margin of 3 is already inside the row's width, so outwards the row shows
        // only the margin of its own style. Passing the 3 on as well would count it twice.
        EXPECT_EQ(styled->ownMargin->get_left(), 0);
        styled->PlaceHorizontally(100, styled->minimumWidth);
        // The first cell starts at 100 + 3, and the second follows after its width of 20 and the
        // collapsed margin of 6, at 129.
        EXPECT_EQ(styled->cells->get_Item(0)->placedRect.x, 103.0F);
        EXPECT_EQ(styled->cells->get_Item(1)->placedRect.x, 129.0F);
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, NestedUnstyledColumnsLeaveEachChildAtItsOwnMargin)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUIStyle> first = StyleWithMargin(3, 7, 0, 0);
        Ref<E::GUIStyle> second = StyleWithMargin(5, 2, 0, 0);
        // Both children have to stretch: they are only 10 wide by themselves, and the checks on
        // their right edges need them to fill the column up to their margins.
        first->set_stretchWidth(true);
        second->set_stretchWidth(true);
        Ref<E::LayoutCell> a = CellOf(10, 10, 5, 5, first);
        Ref<E::LayoutCell> b = CellOf(10, 10, 5, 5, second);
        Ref<E::LayoutCellGroup> inner = Durnex::New<E::LayoutCellGroup>();
        inner->AddCell(a);
        inner->AddCell(b);
        Ref<E::LayoutCellGroup> outer = Durnex::New<E::LayoutCellGroup>();
        outer->AddCell(inner);
        // Inner and outer both pass margins 3 and 2 outwards, so the children are laid out between
        // -3 and 102. The first spans -3 + 3 to 102 - 7, the second -3 + 5 to 102 - 2.
        Solve(outer, 0, 0, 100, 50);
        EXPECT_EQ(inner->ownMargin->get_left(), 3) << "the smallest left margin moves out";
        EXPECT_EQ(inner->ownMargin->get_right(), 2);
        EXPECT_EQ(outer->ownMargin->get_left(), 3);
        EXPECT_EQ(inner->placedRect.x, 0.0F);
        EXPECT_EQ(inner->placedRect.width, 100.0F);
        // The column's edges are 3 left and 2 right of the outer area.
        EXPECT_EQ(a->placedRect.x, 0.0F);
        EXPECT_EQ(a->placedRect.x + a->placedRect.width, 95.0F) << "102 less its right margin of 7";
        EXPECT_EQ(b->placedRect.x, 2.0F) << "-3 plus its left margin of 5";
        EXPECT_EQ(b->placedRect.x + b->placedRect.width, 100.0F);
        EXPECT_EQ(a->placedRect.y, 0.0F);
        EXPECT_EQ(b->placedRect.y, 5.0F);
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, RowsShareSpaceByRangeAndByWeight)
{
    System::Exception* raised = RaisedBy([&] {
        struct Case
        {
            const char* what;
            std::vector<std::vector<float>> cells; // min, max, stretch
            float width;
            std::vector<float> xs, widths;
        };
        // With weights, 120 - 20 leaves 100, or 25 for each unit of weight: 10 + 25 and 10 + 75.
        // Without them, 55 lies 25 / 60 of the way from the summed minima of 30 to the summed
        // maxima of 90, so the cells get 18.33 and 36.67, rounded to 18 and 37. In the last row
        // the running position stays unrounded at 0, 2.5 and 5; adding up rounded widths would put
        // the third cell at 4.
        const std::vector<Case> cases = {
            {"weights 1 and 3 share 100 surplus pixels", {{10, 10, 1}, {10, 10, 3}}, 120, {0, 35}, {35, 85}},
            {"a filler beside a stretching cell takes nearly all", {{10, 10, 1}, {0, 0, 10000}}, 10010, {0, 11}, {11, 9999}},
            {"between minima and maxima every child gets the same fraction", {{10, 30, 0}, {20, 60, 0}}, 55, {0, 18},
             {18, 37}},
            {"below the minima every child keeps its minimum", {{10, 30, 0}, {20, 60, 0}}, 5, {0, 10}, {10, 20}},
            {"positions and widths round ties to even", {{2.5F, 2.5F, 0}, {2.5F, 2.5F, 0}, {2.5F, 2.5F, 0}}, 7.5F,
             {0, 2, 5}, {2, 2, 2}},
        };
        for (const Case& c : cases)
        {
            std::vector<Ref<E::LayoutCell>> cells;
            for (const std::vector<float>& spec : c.cells)
            {
                Ref<E::LayoutCell> cell = CellOf(spec[0], spec[1], 4, 4, StyleWithMargin(0, 0, 0, 0));
                // The weight is set on the cell directly because the style has its stretching off,
                // so the number in the table is the whole weight.
                cell->widthStretch = static_cast<int32_t>(spec[2]);
                cells.push_back(cell);
            }
            Ref<E::LayoutCellGroup> row = RowOf(cells);
            Solve(row, 0, 0, c.width, 4);
            for (size_t i = 0; i < cells.size(); ++i)
            {
                EXPECT_EQ(cells[i]->placedRect.x, c.xs[i]) << c.what << " #" << i;
                EXPECT_EQ(cells[i]->placedRect.width, c.widths[i]) << c.what << " #" << i;
            }
        }
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, ColumnsRoundHeightsButNotTheirCrossPositions)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::LayoutCellGroup> column = Durnex::New<E::LayoutCellGroup>();
        std::vector<Ref<E::LayoutCell>> cells;
        for (int i = 0; i < 3; ++i)
        {
            cells.push_back(CellOf(4, 4, 2.5F, 2.5F, StyleWithMargin(0, 0, 0, 0)));
            column->AddCell(cells.back());
        }
        // The height is exactly the sum of the minima, so the cells sit at 10, 12.5 and 15 before
        // rounding. Ties go to the even number, which turns 12.5 into 12 and each height of 2.5
        // into 2.
        Solve(column, 0.5F, 10, 4, 7.5F);
        const float ys[] = {10, 12, 15};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(cells[i]->placedRect.y, ys[i]) << i;
            EXPECT_EQ(cells[i]->placedRect.height, 2.0F) << i;
            EXPECT_EQ(cells[i]->placedRect.x, 0.5F) << "across the stacking direction nothing is rounded";
        }
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, SpacersAndEmptyGroupsMeasureWhatTheyHold)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUIStyle> spacer = E::GUILayoutUtility::get_spacerStyle();
        // One shared style object is handed out each time, so a change made through one reference
        // is seen through the others until the next access resets it.
        EXPECT_EQ(spacer.Get(), E::GUILayoutUtility::get_spacerStyle().Get());
        spacer->set_stretchWidth(true);
        EXPECT_FALSE(E::GUILayoutUtility::get_spacerStyle()->get_stretchWidth()) << "reset on every access";

        Ref<E::LayoutCellGroup> spaces = RowOf({CellOf(10, 10, 0, 0, spacer), CellOf(10, 10, 0, 0, spacer)});
        spaces->gap = 4;
        spaces->MeasureWidth();
        EXPECT_EQ(spaces->innerMinWidth, 16.0F) << "the gap is taken off once although no gap was added";

        // Spacers take no part in margins: a margin on the spacer style is not collapsed in.
        Ref<E::LayoutCellGroup> mixed =
            RowOf({CellOf(10, 10, 0, 0, StyleWithMargin(0, 2, 0, 0)), CellOf(5, 5, 0, 0, spacer),
                   CellOf(10, 10, 0, 0, StyleWithMargin(3, 0, 0, 0))});
        // The right margin of 2 is carried across the spacer and collapses with the left margin of
        // 3 behind it, just as if the two cells were neighbours.
        mixed->MeasureWidth();
        EXPECT_EQ(mixed->innerMinWidth, 28.0F) << "10 + 5 + max(2, 3) + 10";

        Ref<E::GUIStyle> box = StyleWithMargin(0, 0, 0, 0);
        box->get_padding()->set_left(5);
        box->get_padding()->set_right(7);
        box->get_padding()->set_top(2);
        box->get_padding()->set_bottom(1);
        Ref<E::LayoutCellGroup> empty = Durnex::New<E::LayoutCellGroup>();
        empty->set_cellStyle(box);
        // Set beforehand to show what a measurement overwrites: the minimum of 50 gives way to the
        // padding, 5 + 7 = 12, while the weight below survives.
        empty->minimumWidth = 50;
        empty->widthStretch = 4;
        box->set_fixedHeight(100);
        empty->MeasureWidth();
        empty->MeasureHeight();
        EXPECT_EQ(empty->minimumWidth, 12.0F);
        EXPECT_EQ(empty->maximumWidth, 12.0F);
        EXPECT_EQ(empty->minimumHeight, 3.0F) << "the fixed height does not count for an empty group";
        EXPECT_EQ(empty->widthStretch, 4) << "an empty group leaves its stretch";
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, FixedSizesRulesAndRemeasuring)
{
    System::Exception* raised = RaisedBy([&] {
        // A width rule on an unstyled column keeps its top and bottom margins
        // inside while the left and right ones still move out.
        Ref<E::LayoutCellGroup> ruled = Durnex::New<E::LayoutCellGroup>();
        ruled->AddCell(CellOf(10, 10, 10, 10, StyleWithMargin(4, 6, 3, 2)));
        // The width rule marks only the horizontal axis, yet it is what holds the vertical margins
        // inside, giving 3 + 10 + 2 = 15. The minimum of 5 it asks for is less than the 10 the
        // child needs.
        ruled->TakeRules(RulesOf({RuleOf(Kind::WidthAtLeast, 5)}));
        ruled->MeasureWidth();
        ruled->MeasureHeight();
        EXPECT_EQ(ruled->ownMargin->get_left(), 4);
        EXPECT_EQ(ruled->ownMargin->get_right(), 6);
        EXPECT_EQ(ruled->ownMargin->get_top(), 0);
        EXPECT_EQ(ruled->minimumHeight, 15.0F) << "10 and the margins 3 and 2 inside";
        EXPECT_EQ(ruled->minimumWidth, 10.0F);

        Ref<E::GUIStyle> fixed = StyleWithMargin(0, 0, 0, 0);
        fixed->set_stretchWidth(true);
        Ref<E::LayoutCellGroup> wide = Durnex::New<E::LayoutCellGroup>();
        wide->AddCell(CellOf(10, 10, 10, 10, StyleWithMargin(0, 0, 0, 0)));
        wide->set_cellStyle(fixed);
        wide->MeasureWidth();
        EXPECT_EQ(wide->widthStretch, 2) << "1 from the style at TakeStyle, 1 more at the measurement";
        // The first measurement started from an open maximum of 0 and closed it. Measuring again
        // is therefore not neutral: the same group now loses its weight.
        wide->MeasureWidth();
        EXPECT_EQ(wide->widthStretch, 0) << "a closed maximum drops the stretch";
        Ref<E::LayoutCellGroup> open = Durnex::New<E::LayoutCellGroup>();
        Ref<E::LayoutCell> stretching = CellOf(10, 10, 10, 10, StyleWithMargin(0, 0, 0, 0));
        stretching->widthStretch = 3;
        open->AddCell(stretching);
        open->set_cellStyle(fixed);
        open->MeasureWidth();
        EXPECT_EQ(open->widthStretch, 1 + 3 + 1);
        // Zero stands for an open maximum. Setting it back lets the next measurement keep the 5
        // already held and add the child's 3 and the style's 1 once more, giving 9.
        open->maximumWidth = 0;
        open->MeasureWidth();
        EXPECT_EQ(open->widthStretch, 5 + 3 + 1) << "each measurement adds to the weight it holds";
        EXPECT_EQ(open->stretchCountX, 3) << "while the sums restart";
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, CellsAreHandedOutInOrderAndTooManyRaise)
{
    // Group and cells outlive the first lambda because the check for one cell too many depends on
    // the running index that the two rounds leave behind.
    Ref<E::LayoutCellGroup> group;
    std::vector<Ref<E::LayoutCell>> cells;
    EXPECT_EQ(RaisedClassName(RaisedBy([&] {
                  group = Durnex::New<E::LayoutCellGroup>();
                  for (int i = 0; i < 3; ++i)
                  {
                      cells.push_back(CellOf(1, 1, 1, 1, nullptr));
                      group->AddCell(cells.back());
                  }
                  // The second round proves that rewinding returns to the first cell and that
                  // reading the cells back does not use them up.
                  for (int round = 0; round < 2; ++round)
                  {
                      group->RewindCells();
                      for (int i = 0; i < 3; ++i)
                          EXPECT_EQ(group->NextCell().Get(), cells[i].Get()) << round << " " << i;
                  }
              })),
              "(none)");
    // No rewind here: the index stands at 3 after three cells, so the next request is out of
    // range.
    System::Exception* raised = RaisedBy([&] { group->NextCell(); });
    ASSERT_EQ(RaisedClassName(raised), "System.ArgumentException");
    const std::string message = Durnex::StringToUtf8(raised->get_Message());
    // The space after the number keeps a longer one, such as 30, from matching.
    EXPECT_NE(message.find("cell 3 "), std::string::npos) << message;
    EXPECT_NE(message.find("holding 3 "), std::string::npos) << message;
}

// Scripts reach every group's cell list, so a group can end up holding
// itself, directly or through its children. Each sweep and the debug text
// then raise the invalid-operation error instead of recursing until the
// stack runs out; a deep tree without such a loop still solves, and so does
// a sound tree after a refused one.
TEST_F(LayoutCellTest, AGroupHoldingItselfRaisesInEverySweepAndTheDebugText)
{
    struct Loop
    {
        const char* what;
        // A factory rather than a finished group, so that each sweep gets a loop no earlier sweep
        // has touched.
        std::function<Ref<E::LayoutCellGroup>()> make;
    };
    const Loop loops[] = {
        {"added to itself", [] {
             Ref<E::LayoutCellGroup> group = RowOf({CellOf(1, 2, 1, 2, nullptr)});
             group->AddCell(group);
             return group;
         }},
        {"two groups holding each other through the cell list", [] {
             Ref<E::LayoutCellGroup> outer = Durnex::New<E::LayoutCellGroup>();
             Ref<E::LayoutCellGroup> inner = RowOf({CellOf(1, 2, 1, 2, nullptr)});
             outer->AddCell(inner);
             // Goes through the list itself and not AddCell, so a check made only while adding
             // cells would miss this loop. The sweeps have to find it themselves.
             inner->cells->Add(Ref<E::LayoutCell>(outer.Get()));
             return outer;
         }},
        {"a scroll area inside its own column", [] {
             Ref<E::LayoutScrollGroup> area = Durnex::New<E::LayoutScrollGroup>();
             // Both bar styles are filled in up front because the case is after the error for the
             // loop, not one for an unset style.
             area->horizontalBarStyle = area->verticalBarStyle = StyleWithMargin(0, 0, 0, 0);
             Ref<E::LayoutCellGroup> column = Durnex::New<E::LayoutCellGroup>();
             column->AddCell(area);
             area->AddCell(column);
             return column;
         }},
    };
    // Each entry runs alone on a fresh group, so the placing sweeps meet the loop without a
    // measurement before them. This shows that they detect it on their own.
    const std::pair<const char*, std::function<void(E::LayoutCellGroup&)>> sweeps[] = {
        {"MeasureWidth", [](E::LayoutCellGroup& g) { g.MeasureWidth(); }},
        {"MeasureHeight", [](E::LayoutCellGroup& g) { g.MeasureHeight(); }},
        {"PlaceHorizontally", [](E::LayoutCellGroup& g) { g.PlaceHorizontally(0, 100); }},
        {"PlaceVertically", [](E::LayoutCellGroup& g) { g.PlaceVertically(0, 100); }},
        {"LayoutOneGroup", [](E::LayoutCellGroup& g) { E::GUILayoutUtility::LayoutOneGroup(Ref<E::LayoutCellGroup>(&g)); }},
        {"ToString", [](E::LayoutCellGroup& g) { g.ToString(); }},
    };
    // Taken before any sweep is refused, as the reference for the comparison at the end. If a
    // raise in ToString left its indentation increased, the later text would no longer match.
    std::string plainText;
    ASSERT_EQ(RaisedClassName(RaisedBy([&] { plainText = Durnex::StringToUtf8(CellOf(1, 1, 1, 1, nullptr)->ToString()); })),
              "(none)");
    for (const Loop& loop : loops)
    {
        for (const auto& [name, sweep] : sweeps)
        {
            SCOPED_TRACE(std::string(loop.what) + ", " + name);
            Ref<E::LayoutCellGroup> group;
            ASSERT_EQ(RaisedClassName(RaisedBy([&] { group = loop.make(); })), "(none)");
            System::Exception* raised = RaisedBy([&] { sweep(*group); });
            EXPECT_EQ(RaisedClassName(raised), "System.InvalidOperationException");
        }
    }
    // After the refusals: a sound tree nested a hundred deep solves, and the
    // debug text of a cell is indented as before.
    System::Exception* raised = RaisedBy([&] {
        // Raises have left the sweeps halfway many times by now. Nesting tracked during a sweep
        // and not undone on a raise would make this sound tree fail too.
        Ref<E::LayoutCellGroup> root = RowOf({CellOf(3, 5, 2, 4, StyleWithMargin(0, 0, 0, 0))});
        for (int depth = 0; depth < 100; ++depth)
        {
            Ref<E::LayoutCellGroup> parent = Durnex::New<E::LayoutCellGroup>();
            parent->AddCell(root);
            root = parent;
        }
        // The columns have no style, gap or margins, so the innermost cell's minimum width of 3
        // and maximum height of 4 come out unchanged at the root.
        Solve(root, 0, 0, 50, 50);
        EXPECT_EQ(root->minimumWidth, 3.0F);
        EXPECT_EQ(root->maximumHeight, 4.0F);
        EXPECT_EQ(Durnex::StringToUtf8(CellOf(1, 1, 1, 1, nullptr)->ToString()), plainText);
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, WrapCellsCopyTheirContentAndKeepForcedHeights)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUIContent> source = Durnex::New<E::GUIContent>(Durnex::NewString("words"));
        Ref<E::LayoutWrapCell> cell = Durnex::New<E::LayoutWrapCell>(
            Durnex::New<E::GUIStyle>(), source, RulesOf({RuleOf(Kind::HeightExact, 40), RuleOf(Kind::WidthExact, 70)}));
        // The cell took a copy of the content when it was built, so changing the source afterwards
        // must not reach it.
        source->set_text(Durnex::NewString("changed"));
        EXPECT_EQ(Durnex::StringToUtf8(cell->content->get_text()), "words");
        // An exact height fills both forced limits. MeasureHeight then reports these 40 instead of
        // asking the style for the height of the text.
        EXPECT_EQ(cell->forcedMinimumHeight, 40.0F);
        EXPECT_EQ(cell->forcedMaximumHeight, 40.0F);
        cell->MeasureWidth();
        cell->PlaceHorizontally(0, 70);
        cell->MeasureHeight();
        EXPECT_EQ(cell->minimumWidth, 70.0F);
        EXPECT_EQ(cell->maximumHeight, 40.0F);

        // Unfixed, the height comes from the style at the placed width.
        Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
        // A fixed height makes the style's answer a known number, so the expected 23 does not hang
        // on how the text is measured.
        style->set_fixedHeight(23);
        Ref<E::LayoutWrapCell> measured =
            Durnex::New<E::LayoutWrapCell>(style, source, RulesOf({RuleOf(Kind::WidthExact, 70)}));
        measured->MeasureWidth();
        measured->PlaceHorizontally(0, 70);
        // Has to follow the horizontal placement, since the placed width of 70 is what the style
        // is asked about.
        measured->MeasureHeight();
        EXPECT_EQ(measured->minimumHeight, style->CalcHeight(measured->content, 70));
        EXPECT_EQ(measured->minimumHeight, 23.0F);
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}

TEST_F(LayoutCellTest, TheScriptImageHoldsTheCellClassesAndTheirDebugText)
{
    // These assertions stop the test at a missing class before the parent lookup uses it.
    ASSERT_NE(EngineClass("LayoutCell"), nullptr);
    ASSERT_NE(EngineClass("LayoutCellGroup"), nullptr);
    ASSERT_NE(EngineClass("LayoutWrapCell"), nullptr);
    EXPECT_EQ(Durnex::ClassParent(EngineClass("LayoutCellGroup")), EngineClass("LayoutCell"));
    System::Exception* raised = RaisedBy([&] {
        Ref<E::LayoutCellGroup> group = Durnex::New<E::LayoutCellGroup>();
        group->AddCell(CellOf(10, 10, 5, 5, nullptr));
        Solve(group, 0, 0, 10, 5);
        const std::string text = Durnex::StringToUtf8(group->ToString());
        EXPECT_NE(text.find("LayoutCellGroup"), std::string::npos) << text;
        EXPECT_NE(text.find("\n    "), std::string::npos) << "children indented: " << text;
        // The space after the name matters: "LayoutCell" alone would also be found in
        // "LayoutCellGroup", and the check would pass without the child's own line.
        EXPECT_NE(text.find("LayoutCell "), std::string::npos) << text;
    });
    EXPECT_EQ(RaisedClassName(raised), "(none)");
}
} // namespace
} // namespace LayoutCellScriptClassTests
