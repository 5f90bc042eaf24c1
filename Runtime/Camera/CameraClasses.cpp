/*
 * Registers the camera module's classes by calling the static RegisterClassCallbacks of each one
 * in turn, from Camera to LightProbeGroup. There is no state, no condition and no return value
 * here, and each class supplies its own callbacks. Every class called needs its header among the
 * includes, so a new class takes two edits: its include and its line in the function. A class left
 * out of the list does not get its callbacks registered by this function.
 */
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloLayer.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbeGroup.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Skybox.h"

void RegisterCameraClasses()
{
    Camera::RegisterClassCallbacks();
    SceneSettings::RegisterClassCallbacks();
    GraphicsSettings::RegisterClassCallbacks();
    OcclusionPortal::RegisterClassCallbacks();
    Skybox::RegisterClassCallbacks();
    RenderSettings::RegisterClassCallbacks();
    Light::RegisterClassCallbacks();
    Projector::RegisterClassCallbacks();
    Flare::RegisterClassCallbacks();
    Halo::RegisterClassCallbacks();
    LensFlare::RegisterClassCallbacks();
    FlareLayer::RegisterClassCallbacks();
    HaloLayer::RegisterClassCallbacks();
    HaloManager::RegisterClassCallbacks();
    LightmapSettings::RegisterClassCallbacks();
    OcclusionArea::RegisterClassCallbacks();
    LightProbes::RegisterClassCallbacks();
    LODGroup::RegisterClassCallbacks();
    LightProbeGroup::RegisterClassCallbacks();
}
