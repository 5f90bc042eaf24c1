#pragma once
// Points the kit's UI manager at the camera tagged "UICamera", so that the
// kit's pointer rays come from the camera that shows the touch buttons.
#include "ScriptAPI/SceneClasses.h"

class UIManagerComponent;

class UiCameraBinder : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<UIManagerComponent> uiManager;

    void Awake();
    void Start();
};
