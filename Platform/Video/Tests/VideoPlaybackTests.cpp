// The media playback stand-in: buffers, assets loading their keys on another
// thread, items settling on the main run loop, the player's clock and end
// notification, and the reader's frames by time.
#include <gtest/gtest.h>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/Video/VideoPlayback.h"

namespace
{
// The main run loop and the media library outlive a single test, so the fixture clears both; a
// movie registered or work queued by one test must not reach the next.
class VideoPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override { RunLoop::Main().Reset(); }
    void TearDown() override
    {
        // One turn lets work the test left queued, such as the settling of an item, run before the
        // loop is reset. The library is cleared last, so that work still finds its movie
        // registered.
        RunLoop::Main().RunOnce();
        RunLoop::Main().Reset();
        MediaLibrary::Clear();
    }
    static MediaDescription TenFrames()
    {
        // Frames start at ticks 0, 60, 120 and so on up to 540: 600 / 60 = 10. The last one ends
        // at tick 600, which is the duration and not the time of a frame.
        MediaDescription movie;
        movie.durationValue = 600; // one second at 600
        movie.frameDuration = 60;  // ten frames a second
        movie.width = 8;
        movie.height = 4;
        movie.audioTrackIds = {2, 5};
        return movie;
    }
};
} // namespace

TEST_F(VideoPlaybackTest, TimesCompareExactlyAcrossTimescalesAndFramesTellRowsApart)
{
    // Cross-multiplied, 1 x 600 equals 200 x 3, while 201 x 3 = 603 is larger than 600. One third
    // has no exact double, so a comparison in seconds would rest on rounding.
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 3), CMTimeMake(200, 600)), 0);
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 3), CMTimeMake(201, 600)), -1);
    // A default CMTime has neither the valid flag nor a timescale, so it sorts below zero,
    // although CMTimeGetSeconds gives 0.0 for both.
    EXPECT_EQ(CMTimeCompare(CMTime(), CMTimeZero()), -1) << "an invalid time is the smallest";
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(27, 10)), 2.7);

    CVPixelBuffer* frame = MakeSyntheticFrame(3, 2, 7, 4);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->BytesPerRow(), 16);
    // A row is 3 pixels x 4 bytes + 4 bytes of padding = 16 bytes, so this is row 1. Its pixel 1
    // takes bytes 4 to 7 in the order blue, green, red, alpha: blue and green hold a coordinate
    // plus the frame number (1 + 7 = 8), red the frame number alone. Byte 12 is the first after
    // the pixels.
    const uint8_t* second = frame->BaseAddress() + 16;
    EXPECT_EQ(second[4 + 0], 1 + 7);
    EXPECT_EQ(second[4 + 1], 1 + 7);
    EXPECT_EQ(second[4 + 2], 7);
    EXPECT_EQ(second[12], 0xEE) << "padding";
    MediaRelease(frame);
    EXPECT_EQ(CVPixelBuffer::Create(0, 4, kCVPixelFormatType_32BGRA), nullptr);
    // Four pixels of 4 bytes need 16 bytes a row, and 8 are given.
    EXPECT_EQ(CVPixelBuffer::Create(4, 4, kCVPixelFormatType_32BGRA, 8), nullptr) << "rows shorter than their pixels";
}

TEST_F(VideoPlaybackTest, KeysLoadOnAnotherThreadAndAnUnknownURLFailsItsTracks)
{
    MediaDescription movie = TenFrames();
    movie.failingKey = "playable";
    movie.keyError = {"Broken", "The data is damaged."};
    MediaLibrary::Register("file:///movie.mp4", movie);
    // The two URLs fail on opposite keys: the registered movie loads "tracks" and fails "playable"
    // as its failingKey says, while the unregistered one fails "tracks" and still loads
    // "playable".
    for (const char* url : {"file:///movie.mp4", "file:///missing.mp4"})
    {
        AVURLAsset* asset = AVURLAsset::Create(url);
        ASSERT_NE(asset, nullptr);
        std::atomic<bool> done{false};
        std::thread::id loader;
        asset->LoadValuesAsynchronously({"tracks", "playable"}, [&] {
            loader = std::this_thread::get_id();
            // Set last. The atomic store publishes the plain write to loader before it, so the
            // test thread may read loader once it has seen done.
            done = true;
        });
        while (!done)
            std::this_thread::yield();
        EXPECT_NE(loader, std::this_thread::get_id());
        MediaError error;
        const bool known = std::string(url) == "file:///movie.mp4";
        EXPECT_EQ(asset->StatusOfValue("tracks", &error), known ? AVKeyValueStatusLoaded : AVKeyValueStatusFailed);
        EXPECT_EQ(asset->StatusOfValue("playable", &error), known ? AVKeyValueStatusFailed : AVKeyValueStatusLoaded);
        // The error variable is shared by both queries above, and "playable" was asked for last,
        // so what it holds here is the movie's keyError.
        if (known)
        {
            EXPECT_EQ(error.localizedDescription, "Broken");
        }
        // This holds for the missing movie too: the answer comes from the URL's text and not from
        // what is registered.
        EXPECT_TRUE(asset->IsFileURL());
        MediaRelease(asset);
    }
    EXPECT_EQ(AVURLAsset::Create("no url"), nullptr);
}

TEST_F(VideoPlaybackTest, AnAssetReleasedByItsOwnLoadCompletionGoesOnTheLoaderThread)
{
    MediaLibrary::Register("file:///movie.mp4", TenFrames());
    AVURLAsset* asset = AVURLAsset::Create("file:///movie.mp4");
    ASSERT_NE(asset, nullptr);
    std::atomic<bool> done{false};
    // Not atomic: it is written before done is set and read after done is seen, and that order is
    // what makes the read valid.
    AVKeyValueStatus loaded = AVKeyValueStatusUnknown;
    // The completion holds the last reference and gives it up there.
    asset->LoadValuesAsynchronously({"tracks"}, [&] {
        loaded = asset->StatusOfValue("tracks", nullptr);
        MediaRelease(asset);
        // Raised after the release, so the wait below cannot end while the completion still uses
        // the asset. From here on the pointer may dangle, and the test does not touch it again.
        done = true;
    });
    while (!done)
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(loaded, AVKeyValueStatusLoaded);
}

TEST_F(VideoPlaybackTest, AnItemSettlesOnTheMainRunLoopAndThePlayerEndsAtItsDuration)
{
    MediaLibrary::Register("file:///movie.mp4", TenFrames());
    AVURLAsset* asset = AVURLAsset::Create("file:///movie.mp4");
    AVPlayerItem* item = AVPlayerItem::Create(asset);
    std::vector<int> statuses;
    // With true as the last argument the observer is also called at once with the current value,
    // here 0 (not yet known). The other tests pass false and hear changes alone.
    item->StatusObservers().Add([&] { statuses.push_back(item->Status()); }, true);
    EXPECT_EQ(statuses, std::vector<int>{0}) << "the initial value at once";
    AVPlayer* player = AVPlayer::Create(item);
    EXPECT_EQ(statuses.size(), 1u) << "nothing before the run loop turns";
    // The item settles in this turn: its status goes from 0 to 1, ready to play, and its duration
    // becomes known, 600 ticks at 600 being the same time as 1/1.
    RunLoop::Main().RunOnce();
    EXPECT_EQ(statuses, (std::vector<int>{0, 1}));
    EXPECT_EQ(CMTimeCompare(item->Duration(), CMTimeMake(1, 1)), 0);

    int ends = 0;
    // The notification centre outlives the test and the callback refers to locals, so the token
    // has to be given back before they go out of scope.
    const int64_t token = NotificationCenter::Default().AddObserver(
        kAVPlayerItemDidPlayToEndTimeNotification, [&](const PostedNotification& posted) {
            EXPECT_EQ(posted.object, item);
            ++ends;
        });
    player->Advance(0.5);
    EXPECT_EQ(player->CurrentTime().value, 0) << "paused: the clock stands";
    player->Play();
    player->Advance(0.25);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(player->CurrentTime()), 0.25);
    // 0.25 + 5 would be 5.25 s, but the clock stops at the item's duration of 1 s, and reaching it
    // posts the end notification.
    player->Advance(5);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(player->CurrentTime()), 1.0);
    // A further advance at the end posts nothing more: the count stays 1, since the player's rate
    // fell to 0 when it got there.
    player->Advance(1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->Rate(), 0.0F);
    NotificationCenter::Default().RemoveObserver(token);
    MediaRelease(player);
    MediaRelease(item);
    MediaRelease(asset);
}

TEST_F(VideoPlaybackTest, TheReaderHandsOutFramesOfItsRangeThenCompletes)
{
    MediaLibrary::Register("file:///movie.mp4", TenFrames());
    AVURLAsset* asset = AVURLAsset::Create("file:///movie.mp4");
    MediaError error;
    AVAssetReader* reader = AVAssetReader::Create(asset, &error);
    ASSERT_NE(reader, nullptr);
    // The arguments are a start and a duration, not an end: the range runs from tick 300 up to,
    // but not including, tick 600. That is frames 5 to 9, half of the movie.
    reader->SetTimeRange(CMTimeMake(300, 600), CMTimeMake(300, 600));
    AVAssetReaderTrackOutput* output = AVAssetReaderTrackOutput::Create(
        asset->TracksWithMediaType(kAVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA, false);
    ASSERT_TRUE(reader->CanAddOutput(output));
    reader->AddOutput(output);
    EXPECT_EQ(output->CopyNextSampleBuffer(), nullptr) << "not reading yet";
    ASSERT_TRUE(reader->StartReading());
    std::vector<int64_t> times;
    // The null that ends this loop is also what brings the reader to its completed status, so the
    // status is checked after the output has been drained.
    while (CMSampleBuffer* sample = output->CopyNextSampleBuffer())
    {
        times.push_back(sample->PresentationTime().value);
        EXPECT_EQ(sample->ImageBuffer()->Width(), 8);
        // The time was pushed just above, so the size is already 1 for the first sample: 1 + 4 =
        // 5, the number of the frame at tick 300 (300 / 60).
        EXPECT_EQ(sample->ImageBuffer()->BaseAddress()[2], times.size() + 4) << "frame number in red";
        // A copied sample comes with a reference that belongs to the caller. Its image buffer is
        // read before the sample is given up.
        MediaRelease(sample);
    }
    EXPECT_EQ(times, (std::vector<int64_t>{300, 360, 420, 480, 540}));
    EXPECT_EQ(reader->Status(), AVAssetReaderStatusCompleted);
    EXPECT_EQ(output->FramesHandedOut(), 5);
    MediaRelease(output);
    MediaRelease(reader);

    MediaDescription broken = TenFrames();
    broken.readerCannotAddOutput = true;
    MediaLibrary::Register("file:///broken.mp4", broken);
    AVURLAsset* brokenAsset = AVURLAsset::Create("file:///broken.mp4");
    AVAssetReader* brokenReader = AVAssetReader::Create(brokenAsset, &error);
    AVAssetReaderTrackOutput* brokenOutput = AVAssetReaderTrackOutput::Create(
        brokenAsset->TracksWithMediaType(kAVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA, false);
    // The output is refused and so never added, which leaves the reader without any output.
    // Starting it then fails and shows in its status, unlike a range without frames, which still
    // completes.
    EXPECT_FALSE(brokenReader->CanAddOutput(brokenOutput));
    EXPECT_FALSE(brokenReader->StartReading()) << "no output";
    EXPECT_EQ(brokenReader->Status(), AVAssetReaderStatusFailed);
    MediaRelease(brokenOutput);
    MediaRelease(brokenReader);
    MediaRelease(brokenAsset);
    MediaRelease(asset);
}

TEST_F(VideoPlaybackTest, AnOutputKeepsItsTracksAssetAfterEveryOtherHolderLetsGo)
{
    MediaLibrary::Register("file:///movie.mp4", TenFrames());
    AVURLAsset* asset = AVURLAsset::Create("file:///movie.mp4");
    AVAssetReaderTrackOutput* output = AVAssetReaderTrackOutput::Create(
        asset->TracksWithMediaType(kAVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA, false);
    ASSERT_NE(output, nullptr);
    MediaRelease(asset);  // the output is all that holds it now
    // It has the same URL but is a different asset object. The reader compares the track's asset
    // by identity, so the output does not belong to it.
    AVURLAsset* other = AVURLAsset::Create("file:///movie.mp4");
    MediaError error;
    AVAssetReader* reader = AVAssetReader::Create(other, &error);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->CanAddOutput(output)) << "a track of another asset";
    // Adding an output that CanAddOutput refuses must leave the reader as it was, which the failed
    // start below shows.
    reader->AddOutput(output);
    EXPECT_FALSE(reader->StartReading()) << "no output was added";
    EXPECT_EQ(output->CopyNextSampleBuffer(), nullptr);
    MediaRelease(reader);
    MediaRelease(other);
    // The output's hold on the first asset was the last one, so that asset goes here as well.
    MediaRelease(output);
}

TEST_F(VideoPlaybackTest, ARangeStartingFarIntoALongAssetGoesStraightToItsFirstFrame)
{
    // A frame a second for 2^41 seconds; the range takes three frames from 2^40 s on (or from
    // just past it, where the first frame is the next whole second).
    MediaDescription endless = TenFrames();
    // With one tick a second and one tick a frame, a frame's number, its tick and its second are
    // the same value, so the expected times can be read as frame numbers.
    endless.timescale = 1;
    endless.frameDuration = 1;
    endless.durationValue = int64_t(1) << 41;
    MediaLibrary::Register("file:///endless.mp4", endless);
    AVURLAsset* asset = AVURLAsset::Create("file:///endless.mp4");
    // Stepping here from frame 0 would take 2^40, about 1.1 million million, steps. The test
    // finishes in reasonable time because the first frame is computed from the start of the range.
    const int64_t late = int64_t(1) << 40;
    struct Range
    {
        CMTime start;
        std::vector<int64_t> frames;
    };
    // The second start is 1/600 s after frame `late`, which therefore begins before the range and
    // is left out. The range ends 1/600 s after late + 3, so that frame is still in: three frames
    // again, one later than in the first case.
    const Range ranges[] = {
        {CMTimeMake(late, 1), {late, late + 1, late + 2}},
        {CMTimeMake(late * 600 + 1, 600), {late + 1, late + 2, late + 3}},
    };
    MediaError error;
    for (const Range& range : ranges)
    {
        AVAssetReader* reader = AVAssetReader::Create(asset, &error);
        ASSERT_NE(reader, nullptr);
        reader->SetTimeRange(range.start, CMTimeMake(3, 1));
        AVAssetReaderTrackOutput* output = AVAssetReaderTrackOutput::Create(
            asset->TracksWithMediaType(kAVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA, false);
        reader->AddOutput(output);
        ASSERT_TRUE(reader->StartReading());
        std::vector<int64_t> times;
        while (CMSampleBuffer* sample = output->CopyNextSampleBuffer())
        {
            times.push_back(sample->PresentationTime().value);
            MediaRelease(sample);
            // One frame more than expected is enough to fail the comparison. Without this stop a
            // reader that ignored the end of its range would go on for about 2^40 frames.
            if (times.size() > range.frames.size())
            {
                break;
            }
        }
        EXPECT_EQ(times, range.frames);
        EXPECT_EQ(reader->Status(), AVAssetReaderStatusCompleted);
        MediaRelease(output);
        MediaRelease(reader);
    }
    MediaRelease(asset);
}

namespace
{
// A player with an item, and a log of which observer heard each change.
struct VideoObserverRig
{
    AVURLAsset* asset = nullptr;
    AVPlayerItem* first = nullptr;
    AVPlayerItem* second = nullptr;
    AVPlayer* player = nullptr;
    // Observer numbers in the order they were called. It belongs to the rig and not to the player,
    // so it can still be read after the player is gone.
    std::vector<int> heard;

    VideoObserverRig()
    {
        MediaLibrary::Register("file:///observed.mp4", MediaDescription{});
        asset = AVURLAsset::Create("file:///observed.mp4");
        // The run loop is not turned here, so both items are still unsettled when a test adds its
        // observers and can see the status change.
        first = AVPlayerItem::Create(asset);
        second = AVPlayerItem::Create(asset);
        player = AVPlayer::Create(first);
    }
    ~VideoObserverRig()
    {
        // MediaRelease accepts null, so a test may take the player out of the rig and leave null
        // in its place.
        MediaRelease(player);
        MediaRelease(first);
        MediaRelease(second);
        MediaRelease(asset);
    }
    // A copy would hold the same pointers without references of its own and release them a second
    // time.
    VideoObserverRig(const VideoObserverRig&) = delete;
    VideoObserverRig& operator=(const VideoObserverRig&) = delete;
};
} // namespace

TEST_F(VideoPlaybackTest, AnObserverRemovedOrAddedWhileAChangeIsToldIsNotCalledInIt)
{
    // Player "currentItem": the first observer takes the second away.
    {
        VideoObserverRig rig;
        KeyObservers& observers = rig.player->CurrentItemObservers();
        // Declared before the first observer, which captures it by reference: the token gets its
        // value only when the second observer is added, still ahead of the change that uses it.
        int64_t later = 0;
        observers.Add(
            [&] {
                rig.heard.push_back(1);
                observers.Remove(later);
            },
            false);
        later = observers.Add([&] { rig.heard.push_back(2); }, false);
        rig.player->ReplaceCurrentItem(rig.second);
        EXPECT_EQ(rig.heard, std::vector<int>{1}) << "the removed observer is not called";
        EXPECT_EQ(observers.Count(), 1u);
    }
    // Item "status" as the run loop settles it: an observer removing itself and the one after it.
    {
        VideoObserverRig rig;
        KeyObservers& observers = rig.first->StatusObservers();
        int64_t self = 0;
        int64_t next = 0;
        self = observers.Add(
            [&] {
                rig.heard.push_back(1);
                // The observer takes itself away while it is running, and then the one after it.
                // Observer 3 must still be called, so the walk may not lose its place when entries
                // before it vanish.
                observers.Remove(self);
                observers.Remove(next);
            },
            false);
        next = observers.Add([&] { rig.heard.push_back(2); }, false);
        observers.Add([&] { rig.heard.push_back(3); }, false);
        RunLoop::Main().RunOnce();
        EXPECT_EQ(rig.heard, (std::vector<int>{1, 3}));
        EXPECT_EQ(observers.Count(), 1u);
    }
    // One added while a change is told first hears the next change.
    {
        VideoObserverRig rig;
        KeyObservers& observers = rig.player->CurrentItemObservers();
        // Keeps the observer from adding another one at every change. With it, the second change
        // is heard by exactly two observers.
        bool added = false;
        observers.Add(
            [&] {
                rig.heard.push_back(1);
                if (!added)
                {
                    added = true;
                    observers.Add([&] { rig.heard.push_back(2); }, false);
                }
            },
            false);
        rig.player->ReplaceCurrentItem(rig.second);
        EXPECT_EQ(rig.heard, std::vector<int>{1});
        // The first observer now has its second call and the added one its first, in the order
        // they were added: the log grows from 1 to 1, 1, 2.
        rig.player->ReplaceCurrentItem(rig.first);
        EXPECT_EQ(rig.heard, (std::vector<int>{1, 1, 2}));
    }
}

TEST_F(VideoPlaybackTest, APlayerReleasedByItsObserverEndsTheChangeThere)
{
    VideoObserverRig rig;
    AVPlayer* player = rig.player;
    // The test takes over the rig's reference. The release in the observer is then the last one,
    // and the rig's destructor, finding null, does not release the player again.
    rig.player = nullptr;
    KeyObservers& observers = player->CurrentItemObservers();
    observers.Add(
        [&] {
            rig.heard.push_back(1);
            MediaRelease(player); // the last reference: the player goes now
        },
        false);
    // Would read the freed player.
    observers.Add([&] { rig.heard.push_back(player->CurrentItem() == rig.second ? 2 : -2); }, false);
    // The player is destroyed inside its own method, so the change has to end without reading the
    // player or its observers again. After this line both names are dangling; only the rig may be
    // used.
    player->ReplaceCurrentItem(rig.second);
    EXPECT_EQ(rig.heard, std::vector<int>{1});
}

TEST_F(VideoPlaybackTest, ARangeNearTheEndOfTheTickCountKeepsEveryFrameItHolds)
{
    // A frame a tick up to the largest count: in seconds these times round by hundreds of ticks.
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    struct NearEndRange
    {
        const char* name;
        int32_t timescale;
        CMTime start;
        CMTime duration;
        std::vector<int64_t> frames;
    };
    // Just below 2^63 doubles lie 1024 apart. This tick is a multiple of 1024 and converts
    // exactly, but the three after it round back to it, so a range worked out in seconds would
    // come out empty.
    const int64_t early = kLast - 4095;  // 2^63 - 4096
    // A range ends before start + duration: from kLast - 3 for 2 ticks gives kLast - 3 and kLast -
    // 2. In the third case that sum exceeds int64_t, and the asset's end at kLast limits the range
    // instead. In the fourth, 1/150 s is 600 / 150 = 4 ticks. The empty range starts and completes
    // without a frame.
    const NearEndRange ranges[] = {
        {"three ticks", 1, CMTimeMake(early, 1), CMTimeMake(3, 1), {early, early + 1, early + 2}},
        {"just below the end", 1, CMTimeMake(kLast - 3, 1), CMTimeMake(2, 1), {kLast - 3, kLast - 2}},
        {"past the asset's end", 1, CMTimeMake(kLast - 2, 1), CMTimeMake(kLast, 1), {kLast - 2, kLast - 1}},
        {"a duration in another timescale", 600, CMTimeMake(kLast - 10, 600), CMTimeMake(1, 150),
         {kLast - 10, kLast - 9, kLast - 8, kLast - 7}},
        {"an empty range", 1, CMTimeMake(kLast - 5, 1), CMTimeMake(0, 1), {}},
    };
    for (const NearEndRange& range : ranges)
    {
        MediaDescription lasting = TenFrames();
        lasting.timescale = range.timescale;
        lasting.frameDuration = 1;
        lasting.durationValue = kLast;
        // The same URL is registered again on each pass, before the asset is made, so that the
        // asset takes up this pass's timescale.
        MediaLibrary::Register("file:///lasting.mp4", lasting);
        AVURLAsset* asset = AVURLAsset::Create("file:///lasting.mp4");
        MediaError error;
        AVAssetReader* reader = AVAssetReader::Create(asset, &error);
        ASSERT_NE(reader, nullptr) << range.name;
        reader->SetTimeRange(range.start, range.duration);
        AVAssetReaderTrackOutput* output = AVAssetReaderTrackOutput::Create(
            asset->TracksWithMediaType(kAVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA, false);
        reader->AddOutput(output);
        ASSERT_TRUE(reader->StartReading()) << range.name;
        std::vector<int64_t> times;
        while (CMSampleBuffer* sample = output->CopyNextSampleBuffer())
        {
            times.push_back(sample->PresentationTime().value);
            MediaRelease(sample);
            // Stops one frame past the expected count, since a range read too widely could hold up
            // to 2^63 - 1 frames.
            if (times.size() > range.frames.size())
            {
                break;
            }
        }
        EXPECT_EQ(times, range.frames) << range.name;
        EXPECT_EQ(reader->Status(), AVAssetReaderStatusCompleted) << range.name;
        MediaRelease(output);
        MediaRelease(reader);
        MediaRelease(asset);
    }
}

TEST_F(VideoPlaybackTest, TheClockNearTheEndOfTheTickCountMovesByWhatItIsAdvanced)
{
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    struct NearEndStep
    {
        const char* name;
        int32_t timescale;
        CMTime seek;
        bool playing;
        double seconds;
        int64_t expected;  // in the item's timescale
        int ends;
    };
    // In doubles, kLast - 1000 plus 10 would round to 2^63 - 1024 and the step would be lost. At
    // 600, one second is 600 ticks: kLast - 6000 becomes kLast - 5400. The fourth seek is in whole
    // seconds, turned into ticks by x 600, and half a second adds 300. 1e30 seconds is beyond any
    // int64_t (about 9.2e18), so it has to be capped at the duration before it becomes a tick
    // count.
    const NearEndStep steps[] = {
        {"paused", 1, CMTimeMake(kLast - 1000, 1), false, 1.0, kLast - 1000, 0},
        {"ten seconds", 1, CMTimeMake(kLast - 1000, 1), true, 10.0, kLast - 990, 0},
        {"a second at 600", 600, CMTimeMake(kLast - 6000, 600), true, 1.0, kLast - 5400, 0},
        {"a seek in another timescale", 600, CMTimeMake((kLast - 6000) / 600, 1), true, 0.5,
         (kLast - 6000) / 600 * 600 + 300, 0},
        {"to the end", 1, CMTimeMake(kLast - 1000, 1), true, 1000.0, kLast, 1},
        {"far past the end", 1, CMTimeMake(kLast - 1000, 1), true, 1e30, kLast, 1},
    };
    for (const NearEndStep& step : steps)
    {
        MediaDescription lasting = TenFrames();
        lasting.timescale = step.timescale;
        lasting.durationValue = kLast;
        MediaLibrary::Register("file:///lasting.mp4", lasting);
        AVURLAsset* asset = AVURLAsset::Create("file:///lasting.mp4");
        AVPlayerItem* item = AVPlayerItem::Create(asset);
        AVPlayer* player = AVPlayer::Create(item);
        // The item has to settle before the seek, because its duration, which limits the clock, is
        // known from then on.
        RunLoop::Main().RunOnce();
        ASSERT_EQ(item->Status(), AVPlayerItemStatusReadyToPlay) << step.name;
        int ends = 0;
        const int64_t token = NotificationCenter::Default().AddObserver(
            kAVPlayerItemDidPlayToEndTimeNotification, [&](const PostedNotification&) { ++ends; });
        // The seek comes before Play, so the paused case differs from the others in nothing but
        // the missing Play: its clock must stay exactly where the seek put it.
        player->SeekToTime(step.seek);
        if (step.playing)
        {
            player->Play();
        }
        player->Advance(step.seconds);
        EXPECT_EQ(player->CurrentTime().value, step.expected) << step.name;
        // The clock keeps the item's timescale even where the seek was given in another, as in the
        // fourth step, which seeks at 1 and reads back at 600.
        EXPECT_EQ(player->CurrentTime().timescale, step.timescale) << step.name;
        EXPECT_EQ(ends, step.ends) << step.name;
        // The callback counts into a variable of this pass, so it is removed before the pass ends;
        // left in place, it would also be called for the ends of later passes.
        NotificationCenter::Default().RemoveObserver(token);
        MediaRelease(player);
        MediaRelease(item);
        MediaRelease(asset);
    }
}
