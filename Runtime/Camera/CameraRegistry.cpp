#include "Runtime/Camera/CameraRegistry.h"

namespace
{
CameraRegistry* s_CameraRegistry = nullptr;
} // namespace

CameraRegistry* GetCameraRegistryPtr()
{
    return s_CameraRegistry;
}

void SetCameraRegistryPtr(CameraRegistry* registry)
{
    s_CameraRegistry = registry;
}
