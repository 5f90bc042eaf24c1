// Parallax layers behind the real camera rig on a 640 x 480 screen: the
// scroll with a fraction of the camera's velocity, the endless wrap of the
// two tiles (and the copy made for a single one), and the two bounds sets
// switched by a teleport arrival through the level bounds.
#include "Game/Core/CameraFollow.h"
#include "Game/Tests/LevelObjectBench.h"
#include "Game/View/ParallaxLayer.h"
#include "Game/World/Level/TapTeleporter.h"
#include "Runtime/Graphics/Sprite.h"
#include "ScriptAPI/PhysicsClasses.h"

namespace GameTest::ParallaxLayerTests
{
namespace
{
class ParallaxLayerTest : public LevelObjectTest
{
protected:
    // The hero, then the camera rig that reaches it in one frame; the
    // layers made later run their late step after the camera's.
    void SetUp() override
    {
        LevelObjectTest::SetUp();
        if (HasFatalFailure())
            return;
        MakeBoundsLayout(E::Vector3{-1000, -100, 0}, E::Vector3{1000, 100, 0}, E::Vector3{-1000, -100, 0},
                         E::Vector3{1000, 100, 0});
        Script([&] { LevelBounds::get_instance(); });
        m_Hero = MakeHero(E::Vector3{0, 0, 0});
        m_Rig = MakeObject("CameraRig", E::Vector3{0, 0, -10}, false);
        AddCamera(m_Rig, 5.0F);
        Script([&] {
            Ref<CameraFollow> follow = m_Rig->AddComponent<CameraFollow>();
            follow->smoothingX = 50.0F;
            follow->smoothingY = 50.0F;
        });
        Activate(m_Rig);
        Frame();
    }

    struct LayerSetup
    {
        E::Vector3 at{0, 0, 5};
        int32_t boundsSet = 0;
        float factor = 0.0F;
        bool wrap = true;
        float tileWidth = 10.0F;
        bool secondTile = true;
    };
    Ref<ParallaxLayer> MakeLayer(const char* name, const LayerSetup& setup)
    {
        Ref<E::GameObject> holder = MakeObject(name, setup.at, false);
        Ref<ParallaxLayer> layer;
        Script([&] {
            auto tile = [&](const char* tileName, float x) {
                Ref<E::GameObject> child = Durnex::New<E::GameObject>(S(tileName));
                child->get_transform()->SetParent(holder->get_transform(), false);
                child->get_transform()->set_localPosition(E::Vector3{x, 0, 0});
            };
            tile(GameNames::kParallaxTileA, 0.0F);
            if (setup.secondTile)
                tile(GameNames::kParallaxTileB, setup.tileWidth);
            layer = holder->AddComponent<ParallaxLayer>();
            layer->boundsSet = setup.boundsSet;
            layer->parallaxFactor = setup.factor;
            layer->wrapTiles = setup.wrap;
            layer->tileWidth = setup.tileWidth;
        });
        Activate(holder);
        Frame();
        return layer;
    }
    static float TileLocalX(const Ref<ParallaxLayer>& layer, int32_t index)
    {
        return ScriptValue([&] { return (*layer->tiles)[index]->get_localPosition().x; });
    }
    static E::Vector3 LayerAt(const Ref<ParallaxLayer>& layer)
    {
        return ScriptValue([&] { return layer->get_transform()->get_position(); });
    }
    void HeroTo(float x, float y = 0.0F)
    {
        Place(m_Hero, E::Vector3{x, y, 0});
        Frame();
    }

    Ref<E::GameObject> m_Hero;
    Ref<E::GameObject> m_Rig;
};

TEST_F(ParallaxLayerTest, ALayerMovesWithItsFractionOfTheCameraVelocity)
{
    Ref<ParallaxLayer> far = MakeLayer("Far", {.factor = 0.5F, .wrap = false});
    EXPECT_TRUE(far->get_Active()) << "set 0 starts active";
    HeroTo(7.0F);
    ASSERT_FLOAT_EQ(Position(m_Rig).x, 7.0F);
    // 7 units in one 0.02 s frame is 350 per second; half of it for 0.02 s.
    EXPECT_NEAR(LayerAt(far).x, 3.5F, 1e-3F);
    EXPECT_FLOAT_EQ(LayerAt(far).z, 5.0F);
    Frame();
    EXPECT_NEAR(LayerAt(far).x, 3.5F, 1e-3F) << "a camera at rest moves nothing";
}

TEST_F(ParallaxLayerTest, ATileJumpsTwoWidthsWhenTheCameraIsOneAndAHalfWidthsPastIt)
{
    Ref<ParallaxLayer> near = MakeLayer("Near", {});
    HeroTo(10.0F);
    EXPECT_FLOAT_EQ(TileLocalX(near, 0), 0.0F) << "exactly one width away: no jump";
    HeroTo(15.0F);
    Frame();
    EXPECT_FLOAT_EQ(TileLocalX(near, 0), 20.0F) << "1.5 widths to its right: two widths on";
    EXPECT_FLOAT_EQ(TileLocalX(near, 1), 10.0F) << "half a width: the other stays";

    // Far to the left: each late step moves a tile two widths back while
    // the camera is more than a width left of it.
    HeroTo(-15.0F);
    EXPECT_FLOAT_EQ(TileLocalX(near, 0), 0.0F);
    EXPECT_FLOAT_EQ(TileLocalX(near, 1), -10.0F);
    Frame();
    EXPECT_FLOAT_EQ(TileLocalX(near, 0), -20.0F);
    EXPECT_FLOAT_EQ(TileLocalX(near, 1), -10.0F);
}

TEST_F(ParallaxLayerTest, ASingleWrappedTileGetsACopyOneWidthToItsLeft)
{
    Ref<ParallaxLayer> single = MakeLayer("Single", {.at = {2, 1, 5}, .secondTile = false});
    Script([&] {
        Ref<E::Transform> copy = (*single->tiles)[1];
        ASSERT_TRUE(static_cast<bool>(copy));
        EXPECT_NE(copy.Get(), (*single->tiles)[0].Get());
        EXPECT_EQ(copy->get_parentTransform().Get(), single->get_transform().Get());
        const E::Vector3 at = copy->get_position();
        EXPECT_FLOAT_EQ(at.x, -8.0F);
        EXPECT_FLOAT_EQ(at.y, 1.0F);
        EXPECT_EQ(single->get_transform()->get_childCount(), 2);
    });
    // Without wrapping no copy is made.
    Ref<ParallaxLayer> plain = MakeLayer("Plain", {.wrap = false, .secondTile = false});
    Script([&] {
        EXPECT_FALSE(static_cast<bool>((*plain->tiles)[1]));
        EXPECT_EQ(plain->get_transform()->get_childCount(), 1);
    });
}

TEST_F(ParallaxLayerTest, ASetOneLayerTakesItsSceneOffsetOnFirstActivationAndReturnsToItLater)
{
    Ref<ParallaxLayer> first = MakeLayer("FirstArea", {.at = {0, 2, 5}, .factor = 1.0F, .wrap = false});
    Ref<ParallaxLayer> second = MakeLayer("SecondArea", {.at = {100, 3, 5}, .boundsSet = 1, .factor = 1.0F, .wrap = false});
    EXPECT_FALSE(second->get_Active());
    HeroTo(20.0F);
    EXPECT_FLOAT_EQ(LayerAt(second).x, 100.0F) << "an inactive layer does not scroll";
    EXPECT_NEAR(LayerAt(first).x, 20.0F, 1e-3F);

    // The hero arrives in the second area through a teleporter.
    Place(m_Hero, E::Vector3{60, 0, 0});
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    ASSERT_EQ(LevelBounds::get_instance()->get_ActiveSet(), 1);
    EXPECT_TRUE(second->get_Active());
    EXPECT_FALSE(first->get_Active());
    EXPECT_FLOAT_EQ(LayerAt(second).x, 100.0F) << "its offset is where the scene put it";
    EXPECT_FLOAT_EQ(LayerAt(second).y, 3.0F);
    EXPECT_FLOAT_EQ(second->offset.x, 40.0F);
    const E::Vector3 firstLeftAt = LayerAt(first);

    // Back in the first area at another place: the first layer returns to
    // its own offset from the hero, the second stays where it was.
    Place(m_Hero, E::Vector3{-30, 1, 0});
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_TRUE(first->get_Active());
    EXPECT_FALSE(second->get_Active());
    EXPECT_NEAR(LayerAt(first).x, -30.0F, 1e-3F);
    EXPECT_NEAR(LayerAt(first).y, 3.0F, 1e-3F) << "2 above the hero, as at the start";
    EXPECT_NE(LayerAt(first).x, firstLeftAt.x);
    const E::Vector3 secondLeftAt = LayerAt(second);
    EXPECT_FLOAT_EQ(secondLeftAt.x, 100.0F);

    // The second area again, later: the same offset from the hero.
    Place(m_Hero, E::Vector3{80, 0, 0});
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_FLOAT_EQ(LayerAt(second).x, 120.0F);
    EXPECT_FLOAT_EQ(LayerAt(second).y, 3.0F);
    EXPECT_FLOAT_EQ(LayerAt(second).z, 5.0F);
}

TEST_F(ParallaxLayerTest, AnAlignedLayerStartsAtItsFractionOfTheWayToTheCameraAboveTheHerosFeet)
{
    // A sprite 4 units high drawn at twice its height: h = 8; the hero's box is 2 high.
    ::Sprite* sprite = static_cast<::Sprite*>(CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    sprite->SetRect(Rectf(0, 0, 300, 400));
    sprite->SetPixelsToUnits(100.0F);
    Script([&] { m_Hero->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1, 2}); });
    Ref<E::GameObject> holder = MakeObject("Hills", E::Vector3{10, 1, 5}, false);
    Ref<ParallaxLayer> layer;
    Script([&] {
        Ref<E::GameObject> tile = Durnex::New<E::GameObject>(S(GameNames::kParallaxTileA));
        tile->get_transform()->SetParent(holder->get_transform(), false);
        tile->get_transform()->set_localScale(E::Vector3{1, 2, 1});
        tile->AddComponent<E::SpriteRenderer>()->set_displayedSprite(Twin<E::Sprite>(sprite));
        layer = holder->AddComponent<ParallaxLayer>();
        layer->parallaxFactor = 0.5F;
        layer->alignToPlayer = true;
    });
    Activate(holder);
    Frame();
    // x: 10 + 0.5 (0 - 10); y: 1 + 0.5 ((8 / 2 - 2 / 2) + (0 - 1)).
    const E::Vector3 at = LayerAt(layer);
    EXPECT_FLOAT_EQ(at.x, 5.0F);
    EXPECT_FLOAT_EQ(at.y, 2.0F);
    EXPECT_FLOAT_EQ(at.z, 5.0F);
    EXPECT_FLOAT_EQ(layer->offset.x, 5.0F) << "the set-0 offset is taken after the alignment";
    EXPECT_FLOAT_EQ(layer->offset.y, 2.0F);
    DestroyScene();
    DestroyObjectImmediate(sprite);
}

// The bounds switching after another script destroyed the hero: the layer
// stays where it is, active, with nothing raised.
TEST_F(ParallaxLayerTest, ABoundsSwitchAfterTheHeroIsDestroyedLeavesTheLayerInPlace)
{
    Ref<ParallaxLayer> layer = MakeLayer("Far", {.at = {3, 2, 5}, .factor = 1.0F, .wrap = false});
    const E::Vector3 at = LayerAt(layer);
    Script([&] { E::Object::Destroy(m_Hero); });
    Frame();
    EXPECT_EQ(Raised([&] { layer->OnBoundsChanged(); }), nullptr);
    EXPECT_TRUE(layer->get_Active());
    EXPECT_FLOAT_EQ(LayerAt(layer).x, at.x);
    EXPECT_FLOAT_EQ(LayerAt(layer).y, at.y);
}

TEST_F(ParallaxLayerTest, ALayerOfAnotherSetNumberIgnoresTheSwitch)
{
    Ref<ParallaxLayer> odd = MakeLayer("Odd", {.at = {5, 0, 5}, .boundsSet = 2, .wrap = false});
    Place(m_Hero, E::Vector3{60, 0, 0});
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_FALSE(odd->get_Active());
    EXPECT_FLOAT_EQ(LayerAt(odd).x, 5.0F);
}
} // namespace
} // namespace GameTest::ParallaxLayerTests
