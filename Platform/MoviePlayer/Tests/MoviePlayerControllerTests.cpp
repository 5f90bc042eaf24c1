// The movie player stand-in: when the platform makes no player, what a
// player records, and the notifications tests make it post.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/MoviePlayer/MoviePlayerController.h"

TEST(MoviePlayerController, CreationFailsForAnEmptyURLAndWhileRefused)
{
    EXPECT_EQ(MoviePlayerController::Create(""), nullptr);
    MoviePlayerController::SetCreationRefused(true);
    // The URL is a usable one, so the null can only come from the refusal.
    EXPECT_EQ(MoviePlayerController::Create("file:///a.mp4"), nullptr);
    // The flag is static and would make creation fail in later tests of the same process.
    MoviePlayerController::SetCreationRefused(false);
    std::unique_ptr<MoviePlayerController> player = MoviePlayerController::Create("file:///a.mp4");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(MoviePlayerController::LastCreated(), player.get());
    // Neither failed attempt entered a player in the list, so the count is exactly one.
    EXPECT_EQ(MoviePlayerController::LivePlayers(), 1);
    // The constructor puts the background view inside the player's view.
    EXPECT_EQ(player->BackgroundView()->Superview(), player->View());
    player.reset();
    EXPECT_EQ(MoviePlayerController::LivePlayers(), 0);
    EXPECT_EQ(MoviePlayerController::LastCreated(), nullptr);
}

// Drives one player through its states and checks the state, the recorded calls and the
// notifications separately, since some actions show up in only one of them.
TEST(MoviePlayerController, RecordsItsCallsAndPostsItsNotifications)
{
    std::unique_ptr<MoviePlayerController> player = MoviePlayerController::Create("file:///a.mp4");
    std::vector<std::string> heard;
    // Each entry joins the name with what the object was: this player, none, or "(?)" for anything
    // else, so a notification sent with the wrong object fails the comparison at the end.
    const auto record = [&](const PostedNotification& n) {
        heard.push_back(n.name + (n.object == player.get() ? " (player)" : n.object == nullptr ? " (none)" : " (?)"));
    };
    NotificationCenter& center = NotificationCenter::Default();
    const int64_t tokens[] = {center.AddObserver(kMoviePlayerPlaybackDidFinishNotification, record),
                              center.AddObserver(kMoviePlayerDidExitFullscreenNotification, record),
                              center.AddObserver(kAudioSessionRouteChangeNotification, record)};

    player->PrepareToPlay();
    EXPECT_EQ(player->State(), MoviePlayerController::kPlaying) << "a prepared player starts by itself";
    player->SetControlStyle(3);
    player->SetScalingMode(2);
    // A static call that reaches the player through the shared list, which is why it must be
    // playing at this point.
    MoviePlayerController::ChangeAudioRoute();
    EXPECT_EQ(player->State(), MoviePlayerController::kPaused) << "the route change pauses playback";
    player->Play();
    player->ExitFullscreen();
    player->FinishPlayback();
    EXPECT_EQ(player->State(), MoviePlayerController::kStopped);
    // This pause changes no state, yet it is the last entry in the calls below. The pause caused
    // by the route change is absent there.
    player->Pause();
    EXPECT_EQ(player->State(), MoviePlayerController::kStopped) << "a stopped player stays stopped";
    EXPECT_EQ(player->Calls(),
              (std::vector<std::string>{"prepareToPlay", "controlStyle", "scalingMode", "play", "pause"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"AVAudioSessionRouteChangeNotification (none)",
                                               "MPMoviePlayerDidExitFullscreenNotification (player)",
                                               "MPMoviePlayerPlaybackDidFinishNotification (player)"}));
    // The observers refer to locals of this test while the center is shared, so they must be
    // removed before the test returns.
    for (int64_t token : tokens)
        center.RemoveObserver(token);
}
