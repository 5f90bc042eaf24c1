#pragma once
// Plays a movie asset into a view or, frame by frame, into a texture of the
// selected API through its own video sampling; readiness and the end of the
// movie go to a delegate. Everything runs on the main thread (the asset's
// keys load elsewhere and hand the work back to the main queue).
#include <cstdint>
#include <memory>
#include <string>
#include "Classes/Orvel/CMVideoSampling.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/Video/MediaTime.h"

class AVPlayer;
class AVPlayerItem;
class AVPlayerLayer;
class AVURLAsset;
class AVAssetReader;
class AVAssetReaderTrackOutput;
class CMSampleBuffer;
struct MediaError;

// A view backed by the platform's player layer.
class VideoPlayerView : public UIView
{
public:
    VideoPlayerView(float x, float y, float width, float height);
    // The player goes first.
    ~VideoPlayerView();
    VideoPlayerView(const VideoPlayerView&) = delete;
    VideoPlayerView& operator=(const VideoPlayerView&) = delete;
    AVPlayer* Player() const;
    void SetPlayer(AVPlayer* player);
    AVPlayerLayer* Layer() const { return m_Layer.get(); }

private:
    std::unique_ptr<AVPlayerLayer> m_Layer;
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
};

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Not owned.
    VideoPlayerDelegate* delegate = nullptr;

    // Starts loading; false when no asset could be made of the URL.
    bool LoadVideo(const std::string& url);
    bool PlayToView(VideoPlayerView* view);
    // Plays and reads frames for CurFrameTexture (none for a non-file URL).
    bool PlayToTexture();
    // The texture of the frame at the player's time; once per rendered frame.
    uint64_t CurFrameTexture();

    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    // Whole seconds.
    void SeekTo(float seconds);
    void SeekToTimestamp(CMTime time);
    bool SetAudioVolume(float volume);
    bool ReadyToPlay() const { return m_PlayerReady; }
    double VideoWidth() const { return m_VideoWidth; }
    double VideoHeight() const { return m_VideoHeight; }
    CMTime Duration() const { return m_Duration; }
    // 0 until the duration is known.
    double DurationSeconds() const;
    void UnloadPlayer();

    // Whether the URL can be played into a texture (a file URL).
    static bool CanPlayToTexture(const std::string& url);
    // Set by any player once the audio route changed; never cleared.
    static bool AudioRouteChanged();

    AVPlayer* Player() const { return m_Player; }
    AVPlayerItem* PlayerItem() const { return m_PlayerItem; }
    AVAssetReader* Reader() const { return m_Reader; }
    AVAssetReaderTrackOutput* VideoOutput() const { return m_VideoOut; }
    const CMVideoSampling& VideoSampling() const { return m_VideoSampling; }

private:
    void PrepareAsset(AVURLAsset* asset);
    void ObserveItemStatus();
    void ObserveCurrentItem();
    void BecomeReadyIfBoth();
    bool Play(VideoPlayerView* view);
    bool PrepareReader();
    void PlayerItemDidReachEnd();
    void OnAudioRouteChanged();
    void DropPlayerItem();
    void CleanupCVTextureCache();
    void CleanupAssetReader();
    void CleanupPlayer();
    static void ReportError(const MediaError& error, const char* category);
    static void ReportErrorWithString(const char* text, const char* category);

    AVPlayerItem* m_PlayerItem = nullptr;
    AVPlayer* m_Player = nullptr;
    AVAssetReader* m_Reader = nullptr;
    AVAssetReaderTrackOutput* m_VideoOut = nullptr;
    CMSampleBuffer* m_CMSampleBuffer = nullptr;
    CMVideoSampling m_VideoSampling;
    CMTime m_Duration = CMTimeZero();
    CMTime m_CurTime = CMTimeZero();
    CMTime m_CurFrameTimestamp = CMTimeZero();
    CMTime m_LastFrameTimestamp = CMTimeZero();
    double m_VideoWidth = 0;
    double m_VideoHeight = 0;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;

    int64_t m_StatusObservation = 0;
    int64_t m_CurrentItemObservation = 0;
    int64_t m_EndObserver = 0;
    int64_t m_RouteObserver = 0;
    // Work handed to the main queue finds the player only while it lives.
    std::shared_ptr<VideoPlayer*> m_Alive;
};
