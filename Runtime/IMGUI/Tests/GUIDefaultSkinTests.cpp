// The default skin as GUIUtility.Internal_GetDefaultSkin answers it across
// two engine runs in one process: the second run's objects are handed the
// first run's instance ids again.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"
#include "Runtime/Shaders/Shader.h"

namespace GUIDefaultSkinTests
{
// The built-in resources of the test: the skin under its file name.
Object* s_BuiltinSkin = nullptr;
Object* FindBuiltinSkin(ClassID classId, const char* name)
{
    const bool isSkin = classId == DurnexBehaviour::kClassID && std::strcmp(name, "GameSkin/GameSkin.guiskin") == 0;
    return isSkin ? s_BuiltinSkin : nullptr;
}

using GetDefaultSkinCall = ScriptingObjectPtr(int32_t);

class GUIDefaultSkinTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void StartRun()
    {
        StartGUIRecordScripts();
        if (HasFatalFailure())
            return;
        m_Running = true;
        Shader::SetBuiltinResourceFinder(&FindBuiltinSkin);
        m_GetDefaultSkin =
            DurnexTest::ScriptCallEntry<GetDefaultSkinCall>("OrvelEngine.GUIUtility::Internal_GetDefaultSkin");
        ASSERT_NE(m_GetDefaultSkin, nullptr);
    }
    void StopRun()
    {
        Shader::SetBuiltinResourceFinder(nullptr);
        s_BuiltinSkin = nullptr;
        m_GetDefaultSkin = nullptr;
        if (m_Running)
            StopGUIRecordScripts();
        m_Running = false;
    }
    void TearDown() override { StopRun(); }

    GetDefaultSkinCall* m_GetDefaultSkin = nullptr;
    bool m_Running = false;
};

TEST_F(GUIDefaultSkinTest, ASecondEngineRunLooksTheSkinUpAgainThoughItsOldIdNamesAnotherObject)
{
    StartRun();
    ASSERT_FALSE(HasFatalFailure());
    DurnexBehaviour& firstSkin = AddGUIObject("FirstSkin");
    ASSERT_NE(firstSkin.GetScriptingObject(), nullptr);
    s_BuiltinSkin = &firstSkin;
    EXPECT_EQ(m_GetDefaultSkin(0), firstSkin.GetScriptingObject());
    const InstanceID firstSkinId = firstSkin.GetInstanceID();
    StopRun();

    StartRun();
    ASSERT_FALSE(HasFatalFailure());
    // Made in the same order as in the first run, this one gets the skin's old id.
    DurnexBehaviour& other = AddGUIObject("NotTheSkin");
    ASSERT_EQ(other.GetInstanceID(), firstSkinId);
    DurnexBehaviour& secondSkin = AddGUIObject("SecondSkin");
    ASSERT_NE(secondSkin.GetScriptingObject(), nullptr);
    s_BuiltinSkin = &secondSkin;
    // Every skin mode answers the same skin.
    for (int32_t skinMode : {0, 1, 2})
    {
        EXPECT_EQ(m_GetDefaultSkin(skinMode), secondSkin.GetScriptingObject()) << "skin mode " << skinMode;
    }
    StopRun();
}
} // namespace GUIDefaultSkinTests
