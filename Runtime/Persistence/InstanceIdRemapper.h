#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <sparsehash/dense_hash_map>
#include "Runtime/BaseObject/Objects.h"

// The two-way map between instance ids of objects read from files and the
// pair (file index, path id) that names them. Ids are positive and even,
// handed out in steps of two from 2. While one file is loaded whole on the
// loading thread its ids may come from a preallocated block instead:
// start + 2 × path id, entered in neither map.
class InstanceIdRemapper
{
public:
    InstanceIdRemapper();

    // 0 for file index -1, and (with a logged error) once the ids are used up.
    InstanceID FileAndPathIdToInstanceId(int fileIndex, int32_t pathId);
    // The ids of `count` path ids of one file (a file loaded whole), each as
    // the call above gives it; ids not yet handed out are handed out in order.
    void FileAndPathIdsToInstanceIds(int fileIndex, const int32_t* pathIds, InstanceID* ids, size_t count);
    // False, with file index -1 and path id 0, when the id names no file object.
    bool InstanceIdToFileAndPathId(InstanceID id, int& fileIndex, int32_t& pathId) const;
    void Remove(InstanceID id);

    InstanceID GetNextId() const { return m_NextId; }
    // Only ever raised: ids already handed out must never come again.
    void RaiseNextId(InstanceID atLeast);

    // Reserves start..end for path ids 0..highestPathId of the file and makes
    // it the range. False, with nothing changed, when the block would run
    // past the largest id or the path id is negative.
    bool SetPreallocatedRange(int fileIndex, int32_t highestPathId);
    void ClearPreallocatedRange();
    bool HasPreallocatedRange() const { return m_RangeFile != -1; }
    bool IsInPreallocatedRange(InstanceID id) const;
    InstanceID GetRangeStart() const { return m_RangeStart; }
    InstanceID GetRangeEnd() const { return m_RangeEnd; }
    int GetRangeFile() const { return m_RangeFile; }

    size_t Size() const { return m_Reverse.size(); }

private:
    typedef std::pair<int, int32_t> FileAndPathId;
    // Both maps mask the hash by a power of two. The path ids of one file
    // mostly run in sequence: runs of 64 of them fill neighbouring buckets,
    // and so do the ids handed out for them, so a file's objects asked for in
    // order find their entries side by side instead of one cache miss apart
    // each. The runs themselves are scattered by a multiplicative hash of
    // (file, run): two files' whole runs laid side by side would overlap
    // somewhere in the table, and every lookup in the overlap would probe
    // along the other file's run.
    struct FileAndPathIdHash
    {
        size_t operator()(const FileAndPathId& key) const
        {
            const uint32_t pathId = static_cast<uint32_t>(key.second);
            const uint64_t run = (static_cast<uint64_t>(static_cast<uint32_t>(key.first)) << 32) | (pathId >> kRunBits);
            const uint64_t scattered = (run * 0x9e3779b97f4a7c15ull) >> 32;
            return static_cast<size_t>((scattered << kRunBits) | (pathId & ((1u << kRunBits) - 1)));
        }
        static constexpr int kRunBits = 6;
    };
    struct InstanceIdHash
    {
        size_t operator()(InstanceID id) const { return static_cast<uint32_t>(id) >> 1; }
    };
    // Keys the maps reserve: no file index is negative but -1 (which names
    // no file and is never entered), and file ids are positive and even.
    static constexpr InstanceID kEmptyId = std::numeric_limits<InstanceID>::min();
    static constexpr InstanceID kDeletedId = std::numeric_limits<InstanceID>::min() + 1;
    static bool IsReservedId(InstanceID id) { return id == kEmptyId || id == kDeletedId; }

    // Asked once per object of every file loaded whole: a tree would cost a
    // chain of cache misses per id.
    google::dense_hash_map<FileAndPathId, InstanceID, FileAndPathIdHash> m_Forward;
    google::dense_hash_map<InstanceID, FileAndPathId, InstanceIdHash> m_Reverse;
    InstanceID m_NextId = 0;
    InstanceID m_RangeStart = 0;
    InstanceID m_RangeEnd = 0;
    int m_RangeFile = -1;
};
