#include <utility>
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Sprites/SpriteGeometry.h"
#include "TouchUI/Text/BitmapText.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameFont.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/MenuParts.h"

namespace N = GameNames;
using namespace GameData;

namespace
{
using G = OrvelEngine::GameObject;
using GameObjectRef = Durnex::Ref<G>;

// Where an element's sprite lies from the anchor its clone is placed at:
// the HUD's anchors are screen corners and edge midpoints, so each sprite
// hangs inward from its anchor.
enum class Hang
{
    kDownRight,
    kDown,
    kDownLeft,
};

// The HUD's sprites draw over everything else under the UI camera; the
// results' art draws behind the HUD, the result texts (order 0) and the
// item models the results screen puts to order 0 in front of their panels.
constexpr int16_t kHudBack = 30;
constexpr int16_t kHudFront = 31;
constexpr int16_t kBackdropOrder = -30;
constexpr int16_t kPanelOrder = -20;
constexpr int16_t kButtonOrder = -15;
constexpr int16_t kFrameOrder = -10;
constexpr int16_t kMarkerOrder = 5;

// How long a results panel takes to slide into view.
constexpr float kHudSlideSeconds = 0.25F;
// Hidden panels wait this far above their place in view.
constexpr float kAway = 100.0F;

// An object on the layer only the UI camera sees, at a local offset from
// its parent.
GameObject& UiPart(LevelFile& level, GameObject& parent, const char* name, float x, float y, float z = 0.0F)
{
    GameObject& part = level.Scene().MakeGameObject(name, Vector3f(x, y, z));
    part.SetLayer(kTouchButtonsLayer);
    SceneFileWriter::SetParent(part, parent);
    return part;
}

// Flat-coloured art on a child of `parent`.
void Art(LevelFile& level, GameObject& parent, const char* cell, float width, float height, int16_t order, float x = 0.0F,
         float y = 0.0F)
{
    GameObject& art = UiPart(level, parent, "Art", x, y);
    level.Draw(art, cell, width, height, order);
}

// A text in the bundle's font on a child of `parent`; the child carries the
// text, so a label script beside it finds it.
GameObject& Label(LevelFile& level, const GameFont& font, GameObject& parent, const char* name, const char* text, float height,
                  float x, float y)
{
    GameObject& label = UiPart(level, parent, name, x, y, -0.05F);
    font.Text(level, label, text, height);
    return label;
}

// A HUD element's prefab under the level's prefab holder; its sprite (none
// for `cell` null) on a child, offset so that it shows inside the screen.
GameObject& HudElement(LevelFile& level, GameObject& prefabs, const char* name, const char* cell, float size, Hang hang,
                       int16_t order, GameObject** drawn = nullptr)
{
    GameObject& element = level.Object(name, 0.0F, 0.0F, kTouchButtonsLayer);
    SceneFileWriter::SetParent(element, prefabs);
    if (cell == nullptr)
        return element;
    // Each sprite centres half a slot in from its anchor and a sixteenth
    // lower: a hit point's icon, placed a sixteenth below its slot, lies
    // inside the slot's frame.
    constexpr float kFrame = 0.5F;
    const float x = hang == Hang::kDownRight ? kFrame * 0.5F : hang == Hang::kDownLeft ? -kFrame * 0.5F : 0.0F;
    GameObject& graphics = level.Child(element, N::kGraphicsChild, x, -kFrame * 0.5F - 0.0625F);
    level.Draw(graphics, cell, size, size, order);
    if (drawn != nullptr)
        *drawn = &graphics;
    return element;
}

// HudRoot with every prefab it builds from. The hit-point, charge,
// collectible and secret icons and their slots, the coin counter's icon
// and the pause button in the top-right corner are drawn from the level's
// sheet, the coin counter's number in the bundle's font; the pause menu's
// button column comes after (AddPauseColumn); the two overlay groups and
// the centre element have no art yet and are bare objects the HUD places.
HudRoot* AddHudRoot(LevelFile& level, GameObject& prefabs, const GameFont& font)
{
    GameObject& holder = level.Object("Hud", 0.0F, 0.0F);
    auto* hud = level.Script<HudRoot>(holder, kGameImageName, "HudRoot");
    if (hud == nullptr)
        return nullptr;
    auto slot = [&](GameObjectRef& field, const char* name, const char* cell, float size, Hang hang, int16_t order) {
        field = LevelFile::ScriptOf<G>(HudElement(level, prefabs, name, cell, size, hang, order));
    };
    constexpr float kSlot = 0.5F;
    constexpr float kIcon = 0.36F;
    slot(hud->hitPointSlotPrefab, "HitPointSlot", "HudSlot", kSlot, Hang::kDownRight, kHudBack);
    slot(hud->hitPointIconPrefab, "HitPointIcon", "HudHitPoint", kIcon, Hang::kDownRight, kHudFront);
    slot(hud->shieldIconPrefab, "ShieldIcon", "HudShield", kIcon, Hang::kDownRight, kHudFront);
    slot(hud->chargeSlotPrefab, "ChargeSlot", "HudSlot", kSlot, Hang::kDownRight, kHudBack);
    slot(hud->chargeIconPrefab, "ChargeIcon", "HudCharge", kIcon, Hang::kDownRight, kHudFront);
    slot(hud->carriedItemIconPrefab, "CarriedItemIcon", "HudCarried", kIcon, Hang::kDownRight, kHudFront);
    slot(hud->itemSlotPrefab, "ItemSlot", "HudSlot", 0.4F, Hang::kDown, kHudBack);
    slot(hud->itemFoundIconPrefab, "ItemFoundIcon", "HudItem", 0.28F, Hang::kDown, kHudFront);
    slot(hud->secretSlotPrefab, "SecretSlot", "HudSlot", 0.4F, Hang::kDownLeft, kHudBack);
    slot(hud->secretFoundIconPrefab, "SecretFoundIcon", "HudSecret", 0.28F, Hang::kDownLeft, kHudFront);
    slot(hud->counterPrefabLeft, "CoinCounterIcon", "Coin", kIcon, Hang::kDownLeft, kHudFront);

    // The coin count: the session's coins in the bundle's font, written at
    // start and at every change; it hangs right and down from its anchor,
    // between the coin icon and the pause button.
    GameObject& number = HudElement(level, prefabs, "CoinCounterNumber", nullptr, 0.0F, Hang::kDownLeft, kHudFront);
    if (BitmapText* text = font.Text(level, number, "0", 0.3F))
        text->anchorKind = static_cast<int32_t>(SpriteAnchor::UpperLeft);
    level.Script(number, kGameImageName, "TotalCoinsLabel");
    hud->counterPrefabRight = LevelFile::ScriptOf<G>(number);

    // The pause button: a kit button whose tap pauses a running level.
    // The kit's button keeps its own mesh, so the sprite stays on the child.
    GameObject* drawn = nullptr;
    GameObject& pause = HudElement(level, prefabs, "PauseButton", "HudSlot", kSlot, Hang::kDownLeft, kHudBack, &drawn);
    auto& box = level.Scene().AddComponent<BoxCollider>(pause);
    box.SetSize(Vector3f(kSlot, kSlot, 0.2F));
    box.SetCenter(drawn->GetTransform()->GetLocalPosition());
    box.SetIsTrigger(true);
    level.Script(pause, kTouchUIImageName, "Button");
    level.Script(pause, kGameImageName, "PauseButton");
    hud->cornerPrefab = LevelFile::ScriptOf<G>(pause);

    for (auto [field, name] : {std::pair{&hud->spawnPrefab, "HudSpawned"}, std::pair{&hud->sharedPrefab, "HudShared"},
                               std::pair{&hud->firstAreaTopPrefab, "BonusTop"},
                               std::pair{&hud->firstAreaCornerPrefab, "BonusCorner"},
                               std::pair{&hud->centerPrefab, "HudCentre"}, std::pair{&hud->pairRoot, "PairRoot"},
                               std::pair{&hud->pairUpper, "PairUpper"}, std::pair{&hud->pairLower, "PairLower"},
                               std::pair{&hud->overlayPrefabA, "OverlayA"}, std::pair{&hud->overlayPrefabB, "OverlayB"},
                               std::pair{&hud->overlayCornerPrefab, "OverlayCorner"}})
        slot(*field, name, nullptr, 0.0F, Hang::kDown, kHudBack);
    return hud;
}

// A slide by (or, with `to`, to) the vector.
void Slide(KitoTransition* transition, AnimationMode mode, const OrvelEngine::Vector3& vector)
{
    if (transition == nullptr)
        return;
    AnimationParams* slide = transition->AddElement(AnimationKind::Slide);
    if (slide == nullptr)
        return;
    slide->mode = mode;
    slide->easing = EasingKind::Linear;
    slide->duration = kHudSlideSeconds;
    slide->vector1 = vector;
}

// A kit panel prefab that the results screens clone 100 units above its
// place: bringing it in slides it down into view, dismissing it back up.
// A panel cloned at a place of its own (`inView` set) slides to that local
// place in view instead, and from there back up.
GameObject& ResultsPanel(LevelFile& level, GameObject& prefabs, const char* name, const Vector3f* inView = nullptr)
{
    GameObject& panel = UiPart(level, prefabs, name, 0.0F, 0.0F);
    if (auto* kit = level.Script<UIPanelBase>(panel, kTouchUIImageName, "Panel"))
    {
        const OrvelEngine::Vector3 down{0.0F, -kAway, 0.0F};
        const OrvelEngine::Vector3 up{0.0F, kAway, 0.0F};
        for (int32_t enter : {kPanelEnterForward, kPanelEnterBack})
        {
            if (inView != nullptr)
                Slide(kit->GetTransition(enter), AnimationMode::To, OrvelEngine::Vector3{inView->x, inView->y, inView->z});
            else
                Slide(kit->GetTransition(enter), AnimationMode::By, down);
        }
        for (int32_t exit : {kPanelExitForward, kPanelExitBack})
            Slide(kit->GetTransition(exit), AnimationMode::By, up);
    }
    return panel;
}

// A hint panel with its screen controller: shown where it is cloned, it
// slides up out of view when dismissed, where the controller parks it.
GameObject& HintPanel(LevelFile& level, GameObject& prefabs, const char* name, const char* controller)
{
    GameObject& panel = ResultsPanel(level, prefabs, name);
    level.Script(panel, kGameImageName, controller);
    return panel;
}

// A kit button prefab with its game script, art and label; one the
// controller can focus (`focusable`) shows the focus as the menu's do.
GameObject& ResultsButton(LevelFile& level, const GameFont& font, GameObject& prefabs, const char* name, const char* script,
                          const char* label, bool focusable = false)
{
    // The bar's buttons sit 3.5625 below the centre: 0.5 high, they stay
    // inside a view 3.84 high each way.
    constexpr float kWidth = 2.2F;
    constexpr float kHeight = 0.5F;
    GameObject& button = UiPart(level, prefabs, name, 0.0F, 0.0F);
    auto& box = level.Scene().AddComponent<BoxCollider>(button);
    box.SetSize(Vector3f(kWidth, kHeight, 0.2F));
    box.SetIsTrigger(true);
    auto* kit = level.Script<::Button>(button, kTouchUIImageName, "Button");
    if (kit != nullptr && focusable)
        ShowFocusAsHover(*kit);
    level.Script(button, kGameImageName, script);
    Art(level, button, "ResultsButton", kWidth, kHeight, kButtonOrder);
    Label(level, font, button, "Label", label, 0.32F, 0.0F, 0.0F);
    return button;
}

// The pause menu: the HUD's button column, a kit panel that its screen
// controller brings in while the level is paused and dismisses on resume,
// with its header and four buttons (resume, restart, menu, controls). Each
// button carries a navigation node, which the HUD links to its neighbours,
// and grows a little while it holds the controller's focus (the menu's
// hover look); resume takes the focus as the level pauses, and the menu
// button's way down to the touch-only controls button is switched off
// while a controller is connected.
void AddPauseColumn(LevelFile& level, const GameFont& font, GameObject& prefabs, HudRoot& hud)
{
    GameObject& column = ResultsPanel(level, prefabs, "PauseColumn");
    level.Script(column, kGameImageName, "PauseMenuPanel");
    // Behind the header at 3 above the centre and the last button 2.75 below,
    // its top clear of the HUD's top row (the collectibles' slots reach down
    // to 3.3 above the centre): from 3.2 down to 3.25 below. The header's
    // text sits a little under its place, inside the panel.
    Art(level, column, "ResultsPanel", 3.4F, 6.45F, kPanelOrder, 0.0F, -0.025F);
    hud.columnRoot = LevelFile::ScriptOf<G>(column);
    GameObject& header = UiPart(level, prefabs, "PauseHeader", 0.0F, 0.0F);
    Label(level, font, header, "Label", "Paused", 0.45F, 0.0F, -0.12F);
    hud.columnHeader = LevelFile::ScriptOf<G>(header);
    const struct
    {
        GameObjectRef* field;
        const char* name;
        const char* script;
        const char* label;
        const char* helper;
    } items[] = {{&hud.columnItem1, "PauseResume", "ResumeButton", "Resume", "PauseFocus"},
                 {&hud.columnItem2, "PauseRestart", "RestartButton", "Restart", nullptr},
                 {&hud.columnItem3, "PauseMenu", "QuitToMenuButton", "Menu", "ControllerLinkSwitch"},
                 {&hud.columnItem4, "PauseControls", "PauseControlsButton", "Controls", nullptr}};
    for (const auto& item : items)
    {
        GameObject& button = ResultsButton(level, font, prefabs, item.name, item.script, item.label, true);
        level.Script(button, kGameImageName, "NavNode");
        if (item.helper != nullptr)
            level.Script(button, kGameImageName, item.helper);
        *item.field = LevelFile::ScriptOf<G>(button);
    }
}

// The pieces both results screens share: the backdrop, the button bar and
// its three buttons.
struct SharedResultsPrefabs
{
    GameObject* backdrop = nullptr;
    GameObject* bar = nullptr;
    GameObject* next = nullptr;
    GameObject* menu = nullptr;
    GameObject* retry = nullptr;
};

SharedResultsPrefabs AddSharedResultsPrefabs(LevelFile& level, const GameFont& font, GameObject& prefabs)
{
    SharedResultsPrefabs made;
    // A band across the top and one across the bottom of the view frame
    // the results and leave the middle, where the hero stands, to the
    // results panel.
    made.backdrop = &ResultsPanel(level, prefabs, "ResultsBackdrop");
    Art(level, *made.backdrop, "ResultsBackdrop", 16.0F, 1.0F, kBackdropOrder, 0.0F, 3.34F);
    Art(level, *made.backdrop, "ResultsBackdrop", 16.0F, 1.0F, kBackdropOrder, 0.0F, -3.34F);
    made.bar = &ResultsPanel(level, prefabs, "ResultsButtonBar");
    made.next = &ResultsButton(level, font, prefabs, "ResultsNext", "ResultsNextButton", "Next");
    made.menu = &ResultsButton(level, font, prefabs, "ResultsMenu", "ResultsMenuButton", "Menu");
    made.retry = &ResultsButton(level, font, prefabs, "ResultsRetry", "ResultsRetryButton", "Retry");
    return made;
}

// The results panel's art and title; `anchors` is its group of named anchors.
GameObject& ResultsPanelBody(LevelFile& level, const GameFont& font, GameObject& panel, const char* title)
{
    Art(level, panel, "ResultsPanel", 6.0F, 4.0F, kPanelOrder);
    Label(level, font, panel, "Title", title, 0.45F, 0.0F, 1.4F);
    return UiPart(level, panel, N::kResultsGroupChild, 0.0F, 0.0F);
}

// TimeResultsScreen: three star slots on the results panel with the run's
// time and the best time under them, the time-up panel, the first-play
// hint, which leaves as the hero starts, and the clock shown while playing.
void AddTimeResults(LevelFile& level, const GameFont& font, GameObject& prefabs)
{
    const SharedResultsPrefabs shared = AddSharedResultsPrefabs(level, font, prefabs);
    GameObject& results = ResultsPanel(level, prefabs, "TimeResultsPanel");
    GameObject& anchors = ResultsPanelBody(level, font, results, "Level complete");
    const char* const starNames[3] = {N::kStarAnchor0, N::kStarAnchor1, N::kStarAnchor2};
    for (int32_t k = 0; k < 3; ++k)
    {
        const float x = -1.5F + 1.5F * static_cast<float>(k);
        UiPart(level, anchors, starNames[k], x, 0.45F);
        Art(level, results, "HudSlot", 1.0F, 1.0F, kFrameOrder, x, 0.45F);
    }
    GameObject& time = Label(level, font, results, "FinalTime", "0 s", 0.36F, 0.9F, -0.6F);
    level.Script(time, kGameImageName, "FinalTimeLabel");
    Label(level, font, results, "TimeCaption", "Time", 0.36F, -0.9F, -0.6F);
    GameObject& best = Label(level, font, results, "BestTime", "0 s", 0.36F, 0.9F, -1.2F);
    level.Script(best, kGameImageName, "BestTimeLabel");
    Label(level, font, results, "BestCaption", "Best", 0.36F, -0.9F, -1.2F);

    GameObject& star = UiPart(level, prefabs, "ResultsStar", 0.0F, 0.0F);
    Art(level, star, "ResultsStar", 0.7F, 0.7F, kMarkerOrder);
    GameObject& timeUp = ResultsPanel(level, prefabs, "TimeUpPanel");
    Art(level, timeUp, "ResultsPanel", 5.0F, 1.6F, kPanelOrder);
    Label(level, font, timeUp, "Title", "Time up", 0.5F, 0.0F, 0.0F);
    // The clock while playing: the seconds left of the time limit, under the
    // HUD's top row, written at every tick of the level timer.
    GameObject& clock = level.Object("LevelClock", 0.0F, 2.95F, kTouchButtonsLayer);
    font.Text(level, clock, "75", 0.4F);
    level.Script(clock, kGameImageName, "SecondsLeftLabel");
    GameObject& hint = HintPanel(level, prefabs, "FirstPlayHint", "StartHintPanel");
    Art(level, hint, "ResultsPanel", 6.0F, 0.9F, kPanelOrder, 0.0F, 2.2F);
    Label(level, font, hint, "Text", "Shatter every target, fast!", 0.36F, 0.0F, 2.2F);

    GameObject& holder = level.Object("TimeResults", 0.0F, 0.0F);
    auto* screen = level.Script<TimeResultsScreen>(holder, kGameImageName, "TimeResultsScreen");
    if (screen == nullptr)
        return;
    screen->resultsPanelPrefab = LevelFile::ScriptOf<G>(results);
    screen->backdropPanelPrefab = LevelFile::ScriptOf<G>(*shared.backdrop);
    screen->buttonBarPrefab = LevelFile::ScriptOf<G>(*shared.bar);
    screen->centreButtonPrefab = LevelFile::ScriptOf<G>(*shared.next);
    screen->leftButtonPrefab = LevelFile::ScriptOf<G>(*shared.menu);
    screen->rightButtonPrefab = LevelFile::ScriptOf<G>(*shared.retry);
    screen->starPrefab = LevelFile::ScriptOf<G>(star);
    screen->timeUpPanelPrefab = LevelFile::ScriptOf<G>(timeUp);
    screen->firstPlayHintPrefab = LevelFile::ScriptOf<G>(hint);
}

// A marker prefab: a flat square the collection screen moves in and out.
GameObject& Marker(LevelFile& level, GameObject& prefabs, const char* name, const char* cell, float size, int16_t order)
{
    GameObject& marker = UiPart(level, prefabs, name, 0.0F, 0.0F);
    Art(level, marker, cell, size, size, order);
    return marker;
}

// CollectionResultsScreen: the level's three item slots and its secret on
// the results panel, the coins of this run on the panel below it, and the
// shop hint with its button.
void AddCollectionResults(LevelFile& level, const GameFont& font, GameObject& prefabs)
{
    const SharedResultsPrefabs shared = AddSharedResultsPrefabs(level, font, prefabs);
    GameObject& results = ResultsPanel(level, prefabs, "CollectionResultsPanel");
    GameObject& anchors = ResultsPanelBody(level, font, results, "Level complete");
    const char* const itemNames[3] = {N::kItemAnchor0, N::kItemAnchor1, N::kItemAnchor2};
    for (int32_t i = 0; i < 3; ++i)
        UiPart(level, anchors, itemNames[i], -2.0F + 1.25F * static_cast<float>(i), 0.35F);
    UiPart(level, anchors, N::kSecretAnchorChild, 2.0F, 0.35F);
    // The coins' panel is cloned 100 above the anchor, itself 100 above the
    // view with its results panel: it slides to the anchor's place in view.
    const Vector3f coinsInView(0.0F, -1.1F, -3.0F);
    UiPart(level, anchors, N::kPanelAnchorChild, coinsInView.x, coinsInView.y);

    GameObject& coins = ResultsPanel(level, prefabs, "ResultsCoinsPanel", &coinsInView);
    Label(level, font, coins, "Caption", "Coins", 0.36F, -0.7F, 0.0F);
    GameObject& count = Label(level, font, coins, "Coins", "0", 0.36F, 0.7F, 0.0F);
    level.Script(count, kGameImageName, "LevelCoinsLabel");

    GameObject& hint = HintPanel(level, prefabs, "ResultsHint", "ResultsHintPanel");
    Art(level, hint, "ResultsPanel", 7.0F, 2.4F, kPanelOrder);
    Label(level, font, hint, "Text", "The shop has upgrades for your coins", 0.32F, 0.0F, 0.5F);
    GameObject& ok = UiPart(level, hint, "HintButton", 0.0F, -0.6F, -0.1F);
    auto& box = level.Scene().AddComponent<BoxCollider>(ok);
    box.SetSize(Vector3f(2.2F, 0.8F, 0.2F));
    box.SetIsTrigger(true);
    level.Script(ok, kTouchUIImageName, "Button");
    level.Script(ok, kGameImageName, "ResultsHintButton");
    Art(level, ok, "ResultsButton", 2.2F, 0.8F, kButtonOrder);
    Label(level, font, ok, "Label", "OK", 0.36F, 0.0F, 0.0F);

    GameObject& secretFound = Marker(level, prefabs, "SecretFoundMarker", "HudSecret", 0.6F, kMarkerOrder);
    GameObject& secretMissing = Marker(level, prefabs, "SecretMissingMarker", "HudSlot", 0.6F, kMarkerOrder);
    GameObject& emptySlot = Marker(level, prefabs, "EmptySlotMarker", "HudSlot", 0.6F, kMarkerOrder);
    GameObject& frame = Marker(level, prefabs, "ItemFrameMarker", "ResultsStar", 0.9F, kFrameOrder);

    GameObject& holder = level.Object("CollectionResultsScreen", 0.0F, 0.0F);
    auto* screen = level.Script<CollectionResultsScreen>(holder, kGameImageName, "CollectionResultsScreen");
    if (screen == nullptr)
        return;
    screen->resultsPanelPrefab = LevelFile::ScriptOf<G>(results);
    screen->backdropPanelPrefab = LevelFile::ScriptOf<G>(*shared.backdrop);
    screen->secretFoundMarkerPrefab = LevelFile::ScriptOf<G>(secretFound);
    screen->emptySlotMarkerPrefab = LevelFile::ScriptOf<G>(emptySlot);
    screen->secretMissingMarkerPrefab = LevelFile::ScriptOf<G>(secretMissing);
    screen->anchoredPanelPrefab = LevelFile::ScriptOf<G>(coins);
    screen->itemFrameMarkerPrefab = LevelFile::ScriptOf<G>(frame);
    screen->buttonBarPrefab = LevelFile::ScriptOf<G>(*shared.bar);
    screen->centreButtonPrefab = LevelFile::ScriptOf<G>(*shared.next);
    screen->leftButtonPrefab = LevelFile::ScriptOf<G>(*shared.menu);
    screen->rightButtonPrefab = LevelFile::ScriptOf<G>(*shared.retry);
    screen->hintPanelPrefab = LevelFile::ScriptOf<G>(hint);
}
} // namespace

bool AddLevelHud(LevelFile& level, GameObject& prefabs, UIManagerComponent* manager, LevelEndScreen end, const char* startHint)
{
    GameFont font;
    if (!font.Add(level))
        return false;
    if (manager != nullptr)
        font.GiveTo(*manager);
    if (HudRoot* hud = AddHudRoot(level, prefabs, font))
        AddPauseColumn(level, font, prefabs, *hud);
    switch (end)
    {
        case LevelEndScreen::kCollection: AddCollectionResults(level, font, prefabs); break;
        case LevelEndScreen::kTime: AddTimeResults(level, font, prefabs); break;
        case LevelEndScreen::kNone: break;
    }
    if (startHint != nullptr)
    {
        // In view from the start, under the HUD's top row, until the hero's first input.
        GameObject& holder = level.Object("StartHints", 0.0F, 0.0F, kTouchButtonsLayer);
        GameObject& hint = HintPanel(level, holder, "StartHint", "KeysHintPanel");
        Art(level, hint, "ResultsPanel", 8.0F, 0.9F, kPanelOrder, 0.0F, 2.2F);
        Label(level, font, hint, "Text", startHint, 0.3F, 0.0F, 2.2F);
    }
    return !level.Failed();
}
