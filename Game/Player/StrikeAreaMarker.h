#pragma once
// The optional visual of the hero's strike rectangle: a quad under the
// hero's "Graphics" child (so it turns with the sprite), sized to the
// strike's reach and height in front of the hero's box, tinted through the
// flash shader. Every strike flashes it for 0.1 s. It is usually hidden
// (hideRenderer), kept for tuning the reach.
#include "Game/Player/RaycastMover2D.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

class StrikeAreaMarker : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr float kFlashSeconds = 0.1F;
    static constexpr OrvelEngine::Color kFlashColor{1.0F, 0.0F, 0.0F, 0.75F};

    // Fields, in the order scenes store them.
    Durnex::Ref<RaycastMover2D> mover;
    OrvelEngine::Color color{1.0F, 0.0F, 0.0F, 0.1F};
    bool hideRenderer = true;
    float height = 0.0F;
    float reach = 0.0F;

    // Engine callbacks.
    void OnEnable();
    void OnDisable();
    void Start();

    float get_Height() const { return height; }
    void set_Height(float value) { height = value; }
    float get_Reach() const { return reach; }
    void set_Reach(float value) { reach = value; }

    void Flash();
    Durnex::Enumerator RestoreColor();

private:
    void Tint(OrvelEngine::Color tint);

    Durnex::Ref<Durnex::Delegate<void()>> m_StruckHandler;
};
