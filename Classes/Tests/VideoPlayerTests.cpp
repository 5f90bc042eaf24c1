// The video player over the media playback stand-in on the headless screen:
// loading and readiness, frames played into real GL textures by the
// player's time, transport, audio volume, the failures it prints, views,
// and the audio-route rule.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <array>
#include <limits>
#include <string>
#include <vector>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/VideoPlayer.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/Video/VideoPlayback.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// Tests register a description under this exact URL before loading it. The file scheme matters:
// the network test shows that another scheme gets no reader and so no texture frames.
constexpr const char* kMovie = "file:///bundle/Data/Raw/intro.mp4";

// Keeps counts, not flags, so a test can tell one callback from a repeated one. A test that ends
// the movie several times compares the count before and after each case.
struct RecordingDelegate : VideoPlayerDelegate
{
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
    int ready = 0;
    int finished = 0;
};

// One second at timescale 600, ten frames of 8 x 4, two audio tracks.
MediaDescription TenFrameMovie()
{
    // A frame lasts 60/600 = 0.1 s, so frame n starts at n * 0.1 s and frame 9 ends with the movie
    // at 1.0 s. Tests change fields of the returned copy to get other movies or failures.
    MediaDescription movie;
    movie.durationValue = 600;
    movie.timescale = 600;
    movie.frameDuration = 60;
    movie.width = 8;
    movie.height = 4;
    // The ids differ from their positions 0 and 1, so an audio mix built from indices instead of
    // track ids would not pass the volume test.
    movie.audioTrackIds = {2, 5};
    return movie;
}

// Loading finishes on the main run loop, so nothing becomes ready until a test pumps it. The
// player's time moves apart from that, by Advance on the AVPlayer, which lets a test place the
// playhead exactly between two frames.
class VideoPlayerTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        HeadlessPlayerTest::SetUp();
        MediaLibrary::Register(kMovie, TenFrameMovie());
        m_Player.delegate = &m_Delegate;
    }
    void TearDown() override
    {
        // The player is unloaded first, and the short pump lets work still queued on the run loop
        // finish while the player and the registered movies exist. The audio session is shared and
        // a load activates it, so it is switched off for the next test.
        m_Player.UnloadPlayer();
        Pump(0.02);
        MediaLibrary::Clear();
        AVAudioSession::Shared().SetActive(false);
        HeadlessPlayerTest::TearDown();
    }

    static void Pump(double seconds) { RunLoop::Main().RunFor(seconds); }
    // Turns the main run loop until the player is ready (or two seconds passed).
    bool LoadAndWait(const std::string& url)
    {
        // False here means the URL was refused at once. Failures found while loading only appear
        // in later run loop turns, and this helper then returns false after its 200 turns of 0.01
        // s.
        if (!m_Player.LoadVideo(url))
            return false;
        for (int turn = 0; turn < 200 && !m_Player.ReadyToPlay(); ++turn)
            Pump(0.01);
        return m_Player.ReadyToPlay();
    }
    // Lets the loading finish whatever it brings.
    void LoadAndSettle(const std::string& url)
    {
        // A fatal assertion returns from this helper only, so the calling test goes on after a
        // refused URL.
        ASSERT_TRUE(m_Player.LoadVideo(url));
        // A fixed wait, because a load that fails gives no readiness to wait for.
        Pump(0.3);
    }

    std::array<uint8_t, 4> TexturePixel(uint64_t texture, int x, int y)
    {
        // The texture is read in the display context, which the scope holds for the length of the
        // function. OpenGL ES 2 has no call to read a texture back, so the texture is attached to
        // a temporary framebuffer and one pixel is read from there.
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
        std::array<uint8_t, 4> pixel = {0, 0, 0, 0};
        // A non-fatal check, so the framebuffer is still unbound and deleted when it fails. The
        // pixel then keeps its zeros, since reading from an incomplete framebuffer writes nothing.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixel;
    }
    bool IsTexture(uint64_t texture)
    {
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        // GL answers false for a deleted name, which is how a test sees that a frame's texture was
        // released.
        return glIsTexture(static_cast<GLuint>(texture)) == GL_TRUE;
    }
    static std::string Printed(const TestSupport::LogCapture& log)
    {
        // Joins the console texts in the order they were printed. Tests compare the whole string,
        // so an extra or missing message fails as surely as a wrong one.
        std::string text;
        for (const TestSupport::PrintedText& printed : log.Console())
            text += printed.text;
        return text;
    }

    // Declared before the player, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the delegate outlives the player.
    RecordingDelegate m_Delegate;
    VideoPlayer m_Player;
};
} // namespace

TEST_F(VideoPlayerTest, AFileMovieBecomesReadyAndPlaysFrameByFrameIntoGLTextures)
{
    Launch();
    ASSERT_TRUE(LoadAndWait(kMovie));
    EXPECT_EQ(m_Delegate.ready, 1);
    EXPECT_EQ(m_Player.VideoWidth(), 8.0);
    EXPECT_EQ(m_Player.VideoHeight(), 4.0);
    EXPECT_DOUBLE_EQ(m_Player.DurationSeconds(), 1.0);
    AVPlayer* player = m_Player.Player();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->AllowsExternalPlayback());
    EXPECT_TRUE(AVAudioSession::Shared().IsActive());
    // Readiness alone does not start playback; PlayToTexture does.
    EXPECT_FALSE(m_Player.IsPlaying());

    EXPECT_EQ(m_Player.CurFrameTexture(), 0u) << "no reader before texture playback";
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(m_Player.IsPlaying());
    ASSERT_NE(m_Player.Reader(), nullptr);
    EXPECT_EQ(m_Player.Reader()->Status(), AVAssetReaderStatusReading);
    // 600 units at timescale 600, so the reader covers the whole movie.
    EXPECT_EQ(m_Player.Reader()->RangeDuration().value, 600);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0u) << "at time zero nothing was read yet";

    // At 0.05 s frame 0 (0.0 s) has passed and frame 1 (0.1 s) is the first one later than the
    // player's time, so the fetch reads both and shows frame 1.
    player->Advance(0.05);
    const uint64_t first = m_Player.CurFrameTexture();
    ASSERT_NE(first, 0u);
    // The frame after the player's time: frame 1 (B = x + 1, G = y + 1, R = 1).
    EXPECT_EQ(TexturePixel(first, 2, 3), (std::array<uint8_t, 4>{1, 4, 3, 255}));
    {
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        GLint filter = 0;
        // The filter query works on the bound texture, so the frame's texture is bound for it and
        // unbound afterwards.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(first));
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // A fetch at the same player time reads nothing and gives the same texture.
    const int framesRead = m_Player.VideoOutput()->FramesHandedOut();
    EXPECT_EQ(m_Player.CurFrameTexture(), first);
    // The count of frames handed out shows that the second fetch did not touch the reader. An
    // equal texture name alone would not prove it, since GL can hand out a freed name again.
    EXPECT_EQ(m_Player.VideoOutput()->FramesHandedOut(), framesRead);

    player->Advance(0.1);
    const uint64_t second = m_Player.CurFrameTexture();
    ASSERT_NE(second, 0u);
    // The player is now at 0.15 s, so the next frame is frame 2 at 0.2 s, whose pixel at (0, 0) is
    // 2 in each colour.
    EXPECT_EQ(TexturePixel(second, 0, 0), (std::array<uint8_t, 4>{2, 2, 2, 255}));
    // GL may give the new texture the name just freed, so an equal name is accepted. With
    // different names the old one must no longer be a texture.
    EXPECT_TRUE(second == first || !IsTexture(first)) << "the previous frame's texture was released";

    // Past the last sample: 0, and the sampling is released.
    player->Advance(5.0);
    EXPECT_EQ(m_Delegate.finished, 1) << "the end of the movie reached the delegate";
    EXPECT_EQ(m_Player.CurFrameTexture(), 0u);
    EXPECT_EQ(m_Player.VideoSampling().cvTextureCache, nullptr);
    EXPECT_EQ(m_Player.VideoSampling().cvImageBuffer, nullptr);
    // The reader stays after the last sample and reports completion, not failure. Only the texture
    // cache and the image buffer are let go.
    EXPECT_EQ(m_Player.Reader()->Status(), AVAssetReaderStatusCompleted);
}

TEST_F(VideoPlayerTest, SeeksGoToWholeSecondsAndTheTransportFollowsReadiness)
{
    MediaDescription long_movie = TenFrameMovie();
    // 6000/600 makes ten seconds, long enough for the seek to 2 s to land inside the movie.
    long_movie.durationValue = 6000;
    MediaLibrary::Register(kMovie, long_movie);
    Launch();
    // No movie is loaded yet, so there is no AVPlayer behind these calls. They must do nothing,
    // and the ones that return a value must return false.
    m_Player.Pause();
    m_Player.Resume();
    EXPECT_FALSE(m_Player.IsPlaying()) << "nothing before the player is ready";
    EXPECT_FALSE(m_Player.PlayToTexture());
    EXPECT_FALSE(m_Player.SetAudioVolume(0.5F));
    ASSERT_TRUE(LoadAndWait(kMovie));
    ASSERT_TRUE(m_Player.PlayToTexture());
    m_Player.Pause();
    EXPECT_FALSE(m_Player.IsPlaying());
    m_Player.Resume();
    EXPECT_TRUE(m_Player.IsPlaying());

    m_Player.SeekTo(2.7F);
    // The fraction is cut off toward zero: 2.7 becomes value 2 at timescale 1, and -3.5 in the
    // table below becomes -3, not -4.
    const CMTime target = m_Player.Player()->Seeks().back();
    EXPECT_EQ(target.value, 2);
    EXPECT_EQ(target.timescale, 1);
    EXPECT_TRUE(CMTimeIsValid(target));
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(m_Player.Player()->CurrentTime()), 2.0);
    m_Player.Rewind();
    EXPECT_EQ(m_Player.Player()->Seeks().back().value, 0);

    // Times a script may compute: no number is refused, beyond the range goes to its end.
    const struct
    {
        // Each row gives the requested time, whether a seek must reach the AVPlayer, and the whole
        // seconds it must carry. Times beyond the range are held to plus or minus 9e18, which
        // still fits an int64 (about 9.22e18), so the cast cannot overflow.
        float seconds;
        bool seeks;
        int64_t value;
    } unusual[] = {
        {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {std::numeric_limits<float>::infinity(), true, 9000000000000000000LL},
        {-std::numeric_limits<float>::infinity(), true, -9000000000000000000LL},
        {1.0e30F, true, 9000000000000000000LL},
        {-3.5F, true, -3},
    };
    for (const auto& c : unusual)
    {
        SCOPED_TRACE(c.seconds);
        // The count is taken before the call, because a refused seek leaves the previous one as
        // the last entry and looking at that alone would not show the refusal.
        const size_t seeks = m_Player.Player()->Seeks().size();
        const TestSupport::LogCapture log;
        m_Player.SeekTo(c.seconds);
        ASSERT_EQ(m_Player.Player()->Seeks().size(), seeks + (c.seeks ? 1 : 0));
        EXPECT_EQ(log.HasError("VideoPlayer: cannot seek to a time that is not a number"), !c.seeks);
        if (c.seeks)
        {
            EXPECT_EQ(m_Player.Player()->Seeks().back().value, c.value);
        }
    }
    m_Player.Rewind();

    ASSERT_TRUE(m_Player.SetAudioVolume(0.5F));
    // The volume becomes one mix entry for each audio track, in track order, and 0.5 is exact in a
    // float, so plain equality holds.
    const std::vector<AVAudioMixInput>& mix = m_Player.PlayerItem()->AudioMix();
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0].trackID, 2);
    EXPECT_EQ(mix[1].trackID, 5);
    EXPECT_EQ(mix[1].volume, 0.5F);

    // Unloading brings the size and duration queries back to zero and the AVPlayer to null, yet
    // the same VideoPlayer object can load again.
    m_Player.UnloadPlayer();
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Player.DurationSeconds(), 0.0);
    EXPECT_EQ(m_Player.VideoWidth(), 0.0);
    EXPECT_EQ(m_Player.Player(), nullptr);
    ASSERT_TRUE(LoadAndWait(kMovie)) << "an unloaded player loads again";
}

TEST_F(VideoPlayerTest, ANetworkMoviePlaysIntoAViewButGivesNoTextureFrames)
{
    const std::string url = "https://media.example.com/intro.mp4";
    MediaLibrary::Register(url, TenFrameMovie());
    Launch();
    // A static question answered from the URL alone, before anything is loaded.
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(kMovie));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(url));
    ASSERT_TRUE(LoadAndWait(url));
    {
        const TestSupport::LogCapture log;
        // True means that playback has begun, not that frames will come. A caller learns of
        // missing frames from a zero texture.
        EXPECT_TRUE(m_Player.PlayToTexture()) << "the player plays without frames";
        EXPECT_EQ(Printed(log), "[prepareReader]Error: non-file url. no video to texture.\n");
    }
    EXPECT_TRUE(m_Player.IsPlaying());
    EXPECT_EQ(m_Player.Reader(), nullptr);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0u);

    auto view = std::make_unique<VideoPlayerView>(0.0F, 0.0F, 320.0F, 240.0F);
    ASSERT_TRUE(m_Player.PlayToView(view.get()));
    EXPECT_EQ(view->Player(), m_Player.Player());
    AVPlayer* player = m_Player.Player();
    // Counted while the view still holds the player. The raw pointer stays usable after the view
    // is gone because m_Player holds the AVPlayer too.
    const int references = player->References();
    view.reset();
    EXPECT_EQ(player->References(), references - 1) << "the view let its player go";
}

TEST_F(VideoPlayerTest, FailuresArePrintedWithTheirCategoryAndLeaveThePlayerUnready)
{
    MediaDescription unplayable = TenFrameMovie();
    unplayable.playable = false;
    MediaDescription failingItem = TenFrameMovie();
    failingItem.itemFails = true;
    // The two texts are printed on separate lines after the category, as the table shows. An asset
    // that is merely unplayable has one fixed line instead.
    failingItem.itemError = {"Cannot Decode", "The media is damaged."};
    MediaDescription failingKey = TenFrameMovie();
    failingKey.failingKey = "playable";
    failingKey.keyError = {"Unknown Error", "Loading failed."};
    MediaLibrary::Register("file:///unplayable.mp4", unplayable);
    MediaLibrary::Register("file:///failing-item.mp4", failingItem);
    MediaLibrary::Register("file:///failing-key.mp4", failingKey);
    Launch();
    const struct
    {
        const char* url;
        const char* printed;
    } cases[] = {
        {"file:///missing.mp4",
         "[prepareAsset]Error: The requested URL was not found on this server.\nThe file does not exist.\n"},
        {"file:///unplayable.mp4", "[prepareAsset]Error: Item cannot be played\n"},
        {"file:///failing-key.mp4", "[prepareAsset]Error: Unknown Error\nLoading failed.\n"},
        {"file:///failing-item.mp4", "[prepareAsset]Error: Cannot Decode\nThe media is damaged.\n"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so the exact comparison sees only that case's messages.
        const TestSupport::LogCapture log;
        LoadAndSettle(c.url);
        EXPECT_EQ(Printed(log), c.printed) << c.url;
        EXPECT_FALSE(m_Player.ReadyToPlay()) << c.url;
        EXPECT_FALSE(m_Player.PlayToTexture()) << c.url;
        EXPECT_EQ(m_Delegate.ready, 0);
        m_Player.UnloadPlayer();
    }
    // Text that is no URL is refused at once by the return value, without waiting for the run
    // loop.
    EXPECT_FALSE(m_Player.LoadVideo("not a url"));
}

TEST_F(VideoPlayerTest, ReaderFailuresArePrintedAndNoFramesAreRead)
{
    const struct
    {
        // A plain function pointer is enough, since the lambdas capture nothing. Each sets one
        // failure on a fresh copy of the movie.
        void (*prepare)(MediaDescription&);
        const char* printed;
    } cases[] = {
        {[](MediaDescription& d) { d.readerCannotBeCreated = true; },
         "[prepareReader]Error: Cannot Open\nThe asset cannot be read.\n"},
        {[](MediaDescription& d) { d.readerCannotAddOutput = true; },
         "[prepareReader]Error: canAddOutput returned false\n[prepareReader]Error: Operation Stopped\nThe reader could "
         "not start reading.\n"},
        {[](MediaDescription& d) { d.readerCannotStart = true; },
         "[prepareReader]Error: Operation Stopped\nThe reader could not start reading.\n"},
    };
    Launch();
    for (const auto& c : cases)
    {
        MediaDescription movie = TenFrameMovie();
        c.prepare(movie);
        MediaLibrary::Register(kMovie, movie);
        // The movie becomes ready in all three cases, because the reader is first built by
        // PlayToTexture. The capture therefore starts just before that call.
        ASSERT_TRUE(LoadAndWait(kMovie));
        const TestSupport::LogCapture log;
        EXPECT_TRUE(m_Player.PlayToTexture());
        EXPECT_EQ(Printed(log), c.printed);
        // Half a second in, a working reader would have frames to give, so the zero below comes
        // from the reader's failure and not from the time.
        m_Player.Player()->Advance(0.5);
        EXPECT_EQ(m_Player.CurFrameTexture(), 0u);
        m_Player.UnloadPlayer();
    }
}

TEST_F(VideoPlayerTest, ASecondMovieReplacesThePlayersItemAndAPlayerGoneBeforeLoadingEndsIsLeftAlone)
{
    const std::string other = "file:///bundle/Data/Raw/outro.mp4";
    MediaDescription outro = TenFrameMovie();
    // A width, duration and duration source unlike the first movie's, so values left over from the
    // first one would show. The item gives no duration, and the asset's 1200/600 = 2.0 s is used.
    outro.width = 16;
    outro.itemAnswersDuration = false;
    outro.durationValue = 1200;
    MediaLibrary::Register(other, outro);
    Launch();
    ASSERT_TRUE(LoadAndWait(kMovie));
    ASSERT_TRUE(m_Player.PlayToTexture());
    AVPlayer* player = m_Player.Player();
    AVPlayerItem* first = player->CurrentItem();
    ASSERT_TRUE(m_Player.LoadVideo(other));
    Pump(0.3);
    EXPECT_EQ(m_Player.Player(), player) << "the player stays";
    // The first item may be gone by now, so its pointer is only compared, never followed.
    ASSERT_NE(player->CurrentItem(), first);
    EXPECT_EQ(player->CurrentItem()->Asset()->URLString(), other);
    EXPECT_EQ(m_Player.VideoWidth(), 16.0);
    EXPECT_DOUBLE_EQ(m_Player.DurationSeconds(), 2.0) << "from the asset when the item does not answer";

    // Outlives the player in the block below, so its count can still be read after that player is
    // destroyed.
    RecordingDelegate left;
    {
        // Destroyed at the end of the block with its load under way, as the run loop does not turn
        // in between. The pump that follows runs the pending work.
        VideoPlayer leaving;
        leaving.delegate = &left;
        ASSERT_TRUE(leaving.LoadVideo(kMovie));
    }
    const TestSupport::LogCapture log;
    Pump(0.3);
    EXPECT_EQ(left.ready, 0) << "the loading's work found no player and did nothing";
    EXPECT_TRUE(log.Console().empty());
}

TEST_F(VideoPlayerTest, ASeekFarBeyondTheMovieReachesItsEndOrItsStartAtTheNextTick)
{
    MediaDescription tenSeconds = TenFrameMovie();
    tenSeconds.durationValue = 6000;
    MediaLibrary::Register(kMovie, tenSeconds);
    Launch();
    ASSERT_TRUE(LoadAndWait(kMovie));
    ASSERT_TRUE(m_Player.PlayToTexture());
    // Seeks far past what the movie's timescale counts, either way, and an ordinary one.
    const struct
    {
        // At timescale 600 a time of 1e17 s would be 6e19 units, more than an int64 holds, so
        // comparing it with the movie's end must not overflow. The tick then lands on 10.0 or 0.0,
        // while the ordinary seek gives 2.0 + 0.25 = 2.25 s.
        float seconds;
        double afterTick;
        int ends;
    } cases[] = {
        {1.0e17F, 10.0, 1},
        {std::numeric_limits<float>::infinity(), 10.0, 1},
        {-1.0e17F, 0.0, 0},
        {2.0F, 2.25, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        // The delegate counts across all cases, so only the difference belongs to this one.
        const int endsBefore = m_Delegate.finished;
        // Each case starts from a running player, whatever state the one before left.
        m_Player.Resume();
        m_Player.SeekTo(c.seconds);
        m_Player.Player()->Advance(0.25);
        EXPECT_DOUBLE_EQ(CMTimeGetSeconds(m_Player.Player()->CurrentTime()), c.afterTick);
        EXPECT_EQ(m_Delegate.finished - endsBefore, c.ends);
    }
}

TEST_F(VideoPlayerTest, FramesWhoseTimesNoMediaTimeHoldsEndTheTextureFrames)
{
    // Two frames fit in the longest time of timescale 1; the third's time does not.
    MediaDescription endless = TenFrameMovie();
    endless.timescale = 1;
    endless.durationValue = std::numeric_limits<int64_t>::max();
    // This is 2^62, so the frames start at 0 and 2^62, and the third would start at 2^63, one more
    // than an int64 can hold.
    endless.frameDuration = std::numeric_limits<int64_t>::max() / 2 + 1;
    MediaLibrary::Register(kMovie, endless);
    Launch();
    ASSERT_TRUE(LoadAndWait(kMovie));
    ASSERT_TRUE(m_Player.PlayToTexture());
    // 5e18 lies past the second frame's start (about 4.6e18), so the fetch takes both frames and
    // looks for a third. There is none, so it returns 0 and the reader completes.
    m_Player.SeekTo(5.0e18F);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0u);
    EXPECT_EQ(m_Player.VideoOutput()->FramesHandedOut(), 2);
    EXPECT_EQ(m_Player.Reader()->Status(), AVAssetReaderStatusCompleted);
}

namespace
{
// The audio-route flag lives for the process: its own process per case.
using VideoPlayerRouteIsolatedTest = VideoPlayerTest;
} // namespace

TEST_F(VideoPlayerRouteIsolatedTest, AfterARouteChangeAPausedPlayerIsSetRunningByTheNextFrameFetch)
{
    Launch();
    ASSERT_TRUE(LoadAndWait(kMovie));
    ASSERT_TRUE(m_Player.PlayToTexture());
    m_Player.Pause();
    m_Player.Player()->Advance(0.2);
    // The texture does not matter here; the call is made for its possible effect on the player's
    // rate.
    m_Player.CurFrameTexture();
    EXPECT_EQ(m_Player.Player()->Rate(), 0.0F) << "no route change yet";
    EXPECT_FALSE(VideoPlayer::AudioRouteChanged());
    // The flag is read right after the post without a run loop turn, so the observer must set it
    // during the post itself.
    NotificationCenter::Default().Post(kAVAudioSessionRouteChangeNotification, nullptr);
    EXPECT_TRUE(VideoPlayer::AudioRouteChanged());
    // With the flag set, a fetch starts a stopped player, even one paused on purpose. The flag is
    // static, so unloading this player does not reset it.
    m_Player.CurFrameTexture();
    EXPECT_EQ(m_Player.Player()->Rate(), 1.0F);
    m_Player.UnloadPlayer();
    EXPECT_TRUE(VideoPlayer::AudioRouteChanged()) << "never cleared";
}
