/*
 * Adds the camera on the same game object to the flare manager when the component joins the update
 * lists and removes it when it leaves; without a game object or a camera on it, both do nothing.
 */
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(FlareLayer, &ProduceObject<FlareLayer>, false)

void FlareLayer::JoinUpdateLists()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (auto* camera = gameObject != nullptr ? static_cast<Camera*>(gameObject->FindComponent(Camera::kClassID)) : nullptr)
        FlareManager::Get().AddCamera(*camera);
}

void FlareLayer::LeaveUpdateLists()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (auto* camera = gameObject != nullptr ? static_cast<Camera*>(gameObject->FindComponent(Camera::kClassID)) : nullptr)
        FlareManager::Get().RemoveCamera(*camera);
}
