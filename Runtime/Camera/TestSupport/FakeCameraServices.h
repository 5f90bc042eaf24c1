#pragma once
#include <memory>
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/LODManager.h"

// Stand-in for the camera code's start-up in tests: the LOD manager and the
// camera registry exist only between these calls.
namespace fake_camera_services
{
inline std::unique_ptr<LODManager>& LODManagerStorage()
{
    static std::unique_ptr<LODManager> s_Manager;
    return s_Manager;
}
inline std::unique_ptr<CameraRegistry>& CameraRegistryStorage()
{
    static std::unique_ptr<CameraRegistry> s_Registry;
    return s_Registry;
}
} // namespace fake_camera_services

inline void FakeCreateLODManager()
{
    auto& manager = fake_camera_services::LODManagerStorage();
    manager = std::make_unique<LODManager>();
    SetLODManagerPtr(manager.get());
}

inline void FakeDestroyLODManager()
{
    SetLODManagerPtr(nullptr);
    fake_camera_services::LODManagerStorage().reset();
}

inline void FakeCreateCameraRegistry()
{
    auto& registry = fake_camera_services::CameraRegistryStorage();
    registry = std::make_unique<CameraRegistry>();
    SetCameraRegistryPtr(registry.get());
}

inline void FakeDestroyCameraRegistry()
{
    SetCameraRegistryPtr(nullptr);
    fake_camera_services::CameraRegistryStorage().reset();
}
