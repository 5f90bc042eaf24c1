#include "Runtime/Persistence/PersistentManager.h"
#include <algorithm>
#include <cstring>
#include <optional>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/FileCacherRead.h"

namespace
{
constexpr InstanceID kFileIdsAfterGlobalManagers = 10000;
constexpr uint32_t kMemoryFileOptions = 0x100;

int CompareLowered(const std::string& a, const std::string& b)
{
    return CompareCaseInsensitive(a.c_str(), b.c_str());
}

// A path component ".." anywhere, with either separator.
bool ClimbsUp(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

// A script handler of a message the read logs (a damaged value repaired) may
// destroy the object or its game object: it runs once the reader is done
// writing into it. Returns whether the object outlived the handlers.
bool ReadOnMainThread(SerializedFile& file, int32_t pathId, InstanceID id, Object*& object)
{
    std::optional<ObjectLifeCheck> life;
    {
        ScriptLogCallbackHold readMayLog;
        file.ReadObject(pathId, id, kCreateOnMainThread, true, nullptr, &object);
        if (object == nullptr)
            return false;
        life.emplace(*object);
    }
    return life->IsAlive();
}

// The object is of the class or of one derived from it (what a class's
// factory may make).
bool IsOfClass(const Object& object, ClassID classId)
{
    for (const ClassRecord* record = FindClassRecord(object.GetClassID()); record != nullptr; record = record->base)
    {
        if (record->classId == classId)
            return true;
    }
    return false;
}
} // namespace

bool PersistentManager::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return CompareLowered(a, b) < 0;
}

PersistentManager::PersistentManager() : m_Remapper(std::make_unique<InstanceIdRemapper>())
{
}

PersistentManager::~PersistentManager()
{
    MutexLock lock(m_MainLock);
    for (size_t i = 0; i < m_Files.size(); ++i)
        CloseFile(static_cast<int>(i));
    m_Remapper.reset();
    MutexLock integration(m_IntegrationLock);
    // Parked objects never reached the id table: nobody else can free them.
    m_IntegrationList.ForEach([](ThreadLoadedEntry& entry) {
        if (entry.object != nullptr)
            Object::DestructAndFree(entry.object);
    });
    m_IntegrationList.Clear();
}

int PersistentManager::PathToIndex(const ExternalReference& reference, bool create)
{
    return PathToIndex(reference.path, create);
}

void PersistentManager::AddFileSlot()
{
    MutexLock lock(m_MainLock);
    m_Files.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

bool PersistentManager::IsBuiltinResourcesPath(const std::string& path)
{
    return CompareLowered(path, "library/orvel default resources") == 0 ||
           CompareLowered(path, "library/orvel_web_old") == 0 || CompareLowered(path, "library/orvel editor resources") == 0;
}

std::string PersistentManager::ResolvePath(const std::string& path)
{
    MutexLock lock(m_MainLock);
    auto found = m_PathRemap.find(path);
    if (found != m_PathRemap.end())
        return found->second;
    return MakeAbsolutePath(path);
}

void PersistentManager::AddPathRemap(const std::string& path, const std::string& substitute)
{
    MutexLock lock(m_MainLock);
    if (substitute.empty())
        m_PathRemap.erase(path);
    else
        m_PathRemap.emplace(path, substitute);
}

void PersistentManager::AddCacheRoot(const std::string& folder)
{
    MutexLock lock(m_MainLock);
    ORVEL_GUARD(!(folder.empty() || folder[0] != '/' || ClimbsUp(folder)),
                FormatString("'%s' cannot hold data files: a cache folder is an absolute path without '..'", folder.c_str()));
    m_CacheRoots.push_back(folder);
}

SerializedFile* PersistentManager::GetFileRecord(int fileIndex)
{
    MutexLock lock(m_MainLock);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Files.size())
        return nullptr;
    if (m_Files[static_cast<size_t>(fileIndex)].file)
        return m_Files[static_cast<size_t>(fileIndex)].file.get();

    const std::string path = IndexToPath(fileIndex);
    if (path.empty())
        return nullptr;
    const std::string resolved = ResolvePath(path);
    if (!RegularFileExists(resolved))
        return nullptr;
    const uint32_t options = IsBuiltinResourcesPath(path) ? static_cast<uint32_t>(kBuiltinResourceFile) : 0u;

    // What the side files and the reader log while the file opens reaches a
    // script handler at once (no object read holds it back), and the handler
    // may register paths (which grows m_Files), open this file itself or
    // unload it: the record is looked up again after each of them.
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    ResourceImageGroup images;
    for (int slot = 0; slot < kResourceImageSlotCount; ++slot)
    {
        const std::string sidePath = AddPathExtension(resolved, kResourceImageExtensions[slot]);
        if (RegularFileExists(sidePath))
            images.m_Resources[slot] = new ResourceImage(sidePath, slot == kStreamedResourceImage);
    }
    if (!file->InitializeRead(resolved, images, FileCacherRead::kSerializedFileBlockSize,
                              static_cast<size_t>(m_MaxBlockCount), options, 0))
    {
        // Said once for each thing wrong: every later ask finds the same file.
        FileRecord& record = m_Files[static_cast<size_t>(fileIndex)];
        const std::string reason = file->ReadError().empty() ? "it cannot be read" : file->ReadError();
        if (record.readError != reason)
        {
            record.readError = reason;
            ErrorString(FormatString("The data file '%s' cannot be read: %s; none of its objects load", resolved.c_str(),
                                     reason.c_str()));
        }
        return nullptr;
    }
    FileRecord& record = m_Files[static_cast<size_t>(fileIndex)];
    // A handler that opened the file meanwhile has registered it: that one stays.
    if (record.file)
        return record.file.get();
    record.readError.clear();
    record.file = std::move(file);
    // Registering the externals may add paths, which grows m_Files, and what
    // it logs may unload the file again.
    RegisterFileExternals(fileIndex);
    return m_Files[static_cast<size_t>(fileIndex)].file.get();
}

std::string PersistentManager::ReadErrorOfPath(const std::string& path)
{
    MutexLock lock(m_MainLock);
    const int index = PathToIndex(path, false);
    if (index < 0 || static_cast<size_t>(index) >= m_Files.size())
        return std::string();
    return m_Files[static_cast<size_t>(index)].readError;
}

SerializedFile* PersistentManager::GetSerializedFileForPath(const std::string& path)
{
    MutexLock lock(m_MainLock);
    const int index = PathToIndex(path, true);
    return index == -1 ? nullptr : GetFileRecord(index);
}

bool PersistentManager::IsAllowedExternalPath(const std::string& path)
{
    if (path.empty())
        return false;
    if (m_PathRemap.find(path) != m_PathRemap.end())
        return true;
    if (ClimbsUp(path))
        return false;
    if (path[0] != '/')
        return path.find('\\') == std::string::npos && path.find(':') == std::string::npos;
    for (const std::string& root : m_CacheRoots)
    {
        if (IsInsideFolder(path, root))
            return true;
    }
    return false;
}

void PersistentManager::RegisterFileExternals(int fileIndex)
{
    SerializedFile& file = *m_Files[static_cast<size_t>(fileIndex)].file;
    const SerializedFile::ExternalTable& externals = file.GetExternalReferences();
    // Indices are taken first: registering a path grows the per-file tables.
    std::vector<std::pair<int, int>> pairs;
    // Said once the tables are filled in: a script handler of the message
    // may unload this file, whose external table the loop reads.
    std::vector<std::string> refusals;
    for (size_t j = 0; j < externals.size(); ++j)
    {
        const std::string& path = externals[j].path;
        // A data file must not make the player open files anywhere it likes.
        if (!IsAllowedExternalPath(path))
        {
            refusals.push_back(FormatString("The file '%s' refers to '%s', which is outside the data folder; its "
                                            "references there read as none",
                                            IndexToPath(fileIndex).c_str(), path.c_str()));
            continue;
        }
        const int global = PathToIndex(externals[j], true);
        if (global != -1)
            pairs.emplace_back(global, static_cast<int>(j) + 1);
    }
    std::map<int, int>& globalToLocal = m_GlobalToLocal[static_cast<size_t>(fileIndex)];
    std::map<int, int>& localToGlobal = m_LocalToGlobal[static_cast<size_t>(fileIndex)];
    for (const std::pair<int, int>& pair : pairs)
    {
        globalToLocal[pair.first] = pair.second;
        localToGlobal[pair.second] = pair.first;
    }
    globalToLocal[fileIndex] = 0;
    localToGlobal[0] = fileIndex;
    for (const std::string& refusal : refusals)
        ErrorString(refusal);
}

void PersistentManager::CloseFile(int fileIndex)
{
    const size_t index = static_cast<size_t>(fileIndex);
    m_Files[index].file.reset();
    m_GlobalToLocal[index].clear();
    m_LocalToGlobal[index].clear();
}

bool PersistentManager::IsFileOpen(const std::string& path)
{
    MutexLock lock(m_MainLock);
    const int index = PathToIndex(path, false);
    return index != -1 && m_Files[static_cast<size_t>(index)].file != nullptr;
}

bool PersistentManager::LoadMemoryFile(const std::string& path, uint8_t** blocks, int32_t baseOffset, int32_t dataSize)
{
    MutexLock lock(m_MainLock);
    const int index = PathToIndex(path, true);
    if (index == -1)
        return false;
    // A path names one file at a time: the ids of the open file's objects
    // (alive or still to be read) name its objects, and its reference tables
    // are its own. A second file for the path (a bundle loaded twice) is
    // refused; it may be loaded once the first is unloaded.
    ORVEL_GUARD(m_Files[static_cast<size_t>(index)].file == nullptr,
                FormatString("The file '%s' cannot be loaded from memory: a file of that path is loaded already; "
                             "unload it first",
                             path.c_str()),
                false);
    const uint32_t options = kMemoryFileOptions | (IsBuiltinResourcesPath(path) ? static_cast<uint32_t>(kBuiltinResourceFile) : 0u);
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeReadFromMemory(ResolvePath(path), blocks, dataSize, baseOffset, options))
        return false;
    m_Files[static_cast<size_t>(index)].file = std::move(file);
    {
        MutexLock memoryLock(m_MemoryFileLock);
        m_MemoryFiles.insert(path);
    }
    // Last: a script handler of what it logs may unload the file again.
    RegisterFileExternals(index);
    return true;
}

void PersistentManager::UnloadFile(const std::string& path)
{
    MutexLock lock(m_MainLock);
    const int index = PathToIndex(path, false);
    if (index == -1 || m_Files[static_cast<size_t>(index)].file == nullptr)
        return;
    CloseFile(index);
    MutexLock memoryLock(m_MemoryFileLock);
    m_MemoryFiles.erase(path);
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    MutexLock lock(m_MainLock);
    int closed = 0;
    int stillOpen = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        SerializedFile* file = m_Files[i].file.get();
        if (file == nullptr)
            continue;
        // A file from memory cannot be opened again once closed.
        if (file->IsFromMemory())
        {
            ++stillOpen;
            continue;
        }
        CloseFile(static_cast<int>(i));
        ++closed;
    }
    ConsolePrint("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                 closed, stillOpen, 0);
}

bool PersistentManager::IsMemoryStreamLoaded(const std::string& path)
{
    MutexLock memoryLock(m_MemoryFileLock);
    return m_MemoryFiles.count(path) != 0;
}

InstanceID PersistentManager::InstanceIdFromPathAndPathId(const std::string& path, int32_t pathId)
{
    MutexLock lock(m_MainLock);
    return m_Remapper->FileAndPathIdToInstanceId(PathToIndex(path, true), pathId);
}

InstanceID PersistentManager::InstanceIdFromPathAndPathId(const char* path, int32_t localId)
{
    return InstanceIdFromPathAndPathId(std::string(path != nullptr ? path : ""), localId);
}

InstanceID PersistentManager::InstanceIdFromLocalReference(int32_t fileId, int32_t pathId)
{
    if (pathId == 0)
        return 0;
    MutexLock lock(m_MainLock);
    ORVEL_GUARD(!m_ActiveFiles.empty(),
                "A file reference was resolved while no file is being read; it reads as none", 0);
    const int current = m_ActiveFiles.back();
    int global = current;
    if (fileId != 0)
    {
        const std::map<int, int>& localToGlobal = m_LocalToGlobal[static_cast<size_t>(current)];
        auto found = localToGlobal.find(fileId);
        if (found == localToGlobal.end())
            return 0;
        global = found->second;
    }
    return m_Remapper->FileAndPathIdToInstanceId(global, pathId);
}

PersistentReference PersistentManager::LocalReferenceFromInstanceId(InstanceID id)
{
    PersistentReference reference;
    if (id == 0)
        return reference;
    MutexLock lock(m_MainLock);
    int global = -1;
    int32_t pathId = 0;
    if (!m_Remapper->InstanceIdToFileAndPathId(id, global, pathId))
        return reference;
    ORVEL_GUARD(!m_ActiveFiles.empty(),
                "A file reference was written while no file is being written; it is written as none", reference);
    const int current = m_ActiveFiles.back();
    SerializedFile* file = m_Files[static_cast<size_t>(current)].file.get();
    std::map<int, int>& globalToLocal = m_GlobalToLocal[static_cast<size_t>(current)];
    auto found = globalToLocal.find(global);
    if (found != globalToLocal.end())
    {
        reference.m_FileID = found->second;
    }
    else
    {
        if (file == nullptr)
            return reference;
        file->AddExternalReference(IndexToExternalReference(global));
        const int local = static_cast<int>(file->GetExternalReferences().size());
        globalToLocal[global] = local;
        m_LocalToGlobal[static_cast<size_t>(current)][local] = global;
        reference.m_FileID = local;
    }
    reference.m_PathID = pathId;
    return reference;
}

void PersistentManager::RaiseInstanceIdCounters()
{
    {
        MutexLock lock(m_MainLock);
        m_Remapper->RaiseNextId(kFileIdsAfterGlobalManagers);
    }
    RaiseInstanceIdCounterBarrier();
}

bool PersistentManager::ListLoadableObjects(const char* path, std::vector<LoadableObject>& out)
{
    MutexLock lock(m_MainLock);
    SerializedFile* file = GetSerializedFileForPath(path != nullptr ? path : "");
    if (file == nullptr)
        return false;
    std::vector<int32_t> pathIds;
    file->ListLoadablePathIds(pathIds);
    for (int32_t pathId : pathIds)
    {
        // Nothing of an abstract class can be made, whatever its factory.
        const ClassID classId = file->GetClassIdForPathId(pathId);
        const ClassRecord* record = FindClassRecord(classId);
        if (record != nullptr && !record->isAbstract)
            out.push_back(LoadableObject{pathId, classId});
    }
    return true;
}

Object* PersistentManager::LoadObject(InstanceID id)
{
    MutexLock lock(m_MainLock);
    // The loading thread holds the main lock for every read, so having it
    // means no other thread is halfway through this object: a parked one is
    // taken over. An id merely left among those being loaded (a single read
    // off the main thread, until a batch ends) whose object has since been
    // taken over is read from its file like any other.
    // Nothing parked or being read (the common case) needs no look at all.
    if (m_ThreadLoadsPending.load(std::memory_order_acquire) && IsParked(id))
        return ActivateThreadLoadedObject(id);
    if (Object* live = FindLiveObject(id))
        return live;

    int fileIndex = -1;
    int32_t pathId = 0;
    if (!m_Remapper->InstanceIdToFileAndPathId(id, fileIndex, pathId))
        return nullptr;
    SerializedFile* file = OpenFileRecord(fileIndex);
    if (file == nullptr)
        return nullptr;

    Object* object = nullptr;
    m_ActiveFiles.push_back(fileIndex);
    const bool alive = ReadOnMainThread(*file, pathId, id, object);
    m_ActiveFiles.pop_back();
    return alive ? m_LoadedObjects.Add(*object, kAwakeLoadedFromFile) : nullptr;
}

bool PersistentManager::RereadFromFile(Object* object)
{
    if (object == nullptr)
        return false;
    MutexLock lock(m_MainLock);
    int fileIndex = -1;
    int32_t pathId = 0;
    ORVEL_GUARD(m_Remapper->InstanceIdToFileAndPathId(object->GetInstanceID(), fileIndex, pathId),
                "Trying to reload asset from disk that is not stored on disk", false);
    SerializedFile* file = fileIndex == -1 ? nullptr : GetFileRecord(fileIndex);
    ORVEL_GUARD(file != nullptr, "Trying to reload asset but can't find object on disk", false);
    // The file may have been replaced on disk since the object was read (it
    // was unloaded meanwhile): one that no longer holds the object, or holds
    // another class under its path id, has nothing to read into it. The
    // object keeps what it has and is not woken again as if it were read.
    ORVEL_GUARD(file->IsAvailable(pathId) && IsOfClass(*object, file->GetClassIdForPathId(pathId)),
                FormatString("Trying to reload asset from '%s', which no longer holds it (path id %d)",
                             IndexToPath(fileIndex).c_str(), pathId),
                false);
    m_ActiveFiles.push_back(fileIndex);
    const bool alive = ReadOnMainThread(*file, pathId, object->GetInstanceID(), object);
    m_ActiveFiles.pop_back();
    return alive && m_LoadedObjects.AddReread(*object, kAwakeLoadedFromFile) != nullptr;
}

void PersistentManager::DetachObjectFromFile(InstanceID id, DetachMode mode)
{
    Object* object = FindLiveObject(id);
    if (object != nullptr && !object->IsPersistent())
        return;
    MutexLock lock(m_MainLock);
    int fileIndex = -1;
    int32_t pathId = 0;
    if (mode == kDetachMarkingDestroyed && m_Remapper->InstanceIdToFileAndPathId(id, fileIndex, pathId))
    {
        if (SerializedFile* file = GetFileRecord(fileIndex))
            file->MarkObjectDestroyed(pathId);
    }
    m_Remapper->Remove(id);
    if (object != nullptr)
        object->SetPersistent(false);
}

std::string PersistentManager::PathOfObject(InstanceID id)
{
    MutexLock lock(m_MainLock);
    int fileIndex = -1;
    int32_t pathId = 0;
    return m_Remapper->InstanceIdToFileAndPathId(id, fileIndex, pathId) ? IndexToPath(fileIndex) : std::string();
}

bool PersistentManager::IsObjectAvailable(InstanceID id)
{
    MutexLock lock(m_MainLock);
    if (IsThreadLoadingObject(id))
        return true;
    int fileIndex = -1;
    int32_t pathId = 0;
    if (!m_Remapper->InstanceIdToFileAndPathId(id, fileIndex, pathId))
        return false;
    SerializedFile* file = GetFileRecord(fileIndex);
    if (file == nullptr || !file->IsAvailable(pathId))
        return false;
    const ClassRecord* record = FindClassRecord(file->GetClassIdForPathId(pathId));
    return record != nullptr && record->factory != nullptr && !record->isAbstract;
}
