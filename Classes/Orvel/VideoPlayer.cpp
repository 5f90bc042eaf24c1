/*
 * Plays a movie either into a view or into a texture that the caller fetches frame by frame.
 * LoadVideo loads the asset's values in the background and returns to the main queue, where
 * PrepareAsset builds the player item and player. Two observers then each set a flag, and the
 * delegate is told once both are set; Play refuses before that. In texture mode the player
 * supplies the clock and an asset reader supplies the pictures, which CurFrameTexture matches by
 * timestamp. UnloadPlayer returns everything to the unloaded state.
 */
#include "Classes/Orvel/VideoPlayer.h"
#include <algorithm>
#include <cmath>
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/Video/VideoPlayback.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Shared by all players; once a route change sets it, it stays set for the rest of the process.
bool s_AudioRouteChanged = false;

template <typename T>
void DropMedia(T*& object)
{
    MediaRelease(object);
    object = nullptr;
}
} // namespace

// ---- The view ---------------------------------------------------------------------
VideoPlayerView::VideoPlayerView(float x, float y, float width, float height)
    : UIView(x, y, width, height), m_Layer(std::make_unique<AVPlayerLayer>())
{
}

VideoPlayerView::~VideoPlayerView()
{
    SetPlayer(nullptr);
}

AVPlayer* VideoPlayerView::Player() const
{
    return m_Layer->Player();
}

void VideoPlayerView::SetPlayer(AVPlayer* player)
{
    m_Layer->SetPlayer(player);
}

// ---- The player -------------------------------------------------------------------
VideoPlayer::VideoPlayer() : m_Alive(std::make_shared<VideoPlayer*>(this)) {}

VideoPlayer::~VideoPlayer()
{
    // Expires the weak pointers first, so a load that reaches the main queue later finds no player
    // and just releases its asset.
    m_Alive.reset();
    UnloadPlayer();
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    // Matches the limit in PrepareReader, which reads frames from file URLs only; a text that does
    // not parse gives false.
    const std::optional<URL> parsed = URL::Parse(url);
    return parsed && parsed->scheme == "file";
}

bool VideoPlayer::AudioRouteChanged()
{
    return s_AudioRouteChanged;
}

bool VideoPlayer::LoadVideo(const std::string& url)
{
    AVURLAsset* asset = AVURLAsset::Create(url);
    if (asset == nullptr)
        return false;
    std::weak_ptr<VideoPlayer*> alive = m_Alive;
    // The loader keeps the asset until the main queue has it.
    asset->Retain();
    // The callback holds only a weak pointer, as the player may be destroyed before loading ends.
    // The hop to the main queue keeps the check and PrepareAsset there; the loader's reference is
    // released whether or not the player still exists.
    asset->LoadValuesAsynchronously({"tracks", "playable"}, [asset, alive] {
        RunLoop::Main().DispatchAsync([asset, alive] {
            if (std::shared_ptr<VideoPlayer*> player = alive.lock())
                (*player)->PrepareAsset(asset);
            asset->Release();
        });
    });
    asset->Release();
    return true;
}

void VideoPlayer::PrepareAsset(AVURLAsset* asset)
{
    for (const char* key : {"tracks", "playable"})
    {
        MediaError error;
        if (asset->StatusOfValue(key, &error) == AVKeyValueStatusFailed)
        {
            ReportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }

    // The old item's observers must go before their ids are overwritten below, or they could no
    // longer be removed.
    DropPlayerItem();
    m_PlayerItem = AVPlayerItem::Create(asset);
    m_StatusObservation = m_PlayerItem->StatusObservers().Add([this] { ObserveItemStatus(); }, true);
    AVPlayerItem* item = m_PlayerItem;
    m_EndObserver = NotificationCenter::Default().AddObserver(
        kAVPlayerItemDidPlayToEndTimeNotification, [this, item](const PostedNotification& posted) {
            // The observer is registered by name, not by item, so notifications from other items
            // are filtered out by address.
            if (posted.object == item)
                PlayerItemDidReachEnd();
        });

    // The player outlives a change of item: a later load reuses it, and its observers and audio
    // session setup are not repeated.
    if (m_Player == nullptr)
    {
        m_Player = AVPlayer::Create(m_PlayerItem);
        m_CurrentItemObservation = m_Player->CurrentItemObservers().Add([this] { ObserveCurrentItem(); }, true);
        if (AVPlayer::AnswersAllowsExternalPlayback())
            m_Player->SetAllowsExternalPlayback(false);
        else
            m_Player->SetUsesExternalPlaybackWhileExternalScreenIsActive(false);
        if (GetSystemVersionFlags().atLeast60)
        {
            AVAudioSession::Shared().SetActive(true);
            m_RouteObserver = NotificationCenter::Default().AddObserver(
                kAVAudioSessionRouteChangeNotification, [this](const PostedNotification&) { OnAudioRouteChanged(); });
        }
    }
    if (m_Player->CurrentItem() != m_PlayerItem)
        m_Player->ReplaceCurrentItem(m_PlayerItem);
    else
        m_Player->SeekToTime(CMTimeZero());
}

void VideoPlayer::ObserveCurrentItem()
{
    if (m_Player == nullptr || m_Player->CurrentItem() == nullptr)
        return;
    m_ItemReady = true;
    BecomeReadyIfBoth();
}

void VideoPlayer::ObserveItemStatus()
{
    if (m_PlayerItem == nullptr)
        return;
    if (m_PlayerItem->Status() == AVPlayerItemStatusFailed)
    {
        ReportError(m_PlayerItem->Error(), "prepareAsset");
        return;
    }
    if (m_PlayerItem->Status() != AVPlayerItemStatusReadyToPlay)
        return;
    AVURLAsset* asset = m_PlayerItem->Asset();
    const std::vector<AVAssetTrack*> video = asset->TracksWithMediaType(kAVMediaTypeVideo);
    if (!video.empty())
    {
        // A first size from the track; in texture mode CurFrameTexture replaces it with the size
        // of each sampled frame.
        m_VideoWidth = video[0]->naturalWidth;
        m_VideoHeight = video[0]->naturalHeight;
    }
    m_Duration = m_PlayerItem->AnswersDuration() ? m_PlayerItem->Duration() : asset->Duration();
    m_AssetReady = true;
    BecomeReadyIfBoth();
}

// Item status and current item can arrive in either order, so both observers call this.
// m_PlayerReady stays set until UnloadPlayer, so the delegate is called at most once in between.
void VideoPlayer::BecomeReadyIfBoth()
{
    if (!m_AssetReady || !m_ItemReady || m_PlayerReady)
        return;
    m_PlayerReady = true;
    if (delegate != nullptr)
        delegate->OnPlayerReady();
}

bool VideoPlayer::Play(VideoPlayerView* view)
{
    if (!m_PlayerReady)
        return false;
    if (view != nullptr)
        view->SetPlayer(m_Player);
    else
        PrepareReader();
    m_CurFrameTimestamp = m_LastFrameTimestamp = CMTimeZero();
    m_Player->Play();
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return Play(view);
}

bool VideoPlayer::PlayToTexture()
{
    return Play(nullptr);
}

bool VideoPlayer::PrepareReader()
{
    // Readiness guarantees that m_PlayerItem exists and that ObserveItemStatus has set m_Duration,
    // both used below.
    if (!m_PlayerReady)
        return false;
    CleanupAssetReader();
    AVURLAsset* asset = m_PlayerItem->Asset();
    if (!asset->IsFileURL())
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    MediaError error;
    m_Reader = AVAssetReader::Create(asset, &error);
    if (m_Reader == nullptr)
    {
        // Nothing can be read without a reader.
        ReportError(error, "prepareReader");
        return false;
    }
    m_Reader->SetTimeRange(CMTimeZero(), m_Duration);
    const std::vector<AVAssetTrack*> video = asset->TracksWithMediaType(kAVMediaTypeVideo);
    m_VideoOut = AVAssetReaderTrackOutput::Create(video.empty() ? nullptr : video[0], kCVPixelFormatType_32BGRA, false);
    if (!m_Reader->CanAddOutput(m_VideoOut))
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
    else
        m_Reader->AddOutput(m_VideoOut);
    if (m_Reader->StartReading())
    {
        CleanupCVTextureCache();
        InitVideoSampling(&m_VideoSampling);
    }
    else
    {
        ReportError(m_Reader->Error(), "prepareReader");
    }
    return false;
}

// Returns the earlier texture when nothing newer is due, and 0 when there is no reader or the
// samples run out.
uint64_t VideoPlayer::CurFrameTexture()
{
    if (m_Reader == nullptr)
        return 0;
    const uint64_t previous = LastSampledVideoTexture(&m_VideoSampling);
    const CMTime now = m_Player != nullptr ? m_Player->CurrentTime() : CMTimeZero();
    // After a route change the platform pauses the player; the movie goes on.
    if (s_AudioRouteChanged && m_Player != nullptr && m_Player->Rate() == 0.0F)
        m_Player->SetRate(1.0F);
    if (CMTimeCompare(now, m_CurTime) == 0 || m_Reader->Status() != AVAssetReaderStatusReading)
        return previous;
    m_CurTime = now;
    // Reads ahead to the first sample later than the clock, dropping those before it. With samples
    // every 0.04 s and a clock of 0.10, it passes 0.00, 0.04 and 0.08 and stops at 0.12.
    while (m_Reader->Status() == AVAssetReaderStatusReading && CMTimeCompare(m_CurFrameTimestamp, m_CurTime) <= 0)
    {
        DropMedia(m_CMSampleBuffer);
        m_CMSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        if (m_CMSampleBuffer == nullptr)
        {
            // The earlier texture is released with the sampling state, so 0 is returned instead of
            // its id.
            CleanupCVTextureCache();
            return 0;
        }
        m_CurFrameTimestamp = m_CMSampleBuffer->PresentationTime();
    }
    if (CMTimeCompare(m_LastFrameTimestamp, m_CurFrameTimestamp) >= 0)
        return previous;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    int width = 0;
    int height = 0;
    const uint64_t texture = SampleVideoFrame(&m_VideoSampling, m_CMSampleBuffer, &width, &height);
    m_VideoWidth = width;
    m_VideoHeight = height;
    return texture;
}

bool VideoPlayer::IsPlaying() const
{
    // m_PlayerReady implies m_Player is set: ObserveCurrentItem needs a player before raising its
    // flag, and UnloadPlayer clears both.
    return m_PlayerReady && m_Player->Rate() != 0.0F;
}

void VideoPlayer::Pause()
{
    if (m_PlayerReady && IsPlaying())
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && !IsPlaying())
        m_Player->Play();
}

void VideoPlayer::SeekToTimestamp(CMTime time)
{
    if (m_Player != nullptr)
        m_Player->SeekToTime(time);
    // Both times move with the target. After a jump from 2 s to 10 s, CurFrameTexture reads past
    // the samples in between until one lies beyond the clock.
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(CMTimeZero());
}

void VideoPlayer::SeekTo(float seconds)
{
    // A time that is no number has no whole second to go to; one too large
    // for a media time is held at the largest the time can take.
    if (std::isnan(seconds))
    {
        ErrorString("VideoPlayer: cannot seek to a time that is not a number");
        return;
    }
    // Just below the int64_t limit of about 9.22e18, since casting a larger value is undefined.
    // Fractions are cut toward zero: 2.75 seeks to 2 s.
    constexpr double kLongest = 9.0e18;
    const double clamped = std::max(-kLongest, std::min(static_cast<double>(seconds), kLongest));
    SeekToTimestamp(CMTimeMake(static_cast<int64_t>(clamped), 1));
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    std::vector<AVAudioMixInput> mix;
    // The mix belongs to the current item, so a volume set here does not carry over to the item of
    // a later load.
    for (AVAssetTrack* track : m_PlayerItem->Asset()->TracksWithMediaType(kAVMediaTypeAudio))
        mix.push_back({track->trackID, volume, CMTimeZero()});
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

double VideoPlayer::DurationSeconds() const
{
    return CMTimeIsValid(m_Duration) ? CMTimeGetSeconds(m_Duration) : 0.0;
}

void VideoPlayer::PlayerItemDidReachEnd()
{
    if (delegate != nullptr)
        delegate->OnPlayerDidFinishPlayingVideo();
}

void VideoPlayer::OnAudioRouteChanged()
{
    s_AudioRouteChanged = true;
}

void VideoPlayer::DropPlayerItem()
{
    if (m_PlayerItem == nullptr)
        return;
    // Both callbacks capture this player, so they are removed before the item is released.
    m_PlayerItem->StatusObservers().Remove(m_StatusObservation);
    NotificationCenter::Default().RemoveObserver(m_EndObserver);
    m_StatusObservation = 0;
    m_EndObserver = 0;
    DropMedia(m_PlayerItem);
}

void VideoPlayer::CleanupCVTextureCache()
{
    DropMedia(m_CMSampleBuffer);
    ReleaseVideoSampling(&m_VideoSampling);
}

void VideoPlayer::CleanupAssetReader()
{
    if (m_Reader != nullptr)
        m_Reader->CancelReading();
    DropMedia(m_Reader);
    DropMedia(m_VideoOut);
}

void VideoPlayer::CleanupPlayer()
{
    if (m_Player != nullptr)
    {
        // Zero means no route observer was added, as on systems before 6.0.
        if (m_RouteObserver != 0)
            NotificationCenter::Default().RemoveObserver(m_RouteObserver);
        m_RouteObserver = 0;
        m_Player->CurrentItemObservers().Remove(m_CurrentItemObservation);
        m_CurrentItemObservation = 0;
        m_Player->Pause();
    }
    // The item's observers go with it.
    DropPlayerItem();
    DropMedia(m_Player);
}

void VideoPlayer::UnloadPlayer()
{
    // The sample and its texture go first, then the reader they came from, then the player.
    // Clearing the flags at the end lets the next load announce readiness again.
    CleanupCVTextureCache();
    CleanupAssetReader();
    CleanupPlayer();
    m_VideoWidth = m_VideoHeight = 0;
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = CMTimeZero();
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

void VideoPlayer::ReportError(const MediaError& error, const char* category)
{
    ConsolePrint("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    ConsolePrint("%s\n", error.localizedFailureReason.c_str());
}

void VideoPlayer::ReportErrorWithString(const char* text, const char* category)
{
    ConsolePrint("[%s]Error: %s\n", category, text);
}
