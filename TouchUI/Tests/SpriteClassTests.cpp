// The concrete sprite classes on the batch manager: pixel sprites and the
// size fitting of the sprite root.
#include <gtest/gtest.h>
#include "TouchUI/KitAliases.h"
#include "TouchUI/Sprites/PixelSprite.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/TestSupport/RecordingSpriteEngine.h"

namespace
{
using namespace kit_test;
using OrvelEngine::Rect;
using OrvelEngine::Vector2;

class SpriteClassTest : public ::testing::Test
{
protected:
    RecordingSpriteEngine engine;
    RecordingCamera camera;
    SpriteBatchManager manager;

    void SetUp() override
    {
        engine.MarkLive(&camera);
        engine.mainCamera = &camera;
        engine.MarkLive(&manager);
        engine.AddSkinnedRenderer(manager, engine.NewMaterial(engine.NewTexture(64, 64)));
        manager.SetUp();
    }
    void TearDown() override { manager.Finalize(); }

    PixelSprite* Pixel(Vector2 origin, Vector2 extent)
    {
        PixelSprite* sprite = engine.NewSprite<PixelSprite>("Pixel");
        sprite->batched = true;
        sprite->manager = &manager;
        sprite->width = 2;
        sprite->height = 2;
        sprite->originPixel = origin;
        sprite->pixelExtent = extent;
        sprite->Awake();
        sprite->Start();
        return sprite;
    }
};

void ExpectRect(Rect actual, Rect expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6F);
    EXPECT_NEAR(actual.y, expected.y, 1e-6F);
    EXPECT_NEAR(actual.width, expected.width, 1e-6F);
    EXPECT_NEAR(actual.height, expected.height, 1e-6F);
}

TEST_F(SpriteClassTest, APixelSpriteCoversItsPixelRectangle)
{
    PixelSprite* sprite = Pixel({0, 63}, {64, 64});
    ExpectRect(sprite->GetUVs(), Rect{0, 0, 1, 1});
    ExpectRect(sprite->frameData.uvs, Rect{0, 0, 1, 1});
    EXPECT_EQ(sprite->GetPixelSize(), (Vector2{64, 64}));
    // The UVs reached the manager's shared array: top right is (1, 1).
    auto* slot = dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(sprite->spriteQuad->get_uvs()[3], (Vector2{1, 1}));

    // A new extent keeps the origin; a new origin moves the rectangle.
    sprite->SetPixelExtent(32, 16);
    ExpectRect(sprite->GetUVs(), Rect{0, 0, 0.5F, 0.25F});
    sprite->SetOriginPixel(16, 31);
    ExpectRect(sprite->GetUVs(), Rect{0.25F, 0.5F, 0.5F, 0.25F});

    // A copy takes the pixel rectangle and recomputes its UVs.
    PixelSprite* copy = Pixel({0, 0}, {1, 1});
    copy->Copy(sprite);
    EXPECT_EQ(copy->originPixel, (Vector2{16, 31}));
    ExpectRect(copy->GetUVs(), Rect{0.25F, 0.5F, 0.5F, 0.25F});
}

TEST_F(SpriteClassTest, SettingThePixelExtentDoesNotApplyTheInsetAgain)
{
    PixelSprite* sprite = Pixel({0, 63}, {64, 64});
    sprite->SetEdgeInset(Vector2{2, 2});
    const Rect inset = sprite->GetUVs();
    EXPECT_GT(inset.x, 0.0F);
    sprite->SetPixelExtent(32, 32);
    EXPECT_EQ(sprite->GetUVs().x, inset.x);
    EXPECT_EQ(sprite->GetUVs().width, 0.5F);
}

TEST_F(SpriteClassTest, TheEditTimeMirrorRecomputesChangedPixelsAndSleepsWhilePlaying)
{
    PixelSprite* sprite = Pixel({0, 63}, {64, 64});
    // Playing: the mirror returns at once.
    sprite->originPixel = Vector2{32, 63};
    sprite->CaptureSnapshot();
    EXPECT_EQ(sprite->editSnapshot, nullptr);
    ExpectRect(sprite->GetUVs(), Rect{0, 0, 1, 1});

    engine.playing = false;
    sprite->CaptureSnapshot();
    ASSERT_NE(sprite->editSnapshot, nullptr);
    sprite->pixelExtent = Vector2{16, 16};
    sprite->CaptureSnapshot();
    ExpectRect(sprite->GetUVs(), Rect{0.5F, 0, 0.25F, 0.25F});
    EXPECT_EQ(static_cast<PixelSpriteMirror*>(sprite->editSnapshot)->pixelExtent, (Vector2{16, 16}));
}

TEST_F(SpriteClassTest, AZeroWidthFrameFittedPixelExactIsTinyNotEmpty)
{
    PixelSprite* sprite = Pixel({0, 63}, {64, 64});
    sprite->pixelPerfect = true;
    sprite->RefreshForCamera();
    const float scale = sprite->worldPerScreenPixel * sprite->texelsPerUV.x;
    ASSERT_GT(scale, 0.0F);
    sprite->SetFrameUVs(Rect{0.5F, 0.5F, 0.0F, 0.25F});
    EXPECT_GT(sprite->width, 0.0F);
    EXPECT_NEAR(sprite->width, 1e-7F * scale, 1e-9F);
    EXPECT_NEAR(sprite->height, 0.25F * sprite->worldPerScreenPixel * sprite->texelsPerUV.y, 1e-6F);
}
} // namespace
