/*
 * Two flags, loaded and action in progress, gate taps. Loading, failing and finishing change a
 * flag before the delegate hears of it; a tap asks the delegate first and marks the action only on
 * consent.
 */
#include "Platform/AdKit/ADBannerView.h"

ViewSize ADBannerView::SizeThatFits(const ViewSize& size) const
{
    if (m_AdType == kMediumRectangle)
        return {300.0F, 250.0F};
    // Only strictly wider counts as landscape: 480 x 320 gives height 32, a square space 50.
    return {size.width, size.width > size.height ? 32.0F : 50.0F};
}

void ADBannerView::LoadAd()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewDidLoadAd(this);
}

void ADBannerView::FailToLoad(const PlatformError& error)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewDidFailToReceiveAd(this, error);
}

bool ADBannerView::Tap(bool willLeaveApplication)
{
    if (!m_Loaded || m_ActionInProgress)
        return false;
    if (m_Delegate != nullptr && !m_Delegate->BannerViewActionShouldBegin(this, willLeaveApplication))
        return false;
    m_ActionInProgress = true;
    return true;
}

void ADBannerView::FinishAction()
{
    if (!m_ActionInProgress)
        return;
    m_ActionInProgress = false;
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewActionDidFinish(this);
}
