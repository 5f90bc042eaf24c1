#pragma once
// The intro scene: its panel of story pages, a skip that fades to black,
// and the continuation to the scene the intro guards. The intro-seen flag
// is written once, by whichever of skip or the pages' end comes first.
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Panels/UIPanelBase.h"

class IntroScene : public Singleton<IntroScene>
{
public:
    Durnex::Ref<OrvelEngine::GameObject> panelPrefab;
    Durnex::Ref<OrvelEngine::GameObject> cornerPrefab;
    Durnex::Ref<OrvelEngine::GameObject> topLeftPrefab;
    Durnex::Ref<OrvelEngine::GameObject> fadePrefab;
    Durnex::Ref<OrvelEngine::Transform> uiRoot;
    Durnex::Ref<UIPanelBase> panel;
    bool finished = false;
    Durnex::Ref<OrvelEngine::SpriteRenderer> fadeSprite;

    void Start();
    void Update();
    // The skip button's press; it may come again after the finish.
    void Skip();
    // The page sequence's end; only the first call acts.
    void Finish();

    Durnex::Enumerator FadeRoutine();
    Durnex::Enumerator EndRoutine();

    static void ResetStatics() { ForgetInstance(); }
};
