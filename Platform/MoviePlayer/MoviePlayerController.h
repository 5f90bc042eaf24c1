#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform/UIKit/UIView.h"

// The notifications the movie player posts (object: the player) and the
// audio session's route change (object: null).
extern const char* const kMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMoviePlayerDidExitFullscreenNotification;
extern const char* const kAudioSessionRouteChangeNotification;

// A full-screen movie player that plays nothing. It keeps what it was
// asked (calls in order, control style, scaling mode, state) and posts its
// notifications when a test ends the playback or leaves full screen.
// Main thread only.
class MoviePlayerController
{
public:
    enum PlaybackState
    {
        kStopped = 0,
        kPlaying = 1,
        kPaused = 2,
    };

    // Null when the platform makes no player: an empty URL, or while
    // creation is refused (SetCreationRefused).
    static std::unique_ptr<MoviePlayerController> Create(const std::string& url);
    // Test side: makes every later creation fail (or succeed again).
    static void SetCreationRefused(bool refused);
    // Players alive now, and the last one made (null when it is gone).
    static int LivePlayers();
    static MoviePlayerController* LastCreated();

    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    const std::string& URL() const { return m_URL; }
    UIView* View() { return &m_View; }
    UIView* BackgroundView() { return &m_BackgroundView; }

    // The platform's player starts by itself once prepared.
    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    PlaybackState State() const { return m_State; }
    void SetControlStyle(long long style);
    long long ControlStyle() const { return m_ControlStyle; }
    void SetScalingMode(long long mode);
    long long ScalingMode() const { return m_ScalingMode; }
    // "prepareToPlay", "play", "pause", "stop", "controlStyle", "scalingMode".
    const std::vector<std::string>& Calls() const { return m_Calls; }

    // Test side: the movie ends, or the user leaves full screen; each
    // posts its notification.
    void FinishPlayback();
    void ExitFullscreen();
    // Test side: the audio route changes (headphones unplugged): playback
    // pauses, then the route change is posted.
    static void ChangeAudioRoute();

private:
    explicit MoviePlayerController(std::string url);

    std::string m_URL;
    UIView m_View;
    UIView m_BackgroundView;
    PlaybackState m_State = kStopped;
    long long m_ControlStyle = 1;
    long long m_ScalingMode = 1;
    std::vector<std::string> m_Calls;
};
