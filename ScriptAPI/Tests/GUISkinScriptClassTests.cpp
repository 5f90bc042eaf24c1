// The script-side styles and skins over the engine's style records, with
// the engine's own script image: slots and their names, the case-ignoring
// cache, lookups that fail, the current skin and its font, and the values
// the style wrappers derive from the records.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Text/Font.h"
#include "ScriptAPI/GUISkin.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace GUISkinScriptClassTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

// Exercises script-side skins and styles, comparing what they return with the native style records
// they point to. Script calls run inside RaisedBy, and a null result means that nothing was
// raised. The current skin and the default font are shared beyond a single skin, so the tests and
// the fixture clear them afterwards. Native fonts made for a test are kept in a list and deleted
// before the engine goes down, and the log is restarted after start-up so that message counts
// belong to the test alone.
Ref<System::String> SkinText(const char* text)
{
    return Durnex::NewString(text);
}

std::string SkinUtf8(const Ref<System::String>& text)
{
    return Durnex::StringToUtf8(text);
}

// Returns the record itself, not a copy, so later writes through the style are seen. The style
// must still hold its record.
const ::GUIStyle& SkinRecordOf(const Ref<E::GUIStyle>& style)
{
    return *static_cast<const ::GUIStyle*>(style->m_Ptr);
}

namespace
{
class GUISkinScriptTest : public EngineImageTest::EngineImageFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since it brings up the log and the engine image that the
        // rest depends on.
        EngineImageFixture::SetUp();
        // What the start-up logged is not the test's.
        m_Log.reset();
        m_Log.emplace();
    }
    void TearDown() override
    {
        // Fonts are deleted while the engine is still up, and the remembered default fonts are
        // dropped before the base fixture shuts it down.
        for (::Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        ::GUIStyle::ForgetDefaultFonts();
        EngineImageFixture::TearDown();
    }

    // The fixture keeps the font and deletes it in TearDown, so callers must not. The line spacing
    // is the only property the tests rely on.
    Font* MakeFont(float lineSpacing)
    {
        auto* font = static_cast<Font*>(CreateObjectOfClass(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(font, nullptr);
        font->SetLineSpacing(lineSpacing);
        m_Objects.push_back(font);
        return font;
    }

    static Ref<E::GUISkin> MakeSkin() { return E::ScriptableObject::CreateInstance<E::GUISkin>(); }

    std::vector<::Object*> m_Objects;
};

TEST_F(GUISkinScriptTest, TheCacheFillsEmptySlotsInSlotOrderAndNamesThem)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUISkin> skin = MakeSkin();
        ASSERT_NE(skin.Get(), nullptr);
        // Left without a name on purpose: building the cache must name it after its slot while
        // keeping the object.
        Ref<E::GUIStyle> button = Durnex::New<E::GUIStyle>();
        skin->m_button = button;
        // Cleared explicitly, so that the slot is empty whatever creating the skin has already put
        // there.
        skin->m_toggle = nullptr;
        skin->BuildStyleCache();
        // Slot 3 was empty: a fresh default style under slot 3's name.
        ASSERT_NE(skin->m_toggle.Get(), nullptr);
        EXPECT_EQ(SkinUtf8(skin->m_toggle->get_name()), "toggle");
        EXPECT_EQ(skin->m_button.Get(), button.Get()) << "a style in its slot stays";
        EXPECT_EQ(SkinUtf8(button->get_name()), "button");
        // The cache in the order it was built: 1, 2, 3, 4, 7, 5, 6, 8 ... 20.
        std::vector<std::string> names;
        Ref<System::Collections::Generic::List<Ref<E::GUIStyle>>> styles = skin->GetStyles();
        for (int32_t i = 0; i < styles->get_Count(); ++i)
            names.push_back(SkinUtf8(styles->get_Item(i)->get_name()));
        // Stops the test on a short list, because the range of eight taken below would run past
        // its end.
        ASSERT_EQ(names.size(), 20u);
        // The window, slot 7, stands before the text field and text area, slots 5 and 6. The names
        // are lower case even where the fields have capitals.
        const std::vector<std::string> firstEight = {"box", "button", "toggle", "label", "window", "textfield", "textarea", "horizontalslider"};
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8), firstEight);
        EXPECT_EQ(names.back(), "scrollview");
        // Every slot has a name of its own.
        std::sort(names.begin(), names.end());
        // unique only finds equal neighbours, which is why the names are sorted first. Getting the
        // end back means that no name occurs twice.
        EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    });
    EXPECT_EQ(raised, nullptr);
}

TEST_F(GUISkinScriptTest, NamesAreFoundInAnyCaseAndCustomStylesComeAfterTheSlots)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUISkin> skin = MakeSkin();
        skin->BuildStyleCache();
        // The very same object is expected, so a lookup in another case may not produce a new
        // style.
        EXPECT_EQ(skin->FindStyle(SkinText("BUTTON")).Get(), skin->m_button.Get());
        EXPECT_EQ(skin->FindStyle(SkinText("HorizontalScrollbar")).Get(), skin->m_horizontalScrollbar.Get());
        // Sliders and scrollbars find their parts by their own name and a suffix.
        Ref<System::String> thumb = System::String::Concat(skin->m_verticalScrollbar->get_name().Get(),
                                                           SkinText(E::GUISkin::kThumbSuffix).Get());
        EXPECT_EQ(skin->FindStyle(thumb).Get(), skin->m_verticalScrollbarThumb.Get());
        Ref<System::String> up = System::String::Concat(skin->m_verticalScrollbar->get_name().Get(),
                                                        SkinText(E::GUISkin::kUpButtonSuffix).Get());
        EXPECT_EQ(skin->FindStyle(up).Get(), skin->m_verticalScrollbarUpButton.Get());

        // Customs: one named like a slot, one without a name, a null element.
        Ref<E::GUIStyle> shadow = Durnex::New<E::GUIStyle>();
        shadow->set_name(SkinText("Button"));
        Ref<E::GUIStyle> unnamed = Durnex::New<E::GUIStyle>();
        // A new array holds nulls, and element 1 is left that way to show that building the cache
        // skips it.
        Ref<E::GUISkin::StyleArray> customs = E::GUISkin::StyleArray::New(3);
        (*customs)[0] = shadow;
        (*customs)[2] = unnamed;
        skin->set_customStyles(customs);
        // The cache ignores case, so "Button" takes over the entry of the slot's "button", being
        // added later. The slot field itself still holds its own style.
        EXPECT_EQ(skin->FindStyle(SkinText("button")).Get(), shadow.Get()) << "stored after the slot, under its own name";
        EXPECT_EQ(SkinUtf8(skin->m_button->get_name()), "button") << "the slot keeps its name";
        EXPECT_EQ(skin->FindStyle(SkinText("")).Get(), unnamed.Get());
        // Of the three elements, the first reuses an existing entry, the null adds none and the
        // unnamed one adds the empty name: 20 + 1 = 21.
        EXPECT_EQ(skin->GetStyles()->get_Count(), 21) << "20 slots and the empty name";
    });
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(m_Log->CountContaining("Unable to find style"), 0u);
}

TEST_F(GUISkinScriptTest, AMissingNameGivesTheRedErrorStyleAndOneWarning)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUISkin> skin = MakeSkin();
        // FindStyle reports a miss by returning null, and leaves the warning to GetStyle.
        EXPECT_EQ(skin->FindStyle(SkinText("nothing")).Get(), nullptr) << "finding alone warns of nothing";
        EXPECT_EQ(m_Log->Count(), 0u);
        Ref<E::GUIStyle> error = skin->GetStyle(SkinText("nothing"));
        // The fallback is the one shared error style, not a style made for this lookup.
        EXPECT_EQ(error.Get(), E::GUISkin::get_error().Get());
        const ::GUIStyle& record = SkinRecordOf(error);
        EXPECT_EQ(record.m_StretchHeight, 1);
        EXPECT_EQ(record.m_States[0].m_TextColor, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
    });
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(m_Log->CountContaining("Unable to find style 'nothing'"), 1u);
    // The total is checked besides the match, so an extra message of another kind would fail as
    // well.
    EXPECT_EQ(m_Log->Count(), 1u) << "one warning, nothing else";
}

TEST_F(GUISkinScriptTest, ADestroyedSkinLogsAndFindsNothing)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUISkin> skin = MakeSkin();
        skin->BuildStyleCache();
        // Destroys the engine's side of the skin while the script reference stays usable. The
        // lookup after it must answer null and log, not raise.
        E::Object::DestroyImmediate(Ref<E::Object>(skin.Get()));
        EXPECT_EQ(skin->FindStyle(SkinText("button")).Get(), nullptr);
    });
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(m_Log->CountContaining("A destroyed GUI skin has no styles."), 1u);
}

TEST_F(GUISkinScriptTest, TheFontSetterChangesTheDefaultFontOnlyOnTheCurrentSkin)
{
    Font* first = MakeFont(10.0F);
    Font* second = MakeFont(11.0F);
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUISkin> current = MakeSkin();
        Ref<E::GUISkin> other = MakeSkin();
        current->MakeCurrent();
        EXPECT_EQ(E::GUISkin::s_Current.Get(), current.Get());
        // A native font has to be wrapped in its script object before a skin can take it.
        current->set_font(Durnex::Cast<E::Font>(Ref<System::Object>(GetOrCreateScriptObject(first))));
        EXPECT_EQ(::GUIStyle::GetDefaultFont(), first);
        other->set_font(Durnex::Cast<E::Font>(Ref<System::Object>(GetOrCreateScriptObject(second))));
        // The skin has stored the second font all the same. It takes effect as soon as that skin
        // becomes current, as the lines below show.
        EXPECT_EQ(::GUIStyle::GetDefaultFont(), first) << "a skin that is not current leaves the default font";
        other->MakeCurrent();
        EXPECT_EQ(::GUIStyle::GetDefaultFont(), second);
        // The static reference would otherwise go on holding a skin from this test.
        E::GUISkin::s_Current = nullptr;
    });
    EXPECT_EQ(raised, nullptr);
}

TEST_F(GUISkinScriptTest, LineHeightRoundsHalvesToEvenAndHeightNeedsWidthOnlyWithoutAFixedHeight)
{
    struct Case
    {
        float spacing;
        float lineHeight;
    };
    // The first two rows belong together: rounding halves up would turn 12.5 into 13, and cutting
    // off the fraction would turn 13.5 into 13. Only rounding to the even neighbour gives 12 and
    // 14.
    const Case cases[] = {{12.5F, 12.0F}, {13.5F, 14.0F}, {12.4F, 12.0F}, {12.6F, 13.0F}};
    for (const Case& c : cases)
    {
        Font* font = MakeFont(c.spacing);
        System::Exception* raised = RaisedBy([&] {
            Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
            // The font goes straight into the native record by its instance id, so no script font
            // object is involved.
            static_cast<::GUIStyle*>(style->m_Ptr)->m_Font = font->GetInstanceID();
            EXPECT_EQ(style->get_lineHeight(), c.lineHeight) << c.spacing;
        });
        EXPECT_EQ(raised, nullptr);
    }
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
        style->set_wordWrap(true);
        EXPECT_TRUE(style->get_isHeightDependantOnWidth());
        // Word wrap stays on, so the changed answer comes from the fixed height alone.
        style->set_fixedHeight(20.0F);
        EXPECT_FALSE(style->get_isHeightDependantOnWidth()) << "a fixed height needs no width";
    });
    EXPECT_EQ(raised, nullptr);
}

TEST_F(GUISkinScriptTest, StateAndOffsetWrappersPointIntoTheirStyleAndAreMadeOnce)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
        const ::GUIStyle& record = SkinRecordOf(style);
        Ref<E::GUIStyleState> onHover = style->get_onHover();
        // The wrapper points at element 5 of the record's own state array instead of holding a
        // copy, so the colour set below reaches the record directly.
        EXPECT_EQ(onHover->m_Ptr, &record.m_States[5]);
        EXPECT_EQ(onHover->m_SourceStyle.Get(), style.Get()) << "the state keeps its style alive";
        EXPECT_EQ(style->get_onHover().Get(), onHover.Get());
        onHover->set_textColor(E::Color{0.25F, 0.5F, 0.75F, 1.0F});
        EXPECT_EQ(record.m_States[5].m_TextColor, ColorRGBA(0.25F, 0.5F, 0.75F, 1.0F));
        style->get_padding()->set_left(7);
        EXPECT_EQ(record.m_Padding.m_Left, 7);
        EXPECT_EQ(style->get_border()->m_Ptr, &record.m_Border);
        EXPECT_EQ(style->get_margin()->m_Ptr, &record.m_Margin);
        // Margins are copied in; the given offset is not kept.
        Ref<E::RectOffset> given = Durnex::New<E::RectOffset>(1, 2, 3, 4);
        style->set_margin(given);
        EXPECT_EQ(record.m_Margin.m_Right, 2);
        given->set_right(9);
        // The record still has 2 after the given offset changed to 9, which shows that the setter
        // copied the numbers.
        EXPECT_EQ(record.m_Margin.m_Right, 2);
        EXPECT_EQ(SkinUtf8(given->ToString()), "RectOffset (l:1 r:9 t:3 b:4)");
        EXPECT_EQ(given->get_horizontal(), 10);
        // The offset is now 1, 9, 3, 4. The left edge moves from 0 to 1, and the width loses 1 +
        // 9, going from 100 to 90.
        const E::Rect inner = given->Remove(E::Rect{0.0F, 0.0F, 100.0F, 50.0F});
        EXPECT_EQ(inner.x, 1.0F);
        EXPECT_EQ(inner.width, 90.0F);
    });
    EXPECT_EQ(raised, nullptr);
}

TEST_F(GUISkinScriptTest, TheSkinConstructorMakesSettingsAndOneEmptyCustomStyle)
{
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUISkin> skin = MakeSkin();
        ASSERT_NE(skin->m_CustomStyles.Get(), nullptr);
        EXPECT_EQ(skin->m_CustomStyles->Length(), 1);
        // The single element is null, so a freshly made skin already relies on the cache skipping
        // null customs.
        EXPECT_EQ((*skin->m_CustomStyles)[0].Get(), nullptr);
        Ref<E::GUISettings> settings = skin->get_settings();
        ASSERT_NE(settings.Get(), nullptr);
        EXPECT_TRUE(settings->m_DoubleClickSelectsWord);
        EXPECT_TRUE(settings->m_TripleClickSelectsLine);
        EXPECT_EQ(settings->m_CursorFlashSpeed, -1.0F);
        EXPECT_EQ(settings->m_SelectionColor.b, 1.0F);
        EXPECT_EQ(settings->m_SelectionColor.r, 0.5F);
        // A null custom array is logged as a plain message, and the cache is still built.
        skin->set_customStyles(nullptr);
        EXPECT_NE(skin->FindStyle(SkinText("label")).Get(), nullptr);
    });
    EXPECT_EQ(raised, nullptr);
    // The message about the null array is the only thing asked for here, and its wording is left
    // open.
    EXPECT_FALSE(m_Log->Messages().empty());
}
TEST_F(GUISkinScriptTest, EnumeratingASkinBuildsItsCacheAndYieldsEveryStyleOnce)
{
    // Collected outside the lambda, so the names can be checked after the script call has ended.
    std::vector<std::string> names;
    bool labelFilled = false;
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUISkin> skin = MakeSkin();
        Ref<E::GUIStyle> custom = Durnex::New<E::GUIStyle>();
        custom->set_name(SkinText("extra"));
        Ref<E::GUISkin::StyleArray> customs = E::GUISkin::StyleArray::New(1);
        (*customs)[0] = custom;
        // Writes the field directly instead of using the setter, so that building the cache is
        // left to the enumeration.
        skin->m_CustomStyles = customs;
        // No cache yet, and a slot to fill when it is built.
        skin->m_Styles = nullptr;
        skin->m_label = nullptr;
        // A script's foreach finds the method by its name.
        Durnex::Method* method = Durnex::FindMethod(Durnex::ClassOf<E::GUISkin>(), "GetEnumerator", 0, 0);
        // The method is found by its name at run time, so a renamed or unregistered one shows up
        // here as null.
        ASSERT_NE(method, nullptr);
        System::Object* exception = nullptr;
        System::Object* result = Durnex::Invoke(method, skin.Get(), nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_NE(result, nullptr);
        // The cast on the next line checks nothing, so the class has to be confirmed first.
        ASSERT_EQ(Durnex::ObjectClass(result), Durnex::ClassOf<Durnex::Iterator>());
        auto* styles = static_cast<Durnex::Iterator*>(result);
        // Checked before the first MoveNext: the call itself builds the cache, and does not leave
        // that to the first step of the iteration.
        EXPECT_NE(skin->m_Styles.Get(), nullptr) << "the cache is built by the call";
        while (styles->MoveNext())
            names.push_back(SkinUtf8(Durnex::Cast<E::GUIStyle>(styles->get_Current())->get_name()));
        // Read while still inside the script call, and true only if building the cache put a style
        // into the slot emptied above.
        labelFilled = skin->m_label.Get() != nullptr;
    });
    EXPECT_EQ(raised, nullptr);
    EXPECT_TRUE(labelFilled);
    // Stops the test on a short list, since an element is taken by index below.
    ASSERT_EQ(names.size(), 21u) << "20 slots and the custom style";
    EXPECT_EQ(names.front(), "box");
    EXPECT_EQ(names[3], "label");
    // The custom style comes after the slots, the same order in which the cache was built.
    EXPECT_EQ(names.back(), "extra");
}
} // namespace
} // namespace GUISkinScriptClassTests
