// The text generator and font script classes on the player's start-up:
// script code generates text over a bitmap font and reads back vertices,
// characters and lines through lists and arrays; a generation repeats only
// when the text or its settings changed.
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/GuiWindowCallback.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/TrackedHandle.h"

namespace TextGeneratorScriptClassTests
{
using namespace SceneTest;

namespace
{
// The binding test below walks this table. A script call added to the two classes is checked for
// its binding once its full name, class and method, stands here.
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

// Counts the native generators the script side releases.
int s_TextGeneratorReleases = 0;
// Handed to Install next to the counting function as its condition. It is constant, so counting
// does not depend on which test runs; tests that care reset the counter themselves.
bool TextGeneratorReleaseCounting()
{
    return true;
}
// Stands in front of the script side's release call. It counts a release when the object still
// holds a pointer, then passes the call on.
void CountTextGeneratorRelease(System::Object* self)
{
    // Reads the pointer stored 16 bytes into the script object, so this line depends on the field
    // layout of that class. The test comes before the replaced call because the pointer may be
    // gone afterwards. A null object or an empty pointer is not counted, which is how a Dispose
    // followed by Finalize can still add up to 1.
    if (self != nullptr && *reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(self) + 16) != nullptr)
        ++s_TextGeneratorReleases;
    // The replaced call still has to run, or the native generator would be counted but not
    // released.
    SwitchedInternalCall<&CountTextGeneratorRelease>::CallReplaced(self);
}
void InstallTextGeneratorReleaseCount()
{
    SwitchedInternalCall<&CountTextGeneratorRelease>::Install("OrvelEngine.TextGenerator::Dispose_cpp", &TextGeneratorReleaseCounting);
}
// The constant exists for its initializer: adding the installer during static initialization puts
// it in place before the test bodies run.
const bool s_TextGeneratorReleaseCountAdded = InternalCallSwitches::Add(&InstallTextGeneratorReleaseCount);

// What the font's rebuild listeners and the window functions heard.
std::vector<std::string> s_Heard;
// Plain static functions that the tests turn into script delegates with Create. Each leaves a word
// in s_Heard, so comparing the whole vector checks the calls, their number and their order at
// once.
struct TextGeneratorTestListeners
{
    // Runs with a null font too and records that case under its own word, so a test can tell that
    // the listener was reached before the null font raised.
    static void Event(Ref<E::Font> font) { s_Heard.push_back(font.Get() != nullptr ? "event" : "event without font"); }
    // Used for a handler that is removed without having been added; its word must not turn up in
    // s_Heard.
    static void Other(Ref<E::Font>) { s_Heard.push_back("other"); }
    static void Callback() { s_Heard.push_back("callback"); }
};
// Filled by the window functions below. It outlives a single test, so the test that reads it
// clears it first.
std::vector<std::string> s_Drawn;
struct TextGeneratorTestWindows
{
    static void First(int32_t id) { s_Drawn.push_back("first " + std::to_string(id)); }
    static void Second(int32_t id) { s_Drawn.push_back("second " + std::to_string(id)); }
};

// Fixture that makes fonts and remembers them by instance id, so that a test may destroy its font
// half-way and TearDown still works.
class TextGeneratorScriptClass : public Fixture
{
protected:
    void TearDown() override
    {
        // A font that a test has already destroyed is no longer found under its id and is skipped.
        // With stored pointers this loop would touch freed objects.
        for (InstanceID id : m_Made)
            if (::Object* object = FindLiveObject(id))
                DestroyObjectImmediate(object);
        // Memory of the engine's allocators goes back before they do.
        std::vector<InstanceID>().swap(m_Made);
        // The base comes last: the loop above still needs live engine objects, and the swap gives
        // back the vector's buffer, which clear() would have kept.
        Fixture::TearDown();
    }

    // The bitmap font of size 16 (advances of 10 pixels, lines 16 high).
    Ref<E::Font> MakeFont()
    {
        Ref<E::Font> font = MakeBitmapTestFont();
        // The id belongs to the native object behind the script reference, hence the step through
        // E::Object. In a test with one font, m_Made.front() is that font.
        m_Made.push_back(Native(Ref<E::Object>(font.Get()))->GetInstanceID());
        return font;
    }

    // The common starting point of the tests: opaque red, scale 1 and a box of 100 by 100. The
    // pivot (0, 1) puts the top left corner of the box at the origin, so x runs from 0 to the
    // right and the y of text inside the box is negative.
    static E::TextSettingsRecord Settings(const Ref<E::Font>& font)
    {
        // The empty braces keep the members not set below from being indeterminate. Later tests
        // count on the overflow modes being 0 and the flags false unless they set them.
        E::TextSettingsRecord settings{};
        settings.font = font;
        settings.color = E::Color{1.0F, 0.0F, 0.0F, 1.0F};
        settings.scaleFactor = 1.0F;
        settings.lineSpacing = 1.0F;
        settings.generationExtents = E::Vector2{100.0F, 100.0F};
        settings.pivot = E::Vector2{0.0F, 1.0F};
        return settings;
    }

    // Ids of the fonts made through MakeFont, in order of creation, whether or not they are still
    // alive.
    std::vector<InstanceID> m_Made;
};

TEST_F(TextGeneratorScriptClass, EveryCallIsBoundUnderItsManifestName)
{
    // EXPECT rather than ASSERT, so one run reports every name that is absent from the manifest or
    // has no entry, not just the first.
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
        // Reading the list before generating matters for later: the same getter must deliver 24
        // items after the generation, so an empty list kept from here would show.
        EXPECT_EQ(generator->get_verts()->get_Count(), 0);

        E::TextSettingsRecord settings = Settings(font);
        settings.scaleFactor = 2.0F;
        settings.generationExtents = E::Vector2{100.0F, 30.0F};
        settings.verticalOverflow = 1;
        EXPECT_TRUE(generator->GenerateIfChanged(S("ab\ncd"), settings));
        // The box comes back multiplied by the scale factor, plus a margin of 0.0001: 100 * 2
        // gives 200.0001 and 30 * 2 gives 60.0001. The glyph measures further down stay at the
        // bitmap font's own 10 and 16 despite the scale of 2.
        const E::Rect extents = generator->get_rectExtents();
        EXPECT_EQ(extents.x, 0.0F);
        EXPECT_EQ(extents.width, 200.0001F);
        EXPECT_EQ(extents.height, 60.0001F);
        // Five characters and the closing line end, one quad each.
        EXPECT_EQ(generator->get_vertexCount(), 24);
        EXPECT_EQ(generator->get_characterCount(), 6);
        EXPECT_EQ(generator->get_lineCount(), 2);

        Ref<E::TextGenerator::VertexList> verts = generator->get_verts();
        // ASSERT guards the indexed reads that follow. Inside the lambda it leaves only the
        // lambda, so the rest of the script block, Dispose included, is skipped while the code
        // after Script still runs.
        ASSERT_EQ(verts->get_Count(), 24);
        const E::UIVertex first = verts->get_Item(0);
        // The float colour arrives as bytes: red 1.0 becomes 255 and green 0.0 becomes 0.
        EXPECT_EQ(first.color.r, 255);
        EXPECT_EQ(first.color.g, 0);
        EXPECT_EQ(first.normal.z, -1.0F);
        EXPECT_EQ(first.tangent.w, -1.0F);
        // y grows upward from the top of the box: the first glyph hangs below 0.
        EXPECT_EQ(verts->get_Item(3).position.y, -10.0F);
        // The array form is a separate internal call from the list form, so its length is checked
        // on its own; the same goes for characters and lines below.
        EXPECT_EQ(generator->GetVerticesArray()->get_Length(), 24);

        Ref<E::TextGenerator::CharacterList> characters = generator->get_characters();
        ASSERT_EQ(characters->get_Count(), 6);
        // Index 1 is 'b', which starts one advance of 10 after 'a'.
        EXPECT_EQ(characters->get_Item(1).cursorPos.x, 10.0F);
        EXPECT_EQ(characters->get_Item(1).charWidth, 10.0F);
        // Index 3 is 'c', the first character of the second line, one line height of 16 below the
        // top at 0.
        EXPECT_EQ(characters->get_Item(3).cursorPos.y, -16.0F);
        EXPECT_EQ(generator->GetCharactersArray()->get_Length(), 6);

        Ref<E::TextGenerator::LineList> lines = generator->get_lines();
        ASSERT_EQ(lines->get_Count(), 2);
        // The line break takes an index of its own: a is 0, b is 1, the break is 2, so the second
        // line starts at 3.
        EXPECT_EQ(lines->get_Item(1).startCharIdx, 3);
        EXPECT_EQ(lines->get_Item(1).height, 16);
        EXPECT_EQ(generator->GetLinesArray()->get_Length(), 2);

        // A list of the caller's is filled the same way, its old items replaced.
        auto mine = Durnex::New<E::TextGenerator::LineList>();
        // Three old items against two new ones: appending would give a count of 5, and overwriting
        // in place without shrinking would leave 3.
        mine->Add(E::UILineInfo{7, 7});
        mine->Add(E::UILineInfo{7, 7});
        mine->Add(E::UILineInfo{7, 7});
        generator->GetLines(mine);
        ASSERT_EQ(mine->get_Count(), 2);
        EXPECT_EQ(mine->get_Item(0).startCharIdx, 0);
        generator->Dispose();
    });
    // The generation must not log anything. The streamed front() is evaluated only when the check
    // fails, that is when there is a message, so an empty log is no problem here.
    EXPECT_TRUE(m_Log->Messages().empty()) << m_Log->Messages().front();
}

// Uses m_CachedVerts as the probe: get_verts sets it and a real generation clears it. While it
// stays true, no generation has happened since the last read-back.
TEST_F(TextGeneratorScriptClass, OnlyAChangedTextOrSettingGeneratesAgain)
{
    Ref<E::Font> font = MakeFont();
    Script([&] {
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
        E::TextSettingsRecord settings = Settings(font);
        generator->GenerateIfChanged(S("same"), settings);
        // Called for its effect on the flag; the returned list is not needed.
        generator->get_verts();
        // If the flag were not set here, the checks for false further down would pass without
        // proving anything.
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
        // 0.5 is far from byte 0, unlike 0.001, which scales to about 0.26 and so gives the byte 0
        // again.
        settings.color.g = 0.5F;
        generator->GenerateIfChanged(S("same"), settings);
        EXPECT_FALSE(generator->m_CachedVerts);
        // Sets the flag again, so that the next check shows the effect of the text alone; the
        // settings are the same as in the previous call.
        generator->get_verts();
        generator->GenerateIfChanged(S("other"), settings);
        EXPECT_FALSE(generator->m_CachedVerts);
        generator->Dispose();
    });
}

// Checks TextSettingsRecord::Equals one member at a time, as that comparison decides whether a
// request is generated again.
TEST_F(TextGeneratorScriptClass, SettingsCompareAsTheGenerationSeesThem)
{
    Ref<E::Font> font = MakeFont();
    E::TextSettingsRecord a = Settings(font);
    E::TextSettingsRecord b = Settings(font);
    EXPECT_TRUE(a.Equals(b));
    // One altered member per row. The lambdas capture nothing, which lets them convert to the
    // plain function pointer, and the text names the row when it fails.
    struct Change
    {
        const char* what;
        void (*apply)(E::TextSettingsRecord&);
        bool equal;
    };
    // Colours compare as clamped bytes: 0.0019 * 255 is about 0.48 and gives 0, 0.004 * 255 is
    // about 1.02 and gives 1, and 7.0 ends at 255 just as 1.0 does. Scale and extents compare with
    // a tolerance: 1.0000001F and 100.00001F are stored as different floats from 1 and 100, so an
    // exact comparison would call them unequal, while 1.001 must count as a change.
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
        // A new record for each row, so that the changes do not add up.
        E::TextSettingsRecord changed = Settings(font);
        change.apply(changed);
        EXPECT_EQ(a.Equals(changed), change.equal) << change.what;
    }
    // A destroyed font equals no font.
    E::TextSettingsRecord none = Settings(font);
    none.font = Ref<E::Font>();
    // Comes last because it kills the font that a, b and the changed records share. The record a
    // still holds its script reference, yet must now compare equal to one with a null font.
    DestroyObjectImmediate(FindLiveObject(m_Made.front()));
    EXPECT_TRUE(a.Equals(none));
}

TEST_F(TextGeneratorScriptClass, MisuseRaisesGetRefAndANullListRaisesFirst)
{
    // Declared outside the script block because the calls after it need the disposed generator.
    Ref<E::TextGenerator> generator;
    Script([&] {
        generator = Durnex::New<E::TextGenerator>();
        generator->Dispose();
    });
    // After Dispose there is no native generator left to ask, so even a plain count raises.
    System::Exception* raised = RaisedBy([&] { generator->get_vertexCount(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(raised), "GetRef");
    // The generator is still the disposed one. Getting the argument error instead of GetRef shows
    // that the list is checked before the native generator is needed.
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
        // The failure is reported by the return value; no exception is raised, and the generator
        // can still be asked for its counts.
        EXPECT_FALSE(generator->GenerateIfChanged(S("text"), Settings(Ref<E::Font>())));
        EXPECT_EQ(generator->get_vertexCount(), 0);
        // The array is there with length 0 and is not null, so callers can read its length without
        // a check.
        EXPECT_EQ(generator->GetCharactersArray()->get_Length(), 0);
        generator->Dispose();
    });
}

// The overrides are ignored, not refused: the generation still succeeds and the log says what was
// dropped.
TEST_F(TextGeneratorScriptClass, ABitmapFontDropsSizeOverridesWithAWarning)
{
    Ref<E::Font> font = MakeFont();
    Script([&] {
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
        E::TextSettingsRecord settings = Settings(font);
        // Differs from the font's own 16 on purpose. If 40 were applied in proportion, an advance
        // would be 25 and the closing character would stand at 50 instead of 20.
        settings.fontSize = 40;
        settings.bestFit = true;
        settings.bestFitMaxSize = 50;
        EXPECT_TRUE(generator->GenerateIfChanged(S("ab"), settings));
        // The font's own size: 10 pixels an advance.
        EXPECT_EQ(generator->get_characters()->get_Item(2).cursorPos.x, 20.0F);
        // Best fit was dropped along with the size, so there is no chosen size to report.
        EXPECT_EQ(generator->get_fontSizeUsedForBestFit(), 0);
        generator->Dispose();
    });
    // Each warning exactly once for the one generation, checked after the script block has
    // finished.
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
        // A character outside the test font: the answer has to be false and not an exception.
        EXPECT_FALSE(font->HasCharacter(u'\x4E00'));
        // The test font carries no material, and the getter passes that on as a null reference.
        EXPECT_EQ(font->get_material().Get(), nullptr);
    });
    // Destroys the engine font while the script object lives on. A call through that object must
    // then raise instead of reading a dead font.
    DestroyObjectImmediate(FindLiveObject(m_Made.front()));
    System::Exception* raised = RaisedBy([&] { font->get_fontSize(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}
// Compares each measure with the extents of a second generator that is given the lifted limits by
// hand, so the two paths must agree exactly.
TEST_F(TextGeneratorScriptClass, MeasuresAreTheExtentsOfAnUnlimitedGeneration)
{
    Ref<E::Font> font = MakeFont();
    Script([&] {
        Ref<E::TextGenerator> measurer = Durnex::New<E::TextGenerator>();
        Ref<E::TextGenerator> reference = Durnex::New<E::TextGenerator>();
        // A box one glyph wide and half a line high: limited, the text wraps and is cut.
        E::TextSettingsRecord settings = Settings(font);
        settings.generationExtents = E::Vector2{12.0F, 8.0F};
        // A copy to compare with at the end: measuring works with altered limits, but the caller's
        // record must come back unchanged.
        const E::TextSettingsRecord before = settings;

        E::TextSettingsRecord unlimited = settings;
        // Width is measured with both limits lifted. "abc" then stays on one line of 3 * 10 = 30,
        // although the box is 12 wide, and "de" with 20 is the shorter line.
        unlimited.verticalOverflow = 1;
        unlimited.horizontalOverflow = 1;
        unlimited.generateOutOfBounds = true;
        reference->GenerateAlways(S("abc\nde"), unlimited);
        const float width = measurer->MeasureWidth(S("abc\nde"), settings);
        EXPECT_EQ(width, reference->get_rectExtents().width);
        EXPECT_NEAR(width, 30.0F, 0.01F) << "three advances: the line is not wrapped";

        // For the height, wrapping stays on: the box width still breaks the lines and only the
        // limit on height is lifted. Leaving this at 1 would compare with the height of the
        // unwrapped text.
        unlimited.horizontalOverflow = 0;
        reference->GenerateAlways(S("abc\nde"), unlimited);
        // The same measurer served the width just before with the same text, so this also shows
        // that the width's layout is not reused for the height.
        const float height = measurer->MeasureHeight(S("abc\nde"), settings);
        EXPECT_EQ(height, reference->get_rectExtents().height);
        EXPECT_GT(height, 8.0F) << "no height limit";

        EXPECT_TRUE(settings.Equals(before));
        EXPECT_EQ(settings.verticalOverflow, 0);
        EXPECT_EQ(settings.horizontalOverflow, 0);
        EXPECT_FALSE(settings.generateOutOfBounds);
        measurer->Dispose();
        reference->Dispose();
    });
}

TEST_F(TextGeneratorScriptClass, TheVisibleCountLeavesOutTheClosingQuad)
{
    Ref<E::Font> font = MakeFont();
    Script([&] {
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
        // With no characters at all, taking away the closing one must not lead to -1.
        EXPECT_EQ(generator->get_visibleCharacterCount(), 0) << "nothing generated";
        E::TextSettingsRecord settings = Settings(font);
        generator->GenerateIfChanged(S(""), settings);
        // Empty text shows nothing either, so a closing entry alone does not count as visible.
        EXPECT_EQ(generator->get_visibleCharacterCount(), 0);
        generator->GenerateIfChanged(S("abc"), settings);
        // Three characters and the closing one make 4 quads of 4 vertices, 16 in all; leaving out
        // the closing quad gives 3.
        ASSERT_EQ(generator->get_vertexCount(), 16);
        EXPECT_EQ(generator->get_visibleCharacterCount(), 3);
        // A box of one line that fits two advances, cut where it wraps: one
        // quad and the closing one.
        settings.generationExtents = E::Vector2{25.0F, 16.0F};
        generator->GenerateIfChanged(S("abc"), settings);
        // 8 vertices are 2 quads, and one of them is the closing quad, which leaves 1.
        ASSERT_EQ(generator->get_vertexCount(), 8);
        EXPECT_EQ(generator->get_visibleCharacterCount(), 1);
        generator->Dispose();
    });
}

TEST_F(TextGeneratorScriptClass, AMissingOrDestroyedFontWarnsOnceAndGeneratesNothing)
{
    Ref<E::Font> dead = MakeFont();
    DestroyObjectImmediate(FindLiveObject(m_Made.front()));
    // A reference that was never set and one whose engine font is destroyed must behave alike,
    // down to the warnings.
    for (const Ref<E::Font>& font : {Ref<E::Font>(), dead})
    {
        // A new log for each font, so the counts of 1 below belong to this round alone.
        m_Log.reset();
        m_Log.emplace();
        Script([&] {
            Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
            E::TextSettingsRecord settings = Settings(font);
            settings.fontSize = 24;
            settings.fontStyle = 1;
            settings.bestFit = true;
            EXPECT_FALSE(generator->GenerateIfChanged(S("text"), settings));
            EXPECT_EQ(generator->get_vertexCount(), 0);
            EXPECT_EQ(generator->get_visibleCharacterCount(), 0);
            // The last settings are the ones asked for: the same request is answered without a word.
            EXPECT_EQ(generator->m_LastSettings.fontSize, 24);
            EXPECT_TRUE(generator->m_LastSettings.bestFit);
            // An unchanged request repeats the earlier outcome, here the failure.
            EXPECT_FALSE(generator->GenerateIfChanged(S("text"), settings));
            generator->Dispose();
        });
        // Still 1 after two requests, which shows that the second was answered without warning
        // again.
        EXPECT_EQ(m_Log->CountMessage("Font size and style overrides are only supported for dynamic fonts."), 1u);
        EXPECT_EQ(m_Log->CountMessage("BestFit is only supported for dynamic fonts."), 1u);
    }
}

TEST_F(TextGeneratorScriptClass, DisposingThenFinalizingReleasesTheNativeGeneratorOnce)
{
    // The counter is shared by the whole program, and other tests dispose generators too, so it
    // starts from 0 here.
    s_TextGeneratorReleases = 0;
    Script([&] {
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>(4);
        // The argument 4 is a number of characters, and room for the closing one is added: (4 + 1)
        // * 4 = 20 vertices and 4 + 1 = 5 characters.
        EXPECT_EQ(generator->m_Verts->get_Capacity(), 20);
        EXPECT_EQ(generator->m_Characters->get_Capacity(), 5);
        generator->Dispose();
        EXPECT_EQ(generator->m_Ptr, nullptr);
        // Called by hand to play the collector's part. With m_Ptr already null it must not release
        // a second time.
        generator->Finalize();
        // Through the disposable interface, as script code disposes it.
        Durnex::Method* dispose = Durnex::FindMethod(Durnex::ObjectClass(generator.Get()), "Dispose", 0, 0);
        ASSERT_NE(dispose, nullptr);
        Durnex::Class* disposable = Durnex::FindClass(Durnex::Corlib(), "System", "IDisposable");
        EXPECT_TRUE(Durnex::ClassDerivesFrom(Durnex::ObjectClass(generator.Get()), disposable));
    });
    EXPECT_EQ(s_TextGeneratorReleases, 1);
}

TEST_F(TextGeneratorScriptClass, TrackedHandlesCompareByTheirHandle)
{
    Script([&] {
        // Writes the number straight into m_Ptr. No real object is needed behind it, since the
        // checks below compare and hash the handle value itself.
        auto made = [](uintptr_t handle) {
            Ref<E::TrackedHandle> tracked = Durnex::New<E::TrackedHandle>();
            tracked->m_Ptr = reinterpret_cast<void*>(handle);
            return tracked;
        };
        Ref<E::TrackedHandle> none;
        Ref<E::TrackedHandle> zero = made(0);
        Ref<E::TrackedHandle> first = made(0x1234567890ABCDEFull);
        Ref<E::TrackedHandle> twin = made(0x1234567890ABCDEFull);
        Ref<E::TrackedHandle> other = made(0x42);
        struct Pair
        {
            const char* what;
            Ref<E::TrackedHandle> a, b;
            bool equal;
        };
        // Zero and null stand in both orders because the null side takes a different way through
        // the operator on the left than on the right.
        const Pair pairs[] = {
            {"two nulls", none, none, true},
            {"zero and null", zero, none, true},
            {"null and zero", none, zero, true},
            {"a handle and null", first, none, false},
            {"one handle twice", first, twin, true},
            {"two handles", first, other, false},
        };
        for (const Pair& pair : pairs)
        {
            EXPECT_EQ(E::TrackedHandle::op_Equality(pair.a, pair.b), pair.equal) << pair.what;
            // Inequality is checked on the same pairs, so it cannot drift away from being the
            // exact opposite of equality.
            EXPECT_EQ(E::TrackedHandle::op_Inequality(pair.a, pair.b), !pair.equal) << pair.what;
        }
        EXPECT_TRUE(first->Equals(twin.Get()));
        EXPECT_FALSE(first->Equals(S("text").Get())) << "another class is null";
        EXPECT_TRUE(zero->Equals(S("text").Get())) << "a zero handle equals null";
        EXPECT_TRUE(zero->Equals(nullptr));
        // As scripts call it: the class's own Equals.
        Durnex::Method* equals = Durnex::FindMethod(Durnex::ClassOf<E::TrackedHandle>(), "Equals", 1, 0);
        ASSERT_NE(equals, nullptr);
        EXPECT_EQ(Durnex::MethodClass(equals), Durnex::ClassOf<E::TrackedHandle>());
        const struct
        {
            Ref<E::TrackedHandle> self;
            System::Object* other;
            bool equal;
        } scriptCalls[] = {{first, twin.Get(), true}, {first, other.Get(), false}, {first, S("text").Get(), false}, {zero, nullptr, true}};
        for (const auto& call : scriptCalls)
        {
            // The runtime takes its arguments as an array of pointers. An object argument is the
            // object pointer itself, and null is a valid argument here.
            void* arguments[] = {call.other};
            System::Object* exception = nullptr;
            System::Object* answer = Durnex::Invoke(equals, call.self.Get(), arguments, &exception);
            // Must hold before the answer is unboxed, as a call that raised has no usable result.
            ASSERT_EQ(exception, nullptr);
            EXPECT_EQ(Durnex::Unbox<bool>(answer), call.equal);
        }
        // The hash is the low 32 bits of the handle: 0x1234567890ABCDEF leaves 0x90ABCDEF, a
        // negative number as int32_t.
        EXPECT_EQ(first->GetHashCode(), static_cast<int32_t>(0x90ABCDEFu));
        EXPECT_NE(Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "TrackedHandle"), nullptr);
    });
}

TEST_F(TextGeneratorScriptClass, ARebuiltTextureTellsTheListenersThenTheFontsCallback)
{
    // The list is shared between tests, and the first check below expects it empty.
    s_Heard.clear();
    Ref<E::Font> font = MakeFont();
    Script([&] {
        // Nobody listens and the font has no callback: nothing happens.
        E::Font::InvokeTextureRebuilt_Internal(font);
        EXPECT_TRUE(s_Heard.empty());
        Ref<E::Font::TextureRebuiltHandler> event = E::Font::TextureRebuiltHandler::Create<&TextGeneratorTestListeners::Event>();
        E::Font::add_textureRebuilt(event);
        // Keeps the chain as it is now. Comparing the pointers afterwards shows that a fruitless
        // removal leaves the very same delegate in place.
        Ref<E::Font::TextureRebuiltHandler> before = E::Font::s_TextureRebuilt;
        E::Font::remove_textureRebuilt(E::Font::TextureRebuiltHandler::Create<&TextGeneratorTestListeners::Other>());
        EXPECT_EQ(E::Font::s_TextureRebuilt.Get(), before.Get()) << "a handler never added changes nothing";
        // The callback belongs to this one font, while textureRebuilt is static and hears about
        // every font.
        font->m_FontTextureRebuildCallback = E::FontRebuildCallback::Create<&TextGeneratorTestListeners::Callback>();
        E::Font::InvokeTextureRebuilt_Internal(font);
    });
    // The comparison covers order and number: the event first, then the font's own callback, each
    // once.
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"event", "callback"}));
    s_Heard.clear();
    // With a null font the static listeners can still be called; the exception comes when the
    // font's own callback is needed.
    System::Exception* raised = RaisedBy([] { E::Font::InvokeTextureRebuilt_Internal(Ref<E::Font>()); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"event without font"})) << "the listeners ran first";
    // The static event would otherwise keep this test's listener for whatever runs later in the
    // same program.
    Script([] { E::Font::s_TextureRebuilt = Ref<E::Font::TextureRebuiltHandler>(); });
    EXPECT_NE(Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "FontRebuildCallback"), nullptr);
}

TEST_F(TextGeneratorScriptClass, AWindowCallbackCallsItsChainWithTheWindowId)
{
    s_Drawn.clear();
    Script([] {
        Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "GuiWindowCallback");
        ASSERT_NE(klass, nullptr);
        // The C++ delegate type and the class found by name must be one and the same, or scripts
        // and engine code would exchange incompatible delegates.
        EXPECT_EQ(Durnex::ClassOf<E::GuiWindowCallback>(), klass);
        EXPECT_NE(Durnex::FindMethod(klass, "Invoke", 1, 0), nullptr);
        // The order of the arguments to Combine is the order of the calls: First before Second.
        Ref<E::GuiWindowCallback> chain = E::GuiWindowCallback::Combine(E::GuiWindowCallback::Create<&TextGeneratorTestWindows::First>(),
                                                                         E::GuiWindowCallback::Create<&TextGeneratorTestWindows::Second>());
        // Combining yields another delegate of the same class, not of a general base class.
        EXPECT_EQ(Durnex::ObjectClass(chain.Get()), klass);
        chain->Invoke(3);
    });
    // Both functions receive the same id 3, so the argument reaches the whole chain and not just
    // one end of it.
    EXPECT_EQ(s_Drawn, (std::vector<std::string>{"first 3", "second 3"}));
}
} // namespace
} // namespace TextGeneratorScriptClassTests
