#include "tools/GameDataWriter/GameScenes.h"
#include <string>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Game/World/Level.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Text/BitmapText.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameFont.h"
#include "tools/GameDataWriter/LevelClips.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/MenuControlsLayout.h"
#include "tools/GameDataWriter/MenuParts.h"
#include "tools/GameDataWriter/TouchLayoutParts.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

namespace N = GameNames;
using namespace GameData;

namespace
{
using G = OrvelEngine::GameObject;
using Way = MenuParts::Way;

// The UI camera's view: 1136 x 640 pixels at half-height 3.84 units.
constexpr float kScreenWidth = 13.7F;
constexpr float kScreenHeight = 7.7F;
constexpr float kCaptionHeight = 0.6F;
constexpr float kTitleHeight = 1.1F;
// How far behind the screens their shared dark backdrop stands.
constexpr float kMenuBackdropDepth = 5.0F;
// Each web link of the menu: the site, more games, support.
constexpr const char* kWebLinks[] = {"https://www.example.com/orvel", "https://www.example.com/orvel/games",
                                     "https://www.example.com/orvel/support"};

Durnex::Ref<G> RefTo(GameObject& object) { return MenuParts::Ref<G>(object); }

// A horizontal pair of buttons that lead to each other.
void PairLinks(MenuParts& parts, GameObject& left, GameObject& right)
{
    parts.Link(left, Way::kRight, right);
    parts.Link(right, Way::kLeft, left);
}

// A caption on a holder prefab, `drop` units below the holder (the anchors
// the director places these at lie on the screen's edge or above it).
GameObject& CaptionPrefab(MenuParts& parts, const char* name, const char* text, float drop, float height = kCaptionHeight)
{
    GameObject& holder = parts.Prefab(name);
    parts.Label(holder, text, height, 0.0F, -drop);
    return holder;
}

// ---- The title (state 0) and the panels shared by the screens after it ---------------------
void AddTitleScreen(MenuParts& parts, MenuDirector& director)
{
    GameObject& root = parts.Prefab("TitleScreen");
    parts.Screen(root, "TitlePanelHigh");
    director.screen1Root = RefTo(root);
    director.screen1Item1 = RefTo(CaptionPrefab(parts, "TitleCaption", "Orvel", 1.2F, kTitleHeight));

    // The start prompt pulses while the title shows; a press leaves the title.
    MenuParts::Made start = parts.ButtonPrefab("StartPrompt", "StartButton", nullptr, 5.0F, 0.9F, "MenuBackdrop");
    GameObject& prompt = parts.Label(*start.object, "Tap to start", 0.5F);
    parts.Level().Script(prompt, kGameImageName, "PulsingText");
    director.screen1Item6 = RefTo(*start.object);

    // Three buttons standing on the screen's bottom edge.
    struct Corner
    {
        const char* name;
        const char* script;
        const char* label;
        Durnex::Ref<G>* slot;
    };
    const Corner corners[] = {{"GameCenterCorner", "GameCenterButton", "Game Center", &director.screen1Item7},
                              {"ShopCorner", "ShopButton", "Shop", &director.screen1Item8},
                              {"OptionsCorner", "OptionsButton", "Options", &director.screen1Item9}};
    for (const Corner& corner : corners)
    {
        GameObject& holder = parts.Prefab(corner.name);
        parts.Button(holder, corner.script, corner.script, corner.label, 2.0F, 0.8F, 0.0F, 0.7F);
        *corner.slot = RefTo(holder);
    }

    // The back button, in every screen after the title but the controls'.
    GameObject& back = parts.Prefab("BackPanel");
    parts.Screen(back, "SharedPanelDelayed");
    parts.Button(back, "BackButton", "BackButton", "Back", 1.8F, 0.8F, -5.6F, -3.25F);
    director.screen1Item2 = RefTo(back);

    // The dark backdrop behind every screen after the title.
    GameObject& backdrop = parts.Prefab("MenuBackdrop");
    parts.Screen(backdrop, "SharedPanelInstant");
    parts.Art(backdrop, "MenuBackdrop", kScreenWidth, kScreenHeight, 0.0F, 0.0F, kMenuBackdropDepth);
    director.screen1Item3 = RefTo(backdrop);

    // Blinks while the saved coins would buy an upgrade. Leaving the title
    // stops the blink with the marker as it was, lit or dark, and it stays
    // where it is: it stands behind the backdrop of the screens after the
    // title, so only the title shows it (lit, it sat on the shop's grid).
    GameObject& indicator = parts.Prefab("UpgradeIndicator");
    GameObject& marker = parts.Part(indicator, "Marker", 0.0F, 0.0F, kMenuBackdropDepth + 1.0F);
    parts.Marker(marker, "MenuMarker", 0.4F, 0.4F, true);
    parts.Level().Script(marker, kGameImageName, "UpgradeAvailableIndicator");
    director.screen1Item4 = RefTo(indicator);

    // The ground the title's buttons stand on; it sinks out of view below.
    GameObject& ground = parts.Prefab("TitleGround");
    parts.Screen(ground, "TitlePanelLow", Vector3f(0.0F, -7.0F, 0.0F));
    parts.Art(ground, "MenuGround", kScreenWidth, 1.3F, 0.0F, -3.25F, 1.0F);
    director.screen1Item5 = RefTo(ground);
}

// ---- The main menu (state 1) and the area selection (state 2) ------------------------------
void AddMainMenuScreen(MenuParts& parts, MenuDirector& director)
{
    GameObject& root = parts.Prefab("MainMenuScreen");
    parts.Screen(root, "MainMenuScreen");
    director.screen8Root = RefTo(root);
    director.screen8Left = RefTo(*parts.ButtonPrefab("PlayButton", "PlayButton", "Play", 3.2F, 1.4F).object);
    director.screen8Right = RefTo(*parts.ButtonPrefab("BonusButton", "BonusButton", "Bonus levels", 3.2F, 1.4F).object);
    director.screen8Top = RefTo(CaptionPrefab(parts, "MainMenuCaption", "Main menu", 1.0F));
    // The collectibles found in all levels, between the two buttons.
    GameObject& found = parts.Prefab("FoundItems");
    parts.Label(found, "Items found", 0.3F, 0.0F, -1.5F);
    GameObject& count = parts.Label(found, "0", 0.5F, 0.0F, -2.0F);
    parts.Level().Script(count, kGameImageName, "FoundItemsLabel");
    director.screen8Center = RefTo(found);
}

void AddAreaSelectScreen(MenuParts& parts, MenuDirector& director)
{
    GameObject& root = parts.Prefab("AreaSelectScreen");
    parts.Screen(root, "AreaSelectScreen");
    parts.Label(root, "Choose an area", kCaptionHeight, 0.0F, 2.4F);
    GameObject& first = *parts.Button(root, "FirstAreaButton", "AreaSelect1Button", "First area", 3.6F, 1.4F, -4.0F, 0.0F).object;
    GameObject& second = *parts.Button(root, "SecondAreaButton", "AreaSelect2Button", "Second area", 3.6F, 1.4F, 0.0F, 0.0F).object;
    GameObject& third = *parts.Button(root, "ThirdAreaButton", "AreaSelect3Button", "Third area", 3.6F, 1.4F, 4.0F, 0.0F).object;
    PairLinks(parts, first, second);
    PairLinks(parts, second, third);
    director.screen5Root = RefTo(root);
    // A note in the screen's bottom left corner, beside the back button.
    GameObject& note = parts.Prefab("AreaSelectNote");
    parts.Label(note, "Finish a level to open the next", 0.3F, 5.6F, 1.2F);
    director.screen5Item = RefTo(note);
}

// ---- The level selection (states 3-5), the bonus levels (6, 7) -----------------------------
void AddLevelSelectScreens(MenuParts& parts, MenuDirector& director)
{
    director.areaScreenPrefabs = MenuDirector::Prefabs::New(3);
    const char* controllers[] = {"LevelSelectScreen1", "LevelSelectScreen2", "LevelSelectScreen3"};
    const char* names[] = {"FirstAreaLevels", "SecondAreaLevels", "ThirdAreaLevels"};
    for (int32_t i = 0; i < 3; ++i)
    {
        GameObject& root = parts.Prefab(names[i]);
        parts.Screen(root, controllers[i]);
        (*director.areaScreenPrefabs)[i] = RefTo(root);
    }

    // The level's number, its three collectibles found and its secret.
    MenuParts::Made level = parts.ButtonPrefab("LevelButton", "LevelButton", "1", 2.0F, 1.6F);
    if (auto* button = level.As<LevelButton>())
    {
        button->itemMarkers = Durnex::Array<Durnex::Ref<OrvelEngine::Renderer>>::New(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            GameObject& marker = parts.Part(*level.object, "ItemMarker", -0.5F + 0.5F * static_cast<float>(i), -0.55F, -0.06F);
            if (SpriteRenderer* shown = parts.Marker(marker, "MenuMarker", 0.3F, 0.3F, false))
                (*button->itemMarkers)[i] = MenuParts::Ref<OrvelEngine::Renderer>(*shown);
        }
        GameObject& secret = parts.Part(*level.object, "SecretMarker", 0.7F, 0.55F, -0.06F);
        if (SpriteRenderer* shown = parts.Marker(secret, "MenuSecret", 0.3F, 0.3F, false))
            button->secretMarker = MenuParts::Ref<OrvelEngine::Renderer>(*shown);
        if (BitmapText* number = parts.LabelText(*level.label))
        {
            number->glyphHeight = 0.7F;
            button->numberText = Durnex::Ref<BitmapText>(number);
        }
    }
    director.levelButtonPrefab = RefTo(*level.object);
    director.lockedLevelButtonPrefab =
        RefTo(*parts.ButtonPrefab("LockedLevelButton", "LockedLevelButton", "Locked", 2.0F, 1.6F, "MenuLocked").object);
    director.areaButtonPrefab = RefTo(*parts.ButtonPrefab("AreaButton", "AreaButton", "Fourth area stage", 4.0F, 0.9F).object);
    director.lockedAreaButtonPrefab =
        RefTo(*parts.ButtonPrefab("LockedAreaButton", "LockedAreaButton", "Fourth area locked", 4.0F, 0.9F, "MenuLocked").object);
    // The director writes the area's number after the caption's prefix.
    director.areaTitlePrefab = RefTo(CaptionPrefab(parts, "AreaCaption", N::kAreaCaptionPrefix, 1.0F));
}

void AddBonusScreens(MenuParts& parts, MenuDirector& director)
{
    GameObject& root = parts.Prefab("BonusScreen");
    parts.Screen(root, "BonusLevelScreen");
    parts.Label(root, "Bonus levels", 0.4F, 0.0F, 3.55F);
    director.bonusRootPrefab = RefTo(root);

    MenuParts::Made entry = parts.ButtonPrefab("BonusEntry", "BonusLevelButton", "Bonus", 2.4F, 1.8F);
    if (auto* button = entry.As<BonusLevelButton>())
    {
        button->itemMarkers = Durnex::Array<Durnex::Ref<OrvelEngine::Renderer>>::New(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            GameObject& marker = parts.Part(*entry.object, "ItemMarker", -0.5F + 0.5F * static_cast<float>(i), -0.6F, -0.06F);
            if (SpriteRenderer* shown = parts.Marker(marker, "MenuMarker", 0.3F, 0.3F, false))
                (*button->itemMarkers)[i] = MenuParts::Ref<OrvelEngine::Renderer>(*shown);
        }
    }
    director.bonusEntryPrefab = RefTo(*entry.object);
    director.lockedBonusEntryPrefab =
        RefTo(*parts.ButtonPrefab("LockedBonusEntry", "LockedBonusButton", "Locked", 2.4F, 1.8F, "MenuLocked").object);

    GameObject& corner = parts.Prefab("BonusItemsCorner");
    GameObject& count = parts.Label(corner, "0", 0.4F, -1.0F, -0.5F);
    parts.Level().Script(count, kGameImageName, "FoundItemsLabel");
    parts.Label(corner, "Items", 0.3F, -2.0F, -0.5F);
    director.bonusCornerPrefab = RefTo(corner);

    // The notice of the items a locked bonus level still asks for; a tap anywhere leaves it.
    GameObject& notice = parts.Popup("ItemShortagePopup", "ItemShortagePopup", "Find more items", 0.5F, 7.0F, 2.0F, 0.0F);
    director.bonusNoticePrefab = RefTo(notice);
}

// ---- Options (8), controls (9), links (10), progress reset (11), quit (16) -----------------
void AddOptionsScreen(MenuParts& parts, MenuDirector& director)
{
    GameObject& root = parts.Prefab("OptionsScreen");
    parts.Screen(root, "OptionsScreen");
    parts.Label(root, "Options", kCaptionHeight, 0.0F, 2.9F);
    director.screen2Root = RefTo(root);

    auto toggle = [&](const char* name, const char* script, const char* label) -> GameObject& {
        MenuParts::Made made = parts.ButtonPrefab(name, script, label, 4.4F, 1.1F);
        // Lit while the switch is on.
        GameObject& marker = parts.Part(*made.object, "OnMarker", 1.8F, 0.0F, -0.06F);
        parts.Marker(marker, "MenuMarker", 0.4F, 0.4F, true);
        if (made.script != nullptr && std::string(script) == "MusicToggle")
            made.As<MusicToggle>()->marker = RefTo(marker);
        else if (made.script != nullptr)
            made.As<SoundToggle>()->marker = RefTo(marker);
        return *made.object;
    };
    director.screen2Item1 = RefTo(toggle("MusicSwitch", "MusicToggle", "Music"));
    director.screen2Item2 = RefTo(toggle("SoundSwitch", "SoundToggle", "Sound"));
    director.screen2Item4 = RefTo(*parts.ButtonPrefab("ControlsButton", "ControlsButton", "Touch controls", 4.4F, 1.1F).object);
    director.screen2Item5 = RefTo(*parts.ButtonPrefab("LinksButton", "LinkScreenButton", "Links", 4.4F, 1.1F).object);
    director.screen2Item3 = RefTo(*parts.ButtonPrefab("ResetButton", "ResetProgressButton", "Reset progress", 4.4F, 1.1F).object);
    // Placed below the screen: its two links stand on the bottom edge.
    GameObject& more = parts.Prefab("MoreLinks");
    parts.Button(more, "MoreGamesButton", "Link2Button", "More games", 3.0F, 0.7F, -1.8F, 1.55F);
    parts.Button(more, "SupportButton", "Link3Button", "Support", 3.0F, 0.7F, 1.8F, 1.55F);
    director.screen2Item6 = RefTo(more);
}

// The layout screen's items show where the director puts them and leave
// with the options' return: they carry the title panels' controller, which
// hides them on the options' state, and all their transitions lead away.
GameObject& LayoutItemPrefab(MenuParts& parts, const char* name)
{
    GameObject& holder = parts.Prefab(name);
    parts.LeavingScreen(holder, "TitlePanelHigh", Vector3f(0.0F, 100.0F, 0.0F));
    return holder;
}

// The layout screen's way out: no screen takes state 9 back, so a kit
// button below the layout calls the director's options state by name.
GameObject& LayoutDonePrefab(MenuParts& parts, MenuDirector& director)
{
    GameObject& holder = LayoutItemPrefab(parts, "LayoutDone");
    GameObject& done = parts.Part(holder, kLayoutDoneButtonName, 0.0F, kLayoutDoneButtonY);
    done.SetLayer(kTouchButtonsLayer);
    auto& box = parts.Level().Scene().AddComponent<BoxCollider>(done);
    box.SetSize(Vector3f(kLayoutDoneButtonWidth, kLayoutDoneButtonHeight, 0.2F));
    box.SetIsTrigger(true);
    if (auto* button = parts.Level().Script<Button>(done, kTouchUIImageName, "Button"))
    {
        button->invokeTarget = &director;
        button->invokeMethod = "EnterState8";
        button->savedInvokeTarget = Durnex::Ref<OrvelEngine::DurnexBehaviour>(&director);
        button->savedInvokeMethod = Durnex::NewString("EnterState8");
    }
    parts.Art(done, "MenuButton", kLayoutDoneButtonWidth, kLayoutDoneButtonHeight);
    parts.Label(done, "Done");
    return holder;
}

void AddControlsScreens(MenuParts& parts, MenuDirector& director)
{
    GameObject& root = parts.Prefab("ControlsScreen");
    parts.Screen(root, "ControlsScreen");
    parts.Label(root, "Touch controls", kCaptionHeight, 0.0F, 2.4F);
    parts.Label(root, "Drag a handle to move its button", 0.3F, 0.0F, 1.6F);
    director.screen9Root = RefTo(root);
    director.screen9Left = RefTo(*parts.ButtonPrefab("EditLayoutButton", "ControlsLayoutButton", "Edit layout", 3.0F, 1.4F).object);
    director.screen9MiddleSet =
        RefTo(*parts.ButtonPrefab("ResetLayoutButton", "LayoutResetButton", "Reset layout", 3.0F, 1.4F).object);
    // The controller's hint where the layout was set.
    MenuParts::Made hint = parts.ButtonPrefab("ControllerHint", nullptr, nullptr, 3.0F, 1.4F, "MenuBackdrop");
    GameObject& hintText = parts.Label(*hint.object, "", 0.3F);
    parts.Level().Script(hintText, kGameImageName, "ControllerTextLabel2");
    director.screen9RightSet = RefTo(*hint.object);
    director.screen9Unset = RefTo(*parts.ButtonPrefab("UnsetEntry", nullptr, "Not set", 3.0F, 1.4F, "MenuLocked").object);

    // The layout screen, built at each edit request around the touch panels.
    director.layoutRoot = RefTo(parts.Prefab("LayoutScreen"));
    GameObject& saved = LayoutItemPrefab(parts, "LayoutSaved");
    parts.Label(saved, "Your layout is saved", 0.4F, 0.0F, kLayoutHintLift);
    director.layoutItemUpper = RefTo(saved);
    director.layoutItemLower = RefTo(LayoutDonePrefab(parts, director));
}

void AddLinksScreen(MenuParts& parts, MenuDirector& director)
{
    GameObject& root = parts.Prefab("LinksScreen");
    parts.Screen(root, "LinksScreen");
    parts.Label(root, "Links", kCaptionHeight, 0.0F, 2.4F);
    director.screen3Root = RefTo(root);
    director.screen3Item = RefTo(*parts.ButtonPrefab("WebsiteButton", "Link1Button", "Visit the website", 5.0F, 1.4F).object);
}

// A question with its two answers (left, right and a caption above).
void AddQuestionScreen(MenuParts& parts, const char* name, const char* controller, const char* question, const char* no,
                       const char* noScript, const char* yes, const char* yesScript, Durnex::Ref<G>& rootSlot,
                       Durnex::Ref<G>& leftSlot, Durnex::Ref<G>& rightSlot, Durnex::Ref<G>& topSlot)
{
    GameObject& root = parts.Prefab(name);
    parts.Screen(root, controller);
    rootSlot = RefTo(root);
    leftSlot = RefTo(*parts.ButtonPrefab(noScript, noScript, no, 2.6F, 1.2F).object);
    rightSlot = RefTo(*parts.ButtonPrefab(yesScript, yesScript, yes, 2.6F, 1.2F).object);
    GameObject& caption = parts.Prefab("Question");
    parts.Label(caption, question, 0.5F);
    topSlot = RefTo(caption);
}

// ---- The upgrade shop (states 12-14) --------------------------------------------------------
// The upgrades as the shop names and describes them, by index (the flag
// each one sets is UpgradeShopItem::UpgradeKey of the index).
struct UpgradeText
{
    const char* name;
    const char* description;
};
const UpgradeText kUpgradeTexts[10] = {
    {"Shield", "A shield takes the first hit in every level"},
    {"Lucky Drops", "Some drops turn into better ones"},
    {"Long Recovery", "Stay safe longer after a hit"},
    {"Secret Hints", "Hints show where secrets hide"},
    {"Rich Drops", "More drops turn into better ones"},
    {"Time Bonus", "Timed levels count five seconds less"},
    {"Treasure Drops", "The best drops come more often"},
    {"Boss Rewards", "Bosses and big foes leave a reward behind"},
    {"Extra Charge", "One more charge for ranged shots"},
    {"Full Charges", "Start every level fully charged"},
};

void AddShopScreens(MenuParts& parts, MenuDirector& director)
{
    GameObject& grid = parts.Prefab("ShopGrid");
    parts.Screen(grid, "ShopListScreen");
    director.shopGridRoot = RefTo(grid);
    GameObject& views = parts.Prefab("ShopViews");
    auto* purchase = static_cast<UpgradePurchaseScreen*>(parts.Screen(views, "UpgradePurchaseScreen"));
    if (purchase != nullptr)
        purchase->upgradeViews = Durnex::Array<Durnex::Ref<G>>::New(10);
    director.shopViewRoot = RefTo(views);

    for (int32_t i = 0; i < 10; ++i)
    {
        // The entry's upgrade index is the number after its name's '_'.
        const std::string key = kUpgradeTexts[i].name;
        const std::string entryName = "UpgradeEntry_" + std::to_string(i);
        MenuParts::Made entry = parts.ButtonPrefab(entryName.c_str(), "UpgradeShopEntry", key.c_str(), 1.8F, 2.0F);
        if (BitmapText* text = entry.label != nullptr ? parts.LabelText(*entry.label) : nullptr)
        {
            text->glyphHeight = 0.22F;
            text->wrapWidth = 1.7F;
        }
        GameObject& price = parts.Part(*entry.object, "PriceMark", 0.0F, -0.7F, -0.06F);
        SpriteRenderer* priceArt = parts.Marker(price, "MenuMarker", 1.2F, 0.35F, true);
        if (auto* shopEntry = entry.As<UpgradeShopEntry>())
        {
            if (priceArt != nullptr)
                shopEntry->mark = MenuParts::Ref<OrvelEngine::Renderer>(*priceArt);
            shopEntry->nameSource = RefTo(*entry.object);
        }
        (*director.upgradeEntryPrefabs)[i] = RefTo(*entry.object);

        // The purchase view: the item, its name and price, the buy button while not owned.
        GameObject& view = parts.Prefab(("UpgradeViewPrefab_" + std::to_string(i)).c_str());
        auto* item = parts.Level().Script<UpgradeShopItem>(view, kGameImageName, "UpgradeShopItem");
        parts.Art(view, "MenuPopup", 8.0F, 4.0F, 0.0F, 0.0F, 0.5F);
        parts.Label(view, key.c_str(), 0.5F, 0.0F, 1.7F);
        if (BitmapText* text = parts.LabelText(parts.Label(view, kUpgradeTexts[i].description, 0.3F, 0.0F, 1.05F)))
            text->wrapWidth = 7.4F;
        GameObject& notOwned = parts.Part(view, "NotOwned", 0.0F, 0.0F);
        parts.Label(notOwned, "Price 1500 coins", 0.35F, 0.0F, 0.3F);
        MenuParts::Made buy = parts.Button(notOwned, "BuyButton", "PurchaseConfirmButton", "Buy", 2.4F, 1.0F, 0.0F, -0.9F);
        if (auto* confirm = buy.As<PurchaseConfirmButton>())
            confirm->target = RefTo(view);
        GameObject& owned = parts.Part(view, "Owned", 0.0F, 0.0F);
        parts.Label(owned, "Owned", 0.5F, 0.0F, -0.6F);
        if (item != nullptr)
        {
            item->notOwnedObject = RefTo(notOwned);
            item->ownedObject = RefTo(owned);
        }
        (*director.upgradeViewPrefabs)[i] = RefTo(view);
    }

    director.shopHeaderPrefab = RefTo(CaptionPrefab(parts, "ShopHeader", "Upgrades", 0.9F));
    // The coins to spend, in the top right corner while the shop shows.
    GameObject& corner = parts.Prefab("ShopCornerScreen");
    parts.Screen(corner, "ShopBackdropPanel");
    director.shopCornerRoot = RefTo(corner);
    GameObject& coins = parts.Prefab("ShopCoins");
    parts.Label(coins, "Coins", 0.3F, -2.6F, -0.45F);
    GameObject& coinCount = parts.Label(coins, "0", 0.4F, -1.2F, -0.45F);
    parts.Level().Script(coinCount, kGameImageName, "CoinsLabel");
    director.shopCornerPrefab = RefTo(coins);

    // Under the grid's bottom row (its entries reach 2.25 below the centre, 2.4 with the focus's growth), between
    // the back button and the controller hint.
    GameObject& hint = parts.Popup("ShopHint", "ShopHintPanel", "Tap an upgrade to see it", 0.35F, 5.6F, 0.9F, -3.0F);
    director.shopExtraPrefab1 = RefTo(hint);

    GameObject& refused = parts.Popup("PurchaseRefused", "PurchaseRefusedPopup", "Not enough coins", 0.5F, 7.0F, 2.0F, 0.0F);
    director.shopExtraPrefab2 = RefTo(refused);
}

// ---- The loading cover and the controller hint ---------------------------------------------
void AddCovers(MenuParts& parts, MenuDirector& director)
{
    // Over everything while a level loads; it leaves as the menu starts.
    GameObject& cover = parts.Prefab("LoadingCover");
    parts.Screen(cover, "LoadingCover");
    parts.Art(cover, "MenuCover", kScreenWidth, kScreenHeight, 0.0F, 0.0F, -6.0F);
    parts.Label(cover, "Loading", 0.6F, 0.0F, 0.0F, -6.1F);
    director.screen7Item = RefTo(cover);

    director.screen6Root = RefTo(parts.Prefab("HintRoot"));
    // In the lower right corner: above the row of touch buttons the controls screen shows there, below the shop
    // grid's last row and right of the bonus grid.
    GameObject& hint = parts.Prefab("ControllerHint");
    GameObject& text = parts.Label(hint, "", 0.2F, -1.3F, 1.14F);
    if (auto* label = parts.Level().Script<ControllerTextLabel>(text, kGameImageName, "ControllerTextLabel"))
    {
        label->textWithoutController = Durnex::NewString("Tap a button to choose");
        label->textWithController = Durnex::NewString("Press A to choose");
    }
    director.screen6Item = RefTo(hint);
}
} // namespace

// The managers' holder the menus' singletons move under, the UI root and an
// orthographic UI camera of half-height 3.84 (a 1136 x 640 screen shows 83.3
// pixels per unit) that sees the touch buttons' layer, with the kit's UI
// manager ray casting through it; with a font, the manager's fallback font.
GameObject& AddMenuStage(LevelFile& level, GameFont* font)
{
    level.Object("Managers", 0.0F, 0.0F, 0, N::kManagersTag);
    level.Object("UI Root", 0.0F, 0.0F, 0, N::kUIRootTag);
    Camera& camera = AddUICamera(level);
    camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    camera.SetEnabled(true);
    GameObject& ui = level.Object("UI", 0.0F, 0.0F);
    auto* manager = level.Script<UIManagerComponent>(ui, kTouchUIImageName, "UIManager");
    if (manager != nullptr && font != nullptr && font->Add(level))
        font->GiveTo(*manager);
    level.Script(ui, kGameImageName, "UiCameraBinder");
    return ui;
}

// The scene's music: a looping source of the clip, which the music volume
// plays at the saved volume as it wakes and mutes with the options' music
// toggle.
void AddSceneMusic(LevelFile& level, AudioClip* clip)
{
    GameObject& music = level.Object(N::kMusicObjectName, 0.0F, 0.0F);
    auto& source = level.Scene().AddComponent<AudioSource>(music);
    source.SetLoop(true);
    source.SetPlayOnAwake(false);
    source.SetClip(clip);
    level.Script(music, kGameImageName, "MusicVolume");
}

// Startup: the loader alone, which asks for the intro or the menu.
bool AddStartupScene(LevelFile& level, const GameBundleOptions& options)
{
    GameObject& startup = level.Object("Startup", 0.0F, 0.0F);
    level.Script(startup, kGameImageName, "StartupLoader");
    // The game plays at the display's full 60 frames a second from here on.
    if (auto* frameRate = level.Script<FrameRateSetter>(startup, kGameImageName, "FrameRateSetter"))
        frameRate->targetFrameRate = FrameRateSetter::kDefaultFrameRate;
    AddProbe(level, options);
    return !level.Failed();
}

// Intro: the intro's panel, corner, title and fade templates, and the skip
// button (a kit button with the intro's skip script) filling the screen's
// centre, 2 by 2 units, under the UI camera.
namespace
{
// What each page of the intro's story shows: its line and one picture.
struct StoryPageArt
{
    const char* text;
    const char* picture;
    float width;
    float height;
};
constexpr StoryPageArt kStoryPageArt[kStoryPageCount] = {
    {"The valley was quiet once", "Coin", 0.6F, 0.6F},
    {"Then the tower woke", "Boss", 1.6F, 1.6F},
    {"Its walkers took the roads", "Walker", 0.6F, 1.0F},
    {"Someone has to climb it", "Gate", 1.0F, 2.6F},
};
constexpr float kIntroPanelSlideSeconds = 0.2F;
constexpr int16_t kIntroPanelOrder = 50;
} // namespace

bool AddIntroScene(LevelFile& level, const GameBundleOptions& options)
{
    if (!level.StartSprites())
        return false;
    GameFont font;
    AddMenuStage(level, &font);
    AddSceneMusic(level, MenuMusicClip(level));
    GameObject& holder = level.Object("Intro", 0.0F, 0.0F);
    auto* intro = level.Script<IntroScene>(holder, kGameImageName, "IntroScene");
    auto* pages = level.Script<StoryPages>(holder, kGameImageName, "StoryPages");

    // What the intro places as it starts, active prefabs under one inactive
    // holder: the panel it brings in as it ends (a card that slides down into
    // view from its parking place above), with a small hero in its corner,
    // the game's caption at the top left and the fade.
    GameObject& prefabs = Template(level, "IntroPrefabs");
    GameObject& panel = level.Scene().MakeGameObject("IntroPanel", Vector3f(0.0F, 0.0F, -0.5F));
    SceneFileWriter::SetParent(panel, prefabs);
    if (auto* kitPanel = level.Script<Panel>(panel, kTouchUIImageName, "Panel"))
        for (int32_t index : {kPanelEnterForward, kPanelEnterBack})
            if (AnimationParams* slide = kitPanel->GetTransition(index) != nullptr
                                             ? kitPanel->GetTransition(index)->AddElement(AnimationKind::Slide)
                                             : nullptr)
            {
                slide->mode = AnimationMode::To;
                slide->easing = EasingKind::Linear;
                slide->duration = kIntroPanelSlideSeconds;
                slide->vector1 = OrvelEngine::Vector3{0.0F, 0.0F, -0.5F};
            }
    level.Draw(PagePart(level, panel, "Backdrop", 0.0F, 0.0F, 0.01F), "MenuPopup", 8.0F, 3.0F, kIntroPanelOrder);
    font.Text(level, PagePart(level, panel, "Caption", 0.0F, 0.0F, -0.01F), "Off you go!", 0.6F);
    GameObject& corner = level.Scene().MakeGameObject("SkipCorner", Vector3f(0.0F, 0.0F, 0.0F));
    SceneFileWriter::SetParent(corner, prefabs);
    level.Draw(PagePart(level, corner, "Hero", -0.6F, 0.8F, -0.02F), "Hero", 0.36F, 0.6F, kIntroPanelOrder + 1);
    GameObject& title = level.Scene().MakeGameObject("Title", Vector3f(0.0F, 0.0F, 0.0F));
    SceneFileWriter::SetParent(title, prefabs);
    font.Text(level, PagePart(level, title, "Caption", 1.2F, -0.45F, -0.02F), "Orvel", 0.5F);
    GameObject& fade = AddFadePrefab(level);
    if (intro != nullptr)
    {
        intro->panelPrefab = LevelFile::ScriptOf<G>(panel);
        intro->cornerPrefab = LevelFile::ScriptOf<G>(corner);
        intro->topLeftPrefab = LevelFile::ScriptOf<G>(title);
        intro->fadePrefab = LevelFile::ScriptOf<G>(fade);
    }

    // The story: kit panels "StoryPage_1" ... stacked toward the back, the
    // first in front; a tap on the showing page steps on (the page goes out
    // and switches off, the next behind it shows), the last one's ends the intro.
    for (int32_t page = 1; page <= kStoryPageCount; ++page)
    {
        const std::string name = std::string(kStoryPageStem) + "_" + std::to_string(page);
        GameObject& sheet = level.Object(name.c_str(), 0.0F, 0.0F, kTouchButtonsLayer);
        sheet.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, kStoryPageDepth * static_cast<float>(page)));
        if (auto* kitPanel = level.Script<Panel>(sheet, kTouchUIImageName, "Panel"))
            kitPanel->activateWithTransitions = true;
        level.Script(sheet, kGameImageName, "StoryPage");
        const StoryPageArt& art = kStoryPageArt[page - 1];
        level.Draw(PagePart(level, sheet, "Backdrop", 0.0F, 0.0F, 0.04F), "MenuBackdrop", kFadeWidth, kFadeHeight);
        level.Draw(PagePart(level, sheet, "Ground", 0.0F, -2.0F, 0.03F), "MenuGround", kFadeWidth, 1.0F);
        level.Draw(PagePart(level, sheet, "Hero", -2.5F, -1.0F, 0.02F), "Hero", 0.6F, 1.0F);
        level.Draw(PagePart(level, sheet, "Picture", 2.0F, -1.5F + art.height * 0.5F, 0.02F), art.picture, art.width, art.height);
        font.Text(level, PagePart(level, sheet, "Story", 0.0F, 1.8F, -0.02F), art.text, 0.5F);
        font.Text(level, PagePart(level, sheet, "Hint", 0.0F, -3.3F, -0.02F), "Tap to go on", 0.3F);
        const std::string step = page < kStoryPageCount ? "ShowPage" + std::to_string(page + 1) : std::string("EndIntro");
        AddPageButton(level, sheet, pages, step.c_str(), 0.0F, 0.0F, kStoryStepButtonSize);
    }

    // The skip button in the lower right corner, in front of the pages.
    GameObject& skip = level.Object(kIntroSkipButtonName, kIntroSkipButtonX, kIntroSkipButtonY, kTouchButtonsLayer);
    skip.GetTransform()->SetLocalPosition(Vector3f(kIntroSkipButtonX, kIntroSkipButtonY, -0.2F));
    auto& box = level.Scene().AddComponent<BoxCollider>(skip);
    box.SetSize(Vector3f(kIntroSkipButtonWidth, kIntroSkipButtonHeight, 0.2F));
    box.SetIsTrigger(true);
    level.Script(skip, kTouchUIImageName, "Button");
    level.Script(skip, kGameImageName, "IntroSkipButton");
    level.Draw(PagePart(level, skip, "Art", 0.0F, 0.0F, 0.01F), "MenuButton", kIntroSkipButtonWidth, kIntroSkipButtonHeight);
    font.Text(level, PagePart(level, skip, "SkipLabel", 0.0F, 0.0F, -0.01F), "Skip", 0.4F);
    AddProbe(level, options);
    return font.Added() && !level.Failed();
}

// MainMenu: the navigator with the menu's clips and links, the director
// with a prefab in each of its slots (screens as kit panels with their
// controllers, kit buttons with their scripts, texts in the bundle's
// font, flat-coloured art), and the controller navigator beside the kit's
// UI manager.
bool AddMainMenuScene(LevelFile& level, const GameBundleOptions& options)
{
    if (!level.StartSprites())
        return false;
    GameFont font;
    GameObject& ui = AddMenuStage(level, &font);
    AddSceneMusic(level, MenuMusicClip(level));
    level.Script(ui, kGameImageName, "ControllerNavigator");
    GameObject& menu = level.Object("Menu", 0.0F, 0.0F);
    if (auto* navigator = level.Script<SceneNavigator>(menu, kGameImageName, "SceneNavigator"))
    {
        navigator->clickClip = LevelClip(level, LevelSound::kMenuClick);
        navigator->deniedClip = LevelClip(level, LevelSound::kMenuDenied);
        navigator->purchaseClip = LevelClip(level, LevelSound::kMenuPurchase);
        navigator->selectClip = LevelClip(level, LevelSound::kMenuSelect);
        navigator->upgradeClips = Durnex::Array<Durnex::Ref<OrvelEngine::AudioClip>>::New(10);
        for (int32_t i = 0; i < 10; ++i)
            (*navigator->upgradeClips)[i] = UpgradeClip(level, i);
        navigator->webLinks = Durnex::Array<Durnex::Ref<System::String>>::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*navigator->webLinks)[i] = Durnex::NewString(kWebLinks[i]);
    }
    auto* director = level.Script<MenuDirector>(menu, kGameImageName, "MenuDirector");
    if (director == nullptr)
        return false;
    MenuParts parts(level, font);
    AddTitleScreen(parts, *director);
    AddMainMenuScreen(parts, *director);
    AddAreaSelectScreen(parts, *director);
    AddLevelSelectScreens(parts, *director);
    AddBonusScreens(parts, *director);
    AddOptionsScreen(parts, *director);
    AddControlsScreens(parts, *director);
    AddLinksScreen(parts, *director);
    AddQuestionScreen(parts, "ResetProgressScreen", "ResetProgressScreen", "Delete all progress?", "Keep", "ResetCancelButton",
                      "Delete", "ResetConfirmButton", director->screen4Root, director->screen4Left, director->screen4Right,
                      director->screen4Top);
    AddQuestionScreen(parts, "QuitConfirmScreen", "QuitConfirmScreen", "Quit the game?", "Cancel", "QuitCancelButton", "Quit",
                      "QuitConfirmButton", director->screen10Root, director->screen10Left, director->screen10Right,
                      director->screen10Top);
    AddShopScreens(parts, *director);
    AddCovers(parts, *director);
    // The touch controls the controls screen edits and the layout screen
    // takes in; behind the menu's buttons, which take the taps first.
    AddTouchLayout(level, kMenuTouchControlsDepth);
    AddProbe(level, options);
    return font.Added() && !level.Failed();
}
