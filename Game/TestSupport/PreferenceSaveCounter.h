#pragma once
// Counts the preference store's saves made through the script call, each
// passed on to the engine's own body.
#include "Runtime/Durnex/InternalCalls.h"

class PreferenceSaveCounter
{
public:
    static void Install()
    {
        const void* current = ResolveInternalCallEntry("OrvelEngine.PlayerPrefs::Save()");
        if (current != reinterpret_cast<const void*>(&CountingSave))
            Real() = reinterpret_cast<void (*)()>(const_cast<void*>(current));
        RegisterInternalCall("OrvelEngine.PlayerPrefs::Save", reinterpret_cast<const void*>(&CountingSave));
        Count() = 0;
    }
    static int& Count()
    {
        static int s_Count = 0;
        return s_Count;
    }

private:
    static void (*&Real())()
    {
        static void (*s_Real)() = nullptr;
        return s_Real;
    }
    static void CountingSave()
    {
        ++Count();
        if (Real() != nullptr)
            Real()();
    }
};
