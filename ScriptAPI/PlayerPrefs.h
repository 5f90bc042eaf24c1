#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptException.h"

namespace OrvelEngine
{
using Durnex::Ref;

// Raised when the preference store refuses a value.
class PreferenceStoreException : public System::Exception
{
public:
    void ctor(Ref<System::String> message) { System::Exception::ctor(message); }
};

// OrvelEngine.PlayerPrefs: the game's persistent key-value store.
struct PlayerPrefs
{
    // Raise PreferenceStoreException when the store answers false.
    static void StoreInt(Ref<System::String> key, int32_t value);
    static void StoreFloat(Ref<System::String> key, float value);
    static void StoreString(Ref<System::String> key, Ref<System::String> value);
    static int32_t GetInt(Ref<System::String> key, int32_t defaultValue);
    static float GetFloat(Ref<System::String> key, float defaultValue);
    // A null default comes back as "".
    static Ref<System::String> GetString(Ref<System::String> key, Ref<System::String> defaultValue);
    static bool HasKey(Ref<System::String> key);
    static void DeleteKey(Ref<System::String> key);
    static void DeleteAll();
    static void Save();
};

void RegisterPlayerPrefsClasses(Durnex::Image* image);
} // namespace OrvelEngine
