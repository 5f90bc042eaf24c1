// The view's secondary motion on the game clock: both shakes answering the
// real events (a hit on real hit points, a shattered target, the menus'
// boss defeat), their cooldown and their one-in-three skipped small shake
// (the engine's random sequence seeded by the test), their exact return to
// rest; the simplex noise they sample and the easing curves.
#include <cmath>
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/View/CameraShake.h"
#include "Game/View/Easing.h"
#include "Game/View/NoiseShake.h"
#include "Game/View/SimplexNoise.h"
#include "Game/World/Enemies/Breakables.h"
#include "Game/World/Enemies/HitPoints.h"
#include "ScriptAPI/MathValues.h"

namespace GameTest::ShakeNoiseTests
{
namespace
{
class ShakeTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        // Without this, a failed base set-up would go on into StartLevel.
        if (HasFatalFailure())
            return;
        StartLevel("FirstArea_1");
        // Seeds whose first small-shake draw is 0 (skip) and 1 or 2 (shake).
        Script([&] {
            // Seeds start at 1 because 0 in either field means that none has been found yet. The
            // search ends as soon as both kinds are known.
            for (int32_t seed = 1; seed < 200 && (m_SkipSeed == 0 || m_ShakeSeed == 0); ++seed)
            {
                // RangeInt leaves out its upper bound, so it draws 0, 1 or 2. The conditional
                // picks which field to write, and a later seed of the same kind replaces an
                // earlier one until the other kind turns up.
                E::Random::set_seed(seed);
                (E::Random::RangeInt(0, 3) == 0 ? m_SkipSeed : m_ShakeSeed) = seed;
            }
        });
        ASSERT_NE(m_SkipSeed, 0);
        ASSERT_NE(m_ShakeSeed, 0);
        // Real hit points to strike: each strike raises HitPoints::Damaged.
        m_Target = AddComponentOnNew<HitPoints>("Dummy");
        Script([&] {
            // Strikes take 1 point each, so 100 points outlast the few a test makes. The health
            // bar and the hit flash are switched off, leaving the shake as the effect under test.
            m_Target->hitPoints = 100;
            m_Target->showHealthBar = false;
            m_Target->flashOnHit = false;
        });
        // Away from the start of the clock, so the first shake is not in a cooldown.
        Run(0.5F);
    }

    // A shake under a camera rig placed away from the origin.
    template<class Shake>
    Ref<Shake> PlaceShake()
    {
        Ref<Shake> shake;
        Script([&] {
            Ref<E::GameObject> rig = Durnex::New<E::GameObject>(S("Rig"));
            rig->get_transform()->set_position(E::Vector3{5, 6, -10});
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Shake"));
            // With false the holder keeps its local position of zero instead of its world
            // position. At rest it therefore reads (0, 0, 0) locally and stands at the rig's (5,
            // 6) in the world.
            holder->get_transform()->SetParent(rig->get_transform(), false);
            shake = holder->AddComponent<Shake>();
        });
        Frame();
        return shake;
    }

    void StrikeWithDraw(int32_t seed)
    {
        Script([&] {
            // The seed is set right before the blow, in the same script call, so that the shake's
            // draw is the first of the sequence. A draw in between would make the seeds found in
            // SetUp meaningless.
            E::Random::set_seed(seed);
            m_Target->SendMessage(S(GameNames::kApplyDamage), Durnex::Box<int32_t>(1), E::SendMessageOptions::RequireReceiver);
        });
    }
    static E::Vector3 Local(const Ref<E::Component>& shake)
    {
        return ScriptValue([&] { return shake->get_transform()->get_localPosition(); });
    }

    // A shake that ran, a second strike 0.1 s later that the cooldown holds
    // back, one past the cooldown that shakes anew; and a skipped draw that
    // holds nothing back.
    template<class Shake>
    void CheckCooldownAndSkippedDraw()
    {
        Ref<Shake> shake = PlaceShake<Shake>();
        StrikeWithDraw(m_ShakeSeed);
        // lastShakeTime shows whether a strike was accepted: it moves to the current time for a
        // shake that starts and stays as it was otherwise.
        const float first = shake->lastShakeTime;
        EXPECT_NEAR(first, Now(), 1e-4);
        Run(0.1F);
        StrikeWithDraw(m_ShakeSeed);
        EXPECT_EQ(shake->lastShakeTime, first) << "inside the cooldown";
        // This strike comes 0.26 s after the first shake, and the one held back came after 0.1 s,
        // so the cooldown has to end between the two.
        Run(0.16F);
        StrikeWithDraw(m_ShakeSeed);
        EXPECT_NEAR(shake->lastShakeTime, Now(), 1e-4) << "past the cooldown";

        // A second lets the previous shake run out, so the zero position checked below belongs to
        // the skipped strike and not to a shake still moving.
        Run(1.0F);
        const float before = shake->lastShakeTime;
        StrikeWithDraw(m_SkipSeed);
        EXPECT_EQ(shake->lastShakeTime, before) << "a draw of 0 shakes nothing";
        EXPECT_EQ(Local(shake).x, 0.0F);
        // Only one frame passes before the next strike, far less than a cooldown. That strike
        // could not shake if the skipped one had counted as a shake.
        Frame();
        StrikeWithDraw(m_ShakeSeed);
        EXPECT_NEAR(shake->lastShakeTime, Now(), 1e-4) << "and arms no cooldown";
    }

    int32_t m_SkipSeed = 0;
    int32_t m_ShakeSeed = 0;
    Ref<HitPoints> m_Target;
};

TEST_F(ShakeTest, TheCameraShakeHoldsBackHitsInsideItsCooldownButNotAfterASkippedDraw)
{
    CheckCooldownAndSkippedDraw<CameraShake>();
}

TEST_F(ShakeTest, TheNoiseShakeHoldsBackHitsInsideItsCooldownButNotAfterASkippedDraw)
{
    CheckCooldownAndSkippedDraw<NoiseShake>();
}

TEST_F(ShakeTest, TheBigCameraShakeMovesAndEndsExactlyAtRest)
{
    Ref<CameraShake> shake = PlaceShake<CameraShake>();
    EXPECT_FLOAT_EQ(shake->interval, 0.025F) << "0.5 s over 20 points, fixed at wake-up";
    Ref<ShatterObject> target = AddComponentOnNew<ShatterObject>("Target");
    Script([&] { target->SendMessage(S("Shatter"), E::SendMessageOptions::RequireReceiver); });
    EXPECT_FLOAT_EQ(shake->shakeMagnitude, 0.4F);
    // The point count drops to 15, but the interval was fixed from the original 20. This shake
    // thus lasts 15 * 0.025 = 0.375 s, within the 20 frames of the loop.
    EXPECT_EQ(shake->pointCount, 15);
    float farthest = 0.0F;
    for (int i = 0; i < 20; ++i)
    {
        Frame();
        const E::Vector3 at = Local(shake);
        farthest = std::max(farthest, std::hypot(at.x, at.y));
        EXPECT_EQ(at.z, 0.0F);
        // The distance from rest stays within the magnitude, with a little room for float
        // rounding.
        EXPECT_LE(std::hypot(at.x, at.y), 0.4F + 1e-5F);
    }
    // A shake that never moved would pass the range checks in the loop, so some movement is asked
    // for separately.
    EXPECT_GT(farthest, 0.01F) << "it shook";
    Run(0.2F);
    const E::Vector3 rest = Local(shake);
    EXPECT_EQ(rest.x, 0.0F);
    EXPECT_EQ(rest.y, 0.0F);
    EXPECT_EQ(rest.z, 0.0F);
    Script([&] {
        const E::Vector3 world = shake->get_transform()->get_position();
        EXPECT_FLOAT_EQ(world.x, 5.0F);
        EXPECT_FLOAT_EQ(world.y, 6.0F);
    });
}

TEST_F(ShakeTest, TheNoiseShakeSnapsToThousandthsFadesAndRestsAfterABossDefeat)
{
    Ref<NoiseShake> shake = PlaceShake<NoiseShake>();
    Script([] { FakeMenuEvents::Get().RaiseBossDefeated(); });
    EXPECT_NEAR(shake->lastShakeTime, Now(), 1e-4);
    std::vector<E::Vector3> path;
    // 0.4 s of shake in frames of 0.02 s.
    for (int i = 0; i < 19; ++i)
    {
        Frame();
        path.push_back(Local(shake));
    }
    float farthest = 0.0F;
    for (const E::Vector3& at : path)
    {
        // The expected value is found by rounding to whole thousandths and dividing again. A value
        // already on the grid comes back as the same float, so exact comparison works.
        for (float c : {at.x, at.y})
            EXPECT_EQ(c, std::nearbyint(c * 1000.0F) / 1000.0F) << c << " is on the 1/1000 grid";
        // The limit of 0.3 holds for each axis by itself, unlike the camera shake's limit on the
        // distance.
        EXPECT_LE(std::abs(at.x), 0.3F + 1e-6F);
        farthest = std::max(farthest, std::hypot(at.x, at.y));
    }
    EXPECT_GT(farthest, 0.001F);
    EXPECT_LT(std::hypot(path.back().x, path.back().y), 0.04F) << "faded out over the second half";
    Run(0.1F);
    const E::Vector3 rest = Local(shake);
    EXPECT_EQ(rest.x, 0.0F);
    EXPECT_EQ(rest.y, 0.0F);
    // Disabled, it hears the menus no more.
    Script([&] { shake->set_enabled(false); });
    EXPECT_FALSE(FakeMenuEvents::Get().HasHandlers(MenuEvent::kBossDefeated));
}

TEST(NoiseShakeRounding, HalvesGoToTheEvenThousandth)
{
    struct Case
    {
        float in;
        float out;
    };
    // 0.0015 is 1.5 thousandths and goes up to 2, while 0.0025 is 2.5 and goes down to 2. For
    // -0.0004 a negative zero would pass as well, since it compares equal to 0.
    for (const Case& c : {Case{0.0005F, 0.0F}, Case{0.0015F, 0.002F}, Case{0.0025F, 0.002F}, Case{-0.0025F, -0.002F},
                          Case{0.0035F, 0.004F}, Case{0.1234F, 0.123F}, Case{-0.0004F, 0.0F}})
        EXPECT_EQ(NoiseShake::RoundToThousandth(c.in), c.out) << c.in;
}

TEST(SimplexNoise, IsOneHalfAtTheOriginAndStaysInItsRangeContinuously)
{
    EXPECT_EQ(SimplexNoise::Noise(0.0, 0.0, 0.0), 0.5F);
    const int32_t* perm = SimplexNoise::Permutation();
    // Counts how often each value occurs. All 256 counts being 1 means that no value is repeated
    // or left out.
    std::vector<int32_t> seen(256, 0);
    for (int32_t i = 0; i < 256; ++i)
    {
        ASSERT_GE(perm[i], 0);
        ASSERT_LT(perm[i], 256);
        ++seen[static_cast<size_t>(perm[i])];
        // The table holds its 256 values twice in a row, so indices up to 511 can be read without
        // wrapping them first.
        EXPECT_EQ(perm[i + 256], perm[i]);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256) << "a permutation of 0..255";

    float low = 1.0F, high = 0.0F;
    for (int i = 0; i < 20000; ++i)
    {
        // The samples run along a slanted line: x from -300 to about 442, y from 17 down to about
        // -209 and z from 0 to about 114. Negative and positive cells are both crossed, at
        // changing places within them.
        const double x = -300.0 + i * 0.0371, y = 17.0 - i * 0.0113, z = i * 0.0057;
        const float value = SimplexNoise::Noise(x, y, z);
        ASSERT_GE(value, 0.0F) << x << "," << y << "," << z;
        ASSERT_LE(value, 1.0F);
        low = std::min(low, value);
        high = std::max(high, value);
        // Continuous: a step of 1e-4 moves it by little.
        EXPECT_LT(std::abs(SimplexNoise::Noise(x + 1e-4, y, z) - value), 0.01F);
    }
    EXPECT_LT(low, 0.25F) << "it spreads over its range";
    EXPECT_GT(high, 0.75F);
    EXPECT_NE(SimplexNoise::Noise(0.3, 0.0, 0.0), SimplexNoise::Noise(0.0, 0.3, 0.0)) << "the axes differ";
    // Whole cells repeat every 256.
    EXPECT_FLOAT_EQ(SimplexNoise::Noise(3.2, 1.7, 0.4), SimplexNoise::Noise(3.2 + 256.0, 1.7 + 256.0, 0.4 + 256.0));
}

TEST(SimplexNoise, FastFloorRoundsTowardMinusInfinity)
{
    struct Case
    {
        double in;
        int32_t out;
    };
    // A plain cast cuts toward zero and would give 0 for -0.5. Always subtracting 1 from negative
    // input would be wrong too, since -1.0 has to stay -1.
    for (const Case& c : {Case{0.0, 0}, Case{2.7, 2}, Case{-0.5, -1}, Case{-1.0, -1}, Case{-2.0001, -3}, Case{5.0, 5}})
        EXPECT_EQ(SimplexNoise::FastFloor(c.in), c.out) << c.in;
}

// The scene fixture is needed because unknown kinds raise script exceptions, which Raised catches.
class EasingTest : public GameSceneFixture
{
};

TEST_F(EasingTest, EveryKindGivesItsCurveAndAnUnknownKindIsNotImplemented)
{
    struct Row
    {
        int32_t kind;
        float in[2], out[2], inOut[2]; // at t = 0.25 and 0.75
    };
    // Kind 0 is a step, 1 is linear and 2 follows a sine. Kinds 3 to 6 are the powers 2 to 5: for
    // kind 3 at t = 0.25, in is 0.25^2 = 0.0625, out is 1 - 0.75^2 = 0.4375 and in-out is 0.5 *
    // 0.5^2 = 0.125.
    const Row rows[] = {
        {0, {0.0F, 1.0F}, {0.0F, 1.0F}, {0.0F, 1.0F}},
        {1, {0.25F, 0.75F}, {0.25F, 0.75F}, {0.25F, 0.75F}},
        {2, {0.0761205F, 0.6173166F}, {0.3826834F, 0.9238795F}, {0.1464466F, 0.8535534F}},
        {3, {0.0625F, 0.5625F}, {0.4375F, 0.9375F}, {0.125F, 0.875F}},
        {4, {0.015625F, 0.421875F}, {0.578125F, 0.984375F}, {0.0625F, 0.9375F}},
        {5, {0.00390625F, 0.31640625F}, {0.68359375F, 0.99609375F}, {0.03125F, 0.96875F}},
        {6, {0.0009765625F, 0.2373046875F}, {0.7626953125F, 0.9990234375F}, {0.015625F, 0.984375F}},
    };
    for (const Row& row : rows)
    {
        for (int k = 0; k < 2; ++k)
        {
            const double t = k == 0 ? 0.25 : 0.75;
            EXPECT_NEAR(Easing::EaseIn(row.kind, t), row.in[k], 1e-6F) << "in, kind " << row.kind << " t " << t;
            EXPECT_NEAR(Easing::EaseOut(row.kind, t), row.out[k], 1e-6F) << "out, kind " << row.kind << " t " << t;
            EXPECT_NEAR(Easing::EaseInOut(row.kind, t), row.inOut[k], 1e-6F) << "in-out, kind " << row.kind << " t " << t;
        }
    }
    // The first kind shapes the first half and the second kind the other half. At 0.25 that is 0.5
    // * 0.5^2 = 0.125, and at 0.75 it is 0.5 + 0.5 * (1 - 0.5^5) = 0.984375.
    EXPECT_FLOAT_EQ(Easing::EaseInOutSplit(3, 6, 0.25), 0.125F);
    EXPECT_FLOAT_EQ(Easing::EaseInOutSplit(3, 6, 0.75), 0.984375F);
    // The last argument blends away from linear: 1 is the full ease-in, 0 is linear and negative
    // values lean toward ease-out. With -0.5, the result lies halfway between 0.5 and the
    // ease-out's 0.75, at 0.625.
    EXPECT_FLOAT_EQ(Easing::Ease(3, 0.5, 1.0), 0.25F);
    EXPECT_FLOAT_EQ(Easing::Ease(3, 0.5, -0.5), 0.625F);
    EXPECT_FLOAT_EQ(Easing::Ease(3, 0.5, 0.0), 0.5F);
    // The first argument here is the exponent itself, not a kind: 1 - 0.5^7 = 0.9921875.
    EXPECT_FLOAT_EQ(Easing::EaseOutPower(7, 0.5), 0.9921875F);
    EXPECT_FLOAT_EQ(Easing::EaseOutPower(6, 0.5), 0.984375F);
    EXPECT_FLOAT_EQ(Easing::EaseInOutPower(6, 0.75), 0.9921875F);
    // A factor above 1 runs past the end value: 2 + (4 - 2) * 1.5 = 5.
    EXPECT_FLOAT_EQ(Easing::LerpUnclamped(2.0F, 4.0F, 1.5F), 5.0F);

    // 7 and -1 lie just outside the known kinds 0 to 6, one on either side.
    for (int32_t kind : {7, -1})
    {
        System::Exception* raised = Raised([&] { Easing::EaseIn(kind, 0.5); });
        ASSERT_NE(raised, nullptr) << kind;
        EXPECT_STREQ(Durnex::ClassName(Durnex::ObjectClass(raised)), "NotImplementedException");
        EXPECT_STREQ(Durnex::ClassNamespace(Durnex::ObjectClass(raised)), "System");
        EXPECT_NE(Raised([&] { Easing::EaseOut(kind, 0.5); }), nullptr);
        EXPECT_NE(Raised([&] { Easing::EaseInOut(kind, 0.5); }), nullptr);
    }
}
} // namespace
} // namespace GameTest::ShakeNoiseTests
