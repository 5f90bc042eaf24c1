// A text as a scene carries it: a scene written to disk by our scene writer
// with a text component and its settings, loaded by the player's replacing
// level load (the preload manager's thread reads it through the
// PersistentManager), against the same text built in code on an object of
// its own; both build real meshes under the scene's real main camera (one
// hundredth of a unit per pixel), read back from the engine's.
#include <gtest/gtest.h>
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
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Animation/FontCache.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/TestSupport/GridFontAssets.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace TextSceneFileTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Vector3;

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

class TextSceneFileTest : public kit_player::KitPlayerBench
{
protected:
    TextSceneFileTest() : KitPlayerBench("text-scenes") {}
    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterSceneImage;
        parts.clearFontCache = true;
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
    }
    void TearDown() override
    {
        // The cache lets go of the asset's font before the asset goes, and
        // the asset before the engine's allocators do.
        FontCache::Clear();
        if (m_FontAsset != nullptr)
            DeleteObject(m_FontAsset);
        m_FontAsset = nullptr;
        EngineScriptStartup::DestroyScene();
        DestroyEngineMaterialsAndMeshes();
        StopBench();
    }

    void LoadScene(const std::string& fileName) { SceneLoadSupport::LoadScene(fileName, "Menu"); }

    static BitmapText* LoadedText() { return SceneLoadSupport::Loaded<BitmapText>("BitmapText"); }

    // The scene's main camera, ten units before the texts, looking at them.
    static void WriteCamera(SceneFileBuilder& scene)
    {
        kit_player::WriteMainCamera(scene, Vector3f(0, 0, -10), 0.01F).eye.SetActiveFlagInternal(true);
    }

    // The engine text asset a test gives its texts in code.
    TextAsset* m_FontAsset = nullptr;
};

TEST_F(TextSceneFileTest, ATextLoadedFromASceneFileKeepsItsSettingsAndLaysOutAsTheSameTextBuiltInCode)
{
    {
        SceneFileBuilder scene;
        WriteCamera(scene);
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
    ASSERT_NE(loaded->GetComponent<OrvelEngine::MeshFilter>().Get(), nullptr);
    EXPECT_TRUE(HasEngineMesh(*loaded));

    // The font asset is given in code to both texts.
    m_FontAsset = ScriptComponentTest::Make<TextAsset>();
    m_FontAsset->SetName("Grid Font");
    const std::string description = GridFontDescription();
    m_FontAsset->SetScriptText(EngineString(description.data(), description.size()));
    auto* fontAsset = reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(m_FontAsset));
    OrvelEngine::Material* material = NewEngineMaterial(256, 256);
    if (!loaded->started)
        loaded->Start();
    loaded->SetFont(fontAsset, material);
    loaded->SetText(std::u16string(loaded->get_Text()));

    // Put together inactive, its renderer drawing the font's material, so
    // that it wakes with its settings in place.
    Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Built");
    Durnex::Ref<BitmapText> built = holder->AddComponent<BitmapText>();
    ASSERT_NE(built.Get(), nullptr);
    Configure(*built);
    built->fontAsset = fontAsset;
    holder->AddComponent<OrvelEngine::MeshFilter>();
    holder->AddComponent<OrvelEngine::MeshRenderer>()->set_sharedMaterial(Durnex::Ref<OrvelEngine::Material>(material));
    holder->SetActive(true);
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
    {
        SceneFileBuilder scene;
        auto* asset = SceneFileBuilder::Make<TextAsset>();
        ASSERT_NE(asset, nullptr);
        scene.Keep(*asset);
        asset->SetName("Grid Font");
        const std::string description = GridFontDescription();
        asset->SetScriptText(EngineString(description.data(), description.size()));
        scene.Add(*asset);
        WriteCamera(scene);
        GameObject& holder = scene.MakeGameObject("Label", Vector3f(0, 0, 0), false);
        // The label's renderer draws the font's material, written with it.
        const EngineMaterialParts font = NewEngineMaterialParts(256, 256);
        for (::Object* part : std::initializer_list<::Object*>{font.texture, font.shader, font.material})
        {
            scene.Keep(*part);
            scene.Add(*part);
        }
        scene.AddComponent<MeshRenderer>(holder).SetMaterial(PPtr<::Material>(font.material), 0);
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
    const EngineMeshContents mesh = MeshContentsOf(*loaded);
    ASSERT_GE(mesh.vertices.size(), 8U);
    // B's quad: one advance (10 texels) less A's offset, plus its own offset.
    EXPECT_FLOAT_EQ(mesh.vertices[4].x, 10.0F / 16.0F);
    EXPECT_EQ(Logged(kLogKindWarning), std::vector<std::string>());
    // The cache would keep the font of an asset the scene takes down.
    FontCache::Clear();
}
} // namespace
} // namespace TextSceneFileTests
