// The shop's, the labels', the HUD's, the results screens', the fader's,
// the on-screen texts', the story pages' and the display helpers' script
// classes in the game's image.
#include "Game/GameNames.h"
#include "Game/Menus/BoundLabels.h"
#include "Game/Menus/DisplayHelpers.h"
#include "Game/Menus/HudRoot.h"
#include "Game/Menus/MenuScriptClasses.h"
#include "Game/Menus/OnScreenTexts.h"
#include "Game/Menus/ResultsScreens.h"
#include "Game/Menus/ScreenFader.h"
#include "Game/Menus/StoryPages.h"
#include "Game/Menus/UpgradeShop.h"
#include "Game/ScriptClassOptions.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;
using GameScriptClasses::kCallback;
// Marks a static field as private in the script class. It is used for the static events and the
// singleton instances; each event's add_ and remove_ methods are registered beside it.
constexpr MemberOptions kEvent{.flags = kFieldPrivate};

// Each builder call pairs a script-side name with a pointer to the C++ member: the string is what
// a lookup by name matches, the pointer is what gets read or run. Renaming the C++ member
// therefore leaves the script name unchanged until the string is edited too. Throughout these
// functions kCallback marks engine messages and routines, while ordinary methods and event
// handlers go without it.
void RegisterShop(Image* image)
{
    // UpgradeKey needs no object, as HudRoot's call with index 9 shows, yet it is registered
    // through the same Method call as the instance methods. The three events stay separate, so a
    // listener for refused purchases has to attach to PurchaseRefused itself.
    ClassBuilder<UpgradeShopItem>(image, "", "UpgradeShopItem")
        .Parent<E::DurnexBehaviour>()
        .Field("notOwnedObject", &UpgradeShopItem::notOwnedObject)
        .Field("ownedObject", &UpgradeShopItem::ownedObject)
        .Field("index", &UpgradeShopItem::index)
        .Field("price", &UpgradeShopItem::price)
        .StaticField("Purchased", &UpgradeShopItem::Purchased, kEvent)
        .StaticField("PurchasedWithKey", &UpgradeShopItem::PurchasedWithKey, kEvent)
        .StaticField("PurchaseRefused", &UpgradeShopItem::PurchaseRefused, kEvent)
        .Method<&UpgradeShopItem::add_Purchased>("add_Purchased")
        .Method<&UpgradeShopItem::remove_Purchased>("remove_Purchased")
        .Method<&UpgradeShopItem::add_PurchasedWithKey>("add_PurchasedWithKey")
        .Method<&UpgradeShopItem::remove_PurchasedWithKey>("remove_PurchasedWithKey")
        .Method<&UpgradeShopItem::add_PurchaseRefused>("add_PurchaseRefused")
        .Method<&UpgradeShopItem::remove_PurchaseRefused>("remove_PurchaseRefused")
        .Method<&UpgradeShopItem::UpgradeKey>("UpgradeKey")
        .Method<&UpgradeShopItem::Start>("Start", kCallback)
        .Method<&UpgradeShopItem::Buy>("Buy")
        // The purchase button's message names the same step.
        .Method<&UpgradeShopItem::Buy>(GameNames::kPurchaseMessage)
        .Build();
    // An entry is a display class of its own, apart from the item that is bought: both have an
    // index field, and nothing in the registration ties the two together. OnPurchased and the list
    // and shop handlers are plain methods, since they answer game events and not engine messages.
    ClassBuilder<UpgradeShopEntry>(image, "", "UpgradeShopEntry")
        .Parent<E::DurnexBehaviour>()
        .Field("mark", &UpgradeShopEntry::mark)
        .Field("nameSource", &UpgradeShopEntry::nameSource)
        .Field("index", &UpgradeShopEntry::index)
        .Field("renderers", &UpgradeShopEntry::renderers)
        .Field("boughtNow", &UpgradeShopEntry::boughtNow)
        .Field("owned", &UpgradeShopEntry::owned)
        .Field("focusIndex", &UpgradeShopEntry::focusIndex)
        .StaticField("Selected", &UpgradeShopEntry::Selected, kEvent)
        .Method<&UpgradeShopEntry::add_Selected>("add_Selected")
        .Method<&UpgradeShopEntry::remove_Selected>("remove_Selected")
        .Method<&UpgradeShopEntry::Awake>("Awake", kCallback)
        .Method<&UpgradeShopEntry::Start>("Start", kCallback)
        .Method<&UpgradeShopEntry::OnEnable>("OnEnable", kCallback)
        .Method<&UpgradeShopEntry::OnDisable>("OnDisable", kCallback)
        .Method<&UpgradeShopEntry::OnDestroy>("OnDestroy", kCallback)
        .Method<&UpgradeShopEntry::ShowOwned>("ShowOwned")
        .Method<&UpgradeShopEntry::OnPurchased>("OnPurchased")
        .Method<&UpgradeShopEntry::OnListBroughtIn>("OnListBroughtIn")
        .Method<&UpgradeShopEntry::OnListChanging>("OnListChanging")
        .Method<&UpgradeShopEntry::OnShopEntered>("OnShopEntered")
        .Build();
    // The name BlinkRoutine is spelled here and again as kBlinkRoutine in HudNames.h. A lookup
    // through that constant finds the method only while both spellings agree, so change them
    // together.
    ClassBuilder<UpgradeAvailableIndicator>(image, "", "UpgradeAvailableIndicator")
        .Parent<E::DurnexBehaviour>()
        .Field("coins", &UpgradeAvailableIndicator::coins)
        .Field("blinking", &UpgradeAvailableIndicator::blinking)
        .Field("renderer", &UpgradeAvailableIndicator::renderer)
        .Field("upgradeCount", &UpgradeAvailableIndicator::upgradeCount)
        .Method<&UpgradeAvailableIndicator::Start>("Start", kCallback)
        .Method<&UpgradeAvailableIndicator::Refresh>("Refresh")
        .Method<&UpgradeAvailableIndicator::StopBlink>("StopBlink")
        .Method<&UpgradeAvailableIndicator::BlinkRoutine>("BlinkRoutine", kCallback)
        .Method<&UpgradeAvailableIndicator::OnEnable>("OnEnable", kCallback)
        .Method<&UpgradeAvailableIndicator::OnDisable>("OnDisable", kCallback)
        .Build();
}

// Builds a small class tree. The base must be built first because the derived labels take the
// Class pointer that its Build returns; they then list just what they add.
void RegisterLabels(Image* image)
{
    // The text field and the Start, OnEnable and OnDisable messages are registered once, here.
    // Derived labels do not repeat them, so a change to one of these names affects the whole
    // family.
    Class* base = ClassBuilder<BoundLabel>(image, "", "BoundLabel")
                      .Parent<E::DurnexBehaviour>()
                      .Field("text", &BoundLabel::text)
                      .Method<&BoundLabel::Start>("Start", kCallback)
                      .Method<&BoundLabel::OnEnable>("OnEnable", kCallback)
                      .Method<&BoundLabel::OnDisable>("OnDisable", kCallback)
                      .Build();
    // The one label here with an Update message, so it can change its text each frame; the others
    // are registered with event handlers or with nothing beyond the base.
    ClassBuilder<LevelTimeLabel>(image, "", "LevelTimeLabel")
        .Parent(base)
        .Method<&LevelTimeLabel::Update>("Update", kCallback)
        .Method<&LevelTimeLabel::OnLevelCompleted>("OnLevelCompleted")
        .Build();
    ClassBuilder<SecondsLeftLabel>(image, "", "SecondsLeftLabel").Parent(base).Method<&SecondsLeftLabel::OnTick>("OnTick").Build();
    // The result is kept because this class is itself a parent: the next label is built from it
    // and not from the common base.
    Class* controller = ClassBuilder<ControllerTextLabel>(image, "", "ControllerTextLabel")
                            .Parent(base)
                            
                            .Field("textWithoutController", &ControllerTextLabel::textWithoutController)
                            .Field("textWithController", &ControllerTextLabel::textWithController)
                            .Method<&ControllerTextLabel::OnConnectionChanged>("OnConnectionChanged")
                            .Build();
    // Adds no members. Its chain runs through ControllerTextLabel to BoundLabel, so the two text
    // fields and OnConnectionChanged come from the first and the text field from the second.
    ClassBuilder<ControllerTextLabel2>(image, "", "ControllerTextLabel2").Parent(controller).Build();
    // A label without members of its own still needs its registration, because that is what gives
    // the class a name and a parent in the image.
    ClassBuilder<LevelNumberLabel>(image, "", "LevelNumberLabel").Parent(base).Build();
    ClassBuilder<LevelTitleLabel>(image, "", "LevelTitleLabel").Parent(base).Build();
    ClassBuilder<TotalCoinsLabel>(image, "", "TotalCoinsLabel").Parent(base).Method<&TotalCoinsLabel::OnCoinsChanged>("OnCoinsChanged").Build();
    // OnLevelCompleted is registered separately on each label that has it, as it is not part of
    // the base. A new label that reacts to the end of a level needs its own line.
    ClassBuilder<LevelCoinsLabel>(image, "", "LevelCoinsLabel").Parent(base).Method<&LevelCoinsLabel::OnLevelCompleted>("OnLevelCompleted").Build();
    ClassBuilder<CoinsLabel>(image, "", "CoinsLabel").Parent(base).Method<&CoinsLabel::OnPurchased>("OnPurchased").Build();
    ClassBuilder<FoundItemsLabel>(image, "", "FoundItemsLabel").Parent(base).Build();
    // The index is a field, so several labels of this one class can each be set to a different
    // item.
    ClassBuilder<ItemNameLabel>(image, "", "ItemNameLabel").Parent(base).Field("itemIndex", &ItemNameLabel::itemIndex).Build();
    ClassBuilder<BestTimeLabel>(image, "", "BestTimeLabel").Parent(base).Method<&BestTimeLabel::OnLevelCompleted>("OnLevelCompleted").Build();
    ClassBuilder<FinalTimeLabel>(image, "", "FinalTimeLabel").Parent(base).Method<&FinalTimeLabel::OnLevelCompleted>("OnLevelCompleted").Build();
}

// The single list of HudRoot's public instance fields, passed one by one to the macro given as X.
// A new field in HudRoot.h is registered once its name is added here; the handler array is private
// and is not listed.
#define HUD_ROOT_FIELDS(X)                                                                                             \
    X(hudState) X(spawnPrefab) X(sharedPrefab) X(hitPointIconPrefab) X(hitPointSlotPrefab) X(shieldIconPrefab)         \
    X(chargeIconPrefab) X(chargeSlotPrefab) X(carriedItemIconPrefab) X(itemFoundIconPrefab) X(itemSlotPrefab)          \
    X(secretSlotPrefab) X(secretFoundIconPrefab) X(counterPrefabRight) X(counterPrefabLeft) X(cornerPrefab)            \
    X(firstAreaTopPrefab) X(firstAreaCornerPrefab) X(centerPrefab) X(columnItem1) X(columnItem2) X(columnItem3)        \
    X(columnItem4) X(columnRoot) X(columnHeader) X(pairUpper) X(pairLower) X(pairRoot) X(overlayPrefabA)               \
    X(overlayPrefabB) X(overlayCornerPrefab) X(clickClip) X(spawnPosition) X(nextItemSlot) X(uiRoot) X(hitPointIcons)  \
    X(chargeIcons) X(shieldIcon) X(carriedItemIcon) X(itemFoundIcons) X(itemSlotIcons) X(secretSlotIcon)               \
    X(secretFoundIcon) X(resultsShown)

// The script parent is the engine's behaviour class, although the C++ class derives from the
// Singleton template; the template itself does not appear as a script class.
void RegisterHud(Image* image)
{
    // The builder is a named variable and not one long chain, because the field macro below
    // expands to separate statements.
    ClassBuilder<HudRoot> builder(image, "", "HudRoot");
    builder.Parent<E::DurnexBehaviour>();
// Turns each listed name into both the string and the member pointer. For example, uiRoot becomes
// a field called "uiRoot" bound to HudRoot::uiRoot, so here, unlike in the hand-written lists,
// renaming the member also renames the script field.
#define HUD_ROOT_REGISTER_FIELD(name) builder.Field(#name, &HudRoot::name);
    HUD_ROOT_FIELDS(HUD_ROOT_REGISTER_FIELD)
#undef HUD_ROOT_REGISTER_FIELD
    builder.StaticField("instance", &HudRoot::instance, kEvent)
        .Method<&HudRoot::get_UiRoot>("get_UiRoot")
        .Method<&HudRoot::get_ResultsShown>("get_ResultsShown")
        .Method<&HudRoot::set_ResultsShown>("set_ResultsShown")
        .Method<&HudRoot::SetCompleted>("SetCompleted")
        .Method<&HudRoot::Awake>("Awake", kCallback)
        .Method<&HudRoot::Start>("Start", kCallback)
        .Method<&HudRoot::OnEnable>("OnEnable", kCallback)
        .Method<&HudRoot::OnDisable>("OnDisable", kCallback)
        .Method<&HudRoot::Update>("Update", kCallback)
        .Method<&HudRoot::OnApplicationPause>("OnApplicationPause", kCallback)
        .Method<&HudRoot::OnApplicationFocus>("OnApplicationFocus", kCallback)
        .Method<&HudRoot::ShowNextItem>("ShowNextItem")
        .Method<&HudRoot::ShowSecret>("ShowSecret")
        .Method<&HudRoot::PauseFromRunning>("PauseFromRunning")
        .Build();
}

// These helpers are independent of each other: each has the engine's behaviour class as its
// parent, so their order does not matter.
void RegisterDisplayHelpers(Image* image)
{
    ClassBuilder<ButtonPixelSnap>(image, "", "ButtonPixelSnap")
        .Parent<E::DurnexBehaviour>()
        .Field("button", &ButtonPixelSnap::button)
        .Method<&ButtonPixelSnap::Start>("Start", kCallback)
        .Build();
    ClassBuilder<TextPixelOffset>(image, "", "TextPixelOffset")
        .Parent<E::DurnexBehaviour>()
        .Method<&TextPixelOffset::Start>("Start", kCallback)
        .Build();
    // PulseRoutine is also spelled as kPulseRoutine in HudNames.h, and the two must stay equal for
    // a lookup by that constant. The pulsing flag is a field of the object, so each text keeps its
    // own state.
    ClassBuilder<PulsingText>(image, "", "PulsingText")
        .Parent<E::DurnexBehaviour>()
        .Field("text", &PulsingText::text)
        .Field("color", &PulsingText::color)
        .Field("pulsing", &PulsingText::pulsing)
        .Method<&PulsingText::Start>("Start", kCallback)
        .Method<&PulsingText::StartPulse>("StartPulse")
        .Method<&PulsingText::StopPulse>("StopPulse")
        .Method<&PulsingText::PulseRoutine>("PulseRoutine", kCallback)
        .Method<&PulsingText::OnEnable>("OnEnable", kCallback)
        .Method<&PulsingText::OnDisable>("OnDisable", kCallback)
        .Build();
    // Has no fields, so an object of this class carries no settings from scene data; its behaviour
    // rests on its messages and on OnPauseChanged.
    ClassBuilder<NavigatorPauseGate>(image, "", "NavigatorPauseGate")
        .Parent<E::DurnexBehaviour>()
        .Method<&NavigatorPauseGate::Start>("Start", kCallback)
        .Method<&NavigatorPauseGate::OnEnable>("OnEnable", kCallback)
        .Method<&NavigatorPauseGate::OnDisable>("OnDisable", kCallback)
        .Method<&NavigatorPauseGate::OnPauseChanged>("OnPauseChanged")
        .Build();
    // HudRoot's LinkColumn looks for this component on the third column item, adds one if there is
    // none, and fills both fields registered here: the node to change and the target of its way
    // down.
    ClassBuilder<ControllerLinkSwitch>(image, "", "ControllerLinkSwitch")
        .Parent<E::DurnexBehaviour>()
        .Field("downTarget", &ControllerLinkSwitch::downTarget)
        .Field("node", &ControllerLinkSwitch::node)
        .Method<&ControllerLinkSwitch::Start>("Start", kCallback)
        .Method<&ControllerLinkSwitch::OnEnable>("OnEnable", kCallback)
        .Method<&ControllerLinkSwitch::OnDisable>("OnDisable", kCallback)
        .Method<&ControllerLinkSwitch::OnConnectionChanged>("OnConnectionChanged")
        .Build();
    // Registers no Start, so the enable and disable messages are its entry points from the engine,
    // and OnPauseChanged its entry point from the game.
    ClassBuilder<PauseFocus>(image, "", "PauseFocus")
        .Parent<E::DurnexBehaviour>()
        .Method<&PauseFocus::OnEnable>("OnEnable", kCallback)
        .Method<&PauseFocus::OnDisable>("OnDisable", kCallback)
        .Method<&PauseFocus::OnPauseChanged>("OnPauseChanged")
        .Build();
}

// Both results screens name their main routine ResultsRoutine and their handler OnLevelCompleted.
// The names do not clash, because each is registered on its own class.
void RegisterResults(Image* image)
{
    // The fields come in three groups: prefabs, then sound clips, then the panels, anchors and
    // stars of the live screen. Keeping a prefab and its live panel as separate fields, such as
    // timeUpPanelPrefab and timeUpPanel, means the prefab is still at hand after the panel is
    // built.
    ClassBuilder<TimeResultsScreen>(image, "", "TimeResultsScreen")
        .Parent<E::DurnexBehaviour>()
        .Field("resultsPanelPrefab", &TimeResultsScreen::resultsPanelPrefab)
        .Field("backdropPanelPrefab", &TimeResultsScreen::backdropPanelPrefab)
        .Field("buttonBarPrefab", &TimeResultsScreen::buttonBarPrefab)
        .Field("centreButtonPrefab", &TimeResultsScreen::centreButtonPrefab)
        .Field("leftButtonPrefab", &TimeResultsScreen::leftButtonPrefab)
        .Field("rightButtonPrefab", &TimeResultsScreen::rightButtonPrefab)
        .Field("starPrefab", &TimeResultsScreen::starPrefab)
        .Field("timeUpPanelPrefab", &TimeResultsScreen::timeUpPanelPrefab)
        .Field("firstPlayHintPrefab", &TimeResultsScreen::firstPlayHintPrefab)
        .Field("fanfareClip", &TimeResultsScreen::fanfareClip)
        .Field("starClips", &TimeResultsScreen::starClips)
        .Field("resultsPanel", &TimeResultsScreen::resultsPanel)
        .Field("backdropPanel", &TimeResultsScreen::backdropPanel)
        .Field("buttonBarPanel", &TimeResultsScreen::buttonBarPanel)
        .Field("timeUpPanel", &TimeResultsScreen::timeUpPanel)
        .Field("starAnchors", &TimeResultsScreen::starAnchors)
        .Field("stars", &TimeResultsScreen::stars)
        .Method<&TimeResultsScreen::Awake>("Awake", kCallback)
        .Method<&TimeResultsScreen::Start>("Start", kCallback)
        .Method<&TimeResultsScreen::OnEnable>("OnEnable", kCallback)
        .Method<&TimeResultsScreen::OnDisable>("OnDisable", kCallback)
        .Method<&TimeResultsScreen::OnLevelCompleted>("OnLevelCompleted")
        .Method<&TimeResultsScreen::OnTimeUp>("OnTimeUp")
        .Method<&TimeResultsScreen::ResultsRoutine>("ResultsRoutine", kCallback)
        .Build();
    using C = CollectionResultsScreen;
    // The short alias only keeps the member pointers readable; the script name is still the full
    // one. This screen has two routines, HintRoutine and ResultsRoutine, and both names must match
    // kHintRoutine and kResultsRoutine in HudNames.h for lookups by those constants. Unlike the
    // time screen it registers no Start.
    ClassBuilder<C>(image, "", "CollectionResultsScreen")
        .Parent<E::DurnexBehaviour>()
        .Field("resultsPanelPrefab", &C::resultsPanelPrefab)
        .Field("backdropPanelPrefab", &C::backdropPanelPrefab)
        .Field("secretFoundMarkerPrefab", &C::secretFoundMarkerPrefab)
        .Field("emptySlotMarkerPrefab", &C::emptySlotMarkerPrefab)
        .Field("secretMissingMarkerPrefab", &C::secretMissingMarkerPrefab)
        .Field("anchoredPanelPrefab", &C::anchoredPanelPrefab)
        .Field("itemFrameMarkerPrefab", &C::itemFrameMarkerPrefab)
        .Field("buttonBarPrefab", &C::buttonBarPrefab)
        .Field("centreButtonPrefab", &C::centreButtonPrefab)
        .Field("leftButtonPrefab", &C::leftButtonPrefab)
        .Field("rightButtonPrefab", &C::rightButtonPrefab)
        .Field("hintPanelPrefab", &C::hintPanelPrefab)
        .Field("completionClip", &C::completionClip)
        .Field("itemClip", &C::itemClip)
        .Field("secretClip", &C::secretClip)
        .Field("finalClip", &C::finalClip)
        .Field("resultsPanel", &C::resultsPanel)
        .Field("backdropPanel", &C::backdropPanel)
        .Field("anchoredPanel", &C::anchoredPanel)
        .Field("buttonBarPanel", &C::buttonBarPanel)
        .Field("hintPanel", &C::hintPanel)
        .Field("secretAnchor", &C::secretAnchor)
        .Field("panelAnchor", &C::panelAnchor)
        .Field("itemAnchors", &C::itemAnchors)
        .Field("itemPrefabs", &C::itemPrefabs)
        .Field("itemModels", &C::itemModels)
        .Field("emptySlotMarkers", &C::emptySlotMarkers)
        .Field("itemFrameMarkers", &C::itemFrameMarkers)
        .Field("secretFoundMarker", &C::secretFoundMarker)
        .Field("secretMissingMarker", &C::secretMissingMarker)
        .Method<&C::Awake>("Awake", kCallback)
        .Method<&C::OnEnable>("OnEnable", kCallback)
        .Method<&C::OnDisable>("OnDisable", kCallback)
        .Method<&C::OnLevelCompleted>("OnLevelCompleted")
        .Method<&C::OnHintDismissed>("OnHintDismissed")
        .Method<&C::HintRoutine>("HintRoutine", kCallback)
        .Method<&C::ResultsRoutine>("ResultsRoutine", kCallback)
        .Build();
}

// The two routine names repeat kEndOfAreaRoutine and kEndingLoadRoutine from HudNames.h, so a
// rename has to be made in both places.
void RegisterFader(Image* image)
{
    // AreaBossDefeated and BossDefeated are separate static events with their own accessors, and
    // OnBossDefeated is a method, not an event. Being static, the events keep their listeners
    // beyond one fader until ResetHudStatics or a matching remove.
    ClassBuilder<ScreenFader>(image, "", "ScreenFader")
        .Parent<E::DurnexBehaviour>()
        .Field("endPanelPrefab", &ScreenFader::endPanelPrefab)
        .Field("fadePanelPrefab", &ScreenFader::fadePanelPrefab)
        .Field("endDelay", &ScreenFader::endDelay)
        .Field("endPanel", &ScreenFader::endPanel)
        .Field("fadePanel", &ScreenFader::fadePanel)
        .StaticField("EndPanelShown", &ScreenFader::EndPanelShown, kEvent)
        .StaticField("AreaBossDefeated", &ScreenFader::AreaBossDefeated, kEvent)
        .StaticField("BossDefeated", &ScreenFader::BossDefeated, kEvent)
        .StaticField("instance", &ScreenFader::instance, kEvent)
        .Method<&ScreenFader::add_EndPanelShown>("add_EndPanelShown")
        .Method<&ScreenFader::remove_EndPanelShown>("remove_EndPanelShown")
        .Method<&ScreenFader::add_AreaBossDefeated>("add_AreaBossDefeated")
        .Method<&ScreenFader::remove_AreaBossDefeated>("remove_AreaBossDefeated")
        .Method<&ScreenFader::add_BossDefeated>("add_BossDefeated")
        .Method<&ScreenFader::remove_BossDefeated>("remove_BossDefeated")
        .Method<&ScreenFader::Start>("Start", kCallback)
        .Method<&ScreenFader::OnBossDefeated>("OnBossDefeated")
        .Method<&ScreenFader::StartEndingLoad>("StartEndingLoad")
        .Method<&ScreenFader::FadeOut>("FadeOut")
        .Method<&ScreenFader::EndOfAreaRoutine>("EndOfAreaRoutine", kCallback)
        .Method<&ScreenFader::EndingLoadRoutine>("EndingLoadRoutine", kCallback)
        .Build();
}

// These three texts share no script base class, unlike the labels above, so each registers its own
// text field and its own Start.
void RegisterOnScreenTexts(Image* image)
{
    ClassBuilder<CountdownText>(image, "", "CountdownText")
        .Parent<E::DurnexBehaviour>()
        .Field("text", &CountdownText::text)
        .Method<&CountdownText::Start>("Start", kCallback)
        .Method<&CountdownText::OnEnable>("OnEnable", kCallback)
        .Method<&CountdownText::OnDisable>("OnDisable", kCallback)
        .Method<&CountdownText::Refresh>("Refresh")
        .Build();
    // Besides its text this class keeps a count, and it has separate handlers for damage and
    // healing as well as Refresh. The countdown text has no such count registered.
    ClassBuilder<HitPointText>(image, "", "HitPointText")
        .Parent<E::DurnexBehaviour>()
        .Field("text", &HitPointText::text)
        .Field("count", &HitPointText::count)
        .Method<&HitPointText::Start>("Start", kCallback)
        .Method<&HitPointText::OnEnable>("OnEnable", kCallback)
        .Method<&HitPointText::OnDisable>("OnDisable", kCallback)
        .Method<&HitPointText::Refresh>("Refresh")
        .Method<&HitPointText::OnDamaged>("OnDamaged")
        .Method<&HitPointText::OnHealed>("OnHealed")
        .Build();
    // Works from Update and not from enable and disable messages, so it follows a running time
    // without an event to prompt it. The useLevelTimer flag is a field and can differ from one
    // text to another.
    ClassBuilder<ElapsedTimeText>(image, "", "ElapsedTimeText")
        .Parent<E::DurnexBehaviour>()
        .Field("text", &ElapsedTimeText::text)
        .Field("useLevelTimer", &ElapsedTimeText::useLevelTimer)
        .Method<&ElapsedTimeText::Start>("Start", kCallback)
        .Method<&ElapsedTimeText::Update>("Update", kCallback)
        .Build();
}

// StoryPages and ClosingPages send pages out; the classes built on PageBase are the pages that
// react. The two sides are separate script classes with no parent in common but the engine's
// behaviour class.
void RegisterStoryPages(Image* image)
{
    // Each page has a method name of its own instead of one method with a number, so adding a page
    // means adding a line here as well as the method.
    ClassBuilder<StoryPages>(image, "", "StoryPages")
        .Parent<E::DurnexBehaviour>()
        .StaticField("PageShown", &StoryPages::PageShown, kEvent)
        .Method<&StoryPages::add_PageShown>("add_PageShown")
        .Method<&StoryPages::remove_PageShown>("remove_PageShown")
        .Method<&StoryPages::ShowPage1>("ShowPage1")
        .Method<&StoryPages::ShowPage2>("ShowPage2")
        .Method<&StoryPages::ShowPage3>("ShowPage3")
        .Method<&StoryPages::ShowPage4>("ShowPage4")
        .Method<&StoryPages::ShowPage5>("ShowPage5")
        .Method<&StoryPages::ShowPage6>("ShowPage6")
        .Method<&StoryPages::ShowPage7>("ShowPage7")
        .Method<&StoryPages::ShowPage8>("ShowPage8")
        .Method<&StoryPages::EndIntro>("EndIntro")
        .Build();
    // This PageShown is a different static event from the one in StoryPages, despite the equal
    // name, so a listener on one hears nothing from the other. The numbered methods run from 2 to
    // 6, and the last page and the transition have names of their own.
    ClassBuilder<ClosingPages>(image, "", "ClosingPages")
        .Parent<E::DurnexBehaviour>()
        .StaticField("PageShown", &ClosingPages::PageShown, kEvent)
        .StaticField("SequenceEnded", &ClosingPages::SequenceEnded, kEvent)
        .Method<&ClosingPages::add_PageShown>("add_PageShown")
        .Method<&ClosingPages::remove_PageShown>("remove_PageShown")
        .Method<&ClosingPages::add_SequenceEnded>("add_SequenceEnded")
        .Method<&ClosingPages::remove_SequenceEnded>("remove_SequenceEnded")
        .Method<&ClosingPages::ShowPage2>("ShowPage2")
        .Method<&ClosingPages::ShowPage3>("ShowPage3")
        .Method<&ClosingPages::ShowPage4>("ShowPage4")
        .Method<&ClosingPages::ShowPage5>("ShowPage5")
        .Method<&ClosingPages::ShowPage6>("ShowPage6")
        .Method<&ClosingPages::ShowLastPage>("ShowLastPage")
        .Method<&ClosingPages::BeginTransition>("BeginTransition")
        .Build();
    // Holds what the two kinds of page have in common: the panel, the page field, Start and
    // OnPageShown. It is built first, since both classes below need its Class pointer as their
    // parent.
    Class* page = ClassBuilder<PageBase>(image, "", "PageBase")
                      .Parent<E::DurnexBehaviour>()
                      .Field("panel", &PageBase::panel)
                      .Field("page", &PageBase::page)
                      .Method<&PageBase::Start>("Start", kCallback)
                      .Method<&PageBase::OnPageShown>("OnPageShown")
                      .Build();
    // Registers just its own enable and disable messages; the fields and the page handler come
    // from the base. ClosingPage is built the same way, so the two kinds differ in these two
    // messages.
    ClassBuilder<StoryPage>(image, "", "StoryPage")
        .Parent(page)
        .Method<&StoryPage::OnEnable>("OnEnable", kCallback)
        .Method<&StoryPage::OnDisable>("OnDisable", kCallback)
        .Build();
    ClassBuilder<ClosingPage>(image, "", "ClosingPage")
        .Parent(page)
        .Method<&ClosingPage::OnEnable>("OnEnable", kCallback)
        .Method<&ClosingPage::OnDisable>("OnDisable", kCallback)
        .Build();
}
} // namespace

// No group passes a Class pointer to another, so base classes and their children stay within one
// function and the groups do not depend on each other's order. The shop's events are installed
// last, after the shop classes they belong to have been registered.
void RegisterHudScriptClasses(Image* image)
{
    RegisterStoryPages(image);
    RegisterOnScreenTexts(image);
    RegisterFader(image);
    RegisterResults(image);
    RegisterHud(image);
    RegisterDisplayHelpers(image);
    RegisterShop(image);
    RegisterLabels(image);
    // The menu screens follow the shop's own events from now on.
    InstallUpgradeShopEvents();
}

// Static events and instances outlive the objects of a scene, so they have to be cleared by hand.
// The script classes themselves stay registered, as nothing here touches the image.
void ResetHudStatics()
{
    ResetUpgradeShopStatics();
    // Forgets the cached HUD, so the next call to HudRoot::Live searches the scene again instead
    // of returning the old object.
    HudRoot::ResetStatics();
    ScreenFader::ResetStatics();
    ResetStoryPageStatics();
}
