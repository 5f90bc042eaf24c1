// The shell's banner and interstitial ads: where the banner sits for its
// layout code, what the platform's ad events do to the game, and the
// interstitial's pause while it covers the main view.
#include "Classes/Orvel/Ads.h"
#include <cstdio>
#include <string>
#include "Classes/Orvel/MotionSensors.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/MainViewNotifications.h"
#include "Classes/UI/OrientationTransforms.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/OrvelViewController.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/UIKit/ShellServices.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
constexpr int32_t kManualLayout = -1;
// Shared by all interstitials. Show sets 1, the main view's disappearance turns 1 into 2, and its
// return turns 2 into 0. With several ads observing the view, the first handler to run makes the
// change and the rest find nothing to do.
int32_t s_InterstitialState = 0;

// One field of the layout code along one axis.
double Place(int32_t field, double parent, double banner, double user)
{
    switch (field)
    {
    // The result is the banner's centre, not its edge. For a parent of 480 and a banner of 50,
    // field 0 gives 25, field 1 gives 455 and field 2 gives 240.
    case 0: return banner / 2.0;
    case 1: return parent - banner / 2.0;
    case 2: return parent / 2.0;
    default: return user;
    }
}

void UpdateOrientationFromRootController()
{
    // The root controller is looked up at the time of the call because it can be replaced; with no
    // shared controller nothing happens.
    if (OrvelAppController* controller = OrvelAppController::Shared())
        controller->UpdateOrientationFromController(controller->RootViewController());
}
} // namespace

std::string LocalizedErrorDescription(const PlatformError& error)
{
    if (error.localizedDescription)
        return *error.localizedDescription;
    // Domain "net" with code 3 reads "The operation couldn't be completed. (net error 3.)".
    return "The operation couldn't be completed. (" + error.domain + " error " + std::to_string(error.code) + ".)";
}

// --- banner

OrvelADBanner::OrvelADBanner(UIView* parent, int32_t layout, int adType)
{
    // Where the platform does not offer ad types, the requested type is dropped for the plain
    // banner, and the layout then follows the plain banner's rules.
    m_View = std::make_unique<ADBannerView>(ADBannerView::OffersAdTypes() ? adType : ADBannerView::kBanner);
    m_View->SetContentScaleFactor(static_cast<float>(UIScreen::MainScreen()->Scale()));
    if (parent != nullptr)
        m_View->SetFrame(0.0F, 0.0F, parent->BoundsWidth(), parent->BoundsHeight());
    m_View->SetAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    m_View->SetDelegate(this);
    m_BannerLayout = layout;
    m_ShowingBanner = false;
    if (parent != nullptr)
        parent->AddSubview(m_View.get());
    OrientBannerImpl(StatusBarOrientation());
    LayoutBannerImpl();
    NotificationCenter& center = NotificationCenter::Default();
    // The handlers capture this object, so the destructor has to remove both observers. Rotations
    // of views other than the main one are ignored.
    m_WillRotateObserver = center.AddObserver(kOrvelViewWillRotate, [this](const PostedNotification& notification) {
        if (notification.object == OrvelGetMainView())
            OrientationWillChange();
    });
    m_DidRotateObserver = center.AddObserver(kOrvelViewDidRotate, [this](const PostedNotification& notification) {
        if (notification.object == OrvelGetMainView())
            OrientationDidChange();
    });
    EngineSetViewTouchMode(m_View.get(), 1);
}

OrvelADBanner::~OrvelADBanner()
{
    // Everything that could still reach this object or its view is detached here, before the
    // members are destroyed after the body.
    NotificationCenter::Default().RemoveObserver(m_WillRotateObserver);
    NotificationCenter::Default().RemoveObserver(m_DidRotateObserver);
    EngineForgetView(m_View.get());
    m_View->SetDelegate(nullptr);
    m_View->RemoveFromSuperview();
}

double OrvelADBanner::LayoutXImpl(double parentWidth, double bannerWidth) const
{
    // This test comes before the manual one, so under manual layout a plain banner ignores the
    // user's x but still takes the user's y.
    if (!IsMediumRectangle())
        return parentWidth / 2.0;
    if (m_BannerLayout == kManualLayout)
        return m_UserLayoutCenterX;
    // Code 9 is binary 1001: the horizontal field is 2 (centre) and the vertical field is 1
    // (bottom).
    return Place((m_BannerLayout >> 2) & 3, parentWidth, bannerWidth, m_UserLayoutCenterX);
}

// Hiding is done by position. With a parent of 480 and a banner of 50 the centre is 530, which
// puts the top edge at 505, 25 past the bottom.
double OrvelADBanner::LayoutYImpl(double parentHeight, double bannerHeight) const
{
    // Not showing: below the bottom edge, whatever the code.
    if (!m_ShowingBanner)
        return parentHeight + bannerHeight;
    // Manual layout needs its own test: the low bits of -1 read as field 3, which the mask for
    // plain banners would cut to 1, placing the banner at the bottom instead of at the user's y.
    if (m_BannerLayout == kManualLayout)
        return m_UserLayoutCenterY;
    const int32_t vertical = m_BannerLayout & 3;
    // For a plain banner the mask turns 2 into 0 (top) and 3 into 1 (bottom).
    return Place(IsMediumRectangle() ? vertical : vertical & 1, parentHeight, bannerHeight, m_UserLayoutCenterY);
}

void OrvelADBanner::LayoutBannerImpl()
{
    // Without a parent there is nothing to measure against. The callers have already stored their
    // values, so the next layout with a parent uses them.
    UIView* parent = m_View->Superview();
    if (parent == nullptr)
        return;
    // The banner is placed at the size it takes for this parent.
    const ViewSize size = m_View->SizeThatFits({parent->BoundsWidth(), parent->BoundsHeight()});
    const float x = static_cast<float>(LayoutXImpl(parent->BoundsWidth(), size.width));
    const float y = static_cast<float>(LayoutYImpl(parent->BoundsHeight(), size.height));
    m_View->SetBoundsSize(size.width, size.height);
    m_View->SetCenter({x, y});
    parent->LayoutSubviews();
}

void OrvelADBanner::LayoutBanner(int32_t layout)
{
    m_BannerLayout = layout;
    LayoutBannerImpl();
}

void OrvelADBanner::PositionForUserLayout(double x, double y)
{
    // The centre is kept under any layout code, but it moves the banner only where the code
    // selects the user's position.
    m_UserLayoutCenterX = x;
    m_UserLayoutCenterY = y;
    LayoutBannerImpl();
}

void OrvelADBanner::ShowBanner(bool show)
{
    // The hidden flag serves only rotation, so it is cleared even when show is false; the layout
    // then moves the banner off the bottom edge.
    m_View->SetHidden(false);
    m_ShowingBanner = show;
    LayoutBannerImpl();
}

void OrvelADBanner::OrientationWillChange()
{
    // m_ShowingBanner is left alone so that the end of the rotation knows whether to reveal the
    // view.
    m_View->SetHidden(true);
}

void OrvelADBanner::OrientationDidChange()
{
    // A banner that was not showing stays hidden until ShowBanner clears the flag. The layout is
    // redone either way, since the parent's bounds may have changed.
    if (m_ShowingBanner)
        m_View->SetHidden(false);
    OrientBannerImpl(InterfaceOrientationFromEngine(OrvelCurrentOrientation()));
    LayoutBannerImpl();
}

bool OrvelADBanner::BannerViewActionShouldBegin(ADBannerView*, bool willLeaveApplication)
{
    // When the action leaves the application, no pause is requested here.
    if (!willLeaveApplication)
        EngineSetPaused(1);
    return true;
}

void OrvelADBanner::BannerViewActionDidFinish(ADBannerView*)
{
    // The orientation is brought up to date and the game resumed before the click is reported.
    UpdateOrientationFromRootController();
    EngineSetPaused(0);
    EngineAdBannerClicked(this);
}

void OrvelADBanner::BannerViewDidLoadAd(ADBannerView*)
{
    // Only reports the load. After an earlier failure it takes ShowBanner(true) to bring the
    // banner back.
    EngineAdBannerLoaded(this);
}

void OrvelADBanner::BannerViewDidFailToReceiveAd(ADBannerView*, const PlatformError& error)
{
    std::printf("ADBannerView error: %s\n", LocalizedErrorDescription(error).c_str());
    std::fflush(stdout);
    m_ShowingBanner = false;
    LayoutBannerImpl();
}

// --- interstitial

OrvelInterstitialAd::OrvelInterstitialAd(UIViewController* controller, bool autoReload)
    : m_AutoReload(autoReload)
{
    // A null controller leaves the reference empty, and Show then falls back to the root
    // controller.
    if (controller != nullptr)
        m_PresentController = controller->WeakReference();
    MainViewObserverHandlers handlers;
    handlers.viewDidDisappear = [this](const PostedNotification& notification) { ViewDidDisappear(notification); };
    handlers.viewWillAppear = [this](const PostedNotification& notification) { ViewWillAppear(notification); };
    RegisterMainViewObserver(this, handlers);
    m_View = std::make_unique<ADInterstitialAd>();
    m_View->SetDelegate(this);
}

OrvelInterstitialAd::~OrvelInterstitialAd()
{
    // The registered handlers capture this object, so they go first.
    UnregisterMainViewObserver(this);
    if (m_View != nullptr)
        m_View->SetDelegate(nullptr);
    m_View.reset();
}

int32_t OrvelInterstitialAd::PresentationState()
{
    return s_InterstitialState;
}

void OrvelInterstitialAd::Show()
{
    // Set before presenting, because the main view's disappearance counts as the ad's doing only
    // while the state is 1.
    s_InterstitialState = 1;
    UIViewController* controller = nullptr;
    if (const std::shared_ptr<UIViewController* const> alive = m_PresentController.lock())
        controller = *alive;
    else if (OrvelAppController* application = OrvelAppController::Shared())
        controller = application->RootViewController();
    if (m_View != nullptr)
        m_View->PresentFromViewController(controller);
}

void OrvelInterstitialAd::ViewDidDisappear(const PostedNotification&)
{
    // In state 0 the view went away for some other reason, and the game is not paused on its
    // account.
    if (s_InterstitialState != 1)
        return;
    EngineSetPaused(1);
    s_InterstitialState = 2;
}

void OrvelInterstitialAd::ViewWillAppear(const PostedNotification&)
{
    if (s_InterstitialState != 2)
        return;
    EngineSetPaused(0);
    s_InterstitialState = 0;
}

void OrvelInterstitialAd::UnloadAD()
{
    if (m_View == nullptr)
        return;
    // Cleared first so that the ad cannot call back while it is being destroyed.
    m_View->SetDelegate(nullptr);
    // The platform releases the ad once it is off screen; here it goes now.
    m_View.reset();
}

void OrvelInterstitialAd::ReloadAD()
{
    // Does nothing when the ad is already unloaded, so a reload also works after UnloadAD.
    UnloadAD();
    m_View = std::make_unique<ADInterstitialAd>();
    m_View->SetDelegate(this);
}

bool OrvelInterstitialAd::InterstitialAdActionShouldBegin(ADInterstitialAd*, bool)
{
    return true;
}

void OrvelInterstitialAd::InterstitialAdDidFail(ADInterstitialAd*, const PlatformError& error)
{
    std::printf("ADInterstitialAd error: %s\n", LocalizedErrorDescription(error).c_str());
    std::fflush(stdout);
    ReloadAD();
}

void OrvelInterstitialAd::AfterAd()
{
    // Ads that finish and ads that unload both come through here. Without auto-reload m_View is
    // null afterwards, until ReloadAD is called.
    UpdateOrientationFromRootController();
    if (m_AutoReload)
        ReloadAD();
    else
        UnloadAD();
}

void OrvelInterstitialAd::InterstitialAdDidUnload(ADInterstitialAd*)
{
    AfterAd();
}

void OrvelInterstitialAd::InterstitialAdActionDidFinish(ADInterstitialAd*)
{
    AfterAd();
}

void OrvelInterstitialAd::InterstitialAdDidLoad(ADInterstitialAd*)
{
    // Loading does not present the ad; that waits for a call to Show.
    EngineInterstitialAdLoaded(this);
}
