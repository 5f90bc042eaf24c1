#pragma once
// Fades the level's cover sprites (objects tagged "AreaCover") out while
// the player is inside any trigger area and back in when the player leaves.
// The covers draw above the level and lose their box colliders.
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class AreaCover : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::SpriteRenderer>>> covers;

    static constexpr int32_t kCoverSortingOrder = 3;
    static constexpr float kFadeSeconds = 0.25F;

    void Start()
    {
        SetUp();
        AttachToContainer();
    }
    void OnEnable();
    void OnDisable();

    void SetUp();
    void AttachToContainer();
    void OnPlayerInside(bool inside) { FadeCovers(inside); }
    void FadeCovers(bool inside);

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_InsideHandler;
};
