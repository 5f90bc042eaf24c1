/*
 * Keeps a flag as an ordinary string entry of PlayerPrefs, so a flag and a text written under one
 * key replace each other, and a text that is neither word reads as unset.
 */
#include "Runtime/Core/Utilities/PreferenceFlags.h"
#include "Runtime/Core/Utilities/PlayerPrefs.h"

std::string ReadPreferenceString(const std::string& key)
{
    return PlayerPrefs::GetString(key, std::string());
}

void WritePreferenceString(const std::string& key, const std::string& text)
{
    PlayerPrefs::SetString(key, text);
}

bool ReadPreferenceFlag(const std::string& key, bool defaultValue)
{
    const std::string text = ReadPreferenceString(key);
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return defaultValue;
}

void WritePreferenceFlag(const std::string& key, bool value)
{
    WritePreferenceString(key, value ? "yes" : "no");
}
