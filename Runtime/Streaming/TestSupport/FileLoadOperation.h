#pragma once
// A preload operation that loads one whole file through the PersistentManager:
// its objects are read on the loading thread, which then waits while the
// manager's main-thread steps integrate them. For tests and benchmarks of
// the threaded load; the player's loads are level operations.
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/PreloadManagerOperation.h"

class FileLoadOperation : public PreloadManagerOperation
{
public:
    // `preallocate`: the file's objects get one block of ids.
    FileLoadOperation(PersistentManager& manager, std::string path, bool preallocate, bool mustComplete = false)
        : m_Manager(manager), m_Path(std::move(path)), m_Preallocate(preallocate), m_MustComplete(mustComplete)
    {
    }

    void RunOnLoadingThread() override
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        if (m_Manager.LoadFileOnLoadingThread(m_Path, pathIds, ids, -1, m_Preallocate, nullptr))
        {
            ErrorString(FormatString("The file '%s' could not be opened for loading", m_Path.c_str()));
            Complete();
            return;
        }
        m_ObjectCount = ids.size();
        SetProgress(0.5f);
        m_Manager.WaitForIntegration();
        Complete();
    }
    bool RequiresImmediateCompletion() const override { return m_MustComplete; }
    // Read on the loading thread; valid once the operation has finished.
    size_t ObjectCount() const { return m_ObjectCount; }

private:
    PersistentManager& m_Manager;
    std::string m_Path;
    bool m_Preallocate;
    bool m_MustComplete;
    size_t m_ObjectCount = 0;
};

namespace TestSupport
{
// Queues the load and runs the per-frame step until the manager is idle again;
// the number of frames it took, or -1 when it did not end in time.
inline int LoadFileThroughPreloadManager(PreloadManager& preload, const std::string& path, bool preallocate)
{
    auto* operation = new FileLoadOperation(*PersistentManagerInstance(), path, preallocate);
    preload.AddOperation(operation);
    int frames = 0;
    const bool ended = WaitUntil([&] {
        preload.UpdateOnMainThread();
        ++frames;
        return operation->HasFinished() && !preload.IsBusy();
    });
    preload.UpdateOnMainThread(); // the completion callbacks
    operation->RemoveReference();
    return ended ? frames : -1;
}
} // namespace TestSupport
