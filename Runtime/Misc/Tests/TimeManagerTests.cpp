// The time manager's clocks: first frames after a reset, measured frames,
// the stall cap and the fixed steps it allows, the time scale, and the
// repair of the serialized values.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"

using player_test::TimeManagerFixture;

namespace
{
// Compared in full with the captured error, so it has to match the manager's text to the letter.
const char* const kScaleMessage = "Time.timeScale is out of range. Needs to be between 0 and 100.";

// Packs floats as the serialized stream holds them: 4 bytes each in the machine's order, with no
// count or padding. Copying the bits also carries NaN and infinity through unchanged.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float value : values)
    {
        uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return bytes;
}

class TimeManagerTest : public TimeManagerFixture
{
protected:
    // Reads the three serialized values and repairs them as loading does.
    void Load(float fixedStep, float maximumStep, float scale)
    {
        // A failed ASSERT in a helper returns from the helper alone; the calling test goes on with
        // the values it had.
        ASSERT_TRUE(ReadBytes(FloatBytes({fixedStep, maximumStep, scale}), 0,
                              [&](BinaryReadTransfer& transfer) { m_Time->ReadObjectData(transfer); }));
        // Repair comes before the awake call, so that call already finds values in range.
        m_Time->CheckConsistency();
        m_Time->AwakeAfterLoad(kAwakeIntegrated);
    }
    // Two frames: the first does not move time, the second moves it one
    // nominal step; the fixed steps of both are run.
    void RunFirstTwoFrames()
    {
        // The length given here does not move game time, but real time does advance by 1 second
        // over the two frames. Running the fixed steps leaves none waiting that a later count
        // would pick up.
        Frame(0.5);
        CountFixedSteps();
        Frame(0.5);
        CountFixedSteps();
    }
};

TEST_F(TimeManagerTest, FirstFramesAfterClearClockUseTheNominalStep)
{
    for (float scale : {1.0f, 0.5f, 3.0f, 0.0f})
    {
        // Set before ClearClock on purpose: the scale has to survive the reset, as the second
        // frame shows.
        m_Time->ChangeTimeScale(scale);
        m_Time->ClearClock();
        // However long the frames took, the first does not move time ...
        Frame(7.0);
        EXPECT_EQ(m_Time->GetTime(), 0.0f) << scale;
        // The first frame reports the full nominal step whatever the scale, although time itself
        // stands still.
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f) << scale;
        EXPECT_EQ(m_Time->GetFrameCount(), 1);
        // ... and the second moves it by 0.02 times the scale.
        Frame(7.0);
        EXPECT_FLOAT_EQ(m_Time->GetTime(), 0.02f * scale) << scale;
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f * scale) << scale;
        EXPECT_EQ(m_Time->GetFrameCount(), 2);
        EXPECT_EQ(m_Time->GetRenderedFrameCount(), 2);
    }
}

TEST_F(TimeManagerTest, MeasuredFramesFollowTheClockTimesTheScale)
{
    struct Case
    {
        float scale;
        double frameSeconds;
        double expectedAdvance;
    };
    const Case cases[] = {
        {1.0f, 0.016, 0.016},
        {2.0f, 0.016, 0.032},
        {0.5f, 0.1, 0.05},
        // Faster than the minimum step: 1e-5 times the scale.
        {1.0f, 5e-6, 1e-5},
        {4.0f, 5e-6, 4e-5},
        // A stall: the maximum allowed step times the scale.
        {1.0f, 2.0, 1.0f / 3.0f},
        {2.0f, 2.0, 2.0f / 3.0f},
    };
    for (const Case& c : cases)
    {
        m_Time->ChangeTimeScale(c.scale);
        m_Time->ClearClock();
        RunFirstTwoFrames();
        // Passes one ordinary measured frame first, so the case's frame is well clear of the
        // nominal steps after the reset.
        Frame(0.01);
        // Taken from the frame clock's own curTime rather than GetTime, which is compared as a
        // float elsewhere and would be coarser for such small differences.
        const double before = m_Time->GetDynamicTime().curTime;
        Frame(c.frameSeconds);
        EXPECT_NEAR(m_Time->GetDynamicTime().curTime - before, c.expectedAdvance, 1e-6)
            << "scale " << c.scale << ", frame " << c.frameSeconds;
        EXPECT_NEAR(m_Time->GetDeltaTime(), c.expectedAdvance, 1e-6);
        // The unscaled delta is neither scaled nor held to the limits: the 2 second stall is
        // reported as 2 seconds.
        EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), c.frameSeconds, 1e-6);
    }
}

TEST_F(TimeManagerTest, TwoSecondStallAdvancesByTheMaximumAndRunsItsFixedSteps)
{
    EXPECT_EQ(m_Time->GetMaximumAllowedTimestep(), 0.33333334f);
    struct Case
    {
        double lagBeforeStall; // a short frame that leaves the fixed clock behind
        int expectedSteps;
    };
    // Both clocks stand at 0.02 after the first two frames. Without lag the stall takes the frame
    // clock to about 0.3533, and steps from 0.04 to 0.34 make 16. With 0.015 of lag it reaches
    // about 0.3683, so the step at 0.36 fits too and makes 17.
    const Case cases[] = {{0.0, 16}, {0.015, 17}};
    for (const Case& c : cases)
    {
        m_Time->ClearClock();
        RunFirstTwoFrames();
        if (c.lagBeforeStall > 0)
        {
            Frame(c.lagBeforeStall);
            // 0.015 is shorter than one step of 0.02, so it stays behind as lag for the stall.
            EXPECT_EQ(CountFixedSteps(), 0);
        }
        const double before = m_Time->GetDynamicTime().curTime;
        Frame(2.0);
        EXPECT_NEAR(m_Time->GetDynamicTime().curTime - before, 0.33333334, 1e-7);
        EXPECT_EQ(CountFixedSteps(), c.expectedSteps) << "lag " << c.lagBeforeStall;
        // The fixed clock caught up to within one step of the frame clock.
        const double lag = m_Time->GetDynamicTime().curTime - m_Time->GetFixedTime().curTime;
        EXPECT_GE(lag, 0.0);
        EXPECT_LT(lag, 0.02);
    }
}

TEST_F(TimeManagerTest, FixedStepsMakeTheFixedClockActive)
{
    RunFirstTwoFrames();
    Frame(0.05);
    // This is more than a question: a true result also makes the fixed clock the active one, so
    // calling it again moves on to the next step.
    ASSERT_TRUE(m_Time->FixedStepDue());
    EXPECT_TRUE(m_Time->IsInFixedStep());
    EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFixedTime().curTime);
    EXPECT_EQ(GetActiveClockTime(), m_Time->GetFixedTime().curTime);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f);
    // Runs the remaining steps; the call that returns false makes the frame clock active again.
    while (m_Time->FixedStepDue())
    {
    }
    EXPECT_FALSE(m_Time->IsInFixedStep());
    EXPECT_EQ(GetActiveClockTime(), m_Time->GetDynamicTime().curTime);
    EXPECT_EQ(GetActiveFrameCount(), m_Time->GetFrameCount());
}

TEST_F(TimeManagerTest, ScaleZeroStopsTimeButNotRealTime)
{
    m_Time->ChangeTimeScale(0.0f);
    Frame(0.1);
    // The first fixed frame after a reset runs even at scale 0.
    EXPECT_EQ(CountFixedSteps(), 1);
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.1);
        EXPECT_EQ(m_Time->GetTime(), 0.0f);
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
        // A delta of 0 gives an inverse of 1 instead of a division by zero.
        EXPECT_EQ(m_Time->GetActiveTime().invDeltaTime, 1.0f);
        EXPECT_EQ(CountFixedSteps(), 0);
    }
    // Six frames of 0.1 seconds, the first one included. The unscaled time gets a wider tolerance
    // than the real time.
    EXPECT_NEAR(m_Time->GetUnscaledTime(), 0.6, 1e-5);
    EXPECT_NEAR(m_Time->GetRealtimeSinceStart(), 0.6, 1e-9);
}

TEST_F(TimeManagerTest, TimeScaleRange)
{
    struct Case
    {
        float scale;
        bool accepted;
    };
    // Both ends of the range are accepted. NaN needs care in the check, because it compares false
    // with both 0 and 100 and would slip through a test for "below 0 or above 100".
    const Case cases[] = {
        {100.0f, true}, {0.0f, true},   {37.5f, true},
        {100.5f, false}, {-0.1f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases)
    {
        // None of the cases uses 2, so finding 2 afterwards proves that the refused value changed
        // nothing.
        m_Time->ChangeTimeScale(2.0f);
        TestSupport::LogCapture log;
        m_Time->ChangeTimeScale(c.scale);
        if (c.accepted)
        {
            EXPECT_EQ(m_Time->GetTimeScale(), c.scale);
            EXPECT_TRUE(log.Errors().empty()) << c.scale;
        }
        else
        {
            EXPECT_EQ(m_Time->GetTimeScale(), 2.0f) << c.scale;
            EXPECT_EQ(log.Errors(), std::vector<std::string>{kScaleMessage}) << c.scale;
        }
    }
}

TEST_F(TimeManagerTest, LoadedValuesAreRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fixedStep, maximumStep, scale;
        float expectedFixed, expectedMaximum, expectedScale;
    };
    // The fixed step has to be repaired first, because the limits of the maximum depend on it. In
    // the second row 0.00001 rises to 0.0001, and 1000 such steps then lower the maximum to 0.1.
    // In the third, a maximum of 0.01 rises to the fixed step of 0.02. NaN falls back to the
    // defaults. A loaded scale is clamped, 1000 to 100 and -3 to 0, where ChangeTimeScale would
    // refuse it.
    const Case cases[] = {
        {0.02f, 0.33333334f, 1.0f, 0.02f, 0.33333334f, 1.0f},
        {0.00001f, 0.33333334f, 1.0f, 0.0001f, 0.1f, 1.0f},
        {0.02f, 0.01f, 1.0f, 0.02f, 0.02f, 1.0f},
        {50.0f, 60.0f, 1.0f, 10.0f, 10.0f, 1.0f},
        // The stall cap itself is bounded: at most 1000 fixed steps and 10 s.
        {0.02f, 1e9f, 1.0f, 0.02f, 10.0f, 1.0f},
        {0.001f, 5.0f, 1.0f, 0.001f, 1.0f, 1.0f},
        {nan, nan, nan, 0.02f, 0.33333334f, 1.0f},
        {0.02f, 0.5f, 1000.0f, 0.02f, 0.5f, 100.0f},
        {0.02f, 0.5f, -3.0f, 0.02f, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Load(c.fixedStep, c.maximumStep, c.scale);
        EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), c.expectedFixed) << c.fixedStep;
        EXPECT_FLOAT_EQ(m_Time->GetMaximumAllowedTimestep(), c.expectedMaximum) << c.maximumStep;
        EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), c.expectedScale) << c.scale;
        // The inverse and smoothed deltas are derived from the fixed step, so they have to follow
        // the repaired value and not the loaded one.
        EXPECT_FLOAT_EQ(m_Time->GetFixedTime().invDeltaTime, 1.0f / c.expectedFixed);
        EXPECT_FLOAT_EQ(m_Time->GetFixedTime().smoothDeltaTime, c.expectedFixed);
    }
}

TEST_F(TimeManagerTest, HugeStallCapInDataCannotRunMillionsOfSteps)
{
    Load(0.0001f, 1e30f, 100.0f);
    m_Time->ClearClock();
    RunFirstTwoFrames();
    Frame(3600.0);
    const int steps = CountFixedSteps();
    EXPECT_GT(steps, 0);
    // The cap is cut to 1000 steps of 0.0001, or 0.1 seconds, and the scale of 100 stretches that
    // to 10 seconds of game time: 100000 steps. One more is allowed for lag left from before the
    // stall.
    EXPECT_LE(steps, 1000 * 100 + 1);
}

TEST_F(TimeManagerTest, SerializedValuesRoundTrip)
{
    // All three values are within their limits, so the repair leaves them alone and the bytes can
    // be compared exactly.
    Load(0.005f, 0.25f, 3.5f);
    const std::vector<uint8_t> bytes =
        WriteBytes(0, [&](BinaryWriteTransfer& transfer) { m_Time->WriteObjectData(transfer); });
    EXPECT_EQ(bytes, FloatBytes({0.005f, 0.25f, 3.5f}));
}

TEST_F(TimeManagerTest, LevelLoadAndResumeRestartFromTheNominalStep)
{
    RunFirstTwoFrames();
    Frame(0.3);
    const double atLoad = m_Time->GetDynamicTime().curTime;
    m_Time->MarkLevelLoaded();
    EXPECT_FLOAT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0f);
    Frame(5.0);
    // As after ClearClock, the first frame does not move time, but the clock keeps its value
    // instead of going back to 0.
    EXPECT_EQ(m_Time->GetDynamicTime().curTime, atLoad);
    Frame(5.0);
    EXPECT_NEAR(m_Time->GetDynamicTime().curTime - atLoad, 0.02, 1e-7);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.02f, 1e-6);

    // Resuming after a pause: one nominal step, then real time again.
    m_Time->MarkResumed();
    const double atResume = m_Time->GetDynamicTime().curTime;
    // Unlike after a level load, the first frame after resuming already moves time, by 0.02 and
    // not by the 60 seconds that passed. The next one is measured, which gives 0.03 in all.
    Frame(60.0);
    EXPECT_NEAR(m_Time->GetDynamicTime().curTime - atResume, 0.02, 1e-7);
    Frame(0.01);
    EXPECT_NEAR(m_Time->GetDynamicTime().curTime - atResume, 0.03, 1e-7);
}

TEST_F(TimeManagerTest, JumpToTimeContinuesFromTheNewTime)
{
    RunFirstTwoFrames();
    m_Time->JumpToTime(10.0);
    // The new time shows at once, before any frame has run.
    EXPECT_EQ(m_Time->GetTime(), 10.0f);
    Frame(0.05);
    // The jump does not restart the nominal steps: the next frame is measured and adds its full
    // 0.05.
    EXPECT_NEAR(m_Time->GetDynamicTime().curTime, 10.05, 1e-9);
}

TEST_F(TimeManagerTest, ClearClockResetsCountsAndRealTime)
{
    RunFirstTwoFrames();
    Frame(0.2);
    m_Clock.Advance(4.0);
    // 0.5 + 0.5 + 0.2 from the frames plus 4.0 from the clock. The last part had no frame, so real
    // time is read from the clock when asked for.
    EXPECT_NEAR(m_Time->GetRealtimeSinceStart(), 5.2, 1e-9);
    m_Time->ClearClock();
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetTime(), 0.0f);
    EXPECT_EQ(m_Time->GetRealtimeSinceStart(), 0.0);
    EXPECT_EQ(m_Time->GetUnscaledTime(), 0.0f);
}

TEST(SafeInverseDelta, SmallDeltasGiveOne)
{
    EXPECT_EQ(SafeInverseDelta(0.0f), 1.0f);
    // The limit itself still gives 1, not 100000. Negative deltas are treated the same way, while
    // an ordinary 0.02 gives its true inverse of 50.
    EXPECT_EQ(SafeInverseDelta(1e-5f), 1.0f);
    EXPECT_EQ(SafeInverseDelta(-0.5f), 1.0f);
    EXPECT_FLOAT_EQ(SafeInverseDelta(0.02f), 50.0f);
}
} // namespace
