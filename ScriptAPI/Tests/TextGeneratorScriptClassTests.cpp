// The text generator and font script classes on the player's start-up:
// script code generates text over a bitmap font and reads back vertices,
// characters and lines through lists and arrays; a generation repeats only
// when the text or its settings changed.
#include <string>
#include <vector>
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace TextGeneratorScriptClassTests
{
using namespace SceneTest;

namespace
{
const char* const kTextCalls[] = {
    "OrvelEngine.TextGenerator::Init",
    "OrvelEngine.TextGenerator::Dispose_cpp",
    "OrvelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
    "OrvelEngine.TextGenerator::INTERNAL_get_rectExtents",
    "OrvelEngine.TextGenerator::get_vertexCount",
    "OrvelEngine.TextGenerator::GetVerticesInternal",
    "OrvelEngine.TextGenerator::GetVerticesArray",
    "OrvelEngine.TextGenerator::get_characterCount",
    "OrvelEngine.TextGenerator::GetCharactersInternal",
    "OrvelEngine.TextGenerator::GetCharactersArray",
    "OrvelEngine.TextGenerator::get_lineCount",
    "OrvelEngine.TextGenerator::GetLinesInternal",
    "OrvelEngine.TextGenerator::GetLinesArray",
    "OrvelEngine.TextGenerator::get_fontSizeUsedForBestFit",
    "OrvelEngine.Font::get_material",
    "OrvelEngine.Font::HasCharacter",
    "OrvelEngine.Font::get_dynamic",
    "OrvelEngine.Font::get_fontSize",
};

class TextGeneratorScriptClass : public Fixture
{
protected:
    void TearDown() override
    {
        for (InstanceID id : m_Made)
            if (::Object* object = FindLiveObject(id))
                DestroyObjectImmediate(object);
        // Memory of the engine's allocators goes back before they do.
        std::vector<InstanceID>().swap(m_Made);
        Fixture::TearDown();
    }

    // A bitmap font of size 16: printable characters advance 10 pixels,
    // lines are 16 high.
    Ref<E::Font> MakeFont()
    {
        auto& font = *static_cast<::Font*>(CreateObjectOfClass(::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        font.ResetToDefaults();
        font.SetFontSize(16);
        font.SetLineSpacing(16.0F);
        font.SetAscent(12.0F);
        ::Font::CharacterInfos& records = font.GetCharacterRects();
        records.resize(128);
        for (int code = 32; code < 128; ++code)
        {
            CharacterInfo& record = records[static_cast<size_t>(code)];
            record.index = code;
            record.width = 10.0F;
            record.vert = Rectf(0.0F, 0.0F, 8.0F, -10.0F);
            record.uv = Rectf(0.0F, 0.0F, 0.1F, 0.1F);
        }
        font.AwakeAfterLoad(kAwakeFromCode);
        m_Made.push_back(font.GetInstanceID());
        return Ref<E::Font>(static_cast<E::Font*>(GetOrCreateScriptObject(&font)));
    }

    static E::TextSettingsRecord Settings(const Ref<E::Font>& font)
    {
        E::TextSettingsRecord settings{};
        settings.font = font;
        settings.color = E::Color{1.0F, 0.0F, 0.0F, 1.0F};
        settings.scaleFactor = 1.0F;
        settings.lineSpacing = 1.0F;
        settings.generationExtents = E::Vector2{100.0F, 100.0F};
        settings.pivot = E::Vector2{0.0F, 1.0F};
        return settings;
    }

    std::vector<InstanceID> m_Made;
};

TEST_F(TextGeneratorScriptClass, EveryCallIsBoundUnderItsManifestName)
{
    for (const char* name : kTextCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
}

TEST_F(TextGeneratorScriptClass, AGenerationIsReadBackThroughListsAndArrays)
{
    Ref<E::Font> font = MakeFont();
    Script([&] {
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
        // Nothing generated yet: every count is 0 and the lists stay empty.
        EXPECT_EQ(generator->get_vertexCount(), 0);
        EXPECT_EQ(generator->get_verts()->get_Count(), 0);

        E::TextSettingsRecord settings = Settings(font);
        settings.scaleFactor = 2.0F;
        settings.generationExtents = E::Vector2{100.0F, 30.0F};
        settings.verticalOverflow = 1;
        EXPECT_TRUE(generator->GenerateIfChanged(S("ab\ncd"), settings));
        const E::Rect extents = generator->get_rectExtents();
        EXPECT_EQ(extents.x, 0.0F);
        EXPECT_EQ(extents.width, 200.0001F);
        EXPECT_EQ(extents.height, 60.0001F);
        // Five characters and the closing line end, one quad each.
        EXPECT_EQ(generator->get_vertexCount(), 24);
        EXPECT_EQ(generator->get_characterCount(), 6);
        EXPECT_EQ(generator->get_lineCount(), 2);

        Ref<E::TextGenerator::VertexList> verts = generator->get_verts();
        ASSERT_EQ(verts->get_Count(), 24);
        const E::UIVertex first = verts->get_Item(0);
        EXPECT_EQ(first.color.r, 255);
        EXPECT_EQ(first.color.g, 0);
        EXPECT_EQ(first.normal.z, -1.0F);
        EXPECT_EQ(first.tangent.w, -1.0F);
        // y grows upward from the top of the box: the first glyph hangs below 0.
        EXPECT_EQ(verts->get_Item(3).position.y, -10.0F);
        EXPECT_EQ(generator->GetVerticesArray()->get_Length(), 24);

        Ref<E::TextGenerator::CharacterList> characters = generator->get_characters();
        ASSERT_EQ(characters->get_Count(), 6);
        EXPECT_EQ(characters->get_Item(1).cursorPos.x, 10.0F);
        EXPECT_EQ(characters->get_Item(1).charWidth, 10.0F);
        EXPECT_EQ(characters->get_Item(3).cursorPos.y, -16.0F);
        EXPECT_EQ(generator->GetCharactersArray()->get_Length(), 6);

        Ref<E::TextGenerator::LineList> lines = generator->get_lines();
        ASSERT_EQ(lines->get_Count(), 2);
        EXPECT_EQ(lines->get_Item(1).startCharIdx, 3);
        EXPECT_EQ(lines->get_Item(1).height, 16);
        EXPECT_EQ(generator->GetLinesArray()->get_Length(), 2);

        // A list of the caller's is filled the same way, its old items replaced.
        auto mine = Durnex::New<E::TextGenerator::LineList>();
        mine->Add(E::UILineInfo{7, 7});
        mine->Add(E::UILineInfo{7, 7});
        mine->Add(E::UILineInfo{7, 7});
        generator->GetLines(mine);
        ASSERT_EQ(mine->get_Count(), 2);
        EXPECT_EQ(mine->get_Item(0).startCharIdx, 0);
        generator->Dispose();
    });
    EXPECT_TRUE(m_Log->Messages().empty()) << m_Log->Messages().front();
}

TEST_F(TextGeneratorScriptClass, OnlyAChangedTextOrSettingGeneratesAgain)
{
    Ref<E::Font> font = MakeFont();
    Script([&] {
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
        E::TextSettingsRecord settings = Settings(font);
        generator->GenerateIfChanged(S("same"), settings);
        generator->get_verts();
        ASSERT_TRUE(generator->m_CachedVerts);
        // Equal text and settings: nothing happens, the read-back stays.
        EXPECT_TRUE(generator->GenerateIfChanged(S("same"), settings));
        EXPECT_TRUE(generator->m_CachedVerts);
        // The last flag alone does not count.
        settings.keepLayingOut = true;
        generator->GenerateIfChanged(S("same"), settings);
        EXPECT_TRUE(generator->m_CachedVerts);
        // Colours that give the same bytes are the same colour.
        settings.color.g = 0.001F;
        generator->GenerateIfChanged(S("same"), settings);
        EXPECT_TRUE(generator->m_CachedVerts);
        settings.color.g = 0.5F;
        generator->GenerateIfChanged(S("same"), settings);
        EXPECT_FALSE(generator->m_CachedVerts);
        generator->get_verts();
        generator->GenerateIfChanged(S("other"), settings);
        EXPECT_FALSE(generator->m_CachedVerts);
        generator->Dispose();
    });
}

TEST_F(TextGeneratorScriptClass, SettingsCompareAsTheGenerationSeesThem)
{
    Ref<E::Font> font = MakeFont();
    E::TextSettingsRecord a = Settings(font);
    E::TextSettingsRecord b = Settings(font);
    EXPECT_TRUE(a.Equals(b));
    struct Change
    {
        const char* what;
        void (*apply)(E::TextSettingsRecord&);
        bool equal;
    };
    const Change changes[] = {
        {"colour within a byte", [](E::TextSettingsRecord& s) { s.color.b = 0.0019F; }, true},
        {"colour above 1", [](E::TextSettingsRecord& s) { s.color.r = 7.0F; }, true},
        {"colour by a byte", [](E::TextSettingsRecord& s) { s.color.b = 0.004F; }, false},
        {"scale nearly equal", [](E::TextSettingsRecord& s) { s.scaleFactor = 1.0000001F; }, true},
        {"scale", [](E::TextSettingsRecord& s) { s.scaleFactor = 1.001F; }, false},
        {"extents nearly equal", [](E::TextSettingsRecord& s) { s.generationExtents.x = 100.00001F; }, true},
        {"pivot", [](E::TextSettingsRecord& s) { s.pivot.y = 0.5F; }, false},
        {"anchor", [](E::TextSettingsRecord& s) { s.textAnchor = 4; }, false},
        {"overflow", [](E::TextSettingsRecord& s) { s.horizontalOverflow = 1; }, false},
        {"rich text", [](E::TextSettingsRecord& s) { s.richText = true; }, false},
        {"out of bounds", [](E::TextSettingsRecord& s) { s.generateOutOfBounds = true; }, false},
        {"last flag", [](E::TextSettingsRecord& s) { s.keepLayingOut = true; }, true},
        {"no font", [](E::TextSettingsRecord& s) { s.font = Ref<E::Font>(); }, false},
    };
    for (const Change& change : changes)
    {
        E::TextSettingsRecord changed = Settings(font);
        change.apply(changed);
        EXPECT_EQ(a.Equals(changed), change.equal) << change.what;
    }
    // A destroyed font equals no font.
    E::TextSettingsRecord none = Settings(font);
    none.font = Ref<E::Font>();
    DestroyObjectImmediate(FindLiveObject(m_Made.front()));
    EXPECT_TRUE(a.Equals(none));
}

TEST_F(TextGeneratorScriptClass, MisuseRaisesGetRefAndANullListRaisesFirst)
{
    Ref<E::TextGenerator> generator;
    Script([&] {
        generator = Durnex::New<E::TextGenerator>();
        generator->Dispose();
    });
    System::Exception* raised = RaisedBy([&] { generator->get_vertexCount(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(raised), "GetRef");
    raised = RaisedBy([&] { generator->GetVertices(Ref<E::TextGenerator::VertexList>()); });
    EXPECT_EQ(ClassNameOf(raised), "System.ArgumentException");
    EXPECT_EQ(MessageOf(raised), "The results list cannot be null");
    // Disposing twice does nothing.
    Script([&] { generator->Dispose(); });
}

TEST_F(TextGeneratorScriptClass, WithoutAFontNothingIsGenerated)
{
    Script([&] {
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
        EXPECT_FALSE(generator->GenerateIfChanged(S("text"), Settings(Ref<E::Font>())));
        EXPECT_EQ(generator->get_vertexCount(), 0);
        EXPECT_EQ(generator->GetCharactersArray()->get_Length(), 0);
        generator->Dispose();
    });
}

TEST_F(TextGeneratorScriptClass, ABitmapFontDropsSizeOverridesWithAWarning)
{
    Ref<E::Font> font = MakeFont();
    Script([&] {
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
        E::TextSettingsRecord settings = Settings(font);
        settings.fontSize = 40;
        settings.bestFit = true;
        settings.bestFitMaxSize = 50;
        EXPECT_TRUE(generator->GenerateIfChanged(S("ab"), settings));
        // The font's own size: 10 pixels an advance.
        EXPECT_EQ(generator->get_characters()->get_Item(2).cursorPos.x, 20.0F);
        EXPECT_EQ(generator->get_fontSizeUsedForBestFit(), 0);
        generator->Dispose();
    });
    EXPECT_EQ(m_Log->CountMessage("Font size and style overrides are only supported for dynamic fonts."), 1u);
    EXPECT_EQ(m_Log->CountMessage("BestFit is only supported for dynamic fonts."), 1u);
}

TEST_F(TextGeneratorScriptClass, FontCallsAnswerFromTheEngineFont)
{
    Ref<E::Font> font = MakeFont();
    Script([&] {
        EXPECT_FALSE(font->get_dynamic());
        EXPECT_EQ(font->get_fontSize(), 16);
        EXPECT_TRUE(font->HasCharacter(u'a'));
        EXPECT_FALSE(font->HasCharacter(u'\x4E00'));
        EXPECT_EQ(font->get_material().Get(), nullptr);
    });
    DestroyObjectImmediate(FindLiveObject(m_Made.front()));
    System::Exception* raised = RaisedBy([&] { font->get_fontSize(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}
} // namespace
} // namespace TextGeneratorScriptClassTests
