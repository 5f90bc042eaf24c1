#pragma once
// The level-complete screens. The timed one rates the run by its time
// with up to three stars; the collection one shows the level's three
// collectibles and its secret, after a one-time shop hint when the player
// could afford an upgrade but never bought one. Both build their panels
// at wake-up, waiting 100 units above the view under the HUD's UI root,
// play their sequence on completion and end with the bar of three buttons
// and the HUD's results-shown flag.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

class Panel;

class TimeResultsScreen : public OrvelEngine::DurnexBehaviour
{
public:
    using GameObjectRef = Durnex::Ref<OrvelEngine::GameObject>;
    using ClipRef = Durnex::Ref<OrvelEngine::AudioClip>;
    using Action = Durnex::Delegate<void()>;

    TimeResultsScreen();

    GameObjectRef resultsPanelPrefab;
    GameObjectRef backdropPanelPrefab;
    GameObjectRef buttonBarPrefab;
    GameObjectRef centreButtonPrefab, leftButtonPrefab, rightButtonPrefab;
    GameObjectRef starPrefab;
    GameObjectRef timeUpPanelPrefab;
    GameObjectRef firstPlayHintPrefab;
    ClipRef fanfareClip;
    Durnex::Ref<Durnex::Array<ClipRef>> starClips;
    Durnex::Ref<Panel> resultsPanel, backdropPanel, buttonBarPanel, timeUpPanel;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Transform>>> starAnchors;
    Durnex::Ref<Durnex::Array<GameObjectRef>> stars;

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnLevelCompleted();
    void OnTimeUp();
    Durnex::Enumerator ResultsRoutine();

private:
    Durnex::Ref<Action> m_CompletedHandler;
    Durnex::Ref<Action> m_TimeUpHandler;
};

class CollectionResultsScreen : public OrvelEngine::DurnexBehaviour
{
public:
    using GameObjectRef = Durnex::Ref<OrvelEngine::GameObject>;
    using GameObjects = Durnex::Array<GameObjectRef>;
    using ClipRef = Durnex::Ref<OrvelEngine::AudioClip>;
    using Action = Durnex::Delegate<void()>;

    CollectionResultsScreen();

    GameObjectRef resultsPanelPrefab, backdropPanelPrefab;
    GameObjectRef secretFoundMarkerPrefab, emptySlotMarkerPrefab, secretMissingMarkerPrefab;
    GameObjectRef anchoredPanelPrefab;
    GameObjectRef itemFrameMarkerPrefab;
    GameObjectRef buttonBarPrefab, centreButtonPrefab, leftButtonPrefab, rightButtonPrefab;
    GameObjectRef hintPanelPrefab;
    ClipRef completionClip, itemClip, secretClip, finalClip;
    Durnex::Ref<Panel> resultsPanel, backdropPanel, anchoredPanel, buttonBarPanel, hintPanel;
    Durnex::Ref<OrvelEngine::Transform> secretAnchor, panelAnchor;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Transform>>> itemAnchors;
    Durnex::Ref<GameObjects> itemPrefabs, itemModels, emptySlotMarkers, itemFrameMarkers;
    GameObjectRef secretFoundMarker, secretMissingMarker;

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnLevelCompleted();
    void OnHintDismissed();
    Durnex::Enumerator HintRoutine();
    Durnex::Enumerator ResultsRoutine();

private:
    Durnex::Ref<Action> m_CompletedHandler;
    Durnex::Ref<Action> m_DismissedHandler;
};
