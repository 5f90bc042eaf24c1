// Native bodies of OrvelEngine.PlayerPrefs: keys and strings cross as UTF-8
// (a null script string is ""), everything else passes to the store.
#include <string>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
std::string Utf8(ScriptingStringPtr text)
{
    const EngineString converted = ScriptStringToUtf8(text);
    return std::string(converted.c_str(), converted.size());
}

// Keys stay byte for byte (they are only compared); values are read back,
// so a lone surrogate half is kept as U+FFFD.
std::string ValueUtf8(ScriptingStringPtr text)
{
    std::string utf8 = Utf8(text);
    ReplaceLoneSurrogateHalves(utf8);
    return utf8;
}

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    return PlayerPrefs::SetInt(Utf8(key), value);
}

bool PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value)
{
    return PlayerPrefs::SetFloat(Utf8(key), value);
}

bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(Utf8(key), ValueUtf8(value));
}

int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(Utf8(key), defaultValue);
}

float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return PlayerPrefs::GetFloat(Utf8(key), defaultValue);
}

ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    // By length: a stored text may hold NULs. One stored before with the
    // bytes of a lone surrogate half reads as U+FFFD too.
    std::string text = PlayerPrefs::GetString(Utf8(key), ValueUtf8(defaultValue));
    ReplaceLoneSurrogateHalves(text);
    return NewScriptStringWithLength(text.data(), static_cast<int32_t>(text.size()));
}

bool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefs::HasKey(Utf8(key));
}

void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefs::DeleteKey(Utf8(key));
}

void PlayerPrefs_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

void PlayerPrefs_Save()
{
    PlayerPrefs::Save();
}
} // namespace

void RegisterOrvelEnginePlayerPrefsBindings()
{
    RegisterInternalCall("OrvelEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::TrySetFloat", &PlayerPrefs_TrySetFloat);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_TrySetSetString);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::GetFloat", &PlayerPrefs_GetFloat);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::GetString", &PlayerPrefs_GetString);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::HasKey", &PlayerPrefs_HasKey);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::DeleteKey", &PlayerPrefs_DeleteKey);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::DeleteAll", &PlayerPrefs_DeleteAll);
    RegisterInternalCall("OrvelEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
}
