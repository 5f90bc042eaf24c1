// Particle systems played frame by frame through the pipeline the player
// loop drives: steps, start delay, the cycle's end, Play, Stop, Simulate and
// prewarm, the active list and the particle cap.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::ParticleSceneTest;
using particle_test::SystemSpec;
using particle_test::FrameDelta;
using ParticleFrameTest = ParticleSceneTest;
using ParticlePlayStateTest = ParticleSceneTest;

// Both precision tests compare this text with == against whole log entries, so it must match the
// logged message character for character. After a change of wording on one side, the first test
// would find no entry and the second would count 0 reports instead of 1.
const char kPrecisionMessage[] =
    "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.";

// Sets the steady emission rate and leaves the rest of the spec at its defaults; callers add what
// else they need. Rate(100.0F) over a frame of 0.1 s gives the 10 particles the first test counts.
SystemSpec Rate(float rate)
{
    SystemSpec spec;
    spec.rate = rate;
    return spec;
}

// RunFrame takes the system through a whole frame of 0.00009 s, yet clock, particle count and
// renderer box must stay exactly at zero. The comparisons are exact on purpose: a clock that crept
// forward by even that little would show that a step had run.
TEST_F(ParticleFrameTest, AFrameShorterThanTheMinimumPreparesRunsAndFinishesNothing)
{
    SystemSpec spec = Rate(100.0F);
    spec.withRenderer = true;
    ParticleSystem& system = MakeSystem("Sparks", spec);
    system.Play();
    RunFrame(0.9e-4F);
    EXPECT_EQ(system.GetPlayState().systemTime, 0.0F);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    // No finish: the renderer got no bounds.
    ParticleSystemRenderer* renderer = system.GetRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetLocalAABB().GetExtent(), Vector3f(0, 0, 0));

    // The same system then gets a frame long enough to step. The two pipeline calls are made
    // directly, with no call to FinishFrameUpdates, so the checks below see the clock, the
    // particles and the renderer's box as they stand once the jobs have been waited for.
    FrameDelta() = 0.1F;
    ParticleSystem::StartFrameUpdates();
    ParticleSystem::WaitForFrameJobs();
    EXPECT_NEAR(system.GetPlayState().systemTime, 0.1F, 1e-5F);
    EXPECT_EQ(system.GetParticleCount(), 10u);
    // The whole extent is the margin the particles themselves add. At a tolerance of 0.00001 the
    // expected value is 0.71 itself, not the 0.7071 of half a unit square's diagonal, so a more
    // exact margin in the bounds code would fail here.
    EXPECT_NEAR(renderer->GetLocalAABB().GetExtent().x, 0.71F, 1e-5F) << "the finish handed the bounds over";
}

// A shape as wide as floats reach gives particles whose box spans more than
// a float can hold: the renderer gets the empty box, not a NaN centre.
TEST_F(ParticleFrameTest, ABoxBeyondFloatRangeGivesTheRendererAnEmptyBoxAndAnOrdinaryOneIsKept)
{
    struct Case
    {
        const char* what;
        int type;
        float size;
        bool empty;
    };
    // The largest float is about 3.4e38. A box from -2e38 to 2e38 has edges that fit, but its
    // width of 4e38 overflows to infinity, and a centre or extent worked out from that is no
    // longer a number. The radius of 2 shows that an ordinary box is not emptied along with them.
    const Case cases[] = {
        {"sphere of radius 2e38", ShapeModule::kSphere, 2e38F, true},
        {"sphere shell of radius 3e38", ShapeModule::kSphereShell, 3e38F, true},
        {"sphere of radius 2", ShapeModule::kSphere, 2.0F, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SystemSpec spec;
        spec.bursts = {{0.0F, 20}};
        // The box is read back from the renderer, so the system needs one; without this,
        // GetRenderer would give null and the assertion below would stop the test.
        spec.withRenderer = true;
        ParticleSystem& system = MakeSystem(c.what, spec);
        ShapeModule& shape = system.GetShapeModule();
        shape.SetEnabled(true);
        shape.type = c.type;
        shape.radius = c.size;
        system.Play();
        RunFrame(0.02F);
        ASSERT_EQ(system.GetParticleCount(), 20u);
        ParticleSystemRenderer* renderer = system.GetRenderer();
        ASSERT_NE(renderer, nullptr);
        const AABB& box = renderer->GetLocalAABB();
        const Vector3f& centre = box.GetCenter();
        const Vector3f& extent = box.GetExtent();
        EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z));
        EXPECT_TRUE(std::isfinite(extent.x) && std::isfinite(extent.y) && std::isfinite(extent.z));
        if (c.empty)
        {
            EXPECT_EQ(box, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        }
        else
        {
            // The shape's reach and the particles' half diagonal.
            EXPECT_NEAR(extent.x, 2.0F + 0.71F, 1e-4F);
        }
    }
}

TEST_F(ParticleFrameTest, LongFramesSplitIntoEqualStepsOfAtMostThirtyMilliseconds)
{
    struct Case
    {
        float frame, step;
    };
    // A frame is cut into the fewest equal steps that stay within 0.03 s. For 0.1 s, 0.1 / 0.03 is
    // 3.33, so 4 steps of 0.025 s; 0.031 s just misses one step and becomes 2 of 0.0155 s; 1 s
    // needs 34. A frame of exactly 0.03 s must stay whole.
    for (const Case& c : {Case{0.1F, 0.025F}, Case{0.02F, 0.02F}, Case{0.03F, 0.03F}, Case{0.031F, 0.0155F}, Case{1.0F, 1.0F / 34.0F}})
        EXPECT_NEAR(ParticleSystem::ComputeStepSize(false, c.frame), c.step, 1e-7F) << "frame " << c.frame;
    // With the flag set the frame's length does not shape the step: 0.1 s would otherwise give
    // 0.025 s, but the result is the timestep of 0.02 s, compared exactly because nothing is
    // divided.
    EXPECT_EQ(ParticleSystem::ComputeStepSize(true, 0.1F), 0.02F) << "fixed steps take the fixed timestep";

    // Four steps of a 0.1-s frame each age the particles born before them:
    // a burst at time 0 has aged three steps plus its own.
    SystemSpec spec;
    spec.bursts = {{0.0F, 1}};
    spec.lifetime = 1.0F;
    ParticleSystem& system = MakeSystem("Steps", spec);
    system.Play();
    RunFrame(0.1F);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    EXPECT_NEAR(system.GetParticles().lifetime[0], 1.0F - 3 * 0.025F, 1e-5F);
    // Time not yet stepped through waits in accumulatedStepTime. A full 0.025 s left there would
    // mean that one of the frame's four steps had not been taken.
    EXPECT_LT(system.GetPlayState().accumulatedStepTime, 0.025F);
}

TEST_F(ParticleFrameTest, SpeedZeroNeitherMovesNorAgesParticles)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 4}};
    // This is the particles' start speed, not the playback speed set to 0 further down. They have
    // to be moving, or an unchanged position would prove nothing about time standing still.
    spec.speed = 2.0F;
    ParticleSystem& system = MakeSystem("Frozen", spec);
    system.Play();
    RunFrame(0.1F);
    ASSERT_EQ(system.GetParticleCount(), 4u);
    // Position, lifetime and clock are copied by value before the speed changes; references into
    // the store would follow it and compare equal to themselves.
    const Vector3f position = system.GetParticles().position[0];
    const float lifetime = system.GetParticles().lifetime[0];
    const float time = system.GetPlayState().systemTime;
    system.GetSettings().speed = 0.0F;
    RunFrame(0.1F);
    EXPECT_EQ(system.GetParticles().position[0], position);
    EXPECT_EQ(system.GetParticles().lifetime[0], lifetime);
    EXPECT_EQ(system.GetPlayState().systemTime, time);
}

// The smallest of these speeds already does it: 1e7 times a frame of 0.1 s is 1e6 s, where
// neighbouring floats lie 0.0625 apart. Taking 0.03 s off is less than half that spacing and
// rounds back to 1e6, so a loop that waits for the remainder to shrink would never end.
TEST_F(ParticleFrameTest, ASpeedTooLargeForItsStepsToUseUpTheFrameDropsTheFrameInsteadOfSteppingWithoutEnd)
{
    // Speeds a file may hold (only a negative one is refused): the frame's
    // time is so large that subtracting one step no longer changes it.
    for (const float speed : {1e7F, 1e30F, std::numeric_limits<float>::max()})
    {
        SCOPED_TRACE(speed);
        SystemSpec spec = Rate(10.0F);
        spec.bursts = {{0.0F, 4}};
        spec.speed = 1.0F; // start speed: the particles move while time passes
        ParticleSystem& system = MakeSystem("Racing", spec);
        system.Play();
        RunFrame(0.1F);
        ASSERT_GT(system.GetParticleCount(), 0u);
        // One frame at ordinary speed comes first, so there are live, moving particles and a clock
        // past zero to compare with. Any step taken in the dropped frame would change at least one
        // of the three values kept here.
        const size_t count = system.GetParticleCount();
        const Vector3f position = system.GetParticles().position[0];
        const float time = system.GetPlayState().systemTime;

        system.GetSettings().speed = speed;
        RunFrame(0.1F);
        EXPECT_EQ(system.GetParticleCount(), count);
        EXPECT_EQ(system.GetParticles().position[0], position);
        EXPECT_EQ(system.GetPlayState().systemTime, time);
        // Less than one step may be carried over. Were the dropped frame's huge time still held
        // here, the frame at speed 1 below could not advance the clock by its plain 0.1 s.
        EXPECT_LT(system.GetPlayState().accumulatedStepTime, 0.03F);

        // Nothing of the dropped frame is left to hold the next ones back.
        system.GetSettings().speed = 1.0F;
        RunFrame(0.1F);
        EXPECT_NEAR(system.GetPlayState().systemTime, time + 0.1F, 1e-4F);
    }
}

TEST_F(ParticleFrameTest, SettingsWrittenInCodeStepAsTheValuesAFileWouldBeClampedTo)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The pointer to member lets one loop write, clamp and read back three different settings.
    // `written` is what code stores; `clamped` is the value the system must replace it with, which
    // is also what the twin is given from the start.
    struct Case
    {
        const char* what;
        float ParticleSystemSettings::*field;
        float written, clamped;
    };
    const Case cases[] = {
        {"lengthInSec -inf", &ParticleSystemSettings::lengthInSec, -kInf, 0.1F},
        {"lengthInSec NaN", &ParticleSystemSettings::lengthInSec, kNaN, 0.1F},
        {"lengthInSec 0", &ParticleSystemSettings::lengthInSec, 0.0F, 0.1F},
        {"lengthInSec +inf", &ParticleSystemSettings::lengthInSec, kInf, 100000.0F},
        {"startDelay NaN", &ParticleSystemSettings::startDelay, kNaN, 0.0F},
        {"startDelay -inf", &ParticleSystemSettings::startDelay, -kInf, 0.0F},
        {"speed NaN", &ParticleSystemSettings::speed, kNaN, 0.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SystemSpec spec = Rate(20.0F);
        spec.lifetime = 1.0F;
        spec.bursts = {{0.0F, 2}};
        ParticleSystem& written = MakeSystem("WrittenInCode", spec);
        // The twin has the same spec and runs in the same frames, so the two may differ only
        // through the written value. That is why clock, loop count and lifetimes are compared
        // exactly below and not within a tolerance.
        ParticleSystem& twin = MakeSystem("ClampedTwin", spec);
        written.GetSettings().*c.field = c.written;
        twin.GetSettings().*c.field = c.clamped;
        written.Play();
        twin.Play();
        // Written again while playing: the next step must not take it either.
        for (int frame = 0; frame < 6; ++frame)
        {
            if (frame == 3)
                written.GetSettings().*c.field = c.written;
            RunFrame(0.1F);
        }
        // The setting itself must have been replaced, not just read through a clamp. A NaN left in
        // place fails this as well, since NaN equals nothing, itself included.
        EXPECT_EQ(written.GetSettings().*c.field, c.clamped);
        const ParticleSystemPlayState& state = written.GetPlayState();
        EXPECT_TRUE(std::isfinite(state.systemTime)) << state.systemTime;
        EXPECT_EQ(state.systemTime, twin.GetPlayState().systemTime);
        EXPECT_EQ(state.loopCount, twin.GetPlayState().loopCount);
        ASSERT_EQ(written.GetParticleCount(), twin.GetParticleCount());
        if (c.field != &ParticleSystemSettings::speed)
        {
            // At speed 0 no time passes: nothing is emitted.
            EXPECT_GT(twin.GetParticleCount(), 0u);
        }
        for (size_t i = 0; i < written.GetParticleCount(); ++i)
        {
            EXPECT_TRUE(std::isfinite(written.GetParticles().lifetime[i])) << "particle " << i;
            EXPECT_EQ(written.GetParticles().lifetime[i], twin.GetParticles().lifetime[i]) << "particle " << i;
        }
        // A fast-forward in code takes the clamped values as well.
        written.GetSettings().*c.field = c.written;
        written.Simulate(true, 0.35F);
        twin.Simulate(true, 0.35F);
        EXPECT_EQ(written.GetSettings().*c.field, c.clamped);
        EXPECT_EQ(written.GetPlayState().systemTime, twin.GetPlayState().systemTime);
        EXPECT_EQ(written.GetParticleCount(), twin.GetParticleCount());
    }
}

// Four frames of 0.5 s use up the delay of 2 s exactly, and the cycle's own clock starts only
// after it. The burst at cycle time 0 therefore belongs to the fifth frame; particles in the
// fourth would mean the delay had ended early.
TEST_F(ParticleFrameTest, AStartDelayOfTwoSecondsAtHalfSecondFramesEmitsInTheFifthFrame)
{
    SystemSpec spec;
    spec.startDelay = 2.0F;
    spec.bursts = {{0.0F, 3}};
    ParticleSystem& system = MakeSystem("Delayed", spec);
    system.Play();
    for (int frame = 1; frame <= 4; ++frame)
    {
        RunFrame(0.5F);
        EXPECT_EQ(system.GetParticleCount(), 0u) << "frame " << frame;
    }
    RunFrame(0.5F);
    EXPECT_EQ(system.GetParticleCount(), 3u);
}

TEST_F(ParticlePlayStateTest, AOneShotCycleStopsEmittingAndLeavesTheListInTheFrameItsLastParticleDies)
{
    SystemSpec spec = Rate(20.0F);
    spec.length = 1.0F;
    spec.looping = false;
    // At 20 particles a second, each living 0.35 s, about 7 are alive when the 1 s cycle ends.
    // That leaves a few frames in which the system no longer emits but must stay listed for the
    // particles it still has.
    spec.lifetime = 0.35F;
    ParticleSystem& system = MakeSystem("OneShot", spec);
    system.Play();
    size_t countAtEnd = 0;
    // The counter runs on through both loops: the first leaves it at 11, so the frames noted below
    // are counted from the moment of Play.
    int frame = 0;
    // Ten frames of 0.1 s reach the end up to float rounding; the eleventh passes it.
    for (; frame < 11; ++frame)
        RunFrame(0.1F);
    EXPECT_EQ(system.GetPlayState().systemTime, 1.0F);
    EXPECT_TRUE(system.GetPlayState().stopEmitting);
    countAtEnd = system.GetParticleCount();
    EXPECT_GT(countAtEnd, 0u);
    // -1 stands for not seen yet, and the tests for < 0 below keep the first frame in which each
    // thing happened, not the last.
    int emptiedFrame = -1, leftFrame = -1;
    for (; frame < 20; ++frame)
    {
        const size_t before = system.GetParticleCount();
        RunFrame(0.1F);
        EXPECT_LE(system.GetParticleCount(), before) << "no emission after the cycle's end";
        if (emptiedFrame < 0 && system.GetParticleCount() == 0)
            emptiedFrame = frame;
        if (leftFrame < 0 && !IsListed(system))
            leftFrame = frame;
    }
    // This also catches a system that never ran empty. With both values still at -1 the equality
    // below would hold by itself.
    EXPECT_GE(emptiedFrame, 11);
    EXPECT_EQ(leftFrame, emptiedFrame);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.GetParticleCount(), 0u);

    // A system that has run out and left the list must come back whole: Play lists it again and
    // sets the clock to 0 before any frame has run, and the next frame emits.
    system.Play();
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(IsListed(system));
    EXPECT_EQ(system.GetPlayState().systemTime, 0.0F);
    RunFrame(0.1F);
    EXPECT_GT(system.GetParticleCount(), 0u);
}

// A lifetime curve that yields no number gives particles no life: they die
// instead of living for ever, and the one-shot system still runs out.
TEST_F(ParticlePlayStateTest, ALifetimeCurveWithoutANumberGivesParticlesThatStillDie)
{
    SystemSpec spec = Rate(20.0F);
    spec.length = 1.0F;
    spec.looping = false;
    spec.bursts = {{0.0F, 5}};
    ParticleSystem& system = MakeSystem("NoLife", spec);
    MinMaxCurve& lifetime = system.GetInitialModule().startLifetime;
    lifetime.minMaxState = MinMaxCurve::kCurve;
    // The fresh curve drops whatever keys the default held, so the two NaN keys are the whole
    // curve and no time in the cycle finds a number between them.
    lifetime.maxCurve = AnimationCurve();
    lifetime.maxCurve.AddKey(Keyframe(0, std::numeric_limits<float>::quiet_NaN()));
    lifetime.maxCurve.AddKey(Keyframe(1, std::numeric_limits<float>::quiet_NaN()));
    lifetime.SetScalar(1.0F);
    system.Play();
    RunFrame(0.1F);
    // The lifetime must be exactly 0, not NaN. Comparisons with NaN are false, so a check for a
    // used-up lifetime would never come true for such a particle.
    for (size_t i = 0; i < system.GetParticleCount(); ++i)
        EXPECT_EQ(system.GetParticles().startLifetime[i], 0.0F) << "particle " << i;
    // With the frame above this makes 16 frames of 0.1 s. The one-shot cycle of 1 s has to pass
    // first, since the rate goes on emitting until then and the system cannot leave the list
    // before.
    for (int frame = 0; frame < 15; ++frame)
        RunFrame(0.1F);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(IsListed(system));
}

TEST_F(ParticlePlayStateTest, AStartColourGradientWithKeyTimesOutOfOrderGivesTheColourOfAKey)
{
    const struct
    {
        const char* what;
        bool alphaKeys;
        uint16_t firstTime, secondTime;
    } cases[] = {
        {"colour keys at 100 then 1", false, 100, 1},
        {"colour keys at 2 then 1", false, 2, 1},
        {"alpha keys at 100 then 1", true, 100, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SystemSpec spec;
        spec.bursts = {{0.0F, 3}};
        ParticleSystem& system = MakeSystem("OutOfOrderKeys", spec);
        MinMaxGradient& color = system.GetInitialModule().startColor;
        color.minMaxState = MinMaxGradient::kGradient;
        Gradient& keys = color.maxGradient;
        // White into black (or into clear): the keys a file may hold in any order.
        keys.m_Keys[0] = PackedColorRGBA(255, 255, 255, 255);
        keys.m_Keys[1] = c.alphaKeys ? PackedColorRGBA(255, 255, 255, 0) : PackedColorRGBA(0, 0, 0, 255);
        // Colour and alpha keys keep their times in separate arrays. Only the pair under test is
        // put out of order, so a failure points to the one lookup it came from.
        uint16_t* times = c.alphaKeys ? keys.m_AlphaTimes : keys.m_ColorTimes;
        times[0] = c.firstTime;
        times[1] = c.secondTime;
        system.Play();
        RunFrame(0.1F);
        ASSERT_EQ(system.GetParticleCount(), 3u);
        for (size_t i = 0; i < system.GetParticleCount(); ++i)
        {
            const PackedColorRGBA got = system.GetParticles().color[i];
            // Both keys hold just 0 or 255 in each channel, so anything between them would be a
            // blend, or a weight gone out of range. Which of the two keys wins is left open.
            for (uint8_t channel : {got.r, got.g, got.b, got.a})
                EXPECT_TRUE(channel == 0 || channel == 255) << "particle " << i << " channel " << int(channel);
        }
    }
}

TEST_F(ParticlePlayStateTest, StopThenPlayKeepsTheLiveParticlesAndRestartsTheCycle)
{
    SystemSpec spec = Rate(10.0F);
    // The delay is there to show that Play loads it again: by the time of Stop it has long been
    // used up, and afterwards the full 0.2 s must be waiting once more.
    spec.startDelay = 0.2F;
    ParticleSystem& system = MakeSystem("Restarted", spec);
    system.Play();
    for (int i = 0; i < 6; ++i)
        RunFrame(0.1F);
    const size_t live = system.GetParticleCount();
    ASSERT_GT(live, 0u);
    system.Stop();
    RunFrame(0.1F);
    EXPECT_EQ(system.GetParticleCount(), live) << "a stopped system emits nothing; its particles live on";
    system.Play();
    // No frame runs between Play and these checks, so they show what Play does by itself: it
    // neither removes particles nor emits any. A prewarmed system differs, as Play clears that one
    // first.
    EXPECT_EQ(system.GetParticleCount(), live);
    EXPECT_EQ(system.GetPlayState().systemTime, 0.0F);
    EXPECT_EQ(system.GetPlayState().remainingStartDelay, 0.2F);
    EXPECT_FALSE(system.GetPlayState().stopEmitting);
}

TEST_F(ParticlePlayStateTest, PlayOnAPlayingSystemFiresItsTimeZeroBurstAgainButASimulatedOneContinues)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 5}};
    ParticleSystem& system = MakeSystem("Burst", spec);
    system.Play();
    RunFrame(0.1F);
    RunFrame(0.1F);
    EXPECT_EQ(system.GetParticleCount(), 5u);
    // Playing again sets the clock back to 0, so the burst at time 0 is due a second time. The
    // first five particles are still alive, which makes 5 + 5 = 10.
    system.Play();
    EXPECT_EQ(system.GetPlayState().systemTime, 0.0F);
    RunFrame(0.1F);
    EXPECT_EQ(system.GetParticleCount(), 10u);

    ParticleSystem& paused = MakeSystem("Paused", spec);
    paused.Simulate(true, 0.5F);
    EXPECT_EQ(paused.GetParticleCount(), 5u);
    EXPECT_FALSE(paused.IsPlaying());
    EXPECT_FALSE(IsListed(paused)) << "a paused system is not updated";
    const float time = paused.GetPlayState().systemTime;
    // Simulate moves in fixed steps of 0.02 s, so the clock may end up to one step away from the
    // 0.5 s asked for; the tolerance is a step and a little for rounding.
    EXPECT_NEAR(time, 0.5F, 0.021F);
    paused.Play();
    EXPECT_EQ(paused.GetPlayState().systemTime, time) << "Play continues the simulated cycle";
    RunFrame(0.1F);
    // Still 5 and not 10: the clock was kept at about 0.5 s, so the burst at time 0 lies behind
    // it. A Play that restarted a simulated system would fire it again.
    EXPECT_EQ(paused.GetParticleCount(), 5u);
}

TEST_F(ParticlePlayStateTest, ALoopingPrewarmSystemShowsAFullLifetimeAtOnceAndStartsItsCycleAtZero)
{
    SystemSpec spec = Rate(10.0F);
    spec.lifetime = 2.0F;
    spec.prewarm = true;
    ParticleSystem& system = MakeSystem("Prewarmed", spec);
    system.Play();
    // No frame has run yet, so Play itself must have filled the store. Ten particles a second,
    // each living 2 s, make 20 alive at once; the one of tolerance allows for a birth or death
    // right on the edge.
    EXPECT_NEAR(static_cast<float>(system.GetParticleCount()), 20.0F, 1.0F);
    EXPECT_EQ(system.GetPlayState().systemTime, 0.0F);
    EXPECT_TRUE(system.IsPlaying());
    // Stop then Play clears it and prewarms again.
    system.Stop();
    system.Play();
    // Had the old particles been kept, there would be about 40 here instead of 20.
    EXPECT_NEAR(static_cast<float>(system.GetParticleCount()), 20.0F, 1.0F);
}

TEST_F(ParticlePlayStateTest, AFastForwardBeyondFloatPrecisionLogsAgainstTheSystemAndLeavesItClearedAndStopped)
{
    ParticleSystem& system = MakeSystem("Far", Rate(10.0F));
    system.Play();
    RunFrame(0.1F);
    // The store must hold something before the fast-forward, or finding it empty afterwards would
    // not show that it was cleared.
    ASSERT_GT(system.GetParticleCount(), 0u);
    TestSupport::LogCapture log;
    // Near 1e7 floats are a whole 1 apart, so taking off a step of 0.02 s leaves the remaining
    // time as it was. The fast-forward has to notice this and give up instead of looping.
    system.Simulate(true, 1e7F);
    bool found = false;
    for (const TestSupport::LoggedEntry& entry : log.Entries())
    {
        if (entry.message == kPrecisionMessage)
        {
            found = true;
            EXPECT_EQ(entry.mode, kLogModeError);
            EXPECT_EQ(entry.instanceId, system.GetInstanceID());
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(IsListed(system));
    EXPECT_TRUE(system.GetPlayState().needsRestart);
}

TEST_F(ParticlePlayStateTest, APrewarmReachingBackBeyondFloatPrecisionLogsInsteadOfWalkingBackWithoutEnd)
{
    // A lifetime so long that one cycle added to the prewarm's start no
    // longer changes it.
    SystemSpec spec = Rate(10.0F);
    // Floats near 1e9 lie 64 apart, so adding a cycle shorter than 32 s rounds back to the same
    // value.
    spec.lifetime = 1e9F;
    spec.prewarm = true;
    ParticleSystem& system = MakeSystem("Ancient", spec);
    // The capture starts before Play because the prewarm runs inside it; no frame is run in this
    // test at all.
    TestSupport::LogCapture log;
    system.Play();
    int reports = 0;
    for (const TestSupport::LoggedEntry& entry : log.Entries())
    {
        if (entry.message == kPrecisionMessage && entry.instanceId == system.GetInstanceID())
            ++reports;
    }
    // Exactly one report: none would mean the failure was silent, and more would mean it was
    // logged again as the prewarm went on.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(system.GetParticleCount(), 0u);
}

TEST_F(ParticlePlayStateTest, AnInactiveSystemLeavesTheListAtTheNextFrameAndTheOneSwappedIntoItsSlotIsStillPrepared)
{
    ParticleSystem& first = MakeSystem("First", Rate(10.0F));
    ParticleSystem& second = MakeSystem("Second", Rate(10.0F));
    ParticleSystem& last = MakeSystem("Last", Rate(10.0F));
    first.Play();
    second.Play();
    last.Play();
    // The rest depends on these slots. The system to be removed sits in front and the one that
    // will fill its place sits at the end, so the order of the Play calls matters.
    ASSERT_EQ(first.GetActiveListIndex(), 0);
    ASSERT_EQ(last.GetActiveListIndex(), 2);
    // Inactive without being told, as when an ancestor's flag changes in data.
    first.GetGameObject().SetActiveFlagInternal(false);
    first.GetGameObject().RefreshActiveState();
    ASSERT_FALSE(first.GetGameObject().IsActiveInHierarchy());
    // Removing the first system moves the last one from slot 2 into slot 0. A walk that then
    // simply went on to slot 1 would pass it over, and its clock would still read 0 after this
    // frame.
    RunFrame(0.1F);
    EXPECT_FALSE(IsListed(first));
    EXPECT_EQ(last.GetActiveListIndex(), 0);
    EXPECT_NEAR(last.GetPlayState().systemTime, 0.1F, 1e-5F) << "the swapped system ran in the same frame";
    EXPECT_NEAR(second.GetPlayState().systemTime, 0.1F, 1e-5F);
    EXPECT_EQ(ParticleSystem::GetActiveSystems().Size(), 2u);
}

TEST_F(ParticlePlayStateTest, AStoreAboveALoweredCapIsCutAtTheNextEmission)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 10}};
    // The steady rate is needed as well as the burst. The burst is spent in the first frame, and
    // the store is cut when the system next emits, so without a rate the lowered cap would have no
    // emission to act through.
    spec.rate = 10.0F;
    spec.maxParticles = 10;
    ParticleSystem& system = MakeSystem("Capped", spec);
    system.Play();
    RunFrame(0.05F);
    ASSERT_EQ(system.GetParticleCount(), 10u);
    system.GetInitialModule().maxNumParticles = 4;
    RunFrame(0.1F);
    EXPECT_EQ(system.GetParticleCount(), 4u);
    system.GetInitialModule().maxNumParticles = 0;
    RunFrame(0.1F);
    EXPECT_EQ(system.GetParticleCount(), 0u) << "a cap of 0 emits nothing";
}

// A store filling up ten particles a step makes room by doubling: grown to
// exactly each new count, every one of its arrays would be copied whole in
// every step (a long fast-forward of a large system would copy gigabytes).
TEST_F(ParticlePlayStateTest, AStoreFillingUpAFewParticlesAStepGrowsByDoublingNotInEveryStep)
{
    const struct
    {
        const char* what;
        bool asFrames;
    } cases[] = {
        {"simulated", false},
        {"frame by frame", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SystemSpec spec;
        spec.lifetime = 100.0F;
        spec.length = 100.0F;
        // Ten particles in each step of 0.02 s, a hundred steps.
        spec.rate = 500.0F;
        spec.maxParticles = 100000;
        ParticleSystem& system = MakeSystem("Filling", spec);
        // Read after MakeSystem, so the blocks needed to build the system are left out and the
        // difference covers only the time the store is filling.
        const uint64_t before = GetThreadHeapAllocationCount();
        if (c.asFrames)
        {
            system.Play();
            for (int frame = 0; frame < 100; ++frame)
                RunFrame(0.02F);
        }
        else
        {
            system.Simulate(false, 2.0F);
        }
        const uint64_t blocks = GetThreadHeapAllocationCount() - before;
        EXPECT_NEAR(static_cast<float>(system.GetParticleCount()), 1000.0F, 10.0F);
        // About ten doublings of about ten arrays, and what the frames need besides.
        EXPECT_LT(blocks, 400u);
        // The fixture's list holds plain pointers, so the entry goes before the object does; no
        // dangling pointer is left in m_Made.
        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &system.GetGameObject()));
        DeleteGameObjectForTest(system.GetGameObject());
    }
}

TEST_F(ParticlePlayStateTest, TheLongestSubEmitterLifetimeEndsOnChainsThatLeadBack)
{
    SystemSpec a;
    a.lifetime = 5.0F;
    SystemSpec b;
    b.lifetime = 3.0F;
    ParticleSystem& first = MakeSystem("A", a);
    ParticleSystem& second = MakeSystem("B", b);
    first.GetSubModule().SetEnabled(true);
    first.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&second);
    second.GetSubModule().SetEnabled(true);
    second.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&first);
    second.GetSubModule().subEmitterBirth1 = PPtr<ParticleSystem>(&second);
    // The walk adds lifetimes along a chain and counts a system once: 5 s of the first plus 3 s of
    // the second, where the way back to the first ends it. Starting from the second gives 3 + 5,
    // and its link to itself adds nothing.
    EXPECT_EQ(first.MaxSubEmitterLifetime(), 8.0F);
    EXPECT_EQ(second.MaxSubEmitterLifetime(), 8.0F);
    // A prewarm over the cycle walks it too and still ends.
    first.GetSettings().prewarm = true;
    first.Play();
    EXPECT_TRUE(first.IsPlaying());
}
} // namespace

namespace
{
using ParticleCollisionMessageTest = particle_test::ParticleSceneTest;

TEST_F(ParticleCollisionMessageTest, EventsOfOneReceiverInAFrameSendOneMessagePairAndGoneReceiversNone)
{
    ParticleSystem& system = MakeSystem("Hose", SystemSpec());
    RecordingScriptForwarder& own = AddComponent<RecordingScriptForwarder>(system.GetGameObject());
    own.label = "Hose";
    own.scriptMethods = {"OnParticleCollision"};
    GameObject& wall = MakePlainObject("Wall", nullptr);
    RecordingScriptForwarder& hit = AddComponent<RecordingScriptForwarder>(wall);
    hit.label = "Wall";
    hit.scriptMethods = {"OnParticleCollision"};
    GameObject& gone = MakePlainObject("Gone", nullptr);
    Transform* goneTransform = gone.GetTransform();
    const InstanceID goneId = goneTransform->GetInstanceID();
    system.GetCollisionModule().collisionMessages = true;
    system.GetParticles().SetCollectsCollisionEvents(true);
    system.Play();
    RunFrame(0.1F);
    const InstanceID wallId = wall.GetTransform()->GetInstanceID();
    // The wall is named twice to show that its two events are merged into one. The id between them
    // is shifted far from that of a real transform so that it finds no object; it must be passed
    // over without stopping the events around it.
    for (InstanceID receiver : {wallId, goneId + 1000000, wallId})
    {
        ParticleCollisionEvent event;
        event.receiverInstanceId = receiver;
        system.GetParticles().AddCollisionEvent(event);
    }
    SceneLog().clear();
    RunFrame(0.1F);
    // The system's own object hears first, then the receiver. Two lines for three events means one
    // pair for the wall and none for the id that finds nothing.
    EXPECT_EQ(SceneLogStartingWith("Script "), (std::vector<std::string>{"Script Hose OnParticleCollision", "Script Wall OnParticleCollision"}));
    ASSERT_EQ(hit.received.size(), 1u);
    // Each side's message carries the other side: the wall is handed the system's game object, and
    // the system is handed the wall's, though the event named the wall by its transform's id.
    EXPECT_EQ(reinterpret_cast<GameObject*>(hit.received[0].data), &system.GetGameObject());
    ASSERT_EQ(own.received.size(), 1u);
    EXPECT_EQ(reinterpret_cast<GameObject*>(own.received[0].data), &wall);
}
} // namespace

namespace
{
// Logs every "OnParticleCollision" it hears, then runs what the test set.
class CollisionHandlerProbe : public Component
{
    ORVEL_OBJECT_CLASS(CollisionHandlerProbe, Component, 231)
public:
    CollisionHandlerProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass()
    {
        RegisterObjectClass<CollisionHandlerProbe>(&ProduceObject<CollisionHandlerProbe>, false);
    }
    static void InitializeClass()
    {
        // Ties the message to Heard for this class. The last argument names the type of object the
        // message carries and has to agree with the GetPointer<GameObject> call in Heard.
        RegisterMessageHandler(kClassID, kOnParticleCollision, &Heard, GameObject::kClassID);
    }
    static void RegisterClassCallbacks()
    {
        AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }
    // One log shared by the probes of all objects, so it records the order between them. It
    // outlives a single test and a single case, which is why it is cleared in TearDown and before
    // each run.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> s_Log;
        return s_Log;
    }

    // Runs at most once: Heard takes it out before calling it, so a probe that hears a second
    // message only logs it.
    std::function<void()> onHit;

private:
    static void Heard(Object* receiver, int, MessageData& data)
    {
        auto* self = static_cast<CollisionHandlerProbe*>(receiver);
        const GameObject* other = data.GetPointer<GameObject>();
        const std::string otherName = other != nullptr ? other->GetName() : "null";
        // Logged before the action runs, because the action may destroy the other object, whose
        // name would then be out of reach.
        Log().push_back(self->GetGameObject().GetName() + std::string(" <- ") + otherName);
        // Moving the function into a local empties onHit first, so the action cannot be started
        // twice, and it keeps the function alive even if the action destroys the probe that held
        // it.
        if (std::function<void()> action = std::exchange(self->onHit, nullptr))
            action();
    }
};

class ParticleCollisionHandlerTest : public particle_test::ParticleSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        ParticleSceneTest::RegisterExtraClassCallbacks();
        CollisionHandlerProbe::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        CollisionHandlerProbe::Log().clear();
        ParticleSceneTest::TearDown();
    }
    // A system with a listening probe and one collision event this frame against `hit`.
    ParticleSystem& MakeHittingSystem(const char* name, GameObject& hit)
    {
        ParticleSystem& system = MakeSystem(name, SystemSpec());
        AddComponent<CollisionHandlerProbe>(system.GetGameObject());
        system.GetCollisionModule().collisionMessages = true;
        system.GetParticles().SetCollectsCollisionEvents(true);
        system.Play();
        ParticleCollisionEvent event;
        // Events name their receiver by the id of its transform, not of its game object.
        event.receiverInstanceId = hit.GetTransform()->GetInstanceID();
        system.GetParticles().AddCollisionEvent(event);
        return system;
    }
    // Takes the object off the fixture's list before destroying it, so the list keeps no pointer
    // to freed memory. The object must still be on the list: find would otherwise return end(),
    // which erase does not accept.
    void DestroyAtOnce(GameObject& gameObject)
    {
        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gameObject));
        DestroyObjectImmediate(&gameObject);
    }
};

// Handlers that destroy or deactivate either side of a pair while the
// messages go out: what is gone hears nothing more, and the next system
// in the list still sends its pair in the same frame.
TEST_F(ParticleCollisionHandlerTest, WhatAHandlerDestroysOrDeactivatesHearsNoMoreAndTheNextSystemStillSends)
{
    enum Action
    {
        kHoseDestroysWall,
        kWallDestroysHose,
        kWallDeactivatesHose,
    };
    struct Case
    {
        const char* name;
        Action action;
        std::vector<std::string> heard;
    };
    // The hose hears first in each case. If it destroys the wall, the wall's half of the pair is
    // dropped and three lines remain. If the wall acts instead, both halves have already gone out,
    // so all four lines appear, and the sprinkler's pair must follow although the hose is gone or
    // inactive.
    const Case cases[] = {
        {"hose destroys wall", kHoseDestroysWall, {"Hose <- Wall", "Sprinkler <- Post", "Post <- Sprinkler"}},
        {"wall destroys hose", kWallDestroysHose,
         {"Hose <- Wall", "Wall <- Hose", "Sprinkler <- Post", "Post <- Sprinkler"}},
        {"wall deactivates hose", kWallDeactivatesHose,
         {"Hose <- Wall", "Wall <- Hose", "Sprinkler <- Post", "Post <- Sprinkler"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& wall = MakePlainObject("Wall", nullptr);
        auto& wallProbe = AddComponent<CollisionHandlerProbe>(wall);
        GameObject& post = MakePlainObject("Post", nullptr);
        AddComponent<CollisionHandlerProbe>(post);
        ParticleSystem& hose = MakeHittingSystem("Hose", wall);
        MakeHittingSystem("Sprinkler", post);
        GameObject& hoseObject = hose.GetGameObject();
        // MakeHittingSystem adds the probe but returns the system, so the probe is looked up again
        // by its class id.
        auto& hoseProbe =
            *static_cast<CollisionHandlerProbe*>(hoseObject.FindComponent(CollisionHandlerProbe::kClassID));
        if (c.action == kHoseDestroysWall)
            hoseProbe.onHit = [&] { DestroyAtOnce(wall); };
        else if (c.action == kWallDestroysHose)
            wallProbe.onHit = [&] { DestroyAtOnce(hoseObject); };
        else
            wallProbe.onHit = [&] { hoseObject.Deactivate(kDeactivateWithGameObject); };
        CollisionHandlerProbe::Log().clear();
        // Only the finish is called. The collision events were put in by hand, so no step is
        // needed, and the handlers run inside this call, while the locals their lambdas refer to
        // are still alive.
        ParticleSystem::FinishFrameUpdates();
        EXPECT_EQ(CollisionHandlerProbe::Log(), c.heard);
        // Clears the scene for the next case, which makes objects with the same names. Each call
        // takes its own entry off the list, so the loop ends, and whatever a handler destroyed is
        // no longer on it.
        while (!m_Made.empty())
            DestroyAtOnce(*m_Made.back());
    }
}
} // namespace

namespace
{
using ParticleSystemContextTest = particle_test::ParticleSceneTest;

TEST_F(ParticleSystemContextTest, ANewSystemGetsOneRendererWithAnEmptyMaterialSlot)
{
    ParticleSystem& system = MakeSystem("Bare", SystemSpec());
    ASSERT_EQ(system.GetRenderer(), nullptr);
    system.ResetFromContext();
    ParticleSystemRenderer* renderer = system.GetRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), 0);
    // A second reset must find the renderer already there and add no other, hence the count of 1.
    system.ResetFromContext();
    EXPECT_EQ(system.GetGameObject().CountComponentsDerivedFrom(ParticleSystemRenderer::kClassID), 1);
}

// A game object that refuses new components (a generated prefab: persistent,
// hide flag 8) gets no renderer; the refusal's own text is logged as it is.
TEST_F(ParticleSystemContextTest, ARendererTheGameObjectRefusesIsLoggedWithTheRefusalsText)
{
    ParticleSystem& system = MakeSystem("Locked", SystemSpec());
    GameObject& gameObject = system.GetGameObject();
    gameObject.SetPersistent(true);
    gameObject.SetHideFlags(gameObject.GetHideFlags() | 8);
    // The capture starts only after the object has been set up, because the check below wants
    // exactly one entry: the refusal, with no further message about the missing renderer.
    TestSupport::LogCapture log;
    system.ResetFromContext();
    EXPECT_EQ(system.GetRenderer(), nullptr);
    const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Can't add component 'ParticleSystemRenderer' to Locked because the game object is a generated "
                                  "prefab and can only be modified through an AssetPostprocessor.");
    // Puts the object back into its ordinary state before the fixture clears it away; masking with
    // ~8 removes that one flag and leaves other hide flags as they were.
    gameObject.SetHideFlags(gameObject.GetHideFlags() & ~8);
    gameObject.SetPersistent(false);
}
} // namespace
