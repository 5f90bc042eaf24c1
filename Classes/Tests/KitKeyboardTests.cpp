// A kit text field's keyboard from end to end: the kit's UI manager opens
// the on-screen keyboard through the engine's script class, the engine's
// keyboard calls reach the shell's keyboard, the platform keyboard takes
// the typing, and the manager's frame polls hand the text back to the
// field. Secure text reaches the field and nothing else: not the log.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Classes/UI/KeyboardDelegate.h"
#include "Platform/UIKit/OnScreenKeyboard.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Input/UIManager.h"

namespace
{
// A text field's focus side as the kit's fields have it.
class Field : public InertControl, public IKeyFocusable
{
public:
    std::string text;
    // Handed to the manager when it reads the field, so a test fills it in before giving the field
    // the focus.
    KeyboardSettings settings{};
    // A count rather than a flag, so a second close would show as 2.
    int closed = 0;
    // Keeps the writes in order, so a repeated or partial write shows even when the final text is
    // right.
    std::vector<std::string> written;

    std::string get_name() override { return "Password"; }
    bool AcceptFocus() override { return true; }

    void OnFocusLost() override {}
    // Accepts the value unfiltered and returns the same text; the integer reference stays as the
    // caller set it.
    std::string WriteTextFromKeyboard(const std::string& value, int32_t&) override
    {
        written.push_back(value);
        text = value;
        return text;
    }
    // Answers in two ways: the keyboard's settings through the reference, the text to open with as
    // the result.
    std::string ReadTextForKeyboard(KeyboardSettings& out) override
    {
        out = settings;
        return text;
    }
    void OnKeyboardClosed() override { ++closed; }
    std::string get_Text() override { return text; }
    bool get_clearPlaceholder() override { return false; }
};

class KitKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts ahead of the engine, so the secrecy check at the end covers everything logged
        // from here on.
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine());
        m_Scripts = EngineScriptStartup::InstallScriptManager();
        ASSERT_NE(m_Scripts, nullptr);
        m_Time = static_cast<TimeManager*>(CreateObjectOfClass(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Time, nullptr);
        // The manager is put in its slot before it awakes, so code that looks it up there finds
        // this one.
        SetManagerInContext(kTimeManagerSlot, m_Time);
        m_Time->AwakeAfterLoad(kAwakeLoadedFromFile);
        m_Touches.emplace();
        m_Touches->Start(320, 480);
        RunLoop::Main().Reset();
        OnScreenKeyboard::Shared().Reset();
        KeyboardDelegate::Initialize();
        UIManager::ClearInstance();
    }
    void TearDown() override
    {
        UIManager::ClearInstance();
        KeyboardDelegate::Destroy();
        OnScreenKeyboard::Shared().Reset();
        RunLoop::Main().Reset();
        // TearDown also runs when an assertion ended SetUp early, so the touches and the time
        // manager may not exist yet.
        if (m_Touches)
            m_Touches->Stop();
        m_Touches.reset();
        // The slot is emptied before the object is deleted, or it would point at freed memory.
        SetManagerInContext(kTimeManagerSlot, nullptr);
        if (m_Time != nullptr)
            DeleteObject(m_Time);
        m_Log.reset();
        // The engine stops last, because the time manager deleted above was created through it.
        EngineScriptStartup::StopEngine(m_Scripts);
    }

    // One frame of the manager: the clock moves on, then its update.
    void Frame(UIManager& manager)
    {
        // Touches and clock move on first, so that the update polls with the new frame's state.
        m_Touches->EndFrame();
        m_Time->AdvanceFrameTime();
        manager.Update();
    }

    std::optional<TestSupport::LogCapture> m_Log;
    DurnexManager* m_Scripts = nullptr;
    TimeManager* m_Time = nullptr;
    std::optional<TouchInjector> m_Touches;
};

TEST_F(KitKeyboardTest, ASecureFieldGetsWhatWasTypedThroughTheShellsKeyboardAndTheLogNeverSeesIt)
{
    UIManager manager;
    manager.pointerMode = PointerMode::Touch;
    manager.Awake();
    Frame(manager);

    Field field;
    field.settings.secure = true;
    field.settings.keyboardType = 1;
    // Setting the target reads the field's settings and sends the request at once, which is why
    // both settings are filled in above and no frame is needed before the next check.
    manager.set_KeyTarget(&field);
    EXPECT_TRUE(KeyboardDelegate::Instance().IsActive()) << "the field's request reached the shell";
    // The shell is active already, but typing needs this turn: it gives the platform input its
    // focus.
    RunLoop::Main().RunOnce();
    ASSERT_TRUE(OnScreenKeyboard::Shared().IsEditing());
    EXPECT_TRUE(OnScreenKeyboard::Shared().Traits().secure);
    EXPECT_EQ(OnScreenKeyboard::Shared().Traits().keyboardType, 1);

    OnScreenKeyboard::Shared().Type("hunter2");
    Frame(manager);
    // Seven characters typed between two frames arrive as one write, because the manager polls the
    // whole text once per update.
    EXPECT_EQ(field.written, std::vector<std::string>({"hunter2"})) << "the text while typing";
    OnScreenKeyboard::Shared().Return();
    // Return finishes the input on the shell's side; the field hears of it only through this
    // update, which closes it and clears the target.
    Frame(manager);
    EXPECT_EQ(field.text, "hunter2");
    EXPECT_EQ(field.closed, 1);
    // The field is declared after the manager and so destroyed before it; a target still set would
    // then point at a dead object.
    EXPECT_EQ(manager.get_KeyTarget(), nullptr) << "the finished keyboard let the focus go";
    EXPECT_FALSE(OnScreenKeyboard::Shared().IsEditing());

    for (const std::string& message : m_Log->Messages())
        EXPECT_EQ(message.find("hunter"), std::string::npos) << message;
    // Printed console text is recorded apart from the log messages, so it needs its own search.
    for (const TestSupport::PrintedText& printed : m_Log->Console())
        EXPECT_EQ(printed.text.find("hunter"), std::string::npos) << printed.text;
}
} // namespace
