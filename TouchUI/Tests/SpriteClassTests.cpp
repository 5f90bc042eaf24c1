// The concrete sprite classes on the batch manager: pixel sprites and the
// size fitting of the sprite root; the state sprite's edit-time atlas
// helpers. On the kit's player bench: real objects, a batch manager whose
// skinned renderer draws a 64 x 64 texture, and a main camera of one
// hundredth of a unit per pixel.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/KitAliases.h"
#include "TouchUI/Sprites/OwnSpriteQuad.h"
#include "TouchUI/Sprites/PixelSprite.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace SpriteClassTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Rect;
using OrvelEngine::Vector2;

// The fixture rebuilds bench, camera, manager and material for every test, and the state sprite
// fixture further down derives from it. SetUp stops at the first fatal failure, so TearDown has to
// cope with members that were never filled in.
class SpriteClassTest : public kit_player::KitPlayerBench
{
protected:
    SpriteClassTest() : KitPlayerBench("sprite-classes") {}

    // Stays null when SetUp ends before the component is added, which is why TearDown checks it.
    // The pointer comes from a component on the holder object, so it must not be used after the
    // scene is destroyed.
    SpriteBatchManager* manager = nullptr;
    // The run mode the kit is told (playing, not the authoring tools).
    KitScriptApi::RunMode runMode{true, false};

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartBench(kit_player::BenchParts{}));
        // Hands over the address of the member, not a copy, so a test that changes runMode.playing
        // switches the kit's mode at once. TearDown clears the pointer before the fixture dies.
        KitScriptApi::StatedRunMode() = &runMode;
        // Ten units before the sprites, a hundredth of a unit per pixel.
        ASSERT_NO_FATAL_FAILURE(kit_player::AddMainCameraObject(Vector3f(0, 0, -10), 0.01F));
        // The manager goes on before the renderer, so the object stays inactive until both
        // components and the material are in place.
        Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Sprites");
        manager = holder->AddComponent<SpriteBatchManager>().Get();
        ASSERT_NE(manager, nullptr);
        // The 64 x 64 size is what the expected rectangles below rest on: one pixel is 1/64 in UV
        // space.
        holder->AddComponent<OrvelEngine::SkinnedMeshRenderer>()->set_sharedMaterial(
            Durnex::Ref<OrvelEngine::Material>(NewEngineMaterial(64, 64)));
        holder->SetActive(true);
        manager->SetUp();
    }
    void TearDown() override
    {
        // The manager is finalized while its object and renderer still exist; destroying the scene
        // first would leave this pointer dangling.
        if (manager != nullptr)
            manager->Finalize();
        KitScriptApi::StatedRunMode() = nullptr;
        EngineScriptStartup::DestroyScene();
        DestroyEngineMaterialsAndMeshes();
        StopBench();
    }

    // Put together inactive, so that it wakes with its settings in place.
    PixelSprite* Pixel(Vector2 origin, Vector2 extent)
    {
        // A sprite on the shared manager. The origin is the rectangle's bottom left pixel with
        // rows counted down from the top, so on the 64 pixel texture row 63 is the bottom row and
        // gives a UV y of 0.
        Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Pixel");
        PixelSprite* sprite = holder->AddComponent<PixelSprite>().Get();
        EXPECT_NE(sprite, nullptr);
        sprite->batched = true;
        sprite->manager = manager;
        sprite->width = 2;
        sprite->height = 2;
        sprite->originPixel = origin;
        sprite->pixelExtent = extent;
        holder->SetActive(true);
        // These tests run no player frame of their own, so Start is called by hand once the object
        // is active.
        sprite->Start();
        return sprite;
    }
};

// Compares each component within a millionth, as the UVs come from float divisions. A failure is
// reported at the line in this helper, not at the caller's.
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
    // 32/64 = 0.5 wide and 16/64 = 0.25 high, with the corner still at 0, 0.
    ExpectRect(sprite->GetUVs(), Rect{0, 0, 0.5F, 0.25F});
    sprite->SetOriginPixel(16, 31);
    // x is 16/64 = 0.25. Row 31 has 32 rows from the top down to its lower edge, so y is 1 - 32/64
    // = 0.5.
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
    // Setting the extent replaces only the size: x keeps the shift from the earlier inset, and the
    // width is the plain 32/64 with nothing taken off. Exact comparison works because 0.5 has an
    // exact float form.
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

    runMode.playing = false;
    // The first capture outside play creates the snapshot; later captures compare the sprite's
    // fields against it.
    sprite->CaptureSnapshot();
    ASSERT_NE(sprite->editSnapshot, nullptr);
    sprite->pixelExtent = Vector2{16, 16};
    sprite->CaptureSnapshot();
    // The origin set while playing is in effect too: x is 32/64 = 0.5, y is 1 - 64/64 = 0, and the
    // extent gives 16/64 = 0.25 each way.
    ExpectRect(sprite->GetUVs(), Rect{0.5F, 0, 0.25F, 0.25F});
    EXPECT_EQ(static_cast<PixelSpriteMirror*>(sprite->editSnapshot)->pixelExtent, (Vector2{16, 16}));
}

TEST_F(SpriteClassTest, AZeroWidthFrameFittedPixelExactIsTinyNotEmpty)
{
    PixelSprite* sprite = Pixel({0, 63}, {64, 64});
    sprite->pixelPerfect = true;
    // Fills in the world size of a screen pixel, which the fitting multiplies by; the assertion on
    // scale guards against a zero that would make the checks below meaningless.
    sprite->RefreshForCamera();
    const float scale = sprite->worldPerScreenPixel * sprite->texelsPerUV.x;
    ASSERT_GT(scale, 0.0F);
    sprite->SetFrameUVs(Rect{0.5F, 0.5F, 0.0F, 0.25F});
    EXPECT_GT(sprite->width, 0.0F);
    // The zero UV width is replaced by 1e-7 before scaling. At 0.01 units per pixel and 64 texels
    // the scale is about 0.64, so the width is about 6.4e-8, while the height fits normally to
    // 0.25 * 0.64 = 0.16.
    EXPECT_NEAR(sprite->width, 1e-7F * scale, 1e-9F);
    EXPECT_NEAR(sprite->height, 0.25F * sprite->worldPerScreenPixel * sprite->texelsPerUV.y, 1e-6F);
}

// Edit time: the atlas tools' lookups, answered by a table of images.
class StateSpriteEditTest : public SpriteClassTest
{
protected:
    std::map<std::string, OrvelEngine::Texture*> images;
    // Every path asked for, in order, including those that find no image. It is not cleared
    // between calls within a test.
    std::vector<std::string> loads;

    OrvelEngine::Texture* Image(const char* path, int32_t width, int32_t height)
    {
        OrvelEngine::Texture* texture = NewEngineTexture(width, height);
        images[path] = texture;
        return texture;
    }
    AssetPathCallback PathOf() const
    {
        return [](const std::string& id) { return "Art/" + id + ".png"; };
    }
    LoadTextureCallback Load()
    {
        // The callback captures the fixture, so it must not be kept beyond the test.
        return [this](const std::string& path) -> OrvelEngine::Texture* {
            loads.push_back(path);
            auto found = images.find(path);
            return found != images.end() ? found->second : nullptr;
        };
    }
    static std::unique_ptr<StateAnimation> State(const char* name, std::vector<std::string> ids, std::vector<std::string> paths)
    {
        auto state = std::make_unique<StateAnimation>(name);
        state->sourceIds = std::move(ids);
        state->sourcePaths = std::move(paths);
        // Runs after the ids and paths are assigned, so that the tests can index a state's frames
        // straight away.
        state->EnsureFrameArrays();
        return state;
    }
    // An own-mesh state sprite whose material shows a 256 x 128 atlas.
    StateSprite* Sprite(std::vector<std::unique_ptr<StateAnimation>> states, int32_t defaultState = 0)
    {
        Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Button");
        StateSprite* sprite = holder->AddComponent<StateSprite>().Get();
        EXPECT_NE(sprite, nullptr);
        sprite->width = 1;
        sprite->height = 1;
        sprite->states = std::move(states);
        sprite->defaultAnimation = defaultState;
        holder->SetActive(true);
        sprite->Start();
        // Sprite leaves the batched flag alone, so the quad is expected to be the sprite's own;
        // the reference cast throws if it is not. The quad is reached only after Start.
        dynamic_cast<OwnSpriteQuad&>(*sprite->spriteQuad).set_material(NewEngineMaterial(256, 128));
        return sprite;
    }
};

TEST_F(StateSpriteEditTest, TheBasePixelSizeComesFromTheDefaultStatesFirstImageOrItsShareOfTheAtlas)
{
    Image("Art/up.png", 64, 32);
    std::vector<std::unique_ptr<StateAnimation>> states;
    states.push_back(State("Normal", {"missing"}, {}));
    states.push_back(State("Up", {"up", "down"}, {}));
    states[0]->frames[0]->uvs = Rect{0, 0, 0.25F, 0.25F};
    // The scale factor holds half the frame's share: 0.25 doubled is 0.5 across, and 0.5 doubled
    // is 1 down.
    states[1]->frames[0]->scaleFactor = Vector2{0.25F, 0.5F};
    StateSprite* sprite = Sprite(std::move(states), 1);

    // The loaded image, scaled back from the frame's share: 64 / 0.5, 32 / 1.
    EXPECT_EQ(sprite->BasePixelSize(PathOf(), Load()), (Vector2{128, 32}));
    EXPECT_EQ(loads, std::vector<std::string>({"Art/up.png"})) << "only the first id is loaded";
    // An image that cannot be loaded: the frame's share of the 256 x 128 atlas.
    sprite->defaultAnimation = 0;
    // 0.25 * 256 = 64 and 0.25 * 128 = 32.
    EXPECT_EQ(sprite->BasePixelSize(PathOf(), Load()), (Vector2{64, 32}));
    // No default state.
    sprite->defaultAnimation = 5;
    // Index 5 lies past the two states; the result is a zero size, without a warning.
    EXPECT_EQ(sprite->BasePixelSize(PathOf(), Load()), (Vector2{0, 0}));
    EXPECT_EQ(Logged(kLogKindWarning), std::vector<std::string>());
}

TEST_F(StateSpriteEditTest, ADefaultStateWithoutIdsWarnsAndHasNoSize)
{
    std::vector<std::unique_ptr<StateAnimation>> states;
    states.push_back(State("Normal", {}, {}));
    StateSprite* sprite = Sprite(std::move(states));
    EXPECT_EQ(sprite->BasePixelSize(PathOf(), Load()), (Vector2{0, 0}));
    ASSERT_EQ(Logged(kLogKindWarning).size(), 1U);
    EXPECT_NE(Logged(kLogKindWarning)[0].find("Button"), std::string::npos);
    EXPECT_TRUE(loads.empty());
}

TEST_F(StateSpriteEditTest, GatheringPairsEachImageWithItsFrameAndGivesOldPathOnlyStatesIds)
{
    OrvelEngine::Texture* up = Image("Art/up.png", 8, 8);
    OrvelEngine::Texture* old = Image("Old/a.png", 4, 4);
    std::vector<std::unique_ptr<StateAnimation>> states;
    // Two ids but one path: the ids decide, so the second image is looked up through its id as
    // Art/gone.png.
    states.push_back(State("Up", {"up", "gone"}, {"Art/up.png"}));
    states[0]->frames[1]->uvs = Rect{0.5F, 0, 0.5F, 1};
    // Old data: paths only, and a frame left over from earlier.
    auto oldState = std::make_unique<StateAnimation>("Old");
    oldState->sourcePaths = {"Old/a.png", "Old/b.png"};
    oldState->frames.clear();
    // One frame for two paths, with recognisable UVs, so that a frame surviving the migration
    // would show up below.
    oldState->frames.push_back(std::make_unique<SpriteFrameRecord>(SpriteFrame{{0.1F, 0.1F, 0.1F, 0.1F}, {1, 1}, {0, 0}, {0, 0}}));
    states.push_back(std::move(oldState));
    StateSprite* sprite = Sprite(std::move(states));

    sprite->GatherSourceImages(PathOf(), Load(), [](const std::string& path) { return "id:" + path; });
    ASSERT_EQ(sprite->get_sourceImages().size(), 4U);
    ASSERT_EQ(sprite->get_sourceFrames().size(), 4U);
    EXPECT_EQ(sprite->get_sourceImages()[0], up);
    EXPECT_EQ(sprite->get_sourceImages()[1], nullptr) << "an image that cannot be loaded keeps its place";
    EXPECT_EQ(sprite->get_sourceFrames()[1], sprite->states[0]->frames[1].get());
    EXPECT_EQ(sprite->get_sourceImages()[2], old);
    // The migrated state is loaded by its stored paths; its new ids are not passed through PathOf
    // in this gather.
    EXPECT_EQ(loads, std::vector<std::string>({"Art/up.png", "Art/gone.png", "Old/a.png", "Old/b.png"}));
    const StateAnimation& migrated = *sprite->states[1];
    EXPECT_EQ(migrated.sourceIds, (std::vector<std::string>{"id:Old/a.png", "id:Old/b.png"}));
    ASSERT_EQ(migrated.frames.size(), 2U);
    EXPECT_EQ(migrated.frames[0]->uvs, SpriteFrame::Default().uvs) << "the frames start over";
    // Entry 3 is the second state's second frame, after two from the first state. The list points
    // at the sprite's live frames, so they must be rebuilt before they are gathered.
    EXPECT_EQ(sprite->get_sourceFrames()[3], migrated.frames[1].get());

    // A second gather starts from nothing.
    sprite->GatherSourceImages(PathOf(), Load(), nullptr);
    EXPECT_EQ(sprite->get_sourceImages().size(), 4U);
}
} // namespace
} // namespace SpriteClassTests
