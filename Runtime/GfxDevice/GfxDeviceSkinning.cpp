#include <deque>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
struct QueuedSkin
{
    SkinMeshRecord record; // the job's data
    VBO* destination;
    void* mappedVertices;
};

// A deque never moves its elements when it grows, so a skin queued beyond
// the announced count cannot move records that running jobs read.
std::deque<QueuedSkin> s_QueuedSkins;
int s_SkinGroup = -1;
int s_SkinJobsLeft = 0; // jobs the group still has room for
CpuSkinningJob s_SkinJob = nullptr;
SkinSourceRelease s_ReleaseSource = nullptr;
// Whether this stage holds the script log callback: a skin this thread runs
// may log, and the script handler of that message may destroy a mesh or
// renderer other skins still read, so it runs once the skinning has ended.
bool s_HoldsScriptLogCallback = false;

void ReleaseSource(SkinMeshRecord& record)
{
    if (s_ReleaseSource != nullptr)
        s_ReleaseSource(record);
}
} // namespace

void SetCpuSkinningFunctions(CpuSkinningJob job, SkinSourceRelease release)
{
    s_SkinJob = job;
    s_ReleaseSource = release;
}

CpuSkinningJob GetCpuSkinningJob()
{
    return s_SkinJob;
}

SkinSourceRelease GetSkinSourceRelease()
{
    return s_ReleaseSource;
}

void GfxDevice::BeginSkinning(int maxSkinCount)
{
    if (!s_HoldsScriptLogCallback)
    {
        HoldScriptLogCallback();
        s_HoldsScriptLogCallback = true;
    }
    JobScheduler* scheduler = AccessJobScheduler();
    s_SkinGroup = scheduler != nullptr ? scheduler->ReserveGroup(maxSkinCount) : -1;
    s_SkinJobsLeft = s_SkinGroup >= 0 ? maxSkinCount : 0;
}

bool GfxDevice::SkinMesh(const SkinMeshRecord& skin, VBO* destination)
{
    VertexStreamData mapped;
    if (destination != nullptr && !destination->MapVertexStream(mapped, 0))
    {
        SkinMeshRecord copy = skin;
        ReleaseSource(copy);
        return false;
    }
    s_QueuedSkins.push_back(QueuedSkin{skin, destination, destination != nullptr ? mapped.buffer : nullptr});
    QueuedSkin& queued = s_QueuedSkins.back();
    if (destination != nullptr)
        queued.record.outVertices = mapped.buffer;
    if (s_SkinJob == nullptr)
        return true;
    JobScheduler* scheduler = AccessJobScheduler();
    // Past the group's announced count (or without a group) the skin runs here.
    if (scheduler != nullptr && s_SkinJobsLeft > 0 && scheduler->QueueJob(s_SkinGroup, s_SkinJob, &queued.record, nullptr))
        --s_SkinJobsLeft;
    else
        s_SkinJob(&queued.record);
    return true;
}

void GfxDevice::EndSkinning()
{
    JobScheduler* scheduler = AccessJobScheduler();
    if (scheduler != nullptr && s_SkinGroup >= 0)
        scheduler->CompleteGroup(s_SkinGroup);
    s_SkinGroup = -1;
    s_SkinJobsLeft = 0;
    for (QueuedSkin& queued : s_QueuedSkins)
    {
        if (queued.destination != nullptr)
            queued.destination->UnmapVertexStream(0);
        ReleaseSource(queued.record);
    }
    s_QueuedSkins.clear();
    if (s_HoldsScriptLogCallback)
    {
        s_HoldsScriptLogCallback = false;
        ReleaseScriptLogCallback();
    }
}
