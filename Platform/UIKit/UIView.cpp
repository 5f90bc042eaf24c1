#include "Platform/UIKit/UIView.h"
#include <algorithm>

UIView::~UIView()
{
    RemoveFromSuperview();
    for (UIView* subview : m_Subviews)
        subview->m_Superview = nullptr;
}

void UIView::SetFrame(float originX, float originY, float width, float height)
{
    m_Origin = {originX, originY};
    SetBoundsSize(width, height);
}

void UIView::SetBoundsSize(float width, float height)
{
    const float grownWidth = width - m_Width;
    const float grownHeight = height - m_Height;
    m_Width = width;
    m_Height = height;
    if (!m_AutoresizesSubviews || (grownWidth == 0.0F && grownHeight == 0.0F))
        return;
    for (UIView* subview : m_Subviews)
    {
        const int mask = subview->m_AutoresizingMask;
        const float subviewWidth = subview->m_Width + ((mask & kViewAutoresizingFlexibleWidth) != 0 ? grownWidth : 0.0F);
        const float subviewHeight = subview->m_Height + ((mask & kViewAutoresizingFlexibleHeight) != 0 ? grownHeight : 0.0F);
        if (subviewWidth != subview->m_Width || subviewHeight != subview->m_Height)
            subview->SetBoundsSize(std::max(subviewWidth, 0.0F), std::max(subviewHeight, 0.0F));
    }
}

void UIView::SetCenter(const ViewPoint& center)
{
    m_Origin = {center.x - m_Width * 0.5F, center.y - m_Height * 0.5F};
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
