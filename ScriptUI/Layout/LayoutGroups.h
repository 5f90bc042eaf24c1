#pragma once
#include "ScriptAPI/GUIClasses.h"
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptUI/Events/UIComponentBase.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"

// Layout groups size and place the rect-transform children of their own
// rect. Each is a size source (it reports the totals of its children) and a
// group driver (it sets its children's rects). HorizontalLayoutGroup
// ("Layout/Horizontal Layout Group") and VerticalLayoutGroup ("Layout/
// Vertical Layout Group") put the children in a row or a column, growing
// them from their minimum towards their preferred sizes together and sharing
// what is left by flexible weight; GridLayoutGroup ("Layout/Grid Layout
// Group") puts them in cells of one size. A group only marks its layout
// dirty; the rebuilder computes and places.
namespace ScriptUI
{
namespace E = OrvelEngine;
using Durnex::Ref;
using RectList = OrvelEngine::List<E::RectTransform>;

class UILayoutGroup : public UIComponentBase, public ILayoutSizeSource, public ILayoutGroupDriver
{
public:
    Ref<E::RectOffset> padding;
    int32_t childAlignment; // a text anchor, 0 (upper left) to 8 (lower right)
    Ref<E::RectTransform> m_Rect;
    E::DrivenTransformTracker m_Tracker;
    E::Vector2 m_TotalMinSize;
    E::Vector2 m_TotalPreferredSize;
    E::Vector2 m_TotalFlexibleSize;
    Ref<RectList> m_RectChildren;

    void ctor();

    Ref<E::RectOffset> get_padding() { return padding; }
    void set_padding(Ref<E::RectOffset> value);
    int32_t get_childAlignment() { return childAlignment; }
    void set_childAlignment(int32_t value);

    Ref<E::RectTransform> GetRect();
    Ref<RectList> get_rectChildren() { return m_RectChildren; }

    // The base of the horizontal computation: collects the children.
    void ComputeHorizontalInput() override { CollectChildren(); }
    float GetMinWidth() override { return m_TotalMinSize.x; }
    float GetPreferredWidth() override { return m_TotalPreferredSize.x; }
    float GetFlexibleWidth() override { return m_TotalFlexibleSize.x; }
    float GetMinHeight() override { return m_TotalMinSize.y; }
    float GetPreferredHeight() override { return m_TotalPreferredSize.y; }
    float GetFlexibleHeight() override { return m_TotalFlexibleSize.y; }
    int32_t GetLayoutPriority() override { return 0; }

    // Active rect-transform children, in order, that no exclusion takes out.
    void CollectChildren();
    void SetAxisTotals(float minimum, float preferred, float flexible, int32_t axis);
    // From the left (axis 0) or top (axis 1) edge: where a block of the
    // required size (padding not included) starts under the alignment.
    float StartOffset(int32_t axis, float required);
    void PlaceChild(Ref<E::RectTransform> child, int32_t axis, float position, float size);
    // The group's own rect size on the axis.
    float RectSize(int32_t axis);
    int32_t PaddingSum(int32_t axis) { return axis == 0 ? padding->get_horizontal() : padding->get_vertical(); }

    // Asks for a rebuild while the group is live.
    void MarkLayoutDirty();
    // No parent, or a parent without any group driver (live or not).
    bool IsRootGroup();

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override { MarkLayoutDirty(); }
    // A nested group is resized by its parent's layout, which is running.
    void OnRectTransformDimensionsChange() override;
    virtual void OnTransformChildrenChanged() { MarkLayoutDirty(); }
};

class UILinearLayoutGroup : public UILayoutGroup
{
public:
    float spacing;
    bool expandChildWidth;
    bool expandChildHeight;
    // The children's minimum, preferred and flexible sizes on the axis the
    // last size computation worked on, three a child, for the placement
    // on that axis that follows it in the same rebuild (-1: none kept).
    Ref<Durnex::Array<float>> m_ChildSizes;
    int32_t m_ChildSizesAxis;

    void ctor();

    float get_spacing() { return spacing; }
    void set_spacing(float value);
    bool get_expandChildWidth() { return expandChildWidth; }
    void set_expandChildWidth(bool value);
    bool get_expandChildHeight() { return expandChildHeight; }
    void set_expandChildHeight(bool value);

    void ComputeAxis(int32_t axis, bool isVertical);
    void PlaceChildrenOnAxis(int32_t axis, bool isVertical);

private:
    // A child's sizes on the axis; an expanding axis counts it flexible 1 at least.
    void ChildSizes(Ref<E::RectTransform> child, int32_t axis, float& minimum, float& preferred, float& flexible);
    // The same for the placement: the sizes the computation on the axis kept, else asked again.
    void PlacedChildSizes(int32_t index, int32_t axis, float& minimum, float& preferred, float& flexible);
};

class HorizontalLayoutGroup : public UILinearLayoutGroup
{
public:
    void ctor() { UILinearLayoutGroup::ctor(); }
    void ComputeHorizontalInput() override;
    void ComputeVerticalInput() override { ComputeAxis(1, false); }
    void ApplyHorizontalLayout() override { PlaceChildrenOnAxis(0, false); }
    void ApplyVerticalLayout() override { PlaceChildrenOnAxis(1, false); }
};

class VerticalLayoutGroup : public UILinearLayoutGroup
{
public:
    void ctor() { UILinearLayoutGroup::ctor(); }
    void ComputeHorizontalInput() override;
    void ComputeVerticalInput() override { ComputeAxis(1, true); }
    void ApplyHorizontalLayout() override { PlaceChildrenOnAxis(0, true); }
    void ApplyVerticalLayout() override { PlaceChildrenOnAxis(1, true); }
};

// Bit 0: starts at the right; bit 1: starts at the bottom.
enum class GridCorner : int32_t
{
    UpperLeft = 0,
    UpperRight = 1,
    LowerLeft = 2,
    LowerRight = 3,
};
enum class GridAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};
enum class GridConstraint : int32_t
{
    Flexible = 0,
    FixedColumns = 1,
    FixedRows = 2,
};

class GridLayoutGroup : public UILayoutGroup
{
public:
    int32_t startCorner; // a GridCorner
    int32_t startAxis; // a GridAxis
    E::Vector2 cellSize;
    E::Vector2 spacing;
    int32_t constraint; // a GridConstraint
    int32_t constraintCount;

    void ctor();

    int32_t get_startCorner() { return startCorner; }
    void set_startCorner(int32_t value);
    int32_t get_startAxis() { return startAxis; }
    void set_startAxis(int32_t value);
    E::Vector2 get_cellSize() { return cellSize; }
    void set_cellSize(E::Vector2 value);
    E::Vector2 get_spacing() { return spacing; }
    void set_spacing(E::Vector2 value);
    int32_t get_constraint() { return constraint; }
    void set_constraint(int32_t value);
    int32_t get_constraintCount() { return constraintCount; }
    // Stores at least 1.
    void set_constraintCount(int32_t value);

    // The column totals (after collecting the children), then the row totals.
    void ComputeHorizontalInput() override;
    void ComputeVerticalInput() override;
    void ApplyHorizontalLayout() override { PlaceCells(0); }
    void ApplyVerticalLayout() override { PlaceCells(1); }
    // Axis 0 sizes the cells; axis 1, with both sizes known, places them.
    void PlaceCells(int32_t axis);
};

void RegisterLayoutGroupClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
