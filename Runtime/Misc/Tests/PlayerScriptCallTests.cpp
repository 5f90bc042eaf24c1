// The native bodies of the input and time script calls: their registration
// by name, the key-code check that raises into the script caller, and the
// reads through the managers in their slots.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"
#include "Runtime/Misc/ApplicationInternalCalls.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/TouchTable.h"

namespace MessageTest
{
namespace
{
class PlayerScriptCallTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_Input = static_cast<InputManager*>(CreateObjectOfClass(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time = static_cast<TimeManager*>(CreateObjectOfClass(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Input, nullptr);
        ASSERT_NE(m_Time, nullptr);
        SetManagerInContext(kInputManagerSlot, m_Input);
        SetManagerInContext(kTimeManagerSlot, m_Time);
        RegisterInputInternalCalls();
        RegisterApplicationInternalCalls();
        RegisterTimeInternalCalls();
    }
    void TearDown() override
    {
        DeleteObject(m_Input);
        DeleteObject(m_Time);
        Fixture::TearDown();
    }

    // The message of the script exception the call raised (its class is the
    // thrower's concern); empty when none.
    template<class Call>
    static std::string RaisedMessage(Call call)
    {
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& raised)
        {
            ScriptingExceptionPtr exception = raised.Exception();
            return ScriptExceptionMessage(exception).c_str();
        }
        return "";
    }

    InputManager* m_Input = nullptr;
    TimeManager* m_Time = nullptr;
};

TEST_F(PlayerScriptCallTest, GetKeyDownIntChecksTheKeyCode)
{
    for (int32_t code : {570, -1, 1000, INT_MAX, INT_MIN})
    {
        EXPECT_EQ(RaisedMessage([code] { InputGetKeyDownInt(code); }), "Invalid KeyCode enum.")
            << code;
    }
    EXPECT_EQ(RaisedMessage([] { EXPECT_FALSE(InputGetKeyDownInt(0)); }), "");
    EXPECT_FALSE(InputGetKeyDownInt(569));
    m_Input->SetKeyState(569, true);
    EXPECT_TRUE(InputGetKeyDownInt(569));
    EXPECT_TRUE(InputGetKeyDownInt(1) == false);
    m_Input->EndFrame();
    EXPECT_FALSE(InputGetKeyDownInt(569));
}

TEST_F(PlayerScriptCallTest, CallsAreRegisteredUnderTheirScriptNames)
{
    const char* const names[] = {
        "OrvelEngine.Input::GetKeyDownInt", "OrvelEngine.Input::GetAxis", "OrvelEngine.Input::GetAxisRaw",
        "OrvelEngine.Input::GetButton", "OrvelEngine.Input::GetButtonDown", "OrvelEngine.Input::GetButtonUp",
        "OrvelEngine.Input::GetMouseButton", "OrvelEngine.Input::GetMouseButtonDown",
        "OrvelEngine.Input::GetMouseButtonUp", "OrvelEngine.Application::Quit", "OrvelEngine.Time::get_time",
        "OrvelEngine.Time::get_deltaTime", "OrvelEngine.Time::set_timeScale", "OrvelEngine.Time::get_frameCount",
        "OrvelEngine.Time::get_realtimeSinceStartup", "OrvelEngine.Input::get_touchCount", "OrvelEngine.Input::GetTouch",
    };
    for (const char* name : names)
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    EXPECT_EQ(ResolveInternalCallEntry("OrvelEngine.Input::GetKeyDownInt"),
              reinterpret_cast<const void*>(&InputGetKeyDownInt));
}

TEST_F(PlayerScriptCallTest, TouchCallsReadTheFramesTouchesAndCheckTheIndex)
{
    auto touchCount = ResolveTypedInternalCall<int32_t()>("OrvelEngine.Input::get_touchCount");
    auto getTouch = ResolveTypedInternalCall<TouchInfo(int32_t)>("OrvelEngine.Input::GetTouch");
    ASSERT_NE(touchCount, nullptr);
    ASSERT_NE(getTouch, nullptr);
    InitInputStores();
    UIView view(0.0F, 0.0F, 320.0F, 480.0F);
    UITouch finger(&view, {10.0F, 20.0F}, kUITouchPhaseBegan, 1.0);
    UpdateTouchTable({&finger}, {&finger});
    EndInputFrame();
    EXPECT_EQ(touchCount(), 1);
    TouchInfo touch{};
    EXPECT_EQ(RaisedMessage([&] { touch = getTouch(0); }), "");
    EXPECT_EQ(touch.rawPosition, Vector2f(10.0F, 20.0F));
    for (int32_t index : {-1, 1, 1000})
        EXPECT_EQ(RaisedMessage([&] { getTouch(index); }), "Index out of bounds.") << index;
    ShutdownInputStores();
}

TEST_F(PlayerScriptCallTest, ThePlayersCallStepBindsTheBuiltinResourceCall)
{
    const char* const lookup = "OrvelEngine.Resources::GetBuiltinResource(System.Type,System.String)";
    const void* before = ResolveInternalCallEntry(lookup);
    RegisterPlayerInternalCalls();
    const void* bound = ResolveInternalCallEntry(lookup);
    EXPECT_EQ(before, nullptr);
    ASSERT_NE(bound, nullptr);
    // Its empty-path check shows it is the built-in resources' body.
    auto call = reinterpret_cast<ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingStringPtr)>(const_cast<void*>(bound));
    ScriptingObjectPtr anyType = ScriptClassTypeObject(GetScriptObjectClass(reinterpret_cast<ScriptingObjectPtr>(NewScriptString(""))));
    EXPECT_EQ(RaisedMessage([&] { call(anyType, NewScriptString("")); }), "Invalid path");
}

TEST_F(PlayerScriptCallTest, ThePlayersCallStepBindsTheResourceLoadCall)
{
    const char* const lookup = "OrvelEngine.Resources::Load(System.String,System.Type)";
    const void* before = ResolveInternalCallEntry(lookup);
    RegisterPlayerInternalCalls();
    const void* bound = ResolveInternalCallEntry(lookup);
    EXPECT_EQ(before, nullptr);
    ASSERT_NE(bound, nullptr);
    // Path first, then type: a null type is refused, and without a resource
    // manager any path gives null.
    auto call = reinterpret_cast<ScriptingObjectPtr (*)(ScriptingStringPtr, ScriptingObjectPtr)>(const_cast<void*>(bound));
    ScriptingObjectPtr anyType = ScriptClassTypeObject(GetScriptObjectClass(reinterpret_cast<ScriptingObjectPtr>(NewScriptString(""))));
    EXPECT_EQ(RaisedMessage([&] { call(NewScriptString("levelsetup"), nullptr); }), "(null)");
    ScriptingObjectPtr found = anyType;
    EXPECT_EQ(RaisedMessage([&] { found = call(NewScriptString("levelsetup"), anyType); }), "");
    EXPECT_EQ(found, nullptr);
}

TEST_F(PlayerScriptCallTest, CallsReachTheManagersInTheirSlots)
{
    auto getAxis = ResolveTypedInternalCall<float(ScriptingStringPtr)>("OrvelEngine.Input::GetAxis");
    auto getButton = ResolveTypedInternalCall<bool(ScriptingStringPtr)>("OrvelEngine.Input::GetButton");
    auto quit = ResolveTypedInternalCall<void()>("OrvelEngine.Application::Quit");
    auto setScale = ResolveTypedInternalCall<void(float)>("OrvelEngine.Time::set_timeScale");
    auto getScale = ResolveTypedInternalCall<float()>("OrvelEngine.Time::get_timeScale");
    ASSERT_TRUE(getAxis && getButton && quit && setScale && getScale);

    m_Input->SetKeyState(KeyCodeFromName("space"), true);
    m_Input->ProcessInput(0.01f);
    EXPECT_TRUE(getButton(NewScriptString("Jump")));
    EXPECT_EQ(getAxis(NewScriptString("Jump")), 1.0f);
    EXPECT_FALSE(getButton(nullptr));

    setScale(100.5f);
    EXPECT_EQ(getScale(), 1.0f);
    setScale(100.0f);
    EXPECT_EQ(getScale(), 100.0f);

    quit();
    EXPECT_TRUE(m_Input->IsQuitRequested());
}
} // namespace
} // namespace MessageTest
