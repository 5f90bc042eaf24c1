/*
 * Clones the menu's prefabs into screens when the scene starts and keeps the number of the menu
 * state the player is in. Start finds the tagged UI root and runs the builders one after another;
 * each places its elements at screen anchors, hangs them under a screen root or straight under the
 * UI root, and links their NavNodes so that focus can move between controls. The Enter methods set
 * menuState and, except for state 7, raise a static event for it, while Update turns back, confirm
 * and pointer input into events and state changes. The touch layout screen is built on request
 * instead, through the handler that OnEnable adds and OnDisable removes.
 */
#include "Game/Menus/MenuDirector.h"
#include <string>
#include "Game/Core/InputMapper.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/TouchLayout.h"
#include "Game/Core/TouchMoveButtons.h"
#include "Game/GameNames.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/MenuLinks.h"
#include "Game/Menus/MenuSupport.h"
#include "Game/Menus/SceneNavigator.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Text/BitmapText.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

// MENU_DIRECTOR_EVENTS is the single list of event names: it is expanded here to define the static
// events and again in ResetStatics to clear them, so an event added to the list gets both.
#define MENU_DIRECTOR_DEFINE_EVENT(name) Durnex::Event<void()> MenuDirector::name;
MENU_DIRECTOR_EVENTS(MENU_DIRECTOR_DEFINE_EVENT)
#undef MENU_DIRECTOR_DEFINE_EVENT

namespace
{
using GameObjectRef = Ref<E::GameObject>;

using MenuSupport::S;

using MenuSupport::Plus;

// A clone of the prefab at the point with identity rotation; only a game
// object counts. A missing prefab raises the null-reference exception here,
// which stops the builder.
GameObjectRef PlaceElement(const GameObjectRef& prefab, E::Vector3 at)
{
    if (!prefab)
        Durnex::ThrowNullReferenceException("a menu prefab slot is empty");
    // The cast gives null when the clone is not a game object; the null travels on until
    // ParentElement or FindElementPart raises on it.
    return Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, at, E::Quaternion::get_identityRotation()));
}

// Parenting keeps the world position; a missing instance stops the build.
void ParentElement(const GameObjectRef& child, const Ref<E::Transform>& parent)
{
    if (!child)
        Durnex::ThrowNullReferenceException("a menu element was not made");
    child->get_transform()->SetParent(parent);
}
// Takes the parent as an instance, so a root has to be placed before anything can be hung under
// it.
void ParentElement(const GameObjectRef& child, const GameObjectRef& parent)
{
    if (!parent)
        Durnex::ThrowNullReferenceException("a menu root was not made");
    ParentElement(child, parent->get_transform());
}

// Gives the first T on the instance or below it, and raises rather than returning null, so callers
// use the result untested. With several matches only the first is used.
template<class T>
Ref<T> FindElementPart(const GameObjectRef& instance)
{
    if (!instance)
        Durnex::ThrowNullReferenceException();
    // Inactive children count too: a screen waits hidden until its panel comes.
    Ref<Durnex::Array<Ref<T>>> all = instance->GetComponentsInSelfAndChildren<T>(true);
    Ref<T> found = all && all->Length() > 0 ? (*all)[0] : nullptr;
    if (!found)
        Durnex::ThrowNullReferenceException("a menu element lacks a component it needs");
    return found;
}

// The node may sit on a child of the instance, so links lead to the object that carries the node,
// which need not be the instance's own root.
Ref<NavNode> Node(const GameObjectRef& instance) { return FindElementPart<NavNode>(instance); }

// Names which of a NavNode's four neighbour fields SetLink writes.
enum class Link
{
    kUp,
    kDown,
    kLeft,
    kRight,
};

// from.<link> = the object carrying to's node.
void SetLink(const Ref<NavNode>& from, Link link, const Ref<NavNode>& to)
{
    // An empty end raises here, so a link is never written half-way or cleared by passing null.
    if (!from || !to)
        Durnex::ThrowNullReferenceException();
    GameObjectRef target = to->get_ownerGameObject();
    switch (link)
    {
    case Link::kUp: from->up = target; break;
    case Link::kDown: from->down = target; break;
    case Link::kLeft: from->left = target; break;
    case Link::kRight: from->right = target; break;
    }
}

// Left-right links of a pair of controls.
void LinkPair(const Ref<NavNode>& left, const Ref<NavNode>& right)
{
    // Writes only the two facing sides. A row can therefore be chained pair by pair: linking a
    // with b and then b with c leaves b's left link to a intact.
    SetLink(left, Link::kRight, right);
    SetLink(right, Link::kLeft, left);
}

// Ten controls as two rows of five; row 2's down links only when asked.
void LinkTwoRowsOfFive(Durnex::Array<Ref<NavNode>>& nodes, const Ref<NavNode>& below)
{
    // The array needs at least ten nodes, row 1 in 0 to 4 and row 2 in 5 to 9. Node 7, for
    // example, gets right 8, left 6, up 2 and, when given, down to `below`.
    for (int32_t k = 0; k < 10; ++k)
    {
        // Nodes 4 and 9 end their rows. Without this test 4 would lead right into row 2, and 9
        // would reach for an eleventh node.
        if (k != 4 && k != 9)
            SetLink(nodes[k], Link::kRight, nodes[k + 1]);
        // Nodes 0 and 5 start their rows, so they get no left link and focus does not wrap.
        if (k != 0 && k != 5)
            SetLink(nodes[k], Link::kLeft, nodes[k - 1]);
        if (k < 5)
            SetLink(nodes[k], Link::kDown, nodes[k + 5]);
        else
        {
            SetLink(nodes[k], Link::kUp, nodes[k - 5]);
            if (below)
                SetLink(nodes[k], Link::kDown, below);
        }
    }
}

// A key that was never stored reads as 0, so flags compared with 1 count as unset on a first run.
int32_t Pref(const std::string& key) { return E::PlayerPrefs::GetInt(S(key), 0); }

// Cuts one suffix from the end of its own copy of the name. The size test comes first because the
// subtraction in compare would wrap round for a name shorter than the suffix.
std::string WithoutCloneSuffix(std::string name)
{
    const std::string suffix = N::kCloneSuffix;
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}
} // namespace

MenuDirector::MenuDirector()
{
    // Ten slots each, matching the fixed loops over ten in BuildShopScreen. The slots start empty,
    // and PlaceElement raises on one that is still empty when the shop is built.
    upgradeEntryPrefabs = Prefabs::New(10);
    upgradeViewPrefabs = Prefabs::New(10);
}

void MenuDirector::ResetStatics()
{
// Static events outlive a single director, so their handlers are dropped here together with the
// remembered instance.
#define MENU_DIRECTOR_CLEAR_EVENT(name) name.Clear();
    MENU_DIRECTOR_EVENTS(MENU_DIRECTOR_CLEAR_EVENT)
#undef MENU_DIRECTOR_CLEAR_EVENT
    ForgetInstance();
}

// Each Enter method stores the state before raising its event, so a handler that reads menuState
// already finds the new number.
void MenuDirector::EnterState0() { menuState = 0; EnteredState0.Raise(); }
void MenuDirector::EnterState1() { menuState = 1; EnteredState1.Raise(); }
void MenuDirector::EnterState2() { menuState = 2; EnteredState2.Raise(); }
void MenuDirector::EnterState3() { menuState = 3; EnteredState3.Raise(); }
void MenuDirector::EnterState4() { menuState = 4; EnteredState4.Raise(); }
void MenuDirector::EnterState5() { menuState = 5; EnteredState5.Raise(); }
void MenuDirector::EnterState6() { menuState = 6; EnteredState6.Raise(); }
// The locked bonus entry raises its own event for the notice.
void MenuDirector::EnterState7() { menuState = 7; }
void MenuDirector::EnterState8() { menuState = 8; EnteredState8.Raise(); }
void MenuDirector::EnterState9() { menuState = 9; EnteredState9.Raise(); }
void MenuDirector::EnterState10() { menuState = 10; EnteredState10.Raise(); }
void MenuDirector::EnterState11() { menuState = 11; EnteredState11.Raise(); }
void MenuDirector::EnterState12() { menuState = 12; EnteredState12.Raise(); }
void MenuDirector::EnterState13() { menuState = 13; EnteredState13.Raise(); }

// The event's handlers run before the navigator is told to reset, so they still act ahead of that
// call. The state stays 18 until something else changes it.
void MenuDirector::EnterState18()
{
    menuState = 18;
    EnteredState18.Raise();
    SceneNavigator::get_instance()->ResetProgress();
}

// Raises the same event as the back input in Update, but without the state test there, so it also
// works in state 0.
void MenuDirector::RequestBack() { BackRequested.Raise(); }

bool MenuDirector::IsShopHintDismissed()
{
    return Pref(N::kShopHintKey) == 1;
}

// Reorders the caller's array in place. The seed is kept in the preferences, so the same starting
// order gives the same result on the next run; changing the number or order of the items changes
// the outcome for a stored seed.
void MenuDirector::ShuffleWithStoredSeed(Ref<Prefabs> items)
{
    int32_t seed = Pref(N::kShopSeedKey);
    // Zero, which is also what a missing key reads as, means no seed has been drawn yet. That is
    // why the draw starts at 1.
    if (seed == 0)
    {
        seed = E::Random::RangeInt(1, 999);
        E::PlayerPrefs::StoreInt(S(N::kShopSeedKey), seed);
        E::PlayerPrefs::Save();
    }
    // Each pass fills slot i for good, since later passes touch only lower slots. An array of one
    // item or none skips the loop and keeps its order.
    for (int32_t i = items->Length() - 1; i >= 1; --i)
    {
        // A reseed before every draw: the order depends on the seed alone.
        E::Random::set_seed(seed);
        const int32_t j = E::Random::RangeInt(0, i);
        Ref<E::GameObject> held = (*items)[i];
        (*items)[i] = (*items)[j];
        (*items)[j] = held;
    }
}

void MenuDirector::Start()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    GameObjectRef root = E::GameObject::FindGameObjectWithTag(S(N::kUIRootTag));
    if (!root)
        Durnex::ThrowNullReferenceException("the menu scene has no UI root");
    // Set before the builders run, as they all hang their screens under it. An exception in one
    // builder leaves Start, so the screens after it are not built.
    uiRoot = root->get_transform();
    menuState = 0;
    BuildScreen1();
    BuildScreen2();
    BuildScreen3();
    BuildScreen4();
    BuildScreen5();
    BuildScreen6();
    BuildScreen7();
    BuildScreen8();
    BuildScreen9();
    BuildLevelSelectScreens();
    BuildBonusScreen();
    BuildShopScreen();
    BuildScreen10();
}

void MenuDirector::OnEnable()
{
    // Kept in a field so that OnDisable can take back the same handler that was added here.
    m_LayoutHandler = Action::Create<&MenuDirector::BuildTouchLayoutScreen>(Ref<MenuDirector>(this));
    ControlsLayoutButton::add_LayoutEditRequested(m_LayoutHandler);
}

void MenuDirector::OnDisable()
{
    // Nothing is removed when no handler was added, and clearing the field makes a second call
    // harmless.
    if (m_LayoutHandler)
        ControlsLayoutButton::remove_LayoutEditRequested(m_LayoutHandler);
    m_LayoutHandler = nullptr;
}

void MenuDirector::Update()
{
    Ref<InputMapper> input = InputMapper::get_instance();
    // Only the request is raised; menuState is left to whoever answers it. State 0 ignores the
    // back input.
    if (input->GetButtonDown(N::kBackInput) && menuState != 0)
        BackRequested.Raise();
    // Raised on each new press while the hint is undismissed. Nothing here changes the state or
    // the preference, so the presses go on counting until the stored key becomes 1.
    if (menuState == 12 && !IsShopHintDismissed() && E::Input::GetMouseButtonDown(0))
        TappedInState12.Raise();
    if (input->GetButtonDown(N::kConfirmInput) && menuState == 0)
        EnterState1();
    // Handlers of LeftState7 still see state 7, as the number changes after the event, the reverse
    // of the Enter methods. State 6 is set directly, so EnteredState6 is not raised on this way
    // back.
    if (menuState == 7 && E::Input::GetMouseButtonDown(0))
    {
        LeftState7.Raise();
        menuState = 6;
        return;
    }
    // Works like the step back from state 7: the event first, then state 13 without
    // EnteredState13.
    if (menuState == 14 && E::Input::GetMouseButtonDown(0))
    {
        LeftState14.Raise();
        menuState = 13;
    }
}

void MenuDirector::BuildScreen1()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    const E::Vector3 bottom = ScreenAnchors::BottomCenter();
    // Elements are placed in world coordinates first and parented afterwards. Parenting keeps the
    // world position, so an item anchored to a screen edge stays there although its root sits at
    // the centre.
    GameObjectRef item1 = PlaceElement(screen1Item1, ScreenAnchors::TopCenter());
    GameObjectRef item2 = PlaceElement(screen1Item2, centre);
    GameObjectRef item3 = PlaceElement(screen1Item3, centre);
    GameObjectRef item4 = PlaceElement(screen1Item4, Plus(centre, -4.8125F, -2.0F, 0.0F));
    GameObjectRef item5 = PlaceElement(screen1Item5, centre);
    GameObjectRef item6 = PlaceElement(screen1Item6, Plus(centre, 0.0F, -1.5F, 0.0F));
    GameObjectRef item7 = PlaceElement(screen1Item7, Plus(bottom, -2.125F, 0.0F, 0.0F));
    GameObjectRef item8 = PlaceElement(screen1Item8, bottom);
    GameObjectRef item9 = PlaceElement(screen1Item9, Plus(bottom, 2.125F, 0.0F, 0.0F));
    GameObjectRef root = PlaceElement(screen1Root, centre);
    ParentElement(item1, root);
    // Items 2 to 5 go straight under the UI root, so moving this screen's root does not carry them
    // along; items 1 and 6 to 9 move with it.
    ParentElement(item2, uiRoot);
    ParentElement(item3, uiRoot);
    ParentElement(item4, uiRoot);
    ParentElement(item5, uiRoot);
    ParentElement(item6, root);
    ParentElement(item7, root);
    ParentElement(item8, root);
    ParentElement(item9, root);
    ParentElement(root, uiRoot);
    // The bottom row reads 7, 8, 9 from left to right. Its outer ends stay unlinked, so focus
    // stops there.
    LinkPair(Node(item7), Node(item8));
    LinkPair(Node(item8), Node(item9));
}

void MenuDirector::BuildScreen2()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef item1 = PlaceElement(screen2Item1, Plus(centre, -3.0F, 1.5F, 0.0F));
    GameObjectRef item2 = PlaceElement(screen2Item2, Plus(centre, -3.0F, 0.0F, 0.0F));
    GameObjectRef item4 = PlaceElement(screen2Item4, Plus(centre, 3.0F, 1.5F, 0.0F));
    GameObjectRef item5 = PlaceElement(screen2Item5, Plus(centre, 3.0F, 0.0F, 0.0F));
    GameObjectRef item3 = PlaceElement(screen2Item3, Plus(centre, 0.0F, -1.5F, 0.0F));
    GameObjectRef item6 = PlaceElement(screen2Item6, Plus(centre, 0.0F, -5.0F, 0.0F));
    GameObjectRef root = PlaceElement(screen2Root, centre);
    for (const GameObjectRef& item : {item1, item2, item4, item5, item3, item6})
        ParentElement(item, root);
    ParentElement(root, uiRoot);
    // Four items form a square: 1 and 4 on top, 2 and 5 below. Items 3 and 6 get no links here, so
    // the square's links do not lead to them.
    Ref<NavNode> n1 = Node(item1), n2 = Node(item2), n4 = Node(item4), n5 = Node(item5);
    LinkPair(n1, n4);
    LinkPair(n2, n5);
    SetLink(n1, Link::kDown, n2);
    SetLink(n2, Link::kUp, n1);
    SetLink(n4, Link::kDown, n5);
    SetLink(n5, Link::kUp, n4);
}

void MenuDirector::BuildScreen3()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef item = PlaceElement(screen3Item, centre);
    GameObjectRef root = PlaceElement(screen3Root, centre);
    ParentElement(item, root);
    ParentElement(root, uiRoot);
}

void MenuDirector::BuildScreen4()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef left = PlaceElement(screen4Left, Plus(centre, -1.5F, -0.5F, 0.0F));
    GameObjectRef right = PlaceElement(screen4Right, Plus(centre, 1.5F, -0.5F, 0.0F));
    GameObjectRef top = PlaceElement(screen4Top, Plus(centre, 0.0F, 1.5F, -1.7F));
    GameObjectRef root = PlaceElement(screen4Root, centre);
    ParentElement(left, root);
    ParentElement(right, root);
    ParentElement(top, root);
    ParentElement(root, uiRoot);
    // Only the left and right controls are linked; the top element is never asked for a NavNode
    // and may lack one.
    LinkPair(Node(left), Node(right));
}

void MenuDirector::BuildScreen5()
{
    GameObjectRef item = PlaceElement(screen5Item, ScreenAnchors::BottomLeft());
    GameObjectRef root = PlaceElement(screen5Root, ScreenAnchors::Center());
    ParentElement(item, root);
    ParentElement(root, uiRoot);
}

void MenuDirector::BuildScreen6()
{
    GameObjectRef root = PlaceElement(screen6Root, ScreenAnchors::Center());
    ParentElement(root, uiRoot);
    // The item is placed at its corner before it is parented, so it keeps that corner even though
    // the root is already attached.
    GameObjectRef item = PlaceElement(screen6Item, ScreenAnchors::BottomRight());
    ParentElement(item, root);
}

void MenuDirector::BuildScreen7()
{
    ParentElement(PlaceElement(screen7Item, ScreenAnchors::Center()), uiRoot);
}

void MenuDirector::BuildScreen8()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef left = PlaceElement(screen8Left, Plus(centre, -2.5F, 0.0F, 0.0F));
    GameObjectRef right = PlaceElement(screen8Right, Plus(centre, 2.5F, 0.0F, 0.0F));
    GameObjectRef top = PlaceElement(screen8Top, Plus(centre, 0.0F, 3.875F, -1.7F));
    GameObjectRef middle = PlaceElement(screen8Center, centre);
    GameObjectRef root = PlaceElement(screen8Root, centre);
    for (const GameObjectRef& item : {left, right, top, middle})
        ParentElement(item, root);
    ParentElement(root, uiRoot);
    // The left control leads directly to the right one; the middle element is passed over.
    LinkPair(Node(left), Node(right));
}

void MenuDirector::BuildScreen9()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef left = PlaceElement(screen9Left, Plus(centre, -3.25F, 0.0F, 0.0F));
    // The flags are read once, while building, so a later change does not swap the prefabs of a
    // screen already made. With the first flag at 1 and the second at 0, the middle shows its set
    // prefab and the right place the unset one.
    GameObjectRef middle = PlaceElement(Pref(N::kScreen9FirstFlagKey) == 1 ? screen9MiddleSet : screen9Unset, centre);
    GameObjectRef right = PlaceElement(Pref(N::kScreen9SecondFlagKey) == 1 ? screen9RightSet : screen9Unset, Plus(centre, 3.25F, 0.0F, 0.0F));
    GameObjectRef root = PlaceElement(screen9Root, centre);
    ParentElement(left, root);
    ParentElement(middle, root);
    ParentElement(right, root);
    ParentElement(root, uiRoot);
    // The links are made whichever prefabs were chosen, so the set and unset variants alike must
    // carry a NavNode.
    LinkPair(Node(left), Node(middle));
    LinkPair(Node(middle), Node(right));
}

void MenuDirector::BuildScreen10()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef root = PlaceElement(screen10Root, centre);
    ParentElement(root, uiRoot);
    GameObjectRef left = PlaceElement(screen10Left, Plus(centre, -1.5F, -0.5F, 0.0F));
    GameObjectRef right = PlaceElement(screen10Right, Plus(centre, 1.5F, -0.5F, 0.0F));
    GameObjectRef top = PlaceElement(screen10Top, Plus(centre, 0.0F, 1.5F, -1.7F));
    ParentElement(left, root);
    ParentElement(right, root);
    ParentElement(top, root);
    LinkPair(Node(left), Node(right));
}

// Runs for each layout request while the director is enabled, not from Start, and makes a new root
// and new items each time.
void MenuDirector::BuildTouchLayoutScreen()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef upper = PlaceElement(layoutItemUpper, Plus(centre, 0.0F, 0.75F, 0.0F));
    GameObjectRef lower = PlaceElement(layoutItemLower, Plus(centre, 0.0F, -0.75F, 0.0F));
    GameObjectRef root = PlaceElement(layoutRoot, centre);
    ParentElement(root, uiRoot);
    // The touch layout made these panels at the scene root; the screen takes
    // them in, and a later request moves them on to its own new root.
    Ref<TouchMoveButtons> move = E::Object::FindFirstObjectOfType<TouchMoveButtons>();
    // Both panels are looked up before either is moved, so a missing one raises while the other
    // still has its old parent.
    Ref<TouchActionButtons> action = E::Object::FindFirstObjectOfType<TouchActionButtons>();
    if (!move || !action)
        Durnex::ThrowNullReferenceException("the menu scene has no on-screen touch controls");
    ParentElement(move->get_ownerGameObject(), root);
    ParentElement(action->get_ownerGameObject(), root);
    // Hidden on the other screens until now.
    TouchLayout::ShowPanel(move->get_ownerGameObject(), true);
    TouchLayout::ShowPanel(action->get_ownerGameObject(), true);
    ParentElement(upper, root);
    ParentElement(lower, root);
}

std::string MenuDirector::AreaLevelStem(int32_t area)
{
    // Areas count from 1 and the table from 0, so area 2 takes entry 1. kLevelSelectAreas may not
    // exceed the three names, because the range test relies on it rather than on the table's size.
    static const char* const kAreas[] = {N::kFirstArea, N::kSecondArea, N::kThirdArea};
    if (area < 1 || area > kLevelSelectAreas)
        Durnex::ThrowIndexOutOfRangeException("no level-select area %d", static_cast<int>(area));
    return std::string(kAreas[area - 1]) + N::kLevelNameSeparator;
}

void MenuDirector::BuildLevelSelectScreens()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    const std::string firstStem = AreaLevelStem(1);
    for (int32_t area = 1; area <= kLevelSelectAreas; ++area)
    {
        const std::string stem = AreaLevelStem(area);
        if (!areaScreenPrefabs)
            Durnex::ThrowNullReferenceException();
        GameObjectRef root = PlaceElement((*areaScreenPrefabs)[area - 1], centre);
        ParentElement(root, uiRoot);

        // The key is the stem followed by the area's number, and only a stored 1 opens the area.
        const bool areaOpen = Pref(N::kAreaSceneStem + std::to_string(area)) == 1;
        GameObjectRef areaButton = PlaceElement(areaOpen ? areaButtonPrefab : lockedAreaButtonPrefab, Plus(centre, 0.0F, -2.875F, 0.0F));
        ParentElement(areaButton, root);
        Ref<NavNode> areaNode = Node(areaButton);
        // Asked for only on the open prefab, since FindElementPart would raise on a locked button
        // without an AreaButton.
        if (areaOpen)
            FindElementPart<AreaButton>(areaButton)->number = area;

        GameObjectRef title = PlaceElement(areaTitlePrefab, Plus(centre, 0.0F, 4.0F, -1.0F));
        FindElementPart<BitmapText>(title)->SetText(N::kAreaCaptionPrefix + std::to_string(area));
        ParentElement(title, root);

        // LinkTwoRowsOfFive and the link to index 8 below use fixed positions, so kLevelsPerArea
        // cannot drop under ten without changing them.
        Ref<Durnex::Array<Ref<NavNode>>> nodes = Durnex::Array<Ref<NavNode>>::New(kLevelsPerArea);
        for (int32_t level = 1; level <= kLevelsPerArea; ++level)
        {
            // Levels 1 to 5 fill the upper row, the rest the lower. Level 7 gets column 2, which
            // puts it at x = (2 - 3) * 2.5 = -2.5 and y = -0.625.
            const int32_t column = level <= 5 ? level : level - 5;
            const float y = level <= 5 ? 1.625F : -0.625F;
            // The first level of the first area is open without any stored flag, so a player with
            // no progress has a level to start.
            const bool open = Pref(stem + std::to_string(level)) == 1 || (level == 1 && stem == firstStem);
            GameObjectRef button = PlaceElement(open ? levelButtonPrefab : lockedLevelButtonPrefab,
                                         Plus(centre, static_cast<float>(column - 3) * 2.5F, y, 0.0F));
            if (open)
            {
                // The button receives the stem with its separator and the number, the same two
                // parts that form the preference key tested above.
                Ref<LevelButton> levelButton = FindElementPart<LevelButton>(button);
                levelButton->levelNumber = level;
                levelButton->areaName = S(stem);
            }
            (*nodes)[level - 1] = Node(button);
            ParentElement(button, root);
        }
        LinkTwoRowsOfFive(*nodes, areaNode);
        // Up from the area button goes to the fourth button of row 2.
        SetLink(areaNode, Link::kUp, (*nodes)[8]);
    }
}

void MenuDirector::BuildBonusScreen()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef root = PlaceElement(bonusRootPrefab, centre);
    ParentElement(root, uiRoot);
    ParentElement(PlaceElement(bonusNoticePrefab, centre), uiRoot);
    ParentElement(PlaceElement(bonusCornerPrefab, ScreenAnchors::TopRight()), root);

    // Read once for the whole grid, so items found later count only when the screen is built
    // again.
    const int32_t found = Pref(N::kItemsFoundKey);
    // Three heights for three rows, which limits kBonusEntries to nine; the link loop below is
    // fixed at nine as well.
    static const float kRowY[] = {2.25F, 0.0F, -2.25F};
    Ref<Durnex::Array<Ref<NavNode>>> nodes = Durnex::Array<Ref<NavNode>>::New(kBonusEntries);
    for (int32_t entry = 1; entry <= kBonusEntries; ++entry)
    {
        const int32_t column = (entry - 1) % 3;
        const int32_t row = (entry - 1) / 3;
        // Each entry after the first asks for ten more items: entry 5 needs 40, entry 9 needs 80.
        // LockedBonusButton has its own itemsPerStep, 10 by default, which this test does not
        // read, so a new step size concerns both.
        const bool open = entry == 1 || found >= 10 * (entry - 1);
        GameObjectRef instance = PlaceElement(open ? bonusEntryPrefab : lockedBonusEntryPrefab,
                                       Plus(centre, static_cast<float>(column - 1) * 2.75F, kRowY[row], 0.0F));
        // The two prefabs carry different scripts, so the lookup has to follow the same choice as
        // the prefab did.
        if (open)
            FindElementPart<BonusLevelButton>(instance)->number = entry;
        else
            FindElementPart<LockedBonusButton>(instance)->number = entry;
        ParentElement(instance, root);
        (*nodes)[entry - 1] = Node(instance);
    }
    // Links the grid of three by three without wrapping. Index 4 gets all four neighbours, while
    // index 8 gets only left 7 and up 5.
    for (int32_t j = 0; j < 9; ++j)
    {
        if (j % 3 != 2)
            SetLink((*nodes)[j], Link::kRight, (*nodes)[j + 1]);
        if (j % 3 != 0)
            SetLink((*nodes)[j], Link::kLeft, (*nodes)[j - 1]);
        if (j <= 5)
            SetLink((*nodes)[j], Link::kDown, (*nodes)[j + 3]);
        if (j >= 3)
            SetLink((*nodes)[j], Link::kUp, (*nodes)[j - 3]);
    }
}

void MenuDirector::BuildShopScreen()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    GameObjectRef gridRoot = PlaceElement(shopGridRoot, centre);
    GameObjectRef viewRoot = PlaceElement(shopViewRoot, centre);
    if (!upgradeEntryPrefabs || !upgradeViewPrefabs)
        Durnex::ThrowNullReferenceException();
    // Must come before the entries are placed, since the loop below takes the array's order as the
    // order of the grid. The views are not shuffled, so grid slot i and view i need not belong
    // together.
    ShuffleWithStoredSeed(upgradeEntryPrefabs);

    Ref<Durnex::Array<Ref<NavNode>>> nodes = Durnex::Array<Ref<NavNode>>::New(10);
    for (int32_t i = 0; i < 10; ++i)
    {
        // Two rows of five, each centred: i = 3 lands at x = 2 in the upper row, i = 5 at x = -4
        // in the lower.
        const E::Vector3 at = i <= 4 ? Plus(centre, static_cast<float>(i - 2) * 2.0F, 1.25F, 0.0F)
                                     : Plus(centre, static_cast<float>(i - 7) * 2.0F, -1.25F, 0.0F);
        const GameObjectRef& prefab = (*upgradeEntryPrefabs)[i];
        GameObjectRef entry = PlaceElement(prefab, at);
        // The entries read their upgrade index from their names.
        const std::string name = WithoutCloneSuffix(Durnex::StringToUtf8(prefab->get_name()));
        // The clone gets the prefab's name without a clone suffix, because a changed name would
        // upset the index the entry reads from it.
        entry->set_name(S(name));
        ParentElement(entry, gridRoot);
        (*nodes)[i] = Node(entry);
        // Stores the name of the entry that the shuffle put first, not that of the first prefab as
        // originally listed.
        if (i == 0)
            E::PlayerPrefs::StoreString(S(N::kFirstShopEntryKey), S(name));
    }

    Ref<Durnex::Array<GameObjectRef>> views = Durnex::Array<GameObjectRef>::New(10);
    for (int32_t i = 0; i < 10; ++i)
    {
        GameObjectRef view = PlaceElement((*upgradeViewPrefabs)[i], centre);
        // The number in the name is the view's position in the unshuffled array, the same index
        // under which the purchase screen receives it below.
        view->set_name(S(N::kUpgradeViewStem + std::to_string(i)));
        ParentElement(view, viewRoot);
        (*views)[i] = view;
    }

    ParentElement(PlaceElement(shopHeaderPrefab, Plus(centre, 0.0F, 4.0F, 0.0F)), gridRoot);
    ParentElement(PlaceElement(shopExtraPrefab2, centre), uiRoot);
    ParentElement(PlaceElement(shopExtraPrefab1, centre), uiRoot);
    GameObjectRef cornerRoot = PlaceElement(shopCornerRoot, centre);
    ParentElement(PlaceElement(shopCornerPrefab, ScreenAnchors::TopRight()), cornerRoot);
    ParentElement(cornerRoot, uiRoot);

    // The component may sit on the view root or anywhere below it, including the views just
    // parented there.
    Ref<UpgradePurchaseScreen> purchase = FindElementPart<UpgradePurchaseScreen>(viewRoot);
    // The views are written into the array the component already holds, so it must have room for
    // ten; slots beyond the tenth keep what they had.
    if (!purchase->upgradeViews || purchase->upgradeViews->Length() < 10)
        Durnex::ThrowIndexOutOfRangeException();
    for (int32_t i = 0; i < 10; ++i)
        (*purchase->upgradeViews)[i] = (*views)[i];
    ParentElement(gridRoot, uiRoot);
    ParentElement(viewRoot, uiRoot);
    // The entries' grid has no way down from its second row.
    LinkTwoRowsOfFive(*nodes, nullptr);
}
