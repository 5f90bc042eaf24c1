#pragma once
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;

// The live Camera for an instance id: the table's object (run-time cameras
// have negative ids), else the one loaded through its file; null for 0 and
// for objects of other classes.
Camera* ResolveCameraReference(const InstanceID* cameraId);

// How the display code reaches a camera's render target: the camera's own
// target surfaces unless replaced.
struct CameraTargetAccess
{
    // The colour and depth surfaces the camera renders into (null for the
    // device's back buffer).
    void (*getTargetSurfaces)(Camera& camera, RenderSurfaceHandle* color, RenderSurfaceHandle* depth) = nullptr;
    // Camera::SetTargetTexture with none: back to the back buffer.
    void (*clearTargetTexture)(Camera& camera) = nullptr;
};
// The caller keeps the record alive; null puts the camera's own back.
void SetCameraTargetAccess(const CameraTargetAccess* access);
