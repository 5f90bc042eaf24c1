#pragma once
#include <cstdint>

// The skinned-mesh renderer's record of one mesh to skin on the CPU. The
// device copies it whole and reads only the destination pointer; the rest
// belongs to the skinning job that the renderer code installs.
struct SkinMeshRecord
{
    uint8_t jobData[112];
    void* outVertices; // null until a destination is mapped
};
static_assert(sizeof(SkinMeshRecord) == 120, "skin record layout");

// The job that skins one record (its data is the record), and the release
// of the record's source-data copy once its group has completed.
typedef void* (*CpuSkinningJob)(void* record);
typedef void (*SkinSourceRelease)(SkinMeshRecord& record);
// Installed by the skinned-mesh renderer code; null removes them.
void SetCpuSkinningFunctions(CpuSkinningJob job, SkinSourceRelease release);
// The installed functions (null when none), for skinning outside the device
// base (the render worker of a threaded client).
CpuSkinningJob GetCpuSkinningJob();
SkinSourceRelease GetSkinSourceRelease();
