#pragma once
#include <string>

// Texts and yes/no flags kept in the player preferences.

// The string stored under the key, or the empty text.
std::string ReadPreferenceString(const std::string& key);
void WritePreferenceString(const std::string& key, const std::string& text);

// true for a stored "yes", false for "no" (exact, case included), else
// `defaultValue` (also when nothing is stored).
bool ReadPreferenceFlag(const std::string& key, bool defaultValue);
// Stores "yes" or "no".
void WritePreferenceFlag(const std::string& key, bool value);
