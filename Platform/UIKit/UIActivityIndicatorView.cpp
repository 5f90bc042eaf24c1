/*
 * Shows and hides a spinner: each start or stop changes the animating flag and visibility
 * together, and construction begins hidden and stopped.
 */
#include "Platform/UIKit/UIActivityIndicatorView.h"

namespace
{
float SideForStyle(int style)
{
    return style == 0 ? 37.0F : 20.0F;
}
} // namespace

UIActivityIndicatorView::UIActivityIndicatorView(int style)
    : UIView(0.0F, 0.0F, SideForStyle(style), SideForStyle(style)), m_Style(style)
{
    SetHidden(true);
}

void UIActivityIndicatorView::StartAnimating()
{
    m_Animating = true;
    SetHidden(false);
}

void UIActivityIndicatorView::StopAnimating()
{
    m_Animating = false;
    SetHidden(true);
}
