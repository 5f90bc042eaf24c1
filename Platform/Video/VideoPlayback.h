#pragma once
// A recording stand-in for the platform's media playback: URL assets with
// their tracks, player items, a player whose clock a test advances, the
// audio session, and an asset reader handing out decoded frames by time.
// Nothing is decoded or shown: what an asset holds is described beforehand
// (MediaLibrary) and frames are synthetic. Key loading completes on a thread
// of its own; status changes of items arrive on the main run loop;
// key-value observations and notifications run on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Video/MediaObject.h"
#include "Platform/Video/MediaTime.h"
#include "Platform/Video/VideoBuffers.h"

// A failure as the platform reports it.
struct MediaError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// What the stand-in finds behind a URL.
struct MediaDescription
{
    bool playable = true;
    // A key whose loading fails, with the error.
    std::string failingKey;
    MediaError keyError;
    // The item fails when a player takes it.
    bool itemFails = false;
    MediaError itemError;
    // Whether player items answer for their duration (else the asset's is read).
    bool itemAnswersDuration = true;
    int64_t durationValue = 600;
    int32_t timescale = 600;
    bool hasVideo = true;
    int32_t width = 64;
    int32_t height = 32;
    // Frames of the video track: frame i is presented at i * frameDuration.
    int64_t frameDuration = 60;
    std::vector<int32_t> audioTrackIds;
    // Asset reader failures.
    bool readerCannotBeCreated = false;
    bool readerCannotAddOutput = false;
    bool readerCannotStart = false;
};

class MediaLibrary
{
public:
    static void Register(const std::string& url, const MediaDescription& description);
    static void Clear();
    static std::optional<MediaDescription> Find(const std::string& url);
};

constexpr const char* kAVMediaTypeVideo = "vide";
constexpr const char* kAVMediaTypeAudio = "soun";
constexpr const char* kAVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
constexpr const char* kAVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

class AVURLAsset;

struct AVAssetTrack
{
    int32_t trackID = 0;
    std::string mediaType;
    double naturalWidth = 0;
    double naturalHeight = 0;
    AVURLAsset* asset = nullptr;
};

enum AVKeyValueStatus : int32_t
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
};

class AVURLAsset : public MediaObject
{
public:
    // Null when the text is not a URL.
    static AVURLAsset* Create(const std::string& url);

    const std::string& URLString() const { return m_URL; }
    bool IsFileURL() const { return m_FileURL; }
    // Loads on a thread of its own; the completion runs there.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    AVKeyValueStatus StatusOfValue(const std::string& key, MediaError* error) const;
    bool IsPlayable() const;
    std::vector<AVAssetTrack*> TracksWithMediaType(const std::string& mediaType);
    CMTime Duration() const;
    const MediaDescription& Description() const { return m_Description; }

private:
    AVURLAsset() = default;
    ~AVURLAsset() override;
    std::string m_URL;
    bool m_FileURL = false;
    bool m_Known = false;
    MediaDescription m_Description;
    std::vector<std::unique_ptr<AVAssetTrack>> m_Tracks;
    mutable std::mutex m_Lock;
    std::map<std::string, AVKeyValueStatus> m_Loaded;
    std::vector<std::thread> m_Loaders;
};

// Observers of one key of an object: added with "initial" they hear the
// current value at once; each change is heard in the order they were added.
// A change is heard by the observers there when it began: one removed while
// it is told is not called afterwards in it, one added while it is told first
// hears the next change, and when an observer destroys the object that owns
// these observers the telling ends there.
class KeyObservers
{
public:
    typedef std::function<void()> Observer;
    KeyObservers() = default;
    KeyObservers(const KeyObservers&) = delete;
    KeyObservers& operator=(const KeyObservers&) = delete;
    ~KeyObservers();
    int64_t Add(Observer observer, bool initial);
    void Remove(int64_t token);
    void Notify();
    size_t Count() const { return m_Observers.size(); }

private:
    struct Entry
    {
        int64_t token = 0;
        Observer observer;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> m_Observers;
    int64_t m_Next = 1;
};

struct AVAudioMixInput
{
    int32_t trackID = 0;
    float volume = 1.0F;
    CMTime at;
};

enum AVPlayerItemStatus : int32_t
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

class AVPlayerItem : public MediaObject
{
public:
    static AVPlayerItem* Create(AVURLAsset* asset);
    AVURLAsset* Asset() const { return m_Asset; }
    AVPlayerItemStatus Status() const { return m_Status; }
    const MediaError& Error() const { return m_Error; }
    bool AnswersDuration() const { return m_Asset->Description().itemAnswersDuration; }
    CMTime Duration() const;
    // "status".
    KeyObservers& StatusObservers() { return m_StatusObservers; }
    void SetAudioMix(const std::vector<AVAudioMixInput>& mix) { m_AudioMix = mix; }
    const std::vector<AVAudioMixInput>& AudioMix() const { return m_AudioMix; }

private:
    friend class AVPlayer;
    explicit AVPlayerItem(AVURLAsset* asset) : m_Asset(asset) {}
    ~AVPlayerItem() override { MediaRelease(m_Asset); }
    // A player took it: the status settles on the main run loop.
    void ScheduleReadiness();

    AVURLAsset* m_Asset;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    MediaError m_Error;
    KeyObservers m_StatusObservers;
    std::vector<AVAudioMixInput> m_AudioMix;
    bool m_Scheduled = false;
};

class AVPlayer : public MediaObject
{
public:
    static AVPlayer* Create(AVPlayerItem* item);
    AVPlayerItem* CurrentItem() const { return m_Item; }
    void ReplaceCurrentItem(AVPlayerItem* item);
    // "currentItem".
    KeyObservers& CurrentItemObservers() { return m_ItemObservers; }

    float Rate() const { return m_Rate; }
    void SetRate(float rate) { m_Rate = rate; }
    void Play() { m_Rate = 1.0F; }
    void Pause() { m_Rate = 0.0F; }
    CMTime CurrentTime() const { return m_Time; }
    void SeekToTime(CMTime time);
    const std::vector<CMTime>& Seeks() const { return m_Seeks; }

    // External playback: the newer setter where the player answers it.
    static bool AnswersAllowsExternalPlayback();
    static void SetAnswersAllowsExternalPlayback(bool answers);
    void SetAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }
    void SetUsesExternalPlaybackWhileExternalScreenIsActive(bool uses) { m_UsesExternalPlayback = uses; }
    bool AllowsExternalPlayback() const { return m_AllowsExternalPlayback; }
    bool UsesExternalPlaybackWhileExternalScreenIsActive() const { return m_UsesExternalPlayback; }

    // The test's clock: moves the time on by rate x seconds (in the item's
    // timescale), stopping at the item's end, where the end notification is
    // posted once.
    void Advance(double seconds);

private:
    AVPlayer() = default;
    ~AVPlayer() override { MediaRelease(m_Item); }
    AVPlayerItem* m_Item = nullptr;
    KeyObservers m_ItemObservers;
    float m_Rate = 0.0F;
    CMTime m_Time = CMTimeZero();
    std::vector<CMTime> m_Seeks;
    bool m_AllowsExternalPlayback = true;
    bool m_UsesExternalPlayback = true;
    bool m_EndPosted = false;
};

// The layer a view shows a player through (holds its player).
class AVPlayerLayer
{
public:
    AVPlayerLayer() = default;
    ~AVPlayerLayer() { MediaRelease(m_Player); }
    AVPlayerLayer(const AVPlayerLayer&) = delete;
    AVPlayerLayer& operator=(const AVPlayerLayer&) = delete;
    AVPlayer* Player() const { return m_Player; }
    void SetPlayer(AVPlayer* player)
    {
        MediaRetain(player);
        MediaRelease(m_Player);
        m_Player = player;
    }

private:
    AVPlayer* m_Player = nullptr;
};

class AVAudioSession
{
public:
    static AVAudioSession& Shared();
    void SetActive(bool active) { m_Active = active; }
    bool IsActive() const { return m_Active; }

private:
    bool m_Active = false;
};

enum AVAssetReaderStatus : int32_t
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

class AVAssetReader;

// Decoded frames of one track, in presentation order, within the reader's
// time range. It holds the track's asset (the tracks go with it).
class AVAssetReaderTrackOutput : public MediaObject
{
public:
    static AVAssetReaderTrackOutput* Create(AVAssetTrack* track, uint32_t pixelFormat, bool alwaysCopiesSampleData);
    uint32_t PixelFormat() const { return m_PixelFormat; }
    bool AlwaysCopiesSampleData() const { return m_AlwaysCopies; }
    // The next frame (the caller holds it), or null at the end.
    CMSampleBuffer* CopyNextSampleBuffer();
    int FramesHandedOut() const { return m_HandedOut; }

private:
    friend class AVAssetReader;
    AVAssetReaderTrackOutput() = default;
    ~AVAssetReaderTrackOutput() override;
    AVAssetTrack* m_Track = nullptr;
    uint32_t m_PixelFormat = 0;
    bool m_AlwaysCopies = true;
    AVAssetReader* m_Reader = nullptr;
    int64_t m_Next = 0;
    int m_HandedOut = 0;
};

class AVAssetReader : public MediaObject
{
public:
    // Null (with the error) when the asset cannot be read.
    static AVAssetReader* Create(AVURLAsset* asset, MediaError* error);
    void SetTimeRange(CMTime start, CMTime duration);
    CMTime RangeStart() const { return m_Start; }
    CMTime RangeDuration() const { return m_Duration; }
    bool CanAddOutput(AVAssetReaderTrackOutput* output) const;
    void AddOutput(AVAssetReaderTrackOutput* output);
    bool StartReading();
    void CancelReading();
    AVAssetReaderStatus Status() const { return m_Status; }
    const MediaError& Error() const { return m_Error; }

private:
    friend class AVAssetReaderTrackOutput;
    explicit AVAssetReader(AVURLAsset* asset) : m_Asset(asset) {}
    ~AVAssetReader() override;
    AVURLAsset* m_Asset;
    std::vector<AVAssetReaderTrackOutput*> m_Outputs;
    CMTime m_Start = CMTimeZero();
    CMTime m_Duration;
    AVAssetReaderStatus m_Status = AVAssetReaderStatusUnknown;
    MediaError m_Error;
};
