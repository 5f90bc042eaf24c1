// The level camera's rig on a 640 x 480 screen: following with dead zones
// and smoothing, the clamp to the active level bounds, the pixel grid, the
// death and teleport events; the orthographic sizes from the screen; the
// teleport overlay. The screen anchors are tested with the menus' bench.
#include "Game/Core/CameraFollow.h"
#include "Game/Core/CameraSizer.h"
#include "Game/Core/TransitionFader.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include "Game/Tests/LevelObjectBench.h"
#include "Game/World/Level/TapTeleporter.h"

namespace GameTest::CameraRigTests
{
namespace
{
class CameraFollowTest : public LevelObjectTest
{
protected:
    // Bounds from (minX, minY) to (maxX, maxY); a size-5 camera shows
    // 6.667 units either side of its x on this screen and 5 above and below.
    void Build(float minX, float maxX, float heroX, float deadZone, float smoothing, int32_t pixelsPerUnit = 1000)
    {
        MakeBoundsLayout(E::Vector3{minX, -100, 0}, E::Vector3{maxX, 100, 0}, E::Vector3{-500, -500, 0},
                         E::Vector3{500, 500, 0});
        Script([&] { LevelBounds::get_instance(); });
        m_Hero = MakeHero(E::Vector3{heroX, 0, 0});
        m_Rig = MakeObject("CameraRig", E::Vector3{0, 0, -10}, false);
        AddCamera(m_Rig, 5.0F);
        Script([&] {
            m_Follow = m_Rig->AddComponent<CameraFollow>();
            m_Follow->deadZoneX = deadZone;
            m_Follow->deadZoneY = deadZone;
            m_Follow->smoothingX = smoothing;
            m_Follow->smoothingY = smoothing;
            m_Follow->pixelsPerUnit = pixelsPerUnit;
        });
        Activate(m_Rig);
        Frame();
    }
    float RigX() { return Position(m_Rig).x; }

    Ref<E::GameObject> m_Hero;
    Ref<E::GameObject> m_Rig;
    Ref<CameraFollow> m_Follow;
};

TEST_F(CameraFollowTest, StartCentresOnTheHeroAndTheDeadZoneHoldsUpToItsEdge)
{
    Build(-1000, 1000, 3.0F, 2.0F, 5.0F);
    EXPECT_FLOAT_EQ(RigX(), 3.0F);
    EXPECT_FLOAT_EQ(Position(m_Rig).z, -10.0F) << "the rig keeps its depth";
    EXPECT_TRUE(m_Follow->get_Following());

    // Exactly the dead zone away: the camera stays.
    Place(m_Hero, E::Vector3{5.0F, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(RigX(), 3.0F);
    EXPECT_FLOAT_EQ(m_Follow->get_Velocity().x, 0.0F);
    // A hair further: one smoothing step of 5 x 0.02 of the gap, on the grid.
    Place(m_Hero, E::Vector3{5.5F, 0, 0});
    Frame();
    EXPECT_NEAR(RigX(), 3.25F, 1e-4F);
    EXPECT_NEAR(m_Follow->get_Velocity().x, 0.25F / 0.02F, 1e-2F);
    EXPECT_FLOAT_EQ(Position(m_Rig).y, 0.0F) << "y is inside its dead zone";
}

TEST_F(CameraFollowTest, ASmoothingStepOfOneOrMoreReachesTheHeroInOneFrame)
{
    Build(-1000, 1000, 0.0F, 0.0F, 50.0F);
    Place(m_Hero, E::Vector3{7.0F, 3.0F, 0});
    Frame();
    EXPECT_FLOAT_EQ(RigX(), 7.0F);
    EXPECT_FLOAT_EQ(Position(m_Rig).y, 3.0F);
    Frame();
    EXPECT_FLOAT_EQ(m_Follow->get_Velocity().x, 0.0F) << "at rest the velocity is zero";
}

TEST_F(CameraFollowTest, TheViewStaysInsideTheBoundsAndNarrowBoundsRestOnOneOfThem)
{
    // Wide enough: the right bound holds the camera at max.x - half width.
    Build(-20.0F, 20.0F, 0.0F, 0.0F, 50.0F);
    Place(m_Hero, E::Vector3{100.0F, 0, 0});
    Frame();
    EXPECT_NEAR(RigX(), 20.0F - 5.0F * 640.0F / 480.0F, 1e-3F);
    Frame();
    EXPECT_FLOAT_EQ(m_Follow->get_Velocity().x, 0.0F);
}

TEST_F(CameraFollowTest, BoundsNarrowerThanTheViewGiveTheLowerBoundOnlyBelowIt)
{
    // Lower 0 + 6.667, upper 4 - 6.667.
    Build(0.0F, 4.0F, 0.0F, 0.0F, 50.0F);
    EXPECT_NEAR(RigX(), 6.667F, 1e-3F) << "below the lower bound";
    Place(m_Hero, E::Vector3{10.0F, 0, 0});
    Frame();
    EXPECT_NEAR(RigX(), -2.667F, 1e-3F) << "any other value rests on the upper bound";
}

// A screen of no height gives no view width: the camera keeps to a number
// and takes up the bounds again once the screen has its size back.
TEST_F(CameraFollowTest, AScreenOfNoHeightLeavesTheCameraOnANumber)
{
    Build(-20.0F, 20.0F, 0.0F, 0.0F, 50.0F);
    UseScreen(640, 0);
    Place(m_Hero, E::Vector3{3.0F, 0, 0});
    Frame();
    EXPECT_TRUE(std::isfinite(RigX()));
    EXPECT_TRUE(std::isfinite(m_Follow->get_Velocity().x));
    UseScreen(640, 480);
    Place(m_Hero, E::Vector3{100.0F, 0, 0});
    Frame();
    EXPECT_NEAR(RigX(), 20.0F - 5.0F * 640.0F / 480.0F, 1e-3F);
}

TEST_F(CameraFollowTest, ThePositionSnapsToTheGridWithHalvesToEven)
{
    // Two grid steps per unit: x 0.25 is 0.5 steps and goes to 0, x 0.75 is
    // 1.5 steps and goes to 2 steps (1.0).
    Build(-1000, 1000, 0.0F, 0.0F, 50.0F, 2);
    Place(m_Hero, E::Vector3{0.25F, 0.75F, 0});
    Frame();
    EXPECT_FLOAT_EQ(RigX(), 0.0F);
    EXPECT_FLOAT_EQ(Position(m_Rig).y, 1.0F);

    const struct
    {
        float value;
        float rounded;
    } cases[] = {{0.5F, 0.0F}, {1.5F, 2.0F}, {2.5F, 2.0F}, {3.5F, 4.0F}, {-2.5F, -2.0F}, {2.4F, 2.0F}, {-0.6F, -1.0F}};
    for (const auto& entry : cases)
        EXPECT_EQ(CameraFollow::RoundHalfEven(entry.value), entry.rounded) << entry.value;
    // At the game's grid of 1000: 0.0015 x 1000 is 1.5 steps.
    EXPECT_NEAR(CameraFollow::RoundHalfEven(1.5F) / 1000.0F, 0.002F, 1e-7F);
}

TEST_F(CameraFollowTest, DeathStopsTheFollowingButNotTheClampAndATeleportArrivalRecentres)
{
    Build(-1000, 1000, 0.0F, 0.0F, 50.0F);
    Script([&] { LevelSession::PlayerDied.Raise(); });
    EXPECT_FALSE(m_Follow->get_Following());
    Place(m_Hero, E::Vector3{30.0F, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(RigX(), 0.0F) << "no longer following";

    // The clamp still runs: a bounds switch moves the view in.
    Script([&] { LevelBounds::get_instance()->get_Min()->set_position(E::Vector3{10.0F, -100, 0}); });
    Frame();
    EXPECT_NEAR(RigX(), 10.0F + 6.667F, 1e-3F);

    // A teleport start leaves it; the arrival re-centres on the hero.
    Place(m_Hero, E::Vector3{40.0F, 2.0F, 0});
    Script([&] { TapTeleporter::Teleported.Raise(false); });
    EXPECT_NEAR(RigX(), 16.667F, 1e-3F);
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_FLOAT_EQ(RigX(), 40.0F);
    EXPECT_FLOAT_EQ(Position(m_Rig).y, 2.0F);
    EXPECT_FLOAT_EQ(Position(m_Rig).z, -10.0F);
    EXPECT_FALSE(m_Follow->get_Following());
}

// ---- Sizes -----------------------------------------------------------------------------------------
class CameraSizeTest : public LevelObjectTest
{
protected:
    float SizeAfterStart(int width, int height, bool fitter, float authored = 5.0F)
    {
        UseScreen(width, height);
        Ref<E::GameObject> rig = MakeObject("Sized", E::Vector3{0, 0, -10}, false);
        Ref<E::Camera> camera = AddCamera(rig, authored);
        Script([&] {
            if (fitter)
                rig->AddComponent<AspectFitter>();
            else
                rig->AddComponent<CameraSizer>();
        });
        Activate(rig);
        Frame();
        const float size = ScriptValue([&] { return camera->get_orthographicSize(); });
        DestroyScene();
        return size;
    }
};

TEST_F(CameraSizeTest, TheSizerGivesFiveFromAspectOneAndAHalfAndSixAtFourByThree)
{
    EXPECT_NEAR(SizeAfterStart(1136, 640, false), 5.0F, 1e-4F);
    EXPECT_NEAR(SizeAfterStart(2048, 1536, false), 6.0F, 1e-4F);
    EXPECT_NEAR(SizeAfterStart(1024, 768, false), 6.0F, 1e-4F);
    EXPECT_NEAR(SizeAfterStart(960, 640, false), 5.0F, 1e-4F);
    EXPECT_NEAR(SizeAfterStart(2436, 1125, false), 5.0F, 1e-4F);
}

TEST_F(CameraSizeTest, TheFitterKeepsTheWidthOfTheReferenceScreen)
{
    EXPECT_NEAR(SizeAfterStart(1136, 640, true, 5.0F), 5.0F * 1.775F / (1136.0F / 640.0F), 1e-4F);
    EXPECT_NEAR(SizeAfterStart(1024, 768, true, 5.0F), 5.0F * 1.775F / (1024.0F / 768.0F), 1e-4F);
}

// ---- Teleport overlay -------------------------------------------------------------------------------
class TransitionFaderTest : public LevelObjectTest
{
protected:
    void Build()
    {
        Ref<E::GameObject> prefab = MakeObject("OverlayPrefab", E::Vector3{0, 0, 0}, false);
        Script([&] { prefab->AddComponent<E::SpriteRenderer>(); });
        Ref<E::GameObject> teleporterHolder = MakeObject("Teleporter", E::Vector3{50, 0, 0}, false);
        Script([&] {
            Ref<TapTeleporter> teleporter = teleporterHolder->AddComponent<TapTeleporter>();
            teleporter->moveDelay = 0.2F;
            teleporter->prompt = teleporterHolder->AddComponent<E::SpriteRenderer>();
        });
        m_Hero = MakeHero(E::Vector3{0, 0, 0});
        Activate(teleporterHolder);
        m_Rig = MakeObject("Rig", E::Vector3{5, 0, -10}, false);
        Script([&] { m_Fader = m_Rig->AddComponent<TransitionFader>(); m_Fader->overlayPrefab = prefab; });
        Activate(m_Rig);
        Frame();
    }
    float Alpha() { return ScriptValue([&] { return m_Fader->overlay->get_color().a; }); }
    bool Shown() { return ScriptValue([&] { return m_Fader->overlay->get_ownerGameObject()->get_activeSelf(); }); }

    Ref<E::GameObject> m_Rig;
    Ref<E::GameObject> m_Hero;
    Ref<TransitionFader> m_Fader;
};

TEST_F(TransitionFaderTest, ATeleportStartFadesTheOverlayInAndOutOverTheMoveDelay)
{
    Build();
    ASSERT_TRUE(m_Fader->overlay);
    EXPECT_FLOAT_EQ(m_Fader->fadeDuration, 0.2F);
    EXPECT_FALSE(Shown());
    EXPECT_FLOAT_EQ(Alpha(), 0.0F);
    EXPECT_FLOAT_EQ(ScriptValue([&] { return m_Fader->overlay->get_transform()->get_localPosition().z; }), 2.0F);

    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_FALSE(Shown()) << "an arrival does nothing";
    Script([&] { TapTeleporter::Teleported.Raise(false); });
    EXPECT_TRUE(Shown());
    // In over 0.2 s to exactly 1, out over 0.2 s to exactly 0, then hidden.
    std::vector<float> alphas;
    int framesShown = 0;
    for (int frame = 0; frame < 40 && Shown(); ++frame, ++framesShown)
    {
        alphas.push_back(Alpha());
        Frame();
    }
    ASSERT_FALSE(alphas.empty());
    const auto peak = std::max_element(alphas.begin(), alphas.end());
    EXPECT_FLOAT_EQ(*peak, 1.0F) << "the fade in ends on its target";
    EXPECT_TRUE(std::is_sorted(alphas.begin(), peak + 1)) << "rising to the peak";
    EXPECT_TRUE(std::is_sorted(peak, alphas.end(), std::greater<float>())) << "falling after it";
    EXPECT_NEAR(framesShown * 0.02F, 0.4F, 0.07F);
    EXPECT_FLOAT_EQ(Alpha(), 0.0F);
    EXPECT_FALSE(Shown());
}

TEST_F(TransitionFaderTest, ARestartedSequenceStartsFromTheCurrentAlphaAndStillEndsHidden)
{
    Build();
    Script([&] { TapTeleporter::Teleported.Raise(false); });
    Run(0.3F); // fading out
    const float midway = Alpha();
    ASSERT_TRUE(Shown());
    EXPECT_GT(midway, 0.0F);
    EXPECT_LT(midway, 1.0F);
    Script([&] { TapTeleporter::Teleported.Raise(false); });
    Frame();
    EXPECT_GE(Alpha(), midway) << "the new sequence fades in from where it was";
    Run(1.0F);
    EXPECT_FLOAT_EQ(Alpha(), 0.0F);
    EXPECT_FALSE(Shown());
}

} // namespace
} // namespace GameTest::CameraRigTests
