// The ad framework stand-in: banner sizes, loads, failures and actions as
// the delegate hears them, and interstitials presented over a controller.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Platform/AdKit/ADBannerView.h"
#include "Platform/AdKit/ADInterstitialAd.h"

namespace
{
// Logs each callback as text in order of arrival, so one comparison checks both which calls came
// and their sequence.
class BannerDelegate : public ADBannerViewDelegate
{
public:
    bool BannerViewActionShouldBegin(ADBannerView*, bool leave) override
    {
        // Logged before answering, so a refused tap still leaves an entry.
        calls.push_back(leave ? "shouldBegin leave" : "shouldBegin stay");
        return allow;
    }
    void BannerViewActionDidFinish(ADBannerView*) override { calls.push_back("didFinish"); }
    void BannerViewDidLoadAd(ADBannerView*) override { calls.push_back("loaded"); }
    void BannerViewDidFailToReceiveAd(ADBannerView*, const PlatformError& e) override
    {
        calls.push_back("failed " + std::to_string(e.code));
    }
    // The answer given to the next tap; the test flips it between taps.
    bool allow = true;
    std::vector<std::string> calls;
};

// Consents to every tap, so a false from the ad's tap here means the ad was not showing.
class AdDelegate : public ADInterstitialAdDelegate
{
public:
    bool InterstitialAdActionShouldBegin(ADInterstitialAd*, bool) override
    {
        calls.push_back("shouldBegin");
        return true;
    }
    void InterstitialAdDidFail(ADInterstitialAd*, const PlatformError&) override { calls.push_back("failed"); }
    void InterstitialAdDidUnload(ADInterstitialAd*) override { calls.push_back("unloaded"); }
    void InterstitialAdActionDidFinish(ADInterstitialAd*) override { calls.push_back("didFinish"); }
    void InterstitialAdDidLoad(ADInterstitialAd*) override { calls.push_back("loaded"); }
    std::vector<std::string> calls;
};

// Counts the view callbacks: being covered by an ad raises one counter, getting the screen back
// raises the other.
class Presenter : public UIViewController
{
public:
    void ViewDidDisappear(bool) override { ++disappeared; }
    void ViewDidAppear(bool) override { ++appeared; }
    int disappeared = 0;
    int appeared = 0;
};
} // namespace

TEST(AdKit, BannersFitTheirTypeAndOrientation)
{
    // The banner rows take both sides of the width against height test. The medium rectangle rows
    // change only the space, to show that it has no influence on the size.
    const struct
    {
        int type;
        ViewSize space;
        float width;
        float height;
    } cases[] = {
        {ADBannerView::kBanner, {320, 480}, 320, 50},
        {ADBannerView::kBanner, {480, 320}, 480, 32},
        {ADBannerView::kBanner, {768, 1024}, 768, 50},
        {ADBannerView::kMediumRectangle, {320, 480}, 300, 250},
        {ADBannerView::kMediumRectangle, {1024, 768}, 300, 250},
    };
    for (const auto& c : cases)
    {
        const ADBannerView banner(c.type);
        const ViewSize size = banner.SizeThatFits(c.space);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST(AdKit, BannerActionsNeedALoadedAdAndTheDelegatesConsent)
{
    BannerDelegate delegate;
    ADBannerView banner;
    banner.SetDelegate(&delegate);
    EXPECT_FALSE(banner.Tap(false)) << "no ad yet";
    banner.LoadAd();
    // Consent is withheld for one tap. It must leave no action under way, or the allowed tap after
    // it would be turned down.
    delegate.allow = false;
    EXPECT_FALSE(banner.Tap(true));
    delegate.allow = true;
    EXPECT_TRUE(banner.Tap(false));
    // Turned down before the delegate is asked, so the log holds a single "shouldBegin stay".
    EXPECT_FALSE(banner.Tap(false)) << "one action at a time";
    banner.FinishAction();
    banner.FinishAction(); // none under way
    PlatformError error;
    error.code = 3;
    banner.FailToLoad(error);
    EXPECT_FALSE(banner.IsBannerLoaded());
    // Three calls leave no entry: the tap before loading, the tap during the action and the second
    // finish.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"loaded", "shouldBegin leave", "shouldBegin stay", "didFinish",
                                                        "failed 3"}));
}

TEST(AdKit, InterstitialsShowOnlyWhenLoadedAndCloseBackToThePresenter)
{
    AdDelegate delegate;
    Presenter presenter;
    ADInterstitialAd ad;
    ad.SetDelegate(&delegate);
    EXPECT_FALSE(ad.PresentFromViewController(&presenter)) << "not loaded";
    EXPECT_FALSE(ad.Tap(false)) << "not showing";
    ad.Load();
    // A null controller is refused even though the ad is loaded by now.
    EXPECT_FALSE(ad.PresentFromViewController(nullptr));
    ASSERT_TRUE(ad.PresentFromViewController(&presenter));
    EXPECT_TRUE(ad.IsShowing());
    EXPECT_EQ(presenter.disappeared, 1);
    EXPECT_FALSE(ad.PresentFromViewController(&presenter)) << "already showing";
    EXPECT_TRUE(ad.Tap(false));
    ad.Close();
    EXPECT_FALSE(ad.IsShowing());
    EXPECT_FALSE(ad.IsLoaded());
    EXPECT_EQ(presenter.appeared, 1);
    EXPECT_EQ(presenter.PresentedViewController(), nullptr);
    // Unloading and failing reach the delegate whatever the ad's state, so both are heard although
    // closing already cleared the load.
    ad.Unload();
    ad.Fail(PlatformError());
    // The refused presentations and the early tap add nothing to the log.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"loaded", "shouldBegin", "didFinish", "unloaded", "failed"}));
}

TEST(AdKit, AnInterstitialThatGoesWhileShowingIsDismissed)
{
    Presenter presenter;
    {
        // The inner scope destroys the ad while it still shows and the presenter is alive, which
        // leaves the dismissal to the ad's destructor.
        ADInterstitialAd ad;
        EXPECT_EQ(ADInterstitialAd::LastCreated(), &ad);
        // The list of ads is shared by the whole process, so this exact count holds only while no
        // other test keeps an ad alive.
        EXPECT_EQ(ADInterstitialAd::LiveAds(), 1);
        ad.Load();
        ASSERT_TRUE(ad.PresentFromViewController(&presenter));
    }
    EXPECT_EQ(presenter.PresentedViewController(), nullptr);
    // The presenter's view came back through the destructor alone, without a close.
    EXPECT_EQ(presenter.appeared, 1);
    EXPECT_EQ(ADInterstitialAd::LiveAds(), 0);
    EXPECT_EQ(ADInterstitialAd::LastCreated(), nullptr);
}

// The ad's showing state follows its own controller: a presenter that goes
// first, or that dismisses the ad itself, leaves the ad not showing, with
// nothing held on to (the ad presents again, and its close touches no other
// controller).
TEST(AdKit, AnInterstitialOutlivesItsPresenterOrADismissalFromIt)
{
    enum class Away
    {
        kPresenterGoes,
        kPresenterDismisses,
    };
    for (Away away : {Away::kPresenterGoes, Away::kPresenterDismisses})
    {
        SCOPED_TRACE(away == Away::kPresenterGoes ? "presenter goes" : "presenter dismisses");
        AdDelegate delegate;
        // Declared before the ad, so it is destroyed after it and the ad's destructor never meets
        // a presenter that is gone.
        Presenter other;
        ADInterstitialAd ad;
        ad.SetDelegate(&delegate);
        ad.Load();
        {
            // Held in this block so that it dies at the closing brace. In the first case the ad is
            // still showing at that moment.
            auto presenter = std::make_unique<Presenter>();
            ASSERT_TRUE(ad.PresentFromViewController(presenter.get()));
            if (away == Away::kPresenterDismisses)
            {
                // Goes past the ad's own close, so the ad stays loaded and no end of action is
                // reported.
                presenter->DismissPresentedViewController(false);
                EXPECT_FALSE(ad.IsShowing());
                // The presenter now shows something else: closing the ad leaves that alone.
                UIViewController unrelated;
                ASSERT_TRUE(presenter->PresentViewController(&unrelated, false));
                // The ad's controller has no presenter now, so this returns early instead of
                // dismissing whatever the old presenter shows.
                ad.Close();
                EXPECT_EQ(presenter->PresentedViewController(), &unrelated);
                // The unrelated controller dies at the end of this branch, before the presenter,
                // so it is taken down first.
                presenter->DismissPresentedViewController(false);
            }
        }
        EXPECT_FALSE(ad.IsShowing());
        EXPECT_FALSE(ad.Tap(false));
        // Returns before clearing the load, which is why the ad can present below without loading
        // again.
        ad.Close();
        EXPECT_EQ(delegate.calls, std::vector<std::string>{"loaded"}) << "no action began or ended";
        // The ad is free to show again, over another controller.
        ASSERT_TRUE(ad.PresentFromViewController(&other));
        EXPECT_NE(other.PresentedViewController(), nullptr);
        // With a presenter in place the close runs in full and takes the ad down from the second
        // controller.
        ad.Close();
        EXPECT_EQ(other.PresentedViewController(), nullptr);
    }
}
