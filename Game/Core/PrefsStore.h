#pragma once
// Typed access to the engine's preference store. Each setter stores through
// the engine's storing calls and saves the store at once when `save` is
// set. A bool is int 1 or 0 (only exactly 1 reads true); a Vector3 under K
// is a presence marker int 1 under K, then its components under K + "X",
// K + "Y" and K + "Z".
#include <cstdint>
#include <string>
#include "ScriptAPI/MathValues.h"
#include "Platform/ScriptRuntime/ScriptString.h"

struct PrefsStore
{
    static void SetInt(const std::string& key, int32_t value, bool save);
    static void SetFloat(const std::string& key, float value, bool save);
    static void SetString(const std::string& key, const std::string& value, bool save);
    static void SetBool(const std::string& key, bool value, bool save);
    static void SetVector3(const std::string& key, OrvelEngine::Vector3 value, bool save);

    static int32_t GetInt(const std::string& key, int32_t defaultValue);
    static float GetFloat(const std::string& key, float defaultValue);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static bool GetBool(const std::string& key, int32_t defaultValue);
    // The marker under `key` is not consulted.
    static OrvelEngine::Vector3 GetVector3(const std::string& key, OrvelEngine::Vector3 defaultValue);

    static void Save();
    static bool HasKey(const std::string& key);
    // Only that key: a Vector3's component keys are keys of their own.
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
};
