#pragma once
#include <functional>
#include <string>

// The application's home and the folders the platform folder search answers.
struct ApplicationFolders
{
    std::string home;
    std::string documents;
    std::string library;
    std::string caches;
};

// Reads an environment variable; empty when unset.
typedef std::function<std::string(const char* name)> EnvironmentLookup;

// ORVEL_HOME, when set, is the home (relative to workingDirectory when not
// absolute) holding Documents, Library and Library/Caches. Otherwise the XDG
// folders stand in: the home is <data>/<applicationName> with Documents and
// Library in it, and the caches are <cache>/<applicationName>, where <data>
// and <cache> are XDG_DATA_HOME and XDG_CACHE_HOME when absolute, else
// ~/.local/share and ~/.cache. All empty when no home can be found.
ApplicationFolders ComputeApplicationFolders(const EnvironmentLookup& environment, const std::string& applicationName,
                                             const std::string& workingDirectory);

// Computed once, on first use, from the process environment.
const ApplicationFolders& GetApplicationFolders();
