// The bundle's font as a scene carries it: the font page drawn by the font
// page writer, written by the game data writer with a kit text and the
// kit's UI manager into a scene file, loaded by the player's replacing level
// load (the preload manager's thread reads it through the
// PersistentManager), and read by the kit's own bitmap font parser through
// the script API's text services.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/PlayerModules.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Text/BitmapText.h"
#include "TouchUI/Text/TextScriptCalls.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/GameFont.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace
{
void RegisterEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterEngineInternalCalls();
    RegisterPlayerInternalCalls();
}

class GameFontSceneFileTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        UIManager::ClearInstance();
        // The page and its material are the graphics' and the shaders' classes.
        RegisterGraphicsClasses();
        RegisterShadersClasses();
        StartScripts(&RegisterEngineImage, kTouchUIImageName, &RegisterTouchUIScriptImage);
        if (HasFatalFailure())
            return;
        SetTimeSource(&m_Clock);
        m_Levels.Start(*m_Manager, m_Folder.Path());
    }
    void TearDown() override
    {
        m_Levels.StopLoading();
        SceneLoadSupport::DestroyAllGameObjects();
        DeleteSceneObjects();
        FontCache::Clear();
        m_Levels.ReleaseManagers(m_Manager);
        RemoveTimeSource(&m_Clock);
        StopScripts();
        UIManager::ClearInstance();
    }

    // A scene of the UI manager with the font as its fallback, a label in
    // the font and a text that names no font of its own.
    void WriteScene(const char* fileName, const char* labelText)
    {
        LevelFile level;
        GameFont font;
        ASSERT_TRUE(font.Add(level.Scene()));
        ASSERT_TRUE(font.Add(level.Scene())) << "a second call adds nothing";
        GameObject& ui = level.Object("UI", 0.0F, 0.0F);
        auto* manager = level.Script<UIManagerComponent>(ui, kTouchUIImageName, "UIManager");
        ASSERT_NE(manager, nullptr);
        font.GiveTo(*manager);
        GameObject& label = level.Object("Label", 0.0F, 0.0F);
        ASSERT_NE(font.Text(level, label, labelText, 0.5F), nullptr);
        ASSERT_FALSE(level.Failed());
        ASSERT_TRUE(level.Scene().Write(m_Folder.File(fileName)));
    }

    static std::vector<std::string> ExceptionMessages()
    {
        std::vector<std::string> messages;
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            messages.push_back(logged.message);
        return messages;
    }

    struct FrameClock final : TimeSource
    {
        double GetCurTime() const override { return 0.0; }
        int32_t GetFrameCount() const override { return 0; }
    };
    FrameClock m_Clock;
    TestSupport::TempDirectory m_Folder{"game-font-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};

TEST_F(GameFontSceneFileTest, TheLoadedFontIsTheKitsBitmapFontOfEveryPrintableCharacterOnItsOwnPage)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene("font.scene", "Play 1500"));
    SceneLoadSupport::LoadScene("font.scene", "MainMenu");
    BitmapText* text = SceneLoadSupport::Loaded<BitmapText>("BitmapText");
    ASSERT_NE(text, nullptr);
    if (!text->started)
        text->Start();

    // The kit's parser read the descriptor the writer stored.
    ASSERT_NE(text->font, nullptr) << ::testing::PrintToString(ExceptionMessages());
    const BitmapFont& font = *text->font;
    EXPECT_EQ(font.get_pixelSize(), GameFont::kPixelSize);
    EXPECT_GE(font.get_lineHeight(), GameFont::kPixelSize);
    EXPECT_GT(font.get_baseline(), 0);
    for (char16_t c = u' '; c <= u'~'; ++c)
        EXPECT_TRUE(font.ContainsChar(c)) << static_cast<int>(c);
    // Its page is the material's texture, of the size the descriptor gives.
    ASSERT_NE(text->texture, nullptr) << "the text found its font page through its material";
    EXPECT_EQ(text->texture->get_width(), font.get_textureWidth());
    EXPECT_EQ(text->texture->get_height(), font.get_textureHeight());

    // The label lays out as the font measures it: one quad per glyph, the
    // given glyph height, nothing dropped.
    EXPECT_EQ(text->get_DisplayText(), u"Play 1500");
    EXPECT_FLOAT_EQ(text->glyphHeight, 0.5F);
    EXPECT_GE(text->vertices.size(), 4U * 8U);
    const float width = text->GetWidth(u"Play 1500");
    EXPECT_GT(width, 0.5F * 4.0F) << "nine glyphs half a unit high are wider than two units";
    EXPECT_LT(width, 0.5F * 9.0F);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}

TEST_F(GameFontSceneFileTest, TheUIManagerHandsTheFontAndItsMaterialToTextsWithoutOne)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene("fallback.scene", "Options"));
    SceneLoadSupport::LoadScene("fallback.scene", "MainMenu");
    BitmapText* text = SceneLoadSupport::Loaded<BitmapText>("BitmapText");
    ASSERT_NE(text, nullptr);
    OrvelEngine::TextAsset* fallback = TextScriptCalls::DefaultFontAsset();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, text->fontAsset) << "the manager's fallback is the label's own font";
    OrvelEngine::Material* material = TextScriptCalls::DefaultFontMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_NE(text->texture, nullptr);
    EXPECT_EQ(SpriteScriptCalls::MaterialMainTexture(material), text->texture);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}
} // namespace
