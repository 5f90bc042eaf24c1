#pragma once
#include <cstdint>
#include <memory>
#include "Platform/AdKit/ADBannerView.h"
#include "Platform/AdKit/ADInterstitialAd.h"
#include "Platform/Foundation/NotificationCenter.h"

class UIViewController;

// The shell's ads over the platform's ad framework: a banner laid out over
// a view by a layout code, and a full-screen interstitial. Both pause the
// game while the ad covers it; their load and click events reach scripts
// through the engine. Nothing in the system creates ads yet: they wait for
// a caller. Main thread only.

// A banner. Layout code -1 places it at the user centre; any other code
// holds a vertical field in bits 0-1 and a horizontal one in bits 2-3
// (0 top/left, 1 bottom/right, 2 centre, 3 user centre). A medium rectangle
// uses both fields; any other ad only bit 0 of the vertical one (top or
// bottom) and is always centred horizontally. Until shown, and after a
// failed load, the banner waits below the parent's bottom edge.
class OrvelADBanner : public ADBannerViewDelegate
{
public:
    OrvelADBanner(UIView* parent, int32_t layout, int adType = ADBannerView::kBanner);
    ~OrvelADBanner() override;
    OrvelADBanner(const OrvelADBanner&) = delete;
    OrvelADBanner& operator=(const OrvelADBanner&) = delete;

    void LayoutBanner(int32_t layout);
    void PositionForUserLayout(double x, double y);
    void ShowBanner(bool show);
    bool AdVisible() const { return m_ShowingBanner; }
    ADBannerView* View() const { return m_View.get(); }

    // Around the main view's rotation: hidden while it turns.
    void OrientationWillChange();
    void OrientationDidChange();

    bool BannerViewActionShouldBegin(ADBannerView* banner, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(ADBannerView* banner) override;
    void BannerViewDidLoadAd(ADBannerView* banner) override;
    void BannerViewDidFailToReceiveAd(ADBannerView* banner, const PlatformError& error) override;

private:
    double LayoutXImpl(double parentWidth, double bannerWidth) const;
    double LayoutYImpl(double parentHeight, double bannerHeight) const;
    void LayoutBannerImpl();
    void OrientBannerImpl(int32_t) {}
    bool IsMediumRectangle() const { return m_View->AdType() == ADBannerView::kMediumRectangle; }

    std::unique_ptr<ADBannerView> m_View;
    double m_UserLayoutCenterX = 0.0;
    double m_UserLayoutCenterY = 0.0;
    int32_t m_BannerLayout = 0;
    bool m_ShowingBanner = false;
    int64_t m_WillRotateObserver = 0;
    int64_t m_DidRotateObserver = 0;
};

// A full-screen ad presented from a view controller (or, once that
// controller is gone, from the application's current root controller).
// While it covers the
// game (the main view disappeared after `Show`) the game is paused; when
// the main view is about to appear again the game resumes. With auto-reload
// every ad that was shown or unloaded is replaced by a new one.
class OrvelInterstitialAd : public ADInterstitialAdDelegate
{
public:
    OrvelInterstitialAd(UIViewController* controller, bool autoReload);
    ~OrvelInterstitialAd() override;
    OrvelInterstitialAd(const OrvelInterstitialAd&) = delete;
    OrvelInterstitialAd& operator=(const OrvelInterstitialAd&) = delete;

    void Show();
    void ReloadAD();
    void UnloadAD();
    ADInterstitialAd* View() const { return m_View.get(); }

    // The main view's appearance.
    void ViewDidDisappear(const PostedNotification& notification);
    void ViewWillAppear(const PostedNotification& notification);

    bool InterstitialAdActionShouldBegin(ADInterstitialAd* ad, bool willLeaveApplication) override;
    void InterstitialAdDidFail(ADInterstitialAd* ad, const PlatformError& error) override;
    void InterstitialAdDidUnload(ADInterstitialAd* ad) override;
    void InterstitialAdActionDidFinish(ADInterstitialAd* ad) override;
    void InterstitialAdDidLoad(ADInterstitialAd* ad) override;

    // 0 idle, 1 presenting, 2 covering the game (process-wide).
    static int32_t PresentationState();

private:
    void AfterAd();

    std::unique_ptr<ADInterstitialAd> m_View;
    // Not owned: the root controller is replaced when the shell reorients
    // (as it does after every ad), so it is held by a reference that
    // empties when it goes.
    std::weak_ptr<UIViewController* const> m_PresentController;
    bool m_AutoReload;
};

// The description a platform error shows people: its own, else one made
// from its domain and code.
std::string LocalizedErrorDescription(const PlatformError& error);
