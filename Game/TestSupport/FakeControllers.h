#pragma once
// Stand-in for the game-controller list and the screen's sleep setting,
// registered under the script calls' names: the test connects and
// disconnects controllers by name; every sleep-timeout setting is recorded.
// Between Install and Remove; otherwise the calls reach the engine's own
// bodies (SwitchedInternalCall.h).
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

class FakeControllers
{
public:
    static FakeControllers& Get()
    {
        static FakeControllers s_Fake;
        return s_Fake;
    }

    static void Install()
    {
        InstallSwitches();
        On() = true;
    }
    static void Remove() { On() = false; }

    void Clear()
    {
        names.clear();
        sleepTimeouts.clear();
        polls = 0;
    }

    std::vector<std::string> names;
    std::vector<int32_t> sleepTimeouts;
    int polls = 0;

private:
    static bool& On()
    {
        static bool s_On = false;
        return s_On;
    }
    static bool IsOn() { return On(); }
    static void InstallSwitches()
    {
        SwitchedInternalCall<&JoystickNames>::Install("OrvelEngine.Input::GetJoystickNames", &IsOn);
        SwitchedInternalCall<&SetSleepTimeout>::Install("OrvelEngine.Screen::set_sleepTimeout", &IsOn);
    }
    static System::Array* JoystickNames()
    {
        FakeControllers& fake = Get();
        ++fake.polls;
        auto array = Durnex::Array<Durnex::Ref<System::String>>::New(static_cast<int32_t>(fake.names.size()));
        for (size_t i = 0; i < fake.names.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = Durnex::NewString(fake.names[i].c_str());
        return array.Get();
    }
    static void SetSleepTimeout(int32_t timeout) { Get().sleepTimeouts.push_back(timeout); }
    static inline const bool s_SwitchesAdded = InternalCallSwitches::Add(&InstallSwitches);
};
