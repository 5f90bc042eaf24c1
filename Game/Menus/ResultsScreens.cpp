/*
 * Builds and plays the two screens shown at the end of a level, one for timed levels and one for
 * collected items. Awake creates the panels ahead of time and parks most of them 100 units up, so
 * that finishing the level needs only transitions and position changes. Level events then start
 * coroutines that bring the parts in one after another with pauses between them. Anchors inside
 * the results panel say where stars, items and markers belong, and their positions are read again
 * at the moment a part is revealed. Both result routines end by telling HudRoot that the results
 * are shown.
 */
#include "Game/Menus/ResultsScreens.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameAliases.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/HudRoot.h"
#include "Game/Menus/MenuScreens.h"
#include "Game/Menus/MenuSupport.h"
#include "Game/Menus/UpgradeShop.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;
using GameObjectRef = Ref<E::GameObject>;
using Transforms = Durnex::Array<Ref<E::Transform>>;

namespace
{
// The parking offset. Parts waiting to be revealed are raised by this much, and code that reveals
// a star, item or marker sets its position back to the anchor.
const E::Vector3 kUp{0.0F, 100.0F, 0.0F};

using MenuSupport::S;

// The result is not checked here; a null clip is harmless later because Play skips it.
Ref<E::AudioClip> LoadClip(const char* path) { return Durnex::As<E::AudioClip>(E::Resources::Load(S(path))); }

// Every clone starts unrotated at a world position. An instance that is not a game object throws
// at once, so callers can use the result without a check.
GameObjectRef PlaceResultsPart(const GameObjectRef& prefab, E::Vector3 at)
{
    GameObjectRef clone = Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, at, E::Quaternion::get_identityRotation()));
    if (!clone)
        Durnex::ThrowNullReferenceException("A results prefab gave no game object.");
    return clone;
}

Ref<Panel> PanelOf(const GameObjectRef& instance) { return instance->GetComponent<Panel>(); }

using MenuSupport::ParentTo;

Ref<E::Transform> UiRoot() { return HudRoot::get_instance()->get_UiRoot(); }

// The named child, or a null-reference failure that stops the set-up there.
Ref<E::Transform> Child(const Ref<E::Transform>& parent, const char* name)
{
    Ref<E::Transform> child = parent->FindByName(S(name));
    if (!child)
        Durnex::ThrowNullReferenceException("The results panel has no child \"%s\".", name);
    return child;
}

void BringIn(const Ref<Panel>& panel) { panel->StartTransition(std::string(N::kShowTransition)); }

using MenuSupport::Play;

// The offset is in the parent's units and axes, so a scaled or turned parent changes the distance
// in the world. MoveUpWorld raises by 100 world units whatever the parent.
void MoveUpLocal(const GameObjectRef& object)
{
    Ref<E::Transform> transform = object->get_transform();
    transform->set_localPosition(transform->get_localPosition() + kUp);
}

void MoveUpWorld(const GameObjectRef& object)
{
    Ref<E::Transform> transform = object->get_transform();
    transform->set_position(transform->get_position() + kUp);
}

// The bar of three buttons, made at the origin, then moved up out of view
// and put under the UI root.
Ref<Panel> BuildButtonBar(const GameObjectRef& barPrefab, const GameObjectRef& centre, const GameObjectRef& left,
                          const GameObjectRef& right)
{
    GameObjectRef bar = PlaceResultsPart(barPrefab, E::Vector3{0.0F, 0.0F, 0.0F});
    Ref<Panel> panel = PanelOf(bar);
    // The buttons are placed in world coordinates around a bar at the origin, and parenting keeps
    // those positions. The bar must therefore be raised after they are attached: the right button
    // then travels with it from y -3.5625 to 96.4375. Raised earlier, the bar would leave the
    // buttons behind at the bottom.
    ParentTo(PlaceResultsPart(centre, E::Vector3{0.0F, -3.5625F, -3.5F}), bar->get_transform());
    ParentTo(PlaceResultsPart(left, E::Vector3{-2.75F, -3.5625F, -3.5F}), bar->get_transform());
    ParentTo(PlaceResultsPart(right, E::Vector3{2.75F, -3.5625F, -3.5F}), bar->get_transform());
    MoveUpWorld(bar);
    ParentTo(bar, UiRoot());
    return panel;
}

// The saved flag the session reads into its record at its own start, which
// may come after this screen's wake-up.
bool SavedAsFound(const Ref<LevelSession>& session, int32_t index)
{
    Ref<System::String> area = session->get_AreaName();
    if (!area)
        return false;
    // The key joins the area, level number and item index, and must be spelled as the code that
    // saves the flag spells it. A missing entry reads as 0, and any value other than 1 counts as
    // not found.
    return PrefsStore::GetInt(std::string(N::kItemKeyPrefix) + Durnex::StringToUtf8(area) + N::kItemKeyLevelPart +
                                  std::to_string(session->get_LevelNumber()) + N::kLevelNameSeparator + std::to_string(index),
                              0) == 1;
}

// Creates the handler on first use and keeps it in the caller's field, so the OnDisable methods
// can hand the same object back to Remove.
template<class Owner, auto Method>
void Follow(Durnex::Event<void()>& event, Ref<Durnex::Delegate<void()>>& handler, Owner* owner, bool subscribe)
{
    if (!handler)
        handler = Durnex::Delegate<void()>::template Create<Method>(Ref<Owner>(owner));
    if (subscribe)
        event.Add(handler);
    else
        event.Remove(handler);
}
} // namespace

// ---- Timed results ------------------------------------------------------------------------

TimeResultsScreen::TimeResultsScreen()
{
    // The slots exist from construction but stay empty at first: Awake fills the clips and
    // anchors, Start the stars.
    starClips = Durnex::Array<ClipRef>::New(3);
    starAnchors = Transforms::New(3);
    stars = Durnex::Array<GameObjectRef>::New(3);
}

void TimeResultsScreen::Awake()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    fanfareClip = LoadClip(N::kFanfareResource);
    const char* const starPaths[3] = {N::kStarClipResource0, N::kStarClipResource1, N::kStarClipResource2};
    for (int32_t k = 0; k < 3; ++k)
        (*starClips)[k] = LoadClip(starPaths[k]);

    GameObjectRef results = PlaceResultsPart(resultsPanelPrefab, E::Vector3{0.0F, 100.0F, -3.0F});
    GameObjectRef backdrop = PlaceResultsPart(backdropPanelPrefab, kUp);
    resultsPanel = PanelOf(results);
    backdropPanel = PanelOf(backdrop);
    const char* const anchorNames[3] = {N::kStarAnchor0, N::kStarAnchor1, N::kStarAnchor2};
    // The anchors are children of the results panel and move with it, so the transforms are kept
    // rather than their positions, which would be out of date once the panel comes in.
    for (int32_t k = 0; k < 3; ++k)
        (*starAnchors)[k] = Child(Child(results->get_transform(), N::kResultsGroupChild), anchorNames[k]);
    ParentTo(results, UiRoot());
    ParentTo(backdrop, UiRoot());

    buttonBarPanel = BuildButtonBar(buttonBarPrefab, centreButtonPrefab, leftButtonPrefab, rightButtonPrefab);

    GameObjectRef timeUp = PlaceResultsPart(timeUpPanelPrefab, ScreenAnchors::Center() + kUp);
    timeUpPanel = PanelOf(timeUp);
    ParentTo(timeUp, UiRoot());

    // Once for the whole game; written with the next save.
    if (!PrefsStore::GetBool(N::kFirstPlayHintKey, 0))
    {
        // The flag is set before the hint is made, and the hint is placed straight at the screen
        // centre without the parking offset.
        PrefsStore::SetBool(N::kFirstPlayHintKey, true, false);
        ParentTo(PlaceResultsPart(firstPlayHintPrefab, ScreenAnchors::Center()), UiRoot());
    }
}

void TimeResultsScreen::Start()
{
    Ref<LevelStarFlags> owned = LevelTimer::get_instance()->get_StarsOwned();
    for (int32_t k = 0; k < 3; ++k)
    {
        // Each star is cloned on its anchor while the panel is still parked, then attached, so it
        // rides in with the panel. A star not yet owned is raised further within the panel and
        // stays out of place until ResultsRoutine puts it on its anchor. This relies on the
        // anchors and the panel that Awake has set.
        GameObjectRef star = PlaceResultsPart(starPrefab, (*starAnchors)[k]->get_position());
        (*stars)[k] = star;
        ParentTo(star, resultsPanel->get_transform());
        if (!(*owned)[k])
            MoveUpLocal(star);
    }
}

void TimeResultsScreen::OnEnable()
{
    Follow<TimeResultsScreen, &TimeResultsScreen::OnLevelCompleted>(LevelSession::LevelCompleted, m_CompletedHandler, this, true);
    Follow<TimeResultsScreen, &TimeResultsScreen::OnTimeUp>(LevelTimer::TimeUp, m_TimeUpHandler, this, true);
}

void TimeResultsScreen::OnDisable()
{
    // The screen may be switched off without a handler having been made, hence the tests before
    // removal.
    if (m_CompletedHandler)
        LevelSession::LevelCompleted.Remove(m_CompletedHandler);
    if (m_TimeUpHandler)
        LevelTimer::TimeUp.Remove(m_TimeUpHandler);
}

void TimeResultsScreen::OnLevelCompleted() { StartCoroutine(S(N::kResultsRoutine)); }

// Running out of time shows the backdrop and the time-up panel directly, without the results
// routine, the stars or the button bar.
void TimeResultsScreen::OnTimeUp()
{
    BringIn(backdropPanel);
    BringIn(timeUpPanel);
}

Durnex::Enumerator TimeResultsScreen::ResultsRoutine()
{
    Play(fanfareClip);
    BringIn(backdropPanel);
    co_yield Durnex::New<E::WaitForSeconds>(1.5F);
    BringIn(resultsPanel);
    Ref<LevelStarFlags> fresh = LevelTimer::get_instance()->get_NewStars();
    for (int32_t k = 0; k < 3; ++k)
    {
        // Stars that are not new cost no pause. With two new ones the waits add up to 1.5 seconds
        // for the panel, 2.1 and 2.7 for the stars and 3.2 for the button bar.
        if (!(*fresh)[k])
            continue;
        co_yield Durnex::New<E::WaitForSeconds>(0.6F);
        (*stars)[k]->get_transform()->set_position((*starAnchors)[k]->get_position());
        Play((*starClips)[k]);
    }
    co_yield Durnex::New<E::WaitForSeconds>(0.5F);
    BringIn(buttonBarPanel);
    HudRoot::get_instance()->set_ResultsShown(true);
}

// ---- Collection results -------------------------------------------------------------------

CollectionResultsScreen::CollectionResultsScreen()
{
    itemAnchors = Transforms::New(3);
    itemPrefabs = GameObjects::New(3);
    itemModels = GameObjects::New(3);
    emptySlotMarkers = GameObjects::New(3);
    itemFrameMarkers = GameObjects::New(3);
}

void CollectionResultsScreen::Awake()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    completionClip = LoadClip(N::kCompletionClipResource);
    itemClip = LoadClip(N::kItemClipResource);
    secretClip = LoadClip(N::kSecretClipResource);
    finalClip = LoadClip(N::kFinalClipResource);

    Ref<LevelSession> session = LevelSession::get_instance();
    Ref<System::String> area = session->get_AreaName();
    // The stem is shared by the three item resources, and the loop appends 0, 1 or 2 to it. A
    // missing area name adds an empty piece instead of failing.
    const std::string stem = std::string(N::kItemPrefabPrefix) + (area ? Durnex::StringToUtf8(area) : std::string()) +
                             N::kItemPrefabLevelSeparator + std::to_string(session->get_LevelNumber()) + N::kResultsItemInfix;
    for (int32_t i = 0; i < 3; ++i)
        (*itemPrefabs)[i] = Durnex::As<E::GameObject>(E::Resources::Load(S(stem + std::to_string(i))));

    GameObjectRef results = PlaceResultsPart(resultsPanelPrefab, E::Vector3{0.0F, 100.0F, -3.0F});
    GameObjectRef backdrop = PlaceResultsPart(backdropPanelPrefab, kUp);
    resultsPanel = PanelOf(results);
    backdropPanel = PanelOf(backdrop);
    Ref<E::Transform> group = Child(results->get_transform(), N::kResultsGroupChild);
    secretAnchor = Child(group, N::kSecretAnchorChild);
    panelAnchor = Child(group, N::kPanelAnchorChild);
    const char* const itemNames[3] = {N::kItemAnchor0, N::kItemAnchor1, N::kItemAnchor2};
    for (int32_t i = 0; i < 3; ++i)
        (*itemAnchors)[i] = Child(group, itemNames[i]);

    GameObjectRef anchored = PlaceResultsPart(anchoredPanelPrefab, panelAnchor->get_position() + kUp);
    anchoredPanel = PanelOf(anchored);
    GameObjectRef holder = Durnex::New<E::GameObject>(S(N::kResultsHolderName));
    // The parts already stand at their world positions, and ParentTo keeps them, so the holder
    // groups the three panels without shifting them.
    ParentTo(results, holder->get_transform());
    ParentTo(backdrop, holder->get_transform());
    ParentTo(anchored, holder->get_transform());
    ParentTo(holder, UiRoot());

    buttonBarPanel = BuildButtonBar(buttonBarPrefab, centreButtonPrefab, leftButtonPrefab, rightButtonPrefab);
    GameObjectRef hint = PlaceResultsPart(hintPanelPrefab, ScreenAnchors::Center());
    hintPanel = PanelOf(hint);
    ParentTo(hint, UiRoot());

    const Ref<E::Transform> panelTransform = resultsPanel->get_transform();
    // Both secret markers are made on the same anchor and one is raised out of the way, so the
    // panel arrives showing the state from before this level. ResultsRoutine swaps them if the
    // secret was found now.
    secretFoundMarker = PlaceResultsPart(secretFoundMarkerPrefab, secretAnchor->get_position());
    secretMissingMarker = PlaceResultsPart(secretMissingMarkerPrefab, secretAnchor->get_position());
    ParentTo(secretFoundMarker, panelTransform);
    ParentTo(secretMissingMarker, panelTransform);
    MoveUpLocal(LevelSession::WasSecretFoundBefore() ? secretMissingMarker : secretFoundMarker);

    Ref<LevelSession::Records> records = session->get_Items();
    for (int32_t i = 0; i < 3; ++i)
    {
        const E::Vector3 at = (*itemAnchors)[i]->get_position();
        // A missing item resource fails here, as the instantiation's argument.
        GameObjectRef model = Durnex::As<E::GameObject>(E::Object::InstantiateAt((*itemPrefabs)[i], at, E::Quaternion::get_identityRotation()));
        GameObjectRef empty = PlaceResultsPart(emptySlotMarkerPrefab, at);
        GameObjectRef frame = PlaceResultsPart(itemFrameMarkerPrefab, at);
        (*itemModels)[i] = model;
        (*emptySlotMarkers)[i] = empty;
        (*itemFrameMarkers)[i] = frame;
        ParentTo(model, panelTransform);
        ParentTo(empty, panelTransform);
        ParentTo(frame, panelTransform);
        // The search includes the children because an item model may consist of several rendered
        // parts, each needing the same sorting order and layer. A null array leaves the model as
        // it is.
        Ref<Durnex::Array<Ref<E::Renderer>>> renderers = model->GetComponentsInSelfAndChildren<E::Renderer>();
        for (int32_t r = 0; renderers && r < renderers->Length(); ++r)
        {
            (*renderers)[r]->set_sortingOrder(0);
            (*renderers)[r]->get_ownerGameObject()->set_layer(N::kItemModelLayer);
        }
        // An item found earlier shows its model and frame at once and hides the empty slot; any
        // other item shows the empty slot. How far the model and frame are raised does not matter,
        // since the reveal sets an absolute position.
        if ((*records)[i]->foundBefore || SavedAsFound(session, i))
            MoveUpLocal(empty);
        else
        {
            MoveUpLocal(model);
            MoveUpWorld(frame);
        }
    }
}

void CollectionResultsScreen::OnEnable()
{
    Follow<CollectionResultsScreen, &CollectionResultsScreen::OnLevelCompleted>(LevelSession::LevelCompleted, m_CompletedHandler,
                                                                                this, true);
    Follow<CollectionResultsScreen, &CollectionResultsScreen::OnHintDismissed>(ResultsHintPanel::Dismissed, m_DismissedHandler,
                                                                               this, true);
}

void CollectionResultsScreen::OnDisable()
{
    if (m_CompletedHandler)
        LevelSession::LevelCompleted.Remove(m_CompletedHandler);
    if (m_DismissedHandler)
        ResultsHintPanel::Dismissed.Remove(m_DismissedHandler);
}

void CollectionResultsScreen::OnLevelCompleted()
{
    Play(completionClip);
    const bool hintDone = PrefsStore::GetBool(N::kResultsHintKey, 0);
    const bool fewCoins = PrefsStore::GetInt(N::kCoinsKey, 0) <= UpgradeShop::kPrice;
    const bool bought = PrefsStore::GetInt(N::kUpgradesBoughtKey, 0) != 0;
    // The hint comes first when it has not been shown, the coins exceed the shop price and no
    // upgrade has been bought. If any of these fails, the results start directly.
    StartCoroutine(S(hintDone || fewCoins || bought ? N::kResultsRoutine : N::kHintRoutine));
}

// The second half of the hint path: HintRoutine ends with the hint on screen, and the results wait
// for this event.
void CollectionResultsScreen::OnHintDismissed() { StartCoroutine(S(N::kResultsRoutine)); }

Durnex::Enumerator CollectionResultsScreen::HintRoutine()
{
    // Stored with the next save.
    PrefsStore::SetBool(N::kResultsHintKey, true, false);
    co_yield Durnex::New<E::WaitForSeconds>(1.0F);
    BringIn(hintPanel);
}

Durnex::Enumerator CollectionResultsScreen::ResultsRoutine()
{
    BringIn(backdropPanel);
    co_yield Durnex::New<E::WaitForSeconds>(1.0F);
    BringIn(resultsPanel);
    Ref<LevelSession> session = LevelSession::get_instance();
    Ref<LevelSession::Records> records = session->get_Items();
    for (int32_t i = 0; i < 3; ++i)
    {
        // Items not found in this run keep the look Awake gave them and add no pause. For an item
        // found before as well, setting the position leaves the model on its anchor and the empty
        // marker just moves further up.
        if (!(*records)[i]->found)
            continue;
        co_yield Durnex::New<E::WaitForSeconds>(0.75F);
        MoveUpLocal((*emptySlotMarkers)[i]);
        const E::Vector3 at = (*itemAnchors)[i]->get_position();
        (*itemModels)[i]->get_transform()->set_position(at);
        (*itemFrameMarkers)[i]->get_transform()->set_position(at);
        Play(itemClip);
    }
    // This pause comes even when no item was found. With two items and the secret, the reveals
    // fall at 1.75, 2.5 and 3.25 seconds, the anchored panel at 4.0 and the buttons at 4.5; with
    // nothing found, the last two come at 1.75 and 2.25.
    co_yield Durnex::New<E::WaitForSeconds>(0.75F);
    if (session->get_SecretFound())
    {
        // The anchor is read now, after the panel has been told to come in, because the position
        // it had in Awake belonged to the parked panel.
        secretFoundMarker->get_transform()->set_position(secretAnchor->get_position());
        MoveUpWorld(secretMissingMarker);
        Play(secretClip);
        co_yield Durnex::New<E::WaitForSeconds>(0.75F);
    }
    BringIn(anchoredPanel);
    co_yield Durnex::New<E::WaitForSeconds>(0.5F);
    BringIn(buttonBarPanel);
    Play(finalClip);
    HudRoot::get_instance()->set_ResultsShown(true);
}
