/*
 * Runs the life of a full-screen ad: loading permits presenting, presenting puts the ad's own
 * controller over the caller's, and closing uses up the load. Whether it shows is read from that
 * controller, while a file-wide list tracks the live instances.
 */
#include "Platform/AdKit/ADInterstitialAd.h"
#include <algorithm>
#include <vector>

namespace
{
std::vector<ADInterstitialAd*> s_Ads;
ADInterstitialAd* s_LastCreated = nullptr;
} // namespace

ADInterstitialAd::ADInterstitialAd()
{
    s_Ads.push_back(this);
    s_LastCreated = this;
}

ADInterstitialAd::~ADInterstitialAd()
{
    // The presenter must let go of the controller before this member is destroyed; the delegate is
    // not told.
    if (UIViewController* presenter = m_AdController.PresentingViewController())
        presenter->DismissPresentedViewController(false);
    s_Ads.erase(std::remove(s_Ads.begin(), s_Ads.end(), this), s_Ads.end());
    // Falls back to null, not to an older ad that is still alive.
    if (s_LastCreated == this)
        s_LastCreated = nullptr;
}

int ADInterstitialAd::LiveAds()
{
    return static_cast<int>(s_Ads.size());
}

ADInterstitialAd* ADInterstitialAd::LastCreated()
{
    return s_LastCreated;
}

bool ADInterstitialAd::PresentFromViewController(UIViewController* controller)
{
    if (!m_Loaded || IsShowing() || controller == nullptr)
        return false;
    return controller->PresentViewController(&m_AdController, true);
}

void ADInterstitialAd::Load()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidLoad(this);
}

void ADInterstitialAd::Fail(const PlatformError& error)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidFail(this, error);
}

void ADInterstitialAd::Unload()
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidUnload(this);
}

bool ADInterstitialAd::Tap(bool willLeaveApplication)
{
    if (!IsShowing())
        return false;
    return m_Delegate == nullptr || m_Delegate->InterstitialAdActionShouldBegin(this, willLeaveApplication);
}

void ADInterstitialAd::Close()
{
    UIViewController* presenter = m_AdController.PresentingViewController();
    // Already dismissed elsewhere: the ad stays loaded and the delegate hears nothing.
    if (presenter == nullptr)
        return;
    // Showing the ad again after this takes another load.
    m_Loaded = false;
    presenter->DismissPresentedViewController(true);
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdActionDidFinish(this);
}
