/*
 * Turns pairs of file index and path id into instance ids and back. A lookup asks the preallocated
 * block first, where arithmetic gives the answer, then the hash maps; a new pair gets the next
 * even id and an entry in both maps. Blocks and single ids draw on one counter that is only
 * raised, so no id is handed out twice. Nothing here takes a lock, so callers must keep threads
 * apart.
 */
#include "Runtime/Persistence/InstanceIdRemapper.h"
#include <algorithm>
#include <limits>
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The type's maximum is odd, so the largest even id is one below it; 64 bits keep the sums
// compared with it from overflowing.
constexpr int64_t kLargestInstanceId = std::numeric_limits<InstanceID>::max() - 1;
}

InstanceIdRemapper::InstanceIdRemapper()
{
    m_Forward.set_empty_key(FileAndPathId(-1, 0));
    m_Forward.set_deleted_key(FileAndPathId(-1, 1));
    m_Reverse.set_empty_key(kEmptyId);
    m_Reverse.set_deleted_key(kDeletedId);
}

InstanceID InstanceIdRemapper::FileAndPathIdToInstanceId(int fileIndex, int32_t pathId)
{
    if (fileIndex == -1)
        return 0;
    // A path id outside the block (a reference past the file's highest id)
    // goes through the maps: the formula would leave the block.
    if (m_RangeFile != -1 && fileIndex == m_RangeFile && pathId >= 0 && pathId <= (m_RangeEnd - m_RangeStart) / 2)
        return m_RangeStart + 2 * pathId;

    const FileAndPathId key(fileIndex, pathId);
    auto found = m_Forward.find(key);
    if (found != m_Forward.end())
        return found->second;
    ORVEL_GUARD(!(static_cast<int64_t>(m_NextId) + 2 > kLargestInstanceId),
                "Every instance id for objects read from files has been used; the object cannot be loaded", 0);
    m_NextId += 2;
    m_Forward.insert(std::make_pair(key, m_NextId));
    m_Reverse.insert(std::make_pair(m_NextId, key));
    return m_NextId;
}

void InstanceIdRemapper::FileAndPathIdsToInstanceIds(int fileIndex, const int32_t* pathIds, InstanceID* ids,
                                                     size_t count)
{
    if (fileIndex == -1)
    {
        std::fill(ids, ids + count, 0);
        return;
    }
    // One loop for the whole file: a call per id, with the block test made
    // again each time, cost about three times the search itself.
    const int32_t highestInBlock = fileIndex == m_RangeFile ? (m_RangeEnd - m_RangeStart) / 2 : -1;
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t pathId = pathIds[i];
        if (pathId >= 0 && pathId <= highestInBlock)
        {
            ids[i] = m_RangeStart + 2 * pathId;
            continue;
        }
        const auto found = m_Forward.find(FileAndPathId(fileIndex, pathId));
        // The call searches again before it inserts, so a path id repeated in the list gets the id
        // its first occurrence was given.
        ids[i] = found != m_Forward.end() ? found->second : FileAndPathIdToInstanceId(fileIndex, pathId);
    }
}

bool InstanceIdRemapper::InstanceIdToFileAndPathId(InstanceID id, int& fileIndex, int32_t& pathId) const
{
    if (IsInPreallocatedRange(id))
    {
        fileIndex = m_RangeFile;
        // In a block from 102 to 110, path id 3 has id 108, and (108 - 102) / 2 gives 3 back.
        pathId = (id - m_RangeStart) / 2;
        return true;
    }
    // dense_hash_map must not be searched for its own empty or deleted key.
    auto found = IsReservedId(id) ? m_Reverse.end() : m_Reverse.find(id);
    if (found == m_Reverse.end())
    {
        fileIndex = -1;
        pathId = 0;
        return false;
    }
    fileIndex = found->second.first;
    pathId = found->second.second;
    return true;
}

void InstanceIdRemapper::Remove(InstanceID id)
{
    if (IsReservedId(id))
        return;
    auto found = m_Reverse.find(id);
    if (found == m_Reverse.end())
        return;
    // Erased first, while the iterator that holds its key is still valid.
    m_Forward.erase(found->second);
    m_Reverse.erase(found);
}

void InstanceIdRemapper::RaiseNextId(InstanceID atLeast)
{
    if (m_NextId < atLeast)
        m_NextId = atLeast;
}

bool InstanceIdRemapper::SetPreallocatedRange(int fileIndex, int32_t highestPathId)
{
    // Computed in 64 bits: the path ids come from the file.
    const int64_t start = static_cast<int64_t>(m_NextId) + 2;
    // With m_NextId at 100 and a highest path id of 4, the block is 102 to 110 and the next single
    // id is 112.
    const int64_t end = start + 2 * static_cast<int64_t>(highestPathId);
    if (fileIndex < 0 || highestPathId < 0 || end > kLargestInstanceId)
        return false;
    m_RangeStart = static_cast<InstanceID>(start);
    m_RangeEnd = static_cast<InstanceID>(end);
    m_RangeFile = fileIndex;
    m_NextId = m_RangeEnd;
    return true;
}

void InstanceIdRemapper::ClearPreallocatedRange()
{
    // m_NextId stays above the block, so its ids are not handed out again, though they no longer
    // resolve to a file.
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeFile = -1;
}

bool InstanceIdRemapper::IsInPreallocatedRange(InstanceID id) const
{
    return m_RangeFile != -1 && id >= m_RangeStart && id <= m_RangeEnd;
}
