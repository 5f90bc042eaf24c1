/*
 * Gives each data file path a fixed index and holds the process's one PersistentManager. Paths
 * match whatever their ASCII case, but come back in the spelling first registered. Creating the
 * manager also installs it as object loader, reference mapper and file unloader; destroying it
 * withdraws those hooks before the object goes.
 */
#include <new>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Persistence/PersistentManager.h"

namespace
{
PersistentManager* s_Instance = nullptr;

} // namespace

int PathNamePersistentManager::PathToIndex(const std::string& path, bool create)
{
    MutexLock lock(MainLock());
    const std::string key = ToLowerAscii(path);
    auto found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The index is the path's position in m_Paths and also its slot in the per-file tables, so
    // AddFileSlot must run once for each path added. It takes the main lock again, which this
    // thread already holds.
    const int index = static_cast<int>(m_Paths.size());
    m_PathToIndex.emplace(key, index);
    m_Paths.push_back(path);
    AddFileSlot();
    return index;
}

std::string PathNamePersistentManager::IndexToPath(int fileIndex)
{
    MutexLock lock(MainLock());
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Paths.size())
        return std::string();
    return m_Paths[static_cast<size_t>(fileIndex)];
}

ExternalReference PathNamePersistentManager::IndexToExternalReference(int fileIndex)
{
    ExternalReference reference;
    reference.path = IndexToPath(fileIndex);
    return reference;
}

// The unused-asset collection closes the files it emptied through this.
static void UnloadUnusedSerializedFilesOfInstance()
{
    if (s_Instance != nullptr)
        s_Instance->UnloadUnusedSerializedFiles();
}

PersistentManager* CreatePathNamePersistentManager()
{
    if (s_Instance != nullptr)
        return s_Instance;
    void* block = LabelledNew(sizeof(PathNamePersistentManager), kMemManager, true, alignof(PathNamePersistentManager),
                              "", __LINE__);
    if (block == nullptr)
        return nullptr;
    // Built in a labelled block, so it must end with an explicit destructor call and
    // LabelledDelete, not a plain delete.
    s_Instance = new (block) PathNamePersistentManager();
    SetPersistentObjectLoader(s_Instance);
    SetPersistentReferenceMapper(s_Instance);
    SetUnusedSerializedFilesUnloader(&UnloadUnusedSerializedFilesOfInstance);
    return s_Instance;
}

void DestroyPersistentManager()
{
    PersistentManager* manager = s_Instance;
    if (manager == nullptr)
        return;
    if (GetPersistentObjectLoader() == manager)
        SetPersistentObjectLoader(nullptr);
    if (GetPersistentReferenceMapper() == manager)
        SetPersistentReferenceMapper(nullptr);
    SetUnusedSerializedFilesUnloader(nullptr);
    // Cleared before the destructor runs, so that PersistentManagerInstance does not return a
    // manager half torn down.
    s_Instance = nullptr;
    manager->~PersistentManager();
    LabelledDelete(manager, kMemManager);
}

PersistentManager* PersistentManagerInstance()
{
    return s_Instance;
}

void RegisterDefaultResourcePaths(const std::string& bundlePath)
{
    PersistentManager* manager = PersistentManagerInstance();
    if (manager == nullptr)
        return;
    // ResolvePath returns a substitute as it stands, without making it absolute. Registering a
    // path again keeps its first substitute, because AddPathRemap uses emplace.
    manager->AddPathRemap("library/orvel default resources", JoinPath(bundlePath, "Data/orvel default resources"));
    manager->AddPathRemap(ToLowerAscii("Resources/orvel_builtin_extra"), "Resources/orvel_builtin_extra");
}
