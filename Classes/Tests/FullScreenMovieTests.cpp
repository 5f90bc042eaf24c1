// Full-screen movies over a running player: the player paused from the
// start, the movie started on a later run-loop pass, and every way it ends
// (playback finished, full screen left, a touch, stop, the application
// resigning active) with the game running again.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Classes/Orvel/FullScreenMovie.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/MoviePlayer/MoviePlayerController.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/TouchTable.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// The color has a blue part of 1, by which the test recognizes it on the movie's background view.
const ViewColor kBlue{0.0F, 0.0F, 1.0F, 1.0F};

// The fixture holds the context of the movie started last. StartMovie brings a movie on screen and
// ExpectEnded checks everything that its end must undo.
class FullScreenMovieTest : public HeadlessPlayerTest
{
protected:
    // The movie is ended before the base teardown, while the controller and the root view it sits
    // on still exist. The creation refusal and the bundle key are shared by the whole process, so
    // they are undone for the next test.
    void TearDown() override
    {
        MoviePlayerController::SetCreationRefused(false);
        // A playing movie keeps its own context alive, so dropping m_Context alone would not end
        // one that a failed test left behind.
        if (MoviePlayerContext::CurrentPlayingContext() != nullptr)
            MoviePlayerContext::CurrentPlayingContext()->Stop();
        m_Context.reset();
        MainBundleInfo().erase("UIStatusBarHidden");
        HeadlessPlayerTest::TearDown();
    }

    // A movie started and its scheduled start run.
    MoviePlayerController* StartMovie(bool cancelOnTouch)
    {
        // The 2 is the control style and the 3 the scaling mode; both are passed on to the movie
        // player.
        m_Context = MoviePlayerContext::InitAndPlay("file:///bundle/intro.mp4", kBlue, 2, 3, cancelOnTouch);
        // InitAndPlay only schedules the start. Without this pass the movie player would still be
        // null.
        RunLoop::Main().RunOnce();
        // The result is null when no player could be created. Otherwise the context owns it, so
        // the pointer must not be used after the context is gone.
        return m_Context->MoviePlayer();
    }
    UIView* Root() const { return m_Controller->RootView(); }
    // A missing context or holder view gives false, so the check can be made at any stage of a
    // movie.
    bool HolderOnRoot() const
    {
        return m_Context != nullptr && m_Context->HolderView() != nullptr &&
               m_Context->HolderView()->Superview() == Root();
    }
    // The ended context still has to be in m_Context, because it keeps the player alive for the
    // checks on its state and calls.
    void ExpectEnded(const MoviePlayerController* player)
    {
        EXPECT_EQ(PlayerState(), kPlayerRunning);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(MoviePlayerContext::CurrentPlayingContext(), nullptr);
        EXPECT_EQ(m_Context->HolderView(), nullptr);
        EXPECT_EQ(Root()->Subviews().size(), 0u) << "the holder view left the root view";
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->State(), MoviePlayerController::kStopped);
        // Only the last two calls are compared, since what came before them depends on the test.
        // The order matters: the player is paused first and then stopped.
        const std::vector<std::string>& calls = player->Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "pause");
        EXPECT_EQ(calls.back(), "stop");
    }

    std::shared_ptr<MoviePlayerContext> m_Context;
};
} // namespace

TEST_F(FullScreenMovieTest, TheGamePausesAtOnceAndTheMovieStartsOnALaterPass)
{
    Launch();
    ASSERT_EQ(PlayerState(), kPlayerRunning);
    // The context is made directly and not through StartMovie, so that the state between the call
    // and the first run-loop pass can be seen.
    m_Context = MoviePlayerContext::InitAndPlay("file:///bundle/intro.mp4", kBlue, 2, 3, false);
    EXPECT_EQ(PlayerState(), kPlayerPaused);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(MoviePlayerContext::CurrentPlayingContext(), m_Context.get());
    EXPECT_EQ(m_Context->MoviePlayer(), nullptr) << "the movie starts on a later pass, not inside the call";
    EXPECT_EQ(MoviePlayerController::LivePlayers(), 0);

    RunLoop::Main().RunOnce();
    MoviePlayerController* player = m_Context->MoviePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->URL(), "file:///bundle/intro.mp4");
    // The whole list is compared, so an extra call such as a play would fail the test.
    EXPECT_EQ(player->Calls(), (std::vector<std::string>{"prepareToPlay", "controlStyle", "scalingMode"}))
        << "prepared, never told to play";
    EXPECT_EQ(player->ControlStyle(), 2);
    EXPECT_EQ(player->ScalingMode(), 3);
    EXPECT_EQ(player->BackgroundView()->BackgroundColor().blue, 1.0F);
    ASSERT_TRUE(HolderOnRoot());
    const MovieHolderView* holder = m_Context->HolderView();
    EXPECT_EQ(holder->MovieView(), player->View());
    EXPECT_EQ(player->View()->Superview(), holder);
    // The holder covers the whole root view, and the movie view inside it has the full height too.
    EXPECT_EQ(holder->BoundsWidth(), Root()->BoundsWidth());
    EXPECT_EQ(holder->BoundsHeight(), Root()->BoundsHeight());
    EXPECT_EQ(player->View()->BoundsHeight(), Root()->BoundsHeight());
    EXPECT_EQ(holder->BackgroundColor().alpha, 0.0F) << "clear behind the movie view";
    EXPECT_EQ(PlayerState(), kPlayerPaused);
}

TEST_F(FullScreenMovieTest, TheEndOfPlaybackOrOfFullScreenEndsTheMovieAndTheStatusBarFollowsTheSetting)
{
    Launch();
    // Each row pairs a setting with one of the two ways to end. "YES" and "true" hide the status
    // bar; "NO" and a missing key show it.
    const struct
    {
        const char* setting; // null: no "UIStatusBarHidden" key
        bool exitFullscreen;
        bool hidden;
    } cases[] = {
        {"YES", false, true},
        {"NO", false, false},
        {nullptr, true, false},
        {"true", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "(absent)");
        if (c.setting != nullptr)
            MainBundleInfo()["UIStatusBarHidden"] = PropertyValue::String(c.setting);
        else
            MainBundleInfo().erase("UIStatusBarHidden");
        // The bar starts in the opposite state, so the check after the movie passes only if ending
        // it really set the bar.
        SetStatusBarHidden(!c.hidden);
        MoviePlayerController* player = StartMovie(false);
        ASSERT_NE(player, nullptr);

        // Another player's notifications are not this movie's.
        std::unique_ptr<MoviePlayerController> other = MoviePlayerController::Create("file:///other.mp4");
        // This player posts the same two notifications. The movie has to compare the sender, or it
        // would end here.
        other->FinishPlayback();
        other->ExitFullscreen();
        EXPECT_TRUE(MoviePlayerContext::IsPlaying());

        if (c.exitFullscreen)
            player->ExitFullscreen();
        else
            player->FinishPlayback();
        ExpectEnded(player);
        EXPECT_EQ(IsStatusBarHidden(), c.hidden);
        // The observers are gone with the movie.
        player->FinishPlayback();
        EXPECT_EQ(IsStatusBarHidden(), c.hidden);
        // The context is dropped before the next row, and the ended player goes with it.
        m_Context.reset();
    }
}

TEST_F(FullScreenMovieTest, ATouchEndsTheMovieOnlyWhenAllowedAndNeverReachesTheGame)
{
    Launch();
    // One touch, with its phase already ended, serves all the calls below, so it is the handler
    // called that decides and not the touch's phase.
    UITouch finger(nullptr, {10.0F, 20.0F}, kUITouchPhaseEnded, 1.0);
    const UITouchSet touches{&finger};
    UIEvent event;
    event.allTouches = touches;

    MoviePlayerController* player = StartMovie(false);
    MovieHolderView* holder = m_Context->HolderView();
    finger.SetView(holder);
    holder->TouchesBegan(touches, event);
    holder->TouchesMoved(touches, event);
    holder->TouchesEnded(touches, event);
    holder->TouchesCancelled(touches, event);
    // A frame is run so that a touch passed on to the game would show up in its touch table.
    m_Controller->Repaint();
    EXPECT_EQ(GetTouchCount(), 0u) << "the game saw no touch";
    EXPECT_TRUE(MoviePlayerContext::IsPlaying()) << "cancel-on-touch is off";
    EXPECT_EQ(PlayerState(), kPlayerPaused);
    m_Context->Stop();
    ExpectEnded(player);

    player = StartMovie(true);
    holder = m_Context->HolderView();
    // With cancel-on-touch on, the beginning of the touch still changes nothing; the next handler
    // ends the movie.
    holder->TouchesBegan(touches, event);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying()) << "only a touch that ends finishes the movie";
    holder->TouchesEnded(touches, event);
    ExpectEnded(player);
}

TEST_F(FullScreenMovieTest, WithoutAMoviePlayerTheGameStaysPausedUntilStopped)
{
    Launch();
    // The refusal applies to every player created from here on, until the teardown lifts it.
    MoviePlayerController::SetCreationRefused(true);
    EXPECT_EQ(StartMovie(true), nullptr);
    EXPECT_EQ(m_Context->HolderView(), nullptr);
    EXPECT_TRUE(Root()->Subviews().empty()) << "no movie on screen";
    // Several more passes are given to the loop, to show that nothing resumes the game by itself
    // after the failed start.
    RunLoop::Main().RunFor(0.05);
    EXPECT_EQ(PlayerState(), kPlayerPaused);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());

    // The engine's stop takes no context, so it has to find the current one, which exists even
    // though no movie player was ever made.
    EngineStopFullScreenMovie();
    EXPECT_EQ(PlayerState(), kPlayerRunning);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(MoviePlayerContext::CurrentPlayingContext(), nullptr);
    EngineStopFullScreenMovie(); // nothing left to stop
    EXPECT_EQ(PlayerState(), kPlayerRunning);
}

TEST_F(FullScreenMovieTest, ResigningActiveEndsTheMovieAndSetsThePlayerRunning)
{
    Launch();
    MoviePlayerController* player = StartMovie(false);
    ASSERT_TRUE(HolderOnRoot());
    {
        const TestSupport::LogCapture resigning;
        m_Controller->ApplicationWillResignActive();
    }
    ExpectEnded(player);
    // Both hold at once: the movie's end set the player running again, while the controller stays
    // inactive.
    EXPECT_TRUE(m_Controller->IsInactive());
}

TEST_F(FullScreenMovieTest, AnAudioRouteChangeDoesNotLeaveTheMoviePausedFromSystem6)
{
    Launch();
    // There is one version on each side of 6. After the route change the movie plays on under 9.3
    // and stays paused under 5.1.
    const struct
    {
        const char* system;
        MoviePlayerController::PlaybackState after;
    } cases[] = {{"9.3", MoviePlayerController::kPlaying}, {"5.1", MoviePlayerController::kPaused}};
    for (const auto& c : cases)
    {
        InitSystemVersionFlags(c.system);
        MoviePlayerController* player = StartMovie(false);
        // The route change is a static call that names no player, so the movie has to react to it
        // by itself.
        MoviePlayerController::ChangeAudioRoute();
        EXPECT_EQ(player->State(), c.after) << c.system;
        // The movie is stopped before its context is dropped, because a dropped context would go
        // on playing into the next row.
        m_Context->Stop();
        m_Context.reset();
    }
}

TEST_F(FullScreenMovieTest, ADroppedContextKeepsPlayingUntilItEnds)
{
    Launch();
    MoviePlayerController* player = StartMovie(false);
    m_Context.reset();
    ASSERT_NE(MoviePlayerContext::CurrentPlayingContext(), nullptr) << "the playing movie holds its context";
    EXPECT_EQ(MoviePlayerController::LivePlayers(), 1);
    // The end releases the last hold on the context, and the player is destroyed with it. The
    // pointer is dangling from here on, which is why ExpectEnded, which reads both, is not used.
    player->FinishPlayback();
    EXPECT_EQ(MoviePlayerController::LivePlayers(), 0) << "the ended context went with its player";
    EXPECT_EQ(PlayerState(), kPlayerRunning);
    EXPECT_TRUE(Root()->Subviews().empty());
}

TEST_F(FullScreenMovieTest, AMovieStartedWhileAnotherPlaysReplacesItAndTheGameStaysPaused)
{
    Launch();
    // The first movie either on screen already or still waiting for its start.
    for (const bool firstStarted : {true, false})
    {
        SCOPED_TRACE(firstStarted ? "first on screen" : "first not started yet");
        std::shared_ptr<MoviePlayerContext> first =
            MoviePlayerContext::InitAndPlay("file:///bundle/intro.mp4", kBlue, 2, 3, true);
        if (firstStarted)
            RunLoop::Main().RunOnce();
        // This is null when the first movie still waits for its start. It is kept to compare with
        // the same getter after the replacement.
        MoviePlayerController* firstPlayer = first->MoviePlayer();

        m_Context = MoviePlayerContext::InitAndPlay("file:///bundle/credits.mp4", kBlue, 2, 3, true);
        // This pass runs the second movie's start. A start of the first that was still pending
        // would run here as well, had the replacement not cancelled it.
        RunLoop::Main().RunOnce();
        MoviePlayerController* second = m_Context->MoviePlayer();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->URL(), "file:///bundle/credits.mp4");
        EXPECT_EQ(MoviePlayerContext::CurrentPlayingContext(), m_Context.get());
        EXPECT_EQ(first->HolderView(), nullptr) << "the first movie left the screen";
        // One comparison covers both cases: a player that was on screen is still the same one, and
        // a null stays null.
        EXPECT_EQ(first->MoviePlayer(), firstPlayer) << "the first movie's start never ran once replaced";
        if (firstPlayer != nullptr)
        {
            EXPECT_EQ(firstPlayer->State(), MoviePlayerController::kStopped);
        }
        ASSERT_EQ(Root()->Subviews().size(), 1u) << "one movie on screen";
        EXPECT_EQ(Root()->Subviews().front(), m_Context->HolderView());
        EXPECT_EQ(PlayerState(), kPlayerPaused);
        EXPECT_TRUE(MoviePlayerContext::IsPlaying());

        // Stopping the replaced movie leaves the playing one alone.
        first->Stop();
        first.reset();
        EXPECT_EQ(MoviePlayerContext::CurrentPlayingContext(), m_Context.get());
        EXPECT_EQ(PlayerState(), kPlayerPaused);
        EXPECT_TRUE(HolderOnRoot());

        second->FinishPlayback();
        ExpectEnded(second);
        m_Context.reset();
    }
}

TEST_F(FullScreenMovieTest, AMovieStoppedTwiceOrBeforeItsStartLeavesTheNextOneAlone)
{
    Launch();
    std::shared_ptr<MoviePlayerContext> early =
        MoviePlayerContext::InitAndPlay("file:///bundle/intro.mp4", kBlue, 2, 3, false);
    // Stopping before the first pass resumes the game at once, although no movie player was
    // created yet.
    early->Stop();
    EXPECT_EQ(PlayerState(), kPlayerRunning);
    // The scheduled start would have come on this pass, and it must find the movie already
    // stopped.
    RunLoop::Main().RunOnce();
    EXPECT_EQ(early->MoviePlayer(), nullptr) << "a stopped movie never starts";
    EXPECT_TRUE(Root()->Subviews().empty());
    EXPECT_EQ(PlayerState(), kPlayerRunning);

    MoviePlayerController* player = StartMovie(false);
    // A second owner keeps the ended context alive when StartMovie puts a new one into m_Context,
    // so it can be stopped again later.
    std::shared_ptr<MoviePlayerContext> stopped = m_Context;
    stopped->Stop();
    ExpectEnded(player);

    player = StartMovie(false);
    // Neither context is the current one now: one has ended after playing and the other was
    // stopped before its start. Their stops must not touch the shared current context or the
    // paused state.
    stopped->Stop();
    early->Stop();
    EXPECT_EQ(MoviePlayerContext::CurrentPlayingContext(), m_Context.get()) << "an old stop ends nothing";
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(PlayerState(), kPlayerPaused);
    EXPECT_TRUE(HolderOnRoot());
    EngineStopFullScreenMovie();
    ExpectEnded(player);
}
