#pragma once
#include <cstdint>
#include <string>

// The game's persistent key-value store: integers, floats and strings under
// script-chosen keys, kept in the platform's user-defaults store. Every "@"
// in a key is stored as "_". Readers accept only their own kind of value
// and answer the default otherwise. Changes reach the disk on Save (pause,
// shutdown, or a script's request).
class PlayerPrefs
{
public:
    // The stored key: `key` with every '@' replaced by '_'.
    static std::string ConvertKey(const std::string& key);

    // The setters always succeed.
    static bool SetInt(const std::string& key, int32_t value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    // An integer-coded number's value (truncated to 32 bits), else `defaultValue`.
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    // A float- or double-coded number's value, else `defaultValue`.
    static float GetFloat(const std::string& key, float defaultValue = 0.0F);
    // A stored string, else `defaultValue`.
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    // Whether any domain of the store has a value for the key.
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    // Removes every key of the store's merged view; keys of the global and
    // registration domains stay visible, since only the game's own entries
    // can be removed.
    static void DeleteAll();
    // Writes the store to disk; a failure is logged.
    static void Save();
};
