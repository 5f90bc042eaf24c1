#pragma once
#include "Platform/Foundation/PlatformError.h"
#include "Platform/UIKit/UIView.h"

class ADBannerView;

class ADBannerViewDelegate
{
public:
    virtual ~ADBannerViewDelegate() = default;
    // True lets the action run; `willLeaveApplication` when it opens
    // another application.
    virtual bool BannerViewActionShouldBegin(ADBannerView* banner, bool willLeaveApplication) = 0;
    virtual void BannerViewActionDidFinish(ADBannerView* banner) = 0;
    virtual void BannerViewDidLoadAd(ADBannerView* banner) = 0;
    virtual void BannerViewDidFailToReceiveAd(ADBannerView* banner, const PlatformError& error) = 0;
};

// A banner view that shows no ads. Its ad type (0 banner, 1 medium
// rectangle) decides the size it fits to: a banner spans the width it is
// given and is 50 points high (32 in a space wider than high: landscape),
// a medium rectangle is 300 x 250. Tests load, fail and act on it.
class ADBannerView : public UIView
{
public:
    enum AdType
    {
        kBanner = 0,
        kMediumRectangle = 1,
    };

    explicit ADBannerView(int adType = kBanner) : m_AdType(adType) {}
    // Whether the platform makes typed banners (it does here).
    static bool OffersAdTypes() { return true; }

    int AdType() const { return m_AdType; }
    void SetDelegate(ADBannerViewDelegate* delegate) { m_Delegate = delegate; }
    ADBannerViewDelegate* Delegate() const { return m_Delegate; }
    ViewSize SizeThatFits(const ViewSize& size) const override;

    bool IsBannerLoaded() const { return m_Loaded; }
    bool IsActionInProgress() const { return m_ActionInProgress; }

    // Test side: an ad arrives, or none could be had; the user taps the ad
    // (an action that stays in the application or leaves it), and the
    // action ends. A tap the delegate refuses starts nothing.
    void LoadAd();
    void FailToLoad(const PlatformError& error);
    bool Tap(bool willLeaveApplication);
    void FinishAction();

private:
    int m_AdType;
    ADBannerViewDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    bool m_ActionInProgress = false;
};
