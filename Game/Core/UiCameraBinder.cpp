#include "Game/Core/UiCameraBinder.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"

namespace E = OrvelEngine;
using Durnex::Ref;

namespace
{
void BindUiCamera(UIManager& manager, E::Camera* camera)
{
    if (manager.uiCameraList.empty())
        manager.uiCameraList.emplace_back();
    manager.uiCameraList[0].camera = camera;
    manager.rayCamera = camera;
}
} // namespace

void UiCameraBinder::Awake()
{
    uiManager = GetComponent<UIManagerComponent>();
    // The manager, first on the object, prepares its pointers at its Start,
    // before ours: bound only then, a scene without a main camera (the menus,
    // the intro) logs that the ray pointer has no camera, and the pointers
    // carry the main camera or none instead of the UI camera. A missing
    // camera is left to Start, which raises for it.
    UIManager* manager = uiManager ? uiManager->GetManager() : nullptr;
    if (manager == nullptr)
        return;
    Ref<E::GameObject> holder = E::GameObject::FindGameObjectWithTag(Durnex::NewString(GameNames::kUICameraTag));
    Ref<E::Camera> camera = holder ? holder->GetComponent<E::Camera>() : Ref<E::Camera>();
    if (camera)
        BindUiCamera(*manager, camera.Get());
}

void UiCameraBinder::Start()
{
    Ref<E::Camera> camera = ScreenAnchors::FindCamera();
    UIManager* manager = uiManager ? uiManager->GetManager() : nullptr;
    if (!camera || manager == nullptr)
        Durnex::ThrowNullReferenceException();
    BindUiCamera(*manager, camera.Get());
}
