#pragma once
#include <string>

// The application's per-user folders, created when missing; empty when the
// platform has no such folder or it cannot be created.
// Persistent data lives in the platform's Documents folder.
std::string PersistentDataPath();
// Temporary, re-creatable data lives in the platform's Caches folder.
std::string TemporaryCachePath();
