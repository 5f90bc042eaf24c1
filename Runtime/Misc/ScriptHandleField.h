#pragma once
// The native record that a script object of the player's own script classes
// (AsyncOperation, TouchScreenKeyboard, WWW) holds in its first field, right
// after the object header.
#include "Runtime/Durnex/ScriptingRuntime.h"

template<class T>
T*& ScriptHandleField(ScriptingObjectPtr self)
{
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(self) + kScriptObjectHeaderSize);
}
