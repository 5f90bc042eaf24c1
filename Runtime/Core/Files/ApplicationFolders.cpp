/*
 * Asks the platform for a folder and ensures it exists on every call, so one deleted in between is
 * created again.
 */
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Files/Directory.h"

static std::string CreatedPlatformFolder(int kind)
{
    const std::string folder = PlatformSearchPathForDirectory(kind);
    // Testing for empty first avoids trying to create a nameless folder.
    if (folder.empty() || !CreateDirectoryRecursive(folder))
        return std::string();
    return folder;
}

std::string PersistentDataPath()
{
    return CreatedPlatformFolder(kPlatformDocumentDirectory);
}

std::string TemporaryCachePath()
{
    return CreatedPlatformFolder(kPlatformCachesDirectory);
}
