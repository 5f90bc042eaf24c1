#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Camera/CullingScene.h"

void SceneSettings::RegisterClass()
{
    RegisterObjectClass<SceneSettings>(&ProduceObject<SceneSettings>, false);
}

// The class set-up owns the culling scene: it lives from engine start-up to
// shutdown.
void SceneSettings::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &CreateCullingScene, nullptr, &DestroyCullingScene);
}
