#include "Platform/UIKit/UIView.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace
{
bool AllFinite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
}

// A subview's side as it is set: never below 0 nor past the float range.
// The sides are worked out in double: the growth of two float sides may pass
// the float range, and a subview's side with it.
float SubviewSide(double side)
{
    return static_cast<float>(std::clamp(side, 0.0, static_cast<double>(FLT_MAX)));
}
} // namespace

UIView::~UIView()
{
    RemoveFromSuperview();
    for (UIView* subview : m_Subviews)
        subview->m_Superview = nullptr;
}

// Places and sizes that are no finite number (a damaged setting, a division
// by zero) are refused whole, with an error: a view keeps a place it can be
// drawn at, and its flexible subviews keep theirs.
void UIView::SetFrame(float originX, float originY, float width, float height)
{
    if (!AllFinite({originX, originY, width, height}))
    {
        std::fprintf(stderr, "A view's frame was not set: %g %g %g %g is no finite frame\n", originX, originY, width, height);
        return;
    }
    m_Origin = {originX, originY};
    SetBoundsSize(width, height);
}

void UIView::SetBoundsSize(float width, float height)
{
    if (!AllFinite({width, height}))
    {
        std::fprintf(stderr, "A view's bounds were not resized: %g x %g is no finite size\n", width, height);
        return;
    }
    const double grownWidth = static_cast<double>(width) - m_Width;
    const double grownHeight = static_cast<double>(height) - m_Height;
    m_Width = width;
    m_Height = height;
    if (!m_AutoresizesSubviews || (grownWidth == 0.0 && grownHeight == 0.0))
        return;
    for (UIView* subview : m_Subviews)
    {
        const int mask = subview->m_AutoresizingMask;
        const double subviewWidth = subview->m_Width + ((mask & kViewAutoresizingFlexibleWidth) != 0 ? grownWidth : 0.0);
        const double subviewHeight = subview->m_Height + ((mask & kViewAutoresizingFlexibleHeight) != 0 ? grownHeight : 0.0);
        if (subviewWidth != subview->m_Width || subviewHeight != subview->m_Height)
            subview->SetBoundsSize(SubviewSide(subviewWidth), SubviewSide(subviewHeight));
    }
}

void UIView::SetCenter(const ViewPoint& center)
{
    const float x = center.x - m_Width * 0.5F;
    const float y = center.y - m_Height * 0.5F;
    if (!AllFinite({x, y}))
    {
        std::fprintf(stderr, "A view was not moved: its centre %g %g gives no finite place\n", center.x, center.y);
        return;
    }
    m_Origin = {x, y};
}

bool UIView::IsDescendantOf(const UIView* view) const
{
    for (const UIView* v = this; v != nullptr; v = v->m_Superview)
        if (v == view)
            return true;
    return false;
}

bool UIView::AddSubview(UIView* view)
{
    if (view == nullptr || IsDescendantOf(view))
        return false;
    if (view->m_Superview != nullptr)
        view->m_Superview->DetachSubview(view);
    m_Subviews.push_back(view);
    view->m_Superview = this;
    return true;
}

void UIView::RemoveFromSuperview()
{
    if (m_Superview != nullptr)
        m_Superview->DetachSubview(this);
}

void UIView::BringSubviewToFront(UIView* view)
{
    const auto found = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (found == m_Subviews.end())
        return;
    m_Subviews.erase(found);
    m_Subviews.push_back(view);
}

ViewSize UIView::SizeThatFits(const ViewSize&) const
{
    return {m_Width, m_Height};
}

void UIView::DetachSubview(UIView* view)
{
    m_Subviews.erase(std::remove(m_Subviews.begin(), m_Subviews.end(), view), m_Subviews.end());
    view->m_Superview = nullptr;
}
