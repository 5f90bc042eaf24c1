// Full-screen movies over the game: the context that pauses the player
// while the movie covers the screen and the holder view that catches the
// touches on it.
#include "Classes/Orvel/FullScreenMovie.h"
#include <utility>
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/OrvelViewController.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/MoviePlayer/MoviePlayerController.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Misc/PlayerState.h"

namespace
{
bool s_Playing = false;
// The playing context; the scheduled start and the caller share it.
std::shared_ptr<MoviePlayerContext> s_Current;
} // namespace

MovieHolderView::MovieHolderView(UIView* movieView, bool cancelOnTouch)
    : m_MovieView(movieView), m_CancelOnTouch(cancelOnTouch)
{
    const UIView* root = OrvelGetRootView();
    const float width = root != nullptr ? root->BoundsWidth() : 0.0F;
    const float height = root != nullptr ? root->BoundsHeight() : 0.0F;
    SetFrame(0.0F, 0.0F, width, height);
    if (m_MovieView != nullptr)
    {
        m_MovieView->SetFrame(0.0F, 0.0F, width, height);
        AddSubview(m_MovieView);
    }
    SetBackgroundColor(ViewColor());
}

// Touches on the movie never reach the game.
void MovieHolderView::TouchesBegan(const UITouchSet&, const UIEvent&) {}
void MovieHolderView::TouchesMoved(const UITouchSet&, const UIEvent&) {}
void MovieHolderView::TouchesCancelled(const UITouchSet&, const UIEvent&) {}

void MovieHolderView::TouchesEnded(const UITouchSet&, const UIEvent&)
{
    MoviePlayerContext* context = MoviePlayerContext::CurrentPlayingContext();
    if (context != nullptr && m_CancelOnTouch)
        context->Finish();
}

std::shared_ptr<MoviePlayerContext> MoviePlayerContext::InitAndPlay(const std::string& url, const ViewColor& backgroundColor,
                                                                    int64_t movieControlMode, int64_t scalingMode,
                                                                    bool cancelOnTouch)
{
    std::shared_ptr<MoviePlayerContext> context(new MoviePlayerContext());
    // One movie at a time: the new one takes over from the one playing, and
    // the game stays paused in between.
    if (const std::shared_ptr<MoviePlayerContext> previous = s_Current)
    {
        previous->m_Finished = true;
        previous->EndMovie();
    }
    s_Playing = true;
    s_Current = context;
    ChangePlayerState(kPlayerPaused);
    context->m_BackgroundColor = backgroundColor;
    context->m_MovieControlMode = movieControlMode;
    context->m_ScalingMode = scalingMode;
    context->m_CancelOnTouch = cancelOnTouch;
    std::weak_ptr<MoviePlayerContext> scheduled = context;
    RunLoop::Main().PerformAfterDelay(0.0, [scheduled, url] {
        if (std::shared_ptr<MoviePlayerContext> alive = scheduled.lock())
            alive->ActuallyStartTheMovie(url);
    });
    return context;
}

MoviePlayerContext::~MoviePlayerContext()
{
    if (m_MovieHolderView != nullptr)
        Finish();
    for (int64_t& token : m_Observers)
        if (token != 0)
            NotificationCenter::Default().RemoveObserver(token);
}

bool MoviePlayerContext::IsPlaying()
{
    return s_Playing;
}

MoviePlayerContext* MoviePlayerContext::CurrentPlayingContext()
{
    return s_Current.get();
}

void MoviePlayerContext::Stop()
{
    Finish();
}

void MoviePlayerContext::ActuallyStartTheMovie(const std::string& url)
{
    // Stopped, or replaced by another movie, before its start came round.
    if (m_Finished)
        return;
    m_MoviePlayer = MoviePlayerController::Create(url);
    // Without a player the game stays paused until the movie is stopped.
    if (m_MoviePlayer == nullptr)
        return;
    m_MoviePlayer->BackgroundView()->SetBackgroundColor(m_BackgroundColor);
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->SetControlStyle(m_MovieControlMode);
    m_MoviePlayer->SetScalingMode(m_ScalingMode);
    const MoviePlayerController* player = m_MoviePlayer.get();
    const auto fromThisPlayer = [this, player](const PostedNotification& notification) {
        if (notification.object == player)
            MoviePlayBackDidFinish();
    };
    NotificationCenter& center = NotificationCenter::Default();
    m_Observers[0] = center.AddObserver(kMoviePlayerPlaybackDidFinishNotification, fromThisPlayer);
    m_Observers[1] = center.AddObserver(kMoviePlayerDidExitFullscreenNotification, fromThisPlayer);
    if (GetSystemVersionFlags().atLeast60)
        m_Observers[2] = center.AddObserver(kAudioSessionRouteChangeNotification,
                                            [this](const PostedNotification&) { AudioRouteChanged(); });
    m_MovieHolderView = std::make_unique<MovieHolderView>(m_MoviePlayer->View(), m_CancelOnTouch);
    if (UIView* root = OrvelGetRootView())
        root->AddSubview(m_MovieHolderView.get());
}

void MoviePlayerContext::MoviePlayBackDidFinish()
{
    Finish();
    SetStatusBarHidden(InfoDictionaryBool(MainBundleInfo(), "UIStatusBarHidden", false));
}

void MoviePlayerContext::AudioRouteChanged()
{
    // A route change must not leave the movie paused.
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->Play();
}

void MoviePlayerContext::Finish()
{
    // A second stop, or one of a movie another has replaced, must not end
    // the movie playing now nor resume the game under it.
    if (m_Finished)
        return;
    m_Finished = true;
    // The context may be the last reference's holder: keep it alive to the end.
    std::shared_ptr<MoviePlayerContext> keep = s_Current.get() == this ? s_Current : nullptr;
    if (keep != nullptr)
        s_Current.reset();
    EndMovie();
    ChangePlayerState(kPlayerRunning);
    s_Playing = false;
}

void MoviePlayerContext::EndMovie()
{
    if (m_MoviePlayer != nullptr)
    {
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
        for (int64_t& token : m_Observers)
        {
            if (token != 0)
                NotificationCenter::Default().RemoveObserver(token);
            token = 0;
        }
    }
    if (m_MovieHolderView != nullptr)
    {
        m_MovieHolderView->RemoveFromSuperview();
        m_MovieHolderView.reset();
    }
}

void EngineStopFullScreenMovie()
{
    if (MoviePlayerContext* context = MoviePlayerContext::CurrentPlayingContext())
        context->Stop();
}
