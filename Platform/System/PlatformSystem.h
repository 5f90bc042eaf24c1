#pragma once
#include <string>

// Platform queries the rest of the engine uses. This module depends on
// nothing of the engine, so it reports failures only through its results.

// The processors this process may run on; 0 when the system cannot tell.
int GetCpuCount();

// Seconds on the monotonic clock since the first call (which returns about 0).
double GetMonotonicSeconds();

// Directory kinds of the platform folder search.
enum PlatformDirectoryKind
{
    kPlatformLibraryDirectory = 5,
    kPlatformDocumentDirectory = 9,
    kPlatformCachesDirectory = 13,
};

// The folder of that kind for this application (not created here);
// empty for an unknown kind or when no home can be found.
std::string PlatformSearchPathForDirectory(int kind);

// The application's home, computed once on first use: $ORVEL_HOME when set,
// otherwise the application's folder below the user's XDG data folder.
const std::string& PlatformApplicationHome();
