#include "Platform/Video/VideoPlayback.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
std::mutex s_LibraryLock;
std::map<std::string, MediaDescription>& Library()
{
    static std::map<std::string, MediaDescription> s_Library;
    return s_Library;
}

bool s_AnswersAllowsExternalPlayback = true;

constexpr int32_t kFirstVideoTrack = 1;

// Whether `time` lies before start + duration, exactly: in seconds a time
// near the end of the count rounds by hundreds of ticks, which would drop or
// keep frames at a range's edge. An invalid start or duration counts as zero.
// Each product stays below 2^126 (values below 2^63, timescales below 2^31).
bool BeforeRangeEnd(const CMTime& time, const CMTime& start, const CMTime& duration)
{
    if (!CMTimeIsValid(time))
        return false;
    const __int128 startValue = CMTimeIsValid(start) ? start.value : 0;
    const __int128 startScale = CMTimeIsValid(start) ? start.timescale : 1;
    const __int128 durationValue = CMTimeIsValid(duration) ? duration.value : 0;
    const __int128 durationScale = CMTimeIsValid(duration) ? duration.timescale : 1;
    const __int128 left = static_cast<__int128>(time.value) * startScale * durationScale;
    const __int128 right = (startValue * durationScale + durationValue * startScale) * time.timescale;
    return left < right;
}
} // namespace

void MediaLibrary::Register(const std::string& url, const MediaDescription& description)
{
    std::lock_guard<std::mutex> lock(s_LibraryLock);
    Library()[url] = description;
}

void MediaLibrary::Clear()
{
    std::lock_guard<std::mutex> lock(s_LibraryLock);
    Library().clear();
}

std::optional<MediaDescription> MediaLibrary::Find(const std::string& url)
{
    std::lock_guard<std::mutex> lock(s_LibraryLock);
    auto found = Library().find(url);
    if (found == Library().end())
        return std::nullopt;
    return found->second;
}

// ---- Assets --------------------------------------------------------------------
AVURLAsset* AVURLAsset::Create(const std::string& url)
{
    const std::optional<URL> parsed = URL::Parse(url);
    if (!parsed)
        return nullptr;
    AVURLAsset* asset = new AVURLAsset();
    asset->m_URL = url;
    asset->m_FileURL = parsed->scheme == "file";
    const std::optional<MediaDescription> description = MediaLibrary::Find(url);
    asset->m_Known = description.has_value();
    if (description)
        asset->m_Description = *description;
    if (asset->m_Known && asset->m_Description.hasVideo)
    {
        auto track = std::make_unique<AVAssetTrack>();
        track->trackID = kFirstVideoTrack;
        track->mediaType = kAVMediaTypeVideo;
        track->naturalWidth = asset->m_Description.width;
        track->naturalHeight = asset->m_Description.height;
        track->asset = asset;
        asset->m_Tracks.push_back(std::move(track));
    }
    if (asset->m_Known)
        for (int32_t id : asset->m_Description.audioTrackIds)
        {
            auto track = std::make_unique<AVAssetTrack>();
            track->trackID = id;
            track->mediaType = kAVMediaTypeAudio;
            track->asset = asset;
            asset->m_Tracks.push_back(std::move(track));
        }
    return asset;
}

AVURLAsset::~AVURLAsset()
{
    // A completion may give up the last reference on its own loader thread, which cannot wait for
    // itself: it is let go, as nothing of the asset is touched after the completion returns.
    for (std::thread& loader : m_Loaders)
        if (loader.get_id() == std::this_thread::get_id())
            loader.detach();
        else if (loader.joinable())
            loader.join();
}

void AVURLAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const std::string& key : keys)
        m_Loaded[key] = AVKeyValueStatusLoading;
    m_Loaders.emplace_back([this, keys, completion = std::move(completion)] {
        {
            std::lock_guard<std::mutex> loadedLock(m_Lock);
            for (const std::string& key : keys)
            {
                const bool fails = !m_Known ? key == "tracks" : key == m_Description.failingKey;
                m_Loaded[key] = fails ? AVKeyValueStatusFailed : AVKeyValueStatusLoaded;
            }
        }
        if (completion)
            completion();
    });
}

AVKeyValueStatus AVURLAsset::StatusOfValue(const std::string& key, MediaError* error) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_Loaded.find(key);
    const AVKeyValueStatus status = found != m_Loaded.end() ? found->second : AVKeyValueStatusUnknown;
    if (status == AVKeyValueStatusFailed && error != nullptr)
        *error = m_Known ? m_Description.keyError
                         : MediaError{"The requested URL was not found on this server.", "The file does not exist."};
    return status;
}

bool AVURLAsset::IsPlayable() const
{
    return m_Known && m_Description.playable;
}

std::vector<AVAssetTrack*> AVURLAsset::TracksWithMediaType(const std::string& mediaType)
{
    std::vector<AVAssetTrack*> tracks;
    for (const std::unique_ptr<AVAssetTrack>& track : m_Tracks)
        if (track->mediaType == mediaType)
            tracks.push_back(track.get());
    return tracks;
}

CMTime AVURLAsset::Duration() const
{
    return m_Known ? CMTimeMake(m_Description.durationValue, m_Description.timescale) : CMTime();
}

// ---- Observations -------------------------------------------------------------------
KeyObservers::~KeyObservers()
{
    // A notification under way holds its own references to the entries: it
    // sees them gone and stops.
    for (const std::shared_ptr<Entry>& entry : m_Observers)
        entry->removed = true;
}

int64_t KeyObservers::Add(Observer observer, bool initial)
{
    const int64_t token = m_Next++;
    auto entry = std::make_shared<Entry>();
    entry->token = token;
    entry->observer = std::move(observer);
    m_Observers.push_back(entry);
    if (initial)
        entry->observer();
    return token;
}

void KeyObservers::Remove(int64_t token)
{
    const auto found = std::find_if(m_Observers.begin(), m_Observers.end(),
                                    [token](const std::shared_ptr<Entry>& entry) { return entry->token == token; });
    if (found == m_Observers.end())
        return;
    (*found)->removed = true;
    m_Observers.erase(found);
}

void KeyObservers::Notify()
{
    // The observers there now, held on their own: any of them may remove
    // others, add new ones or destroy the owner of this list, after which
    // nothing of it may be touched.
    const std::vector<std::shared_ptr<Entry>> observers = m_Observers;
    for (const std::shared_ptr<Entry>& entry : observers)
    {
        if (!entry->removed)
            entry->observer();
    }
}

// ---- Items and the player ---------------------------------------------------------------
AVPlayerItem* AVPlayerItem::Create(AVURLAsset* asset)
{
    if (asset == nullptr)
        return nullptr;
    asset->Retain();
    return new AVPlayerItem(asset);
}

CMTime AVPlayerItem::Duration() const
{
    // Not known before the item is ready.
    return m_Status == AVPlayerItemStatusReadyToPlay ? m_Asset->Duration() : CMTime();
}

void AVPlayerItem::ScheduleReadiness()
{
    if (m_Scheduled)
        return;
    m_Scheduled = true;
    Retain();
    RunLoop::Main().DispatchAsync([this] {
        const MediaDescription& description = m_Asset->Description();
        if (description.itemFails || !m_Asset->IsPlayable())
        {
            m_Status = AVPlayerItemStatusFailed;
            m_Error = description.itemFails ? description.itemError
                                            : MediaError{"Cannot Open", "This media format is not supported."};
        }
        else
        {
            m_Status = AVPlayerItemStatusReadyToPlay;
        }
        m_StatusObservers.Notify();
        Release();
    });
}

AVPlayer* AVPlayer::Create(AVPlayerItem* item)
{
    AVPlayer* player = new AVPlayer();
    MediaRetain(item);
    player->m_Item = item;
    if (item != nullptr)
        item->ScheduleReadiness();
    return player;
}

void AVPlayer::ReplaceCurrentItem(AVPlayerItem* item)
{
    if (item == m_Item)
        return;
    MediaRetain(item);
    MediaRelease(m_Item);
    m_Item = item;
    m_Time = CMTimeZero();
    m_EndPosted = false;
    if (item != nullptr)
        item->ScheduleReadiness();
    m_ItemObservers.Notify();
}

void AVPlayer::SeekToTime(CMTime time)
{
    m_Seeks.push_back(time);
    m_Time = time;
    m_EndPosted = false;
}

bool AVPlayer::AnswersAllowsExternalPlayback()
{
    return s_AnswersAllowsExternalPlayback;
}

void AVPlayer::SetAnswersAllowsExternalPlayback(bool answers)
{
    s_AnswersAllowsExternalPlayback = answers;
}

void AVPlayer::Advance(double seconds)
{
    if (m_Item == nullptr || m_Item->Status() != AVPlayerItemStatusReadyToPlay)
        return;
    const CMTime end = m_Item->Asset()->Duration();
    const int32_t timescale = end.timescale > 0 ? end.timescale : 600;
    // The clock moves in ticks of the item's timescale: the time converts to them exactly and the step
    // is added to it there. In seconds a time near the end of the count is off by hundreds of ticks,
    // which would move a paused clock. A seek may go far beyond what the timescale counts: such a time
    // is held at the count's limit, which lies past the end or before the start. A step that is no
    // number takes the clock back to the start.
    constexpr double kStepLimit = 18446744073709551616.0;  // 2^64: past the whole count either way
    const double step = std::round(seconds * m_Rate * timescale);
    __int128 ticks = 0;
    if (std::isnan(step))
    {
        ticks = std::numeric_limits<int64_t>::min();
    }
    else
    {
        if (CMTimeIsValid(m_Time))
        {
            // To the nearest tick, halves away from zero.
            const __int128 scaled = static_cast<__int128>(m_Time.value) * timescale * 2;
            const __int128 twice = static_cast<__int128>(m_Time.timescale) * 2;
            ticks = scaled >= 0 ? (scaled + m_Time.timescale) / twice : -((-scaled + m_Time.timescale) / twice);
        }
        ticks += static_cast<__int128>(std::clamp(step, -kStepLimit, kStepLimit));
    }
    const int64_t value = ticks >= std::numeric_limits<int64_t>::max()   ? std::numeric_limits<int64_t>::max()
                          : ticks <= std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::min()
                                                                          : static_cast<int64_t>(ticks);
    CMTime moved = CMTimeMake(value, timescale);
    if (CMTimeCompare(moved, end) >= 0)
        moved = end;
    if (moved.value < 0)
        moved = CMTimeMake(0, timescale);
    m_Time = moved;
    if (CMTimeCompare(m_Time, end) == 0 && !m_EndPosted)
    {
        m_EndPosted = true;
        m_Rate = 0.0F;
        NotificationCenter::Default().Post(kAVPlayerItemDidPlayToEndTimeNotification, m_Item);
    }
}

AVAudioSession& AVAudioSession::Shared()
{
    static AVAudioSession s_Session;
    return s_Session;
}

// ---- Reading --------------------------------------------------------------------
AVAssetReader* AVAssetReader::Create(AVURLAsset* asset, MediaError* error)
{
    if (asset == nullptr || asset->Description().readerCannotBeCreated || !asset->IsPlayable())
    {
        if (error != nullptr)
            *error = MediaError{"Cannot Open", "The asset cannot be read."};
        return nullptr;
    }
    asset->Retain();
    AVAssetReader* reader = new AVAssetReader(asset);
    reader->m_Duration = asset->Duration();
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    for (AVAssetReaderTrackOutput* output : m_Outputs)
    {
        output->m_Reader = nullptr;
        output->Release();
    }
    MediaRelease(m_Asset);
}

void AVAssetReader::SetTimeRange(CMTime start, CMTime duration)
{
    m_Start = start;
    m_Duration = duration;
}

bool AVAssetReader::CanAddOutput(AVAssetReaderTrackOutput* output) const
{
    return output != nullptr && output->m_Reader == nullptr && m_Status == AVAssetReaderStatusUnknown &&
           !m_Asset->Description().readerCannotAddOutput && output->m_Track != nullptr &&
           output->m_Track->asset == m_Asset;
}

void AVAssetReader::AddOutput(AVAssetReaderTrackOutput* output)
{
    if (!CanAddOutput(output))
        return;
    output->Retain();
    output->m_Reader = this;
    m_Outputs.push_back(output);
}

bool AVAssetReader::StartReading()
{
    if (m_Status != AVAssetReaderStatusUnknown || m_Outputs.empty() || m_Asset->Description().readerCannotStart)
    {
        m_Status = AVAssetReaderStatusFailed;
        m_Error = MediaError{"Operation Stopped", "The reader could not start reading."};
        return false;
    }
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::CancelReading()
{
    if (m_Status == AVAssetReaderStatusReading || m_Status == AVAssetReaderStatusUnknown)
        m_Status = AVAssetReaderStatusCancelled;
}

AVAssetReaderTrackOutput* AVAssetReaderTrackOutput::Create(AVAssetTrack* track, uint32_t pixelFormat,
                                                           bool alwaysCopiesSampleData)
{
    if (track == nullptr)
        return nullptr;
    AVAssetReaderTrackOutput* output = new AVAssetReaderTrackOutput();
    // The track lives as long as its asset, which may have no other holder by the time the output
    // is added to a reader or read.
    MediaRetain(track->asset);
    output->m_Track = track;
    output->m_PixelFormat = pixelFormat;
    output->m_AlwaysCopies = alwaysCopiesSampleData;
    return output;
}

AVAssetReaderTrackOutput::~AVAssetReaderTrackOutput()
{
    MediaRelease(m_Track->asset);
}

CMSampleBuffer* AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (m_Reader == nullptr || m_Reader->m_Status != AVAssetReaderStatusReading)
        return nullptr;
    const MediaDescription& description = m_Track->asset->Description();
    const CMTime assetEnd = m_Track->asset->Duration();
    // A range that starts late goes straight to its first frame rather than
    // stepping over every frame before it (a start far into a long asset
    // would take forever).
    const CMTime& start = m_Reader->m_Start;
    if (description.frameDuration > 0 && description.timescale > 0 && CMTimeIsValid(start) && start.value > 0)
    {
        // The first frame i with i * frameDuration / timescale >= start, exactly.
        const __int128 numerator = static_cast<__int128>(start.value) * description.timescale;
        const __int128 denominator = static_cast<__int128>(description.frameDuration) * start.timescale;
        const __int128 first = (numerator + denominator - 1) / denominator;
        if (first > m_Next)
            m_Next = first > std::numeric_limits<int64_t>::max() ? std::numeric_limits<int64_t>::max()
                                                                  : static_cast<int64_t>(first);
    }
    // Frames presented in [start, start + duration) of the reader's range.
    while (description.frameDuration > 0)
    {
        // A frame whose time no media time holds lies past the asset's end.
        if (m_Next > 0 && description.frameDuration > std::numeric_limits<int64_t>::max() / m_Next)
            break;
        const CMTime time = CMTimeMake(static_cast<int64_t>(m_Next) * description.frameDuration, description.timescale);
        if (CMTimeCompare(time, assetEnd) >= 0 || !BeforeRangeEnd(time, m_Reader->m_Start, m_Reader->m_Duration))
            break;
        const int64_t frame = m_Next++;
        if (CMTimeCompare(time, m_Reader->m_Start) < 0)
            continue;
        // The frame number only paints the synthetic pixels: its low bits do.
        CVPixelBuffer* image = MakeSyntheticFrame(static_cast<int32_t>(m_Track->naturalWidth),
                                                  static_cast<int32_t>(m_Track->naturalHeight),
                                                  static_cast<int32_t>(frame & 0x7FFFFFFF), 0);
        CMSampleBuffer* sample = CMSampleBuffer::Create(image, time);
        MediaRelease(image);
        ++m_HandedOut;
        return sample;
    }
    m_Reader->m_Status = AVAssetReaderStatusCompleted;
    return nullptr;
}
