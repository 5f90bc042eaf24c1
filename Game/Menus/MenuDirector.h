/*
 * Keeps the menu state number and the events through which screens learn of it. A screen listens
 * to the static events, reads the state with get_MenuState and moves on by calling an EnterState
 * method. Going back is a loop: BackRequested goes out, the screen whose home state matches hides
 * itself and enters the state behind it, and that state's event brings in the next screen. The
 * events are static and the state is not, so listening needs no live director, but reading the
 * state does.
 */
#pragma once
// The menu scene's spine: the menu state (0-18), the 19 static events the
// screens listen to, the screens built at start from prefabs at screen
// anchors, the touch-controls layout screen built anew at every layout-edit
// request, and the per-frame back, confirm and tap handling. It never shows
// or hides a panel itself.
#include <string>
#include <cstdint>
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

// The events in declaration order.
#define MENU_DIRECTOR_EVENTS(X)                                                                                        \
    X(EnteredState0)                                                                                                   \
    X(Reserved1)                                                                                                       \
    X(BackRequested)                                                                                                   \
    X(EnteredState1)                                                                                                   \
    X(EnteredState2)                                                                                                   \
    X(EnteredState3)                                                                                                   \
    X(EnteredState4)                                                                                                   \
    X(EnteredState5)                                                                                                   \
    X(EnteredState6)                                                                                                   \
    X(EnteredState8)                                                                                                   \
    X(EnteredState12)                                                                                                  \
    X(TappedInState12)                                                                                                 \
    X(EnteredState13)                                                                                                  \
    X(EnteredState9)                                                                                                   \
    X(EnteredState10)                                                                                                  \
    X(EnteredState11)                                                                                                  \
    X(EnteredState18)                                                                                                  \
    X(LeftState7)                                                                                                      \
    X(LeftState14)

// The prefab slots in declaration order.
#define MENU_DIRECTOR_PREFABS_A(X)                                                                                     \
    X(screen1Item1) X(screen1Item2) X(screen1Item3) X(screen1Item4) X(screen1Item5) X(screen1Item6) X(screen1Item7)     \
    X(screen1Item8) X(screen1Item9) X(screen2Item1) X(screen2Item2) X(screen2Item3) X(screen2Item4) X(screen2Item5)     \
    X(screen2Item6) X(layoutItemUpper) X(layoutItemLower) X(screen3Item) X(screen4Left) X(screen4Right) X(screen4Top)   \
    X(screen8Left) X(screen8Right) X(screen8Center) X(screen8Top) X(screen9Left) X(screen9MiddleSet)                   \
    X(screen9RightSet) X(screen9Unset) X(levelButtonPrefab) X(lockedLevelButtonPrefab) X(areaButtonPrefab)             \
    X(lockedAreaButtonPrefab) X(bonusEntryPrefab) X(lockedBonusEntryPrefab) X(bonusCornerPrefab) X(areaTitlePrefab)
// After the two prefab arrays.
#define MENU_DIRECTOR_PREFABS_B(X)                                                                                     \
    X(shopHeaderPrefab) X(shopCornerPrefab) X(shopExtraPrefab1) X(screen10Right) X(screen10Left) X(screen10Top)         \
    X(screen5Item) X(screen6Item) X(screen1Root) X(screen2Root) X(layoutRoot) X(screen3Root) X(screen4Root)            \
    X(screen5Root) X(screen7Item) X(screen8Root) X(screen9Root)
// After the area screens.
#define MENU_DIRECTOR_PREFABS_C(X)                                                                                     \
    X(bonusRootPrefab) X(bonusNoticePrefab) X(shopGridRoot) X(shopViewRoot) X(shopCornerRoot) X(shopExtraPrefab2)      \
    X(screen10Root) X(screen6Root)

class NavNode;

class MenuDirector : public Singleton<MenuDirector>
{
public:
    using Action = Durnex::Delegate<void()>;
    using Prefabs = Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>;

    MenuDirector();

#define MENU_DIRECTOR_DECLARE_PREFAB(name) Durnex::Ref<OrvelEngine::GameObject> name;
    // Each X(name) becomes one object reference field, so X(screen1Item1) declares screen1Item1.
    // The slots come in three lists because array fields sit between them; a new slot's place in
    // its list is its place in the class.
    MENU_DIRECTOR_PREFABS_A(MENU_DIRECTOR_DECLARE_PREFAB)
    Durnex::Ref<Prefabs> upgradeEntryPrefabs;
    Durnex::Ref<Prefabs> upgradeViewPrefabs;
    MENU_DIRECTOR_PREFABS_B(MENU_DIRECTOR_DECLARE_PREFAB)
    Durnex::Ref<Prefabs> areaScreenPrefabs;
    MENU_DIRECTOR_PREFABS_C(MENU_DIRECTOR_DECLARE_PREFAB)
#undef MENU_DIRECTOR_DECLARE_PREFAB
    Durnex::Ref<OrvelEngine::Transform> uiRoot;
    // A plain initial value that raises no event; the title panels wait for EnteredState0 before
    // they show themselves.
    int32_t menuState = 0;

// For EnteredState2 this yields the event plus add_EnteredState2 and remove_EnteredState2. The
// event line only declares a static member, so each name in the list also needs one definition in
// a source file.
#define MENU_DIRECTOR_DECLARE_EVENT(name)                                                                              \
    static Durnex::Event<void()> name;                                                                                 \
    static void add_##name(Durnex::Ref<Action> handler) { name.Add(handler); }                                         \
    static void remove_##name(Durnex::Ref<Action> handler) { name.Remove(handler); }
    MENU_DIRECTOR_EVENTS(MENU_DIRECTOR_DECLARE_EVENT)
#undef MENU_DIRECTOR_DECLARE_EVENT

    int32_t get_MenuState() const { return menuState; }
    // Stores the number and nothing else, so no screen reacts. The refused-purchase popup relies
    // on this to return to 13, where EnteredState13 would make the shop list dismiss itself and
    // raise ListChanging again.
    void set_MenuState(int32_t value) { menuState = value; }

    // The main menu, the options, the quit confirmation and the shop list in state 12 come here on
    // back.
    void EnterState0();
    void EnterState1();
    // All three level-select screens return here, whichever of states 3 to 5 they belong to.
    void EnterState2();
    void EnterState3();
    void EnterState4();
    void EnterState5();
    void EnterState6();
    // The event list has no EnteredState7; a screen can follow only the leaving of this state,
    // through LeftState7.
    void EnterState7();
    void EnterState8();
    void EnterState9();
    void EnterState10();
    void EnterState11();
    // Also the step back from the purchase screen, so its event does not always mean a fresh visit
    // to the shop; the shop list and backdrop keep a flag to tell the two apart.
    void EnterState12();
    void EnterState13();
    void EnterState18();
    // Screens compare the menu state with their own home state while the event is raised, so the
    // state must still be the one being left when it goes out.
    void RequestBack();

    void Start();
    void Update();
    // Follow the layout button's edit requests while enabled.
    void OnEnable();
    void OnDisable();

    static bool IsShopHintDismissed();
    // The grids the level-select and bonus screens build: three areas of
    // ten levels each, and nine bonus entries.
    static constexpr int32_t kLevelSelectAreas = 3;
    // Three areas of ten make 30 levels. The area count is tied to the states too: EnteredState3,
    // 4 and 5 each show one level-select screen, so a further area needs a state, an event and a
    // screen of its own.
    static constexpr int32_t kLevelsPerArea = 10;
    static constexpr int32_t kBonusEntries = 9;
    // The scene-name stem of area `area`'s levels (1-3): its scene word and the separator.
    static std::string AreaLevelStem(int32_t area);
    static void ShuffleWithStoredSeed(Durnex::Ref<Prefabs> items);

    void BuildScreen1();
    void BuildScreen2();
    void BuildScreen3();
    void BuildScreen4();
    void BuildScreen5();
    void BuildScreen6();
    void BuildScreen7();
    void BuildScreen8();
    void BuildScreen9();
    void BuildScreen10();
    void BuildLevelSelectScreens();
    void BuildBonusScreen();
    void BuildShopScreen();
    // Two items and a root under the UI root, taking in the scene's two
    // on-screen touch panels; runs at every layout-edit request.
    void BuildTouchLayoutScreen();

    // The events belong to the class, so handlers added to them outlive a destroyed director
    // unless they are removed or cleared.
    static void ResetStatics();

private:
    Durnex::Ref<Action> m_LayoutHandler;
};
