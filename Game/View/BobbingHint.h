#pragma once
// A hint sprite that bobs up and down while signalled and turns transparent
// while the player is inside its area. Only players who bought the hint
// upgrade see it: without the "HintUpgrade" flag it removes itself at start.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class BobbingHint : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr float kBobSpeed = 3.0F;
    static constexpr float kBobHeight = 0.25F;

    // Fields, in the order scenes store them.
    bool bobbing = false;
    Durnex::Ref<OrvelEngine::SpriteRenderer> spriteRenderer;
    OrvelEngine::Color hiddenColor{1.0F, 1.0F, 1.0F, 0.0F};
    OrvelEngine::Color shownColor{1.0F, 1.0F, 1.0F, 1.0F};

    // Engine callbacks.
    void Start();
    void OnEnable();
    void OnDisable();

    // By name, from the scene's wiring.
    void SetBobbing(bool on);
    // Handler of AreaTrigger::PlayerInside.
    void SetHidden(bool inside);
    // By name.
    Durnex::Enumerator Bob();

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_InsideHandler;
};
