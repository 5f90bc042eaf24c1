#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "Platform/Foundation/PropertyFile.h"

// The per-application key-value store that survives restarts. Lookups see
// three domains in order: the application's own entries (read and written,
// kept in one file), the user's global domain (read only, shared by every
// application) and the registered defaults (in memory only). Changes stay
// in memory until Synchronize writes the application's file atomically.
// Safe to use from several threads.
class UserDefaults
{
public:
    // `applicationFile` holds this application's entries; `globalFile`, when
    // not empty, the read-only global domain. Both are read here; a file
    // that cannot be read leaves its domain empty and sets LoadError. An
    // application file that was read but not all of it decoded is copied to
    // "<file>.damaged" (or "<file>.damaged-2", -3, ... when an earlier
    // damage's copy holds another text: no copy replaces another).
    UserDefaults(std::string applicationFile, std::string globalFile);

    // The process's store: <Library>/Preferences/<bundle identifier>.prefs,
    // with the global domain from <Library>/Preferences/GlobalDomain.prefs.
    static UserDefaults& Standard();

    void SetValue(const std::string& key, PropertyValue value);
    void SetInteger(const std::string& key, int64_t value) { SetValue(key, PropertyValue::Integer(value)); }
    void SetFloat(const std::string& key, float value) { SetValue(key, PropertyValue::Float(value)); }
    void SetString(const std::string& key, std::string value) { SetValue(key, PropertyValue::String(std::move(value))); }

    // The value of the first domain that has the key.
    std::optional<PropertyValue> ValueForKey(const std::string& key) const;
    // Removes the application's own entry; other domains are untouched.
    void RemoveValueForKey(const std::string& key);
    // Every domain merged, the application's entries winning.
    PropertyDictionary DictionaryRepresentation() const;
    // Defaults seen when no other domain has the key; never saved.
    void RegisterDefaults(const PropertyDictionary& defaults);

    // Writes the application's entries when they changed since the last
    // write. false with LastError set when the file could not be written
    // (the entries stay in memory and the next call tries again). A file
    // that was damaged at construction is replaced only once a copy of it
    // is kept beside it (see the constructor).
    bool Synchronize();

    std::string LastError() const;
    // Set when a file existed but could not be read whole at construction.
    std::string LoadError() const;
    const std::string& ApplicationFile() const { return m_ApplicationFile; }

private:
    mutable std::mutex m_Lock;
    std::string m_ApplicationFile;
    PropertyDictionary m_Application;
    PropertyDictionary m_Global;
    PropertyDictionary m_Registered;
    bool m_Changed = false;
    // The application file exists but could not be read: it is never written over.
    bool m_FileUnreadable = false;
    // The application file was damaged and no copy of it could be kept yet:
    // its text, which each save tries to keep before it writes over the file.
    bool m_DamagedUnkept = false;
    std::string m_DamagedText;
    std::string m_LastError;
    std::string m_LoadError;
};
