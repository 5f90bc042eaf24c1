// Curve movers and rotators, woken and run by the engine's frames: the
// track ends, the leg clock and its end rule, stuns, the threshold sound,
// one-way movers, centred swings; the mover group, the boss's step bar and
// the small one-job components.
#include <algorithm>
#include <cmath>
#include <functional>
#include "Game/Core/InputMapper.h"
#include "Game/Player/SpriteAnimator.h"
#include "Game/Tests/LevelObjectBench.h"
#include "Game/World/Level/CurveMover.h"
#include "Game/World/Level/CurveMoverGroup.h"
#include "Game/World/Level/CurveRotator.h"
#include "Game/World/Level/SmallLevelComponents.h"
#include "Game/World/Level/StepHealthBar.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace GameTest::CurveMoverTests
{
namespace
{
// The defaults give the numbers most timings below rest on: a track of 4 centred on x = 10 runs
// from 8 to 12, and a speed of 2 over that length makes a leg of 2 s.
struct MoverSetup
{
    TrackAxis axis = TrackAxis::AlongX;
    E::Vector3 at{10, 0, 0};
    int32_t length = 4;
    float speed = 2.0F;
    bool reverse = false;
    bool once = false;
    float phase = 0.0F;
};

// Euler angles can read back as 0 to 360, so this folds them into -180 to 180: 315 becomes -45. A
// half turn may land on either sign, which is why checks for it compare the absolute value.
float Wrapped(float degrees)
{
    float z = std::fmod(degrees, 360.0F);
    return z > 180.0F ? z - 360.0F : (z < -180.0F ? z + 360.0F : z);
}

// Works on one mover at a time: Switch, At and TimesOf read m_Holder and m_Messages, which
// MakeMover replaces, so after a second call they speak of the newer mover.
class CurveMoverTest : public LevelObjectTest
{
protected:
    void SetUp() override
    {
        LevelObjectTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the level would be started on a half-built bench.
        if (HasFatalFailure())
            return;
        MessageLog::Reset();
        StartLevel("FirstArea_2");
        // The hero stands 50 units below the tracks, which lie at y = 0 to 12. A test that needs
        // him near places its own.
        MakeHero(E::Vector3{0, -50, 0});
    }

    // A mover as a scene stores it, under a parent and a grandparent, woken
    // and started by one frame.
    Ref<CurveMover> MakeMover(const MoverSetup& setup, const std::function<void(CurveMover&)>& more = {})
    {
        Ref<E::GameObject> level = MakeObject("Level");
        Ref<E::GameObject> group = MakeObject("Movers");
        // The holder is made inactive, so the components added below do not wake until Activate.
        // By then their fields and curves are set.
        m_Holder = MakeObject("Mover", setup.at, false);
        Ref<CurveMover> mover;
        Script([&] {
            group->get_transform()->SetParent(level->get_transform(), false);
            // Keeping the world position makes setup.at the centre of the track in world space,
            // whatever the parents' transforms are.
            m_Holder->get_transform()->SetParent(group->get_transform(), true);
            // SendMessage reaches the components of one object, so the log has to sit on the
            // mover's own holder to hear what the mover sends there.
            m_Messages = m_Holder->AddComponent<MessageLog>();
            mover = m_Holder->AddComponent<CurveMover>();
            mover->axis = setup.axis;
            mover->length = setup.length;
            mover->speed = setup.speed;
            mover->reverse = setup.reverse;
            mover->once = setup.once;
            mover->phase = setup.phase;
        });
        mover->forwardCurve = Linear();
        mover->backwardCurve = Falling();
        // Runs after the defaults are set, so it can override them, and before waking. m_Holder is
        // already set, which lets a callback hang children under it. It is called outside Script,
        // so callbacks that create or parent objects wrap that work themselves.
        if (more)
            more(*mover);
        Activate(m_Holder);
        // Start runs ahead of a component's first update, so after this frame the track ends and
        // the scaled speed can be read.
        Frame();
        return mover;
    }
    void Switch(bool on) { Send(m_Holder, GameNames::kSetActivated, Durnex::Box<bool>(on)); }
    E::Vector3 At() { return Position(m_Holder); }
    // Seconds from `since` to each logged message of that name.
    std::vector<float> TimesOf(const char* name, double since)
    {
        // Times are relative to `since`, in log order. Passing 0.0 takes in the whole log, which
        // suits callers that only count messages.
        std::vector<float> times;
        for (const MessageLog::Entry& entry : m_Messages->Entries())
            if (entry.name == name)
                times.push_back(static_cast<float>(entry.time - since));
        return times;
    }

    Ref<E::GameObject> m_Holder;
    Ref<MessageLog> m_Messages;
};

// Half the length lies on either side of the start: 10 with a length of 4 gives 8 and 12.
// Unreversed, A is the left end along x but the upper end along y.
TEST_F(CurveMoverTest, TheTrackIsCentredOnTheStartAndReverseSwapsItsEnds)
{
    const struct
    {
        TrackAxis axis;
        E::Vector3 at;
        bool reverse;
        E::Vector3 a, b;
    } cases[] = {
        {TrackAxis::AlongX, {10, 0, 0}, false, {8, 0, 0}, {12, 0, 0}},
        {TrackAxis::AlongX, {10, 0, 0}, true, {12, 0, 0}, {8, 0, 0}},
        {TrackAxis::AlongY, {0, 10, 0}, false, {0, 12, 0}, {0, 8, 0}},
        {TrackAxis::AlongY, {0, 10, 0}, true, {0, 8, 0}, {0, 12, 0}},
    };
    for (const auto& entry : cases)
    {
        MoverSetup setup;
        setup.axis = entry.axis;
        setup.at = entry.at;
        setup.reverse = entry.reverse;
        Ref<CurveMover> mover = MakeMover(setup);
        EXPECT_FLOAT_EQ(mover->pointA.x, entry.a.x);
        EXPECT_FLOAT_EQ(mover->pointA.y, entry.a.y);
        EXPECT_FLOAT_EQ(mover->pointB.x, entry.b.x);
        EXPECT_FLOAT_EQ(mover->pointB.y, entry.b.y);
        // The field is rewritten in place: 2 units per second over a length of 4 becomes 0.5 legs
        // per second. Code that reads speed after the start sees this value, not the one that was
        // set.
        EXPECT_FLOAT_EQ(mover->speed, 0.5F) << "inspector speed over the length";
        EXPECT_EQ(mover->get_Direction(), 1);
        // Placed at the curve's start, the A end, before it is switched on.
        EXPECT_FLOAT_EQ(At().x, entry.a.x);
        EXPECT_FLOAT_EQ(At().y, entry.a.y);
        Run(0.5F);
        EXPECT_FLOAT_EQ(At().x, entry.a.x) << "still until activated";
        // Clears the level, so the next case does not find this one's objects beside its own.
        DestroyScene();
    }
}

TEST_F(CurveMoverTest, ALinearLegTakesTwoSecondsAndEndsAtTheFirstFramePastOnePlusTwoFrames)
{
    MakeMover({});
    const double start = Now();
    Switch(true);
    // The leg clock is then near 0.51, so x is about 8 + 4 x 0.51 = 10.04. A frame moves the mover
    // 0.04, which the tolerance of 0.05 covers.
    Run(1.02F);
    EXPECT_NEAR(At().x, 10.0F, 0.05F) << "half way after a second";
    // At 2.02 s the clock is near 1.01: the curve has run out and holds its last value, so the
    // mover rests at 12 while the leg is still open.
    Run(1.0F);
    EXPECT_NEAR(At().x, 12.0F, 1e-4F);
    EXPECT_TRUE(TimesOf(GameNames::kOnReachedEnd, start).empty()) << "the curve's end is not yet the leg's end";
    Run(0.2F);
    // The leg ends once its clock passes 1 plus two frames, 1.04. At 0.5 per second that takes
    // 1.04 / 0.5 = 2.08 s, and the upper bound leaves about two frames for rounding up to a frame.
    const std::vector<float> ends = TimesOf(GameNames::kOnReachedEnd, start);
    ASSERT_EQ(ends.size(), 1U);
    // 2 s of leg plus two frames of 0.02 s, reached on a frame boundary.
    EXPECT_GE(ends[0], 2.08F - 1e-3F);
    EXPECT_LE(ends[0], 2.08F + 0.045F);
    EXPECT_EQ(ScriptValue([&] { return m_Holder->GetComponent<CurveMover>()->get_Direction(); }), -1);
    // Back along the backward curve to A, where the next leg turns it.
    float nearest = At().x;
    // The cap of 150 frames is 3 s, longer than the 2.08 s leg, so a mover that never reports its
    // start fails the checks below instead of hanging the test. The minimum is kept per frame
    // because the next leg carries the mover away from A again.
    for (int frame = 0; frame < 150 && TimesOf(GameNames::kOnReachedStart, start).empty(); ++frame)
    {
        Frame();
        nearest = std::min(nearest, At().x);
    }
    EXPECT_NEAR(nearest, 8.0F, 1e-4F);
    const std::vector<float> starts = TimesOf(GameNames::kOnReachedStart, start);
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_NEAR(starts[0] - ends[0], 2.08F, 0.045F);
}

// A stun freezes the leg clock rather than skipping ahead, so the leg's end moves from 2.08 s to
// 2.08 + 1.5 = 3.58 s. The runs add up to 5.5 s, enough to see it.
TEST_F(CurveMoverTest, AStunHoldsTheMoverAndDelaysTheRestOfTheLegByItsLength)
{
    Ref<CurveMover> mover = MakeMover({});
    const double start = Now();
    Switch(true);
    Run(0.5F);
    const float held = At().x;
    Send(m_Holder, GameNames::kStunMessage, Durnex::Box<float>(1.5F));
    // The pause takes effect inside the message call, before another frame runs.
    EXPECT_TRUE(mover->paused);
    Run(1.0F);
    EXPECT_FLOAT_EQ(At().x, held) << "held in place";
    Run(4.0F);
    const std::vector<float> ends = TimesOf(GameNames::kOnReachedEnd, start);
    ASSERT_FALSE(ends.empty());
    EXPECT_NEAR(ends[0], 2.08F + 1.5F, 0.065F);
    const std::vector<float> stuns = TimesOf(GameNames::kOnStunned, start);
    ASSERT_EQ(stuns.size(), 2U) << "true at the start, false at the end";
    EXPECT_NEAR(stuns[1] - stuns[0], 1.5F, 0.03F);
    std::vector<bool> states;
    for (const MessageLog::Entry& entry : m_Messages->Entries())
        if (entry.name == GameNames::kOnStunned)
            states.push_back(Durnex::Unbox<bool>(Ref<System::Object>(entry.argument)));
    // The argument tells the two messages apart: true when the hold begins, false when it is
    // released, in that order.
    EXPECT_EQ(states, std::vector<bool>({true, false}));

    // An inactive mover ignores a stun.
    Switch(false);
    // Being switched off clears the way for this check: the stun must leave `paused` untouched,
    // since an inactive mover has no leg to hold.
    Send(m_Holder, GameNames::kStunMessage, Durnex::Box<float>(1.0F));
    EXPECT_FALSE(mover->paused);
}

TEST_F(CurveMoverTest, TheThresholdClipPlaysOncePerForwardLegAndNotOnTheWayBack)
{
    Ref<E::AudioClip> clip = MakeClip("Whoosh", 0.1F);
    MakeMover({}, [&](CurveMover& mover) {
        mover.thresholdSound = true;
        mover.soundThreshold = 0.5F;
        mover.thresholdClip = clip;
    });
    Switch(true);
    Run(0.9F);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(clip)), 0);
    Run(0.3F);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(clip)), 1);
    // This reaches 4.0 s. The way back began near 2.1 s and crossed the middle near 3.1 s, so a
    // clip played in both directions would show as a second play. The second forward leg crosses
    // its middle near 5.2 s, before the last check at 5.4 s.
    Run(2.8F); // the whole way back
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(clip)), 1);
    Run(1.4F); // past the middle of the second forward leg
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(clip)), 2);
}

TEST_F(CurveMoverTest, AOneWayMoverRestsAtItsEndAndIgnoresLaterActivation)
{
    MoverSetup setup;
    setup.once = true;
    Ref<CurveMover> mover = MakeMover(setup);
    Switch(true);
    // Three seconds outlast the 2.08 s leg. Reaching the end both marks the mover finished and
    // clears `active`.
    Run(3.0F);
    EXPECT_TRUE(mover->finished);
    EXPECT_FALSE(mover->active);
    EXPECT_NEAR(At().x, 12.0F, 1e-4F);
    // Switching off first makes the next message a real change from off to on. The 3 s that follow
    // would fit a whole further leg, so a single end message in the log shows that none was run.
    Switch(false);
    Switch(true);
    Run(3.0F);
    EXPECT_NEAR(At().x, 12.0F, 1e-4F) << "a finished one-way mover stays";
    EXPECT_EQ(TimesOf(GameNames::kOnReachedEnd, 0.0).size(), 1U);
}

TEST_F(CurveMoverTest, SwitchedOffAMoverStopsWhereItIs)
{
    MakeMover({});
    Switch(true);
    Run(1.0F);
    Switch(false);
    const float stopped = At().x;
    Run(1.0F);
    EXPECT_FLOAT_EQ(At().x, stopped);
    // After a second the mover is near 10, so this guards against the stop check passing for a
    // mover that never left A at 8.
    EXPECT_GT(stopped, 8.5F);
}

TEST_F(CurveMoverTest, TheTrackIsBuiltUnderTheGrandparentFromItsPiecesAtStart)
{
    Ref<E::GameObject> startPiece = MakeObject("TrackStart", E::Vector3{0, 0, 0}, false);
    Ref<E::GameObject> endPiece = MakeObject("TrackEnd", E::Vector3{0, 0, 0}, false);
    Ref<E::GameObject> segment = MakeObject("TrackSegment", E::Vector3{0, 0, 0}, false);
    MoverSetup setup;
    setup.axis = TrackAxis::AlongY;
    setup.at = E::Vector3{2, 10, 0};
    setup.length = 3;
    MakeMover(setup, [&](CurveMover& mover) {
        mover.buildTrack = true;
        mover.trackStartPrefab = startPiece;
        mover.trackEndPrefab = endPiece;
        mover.trackSegmentPrefab = segment;
    });
    // Two levels up from the holder is the "Level" object, not the "Movers" group, so pieces hung
    // under the direct parent would be missed here.
    Ref<E::Transform> level = ScriptValue([&] { return m_Holder->get_transform()->get_parentTransform()->get_parentTransform(); });
    std::vector<E::Vector3> pieces;
    Script([&] {
        for (int32_t i = 0; i < level->get_childCount(); ++i)
        {
            Ref<E::Transform> child = level->GetChild(i);
            // A prefix match, because Instantiate appends "(Clone)" to the name. It also passes
            // over the "Movers" group, another child of the level. The prefabs themselves were
            // never parented here and are not counted.
            if (Durnex::StringToUtf8(child->get_name()).rfind("Track", 0) == 0)
                pieces.push_back(child->get_position());
        }
    });
    // Top end at 11.5, bottom end at 8.5, one segment per inner unit.
    ASSERT_EQ(pieces.size(), 4U);
    // Children come in the order they were attached, so these indexes also fix the build order:
    // start piece, end piece, then segments from the top down.
    EXPECT_FLOAT_EQ(pieces[0].y, 11.5F);
    EXPECT_FLOAT_EQ(pieces[1].y, 8.5F);
    EXPECT_FLOAT_EQ(pieces[2].y, 10.5F);
    EXPECT_FLOAT_EQ(pieces[3].y, 9.5F);
    for (const E::Vector3& piece : pieces)
        EXPECT_FLOAT_EQ(piece.x, 2.0F);
}

TEST_F(CurveMoverTest, GraphicsTurnOnTheWayBackAndAWobbleMovesAcrossTheTrack)
{
    Ref<E::GameObject> graphics;
    // A flat wave of 1 keeps the wobble constant, so the offset can be checked at any moment.
    // Centring takes 0.5 off the curve value before the amplitude scales it: 0.5 x (1 - 0.5) =
    // 0.25.
    Ref<E::AnimationCurve> wave = Curve({{0.0F, 1.0F, 0.0F, 0.0F}, {10.0F, 1.0F, 0.0F, 0.0F}});
    MakeMover({}, [&](CurveMover& mover) {
        mover.turnGraphics = true;
        mover.wobble = true;
        mover.wobbleCurve = wave;
        mover.wobbleAmplitude = 0.5F;
        mover.wobbleSpeed = 1.0F;
        mover.wobbleCentered = true;
        // The child exists before the holder is activated, so the mover can find it by name when
        // it wakes or starts.
        Script([&] {
            graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(m_Holder->get_transform(), false);
        });
    });
    auto turn = [&] { return Wrapped(ScriptValue([&] { return graphics->get_transform()->get_localEulerAngles().y; })); };
    Switch(true);
    Run(1.0F);
    EXPECT_NEAR(At().y, 0.25F, 1e-4F) << "0.5 x (1 - 0.5) above the track";
    EXPECT_NEAR(turn(), 0.0F, 1e-3F);
    // At 2.5 s the forward leg, over at about 2.08 s, has given way to the backward one, which is
    // when the graphics turn.
    Run(1.5F);
    EXPECT_NEAR(std::fabs(turn()), 180.0F, 1e-3F) << "turned for the way back";
}

// An upright mover turned toward the hero: once another script destroys
// him its graphics keep their last turn and the mover runs on.
TEST_F(CurveMoverTest, AMoverFacingTheHeroKeepsItsTurnOnceHeIsDestroyed)
{
    // The mover stands at x = 10 and the hero at 0, so facing him means a half turn about y.
    Ref<E::GameObject> hero = MakeHero(E::Vector3{0, 0, 0});
    Ref<E::GameObject> graphics;
    MakeMover({.axis = TrackAxis::AlongY}, [&](CurveMover& m) {
        m.facePlayer = true;
        Script([&] {
            graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(m_Holder->get_transform(), false);
        });
    });
    auto turn = [&] { return Wrapped(ScriptValue([&] { return graphics->get_transform()->get_localEulerAngles().y; })); };
    Switch(true);
    Run(0.5F);
    EXPECT_NEAR(std::fabs(turn()), 180.0F, 1e-3F) << "the hero on its left";
    const float y = At().y;
    // Destroy takes effect at the end of the frame, so the run that follows has the mover updating
    // with a reference to a hero who is gone.
    Script([&] { E::Object::Destroy(hero); });
    Run(0.5F);
    EXPECT_EQ(m_Log->CountContaining("Exception"), 0U);
    EXPECT_NEAR(std::fabs(turn()), 180.0F, 1e-3F);
    // A throw while turning would cut the update short, so movement is checked as well as the log.
    // From y = 1 at half a second the mover should be near 0 by now.
    EXPECT_NE(At().y, y) << "still moving";
}

TEST_F(CurveMoverTest, TheTravelSoundFollowsTheMoverAndStartsAgainWhenItHasEnded)
{
    Ref<E::AudioClip> hum = MakeClip("Hum", 0.3F);
    Ref<CurveMover> mover = MakeMover({}, [&](CurveMover& setup) { setup.travelSound = hum; });
    Switch(true);
    Run(0.1F);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(hum)), 1);
    EXPECT_TRUE(mover->travelSoundAlive);
    // The clip lasts 0.3 s, so well over one length has passed by 1.1 s. The check is a lower
    // bound because the exact count depends on the frames on which the ended sound is noticed.
    Run(1.0F);
    EXPECT_GE(FakeAudioSources::Get().PlaysOf(IdOf(hum)), 2) << "played again after the first one ended";
}

// ---- Rotator ---------------------------------------------------------------------------------------

class CurveRotatorTest : public CurveMoverTest
{
protected:
    // Points m_Holder and m_Messages at the rotator, so the inherited helpers work on it. It
    // starts by itself, with no activation message. At a speed of 1 a swing lasts about one
    // second.
    Ref<CurveRotator> MakeRotator(bool reverse)
    {
        m_Holder = MakeObject("Rotator", E::Vector3{0, 0, 0}, false);
        Ref<CurveRotator> rotator;
        Script([&] {
            m_Messages = m_Holder->AddComponent<MessageLog>();
            rotator = m_Holder->AddComponent<CurveRotator>();
            rotator->angle = 90.0F;
            rotator->speed = 1.0F;
            rotator->centered = true;
            rotator->reverse = reverse;
            rotator->autoStart = true;
        });
        rotator->forwardCurve = Linear();
        rotator->backwardCurve = Falling();
        Activate(m_Holder);
        Frame();
        return rotator;
    }
    float Z() { return Wrapped(ScriptValue([&] { return m_Holder->get_transform()->get_localEulerAngles().z; })); }
};

TEST_F(CurveRotatorTest, ACentredQuarterTurnSwingsFortyFiveDegreesEitherSide)
{
    Ref<CurveRotator> rotator = MakeRotator(false);
    EXPECT_FLOAT_EQ(rotator->startEuler.z, -45.0F);
    EXPECT_FLOAT_EQ(rotator->endEuler.z, 45.0F);
    Run(0.5F);
    // A frame turns it 90 x 0.02 = 1.8 degrees, so the tolerance of 2 allows for one frame either
    // way.
    EXPECT_NEAR(Z(), 0.0F, 2.0F) << "through the start angle half way";
    float highest = Z();
    float lowest = Z();
    // These 100 frames bring the total to 2.5 s. The first swing ends near 1.04 s, the way back
    // near 2.08 s and a third only after 3 s, so one message from each end is expected.
    for (int frame = 0; frame < 100; ++frame)
    {
        Frame();
        highest = std::max(highest, Z());
        lowest = std::min(lowest, Z());
    }
    EXPECT_NEAR(highest, 45.0F, 1e-2F);
    EXPECT_NEAR(lowest, -45.0F, 1e-2F) << "and back";
    EXPECT_EQ(TimesOf(GameNames::kOnReachedEnd, 0.0).size(), 1U);
    EXPECT_EQ(TimesOf(GameNames::kOnReachedStart, 0.0).size(), 1U);
}

TEST_F(CurveRotatorTest, AReversedSwingTurnsClockwiseFirst)
{
    Ref<CurveRotator> rotator = MakeRotator(true);
    EXPECT_FLOAT_EQ(rotator->startEuler.z, 45.0F);
    EXPECT_FLOAT_EQ(rotator->endEuler.z, -45.0F);
    // After 0.3 s the angle is about 45 - 27 = 18, strictly between the ends. The 40 frames below
    // go on to 1.1 s, past the end of the swing.
    Run(0.3F);
    EXPECT_LT(Z(), 45.0F);
    EXPECT_GT(Z(), -45.0F);
    float lowest = Z();
    for (int frame = 0; frame < 40; ++frame)
    {
        Frame();
        lowest = std::min(lowest, Z());
    }
    EXPECT_NEAR(lowest, -45.0F, 1e-2F);
    // Switched off it stays.
    Send(m_Holder, GameNames::kSetActivated, Durnex::Box<bool>(false));
    const float stopped = Z();
    Run(0.5F);
    EXPECT_FLOAT_EQ(Z(), stopped);
}

TEST_F(CurveRotatorTest, ALoopingRotatorSpinsOnThroughItsLoopedCurve)
{
    m_Holder = MakeObject("Fan", E::Vector3{0, 0, 0}, false);
    Ref<CurveRotator> rotator;
    Script([&] {
        m_Messages = m_Holder->AddComponent<MessageLog>();
        rotator = m_Holder->AddComponent<CurveRotator>();
        // Looping overrules the two fields below: the angle of 30 becomes a full 360 and centring
        // is dropped, as the checks after the first frame show. No backward curve is set, since a
        // spin has no way back.
        rotator->loop = true;
        rotator->angle = 30.0F;
        rotator->centered = true;
        rotator->speed = 1.0F;
        rotator->autoStart = true;
    });
    rotator->forwardCurve = Linear();
    Activate(m_Holder);
    Frame();
    EXPECT_FLOAT_EQ(rotator->angle, 360.0F);
    EXPECT_FALSE(rotator->centered);
    Run(1.5F);
    // One and a half turns: the looped curve is half way again.
    EXPECT_NEAR(std::fabs(Z()), 180.0F, 7.2F) << "within a frame's turn";
    Run(0.25F);
    EXPECT_NEAR(Z(), -90.0F, 7.2F);
    EXPECT_TRUE(m_Messages->Entries().empty()) << "a spin has no ends";
}

// ---- Mover group, step bar and small components -------------------------------------------------------
TEST_F(CurveMoverTest, AGroupSpacesThePhasesFromLeftToRightAndSharesSpeedAndCurves)
{
    Ref<E::GameObject> parent = MakeObject("Row");
    Ref<E::AnimationCurve> shared = Linear();
    std::vector<Ref<CurveMover>> movers;
    // Created out of left-to-right order, so phases handed out by creation would fail. Sorted by x
    // they are -2, 0 and 5, giving 0, 0.5 and 1.0, while `movers` keeps the creation order.
    for (float x : {5.0F, -2.0F, 0.0F})
    {
        Ref<E::GameObject> holder = MakeObject("Mover", E::Vector3{x, 0, 0}, false);
        Script([&] {
            holder->get_transform()->SetParent(parent->get_transform(), true);
            Ref<CurveMover> mover = holder->AddComponent<CurveMover>();
            // Movers divide their speed by their length at the start. A length of 1 leaves the
            // group's 3.0 unchanged, so the check below does not depend on which of the two
            // happens first.
            mover->length = 1;
            mover->forwardCurve = Falling();
            mover->backwardCurve = Falling();
            movers.push_back(mover);
            holder->SetActive(true);
        });
    }
    Ref<E::GameObject> groupHolder = MakeObject("Group", E::Vector3{0, 0, 0}, false);
    Script([&] {
        // The group hangs beside the movers under the same parent, which is how it comes to be
        // related to them.
        groupHolder->get_transform()->SetParent(parent->get_transform(), true);
        Ref<CurveMoverGroup> group = groupHolder->AddComponent<CurveMoverGroup>();
        group->setPhases = true;
        group->phaseStep = 0.5F;
        group->setSpeed = true;
        group->speed = 3.0F;
        group->setCurves = true;
        group->forwardCurve = shared;
        group->backwardCurve = shared;
    });
    Activate(groupHolder);
    Frame();
    EXPECT_FLOAT_EQ(movers[0]->phase, 1.0F) << "x = 5";
    EXPECT_FLOAT_EQ(movers[1]->phase, 0.0F) << "x = -2";
    EXPECT_FLOAT_EQ(movers[2]->phase, 0.5F) << "x = 0";
    for (const Ref<CurveMover>& mover : movers)
    {
        EXPECT_FLOAT_EQ(mover->speed, 3.0F);
        // Compares the objects themselves: the movers share one curve instance, and a copy with
        // equal keys would fail.
        EXPECT_EQ(mover->forwardCurve.Get(), shared.Get());
        EXPECT_EQ(mover->backwardCurve.Get(), shared.Get());
    }
}

TEST_F(CurveMoverTest, TheStepBarShrinksByATenthPerStepAndStaysFiniteBelowTenHitPoints)
{
    const struct
    {
        int32_t maxHitPoints;
        int steps;
        float scaleX;
    } cases[] = {{30, 3, 0.0F}, {30, 1, 2.0F / 3.0F}, {100, 1, 0.9F}, {105, 1, 0.95F}, {5, 1, -0.5F}, {9, 1, -0.1F}};
    for (const auto& entry : cases)
    {
        Ref<E::GameObject> bar = MakeObject("Bar");
        Ref<StepHealthBar> steps;
        Script([&] {
            steps = bar->AddComponent<StepHealthBar>();
            steps->bar = bar->get_transform();
            steps->maxHitPoints = entry.maxHitPoints;
            for (int i = 0; i < entry.steps; ++i)
                steps->TakeStep();
        });
        // No frame has run since the steps, so TakeStep must have changed the scale itself.
        const E::Vector3 scale = ScriptValue([&] { return bar->get_transform()->get_localScale(); });
        EXPECT_TRUE(std::isfinite(scale.x)) << entry.maxHitPoints;
        EXPECT_NEAR(scale.x, entry.scaleX, 1e-5F) << entry.maxHitPoints << " after " << entry.steps;
        EXPECT_FLOAT_EQ(scale.y, 1.0F);
        EXPECT_EQ(steps->damageTaken, 10 * entry.steps);
    }
}

TEST_F(CurveMoverTest, TheFrameRateSetterUsesSixtyForNoRate)
{
    const struct
    {
        int32_t rate;
        int32_t set;
    } cases[] = {{0, 60}, {-5, 60}, {30, 30}};
    for (const auto& entry : cases)
    {
        Ref<E::GameObject> holder = MakeObject("FrameRate", E::Vector3{0, 0, 0}, false);
        // The rate is set while the holder is inactive, so the component finds it when it wakes.
        // Zero and negative rates both count as no rate.
        Script([&] { holder->AddComponent<FrameRateSetter>()->targetFrameRate = entry.rate; });
        Activate(holder);
        Frame();
        EXPECT_EQ(TargetFrameRate(), entry.set) << entry.rate;
    }
}

TEST_F(CurveMoverTest, ARandomStartPlaysItsFirstAnimationOnceFromItsFrameAndStopsOnlyWhenPlaying)
{
    Ref<E::GameObject> holder = MakeObject("Lamp", E::Vector3{0, 0, 0}, false);
    Ref<RandomAnimationStart> start;
    Ref<SpriteAnimator> animator;
    Script([&] {
        holder->AddComponent<E::SpriteRenderer>();
        animator = holder->AddComponent<SpriteAnimator>();
        Ref<SpriteFrameAnimation> flicker = Durnex::New<SpriteFrameAnimation>();
        flicker->name = S("Flicker");
        // The six entries stay null: the number of frames bounds the random start to 0 to 5, and
        // no image is needed.
        flicker->frames = Durnex::Array<Ref<E::Sprite>>::New(6);
        animator->animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(1);
        (*animator->animations)[0] = flicker;
        start = holder->AddComponent<RandomAnimationStart>();
    });
    Activate(holder);
    Frame();
    EXPECT_GE(start->startFrame, 0);
    EXPECT_LT(start->startFrame, 6);

    // Sent before anything plays, so the stop has to cope with an animator that has no current
    // animation.
    Send(holder, GameNames::kSetActivated, Durnex::Box<bool>(false));
    EXPECT_FALSE(start->playing) << "nothing to stop";
    EXPECT_FALSE(animator->current);
    Send(holder, GameNames::kSetActivated, Durnex::Box<bool>(true));
    EXPECT_TRUE(start->playing);
    EXPECT_TRUE(ScriptValue([&] { return animator->playing; }));
    EXPECT_EQ(animator->frameIndex, start->startFrame);
    Run(0.05F);
    // The animation may have moved on during the run, so a restart would show as a jump back to
    // startFrame.
    const int32_t frame = animator->frameIndex;
    Send(holder, GameNames::kSetActivated, Durnex::Box<bool>(true));
    EXPECT_EQ(animator->frameIndex, frame) << "a second activation does not restart it";
    Send(holder, GameNames::kSetActivated, Durnex::Box<bool>(false));
    EXPECT_FALSE(start->playing);
    EXPECT_FALSE(animator->current) << "stopped";
}

TEST_F(CurveMoverTest, TheDebugTriggerLogsItsLinesAndSwitchesItsBoxOffEitherWay)
{
    for (bool on : {false, true})
    {
        Ref<E::GameObject> holder = MakeObject("Debug", E::Vector3{0, 0, 0}, false);
        Ref<DebugTrigger> trigger;
        Ref<E::BoxCollider2D> box;
        Script([&] {
            box = holder->AddComponent<E::BoxCollider2D>();
            box->set_isTrigger(true);
            trigger = holder->AddComponent<DebugTrigger>();
            // Picks the second text, which is in activationText once the first frame has run.
            trigger->useFirstText = false;
        });
        Activate(holder);
        Frame();
        EXPECT_EQ(Durnex::StringToUtf8(trigger->activationText), GameNames::kDebugActivationTextB);
        m_Log.reset();
        // A fresh log limits the check below to what this message prints. The line appears for
        // true alone, while the box goes off for both values.
        m_Log.emplace();
        Send(holder, GameNames::kSetActivated, Durnex::Box<bool>(on));
        EXPECT_FALSE(ScriptValue([&] { return box->get_enabled(); })) << on;
        EXPECT_EQ(m_Log->ConsoleContains(GameNames::kDebugActivationTextB), on);
        DestroyScene();
    }
}

TEST_F(CurveMoverTest, TheConnectionSpriteFollowsTheController)
{
    Ref<E::GameObject> holder = MakeObject("Hint", E::Vector3{0, 0, 0}, false);
    Ref<ConnectionSprite> hint;
    Ref<E::SpriteRenderer> renderer;
    Script([&] {
        renderer = holder->AddComponent<E::SpriteRenderer>();
        hint = holder->AddComponent<ConnectionSprite>();
    });
    ::Object* touchSprite = CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ::Object* padSprite = CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    hint->touchSprite = Twin<E::Sprite>(touchSprite);
    hint->controllerSprite = Twin<E::Sprite>(padSprite);
    Activate(holder);
    Frame();
    // Compares native sprites, so the test asks which of the two objects is shown and not whether
    // they look alike.
    auto shown = [&] { return Native(ScriptValue([&] { return renderer->get_displayedSprite(); })); };
    EXPECT_EQ(shown(), touchSprite);
    // The event is static and calls its listeners at once, so the sprite has changed by the next
    // line without a frame in between.
    Script([&] { ControllerWatcher::ConnectionChanged.Raise(true); });
    EXPECT_EQ(shown(), padSprite);
    Script([&] { ControllerWatcher::ConnectionChanged.Raise(false); });
    EXPECT_EQ(shown(), touchSprite);
    // The holder goes first, while the sprites its renderer and hint refer to still exist. The
    // sprites were created outside the scene, so the test destroys them itself.
    DestroyScene();
    DestroyObjectImmediate(touchSprite);
    DestroyObjectImmediate(padSprite);
}
} // namespace
} // namespace GameTest::CurveMoverTests
