// Banner and interstitial ads over a running player: where a banner sits
// for each layout code and ad type, what a failed load and a rotation do
// to it, its actions pausing the game, and the interstitial's pause while
// it covers the main view.
#include <gtest/gtest.h>
#include <string>
#include "Classes/Orvel/Ads.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/MainViewNotifications.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/OrvelViewController.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/ShellEvents.h"
#include "Runtime/Misc/TouchTable.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// Gives the ad tests a screen of known size, so that positions can be checked as exact numbers.
// Tests that need a running game call Launch() themselves; the pure layout tests hang their
// banners on a bare UIView of the same size.
class AdsTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the screen is in place before a test calls
        // Launch(). 640 x 960 pixels at scale 2 give the 320 x 480 points used below.
        HeadlessPlayerTest::SetUp();
        // A 320 x 480 point screen.
        ASSERT_TRUE(UIScreen::ConfigureMainScreen("640x960@2"));
    }
    // The line among what the action printed (other output may come too).
    static void ExpectPrinted(const std::function<void()>& action, const std::string& line)
    {
        // The capture spans just the action and has to be ended by GetCapturedStdout before
        // another one starts, so the action must not capture stdout itself.
        testing::internal::CaptureStdout();
        action();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(line), std::string::npos) << printed;
    }
};

// An error that carries its own description, which the ads print as it stands.
PlatformError NoFill()
{
    PlatformError error;
    error.domain = "ADErrorDomain";
    error.code = 3;
    error.localizedDescription = "No ad inventory";
    return error;
}
} // namespace

TEST_F(AdsTest, BannersSitWhereTheirLayoutCodeAndAdTypeSay)
{
    UIView parent(0.0F, 0.0F, 320.0F, 480.0F);
    // For a medium rectangle the low two bits of the code place it vertically and the next two
    // horizontally: 0 is top or left, 1 bottom or right, 2 centred, 3 the user centre. Code 5 is 1
    // and 1, so the centre is (320 - 150, 480 - 125) = (170, 355); code 7 is vertical 3 and
    // horizontal 1, so x is 170 and y is the user's 60. A standard banner takes y from the user
    // centre for -1 but not for 3, which counts as bottom through bit 0.
    const struct
    {
        int adType;
        int32_t code;
        float x;
        float y;
    } cases[] = {
        // Medium rectangle (300 x 250): both fields.
        {ADBannerView::kMediumRectangle, 6, 170.0F, 240.0F}, // vertical 2, horizontal 1: right edge, centred
        {ADBannerView::kMediumRectangle, 0, 150.0F, 125.0F},
        {ADBannerView::kMediumRectangle, 5, 170.0F, 355.0F},
        {ADBannerView::kMediumRectangle, 10, 160.0F, 240.0F},
        {ADBannerView::kMediumRectangle, 15, 40.0F, 60.0F}, // both at the user centre
        {ADBannerView::kMediumRectangle, -1, 40.0F, 60.0F},
        {ADBannerView::kMediumRectangle, 7, 170.0F, 60.0F},
        // Standard banner (320 x 50): centred across, bit 0 picks top or bottom.
        {ADBannerView::kBanner, 6, 160.0F, 25.0F},
        {ADBannerView::kBanner, 1, 160.0F, 455.0F},
        {ADBannerView::kBanner, 3, 160.0F, 455.0F},
        {ADBannerView::kBanner, 2, 160.0F, 25.0F},
        {ADBannerView::kBanner, 13, 160.0F, 455.0F},
        {ADBannerView::kBanner, -1, 160.0F, 60.0F}, // x stays centred, y from the user centre
    };
    for (const auto& c : cases)
    {
        // Names the failing row, since the checks below are shared by the whole table.
        SCOPED_TRACE(testing::Message() << "type " << c.adType << " code " << c.code);
        // A fresh banner per row, destroyed at the end of the pass; the parent outlives them all,
        // which lets the last check see that each one removed its view.
        OrvelADBanner banner(&parent, c.code, c.adType);
        ADBannerView* view = banner.View();
        EXPECT_EQ(view->Superview(), &parent);
        EXPECT_EQ(view->Delegate(), &banner);
        EXPECT_EQ(view->AutoresizingMask(), 18);
        EXPECT_FALSE(banner.AdVisible());
        const float height = c.adType == ADBannerView::kMediumRectangle ? 250.0F : 50.0F;
        // The hidden centre lies a full banner height below the bottom edge: 480 + 250 = 730 for
        // the rectangle and 480 + 50 = 530 for the banner, so the top edge is off screen too.
        EXPECT_EQ(view->Center().y, 480.0F + height) << "below the screen until shown";

        // The user centre is given in every row, so rows whose code does not ask for it also show
        // that it is ignored.
        banner.PositionForUserLayout(40.0, 60.0);
        banner.ShowBanner(true);
        EXPECT_TRUE(banner.AdVisible());
        EXPECT_FALSE(view->IsHidden());
        EXPECT_EQ(view->Center().x, c.x);
        EXPECT_EQ(view->Center().y, c.y);
        EXPECT_EQ(view->BoundsHeight(), height);
        EXPECT_EQ(view->BoundsWidth(), c.adType == ADBannerView::kMediumRectangle ? 300.0F : 320.0F);

        banner.ShowBanner(false);
        EXPECT_EQ(view->Center().y, 480.0F + height);
    }
    EXPECT_TRUE(parent.Subviews().empty()) << "each banner left the parent when it went";
}

// Both setters take effect at once on a visible banner, with no second ShowBanner. Code 9 is 1 + 2
// * 4, so the rectangle is centred across at 160 and sits at the bottom, at 480 - 125 = 355.
TEST_F(AdsTest, ANewCodeOrUserCentreMovesAShowingBanner)
{
    UIView parent(0.0F, 0.0F, 320.0F, 480.0F);
    OrvelADBanner banner(&parent, 0, ADBannerView::kMediumRectangle);
    banner.ShowBanner(true);
    EXPECT_EQ(banner.View()->Center().x, 150.0F);
    banner.LayoutBanner(9); // vertical 1, horizontal 2
    EXPECT_EQ(banner.View()->Center().x, 160.0F);
    EXPECT_EQ(banner.View()->Center().y, 355.0F);
    banner.LayoutBanner(-1);
    // Both values are exact in float, so the conversion from double loses nothing and plain
    // equality holds.
    banner.PositionForUserLayout(100.5, 200.25);
    EXPECT_EQ(banner.View()->Center().x, 100.5F);
    EXPECT_EQ(banner.View()->Center().y, 200.25F);
}

// A failed load hides the banner by moving it, not by removing it: the centre goes to 480 + 50 =
// 530 and the view keeps its parent.
TEST_F(AdsTest, AFailedLoadIsPrintedAndSendsTheBannerBelowTheScreen)
{
    UIView parent(0.0F, 0.0F, 320.0F, 480.0F);
    OrvelADBanner banner(&parent, 1);
    banner.ShowBanner(true);
    banner.View()->LoadAd();
    ExpectPrinted([&] { banner.View()->FailToLoad(NoFill()); }, "ADBannerView error: No ad inventory\n");
    EXPECT_FALSE(banner.AdVisible());
    EXPECT_EQ(banner.View()->Center().y, 530.0F);
    EXPECT_EQ(banner.View()->Superview(), &parent) << "the banner stays for the next ad";

    // With no localizedDescription set, the printed text is built from the domain and the code.
    PlatformError bare;
    bare.domain = "ADErrorDomain";
    bare.code = 5;
    ExpectPrinted([&] { banner.View()->FailToLoad(bare); },
                  "ADBannerView error: The operation couldn't be completed. (ADErrorDomain error 5.)\n");
}

// Both banners are hidden when the rotation starts, but only the one that was showing comes back.
// WillRotateTo, the new bounds and DidRotate must run in this order, because the banner is laid
// out from the bounds found at the end: x is 480 / 2 = 240 and y is 320 - 32 / 2 = 304.
TEST_F(AdsTest, RotationHidesTheBannerAndShowsItAgainOnlyWhenShowing)
{
    Launch();
    OrvelView* mainView = m_Controller->MainView();
    OrvelADBanner showing(mainView, 1);
    showing.ShowBanner(true);
    OrvelADBanner waiting(mainView, 1);

    mainView->WillRotateTo(3);
    EXPECT_TRUE(showing.View()->IsHidden());
    EXPECT_TRUE(waiting.View()->IsHidden());
    // The platform turns the main view: a landscape banner is 32 high.
    mainView->SetBoundsSize(480.0F, 320.0F);
    mainView->DidRotate();
    EXPECT_FALSE(showing.View()->IsHidden());
    EXPECT_TRUE(waiting.View()->IsHidden());
    EXPECT_EQ(showing.View()->Center().x, 240.0F);
    EXPECT_EQ(showing.View()->Center().y, 304.0F) << "laid out again in the turned view";

    // Only the main view's rotation counts.
    UIView other;
    // The same notification from a different sender must leave the banner alone, so the observer
    // has to tell senders apart.
    NotificationCenter::Default().Post(kOrvelViewWillRotate, &other);
    EXPECT_FALSE(showing.View()->IsHidden());
}

// Tap's argument says whether the action leaves the application. An action that stays inside
// pauses the player at the tap and resumes it at FinishAction, and the clicked event is raised at
// that end, not at the tap.
TEST_F(AdsTest, AnActionInsideTheApplicationPausesTheGameUntilItEnds)
{
    Launch();
    UIView* root = m_Controller->RootView();
    OrvelADBanner banner(root, 0);
    banner.View()->LoadAd();
    EXPECT_TRUE(IsShellEventRaised(kShellEventBannerLoaded));

    ASSERT_TRUE(banner.View()->Tap(false));
    EXPECT_EQ(PlayerState(), kPlayerPaused);
    EXPECT_FALSE(IsShellEventRaised(kShellEventBannerClicked));
    banner.View()->FinishAction();
    EXPECT_EQ(PlayerState(), kPlayerRunning);
    EXPECT_TRUE(IsShellEventRaised(kShellEventBannerClicked));

    m_Controller->Repaint(); // the loop delivers and clears the flags
    // The flag must be down again before the second tap, or the first action's event would still
    // be standing.
    EXPECT_FALSE(IsShellEventRaised(kShellEventBannerClicked));
    ASSERT_TRUE(banner.View()->Tap(true));
    EXPECT_EQ(PlayerState(), kPlayerRunning) << "leaving the application pauses nothing here";
    banner.View()->FinishAction();
    EXPECT_EQ(PlayerState(), kPlayerRunning);
}

// The bottom banner covers y 430 to 480 of the main view, so a finger at 450 is only 20 below the
// banner's own top edge. The engine must report 450 even though the touch belongs to the banner's
// view.
TEST_F(AdsTest, TouchesOnTheBannerAreReportedInTheMainViewsCoordinates)
{
    Launch();
    OrvelView* mainView = m_Controller->MainView();
    OrvelADBanner banner(mainView, 1);
    banner.ShowBanner(true);
    ASSERT_EQ(banner.View()->OriginInWindow().y, 430.0F);
    UITouch finger(banner.View(), {100.0F, 450.0F}, kUITouchPhaseBegan, 1.0);
    const UITouchSet touches{&finger};
    UIEvent event;
    event.allTouches = touches;
    EngineTouchesBegan(&touches, &event);
    // The touch is looked up after a repaint, so that a frame has taken in the event.
    m_Controller->Repaint();
    TouchInfo touch{};
    ASSERT_TRUE(GetTouchAt(0, touch));
    EXPECT_EQ(touch.rawPosition.y, 450.0F) << "main-view coordinates, not the banner's 20";
    // The finger is lifted and one more frame run, so the test does not end with a touch still
    // down.
    finger.SetPhase(kUITouchPhaseEnded, 1.1);
    EngineTouchesEnded(&touches, &event);
    m_Controller->Repaint();
}

// The pause depends on the ad having been shown: the same disappearance of the main view pauses
// nothing before Show(). Closing resumes the game and, with auto reload on, puts a new ad in place
// that has not loaded yet.
TEST_F(AdsTest, AnInterstitialPausesTheGameWhileItCoversTheMainView)
{
    Launch();
    OrvelViewControllerBase* root = m_Controller->RootViewController();
    ASSERT_NE(root, nullptr);
    OrvelInterstitialAd interstitial(root, true);
    ADInterstitialAd* first = interstitial.View();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Delegate(), &interstitial);
    first->Load();
    EXPECT_TRUE(IsShellEventRaised(kShellEventInterstitialLoaded));

    // A disappearance nobody asked for pauses nothing.
    OrvelPostViewNotification(kOrvelMainViewDidDisappear);
    EXPECT_EQ(PlayerState(), kPlayerRunning);

    interstitial.Show();
    EXPECT_TRUE(first->IsShowing());
    EXPECT_EQ(OrvelInterstitialAd::PresentationState(), 2);
    EXPECT_EQ(PlayerState(), kPlayerPaused);
    EXPECT_TRUE(first->Tap(false));

    // The closed ad is replaced here, so first must not be used afterwards; a live count of 1
    // shows that the old one is gone and not merely dropped.
    first->Close();
    EXPECT_EQ(OrvelInterstitialAd::PresentationState(), 0);
    EXPECT_EQ(PlayerState(), kPlayerRunning);
    ASSERT_NE(interstitial.View(), nullptr);
    EXPECT_NE(ADInterstitialAd::LastCreated(), nullptr);
    EXPECT_EQ(interstitial.View(), ADInterstitialAd::LastCreated()) << "a new ad replaced the one shown";
    EXPECT_EQ(ADInterstitialAd::LiveAds(), 1);
    EXPECT_FALSE(interstitial.View()->IsLoaded());
}

// With auto reload off, a failed ad is still replaced at once, whereas one that is unloaded or
// closed leaves View() null until ReloadAD() makes another.
TEST_F(AdsTest, WithoutAutoReloadAFinishedAdIsUnloadedAndFailuresAreReplaced)
{
    Launch();
    // Kept only to compare addresses: the unload below replaces the root controller, so nothing
    // may be read through this pointer after that.
    const OrvelViewControllerBase* original = m_Controller->RootViewController();
    OrvelInterstitialAd interstitial(m_Controller->RootViewController(), false);
    ADInterstitialAd* first = interstitial.View();
    ExpectPrinted([&] { first->Fail(NoFill()); }, "ADInterstitialAd error: No ad inventory\n");
    // The replacement is fetched through View() from here on, because first pointed to the ad that
    // failed.
    ASSERT_NE(interstitial.View(), nullptr);
    EXPECT_EQ(ADInterstitialAd::LiveAds(), 1) << "the failed ad was replaced";

    interstitial.View()->Load();
    interstitial.View()->Unload();
    EXPECT_EQ(interstitial.View(), nullptr);
    EXPECT_EQ(ADInterstitialAd::LiveAds(), 0);

    // The unloaded ad reoriented the shell, which replaced the root
    // controller the ad was made with: the next one shows over the new one.
    ASSERT_NE(m_Controller->RootViewController(), original);
    interstitial.ReloadAD();
    interstitial.View()->Load();
    interstitial.Show();
    // The ad has to be presented by the current root controller, not by the one passed to the
    // constructor.
    EXPECT_EQ(m_Controller->RootViewController()->PresentedViewController() != nullptr, true);
    EXPECT_EQ(PlayerState(), kPlayerPaused);
    interstitial.View()->Close();
    EXPECT_EQ(PlayerState(), kPlayerRunning);
    EXPECT_EQ(interstitial.View(), nullptr);
}
