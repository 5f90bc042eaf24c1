#pragma once
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/SkinMeshRecord.h"

// Stand-in for the skinned-mesh renderer's skin record and CPU skinning job:
// the record carries the mesh's skinning inputs and a source-data copy that
// the release frees.
struct FakeSkinJobData
{
    SkinMeshInfo info;
    void* sourceCopy;
};
static_assert(sizeof(FakeSkinJobData) <= sizeof(SkinMeshRecord::jobData), "fits the skin record");

namespace FakeSkinning
{
inline std::atomic<int>& Released()
{
    static std::atomic<int> s_Released{0};
    return s_Released;
}

inline FakeSkinJobData& Data(SkinMeshRecord& record)
{
    return *reinterpret_cast<FakeSkinJobData*>(record.jobData);
}

// A record whose source copy holds the input vertices.
inline SkinMeshRecord MakeRecord(const SkinMeshInfo& info, int vertexSize)
{
    SkinMeshRecord record;
    std::memset(&record, 0, sizeof(record));
    FakeSkinJobData& data = Data(record);
    data.info = info;
    const size_t bytes = static_cast<size_t>(info.vertexCount) * vertexSize;
    data.sourceCopy = std::malloc(bytes);
    std::memcpy(data.sourceCopy, info.inVertices, bytes);
    data.info.inVertices = data.sourceCopy;
    return record;
}

inline void* Job(void* userData)
{
    SkinMeshRecord& record = *static_cast<SkinMeshRecord*>(userData);
    FakeSkinJobData& data = Data(record);
    data.info.outVertices = record.outVertices;
    if (record.outVertices != nullptr)
        SkinMeshVertices(data.info);
    return nullptr;
}

inline void Release(SkinMeshRecord& record)
{
    FakeSkinJobData& data = Data(record);
    std::free(data.sourceCopy);
    data.sourceCopy = nullptr;
    Released().fetch_add(1);
}

inline void Install()
{
    Released() = 0;
    SetCpuSkinningFunctions(Job, Release);
}
} // namespace FakeSkinning
