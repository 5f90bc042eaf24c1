// The native label, button and toggle and the style's drawing and measuring
// calls as a script's OnGUI makes them: by manifest name, with script
// content, the style's address and the events the dispatcher sends.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"
#include "Runtime/Text/Font.h"

namespace
{
using GUIScriptTest::Recorded;

// What one OnGUI pass of the script answered.
struct GUIControlAnswers
{
    int64_t type;
    bool button;
    bool toggle;
    std::string mouseTooltip;
    int32_t hotControl;
    int32_t changed;
    int32_t mouseUsed;
};

class GUIControlScriptCallTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void SetUp() override
    {
        StartGUIRecordScripts();
        if (HasFatalFailure())
            return;
        m_Content = NewContent("Press", "Tip");
        AddGUIObject("A");
    }
    void TearDown() override
    {
        FreePins();
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        StopGUIRecordScripts();
    }

    // The script's OnGUI runs `pass` in every event; one event of the type
    // at the mouse position through the dispatcher.
    void Dispatch(int64_t type, float x, float y)
    {
        NativeEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        GetGUIEventDispatcher()->DoGUIEvent(event, type != kEventRepaint);
    }

    ScriptingObjectPtr m_Content = nullptr;
    std::vector<Object*> m_Objects;
    GUIStyle m_Style;
};

// A button and a toggle in one OnGUI: a press and release inside each
// answers true (the toggle its inverted value), a release outside keeps the
// toggle's value; the label keeps its tooltip at the repaint.
TEST_F(GUIControlScriptCallTest, TheLabelButtonAndToggleAnswerTheEventsOfAScriptsOnGUI)
{
    auto* doLabel = DurnexTest::ScriptCallEntry<void(Rectf*, ScriptingObjectPtr, void*)>("OrvelEngine.GUI::INTERNAL_CALL_DoLabel");
    auto* doButton = DurnexTest::ScriptCallEntry<bool(Rectf*, ScriptingObjectPtr, void*)>("OrvelEngine.GUI::INTERNAL_CALL_DoButton");
    auto* doToggle = DurnexTest::ScriptCallEntry<bool(Rectf*, int32_t, bool, ScriptingObjectPtr, void*)>(
        "OrvelEngine.GUI::INTERNAL_CALL_DoToggle");
    ASSERT_TRUE(doLabel != nullptr && doButton != nullptr && doToggle != nullptr);
    bool value = false;
    std::vector<GUIControlAnswers> answers;
    Recorded().roles["A"].more = [&](NativeEvent& event) {
        const int64_t type = event.type;
        Rectf labelRect(10, 100, 40, 20);
        Rectf buttonRect(10, 10, 40, 20);
        Rectf toggleRect(10, 50, 40, 20);
        doLabel(&labelRect, m_Content, &m_Style);
        const bool button = doButton(&buttonRect, m_Content, &m_Style);
        value = doToggle(&toggleRect, 4242, value, m_Content, &m_Style);
        const GUIState& gui = GetGUIState();
        answers.push_back({type, button, value, gui.mouseTooltip, GetGUIIDState().hotControl, gui.changed, gui.mouseUsed});
    };
    const struct
    {
        const char* what;
        int64_t type;
        float x, y;
        bool button, toggle;
        bool hot;
        int32_t changed;
    } steps[] = {
        {"press on the button", kEventMouseDown, 20, 20, false, false, true, 0},
        {"release on it", kEventMouseUp, 20, 20, true, false, false, 1},
        {"press on the toggle", kEventMouseDown, 20, 60, false, false, true, 0},
        {"release outside it", kEventMouseUp, 200, 200, false, false, false, 0},
        {"press on the toggle again", kEventMouseDown, 20, 60, false, false, true, 0},
        {"release on it", kEventMouseUp, 20, 60, false, true, false, 1},
        {"a press beside everything", kEventMouseDown, 200, 200, false, true, false, 0},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        answers.clear();
        Dispatch(step.type, step.x, step.y);
        ASSERT_FALSE(answers.empty());
        const GUIControlAnswers& last = answers.back();
        EXPECT_EQ(last.button, step.button);
        EXPECT_EQ(last.toggle, step.toggle);
        EXPECT_EQ(last.hotControl != 0, step.hot);
        EXPECT_EQ(last.changed, step.changed);
    }
    // At the repaint the label over the mouse keeps its tooltip; the button
    // under the mouse is hovered and uses the mouse.
    answers.clear();
    Dispatch(kEventRepaint, 20, 110);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().mouseTooltip, "Tip");
    answers.clear();
    Dispatch(kEventRepaint, 20, 20);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().mouseTooltip, "Tip");
    EXPECT_EQ(answers.back().mouseUsed, 1);
    answers.clear();
    Dispatch(kEventRepaint, 300, 300);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().mouseTooltip, "");
    EXPECT_EQ(answers.back().mouseUsed, 0);
    Recorded().roles["A"].more = nullptr;
}

// Without a style or a GUI pass the controls draw nothing, the button
// answers false and the toggle its value; a null content warns once per
// call and stands for empty content.
TEST_F(GUIControlScriptCallTest, ControlsWithoutAStyleOrContentAnswerTheirDefaults)
{
    auto* doButton = DurnexTest::ScriptCallEntry<bool(Rectf*, ScriptingObjectPtr, void*)>("OrvelEngine.GUI::INTERNAL_CALL_DoButton");
    auto* doToggle = DurnexTest::ScriptCallEntry<bool(Rectf*, int32_t, bool, ScriptingObjectPtr, void*)>(
        "OrvelEngine.GUI::INTERNAL_CALL_DoToggle");
    ASSERT_TRUE(doButton != nullptr && doToggle != nullptr);
    Rectf rect(10, 10, 40, 20);
    std::vector<bool> answers;
    // The layout pass before each event calls too: only the events count.
    Recorded().roles["A"].more = [&](NativeEvent& event) {
        if (event.type == kEventLayout)
            return;
        answers.push_back(doButton(&rect, m_Content, nullptr));
        answers.push_back(doToggle(&rect, 7, true, m_Content, nullptr));
        answers.push_back(doToggle(nullptr, 7, true, m_Content, &m_Style));
    };
    Dispatch(kEventMouseDown, 20, 20);
    Dispatch(kEventMouseUp, 20, 20);
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true, false, true, true}));
    EXPECT_EQ(GetGUIIDState().hotControl, 0);
    Recorded().roles["A"].more = nullptr;

    m_Log.emplace();
    Recorded().roles["A"].more = [&](NativeEvent& event) {
        if (event.type != kEventLayout)
            answers.push_back(doButton(&rect, nullptr, &m_Style));
    };
    answers.clear();
    Dispatch(kEventMouseDown, 20, 20);
    Dispatch(kEventMouseUp, 20, 20);
    EXPECT_EQ(answers, (std::vector<bool>{false, true})) << "empty content still presses";
    size_t warnings = 0;
    for (const auto& entry : m_Log->Entries())
        warnings += entry.message == "GUIContent is null. Use GUIContent.none." ? 1 : 0;
    EXPECT_EQ(warnings, 2u);
    Recorded().roles["A"].more = nullptr;
}

// The style's drawing and measuring calls reach their native operations
// with the converted content: the tooltip of the id-drawn style, the
// image's size in every measure.
TEST_F(GUIControlScriptCallTest, TheStylesDrawingAndMeasuringCallsTakeTheStylesAddressAndScriptContent)
{
    auto* draw2 = DurnexTest::ScriptCallEntry<void(void*, Rectf*, ScriptingObjectPtr, int32_t, bool)>(
        "OrvelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2");
    ASSERT_NE(draw2, nullptr);
    std::string tooltip;
    Recorded().roles["A"].more = [&](NativeEvent&) {
        Rectf rect(10, 10, 40, 20);
        draw2(&m_Style, &rect, m_Content, 99, false);
        tooltip = GetGUIState().mouseTooltip;
    };
    Dispatch(kEventRepaint, 20, 20);
    EXPECT_EQ(tooltip, "Tip") << "hovered";
    Dispatch(kEventRepaint, 80, 20);
    EXPECT_EQ(tooltip, "");
    Recorded().roles["A"].more = nullptr;

    // A 100 x 50 image alone, padded by 3 on the left and 2 at the bottom.
    auto* texture = static_cast<::Texture2D*>(CreateObjectOfClass(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    m_Objects.push_back(texture);
    texture->ResetToDefaults();
    ASSERT_TRUE(texture->InitTexture(100, 50, RGBA32, 0, 1));
    auto* content = static_cast<GUIScriptTest::ScriptGUIContent*>(NewContent("", ""));
    content->m_Image = Durnex::Ref<System::Object>(static_cast<System::Object*>(GetOrCreateScriptObject(texture)));
    m_Style.m_ImagePosition = 2;
    m_Style.m_WordWrap = 1;
    m_Style.m_Padding.m_Left = 3;
    m_Style.m_Padding.m_Bottom = 2;
    Vector2f size(0, 0);
    DurnexTest::ScriptCallEntry<void(void*, ScriptingObjectPtr, Vector2f*)>("OrvelEngine.GUIStyle::Internal_CalcSize")(&m_Style, content, &size);
    EXPECT_EQ(size, Vector2f(103, 52));
    EXPECT_EQ(DurnexTest::ScriptCallEntry<float(void*, ScriptingObjectPtr, float)>("OrvelEngine.GUIStyle::Internal_CalcHeight")(
                  &m_Style, content, 500),
              52.0F);
    float low = -1, high = -1;
    DurnexTest::ScriptCallEntry<void(void*, ScriptingObjectPtr, float*, float*)>("OrvelEngine.GUIStyle::Internal_CalcMinMaxWidth")(
        &m_Style, content, &low, &high);
    EXPECT_EQ(low, 103.0F);
    EXPECT_EQ(high, 103.0F);
    // Image only and wrapped: no layout, so the cursor is at (0, 0).
    Rectf rect(0, 0, 200, 100);
    Vector2f cursor(-1, -1);
    DurnexTest::ScriptCallEntry<void(void*, Rectf*, ScriptingObjectPtr, int32_t, Vector2f*)>(
        "OrvelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition")(&m_Style, &rect, content, 0, &cursor);
    EXPECT_EQ(cursor, Vector2f(0, 0));
    // Without a style every measure is 0.
    DurnexTest::ScriptCallEntry<void(void*, ScriptingObjectPtr, Vector2f*)>("OrvelEngine.GUIStyle::Internal_CalcSize")(nullptr, content, &size);
    EXPECT_EQ(size, Vector2f(0, 0));
}
} // namespace
