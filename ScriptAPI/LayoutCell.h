#pragma once
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/ObjectStack.h"
#include "ScriptAPI/Rect.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.LayoutCell: one size request of the automatic layout. Controls
// add cells to the open group during the layout event; the four sweeps
// (measure widths, place horizontally, measure heights, place vertically)
// fill placedRect, which later events of the frame read back. A maximum of
// 0 means "still open" to the enclosing group's measurement.
class LayoutCell : public System::Object
{
public:
    float minimumWidth, maximumWidth, minimumHeight, maximumHeight;
    Rect placedRect;
    int32_t widthStretch, heightStretch;
    Ref<GUIStyle> cellStyle;
    // Indentation of the debug text only.
    static int32_t s_Indent;

    // A null style becomes the empty style.
    void ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style);
    // The style must not be null; the rules are taken after it.
    void ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
              Ref<LayoutRuleArray> rules);

    virtual Ref<RectOffset> get_outerMargin();
    virtual void MeasureWidth() {}
    virtual void MeasureHeight() {}
    virtual void PlaceHorizontally(float x, float width);
    virtual void PlaceVertically(float y, float height);
    virtual void TakeStyle(Ref<GUIStyle> style);
    virtual void TakeRules(Ref<LayoutRuleArray> rules);
    Ref<System::String> ToString() override { return Durnex::NewString(Describe().c_str()); }
    virtual std::string Describe();

    Ref<GUIStyle> get_cellStyle() { return cellStyle; }
    // Stores the style and takes its stretch (and, for groups, its margin).
    void set_cellStyle(Ref<GUIStyle> style);
};

// OrvelEngine.LayoutCellGroup: a cell holding cells, stacked top to bottom
// (a column) or left to right (a row). The children's outer margins collapse
// between neighbours; an unstyled group passes its children's outermost
// margins on as its own.
class LayoutCellGroup : public LayoutCell
{
public:
    Ref<System::Collections::Generic::List<Ref<LayoutCell>>> cells;
    bool stacksVertically;
    bool originAtZero;
    float gap;
    bool isWindowTop;
    int32_t windowNumber;
    int32_t nextCell;
    int32_t stretchCountX, stretchCountY;
    bool hasHeightRule, hasWidthRule;
    float innerMinWidth, innerMaxWidth, innerMinHeight, innerMaxHeight;
    Ref<RectOffset> ownMargin;

    void ctor();
    // Back to what the constructor leaves, keeping the cell list (emptied)
    // and the margin object: a root taken up again at a layout event is
    // then the new group that event starts with.
    void ResetAsNew();

    Ref<RectOffset> get_outerMargin() override { return ownMargin; }
    void MeasureWidth() override;
    void MeasureHeight() override;
    void PlaceHorizontally(float x, float width) override;
    void PlaceVertically(float y, float height) override;
    void TakeStyle(Ref<GUIStyle> style) override;
    void TakeRules(Ref<LayoutRuleArray> rules) override;
    std::string Describe() override;

    // A null cell raises the null-reference error.
    void AddCell(Ref<LayoutCell> cell);
    // The next cell in the order they were added; past the last one the
    // argument exception names the index, the count and the event.
    Ref<LayoutCell> NextCell();
    void RewindCells() { nextCell = 0; }
};

// OrvelEngine.LayoutWrapCell: a cell sized by its content in its style; its
// height is measured at the width it was placed at (word-wrapped text).
class LayoutWrapCell : public LayoutCell
{
public:
    Ref<GUIContent> content;
    float forcedMinimumHeight, forcedMaximumHeight;

    void ctor(Ref<GUIStyle> style, Ref<GUIContent> content, Ref<LayoutRuleArray> rules);
    void MeasureWidth() override;
    void MeasureHeight() override;
};

// OrvelEngine.LayoutScrollGroup: the column of an automatic-layout scroll
// area. It measures its content without limits, offers its parent a small
// minimum so that it can shrink, decides during placement whether the
// content needs a bar, and hands the content's size to the scroll view.
class LayoutScrollGroup : public LayoutCellGroup
{
public:
    // Smallest size an area offers when its content needs more.
    static constexpr float kShrunkMinimum = 32.0F;

    float contentMinWidth, contentMaxWidth, contentMinHeight, contentMaxHeight;
    float viewWidth, viewHeight;
    bool scrollsHorizontally, scrollsVertically;
    bool showsHorizontalBar, showsVerticalBar;
    Ref<GUIStyle> horizontalBarStyle, verticalBarStyle;

    void ctor();
    void MeasureWidth() override;
    void PlaceHorizontally(float x, float width) override;
    void MeasureHeight() override;
    void PlaceVertically(float y, float height) override;

private:
    // Room a bar takes: its fixed size and its margin toward the content.
    float VerticalBarRoom();
    float HorizontalBarRoom();
};

// OrvelEngine.LayoutState: the layout of one script instance or window: the
// group receiving new cells, the stack of open groups (the root at the
// bottom) and the group of fixed-position areas opened in it.
class LayoutState : public System::Object
{
public:
    Ref<LayoutCellGroup> topGroup;
    Ref<ObjectStack> openGroups;
    Ref<LayoutCellGroup> freeGroups;

    void ctor();
};

void RegisterLayoutCellClasses(Durnex::Image* image);
void RegisterLayoutScrollGroupClass(Durnex::Image* image);
} // namespace OrvelEngine
