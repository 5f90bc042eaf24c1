// OrvelEngine.Application and OrvelEngine.Input as script code reaches
// them: through the script classes, on the player's start-up, into the
// engine's input manager, touch table, level loader and logger.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/UIKit/OpenURL.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Misc/GameControllerNames.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Streaming/UserAuthorization.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ApplicationInputScriptTests
{
namespace
{
using namespace SceneTest;
using E::Application;
using E::Input;
using E::KeyCode;

// Gives each test an input manager in its context slot, so script calls have engine state to
// reach. Tests follow one pattern: set native state directly, call the script classes inside
// Script or Raised, then compare what the script saw with what the engine holds. The manager is
// created only when the context has none, and only that one is removed again in TearDown.
class ApplicationScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the manager made here lives entirely
        // within the base fixture's lifetime.
        Fixture::SetUp();
        if (InputManager::Get() == nullptr)
        {
            m_Input = CreateObjectOfClass(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            // A fatal failure in SetUp keeps the test body from running, while TearDown still
            // runs; m_Input is null then, so nothing is deleted.
            ASSERT_NE(m_Input, nullptr);
            SetManagerInContext(kInputManagerSlot, m_Input);
        }
        ASSERT_NE(InputManager::Get(), nullptr);
    }
    void TearDown() override
    {
        if (m_Input != nullptr)
        {
            // The slot is emptied before the object is deleted, so the context never holds a
            // pointer to a dead manager.
            SetManagerInContext(kInputManagerSlot, nullptr);
            DeleteObject(m_Input);
        }
        Fixture::TearDown();
    }

    static std::string Text(const Ref<System::String>& text) { return Durnex::StringToUtf8(text.Get()); }

    // The script exception a call raised, as "Namespace.Class: message".
    template<class Call>
    static std::string Raised(Call&& call)
    {
        // RaisedBy gives null when the call completes, which becomes "(none)". One string
        // comparison therefore covers both outcomes, and a call that should succeed shows the
        // unexpected exception text when it does not.
        System::Exception* raised = RaisedBy(call);
        return raised != nullptr ? ClassNameOf(raised) + ": " + MessageOf(raised) : std::string("(none)");
    }

    ::Object* m_Input = nullptr;
};

using InputScriptTest = ApplicationScriptTest;

TEST_F(ApplicationScriptTest, PlatformFactsAreThePlayers)
{
    Script([] {
        EXPECT_EQ(Application::get_platform(), 8);
        EXPECT_TRUE(Application::get_isPlaying());
        EXPECT_FALSE(Application::get_isEditor());
        // The answer depends on the machine running the test, so only its range, 0 to 2, is
        // checked.
        const int32_t reachability = Application::get_internetReachability();
        EXPECT_GE(reachability, 0);
        EXPECT_LE(reachability, 2);
        EXPECT_EQ(Text(Application::get_loadedLevelName()), "");
    });
}

TEST_F(ApplicationScriptTest, PersistentDataPathIsAnExistingFolderOrEmpty)
{
    Script([] {
        const std::string path = Text(Application::get_persistentDataPath());
        // An empty path is an accepted answer; a path that is given must already exist as a
        // folder, not merely be well formed.
        if (!path.empty())
        {
            EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
        }
    });
}

TEST_F(ApplicationScriptTest, TargetFrameRateReachesThePlayerLoop)
{
    // The rate outlives the script call, so it is saved here and put back at the end. The loop
    // uses EXPECT rather than ASSERT, so a mismatch still reaches the restore. The -1 must arrive
    // as it is, neither clamped nor replaced.
    const int32_t before = TargetFrameRate();
    for (int32_t rate : {30, 60, -1})
    {
        Script([rate] { Application::set_targetFrameRate(rate); });
        EXPECT_EQ(TargetFrameRate(), rate);
    }
    SetTargetFrameRate(before);
}

TEST_F(ApplicationScriptTest, OpenURLHandsTheTextToTheOpenerUnchanged)
{
    const std::string previousOpener = GetURLOpenerProgram();
    SetURLOpenerProgram("");
    // The raw space and the two UTF-8 bytes of one accented letter would both change under
    // percent-encoding or a lossy trip through the script string, so equality proves that neither
    // happened.
    const std::string url = "https://example.org/a b?q=\xC3\xA9";
    Script([&] { Application::OpenURL(S(url.c_str())); });
    const std::vector<std::string> requested = GetRequestedURLs();
    ASSERT_FALSE(requested.empty());
    // The last entry is compared because the list may already hold earlier requests.
    EXPECT_EQ(requested.back(), url);
    SetURLOpenerProgram(previousOpener);
}

TEST_F(ApplicationScriptTest, QuitSetsTheRequestAndNothingClearsIt)
{
    // The flag has to be clear beforehand, or the check after Quit would prove nothing. Nothing in
    // this test resets it, so a manager that has been asked to quit cannot serve this check again.
    ASSERT_FALSE(InputManager::Get()->IsQuitRequested());
    Script([] { Application::Quit(); });
    EXPECT_TRUE(InputManager::Get()->IsQuitRequested());
    // Ending the frame must leave the request standing, unlike input state that lasts a single
    // frame.
    InputManager::Get()->EndFrame();
    EXPECT_TRUE(InputManager::Get()->IsQuitRequested());
}

TEST_F(ApplicationScriptTest, LoadingAnUnknownLevelAnswersNullAndLogsTheLevelError)
{
    // The results are declared outside the script call so that they can be compared after it
    // returns. Failure is told by a null operation plus a log entry, not by an exception.
    Ref<E::AsyncOperation> byName, byIndex;
    Script([&] {
        byName = Application::LoadLevelAsync(S("NoSuchLevel"));
        byIndex = Application::LoadLevelAsync(S(""), 4711, false, false);
    });
    EXPECT_EQ(byName.Get(), nullptr);
    EXPECT_EQ(byIndex.Get(), nullptr);
    const std::vector<std::string> messages = m_Log->Messages();
    // Exactly one message per failed load, in call order. The fatal check also guards the indexing
    // below.
    ASSERT_EQ(messages.size(), 2u);
    // A load by name reports -1 as its index; the load by index is recognised by its 4711.
    EXPECT_NE(messages[0].find("Level 'NoSuchLevel' (-1) couldn't be loaded because it has not been added to the build settings."),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("4711"), std::string::npos) << messages[1];
}

// Collects what the script log handler receives.
struct LogRecord
{
    // The handlers are built from plain static functions and carry no instance, so they record
    // into this shared list. It survives from test to test, which is why each use clears it first.
    static inline std::vector<std::string> seen;
    static void First(Ref<System::String> message, Ref<System::String>, int32_t type)
    {
        // An entry reads tag, type, message, such as "first 0 engine trouble". The second string
        // argument is not recorded.
        seen.push_back("first " + std::to_string(type) + " " + Durnex::StringToUtf8(message.Get()));
    }
    static void Second(Ref<System::String> message, Ref<System::String>, int32_t type)
    {
        seen.push_back("second " + std::to_string(type) + " " + Durnex::StringToUtf8(message.Get()));
    }
    // Logging from inside the handler must not come back to it.
    static void Relogging(Ref<System::String> message, Ref<System::String>, int32_t)
    {
        seen.push_back("relogging " + Durnex::StringToUtf8(message.Get()));
        // The outer message is already recorded at this point, so if this error were delivered to
        // the handler again it would show up as a further entry in the list.
        ErrorString("from inside the handler");
    }
};

TEST_F(ApplicationScriptTest, LogHandlerHearsEngineErrorsOnceInCombinedOrderUntilSwitchedOff)
{
    LogRecord::seen.clear();
    using Handler = Application::LogHandler;
    Script([] {
        // Combine must call its parts in argument order; the expected list has "first" before
        // "second", each exactly once.
        Application::SetLogHandler(Handler::Combine(Handler::Create<&LogRecord::First>(), Handler::Create<&LogRecord::Second>()));
    });
    ErrorString("engine trouble");
    EXPECT_EQ(LogRecord::seen, (std::vector<std::string>{"first 0 engine trouble", "second 0 engine trouble"}));

    LogRecord::seen.clear();
    // Setting a handler replaces the combined one instead of adding to it: the next error yields
    // one "relogging" entry and none from First or Second.
    Script([] { Application::SetLogHandler(Handler::Create<&LogRecord::Relogging>()); });
    ErrorString("outer");
    EXPECT_EQ(LogRecord::seen, (std::vector<std::string>{"relogging outer"}));

    LogRecord::seen.clear();
    // A null handler switches delivery off. It also leaves none installed for the tests that
    // follow.
    Script([] { Application::SetLogHandler(Ref<Handler>()); });
    ErrorString("after switching off");
    EXPECT_TRUE(LogRecord::seen.empty());
}

TEST_F(ApplicationScriptTest, AnyThreadLogCallbackIsRefusedAndStaysOnTheMainThread)
{
    // The entry is looked up by its registered name so that the test can pass the two flags
    // itself. The lookup can give null, hence the check before the call.
    auto defineCallback = DurnexTest::ScriptCallEntry<void(bool, bool)>("OrvelEngine.Application::SetLogCallbackDefined");
    ASSERT_NE(defineCallback, nullptr);
    LogRecord::seen.clear();
    Script([] { Application::SetLogHandler(Application::LogHandler::Create<&LogRecord::First>()); });
    Script([&] { defineCallback(true, true); });
    const std::vector<std::string> messages = m_Log->Messages();
    ASSERT_FALSE(messages.empty());
    // The refusal shows as a log message, and the newest message is the one examined.
    EXPECT_NE(messages.back().find("main thread only"), std::string::npos) << messages.back();
    // The refusal may itself have reached First, so the list is emptied before the worker logs.
    LogRecord::seen.clear();
    // Joining at once means the worker is finished before the list is read, so the two threads
    // never touch it together.
    std::thread([] { ErrorString("from a worker"); }).join();
    EXPECT_TRUE(LogRecord::seen.empty());
    // The handler still hears the main thread, which shows that the empty list above came from the
    // calling thread and not from a lost handler.
    ErrorString("on the main thread");
    EXPECT_EQ(LogRecord::seen, (std::vector<std::string>{"first 0 on the main thread"}));
    Script([] { Application::SetLogHandler(Ref<Application::LogHandler>()); });
}

struct KeyCase
{
    // A plain integer, so the table can hold values that KeyCode has no member for, such as 570
    // and -1.
    int32_t code;
    const char* raised; // null: answers
};

TEST_F(InputScriptTest, KeyCodesAreCheckedAgainstTheKeySets)
{
    InputManager& input = *InputManager::Get();
    // 569 is the highest code accepted here and 570 the first refused, so the pair pins the upper
    // bound; -1 pins the lower one.
    input.SetKeyState(569, true);
    input.SetKeyState(323, true);
    const KeyCase cases[] = {
        {0, nullptr}, {569, nullptr}, {323, nullptr}, {570, "OrvelEngine.OrvelException: Invalid KeyCode enum."},
        {-1, "OrvelEngine.OrvelException: Invalid KeyCode enum."},
    };
    for (const KeyCase& entry : cases)
    {
        bool down = false;
        // down is written only if the call returns. When it raises, the flag keeps its initial
        // false and is not examined.
        const std::string raised = Raised([&] { down = Input::GetKeyDown(static_cast<KeyCode>(entry.code)); });
        if (entry.raised != nullptr)
        {
            EXPECT_EQ(raised, entry.raised) << entry.code;
            continue;
        }
        EXPECT_EQ(raised, "(none)") << entry.code;
        // Code 0 is accepted without an error but never counts as pressed. The other accepted
        // codes, 569 and 323, were both set down above.
        EXPECT_EQ(down, entry.code != 0) << entry.code;
    }
    // Mouse buttons share the key table: setting key 323, which is Mouse0, makes button 0 read as
    // down. No frame has ended since, so "went down" and "is held" are both true, while button 1
    // and the release query stay false.
    Script([] {
        EXPECT_TRUE(Input::GetMouseButtonDown(0));
        EXPECT_TRUE(Input::GetMouseButton(0));
        EXPECT_FALSE(Input::GetMouseButtonDown(1));
        EXPECT_FALSE(Input::GetMouseButtonUp(0));
        EXPECT_FALSE(Input::GetKeyDown(KeyCode::Mouse1));
    });
}

TEST_F(InputScriptTest, UnknownAxisReadsZeroAndFalseWithoutAnError)
{
    Script([] {
        EXPECT_EQ(Input::GetAxis(S("NoSuchAxis")), 0.0f);
        EXPECT_EQ(Input::GetAxisRaw(S("NoSuchAxis")), 0.0f);
        EXPECT_FALSE(Input::GetButton(S("NoSuchAxis")));
        EXPECT_FALSE(Input::GetButtonDown(S("NoSuchAxis")));
        EXPECT_FALSE(Input::GetButtonUp(S("NoSuchAxis")));
    });
    // A zero answer alone could hide a logged complaint, so the log has to be empty as well.
    EXPECT_TRUE(m_Log->Messages().empty());
}

TEST_F(InputScriptTest, MouseAndTextStateComeFromTheInputManager)
{
    InputManager& input = *InputManager::Get();
    // The accessors return references, so the test writes straight into the manager's state. The
    // negative y checks that positions outside the screen are passed on without clamping.
    input.MousePosition() = Vector2f(12.5f, -3.0f);
    input.MouseScrollDelta() = Vector2f(0.0f, 2.0f);
    Script([] {
        const E::Vector3 position = Input::get_mousePosition();
        EXPECT_EQ(position.x, 12.5f);
        EXPECT_EQ(position.y, -3.0f);
        // The native position has two components; the script vector gets zero for the third.
        EXPECT_EQ(position.z, 0.0f);
        const E::Vector3 scroll = Input::get_mouseScrollDelta();
        EXPECT_EQ(scroll.y, 2.0f);
        EXPECT_EQ(Text(Input::get_inputString()), "");
        EXPECT_EQ(Text(Input::get_compositionString()), "");
        Input::set_imeCompositionMode(E::IMECompositionMode::Off);
        Input::set_compositionCursorPos(E::Vector2{7.0f, 8.0f});
        EXPECT_FALSE(Input::get_mouseAvailable());
        EXPECT_TRUE(Input::get_touchAvailable());
    });
    // The setters are checked on the native side: the Off member must arrive as 2, and the cursor
    // position with both components intact.
    EXPECT_EQ(input.GetIMECompositionMode(), 2);
    EXPECT_EQ(input.GetCompositionCursorPos().x, 7.0f);
    EXPECT_EQ(input.GetCompositionCursorPos().y, 8.0f);
}

TEST_F(InputScriptTest, TouchesAreCopiedFromTheTouchTableAndBoundsChecked)
{
    TouchInjector touches;
    touches.Start(320, 480);
    Script([] {
        // With no fingers down, the script gets an array of length zero rather than null, since
        // the result is dereferenced directly.
        EXPECT_EQ(Input::get_touchCount(), 0);
        EXPECT_EQ(Input::get_allTouches()->Length(), 0);
    });
    // With an empty table, even index 0 is out of range.
    EXPECT_EQ(Raised([] { Input::GetTouch(0); }), "OrvelEngine.OrvelException: Index out of bounds.");

    touches.Down(10.0f, 20.0f);
    touches.Down(100.0f, 200.0f);
    touches.EndFrame();
    // The count is read once the injector's frame has ended. It must be exactly two, because the
    // loop and the bounds checks below rely on it.
    ASSERT_EQ(GetTouchCount(), 2u);
    Script([] {
        Ref<Durnex::Array<E::TouchInfo>> all = Input::get_allTouches();
        // A fatal assertion inside the lambda leaves only the lambda; the test continues after
        // Script.
        ASSERT_EQ(all->Length(), 2);
        for (int32_t i = 0; i < 2; ++i)
        {
            ::TouchInfo native;
            ASSERT_TRUE(GetTouchAt(static_cast<uint32_t>(i), native));
            const E::TouchInfo& touch = (*all)[i];
            EXPECT_EQ(touch.get_touchId(), native.touchId);
            EXPECT_EQ(touch.get_screenPosition().x, native.screenPosition.x);
            EXPECT_EQ(touch.get_screenPosition().y, native.screenPosition.y);
            EXPECT_EQ(touch.get_touchPhase(), native.touchPhase);
            // The comparison covers the whole record, including fields not named above and any
            // padding, so script and native TouchInfo must keep the same layout and size.
            EXPECT_EQ(std::memcmp(&touch, &native, sizeof native), 0);
        }
        // Table and script values are compared exactly, but the injected coordinates only to
        // within float rounding.
        EXPECT_FLOAT_EQ((*all)[1].get_screenPosition().x, 100.0f);
        EXPECT_FLOAT_EQ((*all)[1].get_screenPosition().y, 200.0f);
    });
    // With two touches the valid indices are 0 and 1, so 2 is the first one past the end; -1 must
    // be refused too, not wrapped to a large unsigned index.
    EXPECT_EQ(Raised([] { Input::GetTouch(2); }), "OrvelEngine.OrvelException: Index out of bounds.");
    EXPECT_EQ(Raised([] { Input::GetTouch(-1); }), "OrvelEngine.OrvelException: Index out of bounds.");
    touches.Stop();
}

// The touch array is filled in one pass from the table: whatever the number
// of touches and their phases, each element is byte for byte what GetTouch
// gives for its index, and arrays made one after another (fresh memory, and
// memory a collection gave back) hold only their own frame's records.
TEST_F(InputScriptTest, TouchArraysHoldWhatGetTouchGivesForEveryIndex)
{
    TouchInjector touches;
    touches.Start(320, 480);
    struct Frame
    {
        const char* name;
        int down;  // fingers put down this frame
        int moved; // of the fingers down before, the first `moved` move
        int ended; // then the next `ended` lift
    };
    // Traced through the loop, the fingers held after each frame number 1, 10, 8, 37 and 0. The
    // third frame moves three and lifts two of ten; the fourth lifts one of eight and adds thirty;
    // the last asks for 40 lifts and is cut to the 37 there are.
    const Frame frames[] = {
        {"one finger", 1, 0, 0},
        {"ten fingers, one moving", 9, 1, 0},
        {"moves and ends", 0, 3, 2},
        {"more fingers than an array of a few hundred bytes", 30, 4, 1},
        {"everything ends", 0, 0, 40},
    };
    // Holds the ids of fingers still down, oldest first; Move and Lift need these ids.
    std::vector<int> fingers;
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.name);
        // Moves are limited to the fingers present and lifts to those left after the moves, so no
        // finger does both in one frame and no index runs past the list.
        const size_t moved = std::min(fingers.size(), static_cast<size_t>(frame.moved));
        const size_t ended = std::min(fingers.size() - moved, static_cast<size_t>(frame.ended));
        for (size_t m = 0; m < moved; ++m)
            touches.Move(fingers[m], 5.0f * static_cast<float>(m), 7.0f);
        for (size_t e = moved; e < moved + ended; ++e)
            touches.Lift(fingers[e]);
        // Lifted ids are dropped at once, so a later frame cannot move or lift them again.
        fingers.erase(fingers.begin() + static_cast<std::ptrdiff_t>(moved),
                      fingers.begin() + static_cast<std::ptrdiff_t>(moved + ended));
        for (int d = 0; d < frame.down; ++d)
            fingers.push_back(touches.Down(3.0f * static_cast<float>(d), 11.0f + static_cast<float>(d)));
        touches.EndFrame();
        // The expected length comes from the touch table, not from the finger list, because a
        // finger lifted this frame may still have a record there.
        const uint32_t expected = GetTouchCount();
        Script([expected] {
            // The table does not change between rounds, so all fifty arrays must match it.
            // Collections run after rounds 0, 10, 20, 30 and 40, giving later arrays a chance to
            // land in reclaimed memory, where leftover bytes would fail the comparison.
            for (int round = 0; round < 50; ++round)
            {
                Ref<Durnex::Array<E::TouchInfo>> all = Input::get_allTouches();
                ASSERT_EQ(all->Length(), static_cast<int32_t>(expected));
                for (int32_t i = 0; i < all->Length(); ++i)
                {
                    const E::TouchInfo one = Input::GetTouch(i);
                    ASSERT_EQ(std::memcmp(&(*all)[i], &one, sizeof one), 0) << "element " << i << " round " << round;
                }
                if (round % 10 == 0)
                    Durnex::CollectGarbage();
            }
        });
    }
    touches.Stop();
}
} // namespace

namespace
{
// The shell's controllers, as a test sets them.
std::vector<std::string> s_ControllerNames;

TEST_F(InputScriptTest, JoystickNamesComeFromTheShellsControllersInOrder)
{
    Script([] { EXPECT_EQ(Input::GetJoystickNames()->Length(), 0) << "no shell source: no controllers"; });

    GameControllerNameSource source;
    source.count = [] { return static_cast<int32_t>(s_ControllerNames.size()); };
    source.name = [](int32_t index, char* buffer, int32_t size) {
        // snprintf writes at most size - 1 characters and then the terminator, so a long name is
        // cut here and still ends properly.
        std::snprintf(buffer, static_cast<size_t>(size), "%s", s_ControllerNames[static_cast<size_t>(index)].c_str());
    };
    SetGameControllerNameSource(&source);
    // A name longer than the shell's buffer is cut, never overrun.
    s_ControllerNames = {"Pad One", "Pad Two", std::string(300, 'n')};
    Script([] {
        Ref<Durnex::Array<Ref<System::String>>> names = Input::GetJoystickNames();
        ASSERT_EQ(names->Length(), 3);
        EXPECT_EQ(Text((*names)[0]), "Pad One");
        EXPECT_EQ(Text((*names)[1]), "Pad Two");
        // The 300-letter name comes back as 127 letters: a buffer of 128 less its terminator.
        EXPECT_EQ(Text((*names)[2]), std::string(127, 'n'));
    });
    // Swapping with a temporary empties the list and also releases its storage, which clear() is
    // not bound to do.
    std::vector<std::string>().swap(s_ControllerNames);
    Script([] { EXPECT_EQ(Input::GetJoystickNames()->Length(), 0); });
    // With none connected, a poll takes no block of the script heap: every
    // answer is the same empty array.
    Script([] {
        Ref<Durnex::Array<Ref<System::String>>> first = Input::GetJoystickNames();
        // The count is taken after the first call, so anything allocated once to set up the empty
        // array is not charged to the second.
        const int64_t blocks = Durnex::Gc::ThreadAllocationCount();
        Ref<Durnex::Array<Ref<System::String>>> second = Input::GetJoystickNames();
        EXPECT_EQ(Durnex::Gc::ThreadAllocationCount(), blocks);
        EXPECT_EQ(first.Get(), second.Get());
        EXPECT_EQ(second->Length(), 0);
    });
    // The source is a local passed by address, so it is unregistered before it goes out of scope.
    SetGameControllerNameSource(nullptr);
}

// Every key the engine names has its member, at its code.
TEST_F(InputScriptTest, KeyCodeMembersCoverTheNamedKeys)
{
    Durnex::Class* keyCode = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "KeyCode");
    ASSERT_NE(keyCode, nullptr);
    EXPECT_EQ(E::kKeyCodeNameCount, 479);
    // The samples include both ends of several runs, such as A and Z or the first and last
    // joystick buttons, so a shifted run shows up without listing all 479 keys.
    const std::pair<const char*, int32_t> samples[] = {{"Backspace", 8}, {"Space", 32}, {"Alpha0", 48}, {"A", 97}, {"Z", 122},
                                                       {"Delete", 127}, {"Keypad0", 256}, {"UpArrow", 273}, {"F15", 296},
                                                       {"Mouse0", 323}, {"JoystickButton0", 330}, {"Joystick1Button0", 350},
                                                       {"Joystick11Button19", 569}};
    for (const auto& [name, code] : samples)
    {
        // Tells a missing name apart from a name with the wrong code, which the comparison inside
        // the loop reports.
        bool found = false;
        for (int32_t i = 0; i < E::kKeyCodeNameCount; ++i)
            if (std::strcmp(E::kKeyCodeNames[i].name, name) == 0)
            {
                found = true;
                EXPECT_EQ(static_cast<int32_t>(E::kKeyCodeNames[i].code), code) << name;
            }
        EXPECT_TRUE(found) << name;
    }
    // The highest member passes the key check and answers false, since this test presses nothing.
    Script([] { EXPECT_FALSE(Input::GetKeyDown(KeyCode::Joystick11Button19)); });
}
} // namespace

namespace
{
TEST_F(ApplicationScriptTest, AuthorizationAnswersReachTheGlobalRequest)
{
    // A reference to the engine's own record, so writes here are what the script calls see, and
    // their effects can be read back directly.
    UserAuthorizationRecord& record = GetUserAuthorizationRecord();
    record.grantedModes = 0;
    record.requestedModes = 2;
    Script([] { EXPECT_EQ(Application::GetUserAuthorizationRequestMode(), 2); });
    // Granting moves the pending mode across: granted goes from 0 to 2 and the request returns to
    // 0.
    Script([] { Application::ReplyToUserAuthorizationRequest(true); });
    EXPECT_EQ(record.grantedModes, 2);
    EXPECT_EQ(record.requestedModes, 0);
    Script([] { EXPECT_EQ(Application::GetUserAuthorizationRequestMode(), 0); });

    record.requestedModes = 1;
    // A refusal also ends the request, but granted stays at 2; had mode 1 been added it would read
    // 3.
    Script([] { Application::ReplyToUserAuthorizationRequest(false, true); });
    EXPECT_EQ(record.grantedModes, 2) << "a refusal adds nothing";
    EXPECT_EQ(record.requestedModes, 0);
    // The record outlives the test, so it is left with both modes granted.
    record.grantedModes = UserAuthorizationRecord::kModeBoth;
}
} // namespace
} // namespace ApplicationInputScriptTests
