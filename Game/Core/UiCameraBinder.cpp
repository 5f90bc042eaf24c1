#include "Game/Core/UiCameraBinder.h"
#include "Game/Core/ScreenAnchors.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"

namespace E = OrvelEngine;
using Durnex::Ref;

void UiCameraBinder::Awake()
{
    uiManager = GetComponent<UIManagerComponent>();
}

void UiCameraBinder::Start()
{
    Ref<E::Camera> camera = ScreenAnchors::FindCamera();
    UIManager* manager = uiManager ? uiManager->GetManager() : nullptr;
    if (!camera || manager == nullptr)
        Durnex::ThrowNullReferenceException();
    if (manager->uiCameraList.empty())
        manager->uiCameraList.emplace_back();
    manager->uiCameraList[0].camera = camera.Get();
    manager->rayCamera = camera.Get();
}
