/*
 * Computes how much room a layout group needs and then sets the rects of its children, for rows,
 * columns and grids. The work runs in four steps: the horizontal input collects the children and
 * totals their widths, the horizontal placement uses those totals, and the same pair follows for
 * the vertical axis. The steps share the child list, the totals per axis and, in the linear
 * groups, a buffer of child sizes, so the horizontal input has to come first. The vertical steps
 * read the rect's width as it stands by then, which a flexible grid needs for its column count.
 * The last function describes the classes to the script runtime, base classes before derived ones.
 */
#include "ScriptUI/Layout/LayoutGroups.h"
#include <climits>
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Layout/UILayoutRebuilder.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/SetIfChanged.h"

namespace ScriptUI
{
namespace
{
constexpr int32_t kGroupDrivesChildPlacement = 0x3F06; // anchors, anchored position and size
// Positions are insets from these edges, so a larger position lies further right on axis 0 and
// further down on axis 1.
constexpr int32_t kGroupLeftEdge = 0;
constexpr int32_t kGroupTopEdge = 2;

// Axis 0 is x; every other value is taken as y, with no range check.
float AxisOf(E::Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }
void SetComponent(E::Vector2& v, int32_t axis, float value) { (axis == 0 ? v.x : v.y) = value; }

// Rounds up after taking off the allowance for a quotient that is whole
// but for rounding.
int32_t CeilCount(float value) { return E::Mathf::RoundUpToInt(value - 0.001F); }

// The setter keeps the count at 1 or more, but stored data can hold any
// value; a count below 1 would divide the cells by zero.
int32_t UsableCount(int32_t constraintCount) { return E::Mathf::MaxInt(1, constraintCount); }
} // namespace

// Both objects must exist before any layout step runs: PaddingSum and StartOffset read the padding
// without a null test, and CollectChildren clears and refills this one list rather than making a
// new one.
void UILayoutGroup::ctor()
{
    padding = Durnex::New<E::RectOffset>();
    m_RectChildren = Durnex::New<RectList>();
    UIComponentBase::ctor();
    UILayoutRebuilder::EnsureReady();
}

// Takes a whole RectOffset. Changing a side of the object that get_padding returned does not pass
// through this setter.
void UILayoutGroup::set_padding(Ref<E::RectOffset> value) { SetLayoutProperty(*this, padding, value); }
void UILayoutGroup::set_childAlignment(int32_t value) { SetLayoutProperty(*this, childAlignment, value); }

// Looked up on first use and kept from then on. While m_Rect is still null, each call repeats the
// lookup.
Ref<E::RectTransform> UILayoutGroup::GetRect()
{
    if (!m_Rect)
        m_Rect = Durnex::As<E::RectTransform>(get_transform());
    return m_Rect;
}

// Reads the rect anew on each call, so the answer depends on the moment: after a parent group has
// resized this one, the new size is returned.
float UILayoutGroup::RectSize(int32_t axis)
{
    const E::Rect r = GetRect()->get_rect();
    return axis == 0 ? r.width : r.height;
}

// Rebuilds the list from the transform's direct children; grandchildren are not visited. Both axes
// work from this one list, and the vertical computations do not collect again.
void UILayoutGroup::CollectChildren()
{
    m_RectChildren->Clear();
    Ref<E::RectTransform> rect = GetRect();
    Ref<System::Type> exclusionType = UITypeOf(UIClassKind::LayoutExclusion);
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        // A child whose transform is not a rect transform has no rect to set and is passed over.
        Ref<E::RectTransform> child(LayoutInterfaceOf<E::RectTransform>(rect->GetChild(i).Get()));
        if (!child)
            continue;
        // Null when the child carries no exclusion component, which leaves the child in the
        // layout.
        auto* exclusion = LayoutInterfaceOf<ILayoutExclusion>(child->GetComponent(exclusionType).Get());
        // An inactive child is left out altogether, so it takes neither a cell nor spacing and the
        // others close up.
        if (child->get_ownerGameObject()->get_activeInHierarchy() && (exclusion == nullptr || !exclusion->GetIgnoreLayout()))
            m_RectChildren->Add(child);
    }
    // Lets go of what the last pass drove. The placement adds each listed child again, so one that
    // has dropped out of the list does not stay driven.
    m_Tracker.Clear();
}

// Writes one component of each total and leaves the other axis alone, so the widths survive the
// vertical computation. The GetMin, GetPreferred and GetFlexible methods then answer from these
// vectors without computing.
void UILayoutGroup::SetAxisTotals(float minimum, float preferred, float flexible, int32_t axis)
{
    SetComponent(m_TotalMinSize, axis, minimum);
    SetComponent(m_TotalPreferredSize, axis, preferred);
    SetComponent(m_TotalFlexibleSize, axis, flexible);
}

// Splits the surplus around the block by the alignment. With a width of 200, left padding 10,
// right padding 20 and a block of 100, the surplus is 70; centred, the block starts at 10 + 35 =
// 45. A block too large for the rect gives a negative surplus, so a centred one sticks out on both
// sides.
float UILayoutGroup::StartOffset(int32_t axis, float required)
{
    const float total = required + static_cast<float>(PaddingSum(axis));
    const float surplus = RectSize(axis) - total;
    // The anchor counts row by row in threes: the remainder is the column and the quotient the
    // row, each giving 0, 0.5 or 1. Anchor 5 gives 1 across (right) and 0.5 down (middle).
    const float factor = axis == 0 ? static_cast<float>(childAlignment % 3) * 0.5F : static_cast<float>(childAlignment / 3) * 0.5F;
    const float start = static_cast<float>(axis == 0 ? padding->get_left() : padding->get_top());
    return start + surplus * factor;
}

// Sets one axis of the child's rect, so a full placement takes two calls, one per axis. A null
// child is ignored.
void UILayoutGroup::PlaceChild(Ref<E::RectTransform> child, int32_t axis, float position, float size)
{
    if (!child)
        return;
    // The same full set of driven properties is registered whichever axis is being placed.
    m_Tracker.Add(Ref<E::Object>(this), child, kGroupDrivesChildPlacement);
    child->PlaceAgainstParentEdge(axis == 0 ? kGroupLeftEdge : kGroupTopEdge, position, size);
}

void UILayoutGroup::MarkLayoutDirty()
{
    if (IsLive())
        UILayoutRebuilder::MarkForRebuild(GetRect());
}

// Looks at the direct parent alone. A group below a plain object counts as a root even when a
// group sits further up.
bool UILayoutGroup::IsRootGroup()
{
    Ref<E::Transform> parent = get_transform()->get_parentTransform();
    if (!parent)
        return true;
    return !parent->GetComponent(UITypeOf(UIClassKind::LayoutGroupDriver));
}

void UILayoutGroup::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkLayoutDirty();
}

void UILayoutGroup::OnDisable()
{
    m_Tracker.Clear();
    // Marks directly rather than through MarkLayoutDirty, so the request does not hang on what
    // IsLive answers while the component is going down.
    UILayoutRebuilder::MarkForRebuild(GetRect());
    UIComponentBase::OnDisable();
}

void UILayoutGroup::OnRectTransformDimensionsChange()
{
    if (IsRootGroup())
        MarkLayoutDirty();
}

void UILinearLayoutGroup::ctor()
{
    expandChildWidth = true;
    expandChildHeight = true;
    // Matches no axis, so PlacedChildSizes asks the children until ComputeAxis has run. A 0 here
    // would claim that sizes for the horizontal axis were already kept.
    m_ChildSizesAxis = -1;
    UILayoutGroup::ctor();
}

void UILinearLayoutGroup::set_spacing(float value) { SetLayoutProperty(*this, spacing, value); }
void UILinearLayoutGroup::set_expandChildWidth(bool value) { SetLayoutProperty(*this, expandChildWidth, value); }
void UILinearLayoutGroup::set_expandChildHeight(bool value) { SetLayoutProperty(*this, expandChildHeight, value); }

void UILinearLayoutGroup::ChildSizes(Ref<E::RectTransform> child, int32_t axis, float& minimum, float& preferred, float& flexible)
{
    const UILayoutQuery::AxisSizes sizes = UILayoutQuery::GetAxisSizes(child, axis);
    minimum = sizes.minimum;
    preferred = sizes.preferred;
    flexible = sizes.flexible;
    // Expansion is a floor on the weight, not a fixed value: 0 becomes 1, while 3 stays 3. The
    // raised weight also enters the group's own flexible total, and along the row or column it
    // means the surplus is shared out instead of being left to the alignment.
    if (axis == 0 ? expandChildWidth : expandChildHeight)
        flexible = E::Mathf::MaxFloat(flexible, 1.0F);
}

// Totals the children's sizes on one axis and keeps each child's three sizes for the placement.
// Needs the list that CollectChildren filled.
void UILinearLayoutGroup::ComputeAxis(int32_t axis, bool isVertical)
{
    const float pad = static_cast<float>(PaddingSum(axis));
    float totalMin = pad;
    float totalPreferred = pad;
    float totalFlexible = 0.0F;
    // True when the axis runs across the line of children: the width of a column or the height of
    // a row. Across, the largest child decides; along the line, the sizes add up.
    const bool across = isVertical != (axis == 1);
    const int32_t count = m_RectChildren->get_Count();
    // The buffer only grows, so it can be longer than the current children need; entries past 3 *
    // count are leftovers. It is replaced without copying because the loop below fills every slot
    // in use.
    if (Durnex::ArrayLength(m_ChildSizes.Get()) < 3 * count)
        m_ChildSizes = Durnex::Array<float>::New(3 * count);
    // An empty group may not have a buffer yet, as zero children ask for none, so its data is not
    // touched.
    float* kept = count > 0 ? m_ChildSizes->Data() : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        float minimum = 0.0F;
        float preferred = 0.0F;
        float flexible = 0.0F;
        ChildSizes(m_RectChildren->get_Item(i), axis, minimum, preferred, flexible);
        kept[3 * i] = minimum;
        kept[3 * i + 1] = preferred;
        kept[3 * i + 2] = flexible;
        if (across)
        {
            // The padding is added to each child before comparing. With a padding sum of 10 and
            // minimums of 30 and 50, the total is 60. Flexible weights carry no padding.
            totalMin = E::Mathf::MaxFloat(minimum + pad, totalMin);
            totalPreferred = E::Mathf::MaxFloat(preferred + pad, totalPreferred);
            totalFlexible = E::Mathf::MaxFloat(flexible, totalFlexible);
        }
        else
        {
            // Each child brings one spacing with it, one more than there are gaps; the extra one
            // comes off after the loop. With padding 10, spacing 5 and minimums of 30 and 50 this
            // reaches 100, then 95.
            totalMin += minimum + spacing;
            totalPreferred += preferred + spacing;
            totalFlexible += flexible;
        }
    }
    // Skipped for an empty group, where no spacing was added and the total is the padding alone.
    if (!across && count > 0)
    {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    // Keeps the preferred total from falling below the minimum, so the range that
    // PlaceChildrenOnAxis divides by is not negative.
    totalPreferred = E::Mathf::MaxFloat(totalMin, totalPreferred);
    SetAxisTotals(totalMin, totalPreferred, totalFlexible, axis);
    // One buffer serves both axes, so from here on the sizes of the other axis are gone.
    m_ChildSizesAxis = axis;
}

// Falls back to asking the child when the buffer holds the other axis, was already used up, or is
// too short for this index. Running both computations before the horizontal placement therefore
// still works, at the cost of a second query per child.
void UILinearLayoutGroup::PlacedChildSizes(int32_t index, int32_t axis, float& minimum, float& preferred, float& flexible)
{
    // 3 * index + 2 is the last of the child's three slots, so the test covers all of them.
    if (m_ChildSizesAxis == axis && 3 * index + 2 < Durnex::ArrayLength(m_ChildSizes.Get()))
    {
        const float* kept = m_ChildSizes->Data() + 3 * index;
        minimum = kept[0];
        preferred = kept[1];
        flexible = kept[2];
        return;
    }
    ChildSizes(m_RectChildren->get_Item(index), axis, minimum, preferred, flexible);
}

// Turns the totals of ComputeAxis into rects. Across the line each child is sized and aligned on
// its own; along it the children share the room and follow one another. The totals must come from
// the same axis and the same child list.
void UILinearLayoutGroup::PlaceChildrenOnAxis(int32_t axis, bool isVertical)
{
    const float size = RectSize(axis);
    const bool across = isVertical != (axis == 1);
    const float pad = static_cast<float>(PaddingSum(axis));
    const int32_t count = m_RectChildren->get_Count();
    if (across)
    {
        // StartOffset for each child, with the rect's size and the padding read once.
        const float lead = static_cast<float>(axis == 0 ? padding->get_left() : padding->get_top());
        const float alignment = axis == 0 ? static_cast<float>(childAlignment % 3) * 0.5F : static_cast<float>(childAlignment / 3) * 0.5F;
        const float inner = size - pad;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<E::RectTransform> child = m_RectChildren->get_Item(i);
            float minimum = 0.0F;
            float preferred = 0.0F;
            float flexible = 0.0F;
            PlacedChildSizes(i, axis, minimum, preferred, flexible);
            // A child with flexible weight may fill the space inside the padding, others stop at
            // their preferred size, and neither goes below its minimum. With a size of 100 and
            // padding 20, a child of minimum 30 and preferred 50 gets 50, or 80 if flexible; a
            // minimum of 90 gives 90 and runs into the padding.
            const float required = E::Mathf::ClampFloat(inner, minimum, flexible > 0.0F ? size : preferred);
            PlaceChild(child, axis, lead + (size - (required + pad)) * alignment, required);
        }
        // Kept sizes serve one placement. A later placement without a new computation asks the
        // children again instead of using old values.
        m_ChildSizesAxis = -1;
        return;
    }
    // These totals already include the padding and the spacing, so they compare directly with the
    // rect's size.
    const float totalMin = AxisOf(m_TotalMinSize, axis);
    const float totalPreferred = AxisOf(m_TotalPreferredSize, axis);
    const float totalFlexible = AxisOf(m_TotalFlexibleSize, axis);
    float position = static_cast<float>(axis == 0 ? padding->get_left() : padding->get_top());
    // Alignment matters along the line only when there is room to spare and no child takes it;
    // otherwise the children start at the padding. The padding is taken off the total because
    // StartOffset adds it back.
    if (totalFlexible == 0.0F && totalPreferred < size)
        position = StartOffset(axis, totalPreferred - pad);
    float towardsPreferred = 0.0F;
    // How far all children grow from minimum to preferred. With totals of 100 and 200 and a size
    // of 150 it is 0.5, so a child of 20 to 60 gets 40. Below the minimum total it is 0 and the
    // children overflow the rect. Equal totals are skipped, as they would divide by zero.
    if (totalMin != totalPreferred)
        towardsPreferred = E::Mathf::ClampFloat((size - totalMin) / (totalPreferred - totalMin), 0.0F, 1.0F);
    float perFlexible = 0.0F;
    // Room beyond the preferred total, per unit of weight. With a size of 300, a preferred total
    // of 200 and weights adding up to 4, each unit is worth 25, and a child of weight 3 gains 75.
    if (size > totalPreferred && totalFlexible > 0.0F)
        perFlexible = (size - totalPreferred) / totalFlexible;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<E::RectTransform> child = m_RectChildren->get_Item(i);
        float minimum = 0.0F;
        float preferred = 0.0F;
        float flexible = 0.0F;
        PlacedChildSizes(i, axis, minimum, preferred, flexible);
        // The two kinds of growth do not compete: the flexible share is zero until the size passes
        // the preferred total.
        const float childSize = minimum + (preferred - minimum) * towardsPreferred + flexible * perFlexible;
        PlaceChild(child, axis, position, childSize);
        position += childSize + spacing;
    }
    m_ChildSizesAxis = -1;
}

// Collecting belongs here because this is the first step of a pass; the three later steps reuse
// the list.
void HorizontalLayoutGroup::ComputeHorizontalInput()
{
    CollectChildren();
    ComputeAxis(0, false);
}

// Width runs across a column, so the widest child sets the totals, while ComputeVerticalInput adds
// up the heights.
void VerticalLayoutGroup::ComputeHorizontalInput()
{
    CollectChildren();
    ComputeAxis(0, true);
}

// The count takes effect only under a fixed constraint; a flexible grid works out its columns and
// rows from the cell size.
void GridLayoutGroup::ctor()
{
    cellSize = E::Vector2{100.0F, 100.0F};
    constraintCount = 2;
    UILayoutGroup::ctor();
}

void GridLayoutGroup::set_startCorner(int32_t value) { SetLayoutProperty(*this, startCorner, value); }
void GridLayoutGroup::set_startAxis(int32_t value) { SetLayoutProperty(*this, startAxis, value); }
void GridLayoutGroup::set_cellSize(E::Vector2 value) { SetLayoutProperty(*this, cellSize, value); }
void GridLayoutGroup::set_spacing(E::Vector2 value) { SetLayoutProperty(*this, spacing, value); }
void GridLayoutGroup::set_constraint(int32_t value) { SetLayoutProperty(*this, constraint, value); }
void GridLayoutGroup::set_constraintCount(int32_t value) { SetLayoutProperty(*this, constraintCount, E::Mathf::MaxInt(1, value)); }

// Reports the width for the fewest and for the preferred number of columns. The children's own
// sizes are not asked for, since every cell has the size cellSize.
void GridLayoutGroup::ComputeHorizontalInput()
{
    CollectChildren();
    const int32_t n = m_RectChildren->get_Count();
    const int32_t count = UsableCount(constraintCount);
    int32_t minColumns = 1;
    int32_t preferredColumns = 1;
    if (constraint == static_cast<int32_t>(GridConstraint::FixedColumns))
    {
        minColumns = count;
        preferredColumns = count;
    }
    else if (constraint == static_cast<int32_t>(GridConstraint::FixedRows))
    {
        // Enough columns to hold all children in the given rows: 10 children in 3 rows need 4, and
        // 9 need exactly 3.
        minColumns = CeilCount(static_cast<float>(n) / static_cast<float>(count));
        preferredColumns = minColumns;
    }
    else
    {
        // A flexible grid can shrink to a single column but prefers a shape near a square: 10
        // children prefer 4 columns.
        minColumns = 1;
        preferredColumns = E::Mathf::RoundUpToInt(E::Mathf::SquareRoot(static_cast<float>(n)));
    }
    const float pad = static_cast<float>(padding->get_horizontal());
    // Distance from one cell to the next. Multiplying by the columns counts one gap too many,
    // hence the spacing taken off below: 4 columns of 100 with gaps of 10 need 430, plus padding.
    const float pitch = cellSize.x + spacing.x;
    SetAxisTotals(pad + pitch * static_cast<float>(minColumns) - spacing.x, pad + pitch * static_cast<float>(preferredColumns) - spacing.x,
                  -1.0F, 0);
}

// Relies on the list collected by ComputeHorizontalInput. In a flexible grid the height follows
// from the width, so the rect's width must be settled before this runs.
void GridLayoutGroup::ComputeVerticalInput()
{
    const int32_t n = m_RectChildren->get_Count();
    const int32_t count = UsableCount(constraintCount);
    int32_t rows = 0;
    if (constraint == static_cast<int32_t>(GridConstraint::FixedColumns))
        rows = CeilCount(static_cast<float>(n) / static_cast<float>(count));
    else if (constraint == static_cast<int32_t>(GridConstraint::FixedRows))
        rows = count;
    else
    {
        const float width = RectSize(0);
        // One spacing is added because the last column has no gap after it. With a width of 350,
        // padding 20, cells of 100 and gaps of 10, this is 340 / 110, so 3 columns. The small
        // allowance keeps an exact fit from losing a column to rounding.
        const float fit = std::floor((width - static_cast<float>(padding->get_horizontal()) + spacing.x + 0.001F) / (cellSize.x + spacing.x));
        // A rect narrower than one cell still gets a column, which also keeps the division below
        // from meeting zero.
        const int32_t columns = E::Mathf::MaxInt(1, E::Mathf::RoundDownToInt(fit));
        rows = E::Mathf::RoundUpToInt(static_cast<float>(n) / static_cast<float>(columns));
    }
    const float total = static_cast<float>(padding->get_vertical()) + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
    // Minimum and preferred height are the same: once the columns are known, the rows leave
    // nothing to shrink.
    SetAxisTotals(total, total, -1.0F, 1);
}

// The horizontal pass gives the cells their size and anchors but no position, because the position
// can depend on the height as well, which is settled only by the vertical pass.
void GridLayoutGroup::PlaceCells(int32_t axis)
{
    const int32_t n = m_RectChildren->get_Count();
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<E::RectTransform> child = m_RectChildren->get_Item(i);
            if (!child)
                continue;
            m_Tracker.Add(Ref<E::Object>(this), child, kGroupDrivesChildPlacement);
            // With both anchors on the parent's upper left corner, the size delta is the child's
            // size itself, whatever the parent measures.
            child->set_anchorMin(E::Vector2{0.0F, 1.0F});
            child->set_anchorMax(E::Vector2{0.0F, 1.0F});
            child->set_sizeDelta(cellSize);
        }
        return;
    }
    // The clamps to between 1 and n further down need at least one child.
    if (n == 0)
        return;
    const float width = RectSize(0);
    const float height = RectSize(1);
    int32_t columns = 1;
    int32_t rows = 1;
    // A count over a thousand times the children rounds the other count to
    // 0; a line still holds a cell, and a line of none would divide by zero.
    if (constraint == static_cast<int32_t>(GridConstraint::FixedColumns))
    {
        columns = UsableCount(constraintCount);
        rows = E::Mathf::MaxInt(1, CeilCount(static_cast<float>(n) / static_cast<float>(columns)));
    }
    else if (constraint == static_cast<int32_t>(GridConstraint::FixedRows))
    {
        rows = UsableCount(constraintCount);
        columns = E::Mathf::MaxInt(1, CeilCount(static_cast<float>(n) / static_cast<float>(rows)));
    }
    else
    {
        const auto fitting = [](float extent, float pad, float cell, float gap) {
            // Cells that advance by nothing, or backwards, never fill the extent, so the count is
            // without limit. The used counts are clamped to the children later, and all of them
            // land on one line.
            if (cell + gap <= 0.0F)
                return INT32_MAX;
            // The same arithmetic as in ComputeVerticalInput. The two must stay in step, or the
            // height the grid reports would not match the rows it places.
            return E::Mathf::MaxInt(1, E::Mathf::RoundDownToInt((extent - pad + gap + 0.001F) / (cell + gap)));
        };
        columns = fitting(width, static_cast<float>(padding->get_horizontal()), cellSize.x, spacing.x);
        rows = fitting(height, static_cast<float>(padding->get_vertical()), cellSize.y, spacing.y);
    }
    const int32_t cornerX = startCorner % 2;
    const int32_t cornerY = startCorner / 2;
    int32_t perLine = 0;
    int32_t usedColumns = 0;
    int32_t usedRows = 0;
    // Lines needed for n cells at `per` a line, without overflowing for a huge `per`.
    const auto lines = [n](int32_t per) { return per >= n ? 1 : (n + per - 1) / per; };
    if (startAxis == static_cast<int32_t>(GridAxis::Horizontal))
    {
        // The line length stays as computed, while the used counts shrink to the cells that are
        // filled, so that the alignment works on the visible block. Five children at 3 a line with
        // room for 4 rows use 3 columns and 2 rows; two children use 2 columns and 1 row.
        perLine = columns;
        usedColumns = E::Mathf::ClampInt(columns, 1, n);
        usedRows = E::Mathf::ClampInt(rows, 1, lines(perLine));
    }
    else
    {
        // The same with the roles swapped: a line is a column here, and its length is the number
        // of rows.
        perLine = rows;
        usedRows = E::Mathf::ClampInt(rows, 1, n);
        usedColumns = E::Mathf::ClampInt(columns, 1, lines(perLine));
    }
    // The block without padding, which StartOffset adds: 3 columns of 100 with gaps of 10 make
    // 320.
    const E::Vector2 required{static_cast<float>(usedColumns) * cellSize.x + static_cast<float>(usedColumns - 1) * spacing.x,
                              static_cast<float>(usedRows) * cellSize.y + static_cast<float>(usedRows - 1) * spacing.y};
    const E::Vector2 start{StartOffset(0, required.x), StartOffset(1, required.y)};
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t column = 0;
        int32_t row = 0;
        // Lines fill one after another. At 3 a line, child 3 opens the second line: column 0, row
        // 1 when filling horizontally, and column 1, row 0 when filling vertically.
        if (startAxis == static_cast<int32_t>(GridAxis::Horizontal))
        {
            column = i % perLine;
            row = i / perLine;
        }
        else
        {
            column = i / perLine;
            row = i % perLine;
        }
        // Mirrors within the used columns, so the block keeps its place and only the order inside
        // it turns: of 3 columns, 0 becomes 2 and 1 stays.
        if (cornerX == 1)
            column = usedColumns - 1 - column;
        if (cornerY == 1)
            row = usedRows - 1 - row;
        Ref<E::RectTransform> child = m_RectChildren->get_Item(i);
        // Both axes are set here, in the vertical pass. PlaceChild writes the size again along
        // with the position.
        PlaceChild(child, 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(column), cellSize.x);
        PlaceChild(child, 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(row), cellSize.y);
    }
}

// Classes are built from the base down, since Parent takes the finished class: group, then linear,
// then the row and the column. The names given as strings are what scripts see, so renaming a C++
// member does not change them.
void RegisterLayoutGroupClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    // For state that the layout works out again on each pass and that is therefore not saved.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    const MemberOptions hook{.flags = kMethodFamily | kMethodVirtual};
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    // For settings: the fields are not public to scripts, and the attribute marks them for saving
    // nonetheless.
    const MemberOptions stored{.flags = kFieldFamily, .attributes = {Attr(serializeField)}};
    ClassBuilder<GridCorner>(image, kScriptUINamespace, "GridCorner")
        .Value("UpperLeft", GridCorner::UpperLeft)
        .Value("UpperRight", GridCorner::UpperRight)
        .Value("LowerLeft", GridCorner::LowerLeft)
        .Value("LowerRight", GridCorner::LowerRight)
        .Build();
    ClassBuilder<GridAxis>(image, kScriptUINamespace, "GridAxis")
        .Value("Horizontal", GridAxis::Horizontal)
        .Value("Vertical", GridAxis::Vertical)
        .Build();
    ClassBuilder<GridConstraint>(image, kScriptUINamespace, "GridConstraint")
        .Value("Flexible", GridConstraint::Flexible)
        .Value("FixedColumns", GridConstraint::FixedColumns)
        .Value("FixedRows", GridConstraint::FixedRows)
        .Build();
    // Abstract, with a constructor open only to derived classes. The alignment field also accepts
    // data stored under the name m_Alignment, so that string has to stay for such data to load.
    Class* group =
        ClassBuilder<UILayoutGroup>(image, kScriptUINamespace, "UILayoutGroup")
            .Parent(componentBase)
            .Abstract()
            .Implements(UIClass(UIClassKind::LayoutSizeSource))
            .Implements(UIClass(UIClassKind::LayoutGroupDriver))
            .Field("padding", &UILayoutGroup::padding, stored)
            .Field("childAlignment", &UILayoutGroup::childAlignment,
                   {.flags = kFieldFamily,
                    .attributes = {Attr(serializeField), Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("m_Alignment"))}})
            .Field("m_Rect", &UILayoutGroup::m_Rect, {.flags = kRunTime})
            .Field("m_TotalMinSize", &UILayoutGroup::m_TotalMinSize, {.flags = kRunTime})
            .Field("m_TotalPreferredSize", &UILayoutGroup::m_TotalPreferredSize, {.flags = kRunTime})
            .Field("m_TotalFlexibleSize", &UILayoutGroup::m_TotalFlexibleSize, {.flags = kRunTime})
            .Field("m_RectChildren", &UILayoutGroup::m_RectChildren, {.flags = kRunTime})
            .Constructor<&UILayoutGroup::ctor>({.flags = kMethodFamily})
            .Method<&UILayoutGroup::get_padding>("get_padding")
            .Method<&UILayoutGroup::set_padding>("set_padding")
            .Method<&UILayoutGroup::get_childAlignment>("get_childAlignment")
            .Method<&UILayoutGroup::set_childAlignment>("set_childAlignment")
            .Method<&UILayoutGroup::get_rectChildren>("get_rectChildren")
            .Method<&UILayoutGroup::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
            .Method<&UILayoutGroup::ComputeVerticalInput>("ComputeVerticalInput", overridable)
            .Method<&UILayoutGroup::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
            .Method<&UILayoutGroup::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
            .Method<&UILayoutGroup::GetMinWidth>("GetMinWidth", overridable)
            .Method<&UILayoutGroup::GetPreferredWidth>("GetPreferredWidth", overridable)
            .Method<&UILayoutGroup::GetFlexibleWidth>("GetFlexibleWidth", overridable)
            .Method<&UILayoutGroup::GetMinHeight>("GetMinHeight", overridable)
            .Method<&UILayoutGroup::GetPreferredHeight>("GetPreferredHeight", overridable)
            .Method<&UILayoutGroup::GetFlexibleHeight>("GetFlexibleHeight", overridable)
            .Method<&UILayoutGroup::GetLayoutPriority>("GetLayoutPriority", overridable)
            .Method<&UILayoutGroup::SetAxisTotals>("SetAxisTotals", {.flags = kMethodFamily})
            .Method<&UILayoutGroup::StartOffset>("StartOffset", {.flags = kMethodFamily})
            .Method<&UILayoutGroup::PlaceChild>("PlaceChild", {.flags = kMethodFamily})
            .Method<&UILayoutGroup::MarkLayoutDirty>("MarkLayoutDirty", {.flags = kMethodFamily})
            .Method<&UILayoutGroup::IsRootGroup>("IsRootGroup", {.flags = kMethodPrivate})
            .Method<&UILayoutGroup::OnTransformChildrenChanged>("OnTransformChildrenChanged", hook)
            .Build();
    // Registers the two shared workers for derived classes; the helpers that fetch a single
    // child's sizes stay native and are not visible to scripts.
    Class* linear = ClassBuilder<UILinearLayoutGroup>(image, kScriptUINamespace, "UILinearLayoutGroup")
                        .Parent(group)
                        .Abstract()
                        .Field("spacing", &UILinearLayoutGroup::spacing, stored)
                        .Field("expandChildWidth", &UILinearLayoutGroup::expandChildWidth, stored)
                        .Field("expandChildHeight", &UILinearLayoutGroup::expandChildHeight, stored)
                        .Field("m_ChildSizes", &UILinearLayoutGroup::m_ChildSizes, {.flags = kRunTime})
                        .Field("m_ChildSizesAxis", &UILinearLayoutGroup::m_ChildSizesAxis, {.flags = kRunTime})
                        .Constructor<&UILinearLayoutGroup::ctor>({.flags = kMethodFamily})
                        .Method<&UILinearLayoutGroup::get_spacing>("get_spacing")
                        .Method<&UILinearLayoutGroup::set_spacing>("set_spacing")
                        .Method<&UILinearLayoutGroup::get_expandChildWidth>("get_expandChildWidth")
                        .Method<&UILinearLayoutGroup::set_expandChildWidth>("set_expandChildWidth")
                        .Method<&UILinearLayoutGroup::get_expandChildHeight>("get_expandChildHeight")
                        .Method<&UILinearLayoutGroup::set_expandChildHeight>("set_expandChildHeight")
                        .Method<&UILinearLayoutGroup::ComputeAxis>("ComputeAxis", {.flags = kMethodFamily})
                        .Method<&UILinearLayoutGroup::PlaceChildrenOnAxis>("PlaceChildrenOnAxis", {.flags = kMethodFamily})
                        .Build();
    // The row and the column register the same four overrides and differ only in the isVertical
    // flag these pass on.
    ClassBuilder<HorizontalLayoutGroup>(image, kScriptUINamespace, "HorizontalLayoutGroup")
        .Parent(linear)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Layout/Horizontal Layout Group")))
        .Constructor<&HorizontalLayoutGroup::ctor>()
        .Method<&HorizontalLayoutGroup::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&HorizontalLayoutGroup::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&HorizontalLayoutGroup::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
        .Method<&HorizontalLayoutGroup::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
        .Build();
    ClassBuilder<VerticalLayoutGroup>(image, kScriptUINamespace, "VerticalLayoutGroup")
        .Parent(linear)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Layout/Vertical Layout Group")))
        .Constructor<&VerticalLayoutGroup::ctor>()
        .Method<&VerticalLayoutGroup::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&VerticalLayoutGroup::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&VerticalLayoutGroup::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
        .Method<&VerticalLayoutGroup::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
        .Build();
    // Derives from the group directly, not from the linear class, so its spacing is a vector with
    // a gap per axis rather than a single number.
    ClassBuilder<GridLayoutGroup>(image, kScriptUINamespace, "GridLayoutGroup")
        .Parent(group)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Layout/Grid Layout Group")))
        .Field("startCorner", &GridLayoutGroup::startCorner, stored)
        .Field("startAxis", &GridLayoutGroup::startAxis, stored)
        .Field("cellSize", &GridLayoutGroup::cellSize, stored)
        .Field("spacing", &GridLayoutGroup::spacing, stored)
        .Field("constraint", &GridLayoutGroup::constraint, stored)
        .Field("constraintCount", &GridLayoutGroup::constraintCount, stored)
        .Constructor<&GridLayoutGroup::ctor>()
        .Method<&GridLayoutGroup::get_startCorner>("get_startCorner")
        .Method<&GridLayoutGroup::set_startCorner>("set_startCorner")
        .Method<&GridLayoutGroup::get_startAxis>("get_startAxis")
        .Method<&GridLayoutGroup::set_startAxis>("set_startAxis")
        .Method<&GridLayoutGroup::get_cellSize>("get_cellSize")
        .Method<&GridLayoutGroup::set_cellSize>("set_cellSize")
        .Method<&GridLayoutGroup::get_spacing>("get_spacing")
        .Method<&GridLayoutGroup::set_spacing>("set_spacing")
        .Method<&GridLayoutGroup::get_constraint>("get_constraint")
        .Method<&GridLayoutGroup::set_constraint>("set_constraint")
        .Method<&GridLayoutGroup::get_constraintCount>("get_constraintCount")
        .Method<&GridLayoutGroup::set_constraintCount>("set_constraintCount")
        .Method<&GridLayoutGroup::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&GridLayoutGroup::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&GridLayoutGroup::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
        .Method<&GridLayoutGroup::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
        .Method<&GridLayoutGroup::PlaceCells>("PlaceCells", {.flags = kMethodPrivate})
        .Build();
}
} // namespace ScriptUI
