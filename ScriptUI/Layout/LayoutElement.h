#pragma once
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptUI/Events/UIComponentBase.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"

// The small layout components beside the groups. LayoutElement ("Layout/
// Layout Element") overrides the sizes its object reports to its parent's
// layout at priority 1, or takes the object out of that layout;
// ContentSizeFitter ("Layout/Content Size Fitter") sizes its own rect to the
// minimum or preferred size its object's sources report; AspectRatioFitter
// ("Layout/Aspect Ratio Fitter") keeps its rect at an aspect ratio, at once
// rather than through the rebuilder.
namespace ScriptUI
{
namespace E = OrvelEngine;
using Durnex::Ref;

class LayoutElement : public UIComponentBase, public ILayoutSizeSource, public ILayoutExclusion
{
public:
    bool ignoreLayout;
    // -1: no value (the queries take the other sources' values).
    float minWidth;
    float minHeight;
    float preferredWidth;
    float preferredHeight;
    float flexibleWidth;
    float flexibleHeight;

    void ctor();

    bool get_ignoreLayout() { return ignoreLayout; }
    void set_ignoreLayout(bool value);
    float get_minWidth() { return minWidth; }
    void set_minWidth(float value);
    float get_minHeight() { return minHeight; }
    void set_minHeight(float value);
    float get_preferredWidth() { return preferredWidth; }
    void set_preferredWidth(float value);
    float get_preferredHeight() { return preferredHeight; }
    void set_preferredHeight(float value);
    float get_flexibleWidth() { return flexibleWidth; }
    void set_flexibleWidth(float value);
    float get_flexibleHeight() { return flexibleHeight; }
    void set_flexibleHeight(float value);

    void ComputeHorizontalInput() override {}
    void ComputeVerticalInput() override {}
    float GetMinWidth() override { return minWidth; }
    float GetPreferredWidth() override { return preferredWidth; }
    float GetFlexibleWidth() override { return flexibleWidth; }
    float GetMinHeight() override { return minHeight; }
    float GetPreferredHeight() override { return preferredHeight; }
    float GetFlexibleHeight() override { return flexibleHeight; }
    int32_t GetLayoutPriority() override { return 1; }
    bool GetIgnoreLayout() override { return ignoreLayout; }

    // Marks the layout of its rect while the element is live.
    void MarkLayoutDirty();

    void OnEnable() override;
    // Marks the rect whatever the element's state: a switched-off element
    // no longer overrides, so its parent lays out again.
    void OnDisable() override;
    void OnTransformParentChanged() override { MarkLayoutDirty(); }
    void OnBeforeTransformParentChanged() override { MarkLayoutDirty(); }
    void OnDidApplyAnimationProperties() override { MarkLayoutDirty(); }

private:
    void SetSize(float& stored, float value);
};

enum class SizeFitMode : int32_t
{
    Free = 0,
    Minimum = 1,
    Preferred = 2,
};

class ContentSizeFitter : public UIComponentBase, public ILayoutSelfDriver
{
public:
    int32_t horizontalFit; // a SizeFitMode
    int32_t verticalFit;
    Ref<E::RectTransform> m_Rect;
    E::DrivenTransformTracker m_Tracker;

    void ctor();

    int32_t get_horizontalFit() { return horizontalFit; }
    void set_horizontalFit(int32_t value);
    int32_t get_verticalFit() { return verticalFit; }
    void set_verticalFit(int32_t value);

    // The object's rect, looked up again when the cached one is missing or destroyed.
    Ref<E::RectTransform> GetRect();
    void ApplyHorizontalLayout() override;
    void ApplyVerticalLayout() override;
    // Sizes the rect on the axis to its own sources' minimum or preferred size.
    void FitAxis(int32_t axis);
    void MarkLayoutDirty();

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { MarkLayoutDirty(); }
};

enum class AspectFitMode : int32_t
{
    None = 0,
    WidthDrivesHeight = 1,
    HeightDrivesWidth = 2,
    FitInParent = 3,
    EnvelopeParent = 4,
};

class AspectRatioFitter : public UIComponentBase, public ILayoutSelfDriver
{
public:
    int32_t aspectMode; // an AspectFitMode
    float aspectRatio;
    Ref<E::RectTransform> m_Rect;
    E::DrivenTransformTracker m_Tracker;

    void ctor();

    int32_t get_aspectMode() { return aspectMode; }
    void set_aspectMode(int32_t value);
    float get_aspectRatio() { return aspectRatio; }
    void set_aspectRatio(float value);

    Ref<E::RectTransform> GetRect();
    // Applied by UpdateRect, not by the rebuilder.
    void ApplyHorizontalLayout() override {}
    void ApplyVerticalLayout() override {}
    // The mode's rule on the rect, when the fitter is live.
    void UpdateRect();
    // The parent rect's size; (0, 0) when the parent is no live rect transform.
    E::Vector2 ParentSize();
    // The size delta that gives the rect `size` on the axis under its anchors.
    float SizeDeltaFor(float size, int32_t axis);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { UpdateRect(); }
};

void RegisterLayoutElementClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
