#pragma once
// Counts the preference store's saves made through the script call between
// Install and Remove, each passed on to the engine's own body (through a
// switch, SwitchedInternalCall.h, so the count never depends on which test
// made the process's first save).
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

class PreferenceSaveCounter
{
public:
    static void Install()
    {
        InstallSwitch();
        Count() = 0;
        On() = true;
    }
    static void Remove() { On() = false; }
    static int& Count()
    {
        static int s_Count = 0;
        return s_Count;
    }

private:
    static bool& On()
    {
        static bool s_On = false;
        return s_On;
    }
    static bool IsOn() { return On(); }
    static void InstallSwitch() { SwitchedInternalCall<&CountingSave>::Install("OrvelEngine.PlayerPrefs::Save", &IsOn); }
    static void CountingSave()
    {
        ++Count();
        SwitchedInternalCall<&CountingSave>::CallReplaced();
    }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};
