// A kit sprite as a scene carries it: a scene written to disk by our scene
// writer with a sprite component and its settings, loaded by the player's
// replacing level load (the preload manager's thread reads it through the
// PersistentManager), against the same sprite built in code on an object
// of its own; both build real meshes, read back from the engine's.
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace SpriteSceneFileTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Rect;
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

// A concrete sprite: initialises right after waking, as the kit's sprites do.
class SceneSprite : public SpriteRoot
{
public:
    void Awake() override
    {
        SpriteRoot::Awake();
        Init();
    }
};

void RegisterSceneImage(Durnex::Image* image)
{
    using namespace Durnex;
    RegisterTouchUIScriptImage(image);
    ClassBuilder<SceneSprite>(image, "", "SceneSprite")
        .Parent<SpriteRoot>()
        .Method<&SceneSprite::Awake>("Awake", {.flags = kMethodPrivate})
        .Build();
}

// The settings of the sprite under test.
void Configure(SpriteRoot& sprite)
{
    sprite.width = 3;
    sprite.height = 2;
    sprite.anchor = SpriteAnchor::LowerCenter;
    sprite.plane = SpritePlane::XZ;
    sprite.winding = WindingOrder::CounterClockwise;
    sprite.offset = Vector3{0.5F, -1, 2};
    sprite.color = Color{0.25F, 0.5F, 0.75F, 1};
    sprite.frameData.uvs = Rect{0.25F, 0.5F, 0.5F, 0.25F};
    sprite.drawOrder = 7;
}

class SpriteSceneFileTest : public kit_player::KitPlayerBench
{
protected:
    SpriteSceneFileTest() : KitPlayerBench("sprite-scenes") {}
    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterSceneImage;
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
    }
    void TearDown() override { StopBench(); }

    void LoadScene(const std::string& fileName) { SceneLoadSupport::LoadScene(fileName, "Menu"); }

    static SpriteRoot* LoadedSprite(const char* className = "SceneSprite")
    {
        return SceneLoadSupport::Loaded<SpriteRoot>(className);
    }
    // A sprite component of the class on a new object of the scene, put
    // together inactive (the instance made for writing does not wake).
    static SpriteRoot* AddSprite(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kTouchUIImageName, className);
        return behaviour != nullptr ? SceneLoadSupport::InstanceOf<SpriteRoot>(*behaviour) : nullptr;
    }
};

TEST_F(SpriteSceneFileTest, ASpriteLoadedFromASceneFileBuildsTheQuadOfTheSameSpriteBuiltInCode)
{
    {
        SceneFileBuilder scene;
        // Inactive while it is put together, so that the instance made for
        // writing does not wake; written active.
        GameObject& holder = scene.MakeGameObject("Sprite", Vector3f(0, 0, 0), false);
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTouchUIImageName), "", "SceneSprite");
        ASSERT_NE(klass, nullptr);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        scene.Keep(*script);
        scene.Add(*script);
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
        auto* written = static_cast<SpriteRoot*>(static_cast<System::Object*>(behaviour.GetInstance()));
        ASSERT_NE(written, nullptr);
        Configure(*written);
        holder.SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }
    LoadScene("menu.scene");
    SpriteRoot* loaded = LoadedSprite();
    ASSERT_NE(loaded, nullptr);
    // Woken by the load: its own quad was built then.
    ASSERT_TRUE(HasEngineMesh(*loaded));
    EXPECT_EQ(loaded->width, 3.0F);
    EXPECT_EQ(loaded->anchor, SpriteAnchor::LowerCenter);
    EXPECT_EQ(loaded->frameData.uvs, (Rect{0.25F, 0.5F, 0.5F, 0.25F}));
    if (!loaded->started)
        loaded->Start();

    // Put together inactive, so that it wakes with its settings in place.
    Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Built");
    Durnex::Ref<SceneSprite> built = holder->AddComponent<SceneSprite>();
    ASSERT_NE(built.Get(), nullptr);
    Configure(*built);
    holder->SetActive(true);
    built->Start();

    const EngineMeshContents loadedMesh = MeshContentsOf(*loaded);
    const EngineMeshContents builtMesh = MeshContentsOf(*built);
    ASSERT_EQ(loadedMesh.vertices.size(), 4U);
    ASSERT_EQ(builtMesh.vertices.size(), 4U);
    ASSERT_EQ(loadedMesh.uv.size(), 4U);
    ASSERT_EQ(builtMesh.uv.size(), 4U);
    ASSERT_EQ(loadedMesh.colors.size(), 4U);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(loadedMesh.vertices[i], builtMesh.vertices[i]) << i;
        EXPECT_EQ(loadedMesh.uv[i], builtMesh.uv[i]) << i;
        EXPECT_NEAR(loadedMesh.colors[i].b, 0.75F, kEngineColorTolerance) << i;
    }
    EXPECT_EQ(loadedMesh.triangles, builtMesh.triangles);
    EXPECT_EQ(loadedMesh.triangles.size(), 6U);
    // Lower centre in the XZ plane, mirrored: x from 1.5 to -1.5 around 0.5.
    EXPECT_FLOAT_EQ(builtMesh.vertices[0].x, 0.5F + 1.5F);
    EXPECT_FLOAT_EQ(builtMesh.vertices[0].z, 2.0F + 2.0F);
    EXPECT_FLOAT_EQ(builtMesh.uv[3].x, 0.75F);
    std::vector<std::string> exceptions;
    for (const auto& logged : ScriptComponentTest::LoggedExceptions())
        exceptions.push_back(logged.message);
    EXPECT_EQ(exceptions, std::vector<std::string>());
}

std::unique_ptr<StateAnimation> State(const char* name, std::vector<Rect> frames)
{
    auto state = std::make_unique<StateAnimation>(name);
    state->frames.clear();
    for (const Rect& uvs : frames)
    {
        SpriteFrame frame = SpriteFrame::Default();
        frame.uvs = uvs;
        state->frames.push_back(std::make_unique<SpriteFrameRecord>(frame));
    }
    return state;
}

// A state sprite's states go into the scene file as records and come back
// as its working states, from which it builds its animations when it wakes.
TEST_F(SpriteSceneFileTest, AStateSpriteLoadedFromASceneFileHasItsStatesAndBuildsTheirAnimations)
{
    {
        SceneFileBuilder scene;
        GameObject& holder = scene.MakeGameObject("Button", Vector3f(0, 0, 0), false);
        auto* written = dynamic_cast<StateSprite*>(AddSprite(scene, holder, "StateSprite"));
        ASSERT_NE(written, nullptr);
        written->width = 2;
        written->height = 1;
        std::unique_ptr<StateAnimation> walk = State("Walk", {Rect{0, 0.5F, 0.25F, 0.5F}, Rect{0.25F, 0.5F, 0.25F, 0.5F}});
        walk->extraCycles = -1;
        walk->backAndForth = true;
        walk->framesPerSecond = 12;
        walk->endAction = static_cast<int32_t>(FrameAnimationEnd::PlayDefault);
        walk->sourcePaths = {"Art/walk0.png", "Art/walk1.png"};
        walk->sourceIds = {"a1", "a2"};
        written->states.push_back(std::move(walk));
        std::unique_ptr<StateAnimation> idle = State("Idle", {Rect{0.5F, 0, 0.5F, 0.5F}});
        idle->endAction = static_cast<int32_t>(FrameAnimationEnd::HideSprite);
        written->states.push_back(std::move(idle));
        written->states.push_back(State("Empty", {}));
        holder.SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("states.scene")));
    }
    LoadScene("states.scene");
    auto* loaded = dynamic_cast<StateSprite*>(LoadedSprite("StateSprite"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->savedStates.Get(), nullptr) << "the saved form is let go once read";
    ASSERT_EQ(loaded->states.size(), 3U);
    const StateAnimation& walk = *loaded->states[0];
    EXPECT_EQ(walk.name, "Walk");
    EXPECT_EQ(walk.extraCycles, -1);
    EXPECT_TRUE(walk.backAndForth);
    EXPECT_EQ(walk.framesPerSecond, 12.0F);
    EXPECT_EQ(walk.endAction, static_cast<int32_t>(FrameAnimationEnd::PlayDefault));
    EXPECT_EQ(walk.sourcePaths, (std::vector<std::string>{"Art/walk0.png", "Art/walk1.png"}));
    EXPECT_EQ(walk.sourceIds, (std::vector<std::string>{"a1", "a2"}));
    ASSERT_EQ(walk.frames.size(), 2U);
    EXPECT_EQ(walk.frames[1]->uvs, (Rect{0.25F, 0.5F, 0.25F, 0.5F}));
    EXPECT_EQ(walk.frames[1]->scaleFactor, SpriteFrame::Default().scaleFactor);
    EXPECT_EQ(loaded->states[1]->name, "Idle");
    EXPECT_EQ(loaded->states[1]->endAction, static_cast<int32_t>(FrameAnimationEnd::HideSprite));
    EXPECT_TRUE(loaded->states[2]->frames.empty());

    // Woken by the load: one frame animation per state, found by name.
    ASSERT_EQ(loaded->animations.size(), 3U);
    EXPECT_EQ(loaded->IndexOfAnimation("idle"), 1);
    EXPECT_EQ(loaded->animations[0]->get_FrameCount(), 2);
    EXPECT_EQ(loaded->animations[0]->GetFrame(0).uvs, (Rect{0, 0.5F, 0.25F, 0.5F}));
    std::vector<std::string> exceptions;
    for (const auto& logged : ScriptComponentTest::LoggedExceptions())
        exceptions.push_back(logged.message);
    EXPECT_EQ(exceptions, std::vector<std::string>());
}
} // namespace
} // namespace SpriteSceneFileTests
