#pragma once
#include "Platform/UIKit/AffineTransform.h"

// A point in a view's or the window's coordinate space: points, y downward.
struct ViewPoint
{
    float x = 0.0F;
    float y = 0.0F;
};

// The little of a platform view that input handling reads: where the view
// sits in the window and the size of its bounds, in points. Views are
// compared by identity.
class UIView
{
public:
    UIView() = default;
    UIView(float originX, float originY, float width, float height)
        : m_Origin{originX, originY}, m_Width(width), m_Height(height)
    {
    }

    const ViewPoint& OriginInWindow() const { return m_Origin; }
    float BoundsWidth() const { return m_Width; }
    float BoundsHeight() const { return m_Height; }
    void SetFrame(float originX, float originY, float width, float height)
    {
        m_Origin = {originX, originY};
        m_Width = width;
        m_Height = height;
    }

    // The transform the view is drawn with (rotations into a fixed
    // orientation) and the bounds it is laid out in.
    const AffineTransform& Transform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }
    void SetBoundsSize(float width, float height)
    {
        m_Width = width;
        m_Height = height;
    }

    // A window point in this view's coordinates.
    ViewPoint ConvertFromWindow(const ViewPoint& point) const { return {point.x - m_Origin.x, point.y - m_Origin.y}; }

private:
    ViewPoint m_Origin;
    float m_Width = 0.0F;
    float m_Height = 0.0F;
    AffineTransform m_Transform;
};
