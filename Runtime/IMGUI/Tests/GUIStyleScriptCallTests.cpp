// The style records' script calls as script code finds them by name, on
// script objects of the test image that carry the records' addresses.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"
#include "Runtime/Text/Font.h"

namespace
{
using GUIScriptTest::ScriptNativeRecord;

// Calls the script entries of RectOffset, GUIStyleState and GUIStyle by name and compares what
// they do with the native records behind the script objects. A test makes a script object with
// NewRecordObject, reaches its record through m_Ptr, and then writes on one side and reads on the
// other, so a setter and getter that share a mistake cannot hide it. Tests clean up their records
// and free their pins themselves. Engine objects they create go into m_Objects, which TearDown
// destroys before it stops the script side.
class GUIStyleScriptCallTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void SetUp() override
    {
        StartGUIRecordScripts();
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        StopGUIRecordScripts();
    }
    // Checks as well that the entry takes the address out of the script object, which is what lets
    // later calls notice that the record is gone. The object must not be null here, since its
    // m_Ptr is read afterwards.
    void Cleanup(const char* className, ScriptNativeRecord* object)
    {
        DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr)>((std::string("OrvelEngine.") + className + "::Cleanup").c_str())(object);
        EXPECT_EQ(object->m_Ptr, nullptr);
    }
    // Objects are added right after their null check, so TearDown still destroys them when a later
    // assertion ends the test.
    std::vector<Object*> m_Objects;
};

TEST_F(GUIStyleScriptCallTest, RectOffsetCalls)
{
    ScriptNativeRecord* offset = NewRecordObject("RectOffset");
    // This points at the lookup, not at an entry: each use first finds the entry by name and then
    // calls it with the second pair of parentheses.
    auto* set = DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, int32_t)>;
    auto* get = DurnexTest::ScriptCallEntry<int32_t(ScriptingObjectPtr)>;
    set("OrvelEngine.RectOffset::set_left")(offset, 1);
    set("OrvelEngine.RectOffset::set_right")(offset, 2);
    set("OrvelEngine.RectOffset::set_top")(offset, 3);
    set("OrvelEngine.RectOffset::set_bottom")(offset, 4);
    const RectOffset& record = *static_cast<RectOffset*>(offset->m_Ptr);
    // Each edge has a decimal place of its own, 1 + 20 + 300 + 4000 = 4321, so two swapped edges
    // would change the number.
    EXPECT_EQ(record.m_Left + 10 * record.m_Right + 100 * record.m_Top + 1000 * record.m_Bottom, 4321);
    EXPECT_EQ(get("OrvelEngine.RectOffset::get_left")(offset), 1);
    EXPECT_EQ(get("OrvelEngine.RectOffset::get_bottom")(offset), 4);
    // Left and right give 1 + 2 = 3, top and bottom 3 + 4 = 7; the edges all differ, so a sum over
    // the wrong pair shows.
    EXPECT_EQ(get("OrvelEngine.RectOffset::get_horizontal")(offset), 3);
    EXPECT_EQ(get("OrvelEngine.RectOffset::get_vertical")(offset), 7);
    Rectf rect(10, 20, 100, 50);
    // Remove moves the corner in by left and top and shrinks the size by both sums: x 10 + 1, y 20
    // + 3, width 100 - 3, height 50 - 7.
    EXPECT_EQ(DurnexTest::ScriptCallEntry<Rectf(ScriptingObjectPtr, Rectf*)>("OrvelEngine.RectOffset::INTERNAL_CALL_Remove")(offset, &rect),
              Rectf(11, 23, 97, 43));
    // The reference to the record is not used past this point; only the script object is, now
    // without an address.
    Cleanup("RectOffset", offset);
    // A record that is gone raises "GetRef"; cleaning up nothing does nothing.
    System::Exception* raised = DurnexTest::RaisedBy([&] { get("OrvelEngine.RectOffset::get_left")(offset); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(std::string(ScriptExceptionMessage(raised).c_str()), "GetRef");
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr)>("OrvelEngine.RectOffset::Cleanup")(nullptr);
    FreePins();
}

TEST_F(GUIStyleScriptCallTest, StyleStateCalls)
{
    ScriptNativeRecord* state = NewRecordObject("GUIStyleState");
    // Read straight from the record, so the setters below are checked without trusting the
    // getters.
    const GUIStyleState& record = *static_cast<GUIStyleState*>(state->m_Ptr);
    EXPECT_EQ(record.m_TextColor, ColorRGBA(0, 0, 0, 1));
    ColorRGBA red(1, 0, 0, 1);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, ColorRGBA*)>("OrvelEngine.GUIStyleState::INTERNAL_set_textColor")(state, &red);
    EXPECT_EQ(record.m_TextColor, red);

    auto* setBackground = DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, ScriptingObjectPtr)>("OrvelEngine.GUIStyleState::SetBackgroundInternal");
    auto* getBackground = DurnexTest::ScriptCallEntry<ScriptingObjectPtr(ScriptingObjectPtr)>("OrvelEngine.GUIStyleState::GetBackgroundInternal");
    auto* texture = static_cast<::Texture2D*>(CreateObjectOfClass(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    m_Objects.push_back(texture);
    ScriptingObjectPtr scriptTexture = GetOrCreateScriptObject(texture);
    ASSERT_NE(scriptTexture, nullptr);
    setBackground(state, scriptTexture);
    // The record names its texture by instance ID, not by pointer, so the IDs are what is compared
    // here and for the script object read back.
    EXPECT_EQ(record.m_Background, texture->GetInstanceID());
    EXPECT_EQ(GetScriptObjectInstanceId(getBackground(state)), texture->GetInstanceID());
    // Anything but a texture, null included, clears it.
    ScriptNativeRecord* notATexture = NewRecordObject("RectOffset");
    setBackground(state, notATexture);
    EXPECT_EQ(record.m_Background, 0);
    EXPECT_EQ(getBackground(state), nullptr);
    // Set again so that null has something to clear; the background is already 0 after the wrong
    // object.
    setBackground(state, scriptTexture);
    setBackground(state, nullptr);
    EXPECT_EQ(record.m_Background, 0);
    Cleanup("RectOffset", notATexture);
    Cleanup("GUIStyleState", state);
    FreePins();
}

// A state's background as a skin file reads it is a bare reference: one
// that names an object of another class (a damaged or hand-edited skin)
// reads back as no background, as the drawing takes it, never as an
// object of the wrong class where scripts expect a texture.
TEST_F(GUIStyleScriptCallTest, ABackgroundNamingAnObjectThatIsNoTextureReadsAsNone)
{
    auto* getBackground = DurnexTest::ScriptCallEntry<ScriptingObjectPtr(ScriptingObjectPtr)>(
        "OrvelEngine.GUIStyleState::GetBackgroundInternal");
    ScriptNativeRecord* state = NewRecordObject("GUIStyleState");
    GUIStyleState& record = *static_cast<GUIStyleState*>(state->m_Ptr);
    auto* other =
        static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(other, nullptr);
    other->ResetToDefaults();
    m_Objects.push_back(other);
    // Without a script object the null expected below would prove nothing, as the getter would
    // have had none to return.
    ASSERT_NE(GetOrCreateScriptObject(other), nullptr) << "the object has a script object a script could be handed";
    // Written into the record directly, as a loaded skin would leave it: the script setter clears
    // the background when given something other than a texture.
    record.m_Background = other->GetInstanceID();
    // The native check and the script getter have to agree that this reference is no background,
    // although the ID names a live object.
    EXPECT_FALSE(record.HasBackground());
    EXPECT_EQ(getBackground(state), nullptr);
    Cleanup("GUIStyleState", state);
    FreePins();
}

TEST_F(GUIStyleScriptCallTest, StyleCalls)
{
    ScriptNativeRecord* object = NewRecordObject("GUIStyle");
    GUIStyle& style = *static_cast<GUIStyle*>(object->m_Ptr);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, ScriptingStringPtr)>("OrvelEngine.GUIStyle::set_name")(object, NewScriptString("box"));
    EXPECT_STREQ(style.m_Name.c_str(), "box");
    EXPECT_EQ(std::string(ScriptStringToUtf8(DurnexTest::ScriptCallEntry<ScriptingStringPtr(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::get_name")(object)).c_str()),
              "box");

    auto* statePtr = DurnexTest::ScriptCallEntry<void*(ScriptingObjectPtr, int32_t)>("OrvelEngine.GUIStyle::GetStyleStatePtr");
    // The answer is an address inside the style's own record. There are eight states, so 7 is the
    // last valid index, and 8 and -1 must give null.
    EXPECT_EQ(statePtr(object, 7), &style.m_States[7]);
    EXPECT_EQ(statePtr(object, 8), nullptr) << "never past the record";
    EXPECT_EQ(statePtr(object, -1), nullptr);
    auto* offsetPtr = DurnexTest::ScriptCallEntry<void*(ScriptingObjectPtr, int32_t)>("OrvelEngine.GUIStyle::GetRectOffsetPtr");
    // The offsets are four: 2 is the padding, 3 the overflow assigned below, and 4 is already past
    // the end.
    EXPECT_EQ(offsetPtr(object, 2), &style.m_Padding);
    EXPECT_EQ(offsetPtr(object, 4), nullptr);
    RectOffset given;
    given.m_Left = 9;
    // The entry takes the address of a native offset, not a script object, so a local record will
    // do; its edges must arrive in the style's own overflow.
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, int32_t, void*)>("OrvelEngine.GUIStyle::AssignRectOffset")(object, 3, &given);
    EXPECT_EQ(style.m_Overflow.m_Left, 9);

    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, int32_t)>("OrvelEngine.GUIStyle::set_alignment")(object, 4);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, bool)>("OrvelEngine.GUIStyle::set_wordWrap")(object, true);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, bool)>("OrvelEngine.GUIStyle::set_stretchWidth")(object, false);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, bool)>("OrvelEngine.GUIStyle::set_stretchHeight")(object, true);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, float)>("OrvelEngine.GUIStyle::set_fixedHeight")(object, 24);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, int32_t)>("OrvelEngine.GUIStyle::set_fontSize")(object, 18);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, int32_t)>("OrvelEngine.GUIStyle::set_fontStyle")(object, 2);
    Vector2f offset(3, 4);
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, Vector2f*)>("OrvelEngine.GUIStyle::INTERNAL_set_contentOffset")(object, &offset);
    EXPECT_EQ(style.m_Alignment, 4);
    // The record keeps the flag as a number, so true from the script has to be stored as 1.
    EXPECT_EQ(style.m_WordWrap, 1);
    EXPECT_TRUE(DurnexTest::ScriptCallEntry<bool(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::get_wordWrap")(object));
    EXPECT_FALSE(DurnexTest::ScriptCallEntry<bool(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::get_stretchWidth")(object));
    EXPECT_TRUE(DurnexTest::ScriptCallEntry<bool(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::get_stretchHeight")(object));
    EXPECT_EQ(DurnexTest::ScriptCallEntry<float(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::get_fixedHeight")(object), 24.0F);
    // Never set in this test: it shows that setting the fixed height left the fixed width alone.
    EXPECT_EQ(DurnexTest::ScriptCallEntry<float(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::get_fixedWidth")(object), 0.0F);
    EXPECT_EQ(DurnexTest::ScriptCallEntry<int32_t(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::get_imagePosition")(object), 0);
    // Size and font style in one number: 18 * 10 + 2 = 182.
    EXPECT_EQ(style.m_FontSize * 10 + style.m_FontStyle, 182);
    EXPECT_EQ(style.m_ContentOffset, offset);
    // With no font named by the style this answers null; it does not fall back to a default font.
    EXPECT_EQ(DurnexTest::ScriptCallEntry<ScriptingObjectPtr(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::GetFontInternal")(object), nullptr);

    // The style's own font, as scripts give it and read it back; the line
    // height from the style's address (none: 0).
    auto* font = static_cast<Font*>(CreateObjectOfClass(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(font, nullptr);
    m_Objects.push_back(font);
    font->SetLineSpacing(19);
    // Named in the record by instance ID, so only the reading back goes through a script call.
    style.m_Font = font->GetInstanceID();
    EXPECT_EQ(GetScriptObjectInstanceId(DurnexTest::ScriptCallEntry<ScriptingObjectPtr(ScriptingObjectPtr)>(
                  "OrvelEngine.GUIStyle::GetFontInternal")(object)),
              font->GetInstanceID());
    // This entry takes the style's native address instead of its script object, so null is a
    // possible argument and must give a height of 0.
    auto* lineHeight = DurnexTest::ScriptCallEntry<float(void*)>("OrvelEngine.GUIStyle::Internal_GetLineHeight");
    EXPECT_EQ(lineHeight(&style), font->GetLineSpacing(0));
    EXPECT_EQ(lineHeight(nullptr), 0.0F);
    // The default font from a script font; anything else than a font: the built-in one (none here).
    auto* setDefault = DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::SetDefaultFont");
    setDefault(GetOrCreateScriptObject(font));
    EXPECT_EQ(GUIStyle::GetDefaultFont(), font);
    // A live script object, but of a style and not a font, so the font set just before must not
    // remain the default.
    setDefault(object);
    EXPECT_EQ(GUIStyle::GetDefaultFont(), nullptr);
    // The default font is shared by all styles and outlives this test, so it is forgotten before
    // TearDown destroys the font.
    GUIStyle::ForgetDefaultFonts();
    Cleanup("GUIStyle", object);
    FreePins();
}
} // namespace
