#pragma once
#include <vector>
#include "Platform/UIKit/AffineTransform.h"

// A point in a view's or the window's coordinate space: points, y downward.
struct ViewPoint
{
    float x = 0.0F;
    float y = 0.0F;
};

struct ViewSize
{
    float width = 0.0F;
    float height = 0.0F;
};

// Red, green, blue, alpha in 0-1; a view's default background is clear.
struct ViewColor
{
    float red = 0.0F;
    float green = 0.0F;
    float blue = 0.0F;
    float alpha = 0.0F;
};

// The autoresizing mask bits: how a view follows its superview's bounds.
enum ViewAutoresizing
{
    kViewAutoresizingNone = 0,
    kViewAutoresizingFlexibleWidth = 2,
    kViewAutoresizingFlexibleHeight = 16,
};

// A platform view: where it sits in its superview (the window for the
// top-level ones), the size of its bounds in points, its transform, and its
// place in the view tree. Views are compared by identity. The tree does not
// own views: whoever made a view keeps it, and a view destroyed while in the
// tree leaves it (its superview forgets it, its subviews lose their
// superview). Main thread only.
class UIView
{
public:
    UIView() = default;
    UIView(float originX, float originY, float width, float height)
        : m_Origin{originX, originY}, m_Width(width), m_Height(height)
    {
    }
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    const ViewPoint& OriginInWindow() const { return m_Origin; }
    float BoundsWidth() const { return m_Width; }
    float BoundsHeight() const { return m_Height; }
    void SetFrame(float originX, float originY, float width, float height);

    // The transform the view is drawn with (rotations into a fixed
    // orientation) and the bounds it is laid out in.
    const AffineTransform& Transform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }
    // Subviews that resize with the view follow the change (see
    // SetAutoresizesSubviews).
    void SetBoundsSize(float width, float height);

    // The middle of the frame; moving it keeps the size.
    ViewPoint Center() const { return {m_Origin.x + m_Width * 0.5F, m_Origin.y + m_Height * 0.5F}; }
    void SetCenter(const ViewPoint& center);

    // A window point in this view's coordinates.
    ViewPoint ConvertFromWindow(const ViewPoint& point) const { return {point.x - m_Origin.x, point.y - m_Origin.y}; }

    // The view tree. Adding a view that has a superview moves it; adding a
    // view to itself or to one of its own subviews is refused (false).
    bool AddSubview(UIView* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(UIView* view);
    UIView* Superview() const { return m_Superview; }
    // Back to front.
    const std::vector<UIView*>& Subviews() const { return m_Subviews; }
    bool IsDescendantOf(const UIView* view) const;

    // Lays out the view's own content; the platform calls it after the
    // bounds changed. Nothing by default.
    virtual void LayoutSubviews() {}
    // The size the view would like within `size`: its current size unless
    // the view knows better.
    virtual ViewSize SizeThatFits(const ViewSize& size) const;

    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    const ViewColor& BackgroundColor() const { return m_Background; }
    void SetBackgroundColor(const ViewColor& color) { m_Background = color; }
    int AutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(int mask) { m_AutoresizingMask = mask; }
    bool AutoresizesSubviews() const { return m_AutoresizesSubviews; }
    void SetAutoresizesSubviews(bool resize) { m_AutoresizesSubviews = resize; }
    float ContentScaleFactor() const { return m_ContentScale; }
    virtual void SetContentScaleFactor(float scale) { m_ContentScale = scale; }

private:
    void DetachSubview(UIView* view);

    ViewPoint m_Origin;
    float m_Width = 0.0F;
    float m_Height = 0.0F;
    AffineTransform m_Transform;
    UIView* m_Superview = nullptr;
    std::vector<UIView*> m_Subviews;
    ViewColor m_Background;
    bool m_Hidden = false;
    int m_AutoresizingMask = kViewAutoresizingNone;
    bool m_AutoresizesSubviews = true;
    float m_ContentScale = 1.0F;
};
