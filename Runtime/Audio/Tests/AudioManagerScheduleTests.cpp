// Scheduled starts on the DSP clock and the global pause, with a source that
// plays one clip on a real kit channel.
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Audio/Tests/AudioTestFixture.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"

namespace
{
// The least a source does for the manager: one main channel.
class ChannelSource : public AudioPlaybackClient
{
public:
    explicit ChannelSource(AudioKitChannel channel) : m_Channel(channel) {}
    AudioKitChannel GetMainChannel() const override { return m_Channel; }
    bool IsPausedBySource() const override { return pausedBySource; }
    bool IgnoresListenerPause() const override { return ignoresPause; }
    // A kit call that fails, as on a channel that has ended, counts as not playing.
    bool IsPlaying() override
    {
        bool playing = false;
        return m_Channel.IsPlaying(&playing) == kAudioKitOk && playing;
    }
    void Pause() override { m_Channel.SetPaused(true); }
    // The delay is ignored: the tests read the start that the manager put on the channel, and this
    // just lets the channel run.
    void Play(double) override { m_Channel.SetPaused(false); }
    // Adds up the ticks so a test can see how far the manager moved the source, then moves the
    // delays on the real channel.
    void ShiftSchedule(uint64_t ticks) override
    {
        shifted += ticks;
        ShiftChannelDelays(m_Channel, ticks);
    }
    void PauseOneShots() override {}
    void ResumeOneShots() override {}

    bool pausedBySource = false;
    bool ignoresPause = false;
    uint64_t shifted = 0;

private:
    AudioKitChannel m_Channel;
};

// The kit gives a 64-bit clock time as two 32-bit halves. High 0 and low 210000 give 210000; high
// 1 and low 0 give 4294967296. The cast comes before the shift, which would otherwise be done in
// 32 bits.
uint64_t Delay(AudioKitChannel channel, int type)
{
    unsigned int high = 0, low = 0;
    EXPECT_EQ(channel.GetDelay(type, &high, &low), kAudioKitOk);
    return (uint64_t(high) << 32) | low;
}

bool Paused(AudioKitChannel channel)
{
    bool paused = false;
    channel.GetPaused(&paused);
    return paused;
}

class AudioManagerSchedule : public AudioFixture
{
protected:
    // The manager must be started before the clip is loaded. The tone has 176400 samples, enough
    // to be still sounding wherever a test listens for it.
    void SetUp() override
    {
        AudioFixture::SetUp();
        StartManager();
        const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100 * 4, 0.5));
        m_Clip = &NewClip();
        ASSERT_TRUE(m_Clip->InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad, 0, 0));
    }

    // Pauses all audio for `ticks` frames of the clock.
    void PauseFor(unsigned int ticks)
    {
        // The clock runs on while paused, so mixing is what gives the pause its length:
        // PauseFor(10000) adds 10000 to the paused total.
        m_Manager->SetPause(true);
        Mix(ticks);
        m_Manager->SetPause(false);
    }

    AudioClip* m_Clip = nullptr;
};
} // namespace

// The clock reads 3000 + 10000 + 500 = 13500, of which 3500 were unpaused. A delay of 1.5 is 66150
// ticks at 44100 a second: counted on the unpaused clock it falls at 76150 of the DSP clock, while
// -1.5 counts from now and falls at 79650.
TEST_F(AudioManagerSchedule, PositiveDelaysCountOnTheUnpausedClockNegativeOnesFromNow)
{
    Mix(3000);
    PauseFor(10000);
    EXPECT_EQ(m_Manager->GetPausedClockTotal(), 10000u);
    Mix(500);
    const uint64_t now = m_Manager->GetDSPClock();
    EXPECT_EQ(now, 13500u);

    ChannelSource later(m_Clip->CreateChannel());
    ChannelSource relative(m_Clip->CreateChannel());
    m_Manager->ScheduleSource(later, 1.5);
    m_Manager->ScheduleSource(relative, -1.5);
    m_Manager->Update();
    EXPECT_EQ(Delay(later.GetMainChannel(), kAudioKitDelayStart), 66150u + 10000u);
    EXPECT_EQ(Delay(relative.GetMainChannel(), kAudioKitDelayStart), now + 66150u);
    EXPECT_TRUE(later.m_HasScheduledStart);
    EXPECT_FALSE(Paused(later.GetMainChannel()));

    // Silent until its start, then the sine.
    Mix(static_cast<unsigned int>(66150 + 10000 - now - 100));
    // The mix before this ran 62550 frames, to 76050, so these 200 frames straddle the start at
    // 76150. The samples are interleaved in pairs, so an offset of 200 floats is frame 100.
    const std::vector<float> edge = Mix(200);
    EXPECT_EQ(audio_test::SideRms(edge.data(), 100, 0), 0.0);
    EXPECT_GT(audio_test::SideRms(edge.data() + 200, 100, 0), 0.2);
}

TEST_F(AudioManagerSchedule, APauseMovesPendingStartAndEndByItsLength)
{
    ChannelSource source(m_Clip->CreateChannel());
    AudioKitChannel channel = source.GetMainChannel();
    m_Manager->ScheduleSource(source, 2.0);
    m_Manager->Update();
    ASSERT_EQ(channel.SetDelay(kAudioKitDelayEnd, 0, 200000), kAudioKitOk);
    // Set by hand because the end was put straight on the channel; the flag tells the manager
    // there is an end to move as well.
    source.m_HasScheduledEnd = true;
    const uint64_t start = Delay(channel, kAudioKitDelayStart);

    PauseFor(10000);
    EXPECT_EQ(source.shifted, 10000u);
    EXPECT_EQ(Delay(channel, kAudioKitDelayStart), start + 10000);
    EXPECT_EQ(Delay(channel, kAudioKitDelayEnd), 210000u);
    EXPECT_FALSE(Paused(channel)) << "resumed with the others";
}

// The global pause is on before anything is scheduled. A source that ignores it starts, but its
// own pause still holds it, as ownPause shows with both flags set.
TEST_F(AudioManagerSchedule, ScheduledSourcesTakeTheirOwnOrTheGlobalPause)
{
    m_Manager->SetPause(true);
    ChannelSource follows(m_Clip->CreateChannel());
    ChannelSource ignores(m_Clip->CreateChannel());
    ignores.ignoresPause = true;
    ChannelSource ownPause(m_Clip->CreateChannel());
    ownPause.pausedBySource = true;
    ownPause.ignoresPause = true;
    for (ChannelSource* source : {&follows, &ignores, &ownPause})
        m_Manager->ScheduleSource(*source, 0);
    m_Manager->Update();
    EXPECT_TRUE(Paused(follows.GetMainChannel()));
    EXPECT_FALSE(Paused(ignores.GetMainChannel()));
    EXPECT_TRUE(Paused(ownPause.GetMainChannel()));
    EXPECT_FALSE(follows.m_HasScheduledStart) << "a zero delay schedules nothing";
    m_Manager->SetPause(false);
}

TEST_F(AudioManagerSchedule, DelaysBeyondTheClockStartNeverAndANaNDelayStartsNow)
{
    Mix(500);
    const uint64_t now = m_Manager->GetDSPClock();
    // The largest clock value stands for a start that is never reached; delays too long for the
    // clock are held at it.
    const uint64_t kClockEnd = ~uint64_t(0);
    struct Case
    {
        const char* what;
        double delay;
        uint64_t start;  // 0: no delay set
    };
    // The ordinary delay must stay first: its expected start, 500 + 44100 = 44600, uses the clock
    // read before the loop, and each case moves the clock on.
    const Case cases[] = {
        {"an ordinary delay", -1.0, now + 44100},
        {"the longest script delay, relative", -static_cast<double>(kClockEnd) / 44100.0, kClockEnd},
        {"far beyond the clock, relative", -1e300, kClockEnd},
        {"far beyond the clock, absolute", 1e300, kClockEnd},
        {"an infinite delay", std::numeric_limits<double>::infinity(), kClockEnd},
        {"a NaN delay", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChannelSource source(m_Clip->CreateChannel());
        m_Manager->ScheduleSource(source, c.delay);
        m_Manager->Update();
        EXPECT_EQ(Delay(source.GetMainChannel(), kAudioKitDelayStart), c.start);
        EXPECT_EQ(source.m_HasScheduledStart, c.start != 0);
        // Silent while its start is pending, heard at once without one.
        const std::vector<float> block = Mix(256);
        if (c.start == kClockEnd)
        {
            EXPECT_EQ(audio_test::SideRms(block.data(), 256, 0), 0.0);
        }
        else if (c.start == 0)
        {
            EXPECT_GT(audio_test::SideRms(block.data(), 256, 0), 0.2);
        }
        if (c.start == kClockEnd)
        {
            // Adding 100 to the largest value would wrap round to 99, a time already past, and the
            // source would start at once.
            PauseFor(100);
            EXPECT_EQ(Delay(source.GetMainChannel(), kAudioKitDelayStart), kClockEnd) << "a pause does not wrap it";
        }
        // The source is a local of this iteration, so the manager has to let go of it before it
        // ends. Stopping the channel keeps its sound out of the next case, where silence is
        // checked as exactly zero.
        m_Manager->RemoveSource(source);
        source.GetMainChannel().Stop();
    }
}
