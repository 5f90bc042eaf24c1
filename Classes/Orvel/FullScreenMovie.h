#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"

class MoviePlayerController;

// A movie over the whole game view: the player is paused from the start
// until the movie ends, is left, touched away (when allowed) or stopped.
// One movie at a time. Nothing in the system starts movies yet: the start
// waits for a caller. Main thread only.

// Holds the movie player's view over the root view and keeps touches from
// the game; a touch that ends on it finishes the movie when allowed.
class MovieHolderView : public UIView
{
public:
    MovieHolderView(UIView* movieView, bool cancelOnTouch);

    UIView* MovieView() const { return m_MovieView; }
    bool CancelOnTouch() const { return m_CancelOnTouch; }
    void TouchesBegan(const UITouchSet& touches, const UIEvent& event);
    void TouchesMoved(const UITouchSet& touches, const UIEvent& event);
    void TouchesEnded(const UITouchSet& touches, const UIEvent& event);
    void TouchesCancelled(const UITouchSet& touches, const UIEvent& event);

private:
    UIView* m_MovieView; // the player's, not owned
    bool m_CancelOnTouch;
};

class MoviePlayerContext
{
public:
    // Pauses the player and schedules the movie's start on the main run
    // loop (a later pass, never inside this call). The control and scaling
    // modes go to the movie player unchanged.
    static std::shared_ptr<MoviePlayerContext> InitAndPlay(const std::string& url, const ViewColor& backgroundColor,
                                                           int64_t movieControlMode, int64_t scalingMode,
                                                           bool cancelOnTouch);
    ~MoviePlayerContext();
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    static bool IsPlaying();
    static MoviePlayerContext* CurrentPlayingContext();

    void Stop();
    MoviePlayerController* MoviePlayer() const { return m_MoviePlayer.get(); }
    MovieHolderView* HolderView() const { return m_MovieHolderView.get(); }
    const ViewColor& BackgroundColor() const { return m_BackgroundColor; }

    // The player's and the audio session's notifications.
    void MoviePlayBackDidFinish();
    void AudioRouteChanged();
    void MoviePreloadDidFinish() {}
    // Ends the movie: the player paused, stopped and unobserved, the holder
    // view gone, the game running again. Only the first call does anything.
    void Finish();

private:
    MoviePlayerContext() = default;
    void ActuallyStartTheMovie(const std::string& url);
    // Takes the movie off the screen and leaves the player state alone.
    void EndMovie();

    std::unique_ptr<MoviePlayerController> m_MoviePlayer;
    std::unique_ptr<MovieHolderView> m_MovieHolderView;
    int64_t m_MovieControlMode = 0;
    ViewColor m_BackgroundColor;
    int64_t m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    bool m_Finished = false;
    int64_t m_Observers[3] = {0, 0, 0};
};

// Stops the playing movie, if any (the application resigning active).
void EngineStopFullScreenMovie();
