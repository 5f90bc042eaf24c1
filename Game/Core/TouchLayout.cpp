/*
 * Decides where the five touch buttons stand, creates them and keeps moved ones in PrefsStore. A
 * position is always a base plus an offset: a screen corner plus a default offset, or the saved
 * position plus zero. The Button enum, the kPlaces table and the instance arrays share one order,
 * and PositionOf ties them together by index. Start builds the left and right panels and fills in
 * the references their scripts need; after that, menu and controller events save, reset, show or
 * hide the buttons. Saving and resetting use every instance unchecked, so they need Start to have
 * finished.
 */
#include "Game/Core/TouchLayout.h"
#include <cmath>
#include <string>
#include "Game/Core/InputMapper.h"
#include "Game/Core/MainMenuScene.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/TouchMoveButtons.h"
#include "Game/GameNames.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/MenuSupport.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;
using Vector3 = E::Vector3;

namespace
{
// The values index kPlaces and the instance arrays in SavePositions and ResetPositions, so a new
// button must take the same place in all of them. kButtonCount has to stay last.
enum Button
{
    kLeft,
    kRight,
    kJump,
    kAttack,
    kRanged,
    kButtonCount,
};

struct ButtonPlace
{
    // HasKey is asked for this name, while ResetPositions also deletes it with the x, y and z
    // suffixes added.
    const char* key;
    bool leftCorner;
    // The offsets apply only to a button without a usable saved position, and are counted from the
    // corner chosen by leftCorner.
    Vector3 largeOffset;
    Vector3 smallOffset;
};

// Right-hand buttons have negative x offsets, leading inwards from their corner. Attack, for
// instance, stands 2.5 units left of it on a large screen and 3.25 on a small one, while ranged
// shares jump's x and stands above it.
constexpr ButtonPlace kPlaces[kButtonCount] = {
    {N::kTouchLeftKey, true, {0.5F, 0.5F, 0.0F}, {0.75F, 0.5F, 0.0F}},
    {N::kTouchRightKey, true, {2.5F, 0.5F, 0.0F}, {3.25F, 0.5F, 0.0F}},
    {N::kTouchJumpKey, false, {-0.5F, 0.5F, 0.0F}, {-0.75F, 0.5F, 0.0F}},
    {N::kTouchAttackKey, false, {-2.5F, 0.5F, 0.0F}, {-3.25F, 0.5F, 0.0F}},
    {N::kTouchRangedKey, false, {-0.5F, 2.5F, 0.0F}, {-0.75F, 3.0F, 0.0F}},
};

// The preferences file can be damaged: a saved position with a component
// that is no number or infinite would put the button where it can be
// neither seen, touched nor dragged back, so it counts as never saved.
bool IsDamaged(const ButtonPlace& place)
{
    const Vector3 saved = PrefsStore::GetVector3(place.key, Vector3{0.0F, 0.0F, 0.0F});
    return !std::isfinite(saved.x) || !std::isfinite(saved.y) || !std::isfinite(saved.z);
}

// BaseOf and OffsetOf must both decide by this same test. If they disagreed, a default offset
// would be added to a saved position, or a button would land right on the corner.
bool HasSavedPosition(const ButtonPlace& place)
{
    return PrefsStore::HasKey(place.key) && !IsDamaged(place);
}

Vector3 BaseOf(Button button)
{
    const ButtonPlace& place = kPlaces[button];
    if (HasSavedPosition(place))
        return PrefsStore::GetVector3(place.key, Vector3{0.0F, 0.0F, 0.0F});
    return place.leftCorner ? ScreenAnchors::BottomLeft() : ScreenAnchors::BottomRight();
}

Ref<E::GameObject> CloneAt(const Ref<E::GameObject>& prefab, Vector3 at)
{
    Ref<E::GameObject> clone =
        Durnex::Cast<E::GameObject>(E::Object::InstantiateAt(prefab, at, E::Quaternion::get_identityRotation()));
    if (!clone)
        Durnex::ThrowNullReferenceException();
    return clone;
}

// The result goes to the panel script unchecked; on the right panel, TouchActionButtons::Start
// raises if a holder is empty.
Ref<E::Transform> Child(const Ref<E::GameObject>& instance, const char* name)
{
    return instance->get_transform()->Find(Durnex::NewString(name));
}

void PlaceUnderHud(const Ref<E::GameObject>& panel)
{
    // In the menu scene the panel is not parented to the HUD; it starts hidden until ShowInMenu
    // runs.
    if (MainMenuScene::IsLoaded())
    {
        TouchLayout::ShowPanel(panel, false);
        return;
    }
    panel->get_transform()->SetParent(HudUiRoot(), true);
}
} // namespace

// Switches renderers and colliders and leaves the objects' active state alone. That state belongs
// to OnControllerChanged and the edit mode, so the ways of hiding do not undo each other.
void TouchLayout::ShowPanel(const Ref<E::GameObject>& panel, bool shown)
{
    if (!panel)
        Durnex::ThrowNullReferenceException();
    Ref<E::Transform> root = panel->get_transform();
    for (const Ref<E::Renderer>& renderer : *root->GetComponentsInSelfAndChildren<E::Renderer>(true))
        renderer->set_enabled(shown);
    for (const Ref<E::Collider>& collider : *root->GetComponentsInSelfAndChildren<E::Collider>(true))
        collider->set_enabled(shown);
}

// An unknown dpi of 0 makes the width infinite (or not a number on a
// screen of no width), by the float division's own rules.
float TouchLayout::ScreenWidthCm()
{
    // Pixels over dots per inch give inches. A width of 1920 at 320 dpi is 6 inches or 15.24 cm,
    // large by default; at 400 dpi it is about 12.19 cm, small.
    return static_cast<float>(E::Screen::get_width()) / E::Screen::get_dpi() * 2.54F;
}

// A width that is not a number compares false: narrow.
bool TouchLayout::IsLargeScreen() const
{
    // A width equal to the limit is large, and so is the infinite width of an unknown dpi.
    return ScreenWidthCm() >= largeScreenCm;
}

Vector3 TouchLayout::LeftBase() { return BaseOf(kLeft); }
Vector3 TouchLayout::RightBase() { return BaseOf(kRight); }
Vector3 TouchLayout::JumpBase() { return BaseOf(kJump); }
Vector3 TouchLayout::AttackBase() { return BaseOf(kAttack); }
Vector3 TouchLayout::RangedBase() { return BaseOf(kRanged); }

namespace
{
Vector3 OffsetOf(Button button, bool large)
{
    const ButtonPlace& place = kPlaces[button];
    // A saved position is already complete, so nothing may be added to it.
    if (HasSavedPosition(place))
        return Vector3{0.0F, 0.0F, 0.0F};
    return large ? place.largeOffset : place.smallOffset;
}
} // namespace

// Unlike the bases, the offsets need an instance, because the limit for a large screen is one of
// its fields.
Vector3 TouchLayout::LeftOffset() const { return OffsetOf(kLeft, IsLargeScreen()); }
Vector3 TouchLayout::RightOffset() const { return OffsetOf(kRight, IsLargeScreen()); }
Vector3 TouchLayout::JumpOffset() const { return OffsetOf(kJump, IsLargeScreen()); }
Vector3 TouchLayout::AttackOffset() const { return OffsetOf(kAttack, IsLargeScreen()); }
Vector3 TouchLayout::RangedOffset() const { return OffsetOf(kRanged, IsLargeScreen()); }

Vector3 TouchLayout::PositionOf(int button) const
{
    const Button which = static_cast<Button>(button);
    // With the corner at (8, -5) on a small screen, an unsaved jump button gets (8 - 0.75, -5 +
    // 0.5), which is (7.25, -4.5). Saved at (6, -3), it stays at (6, -3) on any screen.
    return Vector3::op_Addition(BaseOf(which), OffsetOf(which, IsLargeScreen()));
}

Vector3 TouchLayout::LeftPosition() const { return PositionOf(kLeft); }
Vector3 TouchLayout::RightPosition() const { return PositionOf(kRight); }
Vector3 TouchLayout::JumpPosition() const { return PositionOf(kJump); }
Vector3 TouchLayout::AttackPosition() const { return PositionOf(kAttack); }
Vector3 TouchLayout::RangedPosition() const { return PositionOf(kRanged); }

void TouchLayout::Start()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    // This only reports the damage. The stored value is left as it is, and BaseOf and OffsetOf
    // fall back to the default by themselves.
    for (const ButtonPlace& place : kPlaces)
        if (PrefsStore::HasKey(place.key) && IsDamaged(place))
            MenuSupport::LogError(std::string("The saved touch button position \"") + place.key +
                                  "\" is not a finite number; the button takes its default place.");
    BuildLeft();
    BuildRight();
    // A controller found before the buttons existed was reported while there
    // was nothing to hide; the watcher still knows.
    Ref<ControllerWatcher> watcher = E::Object::FindFirstObjectOfType<ControllerWatcher>();
    // A scene may have no watcher. The check comes after both builds because OnControllerChanged
    // skips buttons that do not exist yet.
    if (watcher && watcher->connected)
        OnControllerChanged(true);
}

void TouchLayout::BuildLeft()
{
    Ref<E::GameObject> panel = CloneAt(leftPanelPrefab, ScreenAnchors::BottomLeft());
    // The buttons are cloned at their final positions first and put under the panel afterwards.
    leftButton = CloneAt(leftButtonPrefab, LeftPosition());
    rightButton = CloneAt(rightButtonPrefab, RightPosition());
    leftButton->get_transform()->SetParent(panel->get_transform(), true);
    rightButton->get_transform()->SetParent(panel->get_transform(), true);
    Ref<TouchMoveButtons> buttons = panel->GetComponent<TouchMoveButtons>();
    if (!buttons)
        Durnex::ThrowNullReferenceException();
    // A button and its handle come from the same clone, which lets a drag of the handle carry the
    // button along. The panel script has to receive them before its own start code reads them.
    buttons->leftButton = Child(leftButton, N::kLeftButtonChild);
    buttons->leftHandle = Child(leftButton, N::kLeftHandleChild);
    buttons->rightButton = Child(rightButton, N::kRightButtonChild);
    buttons->rightHandle = Child(rightButton, N::kRightHandleChild);
    // Must come after the parenting: in the menu scene ShowPanel hides only what is already under
    // the panel, so a button attached later would stay visible.
    PlaceUnderHud(panel);
}

void TouchLayout::BuildRight()
{
    Ref<E::GameObject> panel = CloneAt(rightPanelPrefab, ScreenAnchors::BottomRight());
    jumpButton = CloneAt(jumpButtonPrefab, JumpPosition());
    attackButton = CloneAt(attackButtonPrefab, AttackPosition());
    rangedButton = CloneAt(rangedButtonPrefab, RangedPosition());
    // All three are attached before PlaceUnderHud, for the same reason as on the left side.
    for (const Ref<E::GameObject>& instance : {jumpButton, attackButton, rangedButton})
        instance->get_transform()->SetParent(panel->get_transform(), true);
    Ref<TouchActionButtons> buttons = panel->GetComponent<TouchActionButtons>();
    if (!buttons)
        Durnex::ThrowNullReferenceException();
    // TouchActionButtons::Start looks up controls and sprites through these six references and
    // raises if a button or handle holder is empty.
    buttons->jumpButton = Child(jumpButton, N::kJumpButtonChild);
    buttons->jumpHandle = Child(jumpButton, N::kJumpHandleChild);
    buttons->attackButton = Child(attackButton, N::kAttackButtonChild);
    buttons->attackHandle = Child(attackButton, N::kAttackHandleChild);
    buttons->rangedButton = Child(rangedButton, N::kRangedButtonChild);
    buttons->rangedHandle = Child(rangedButton, N::kRangedHandleChild);
    PlaceUnderHud(panel);
}

void TouchLayout::OnEnable()
{
    Ref<TouchLayout> self(this);
    m_SaveHandler = Durnex::Delegate<void()>::Create<&TouchLayout::SavePositions>(self);
    m_ResetHandler = Durnex::Delegate<void()>::Create<&TouchLayout::ResetPositions>(self);
    m_ControllerHandler = Durnex::Delegate<void(bool)>::Create<&TouchLayout::OnControllerChanged>(self);
    AddMenuHandler(MenuEvent::kControlsEditFinished, m_SaveHandler);
    AddMenuHandler(MenuEvent::kControlsResetRequested, m_ResetHandler);
    ControllerWatcher::add_ConnectionChanged(m_ControllerHandler);
    // The two state events matter only in the menu scene, where the buttons start hidden. State 9
    // shows them and state 8 hides them.
    if (MainMenuScene::IsLoaded())
    {
        m_ShowHandler = Durnex::Delegate<void()>::Create<&TouchLayout::ShowInMenu>(self);
        m_HideHandler = Durnex::Delegate<void()>::Create<&TouchLayout::HideInMenu>(self);
        MenuDirector::add_EnteredState9(m_ShowHandler);
        MenuDirector::add_EnteredState8(m_HideHandler);
    }
}

void TouchLayout::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kControlsEditFinished, m_SaveHandler);
    RemoveMenuHandler(MenuEvent::kControlsResetRequested, m_ResetHandler);
    ControllerWatcher::remove_ConnectionChanged(m_ControllerHandler);
    // Tests the handler and not the scene, so that removal follows what OnEnable subscribed even
    // if the menu scene is no longer the loaded one.
    if (m_ShowHandler)
        MenuDirector::remove_EnteredState9(m_ShowHandler);
    if (m_HideHandler)
        MenuDirector::remove_EnteredState8(m_HideHandler);
}

void TouchLayout::ShowButtons(bool shown)
{
    for (const Ref<E::GameObject>& instance : {leftButton, rightButton, jumpButton, attackButton, rangedButton})
        if (instance)
            ShowPanel(instance, shown);
}

void TouchLayout::SavePositions()
{
    const Ref<E::GameObject> instances[kButtonCount] = {leftButton, rightButton, jumpButton, attackButton, rangedButton};
    for (int i = 0; i < kButtonCount; ++i)
    {
        const Vector3 position = instances[i]->get_transform()->get_position();
        // A button still at its computed place is not written. An unmoved one thus stays unsaved
        // and keeps following the corner and the screen size, and an already saved one is not
        // stored again.
        if (Vector3::op_Inequality(position, PositionOf(i)))
            PrefsStore::SetVector3(kPlaces[i].key, position, true);
    }
}

void TouchLayout::ResetPositions()
{
    for (const ButtonPlace& place : kPlaces)
    {
        const std::string key = place.key;
        // The bare key goes too, because HasSavedPosition asks for it.
        PrefsStore::DeleteKey(key);
        PrefsStore::DeleteKey(key + N::kVectorXSuffix);
        PrefsStore::DeleteKey(key + N::kVectorYSuffix);
        PrefsStore::DeleteKey(key + N::kVectorZSuffix);
    }
    // The keys must be gone by now: PositionOf reads the store, and would otherwise return the
    // saved places again.
    const Ref<E::GameObject> instances[kButtonCount] = {leftButton, rightButton, jumpButton, attackButton, rangedButton};
    for (int i = 0; i < kButtonCount; ++i)
        instances[i]->get_transform()->set_position(PositionOf(i));
}

// The watcher can report before Start has built the buttons: those not
// built yet are left to Start.
void TouchLayout::OnControllerChanged(bool connected)
{
    for (const Ref<E::GameObject>& instance : {leftButton, rightButton, jumpButton, attackButton, rangedButton})
        if (instance)
            instance->SetActive(!connected);
}
