/*
 * Turns std::string keys and values into the runtime's strings and hands them to PlayerPrefs; the
 * bool and Vector3 forms are built from its int and float entries. With `save` false a write waits
 * in PlayerPrefs, so a caller can group several and finish with Save or with one setter that
 * passes true.
 */
#include "Game/Core/PrefsStore.h"
#include "Game/Core/GameText.h"
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"

using GameText::S;
using OrvelEngine::PlayerPrefs;

void PrefsStore::SetInt(const std::string& key, int32_t value, bool save)
{
    PlayerPrefs::StoreInt(S(key), value);
    if (save)
        PlayerPrefs::Save();
}

void PrefsStore::SetFloat(const std::string& key, float value, bool save)
{
    PlayerPrefs::StoreFloat(S(key), value);
    if (save)
        PlayerPrefs::Save();
}

void PrefsStore::SetString(const std::string& key, const std::string& value, bool save)
{
    PlayerPrefs::StoreString(S(key), S(value));
    if (save)
        PlayerPrefs::Save();
}

void PrefsStore::SetBool(const std::string& key, bool value, bool save)
{
    SetInt(key, value ? 1 : 0, save);
}

// Writes four entries and saves once after the last. The marker lets HasKey(key) answer for the
// whole vector, since the components sit under longer keys.
void PrefsStore::SetVector3(const std::string& key, OrvelEngine::Vector3 value, bool save)
{
    PlayerPrefs::StoreInt(S(key), 1);
    PlayerPrefs::StoreFloat(S(key + GameNames::kVectorXSuffix), value.x);
    PlayerPrefs::StoreFloat(S(key + GameNames::kVectorYSuffix), value.y);
    PlayerPrefs::StoreFloat(S(key + GameNames::kVectorZSuffix), value.z);
    if (save)
        PlayerPrefs::Save();
}

int32_t PrefsStore::GetInt(const std::string& key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(S(key), defaultValue);
}

float PrefsStore::GetFloat(const std::string& key, float defaultValue)
{
    return PlayerPrefs::GetFloat(S(key), defaultValue);
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue)
{
    return GameText::Std(PlayerPrefs::GetString(S(key), S(defaultValue)));
}

// The default passes through the same comparison: for a missing key 1 gives true, while 0 or 2
// gives false.
bool PrefsStore::GetBool(const std::string& key, int32_t defaultValue)
{
    return GetInt(key, defaultValue) == 1;
}

// Each component falls back on its own: with only the X key stored, y and z come from
// defaultValue.
OrvelEngine::Vector3 PrefsStore::GetVector3(const std::string& key, OrvelEngine::Vector3 defaultValue)
{
    return OrvelEngine::Vector3{GetFloat(key + GameNames::kVectorXSuffix, defaultValue.x),
                                GetFloat(key + GameNames::kVectorYSuffix, defaultValue.y),
                                GetFloat(key + GameNames::kVectorZSuffix, defaultValue.z)};
}

void PrefsStore::Save()
{
    PlayerPrefs::Save();
}

bool PrefsStore::HasKey(const std::string& key)
{
    return PlayerPrefs::HasKey(S(key));
}

void PrefsStore::DeleteKey(const std::string& key)
{
    PlayerPrefs::DeleteKey(S(key));
}

void PrefsStore::DeleteAll()
{
    PlayerPrefs::DeleteAll();
}
