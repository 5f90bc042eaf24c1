#pragma once
// The bridge's script-field fixture with the GUI's native types registered
// and the script rect offsets and styles owning real natives.
#include <deque>
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIScriptFields.h"
#include "Runtime/IMGUI/RectOffset.h"

namespace IMGUITest
{
class IMGUIScriptFieldFixture : public ScriptFieldTest::ScriptFieldFixture
{
protected:
    void SetUp() override
    {
        RegisterIMGUIScriptFieldHandlers();
        ScriptFieldTest::RectOffsetObject::s_MakeNative = []() -> void* { return &Offsets().emplace_back(); };
        ScriptFieldTest::StyleObject::s_MakeNative = []() -> void* { return &Styles().emplace_back(); };
        ScriptFieldFixture::SetUp();
    }
    void TearDown() override
    {
        // The values the test's wrapper objects owned go with this run.
        ScriptFieldTest::RectOffsetObject::s_MakeNative = nullptr;
        ScriptFieldTest::StyleObject::s_MakeNative = nullptr;
        Offsets().clear();
        Styles().clear();
        ScriptFieldFixture::TearDown();
    }

    // Never moved while a test runs.
    static std::deque<::RectOffset>& Offsets()
    {
        static std::deque<::RectOffset> s_Offsets;
        return s_Offsets;
    }
    static std::deque<::GUIStyle>& Styles()
    {
        static std::deque<::GUIStyle> s_Styles;
        return s_Styles;
    }
};
} // namespace IMGUITest
