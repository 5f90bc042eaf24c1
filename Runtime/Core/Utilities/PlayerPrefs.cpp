/*
 * Stores and reads the player's preferences in the standard UserDefaults, which the methods reach
 * through Store. Those that set, read, test or delete a single key pass it through ConvertKey
 * first, so a value is found again under the key it was set with. The getters are strict about
 * type: an entry of another kind counts as missing and gives the caller's default.
 */
#include "Runtime/Core/Utilities/PlayerPrefs.h"
#include <cstring>
#include <optional>
#include <vector>
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The store, with a note in the log the first time when its file could
// not be read (the game then starts from the entries that could).
UserDefaults& Store()
{
    UserDefaults& store = UserDefaults::Standard();
    static const bool s_Reported = [&store] {
        const std::string error = store.LoadError();
        if (!error.empty())
            ErrorString("PlayerPrefs: the saved preferences could not be read completely: " + error);
        return true;
    }();
    (void)s_Reported;
    return store;
}

bool IsIntegerCode(const char* code)
{
    // strchr also matches the terminating null, so an empty code has to be ruled out first.
    return code[0] != '\0' && std::strchr("cCiIsSlLqQ", code[0]) != nullptr;
}
} // namespace

std::string PlayerPrefs::ConvertKey(const std::string& key)
{
    std::string stored = key;
    for (char& c : stored)
    {
        // Two keys that differ just in this character share one entry: "a@b" and "a_b" are both
        // stored as "a_b".
        if (c == '@')
            c = '_';
    }
    return stored;
}

bool PlayerPrefs::SetInt(const std::string& key, int32_t value)
{
    Store().SetInteger(ConvertKey(key), value);
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    Store().SetFloat(ConvertKey(key), value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    Store().SetString(ConvertKey(key), value);
    return true;
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue)
{
    const std::optional<PropertyValue> value = Store().ValueForKey(ConvertKey(key));
    // A number with a floating-point encoding isn't converted; it gives the default.
    if (!value || !value->IsNumber() || !IsIntegerCode(value->TypeEncoding()))
        return defaultValue;
    return static_cast<int32_t>(value->integer);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    const std::optional<PropertyValue> value = Store().ValueForKey(ConvertKey(key));
    if (!value || !value->IsNumber())
        return defaultValue;
    const std::string code = value->TypeEncoding();
    // An integer entry isn't converted either: a number whose code is "i" gives the default.
    if (code != "f" && code != "d")
        return defaultValue;
    return static_cast<float>(value->number);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    const std::optional<PropertyValue> value = Store().ValueForKey(ConvertKey(key));
    if (!value || value->kind != PropertyValue::kString)
        return defaultValue;
    return value->text;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    return Store().ValueForKey(ConvertKey(key)).has_value();
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    Store().RemoveValueForKey(ConvertKey(key));
}

void PlayerPrefs::DeleteAll()
{
    UserDefaults& store = Store();
    std::vector<std::string> keys;
    // The keys are collected first so that nothing is removed while the dictionary is being
    // walked. They are already in stored form and so skip ConvertKey.
    for (const auto& entry : store.DictionaryRepresentation())
        keys.push_back(entry.first);
    for (size_t index = 0; index < keys.size(); ++index)
        store.RemoveValueForKey(keys[index]);
}

void PlayerPrefs::Save()
{
    UserDefaults& store = Store();
    // A failure is only logged; the caller gets no sign of it.
    if (!store.Synchronize())
        ErrorString("PlayerPrefs could not be saved: " + store.LastError());
}
