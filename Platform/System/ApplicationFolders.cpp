/*
 * Works out where the application keeps its files. ComputeApplicationFolders makes the choice
 * purely from its arguments, so it can run on a made-up environment; GetApplicationFolders feeds
 * it the real process values once and keeps the result, and the two Platform functions answer from
 * that. An empty string means "no folder" throughout: the helpers return it on failure and Join
 * passes it on.
 */
#include "Platform/System/ApplicationFolders.h"
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#include "Platform/System/PlatformSystem.h"

namespace
{
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string WithoutTrailingSlashes(std::string path)
{
    // Stopping at one character keeps the root: "/tmp/app//" becomes "/tmp/app", while "/" and
    // "//" both end as "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Join(const std::string& base, const char* name)
{
    // Without this an unknown base would turn into a folder at the root, such as "/Documents".
    if (base.empty())
        return std::string();
    if (base.back() == '/')
        return base + name;
    return base + "/" + name;
}

// An XDG base folder: the variable when it holds an absolute path (the XDG
// rules ignore relative ones), else its default below the user's home.
std::string XdgFolder(const EnvironmentLookup& environment, const char* variable, const char* defaultBelowHome)
{
    const std::string value = WithoutTrailingSlashes(environment(variable));
    if (IsAbsolute(value))
        return value;
    const std::string userHome = WithoutTrailingSlashes(environment("HOME"));
    if (!IsAbsolute(userHome))
        return std::string();
    return Join(userHome, defaultBelowHome);
}

std::string ProcessEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty HOME also goes on to the user
    // database.
    if (value != nullptr && value[0] != '\0')
        return value;
    // Services started without HOME still have a user database entry.
    if (std::string(name) == "HOME")
    {
        std::vector<char> buffer(16384);
        passwd entry;
        passwd* found = nullptr;
        // pw_dir points into buffer; the returned string copies it before the buffer is freed.
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            return found->pw_dir;
    }
    return std::string();
}

std::string WorkingDirectory()
{
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        // Only a buffer that is too small earns another try; sizes double from 4096 bytes up to 2
        // MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}
} // namespace

ApplicationFolders ComputeApplicationFolders(const EnvironmentLookup& environment, const std::string& applicationName,
                                             const std::string& workingDirectory)
{
    ApplicationFolders folders;
    std::string overrideHome = WithoutTrailingSlashes(environment("ORVEL_HOME"));
    if (!overrideHome.empty())
    {
        // A relative override with no absolute working directory leaves every folder empty; the
        // XDG folders are not tried instead.
        if (!IsAbsolute(overrideHome))
            overrideHome = IsAbsolute(workingDirectory) ? Join(workingDirectory, overrideHome.c_str()) : std::string();
        folders.home = overrideHome;
        folders.documents = Join(folders.home, "Documents");
        folders.library = Join(folders.home, "Library");
        folders.caches = Join(folders.library, "Caches");
        return folders;
    }

    const std::string name = applicationName.empty() ? std::string("orvel") : applicationName;
    const std::string data = XdgFolder(environment, "XDG_DATA_HOME", ".local/share");
    const std::string cache = XdgFolder(environment, "XDG_CACHE_HOME", ".cache");
    folders.home = Join(data, name.c_str());
    folders.documents = Join(folders.home, "Documents");
    folders.library = Join(folders.home, "Library");
    // With no absolute XDG_CACHE_HOME or HOME, an absolute XDG_DATA_HOME still gives a home:
    // "/data" and "Game" put the caches in "/data/Game/Library/Caches".
    folders.caches = cache.empty() ? Join(folders.library, "Caches") : Join(cache, name.c_str());
    return folders;
}

const ApplicationFolders& GetApplicationFolders()
{
    // The language runs this initialiser once even when threads race to the first call; later
    // changes to the environment go unseen.
    static const ApplicationFolders s_Folders =
        ComputeApplicationFolders(&ProcessEnvironment, program_invocation_short_name, WorkingDirectory());
    return s_Folders;
}

const std::string& PlatformApplicationHome()
{
    return GetApplicationFolders().home;
}

std::string PlatformSearchPathForDirectory(int kind)
{
    const ApplicationFolders& folders = GetApplicationFolders();
    switch (kind)
    {
        case kPlatformDocumentDirectory:
            return folders.documents;
        case kPlatformLibraryDirectory:
            return folders.library;
        case kPlatformCachesDirectory:
            return folders.caches;
        default:
            return std::string();
    }
}
