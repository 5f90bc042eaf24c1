// The UI manager's fallback font as a scene carries it: a manager written
// by our scene writer with a reference to a font asset of the same scene,
// loaded by the player's level load, hands that asset to the kit's texts
// through the script API's text services.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TextAsset.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/TestSupport/GridFontAssets.h"
#include "TouchUI/Tests/KitSceneLoadFixture.h"
#include "TouchUI/Text/TextScriptCalls.h"

namespace FallbackFontSceneFileTests
{
namespace
{
using namespace kit_test;

class FallbackFontSceneFileTest : public KitSceneLoadFixture
{
protected:
    void SetUp() override
    {
        UIManager::ClearInstance();
        StartSceneRuntime(&RegisterTouchUIScriptImage);
    }
    void TearDown() override
    {
        StopSceneRuntime();
        UIManager::ClearInstance();
    }
};

TEST_F(FallbackFontSceneFileTest, TheLoadedManagersFallbackFontIsTheDefaultFontOfTexts)
{
    const std::string description = GridFontDescription();
    {
        SceneFileBuilder scene;
        auto* asset = SceneFileBuilder::Make<::TextAsset>();
        ASSERT_NE(asset, nullptr);
        scene.Keep(*asset);
        asset->SetName("Grid Font");
        asset->SetScriptText(EngineString(description.data(), description.size()));
        scene.Add(*asset);
        GameObject& holder = scene.MakeGameObject("UI", Vector3f(0, 0, 0), false);
        UIManagerComponent& written = AddWrittenScript<UIManagerComponent>(scene, holder, "UIManager");
        written.fallbackFont = Durnex::Ref<OrvelEngine::TextAsset>(reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(asset)));
        holder.SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }
    // Without a manager there is no default.
    EXPECT_EQ(TextScriptCalls::DefaultFontAsset(), nullptr);
    LoadScene("menu.scene");
    UIManagerComponent* loaded = Loaded<UIManagerComponent>("UIManager");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetManager(), nullptr);
    EXPECT_EQ(UIManagerOwnerComponent(), loaded);

    OrvelEngine::TextAsset* font = TextScriptCalls::DefaultFontAsset();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, loaded->fallbackFont.Get());
    EXPECT_EQ(Durnex::StringToUtf8(font->get_text()), description);
    EXPECT_EQ(TextScriptCalls::DefaultFontMaterial(), nullptr);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace FallbackFontSceneFileTests
