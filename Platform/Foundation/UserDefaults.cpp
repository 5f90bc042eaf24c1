#include "Platform/Foundation/UserDefaults.h"
#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/System/PlatformSystem.h"

namespace
{
// Reads one domain's file; a missing file is an empty domain. A file that
// was read but not all of it decoded hands its text to `damaged`; one that
// exists but could not be read at all sets `unreadable`.
void LoadDomain(const std::string& path, PropertyDictionary& domain, std::string& loadError,
                std::string* damaged = nullptr, bool* unreadable = nullptr)
{
    if (path.empty())
        return;
    std::string contents;
    bool missing = false;
    std::string error;
    if (!ReadWholeFile(path, contents, missing, error))
    {
        if (!missing)
        {
            loadError = error;
            if (unreadable != nullptr)
                *unreadable = true;
        }
        return;
    }
    size_t badLines = 0;
    if (!DecodePropertyDictionary(contents, domain, badLines))
    {
        loadError = badLines == 0 ? "'" + path + "' is not a preferences file"
                                  : "'" + path + "' has " + std::to_string(badLines) + " unreadable entries";
        if (damaged != nullptr)
            *damaged = std::move(contents);
    }
}

// Copies past this many are not made: a store damaged that often loses no
// more (its file is not written over) and says why.
constexpr int kMostDamagedCopies = 100;

// Keeps the text of a damaged file beside it. Each damage has its own copy:
// the first free name of "<file>.damaged", "<file>.damaged-2", -3, ... A
// copy that already holds this very text (the same damage seen again at a
// later start, before any save) is the one kept.
bool KeepDamagedCopy(const std::string& file, const std::string& text, std::string& kept, std::string& error)
{
    for (int copy = 1; copy <= kMostDamagedCopies; ++copy)
    {
        kept = file + ".damaged" + (copy == 1 ? std::string() : "-" + std::to_string(copy));
        struct stat info;
        if (lstat(kept.c_str(), &info) != 0)
        {
            if (errno != ENOENT)
            {
                error = "cannot look at '" + kept + "': " + std::strerror(errno);
                return false;
            }
            return WriteFileAtomically(kept, text, error);
        }
        std::string existing;
        bool missing = false;
        std::string readError;
        if (S_ISREG(info.st_mode) && ReadWholeFile(kept, existing, missing, readError) && existing == text)
            return true;
    }
    error = std::to_string(kMostDamagedCopies) + " copies of earlier damaged files are kept already";
    return false;
}

std::string PreferencesFolder()
{
    const std::string library = PlatformSearchPathForDirectory(kPlatformLibraryDirectory);
    return library.empty() ? std::string() : library + "/Preferences";
}
} // namespace

UserDefaults::UserDefaults(std::string applicationFile, std::string globalFile) : m_ApplicationFile(std::move(applicationFile))
{
    // A save killed in an earlier run left its temporary file.
    if (!m_ApplicationFile.empty())
        RemoveLeftoverTemporaries(m_ApplicationFile);
    std::string damaged;
    LoadDomain(m_ApplicationFile, m_Application, m_LoadError, &damaged, &m_FileUnreadable);
    // The next save writes only the entries that could be read: the damaged
    // file is kept beside the store first, so what it held is not lost.
    // Without a copy the file is not written over (each save tries again).
    if (!damaged.empty())
    {
        std::string kept;
        std::string error;
        if (KeepDamagedCopy(m_ApplicationFile, damaged, kept, error))
        {
            m_LoadError += "; the file is kept as '" + kept + "'";
        }
        else
        {
            m_LoadError += "; it could not be kept (" + error + ") and is not written over until it is";
            m_DamagedUnkept = true;
            m_DamagedText = std::move(damaged);
        }
    }
    std::string globalError;
    LoadDomain(globalFile, m_Global, globalError);
    if (m_LoadError.empty())
        m_LoadError = globalError;
}

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults s_Standard = [] {
        const std::string folder = PreferencesFolder();
        if (folder.empty())
            return UserDefaults(std::string(), std::string());
        return UserDefaults(folder + "/" + MainBundleIdentifier() + ".prefs", folder + "/GlobalDomain.prefs");
    }();
    return s_Standard;
}

void UserDefaults::SetValue(const std::string& key, PropertyValue value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Application[key] = std::move(value);
    m_Changed = true;
}

std::optional<PropertyValue> UserDefaults::ValueForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const PropertyDictionary* domain : {&m_Application, &m_Global, &m_Registered})
    {
        const auto found = domain->find(key);
        if (found != domain->end())
            return found->second;
    }
    return std::nullopt;
}

void UserDefaults::RemoveValueForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Application.erase(key) != 0)
        m_Changed = true;
}

PropertyDictionary UserDefaults::DictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    PropertyDictionary merged = m_Registered;
    for (const auto& [key, value] : m_Global)
        merged[key] = value;
    for (const auto& [key, value] : m_Application)
        merged[key] = value;
    return merged;
}

void UserDefaults::RegisterDefaults(const PropertyDictionary& defaults)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const auto& [key, value] : defaults)
        m_Registered[key] = value;
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Changed)
        return true;
    if (m_ApplicationFile.empty())
    {
        m_LastError = "no folder for the preferences file (no home folder)";
        return false;
    }
    // A file that exists but could not be read holds entries this store
    // never saw: writing it would lose them. Once it is gone there is
    // nothing to lose.
    if (m_FileUnreadable)
    {
        if (access(m_ApplicationFile.c_str(), F_OK) == 0 || errno != ENOENT)
        {
            m_LastError = "'" + m_ApplicationFile + "' could not be read at start and is not written over";
            return false;
        }
        m_FileUnreadable = false;
    }
    if (m_DamagedUnkept)
    {
        std::string kept;
        std::string error;
        if (!KeepDamagedCopy(m_ApplicationFile, m_DamagedText, kept, error))
        {
            m_LastError = "'" + m_ApplicationFile + "' was damaged and could not be kept (" + error + "): it is not written over";
            return false;
        }
        m_DamagedUnkept = false;
        std::string().swap(m_DamagedText);
    }
    std::string error;
    if (!WriteFileAtomically(m_ApplicationFile, EncodePropertyDictionary(m_Application), error))
    {
        m_LastError = error;
        return false;
    }
    m_Changed = false;
    m_LastError.clear();
    return true;
}

std::string UserDefaults::LastError() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_LastError;
}

std::string UserDefaults::LoadError() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_LoadError;
}
