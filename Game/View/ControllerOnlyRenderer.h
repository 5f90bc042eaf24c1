#pragma once
// A renderer shown only while a game controller is connected (the
// controller's button hints).
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class ControllerOnlyRenderer : public OrvelEngine::DurnexBehaviour
{
public:
    // Engine callbacks.
    void Start();
    void OnEnable();
    void OnDisable();

    // Handler of ControllerWatcher::ConnectionChanged.
    void OnConnectionChanged(bool connected);

private:
    Durnex::Ref<OrvelEngine::Renderer> m_Renderer;
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_ConnectionHandler;
};
