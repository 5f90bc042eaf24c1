#pragma once
// A scene file loaded as a level load does: read on the loading thread's
// path, then its objects woken on this thread.
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/PersistentManager.h"

// False when the read fails; `ids`, when given, gets the instance ids read.
inline bool LoadAndAwakeSceneFile(PersistentManager& files, const std::string& path,
                                  std::vector<InstanceID>* ids = nullptr)
{
    std::vector<int32_t> pathIds;
    std::vector<InstanceID> readIds;
    if (files.LoadFileOnLoadingThread(path, pathIds, readIds, -1, true, nullptr))
        return false;
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    files.ExtractIntegrationQueue(queue);
    files.AwakeIntegrationQueue(queue);
    if (ids != nullptr)
        *ids = std::move(readIds);
    return true;
}
