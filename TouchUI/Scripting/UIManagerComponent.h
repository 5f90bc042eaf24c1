#pragma once
// The UI manager as scenes carry it: the script component "UIManager" of the
// kit's script image, a DurnexBehaviour subclass. It holds the serialized
// settings and, from Awake until OnDestroy, the manager that does the work,
// driven by the engine's Awake, Start, Update and scene-loaded messages.
#include <cstdint>
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/Input/UIManager.h"

class UIManagerComponent : public OrvelEngine::DurnexBehaviour
{
public:
    // Serialized settings, copied into the manager when it wakes.
    int32_t pointerMode = static_cast<int32_t>(PointerMode::TouchAndMouse);
    float dragThreshold = 8.0F;
    float rayDragDistance = 2.0F;
    int32_t rayLayers = -1;
    bool logNonUIHits = true;
    // The font and material of the texts controls make for themselves.
    Durnex::Ref<OrvelEngine::TextAsset> fallbackFont;
    Durnex::Ref<OrvelEngine::Material> fallbackFontMaterial;

    void Awake();
    void Start();
    void Update();
    // The engine's message after a scene load: cameras of the old scene give
    // way to the new main camera, and input locks end.
    void OnLevelWasLoaded(int32_t level);
    void OnDestroy();
    void Finalize() override;

    // The working manager; null before Awake and after OnDestroy.
    UIManager* GetManager() const { return m_Manager; }

private:
    UIManager* m_Manager = nullptr;
};

// The component carrying the scene's UI manager; null without one.
UIManagerComponent* UIManagerOwnerComponent();
