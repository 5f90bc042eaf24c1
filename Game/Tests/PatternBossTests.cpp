// The pattern boss on the game clock: the fight's start delay by the intro
// pan's flag, the stalk phase's shots and its end, the walk held inside the
// arena and above the floor, the three hover attacks with their timings,
// the aimed dive and its landing, a pattern that starts with a dive, and
// an empty pattern's index error.
#include <cmath>
#include "Game/Core/RewardSpawner.h"
#include "Game/Tests/ArenaBench.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/BossHitPoints.h"
#include "Game/World/Level/StepHealthBar.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"
#include "ScriptAPI/RenderingClasses.h"
#include "Game/World/Enemies/PatternBoss.h"
#include "Game/World/Enemies/SeekingShot.h"

namespace GameTest::PatternBossTests
{
namespace
{
namespace N = GameNames;
// The length of one game frame, for events that must fall in the very next frame.
constexpr float kFrame = 0.02F;
// Waits end in the first frame at or past their time.
constexpr double kOneFrame = 0.021;
// The arena's ends limit the boss's centre, not the edges of its box.
constexpr float kArenaLeft = 5.0F;
constexpr float kArenaRight = 25.0F;
// A box 2 high over the floor at -20.
constexpr float kGroundY = -19.0F;
// The boss starts here unless a test says otherwise. The emitter is 2 above it, and the landing
// point lies on the floor itself, 1 below the height at which the boss's centre comes to rest.
const E::Vector3 kHoverAt{15.0F, -12.0F, 0.0F};
const E::Vector3 kEmitterAt{15.0F, -10.0F, 0.0F};
const E::Vector3 kLandingAt{15.0F, -20.0F, 0.0F};

// Counts the boss's AttackFinished event. The delegate is bound to a static function, so the count
// is static too, and Raised() hands out a reference through which SetUp can reset it.
struct AttackCount
{
    static int& Raised() { static int s_Count = 0; return s_Count; }
    static void OnFinished() { ++Raised(); }
};

struct BossSetup
{
    // The codes select the states: 1 is the dive, 2 the stalk, 3 the spiral, 4 the diagonal and 5
    // the summon. They are taken from the front.
    std::vector<int32_t> pattern{2, 3, 1};
    float x = kHoverAt.x;
    float y = kHoverAt.y;
    // The stalk ends once the shots fired exceed this number, so 3 allows four shots and 0 allows
    // one. Tests that need an endless stalk pass 1000.
    int32_t maxShots = 3;
};

// Builds a boss in an arena from x = 5 to 25 and runs it on the game clock. SetUp makes the
// prefabs and points, MakeBoss wires them into a boss that waits, and a message starts the fight.
// The tests then wait for a state and compare the times and places of the recorded prefab copies,
// so the expected values are differences between events rather than absolute times.
class PatternBossTest : public ArenaTest
{
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        if (HasFatalFailure())
            return;
        // The count is static and outlives a test, so each one starts it from zero.
        AttackCount::Raised() = 0;
        // With the pan seen the fight starts after 1.25 s instead of 4.25 s, which the time limit
        // in BeginAndStalk relies on.
        SetIntroPanSeen(true);
        PlaceHero(15.0F, -19.5F);
        m_Lob = Prefab("Lob");
        m_Seeker = Prefab("Seeker");
        Script([&] {
            m_Lob->AddComponent<E::BoxCollider2D>();
            m_Lob->AddComponent<BallisticProjectile>();
            // Seekers that stay where they are made.
            m_Seeker->AddComponent<SeekingShot>()->lifetime = 1000.0F;
            PatternBoss::add_AttackFinished(Durnex::Delegate<void()>::Create<&AttackCount::OnFinished>());
        });
        // Four spiral points a unit out from the emitter, each pointing away from it.
        Script([&] {
            Ref<E::GameObject> emitter = Durnex::New<E::GameObject>(S("Emitter"));
            emitter->get_transform()->set_position(kEmitterAt);
            m_Emitter = emitter->get_transform();
            m_SpiralPoints = Durnex::Array<Ref<E::Transform>>::New(4);
            for (int32_t i = 0; i < 4; ++i)
            {
                Ref<E::GameObject> point = Durnex::New<E::GameObject>(S("Spiral" + std::to_string(i)));
                // Passing false keeps the local values as they are, so the position and rotation
                // set below count from the emitter. The points then turn with it between volleys.
                point->get_transform()->SetParent(m_Emitter, false);
                // Steps of -90 degrees give up, right, down and left for i = 0 to 3. The same
                // angle sets both the rotation and the offset, so a point lies one unit along its
                // own up axis.
                const float degrees = -90.0F * static_cast<float>(i);
                point->get_transform()->set_localRotation(E::Quaternion::FromEulerDegrees(0.0F, 0.0F, degrees));
                point->get_transform()->set_localPosition(SpiralUp(degrees));
                (*m_SpiralPoints)[i] = point->get_transform();
            }
        });
        m_Diagonal = {Point("Diagonal0", 10.0F, -8.0F, true), Point("Diagonal1", 15.0F, -8.0F, true),
                      Point("Diagonal2", 20.0F, -8.0F, true)};
        // The two points have different x values, 8 and 22, so the summon test can tell from a
        // minion's place which point made it.
        m_Summon = {Point("Summon0", 8.0F, -19.0F, true), Point("Summon1", 22.0F, -19.0F, true)};
    }

    void TearDown() override
    {
        // Memory of the engine's allocators goes back before they do.
        std::vector<Ref<E::Transform>>().swap(m_Diagonal);
        // Swapping with an empty vector gives up the storage itself, which clear() would keep. It
        // has to come before the base TearDown.
        std::vector<Ref<E::Transform>>().swap(m_Summon);
        ArenaTest::TearDown();
    }

    // The up axis of a point turned by `degrees` about z.
    static E::Vector3 SpiralUp(float degrees)
    {
        // This is (0, 1) turned counter-clockwise. For -90 degrees it gives (1, 0), to the right.
        const float radians = degrees * 3.14159265F / 180.0F;
        return E::Vector3{-std::sin(radians), std::cos(radians), 0.0F};
    }

    // Makes a boss that is wired but not yet fighting. The holder stays inactive until all fields
    // are set, so the boss wakes with its complete setup, and the frame at the end lets it start.
    // The fight itself waits for kBossBeginFight.
    Ref<PatternBoss> MakeBoss(const BossSetup& setup)
    {
        Ref<E::GameObject> holder;
        Script([&] {
            holder = Durnex::New<E::GameObject>(S("Boss"));
            holder->SetActive(false);
            holder->get_transform()->set_position(E::Vector3{setup.x, setup.y, 0.0F});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{2.0F, 2.0F});
        });
        // The animator is on the holder before the boss wakes. m_Animator refers to the boss made
        // last, so a test with two bosses sees only the second one's animations.
        m_Animator = AddAnimator(holder, {N::kBossWalkAnimation, N::kBossPhaseChangeAnimation, N::kBossHoverAnimation,
                                          N::kBossRecoverAnimation});
        Ref<PatternBoss> boss;
        Ref<E::Transform> muzzle = Point("Muzzle", setup.x + 1.0F, setup.y);
        // Both arena points are at kGroundY, the centre height of a standing boss, so a dive aimed
        // at one ends with the box on the floor.
        Ref<E::Transform> left = Point("ArenaLeft", kArenaLeft, kGroundY);
        Ref<E::Transform> right = Point("ArenaRight", kArenaRight, kGroundY);
        Ref<E::Transform> hover = Point("HoverPoint", kHoverAt.x, kHoverAt.y);
        Ref<E::Transform> landing = Point("LandingPoint", kLandingAt.x, kLandingAt.y);
        Ref<E::GameObject> landA = Prefab("DustA");
        Ref<E::GameObject> landB = Prefab("DustB");
        Ref<E::GameObject> summonA = Prefab("MinionA");
        Ref<E::GameObject> summonB = Prefab("MinionB");
        Ref<E::GameObject> defeat = Prefab("Defeat");
        Ref<E::GameObject> attached = Prefab("Aura");
        Script([&] {
            // Parenting without the second argument keeps the world position, so the muzzle stays
            // 1 to the right of the boss's start and then moves along with it.
            muzzle->SetParent(holder->get_transform());
            boss = holder->AddComponent<PatternBoss>();
            // An empty pattern still gives an array, of length 0. The empty-pattern test therefore
            // meets an index error rather than a null one.
            boss->attackPattern = Durnex::Array<int32_t>::New(static_cast<int32_t>(setup.pattern.size()));
            for (size_t i = 0; i < setup.pattern.size(); ++i)
                (*boss->attackPattern)[static_cast<int32_t>(i)] = setup.pattern[i];
            // The order matters: left first, then right.
            boss->arenaPoints = Points({left, right});
            boss->spiralEmitter = m_Emitter;
            boss->spiralPoints = m_SpiralPoints;
            boss->muzzle = muzzle;
            boss->ballisticPrefab = m_Lob;
            boss->hoverPoint = hover;
            boss->seekerPrefab = m_Seeker;
            boss->landingPoint = landing;
            boss->landingEffectA = landA;
            boss->landingEffectB = landB;
            boss->diagonalPoints = Points({m_Diagonal[0], m_Diagonal[1], m_Diagonal[2]});
            boss->summonPoints = Points({m_Summon[0], m_Summon[1]});
            boss->summonPrefabA = summonA;
            boss->summonPrefabB = summonB;
            boss->defeatPrefab = defeat;
            boss->attachedPrefab = attached;
            boss->maxShots = setup.maxShots;
            // Waking comes last, since the boss would otherwise start with fields not yet set.
            holder->SetActive(true);
        });
        Frame();
        return boss;
    }
    static BossState StateOf(const Ref<PatternBoss>& boss) { return boss->state; }
    // Returns the clock time at which the state was reached. Callers check that it is above 0
    // before they subtract it from other times, so a wait that ran out fails there.
    double RunUntilState(const Ref<PatternBoss>& boss, BossState state, float seconds)
    {
        return RunUntil([&] { return boss->state == state; }, seconds);
    }
    // From BeginFight to the first stalk frame.
    double BeginAndStalk(const Ref<PatternBoss>& boss)
    {
        SendByName(boss, N::kBossBeginFight);
        // The limit of 2 s is enough for the short start delay of 1.25 s but not for the long one
        // of 4.25 s.
        return RunUntilState(boss, BossState::Stalk, 2.0F);
    }

    Ref<E::GameObject> m_Lob;
    Ref<E::GameObject> m_Seeker;
    Ref<E::Transform> m_Emitter;
    Ref<Durnex::Array<Ref<E::Transform>>> m_SpiralPoints;
    std::vector<Ref<E::Transform>> m_Diagonal;
    std::vector<Ref<E::Transform>> m_Summon;
    Ref<SpriteAnimator> m_Animator;
};

// The flag is set before each boss is made. The wait is bounded on both sides: the state may come
// up to one frame late but not early.
TEST_F(PatternBossTest, TheFirstStateComesAfterTheStartDelayLongerUntilTheIntroPanWasSeen)
{
    struct Case
    {
        bool seen;
        double delay;
    };
    for (const Case c : {Case{false, 4.25}, Case{true, 1.25}})
    {
        SCOPED_TRACE(c.seen);
        SetIntroPanSeen(c.seen);
        Ref<PatternBoss> boss = MakeBoss({.pattern = {1}});
        EXPECT_FLOAT_EQ(ScriptValue([&] { return boss->get_StartDelay(); }), static_cast<float>(c.delay));
        Run(0.5F);
        EXPECT_EQ(StateOf(boss), BossState::Waiting) << "nothing happens before BeginFight";
        const double begun = Now();
        SendByName(boss, N::kBossBeginFight);
        EXPECT_EQ(CurrentAnimation(m_Animator), N::kBossWalkAnimation);
        const double changed = RunUntil([&] { return boss->state != BossState::Waiting; }, 6.0F);
        EXPECT_NEAR(changed - begun, c.delay, kOneFrame);
        EXPECT_GE(changed - begun, c.delay - 1e-4);
        EXPECT_EQ(StateOf(boss), BossState::Dive);
        // The index already points at the entry after the one just taken, so it is 1 after the
        // first dive.
        EXPECT_EQ(boss->patternIndex, 1);
        // Destroy takes effect at the end of a frame, so one is run to have the first boss gone
        // before the second case begins.
        Script([&] { E::Object::Destroy(boss->get_ownerGameObject()); });
        Frame();
    }
}

TEST_F(PatternBossTest, AStalkShootsAtOnceThenEveryTwoSecondsAndEndsInTheFrameAfterTheFourthShot)
{
    // The hero stands beyond the arena's right end, so the boss faces right through the whole
    // stalk.
    PlaceHero(40.0F, -19.5F);
    Ref<PatternBoss> boss = MakeBoss({.pattern = {2, 3, 1}, .y = kGroundY});
    const double stalking = BeginAndStalk(boss);
    ASSERT_GT(stalking, 0.0);
    // Four shots about 2 s apart need a little over 6 s, which leaves room within 8.
    const double ended = RunUntil([&] { return boss->state != BossState::Stalk; }, 8.0F);
    ASSERT_GT(ended, 0.0);
    EXPECT_EQ(StateOf(boss), BossState::Spiral);
    EXPECT_EQ(CurrentAnimation(m_Animator), N::kBossPhaseChangeAnimation);
    // The count is back at zero when the stalk has ended, so a later stalk in the same pattern
    // starts afresh.
    EXPECT_EQ(boss->shotsFired, 0);

    const std::vector<float> shots = CopyTimes("Lob");
    ASSERT_EQ(shots.size(), 4U);
    EXPECT_NEAR(shots[0] - stalking, kFrame, 1e-3) << "the first stalk frame shoots";
    for (size_t i = 1; i < shots.size(); ++i)
    {
        // The rearm ends in the first frame past 2 s; the next frame shoots.
        EXPECT_GE(shots[i] - shots[i - 1], 2.0 - 1e-4) << i;
        // Two frames of slack: one for the rearm to run out and one for the shot that follows it.
        EXPECT_LE(shots[i] - shots[i - 1], 2.0 + 2 * kOneFrame) << i;
    }
    EXPECT_NEAR(ended - shots[3], kFrame, 1e-3) << "4 > 3 is seen in the next frame";
    // The hero is to the right: the lobs' arc speed is turned against the facing.
    EXPECT_EQ(boss->facing, 1);
    EXPECT_FLOAT_EQ(boss->lastProjectile->arcSpeed, -2.0F);

    const double firstSeeker = RunUntil([&] { return !Copies("Seeker").empty(); }, 3.0F);
    EXPECT_GE(firstSeeker - ended, 2.0 - 1e-4) << "the hover attack is ready 2 s after the stalk";
    EXPECT_LE(firstSeeker - ended, 2.0 + 2 * kOneFrame);
}

// The boss starts 1.5 from an end and 2 above its standing height, with the hero outside the arena
// on that side. It has to sink to the ground and walk into the limit. A maximum of 1000 shots
// keeps it stalking for the whole 5 s.
TEST_F(PatternBossTest, AStalkingBossStaysInsideTheArenaAndNeverSinksBelowTheGround)
{
    struct Case
    {
        float bossX;
        float heroX;
        float edge;
        float yaw;
    };
    for (const Case c : {Case{23.5F, 40.0F, kArenaRight, 180.0F}, Case{6.5F, -10.0F, kArenaLeft, 0.0F}})
    {
        SCOPED_TRACE(c.heroX);
        PlaceHero(c.heroX, -19.5F);
        Ref<PatternBoss> boss = MakeBoss({.pattern = {2}, .x = c.bossX, .y = -17.0F, .maxShots = 1000});
        ASSERT_GT(BeginAndStalk(boss), 0.0);
        // The starting values lie outside what the boss can reach, so the first frame replaces
        // them.
        float lowest = 0.0F;
        float minX = 100.0F;
        float maxX = -100.0F;
        for (int i = 0; i < 250; ++i)
        {
            Frame();
            const E::Vector3 at = WhereIs(boss);
            lowest = std::min(lowest, at.y);
            minX = std::min(minX, at.x);
            maxX = std::max(maxX, at.x);
        }
        // These three bounds have no tolerance: a step past the limit must be corrected within the
        // same frame, since the position is read after each one.
        EXPECT_GE(lowest, kGroundY);
        EXPECT_GE(minX, kArenaLeft);
        EXPECT_LE(maxX, kArenaRight);
        EXPECT_FLOAT_EQ(WhereIs(boss).x, c.edge) << "held at the arena's end";
        EXPECT_FLOAT_EQ(WhereIs(boss).y, kGroundY);
        // The graphics are turned by 180 degrees when the boss faces right and by 0 when it faces
        // left.
        EXPECT_NEAR(ScriptValue([&] { return boss->graphics->get_eulerDegrees().y; }), c.yaw, 1e-3F);
        Script([&] { E::Object::Destroy(boss->get_ownerGameObject()); });
        Frame();
    }
}

// The hero destroyed by another script mid-fight: the boss stalks on the
// way it faced and its dive aims from its own place, with nothing raised.
TEST_F(PatternBossTest, AHeroDestroyedMidStalkLeavesTheBossFightingOnWithoutErrors)
{
    PlaceHero(40.0F, -19.5F);
    // One shot is allowed, so the second one ends the stalk. The dive then needs a target at a
    // time when the hero is long gone.
    Ref<PatternBoss> boss = MakeBoss({.pattern = {2, 1}, .y = kGroundY, .maxShots = 1});
    ASSERT_GT(BeginAndStalk(boss), 0.0);
    Frame();
    EXPECT_EQ(boss->facing, 1) << "toward the hero";
    Script([&] { E::Object::Destroy(m_Hero->get_ownerGameObject()); });
    Frame();
    EXPECT_EQ(boss->facing, 1) << "the facing it had";
    // 400 frames are 8 s, enough for the second shot at about 2 s and for the 2 s hover and dive
    // after it.
    for (int i = 0; i < 400; ++i)
        Frame();
    EXPECT_NE(StateOf(boss), BossState::Stalk) << "the stalk ended and the pattern went on";
    EXPECT_TRUE(ArenaExceptionLog::Lines().empty()) << "no script exception logged";
}

TEST_F(PatternBossTest, ASpiralFiresFourVolleysOfSeekersTurningTheEmitterThenRecoversAndDivesLeftAtXFifteen)
{
    PlaceHero(15.0F, -19.5F);
    // With no shots allowed, the first one ends the stalk (1 > 0). The second 2 in the pattern
    // gives the dive a following state, so the end of the landing can be timed.
    Ref<PatternBoss> boss = MakeBoss({.pattern = {2, 3, 1, 2}, .maxShots = 0});
    ASSERT_GT(BeginAndStalk(boss), 0.0);
    ASSERT_GT(RunUntilState(boss, BossState::Spiral, 1.0F), 0.0);
    // The wait of 2 s, three gaps of 0.6 s between the volleys and 1.6 s after the last make about
    // 5.4 s, within the limit of 8.
    const double dived = RunUntilState(boss, BossState::Dive, 8.0F);
    ASSERT_GT(dived, 0.0);

    const std::vector<EnemyNote> shots = Copies("Seeker");
    ASSERT_EQ(shots.size(), 16U);
    for (size_t volley = 0; volley < 4; ++volley)
    {
        for (size_t point = 0; point < 4; ++point)
        {
            // The copies are recorded in the order they were made, volley by volley and point by
            // point, so volley 2, point 1 is shot 9.
            const EnemyNote& shot = shots[volley * 4 + point];
            EXPECT_NEAR(shot.time - shots[0].time, 0.6 * static_cast<double>(volley), kOneFrame) << volley;
            // Each shot aims a unit along its point's up axis, as the emitter stood then.
            const E::Vector3 up = SpiralUp(-90.0F * static_cast<float>(point) + 17.5F * static_cast<float>(volley));
            const E::Vector3 target = CopyComponent<SeekingShot>(shot)->target;
            // A point is one unit out from the emitter and its shot aims one unit further, hence
            // the factor of 2.
            EXPECT_NEAR(target.x, kEmitterAt.x + 2.0F * up.x, 1e-3F) << volley << "/" << point;
            EXPECT_NEAR(target.y, kEmitterAt.y + 2.0F * up.y, 1e-3F) << volley << "/" << point;
        }
    }
    // The emitter turns by 17.5 degrees after each of the four volleys, including the last: 4 *
    // 17.5 = 70.
    EXPECT_NEAR(ScriptValue([&] { return m_Emitter->get_localEulerAngles().z; }), 70.0F, 1e-3F);
    // The last volley, its 0.6 s and a second more.
    EXPECT_NEAR(dived - shots[12].time, 1.6, 2 * kOneFrame);
    // The event is raised once for the whole attack, not for each volley, and the stalk before it
    // raised none.
    EXPECT_EQ(AttackCount::Raised(), 1);
    EXPECT_EQ(CurrentAnimation(m_Animator), N::kBossRecoverAnimation);

    // With the hero at x = 15 exactly the dive goes to the left arena point.
    const E::Vector3 from = WhereIs(boss);
    const E::Vector3 aim = (E::Vector3{kArenaLeft, kGroundY, 0.0F} - from).get_unitDirection();
    // The velocity is compared with a direction of length 1, so it holds where the boss is heading
    // and not its speed.
    EXPECT_NEAR(boss->velocity.x, aim.x, 1e-4F);
    EXPECT_NEAR(boss->velocity.y, aim.y, 1e-4F);

    const double landed = RunUntil([&] { return boss->landing; }, 3.0F);
    ASSERT_GT(landed, 0.0);
    EXPECT_FLOAT_EQ(WhereIs(boss).y, kGroundY);
    EXPECT_LT(WhereIs(boss).x, from.x);
    ASSERT_EQ(Copies("DustA").size(), 1U);
    ASSERT_EQ(Copies("DustB").size(), 1U);
    EXPECT_NEAR(Copies("DustA")[0].time, landed, 1e-4);
    // The dust appears at the landing point at x = 15, although the boss itself has come down to
    // the left of it.
    const E::Vector3 dust = WhereIs(CopyComponent<SpawnNote>(Copies("DustB")[0]));
    EXPECT_FLOAT_EQ(dust.x, kLandingAt.x);
    EXPECT_FLOAT_EQ(dust.y, kLandingAt.y);
    const double next = RunUntilState(boss, BossState::Stalk, 3.0F);
    // The boss stays landed for 2 s before it takes the next pattern entry, and the landing flag
    // is cleared by then.
    EXPECT_NEAR(next - landed, 2.0, kOneFrame);
    EXPECT_FALSE(boss->landing);
}

TEST_F(PatternBossTest, ADiagonalWarnsEachPointBeforeShootingDownLeftThenDownRightAndDivesRightBelowFifteen)
{
    // Just 0.01 left of the middle. Together with the test before, which has the hero at exactly
    // 15, this fixes which side the boundary itself belongs to.
    PlaceHero(14.99F, -19.5F);
    Ref<PatternBoss> boss = MakeBoss({.pattern = {2, 4, 1}, .maxShots = 0});
    ASSERT_GT(BeginAndStalk(boss), 0.0);
    ASSERT_GT(RunUntilState(boss, BossState::Diagonal, 1.0F), 0.0);
    const double dived = RunUntilState(boss, BossState::Dive, 6.0F);
    ASSERT_GT(dived, 0.0);

    const std::vector<EnemyNote> shots = Copies("Seeker");
    ASSERT_EQ(shots.size(), 6U);
    for (size_t point = 0; point < 3; ++point)
    {
        // Each point must get one warning of its own, so a single warning for all three would fail
        // here.
        const std::vector<float> warned = MessageTimes(m_Diagonal[point], N::kBossWarnMessage);
        ASSERT_EQ(warned.size(), 1U) << point;
        const E::Vector3 at = ScriptValue([&] { return m_Diagonal[point]->get_position(); });
        // A point makes two shots in a row, so point 1 owns shots 2 and 3.
        const E::Vector3 first = CopyComponent<SeekingShot>(shots[point * 2])->target;
        const E::Vector3 second = CopyComponent<SeekingShot>(shots[point * 2 + 1])->target;
        EXPECT_NEAR(shots[point * 2].time - warned[0], 0.3, kOneFrame) << point;
        // Both shots of a pair are made in the same frame, so their times must be equal.
        EXPECT_FLOAT_EQ(shots[point * 2 + 1].time, shots[point * 2].time);
        EXPECT_FLOAT_EQ(first.x, at.x - 1.0F) << "down-left first";
        EXPECT_FLOAT_EQ(first.y, at.y - 1.0F);
        EXPECT_FLOAT_EQ(second.x, at.x + 1.0F) << "then down-right";
        EXPECT_FLOAT_EQ(second.y, at.y - 1.0F);
        const E::Vector3 shotAt = WhereIs(CopyComponent<SpawnNote>(shots[point * 2]));
        EXPECT_FLOAT_EQ(shotAt.x, at.x) << "made at the point";
    }
    // The wait after the last pair is 1.25 s, shorter than the spiral's 1.6 s.
    EXPECT_NEAR(dived - shots[5].time, 1.25, 2 * kOneFrame);
    EXPECT_EQ(AttackCount::Raised(), 1);
    const E::Vector3 aim = (E::Vector3{kArenaRight, kGroundY, 0.0F} - WhereIs(boss)).get_unitDirection();
    EXPECT_NEAR(boss->velocity.x, aim.x, 1e-4F) << "below x = 15 the dive goes right";
    EXPECT_NEAR(boss->velocity.y, aim.y, 1e-4F);
}

TEST_F(PatternBossTest, ASummonWarnsBothPointsThenMakesAAtPointOneAndBAtPointZeroAndAsksForTheReward)
{
    Ref<E::GameObject> reward = Prefab("Reward");
    Script([&] {
        // The reward is switched on by this stored key before the spawner is made.
        PrefsStore::SetInt(N::kUpgradeRewardDropKey, 1, false);
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Rewards"));
        Ref<RewardSpawner> spawner = holder->AddComponent<RewardSpawner>();
        spawner->prefab = reward;
        spawner->rewardClip = MakeClip("RewardClip", 0.5F);
    });
    Ref<PatternBoss> boss = MakeBoss({.pattern = {2, 5, 1}, .maxShots = 0});
    ASSERT_GT(BeginAndStalk(boss), 0.0);
    ASSERT_GT(RunUntilState(boss, BossState::Summon, 1.0F), 0.0);
    // A 2 s hover wait, two warnings of 0.3 s and 3 s after the minions make about 5.6 s, so 6 s
    // is enough but leaves little to spare.
    const double dived = RunUntilState(boss, BossState::Dive, 6.0F);
    ASSERT_GT(dived, 0.0);

    const std::vector<float> warn0 = MessageTimes(m_Summon[0], N::kBossWarnMessage);
    const std::vector<float> warn1 = MessageTimes(m_Summon[1], N::kBossWarnMessage);
    ASSERT_EQ(warn0.size(), 1U);
    ASSERT_EQ(warn1.size(), 1U);
    EXPECT_NEAR(warn1[0] - warn0[0], 0.3, kOneFrame);
    ASSERT_EQ(Copies("MinionA").size(), 1U);
    ASSERT_EQ(Copies("MinionB").size(), 1U);
    // The second warning is followed by its own 0.3 s, so the minions come about 0.6 s after the
    // first one.
    EXPECT_NEAR(Copies("MinionA")[0].time - warn1[0], 0.3, kOneFrame);
    EXPECT_FLOAT_EQ(WhereIs(CopyComponent<SpawnNote>(Copies("MinionA")[0])).x, 22.0F) << "A at point 1";
    EXPECT_FLOAT_EQ(WhereIs(CopyComponent<SpawnNote>(Copies("MinionB")[0])).x, 8.0F) << "B at point 0";
    EXPECT_NEAR(dived - Copies("MinionA")[0].time, 3.0, kOneFrame);
    EXPECT_EQ(AttackCount::Raised(), 1);
    // One summon asks for one reward, although it makes two minions.
    EXPECT_EQ(Copies("Reward").size(), 1U) << "the enabled reward spawner drops once";
}

// With a dive as its first entry the boss has reached the dive state but stays exactly where it
// was made, and never lands. The 1 s run shows that it doesn't begin to move later either.
TEST_F(PatternBossTest, APatternStartingWithADiveLeavesTheBossInPlace)
{
    Ref<PatternBoss> boss = MakeBoss({.pattern = {1, 2}});
    SendByName(boss, N::kBossBeginFight);
    ASSERT_GT(RunUntilState(boss, BossState::Dive, 2.0F), 0.0);
    Run(1.0F);
    EXPECT_EQ(StateOf(boss), BossState::Dive);
    EXPECT_FLOAT_EQ(WhereIs(boss).x, kHoverAt.x);
    EXPECT_FLOAT_EQ(WhereIs(boss).y, kHoverAt.y);
    EXPECT_FALSE(boss->landing);
}

// The first entry is read from an array of length 0. The read fails before the state or the index
// is changed, so the boss is still Waiting at index 0 after both attempts.
TEST_F(PatternBossTest, AnEmptyPatternLogsTheIndexErrorAndTheBossKeepsWaiting)
{
    Ref<PatternBoss> boss = MakeBoss({.pattern = {}});
    SendByName(boss, N::kBossBeginFight);
    Run(2.0F);
    EXPECT_EQ(StateOf(boss), BossState::Waiting);
    EXPECT_EQ(boss->patternIndex, 0);
    EXPECT_EQ(ArenaExceptionLog::Lines().size(), 1U) << "the begin routine's error, logged once";
    Run(1.0F);
    // Another second without a second line shows that the routine ended with its error instead of
    // trying again.
    EXPECT_EQ(ArenaExceptionLog::Lines().size(), 1U) << "the fight does not go on";
    // The error itself is the runtime's index error.
    System::Exception* raised = DurnexTest::RaisedBy([&] { boss->NextState(); });
    ASSERT_NE(raised, nullptr);
    Durnex::Class* klass = Durnex::ObjectClass(raised);
    // Called directly, NextState hands the exception to the caller, so its class can be checked
    // here. The begin routine's error was only seen as a logged line.
    EXPECT_EQ(std::string(Durnex::ClassName(klass)), "IndexOutOfRangeException");
    EXPECT_EQ(StateOf(boss), BossState::Waiting);
    EXPECT_EQ(boss->patternIndex, 0);
}

// Each boss makes its own copy of the attached prefab when it starts, so two copies exist after
// two MakeBoss calls. The bosses stand at x = 15 and x = 9, which tells whose defeat effect
// appeared.
TEST_F(PatternBossTest, StartParentsTheAttachedCopyAndEveryListeningBossAnswersTheAreaBossDefeat)
{
    Ref<PatternBoss> first = MakeBoss({.pattern = {1}});
    Ref<PatternBoss> second = MakeBoss({.pattern = {1}, .x = 9.0F});
    ASSERT_EQ(Copies("Aura").size(), 2U);
    const E::Vector3 aura = WhereIs(CopyComponent<SpawnNote>(Copies("Aura")[0]));
    // The copy sits 0.5 along z from the boss, which is at z = 0.
    EXPECT_FLOAT_EQ(aura.z, 0.5F);
    Ref<SpawnNote> copy = CopyComponent<SpawnNote>(Copies("Aura")[0]);
    // Compares the object references themselves, so a parent with equal values but another
    // identity would fail.
    EXPECT_TRUE(ScriptValue([&] { return copy->get_transform()->get_parentTransform().Get() == first->get_transform().Get(); }));
    Script([&] { second->set_enabled(false); });
    Script([] { FakeMenuEvents::Get().RaiseAreaBossDefeated(); });
    ASSERT_EQ(Copies("Defeat").size(), 1U) << "a disabled boss no longer listens";
    EXPECT_FLOAT_EQ(WhereIs(CopyComponent<SpawnNote>(Copies("Defeat")[0])).x, kHoverAt.x);
}

// ---- Boss hit points -------------------------------------------------------------------------
// A screen of 640 x 960 under an orthographic UI camera of half-height 5 at
// z = -10: the top centre is (0, 5, 0). The bar's prefab is the resource
// manager's "BossHealthBarPrefab"; the HUD's UI root is the menus' stand-in's.
class BossHitPointsTest : public PatternBossTest
{
protected:
    // Adds what the health bar needs to the boss arena: a screen and a UI camera to place it by, a
    // root to hang it under, and a resource manager that finds its prefab by name. All of it must
    // exist before AddHitPoints, whose frame creates the bar.
    void SetUp() override
    {
        PatternBossTest::SetUp();
        if (HasFatalFailure())
            return;
        // The tag is registered first, because set_tag below refers to it by name.
        RegisterDefaultTag(kFirstUserTag + 7, N::kUICameraTag);
        m_Screen.Start(640, 960);
        Ref<E::Camera> camera;
        Script([&] {
            Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("UI Camera"));
            eye->set_tag(S(N::kUICameraTag));
            eye->get_transform()->set_position(E::Vector3{0, 0, -10});
            camera = eye->AddComponent<E::Camera>();
            m_UiRoot = Durnex::New<E::GameObject>(S("UI Root"))->get_transform();
        });
        Native<::Camera>(camera)->SetOrthographic(true);
        Native<::Camera>(camera)->SetOrthographicSize(5.0F);
        FakeMenuEvents::Get().uiRoot = m_UiRoot;

        m_Resources = CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(m_Resources, nullptr);
        // The manager is put into its context slot, where lookups by resource name find it. The
        // slot only points at it: the fixture keeps ownership and deletes it in TearDown.
        SetManagerInContext(kResourceManagerSlot, m_Resources);
        Script([&] {
            m_BarPrefab = Durnex::New<E::GameObject>(S("BossBar"));
            // The prefab is far off screen, so a bar left at its prefab's place would fail the
            // check for the top centre.
            m_BarPrefab->get_transform()->set_position(E::Vector3{-50, -50, 0});
            Ref<E::GameObject> fill = Durnex::New<E::GameObject>(S("Fill"));
            fill->get_transform()->SetParent(m_BarPrefab->get_transform(), false);
            m_BarPrefab->AddComponent<StepHealthBar>()->bar = fill->get_transform();
        });
        resource_manager_test::ResourceManagerStream stream;
        // The entry pairs the resource's name in lower case with the object id of the prefab made
        // above. The manager reads it from bytes in memory, as it would read a stored one.
        stream.container.push_back({"bosshealthbarprefab", resource_manager_test::ById(IdOf(m_BarPrefab))});
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) {
            static_cast<ResourceManager*>(m_Resources)->ReadObjectData(transfer);
        }));
    }
    // The scene goes first, while the manager its objects may use still exists. The slot is
    // cleared before the manager is deleted, so the context never points at a freed object.
    void TearDown() override
    {
        DestroyScene();
        SetManagerInContext(kResourceManagerSlot, nullptr);
        DeleteObject(m_Resources);
        m_Screen.Stop();
        PatternBossTest::TearDown();
    }

    // The hit points are set in the same script call that adds the component, before the frame
    // runs. The bar made in that frame therefore takes this value as its maximum.
    Ref<BossHitPoints> AddHitPoints(const Ref<E::Component>& boss, int32_t hitPoints)
    {
        Ref<BossHitPoints> points;
        Script([&] {
            points = boss->get_ownerGameObject()->AddComponent<BossHitPoints>();
            points->hitPoints = hitPoints;
        });
        Frame();
        return points;
    }
    // Sends the damage as a boxed integer by message name, the way other game objects deal it.
    // Nothing is stepped, so callers see the state right after the hit.
    static void Hit(const Ref<E::Component>& target, int32_t amount)
    {
        Script([&] {
            target->get_ownerGameObject()->SendMessage(S(N::kApplyDamage), Durnex::Box<int32_t>(amount),
                                                       E::SendMessageOptions::RequireReceiver);
        });
    }

    TouchInjector m_Screen;
    ::Object* m_Resources = nullptr;
    Ref<E::GameObject> m_BarPrefab;
    Ref<E::Transform> m_UiRoot;
};

// The hits take 1 + 25 + 7 = 33 from the 100 hit points, while the bar counts three steps of 10.
// Its fill is then 1 - 30 / 100 = 0.7 wide, so the bar and the hit points differ on purpose.
TEST_F(BossHitPointsTest, TheBarIsMadeAtTheTopCentreUnderTheHudRootAndStepsOnceForEachHitWhateverItsAmount)
{
    Ref<PatternBoss> boss = MakeBoss({.pattern = {1}});
    Ref<BossHitPoints> points = AddHitPoints(boss, 100);
    ASSERT_TRUE(Alive(points->bossBar));
    Ref<StepHealthBar> bar = points->bossBar;
    EXPECT_NE(bar.Get(), ScriptValue([&] { return m_BarPrefab->GetComponent<StepHealthBar>(); }).Get()) << "a copy";
    EXPECT_EQ(ScriptValue([&] { return bar->get_transform()->get_parentTransform(); }).Get(), m_UiRoot.Get());
    const E::Vector3 at = WhereIs(bar);
    EXPECT_NEAR(at.x, 0.0F, 1e-4F);
    EXPECT_NEAR(at.y, 5.0F, 1e-4F);
    EXPECT_EQ(bar->maxHitPoints, 100);

    for (int32_t amount : {1, 25, 7})
        Hit(boss, amount);
    EXPECT_EQ(points->hitPoints, 67);
    EXPECT_EQ(bar->damageTaken, 30) << "three steps of ten";
    EXPECT_NEAR(ScriptValue([&] { return bar->bar->get_localScale().x; }), 0.7F, 1e-5F);
}

TEST_F(BossHitPointsTest, DeathTellsTheFaderThenTheBossAndItsBarGoWhileItsShotsLiveOn)
{
    // 1000 allowed shots keep the boss in its stalk, and one frame later the first lob is in
    // flight. It must still exist after its boss is gone.
    Ref<PatternBoss> boss = MakeBoss({.pattern = {2}, .y = kGroundY, .maxShots = 1000});
    Ref<BossHitPoints> points = AddHitPoints(boss, 20);
    Ref<StepHealthBar> bar = points->bossBar;
    ASSERT_TRUE(Alive(bar));
    ASSERT_GT(BeginAndStalk(boss), 0.0);
    Frame();
    ASSERT_EQ(Copies("Lob").size(), 1U);
    Ref<BallisticProjectile> lob = CopyComponent<BallisticProjectile>(Copies("Lob")[0]);

    Hit(boss, 5);
    EXPECT_EQ(FakeMenuEvents::Get().bossDefeats, 0);
    // The first hit left 15, so 50 goes well past zero and must still count as a single defeat.
    // The defeat is reported within the hit itself, before any frame has run.
    Hit(boss, 50);
    EXPECT_EQ(FakeMenuEvents::Get().bossDefeats, 1);
    // The destruction is carried out at the end of a frame, so the objects are checked only after
    // this one.
    Frame();
    EXPECT_FALSE(Alive(boss)) << "destroyed";
    EXPECT_FALSE(Alive(bar)) << "the emptied bar stays on no screen";
    EXPECT_TRUE(Alive(lob)) << "the boss's shots have no owner link";
    Run(0.5F);
    EXPECT_TRUE(Alive(lob));
}

// With areaBossLevel set, a boss's death also raises the event that makes listening bosses show
// their defeat. The two stand at x = 15 and x = 9, so the copy's place shows which of them
// answered.
TEST_F(BossHitPointsTest, ABossDyingInTheThirdLevelMakesEveryListeningBossShowItsDefeat)
{
    FakeMenuEvents::Get().areaBossLevel = true;
    Ref<PatternBoss> boss = MakeBoss({.pattern = {1}});
    Ref<PatternBoss> other = MakeBoss({.pattern = {1}, .x = 9.0F});
    AddHitPoints(boss, 10);
    Hit(boss, 10);
    EXPECT_EQ(FakeMenuEvents::Get().bossDefeats, 1);
    // The dying boss is already switched off by its destruction; the other still listens.
    ASSERT_EQ(Copies("Defeat").size(), 1U);
    EXPECT_FLOAT_EQ(WhereIs(CopyComponent<SpawnNote>(Copies("Defeat")[0])).x, 9.0F);
    Frame();
    EXPECT_FALSE(Alive(boss));
    EXPECT_TRUE(Alive(other));
}

TEST_F(BossHitPointsTest, WithoutTheBarsResourceTheBossLogsItAndStillTakesHits)
{
    // DestroyImmediate removes the prefab at once, while the manager's entry still names its id.
    // The lookup by name therefore ends without an object when the hit points start.
    Script([&] { E::Object::DestroyImmediate(m_BarPrefab); });
    Ref<PatternBoss> boss = MakeBoss({.pattern = {1}});
    Ref<BossHitPoints> points = AddHitPoints(boss, 30);
    EXPECT_FALSE(Alive(points->bossBar));
    EXPECT_EQ(m_Log->CountContaining("BossHealthBarPrefab"), 1U);
    // The hit arrives with no bar to step, and 30 - 10 = 20 shows that the damage is counted
    // regardless.
    Hit(boss, 10);
    EXPECT_EQ(points->hitPoints, 20);
}
} // namespace
} // namespace GameTest::PatternBossTests
