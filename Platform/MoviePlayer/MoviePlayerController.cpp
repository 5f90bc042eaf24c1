/*
 * Keeps a pretend movie player whose playback is only a state and a list of recorded calls. Create
 * is the way in; construction enters the player in a list shared by the whole file and destruction
 * takes it out. The playback methods record their name and move the state, while the test-side
 * methods change state without recording and post to the default notification center.
 */
#include "Platform/MoviePlayer/MoviePlayerController.h"
#include <algorithm>
#include <utility>
#include "Platform/Foundation/NotificationCenter.h"

const char* const kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace
{
// Shared by the whole process and kept until it is set back, so a test that turns it on must turn
// it off.
bool s_CreationRefused = false;
// These pointers own nothing; the unique_ptr returned by Create does.
std::vector<MoviePlayerController*> s_Players;
MoviePlayerController* s_LastCreated = nullptr;
} // namespace

std::unique_ptr<MoviePlayerController> MoviePlayerController::Create(const std::string& url)
{
    if (url.empty() || s_CreationRefused)
        return nullptr;
    std::unique_ptr<MoviePlayerController> player(new MoviePlayerController(url));
    s_LastCreated = player.get();
    return player;
}

void MoviePlayerController::SetCreationRefused(bool refused)
{
    s_CreationRefused = refused;
}

int MoviePlayerController::LivePlayers()
{
    return static_cast<int>(s_Players.size());
}

MoviePlayerController* MoviePlayerController::LastCreated()
{
    return s_LastCreated;
}

MoviePlayerController::MoviePlayerController(std::string url) : m_URL(std::move(url))
{
    m_View.AddSubview(&m_BackgroundView);
    s_Players.push_back(this);
}

MoviePlayerController::~MoviePlayerController()
{
    s_Players.erase(std::remove(s_Players.begin(), s_Players.end(), this), s_Players.end());
    // An earlier player does not move up: with A made before B, destroying B leaves null though A
    // lives, while destroying A leaves B in place.
    if (s_LastCreated == this)
        s_LastCreated = nullptr;
}

void MoviePlayerController::PrepareToPlay()
{
    m_Calls.push_back("prepareToPlay");
    m_State = kPlaying;
}

void MoviePlayerController::Play()
{
    m_Calls.push_back("play");
    m_State = kPlaying;
}

void MoviePlayerController::Pause()
{
    m_Calls.push_back("pause");
    // Only a playing player can become paused, but the call is recorded in any state.
    if (m_State == kPlaying)
        m_State = kPaused;
}

void MoviePlayerController::Stop()
{
    m_Calls.push_back("stop");
    m_State = kStopped;
}

void MoviePlayerController::SetControlStyle(long long style)
{
    m_Calls.push_back("controlStyle");
    m_ControlStyle = style;
}

void MoviePlayerController::SetScalingMode(long long mode)
{
    m_Calls.push_back("scalingMode");
    m_ScalingMode = mode;
}

void MoviePlayerController::FinishPlayback()
{
    // The state changes before the post, so an observer already finds the player stopped.
    m_State = kStopped;
    NotificationCenter::Default().Post(kMoviePlayerPlaybackDidFinishNotification, this);
}

void MoviePlayerController::ExitFullscreen()
{
    NotificationCenter::Default().Post(kMoviePlayerDidExitFullscreenNotification, this);
}

void MoviePlayerController::ChangeAudioRoute()
{
    // The state is set directly instead of through Pause, so no "pause" appears among the calls.
    // All players are paused before anyone is told.
    for (MoviePlayerController* player : s_Players)
        if (player->m_State == kPlaying)
            player->m_State = kPaused;
    NotificationCenter::Default().Post(kAudioSessionRouteChangeNotification, nullptr);
}
