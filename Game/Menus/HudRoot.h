#pragma once
// The level's HUD: the UI root under which every HUD element, in-level
// panel and results screen is placed, the HUD groups built from prefabs at
// the screen anchors, the icons kept in step with the level's events, the
// pause toggle on the back button and the results screen's controller
// shortcuts once the results are shown. Its state (0 running, 1 paused,
// 2 level completed, 3 leaving) is shared with the in-level buttons.
#include <cstdint>
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class HudRoot : public Singleton<HudRoot>
{
public:
    using GameObjectRef = Durnex::Ref<OrvelEngine::GameObject>;
    using RendererRef = Durnex::Ref<OrvelEngine::Renderer>;
    using Renderers = Durnex::Array<RendererRef>;
    using Action = Durnex::Delegate<void()>;

    HudRoot();

    int32_t hudState = 0;
    GameObjectRef spawnPrefab;
    GameObjectRef sharedPrefab;
    GameObjectRef hitPointIconPrefab, hitPointSlotPrefab, shieldIconPrefab;
    GameObjectRef chargeIconPrefab, chargeSlotPrefab;
    GameObjectRef carriedItemIconPrefab;
    GameObjectRef itemFoundIconPrefab, itemSlotPrefab;
    GameObjectRef secretSlotPrefab, secretFoundIconPrefab;
    GameObjectRef counterPrefabRight, counterPrefabLeft;
    GameObjectRef cornerPrefab;
    GameObjectRef firstAreaTopPrefab, firstAreaCornerPrefab;
    GameObjectRef centerPrefab;
    GameObjectRef columnItem1, columnItem2, columnItem3, columnItem4, columnRoot, columnHeader;
    GameObjectRef pairUpper, pairLower, pairRoot;
    GameObjectRef overlayPrefabA, overlayPrefabB, overlayCornerPrefab;
    Durnex::Ref<OrvelEngine::AudioClip> clickClip;
    OrvelEngine::Vector3 spawnPosition{0.0F, 0.0F, 0.0F};
    int32_t nextItemSlot = 0;
    Durnex::Ref<OrvelEngine::Transform> uiRoot;
    Durnex::Ref<Renderers> hitPointIcons;
    Durnex::Ref<Renderers> chargeIcons;
    RendererRef shieldIcon;
    RendererRef carriedItemIcon;
    Durnex::Ref<Renderers> itemFoundIcons;
    Durnex::Ref<Renderers> itemSlotIcons;
    RendererRef secretSlotIcon, secretFoundIcon;
    bool resultsShown = false;

    // The UI root, made on first need: screens built at their wake-up may
    // ask before the HUD has woken.
    Durnex::Ref<OrvelEngine::Transform> get_UiRoot();
    bool get_ResultsShown() const { return resultsShown; }
    void set_ResultsShown(bool value) { resultsShown = value; }
    void SetCompleted() { hudState = 2; }

    // Engine messages.
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();
    void OnApplicationPause(bool paused);
    void OnApplicationFocus(bool focused);

    void ShowNextItem();
    void ShowSecret();
    void OnDamaged();
    void OnHealed();
    void OnShieldBlocked();
    void OnChargesRefilled();
    void OnChargeUsed();
    void OnCarriedItemCollected();
    void OnCarriedItemUsed();
    // The in-level pause button and the system's pause: only while running.
    void PauseFromRunning();

    // The live HUD of the scene, without making one.
    static Durnex::Ref<HudRoot> Live();
    static void ResetStatics() { ForgetInstance(); }

private:
    void BuildGroups();
    void LinkColumn(const GameObjectRef& i1, const GameObjectRef& i2, const GameObjectRef& i3, const GameObjectRef& i4);
    static constexpr int32_t kHandlerCount = 10;
    Durnex::Ref<Action> m_Handlers[kHandlerCount];
};
