/*
 * Owns the LOD manager and the camera registry, whose getters return null until the create call
 * and again after the destroy call; creating again replaces the object, so a pointer kept from
 * before is stale.
 */
#include "Runtime/Camera/FakeCameraServices.h"
#include <memory>
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/LODManager.h"

namespace
{
std::unique_ptr<LODManager> s_LODManager;
std::unique_ptr<CameraRegistry> s_CameraRegistry;
} // namespace

LODManager* GetLODManagerPtr()
{
    return s_LODManager.get();
}

CameraRegistry* GetCameraRegistryPtr()
{
    return s_CameraRegistry.get();
}

void FakeCreateLODManager()
{
    s_LODManager = std::make_unique<LODManager>();
}

void FakeDestroyLODManager()
{
    s_LODManager.reset();
}

void FakeCreateCameraRegistry()
{
    s_CameraRegistry = std::make_unique<CameraRegistry>();
}

void FakeDestroyCameraRegistry()
{
    s_CameraRegistry.reset();
}
