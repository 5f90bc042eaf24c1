#pragma once
// The way back to the menu after a closing page sequence: a one-second
// fade to black and the menu's load 0.2 s after it.
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"

class LevelTransition : public Singleton<LevelTransition>
{
public:
    Durnex::Ref<OrvelEngine::GameObject> fadePrefab;
    Durnex::Ref<OrvelEngine::Transform> uiRoot;
    Durnex::Ref<OrvelEngine::SpriteRenderer> fadeSprite;

    void Start();
    void Begin();

    Durnex::Enumerator FadeRoutine();
    Durnex::Enumerator LoadRoutine();

    static void ResetStatics() { ForgetInstance(); }
};
