// A text as a scene carries it: a scene written to disk by our scene writer
// with a text component and its settings, loaded by the player's replacing
// level load (the preload manager's thread reads it through the
// PersistentManager), against the same text built in code. Meshes and
// renderers have no script bodies yet: the recording engines keep what the
// text pushes.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Serialize/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/TestSupport/TextBench.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"
#include "tools/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace TextSceneFileTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Vector3;

void RegisterEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterKitTestInternalCalls();
}

void RegisterSceneImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
}

// The settings of the text under test.
void Configure(BitmapText& text)
{
    text.anchorKind = 4;
    text.wrapWidth = 3.0F;
    text.lineSpacingFactor = 1.5F;
    text.textColor = Color{0.25F, 0.5F, 0.75F, 1.0F};
    text.depthOffset = -2.0F;
}

class TextSceneFileTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&RegisterEngineImage, kTouchUIImageName, &RegisterSceneImage);
        if (HasFatalFailure())
            return;
        m_Engine.emplace();
        m_Objects.emplace(*m_Engine);
        FontCache::Clear();
        m_Levels.Start(*m_Manager, m_Folder.Path());
    }
    void TearDown() override
    {
        m_Levels.StopLoading();
        SceneLoadSupport::DestroyAllGameObjects();
        DeleteSceneObjects();
        // Memory of the engine's allocators goes back before they do.
        FontCache::Clear();
        if (m_FontAsset != nullptr)
            DeleteObject(m_FontAsset);
        m_FontAsset = nullptr;
        m_Objects.reset();
        m_Engine.reset();
        m_Levels.ReleaseManagers(m_Manager);
        StopScripts();
    }

    void LoadScene(const std::string& fileName) { SceneLoadSupport::LoadScene(fileName, "Menu"); }

    static BitmapText* LoadedText() { return SceneLoadSupport::Loaded<BitmapText>("BitmapText"); }

    std::optional<RecordingSpriteEngine> m_Engine;
    std::optional<RecordingTextEngine> m_Objects;
    // The engine text asset a test gives its texts in code.
    TextAsset* m_FontAsset = nullptr;
    TestSupport::TempDirectory m_Folder{"text-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};

TEST_F(TextSceneFileTest, ATextLoadedFromASceneFileKeepsItsSettingsAndLaysOutAsTheSameTextBuiltInCode)
{
    {
        SceneFileBuilder scene;
        GameObject& holder = scene.MakeGameObject("Label", Vector3f(0, 0, 0), false);
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTouchUIImageName), "", "BitmapText");
        ASSERT_NE(klass, nullptr);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        scene.Keep(*script);
        scene.Add(*script);
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
        auto* written = static_cast<BitmapText*>(static_cast<System::Object*>(behaviour.GetInstance()));
        ASSERT_NE(written, nullptr);
        Configure(*written);
        written->sceneText = Durnex::NewString("AB\tAB AB");
        written->sceneMaskGlyph = Durnex::NewString("#");
        holder.SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }
    LoadScene("menu.scene");
    BitmapText* loaded = LoadedText();
    ASSERT_NE(loaded, nullptr);
    // Woken by the load: the script constructor's defaults, then the scene's settings.
    EXPECT_TRUE(loaded->awakeDone);
    EXPECT_EQ(loaded->get_Text(), u"AB\tAB AB");
    EXPECT_EQ(loaded->maskGlyph, u"#");
    EXPECT_EQ(loaded->tabWidth, 4);
    EXPECT_TRUE(loaded->allowLineBreaks);
    EXPECT_EQ(loaded->anchorKind, 4);
    EXPECT_FLOAT_EQ(loaded->wrapWidth, 3.0F);
    EXPECT_FLOAT_EQ(loaded->textColor.b, 0.75F);
    ASSERT_NE(m_Engine->ObjectOf(*loaded).filter, nullptr);
    EXPECT_NE(m_Engine->ObjectOf(*loaded).filter->mesh, nullptr);

    // The font asset is given in code to both texts.
    m_FontAsset = Make<TextAsset>();
    m_FontAsset->SetName("Grid Font");
    const std::string description = GridFontDescription();
    m_FontAsset->SetScriptText(EngineString(description.data(), description.size()));
    auto* fontAsset = reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(m_FontAsset));
    RecordingMaterial* material = m_Engine->NewMaterial(m_Engine->NewTexture(256, 256));
    m_Engine->mainCamera = m_Engine->Make<RecordingCamera>();
    if (!loaded->started)
        loaded->Start();
    loaded->SetFont(fontAsset, RecordingSpriteEngine::As<OrvelEngine::Material>(material));
    loaded->SetText(std::u16string(loaded->get_Text()));

    BitmapText* built = m_Engine->NewSprite<BitmapText>("Built");
    Configure(*built);
    built->fontAsset = fontAsset;
    m_Objects->materialForNewRenderers = material;
    built->SetText(u"AB\tAB AB");

    // The tab became four spaces; the last of them the wrap's newline.
    EXPECT_EQ(loaded->get_DisplayText(), u"AB   \nAB AB");
    EXPECT_EQ(loaded->get_DisplayText(), built->get_DisplayText());
    ASSERT_EQ(loaded->vertices.size(), built->vertices.size());
    for (size_t i = 0; i < built->vertices.size(); ++i)
        EXPECT_EQ(loaded->vertices[i], built->vertices[i]) << i;
    EXPECT_FLOAT_EQ(loaded->vertices[0].z, -2.0F);
    std::vector<std::string> exceptions;
    for (const auto& logged : ScriptComponentTest::LoggedExceptions())
        exceptions.push_back(logged.message);
    EXPECT_EQ(exceptions, std::vector<std::string>());
}

TEST_F(TextSceneFileTest, AFontAssetInTheSceneFileIsReadThroughItsScriptTwinAndTheTextShowsAtLoad)
{
    // The engine's own font access reads the loaded asset.
    RecordingMaterial* material = m_Engine->NewMaterial(m_Engine->NewTexture(256, 256));
    m_Objects->materialForNewRenderers = material;
    m_Engine->mainCamera = m_Engine->Make<RecordingCamera>();
    {
        SceneFileBuilder scene;
        auto* asset = SceneFileBuilder::Make<TextAsset>();
        ASSERT_NE(asset, nullptr);
        scene.Keep(*asset);
        asset->SetName("Grid Font");
        const std::string description = GridFontDescription();
        asset->SetScriptText(EngineString(description.data(), description.size()));
        scene.Add(*asset);
        GameObject& holder = scene.MakeGameObject("Label", Vector3f(0, 0, 0), false);
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTouchUIImageName), "", "BitmapText");
        ASSERT_NE(klass, nullptr);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        scene.Keep(*script);
        scene.Add(*script);
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
        auto* written = static_cast<BitmapText*>(static_cast<System::Object*>(behaviour.GetInstance()));
        ASSERT_NE(written, nullptr);
        written->sceneText = Durnex::NewString("AB");
        written->sceneFontAsset =
            Durnex::Ref<OrvelEngine::TextAsset>(reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(asset)));
        holder.SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }
    LoadScene("menu.scene");
    BitmapText* loaded = LoadedText();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->font, nullptr);
    EXPECT_EQ(loaded->font->get_pixelSize(), 16);
    EXPECT_EQ(loaded->font->get_lineHeight(), 20);
    if (!loaded->started)
        loaded->Start();
    EXPECT_EQ(loaded->get_DisplayText(), u"AB");
    RecordingMesh* mesh = m_Engine->ObjectOf(*loaded).filter->mesh;
    ASSERT_NE(mesh, nullptr);
    ASSERT_GE(mesh->vertices.size(), 8U);
    // B's quad: one advance (10 texels) less A's offset, plus its own offset.
    EXPECT_FLOAT_EQ(mesh->vertices[4].x, 10.0F / 16.0F);
    EXPECT_TRUE(m_Objects->warnings.empty());
    // The cache would keep the font of an asset the scene takes down.
    FontCache::Clear();
}
} // namespace
} // namespace TextSceneFileTests
