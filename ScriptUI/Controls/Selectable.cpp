/*
 * Turns pointer, selection and navigation events into a visible control state, and finds the
 * neighbour that a directional move should reach. Event handlers set the flags pointerInside,
 * pointerDown and hasSelection, RefreshState derives currentState from them, and
 * ApplyStateTransition shows it as a colour, a sprite or an animator trigger. Enabled controls
 * stand in one static list, filled by OnEnable and emptied by OnDisable, which FindSelectable
 * scores to pick a neighbour. A cached transform and local centre keep that search cheap, and
 * OnEnable drops the centre so that it is read again. The last part registers the types, their
 * fields and their methods with the script runtime.
 */
#include "ScriptUI/Controls/Selectable.h"
#include <cmath>
#include <limits>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/SetIfChanged.h"

namespace ScriptUI
{
namespace
{
// Maps byte channels to the 0..1 range: 200 becomes about 0.784 and 128 about 0.502.
E::Color ByteColour(float r, float g, float b, float a) { return E::Color{r / 255.0F, g / 255.0F, b / 255.0F, a / 255.0F}; }

// The null test comes first, so the conversion is reached only with a real string.
bool IsNoneOrEmpty(const Ref<System::String>& text) { return text.Get() == nullptr || Durnex::StringToUtf8(text).empty(); }
} // namespace

// ---- Records -----------------------------------------------------------------

NavigationSettings NavigationSettings::get_Default()
{
    // Only the mode is chosen here; the four explicit targets keep their initial values, as they
    // matter only in Explicit mode.
    NavigationSettings settings{};
    settings.mode = NavigationMode::Automatic;
    return settings;
}

bool NavigationSettings::operator==(const NavigationSettings& other) const
{
    // Targets are compared through SameObject, so two records are equal when they point at the
    // same controls, not at similar ones.
    return mode == other.mode && SameObject(selectOnUp, other.selectOnUp) && SameObject(selectOnDown, other.selectOnDown) &&
           SameObject(selectOnLeft, other.selectOnLeft) && SameObject(selectOnRight, other.selectOnRight);
}

TransitionColors TransitionColors::get_DefaultColors()
{
    // Highlighted is only slightly darker than normal, while pressed and disabled share one grey
    // and differ in alpha, 255 against 128. A multiplier of 1 leaves the colours as they are.
    TransitionColors colours{};
    colours.normalColor = ByteColour(255, 255, 255, 255);
    colours.highlightedColor = ByteColour(245, 245, 245, 255);
    colours.pressedColor = ByteColour(200, 200, 200, 255);
    colours.disabledColor = ByteColour(200, 200, 200, 128);
    colours.tintMultiplier = 1.0F;
    colours.fadeDuration = 0.1F;
    return colours;
}

bool TransitionSprites::operator==(const TransitionSprites& other) const
{
    return SameObject(highlightedSprite, other.highlightedSprite) && SameObject(pressedSprite, other.pressedSprite) &&
           SameObject(disabledSprite, other.disabledSprite);
}

// These names are what FireTrigger passes to the animator, so the animator's controller needs
// triggers with matching names unless the record is changed.
void TransitionTriggers::ctor()
{
    normalTrigger = Durnex::NewString("Normal");
    highlightedTrigger = Durnex::NewString("Highlighted");
    pressedTrigger = Durnex::NewString("Pressed");
    disabledTrigger = Durnex::NewString("Disabled");
}

// ---- Selectable ------------------------------------------------------------------

Ref<SelectableList> Selectable::s_AllSelectables;
const char* const Selectable::kIsPressedDeprecation = "Is Pressed no longer requires eventData";

// The fields are filled before the base constructor runs, so whatever it reaches already sees the
// defaults. groupsAllowInteraction starts true, so the first canvas group check reports a change
// only if a group really blocks this control.
void Selectable::ctor()
{
    navigation = NavigationSettings::get_Default();
    transition = static_cast<int32_t>(SelectableTransition::Colors);
    colors = TransitionColors::get_DefaultColors();
    animationTriggers = Durnex::New<TransitionTriggers>();
    interactable = true;
    groupsAllowInteraction = true;
    currentState = static_cast<int32_t>(SelectableState::Normal);
    m_CanvasGroupCache = Durnex::New<CanvasGroupList>();
    UIComponentBase::ctor();
}

Ref<SelectableList> Selectable::get_AllSelectables()
{
    // Created on first use, so that no script object is allocated during static initialisation,
    // before the runtime could provide one.
    if (s_AllSelectables.Get() == nullptr)
        s_AllSelectables = Durnex::New<SelectableList>();
    return s_AllSelectables;
}

// Like the setters below it, this stores through SetIfChanged and calls OnPropertyChanged only
// when that reports a change, so writing the same value again causes no further work.
void Selectable::set_navigation(NavigationSettings value)
{
    if (SetIfChanged(navigation, value))
        OnPropertyChanged();
}
void Selectable::set_transition(int32_t value)
{
    if (SetIfChanged(transition, value))
        OnPropertyChanged();
}
void Selectable::set_colors(TransitionColors value)
{
    if (SetIfChanged(colors, value))
        OnPropertyChanged();
}
void Selectable::set_spriteState(TransitionSprites value)
{
    if (SetIfChanged(spriteState, value))
        OnPropertyChanged();
}
// None is accepted: ApplyStateTransition, FireTrigger and InstantClearState each test for a
// missing record.
void Selectable::set_animationTriggers(Ref<TransitionTriggers> value)
{
    if (SetIfChanged(animationTriggers, value))
        OnPropertyChanged();
}
void Selectable::set_highlightGraphic(Ref<UIGraphic> value)
{
    if (SetIfChanged(highlightGraphic, value))
        OnPropertyChanged();
}
// Changes only this control's own switch. What canvas groups allow is kept apart in
// groupsAllowInteraction, so neither setting overwrites the other.
void Selectable::set_interactable(bool value)
{
    if (SetIfChanged(interactable, value))
        OnPropertyChanged();
}

// The graphic may be of another kind than Image, in which case the cast yields none and
// SwapToSprite does nothing.
Ref<Image> Selectable::get_HighlightImage() { return Durnex::As<Image>(Ref<System::Object>(highlightGraphic.Get())); }

// Looks the transform up once and keeps it, together with its rect form. Callers that read
// m_CachedRectTransform must call this first, because this is where it is filled.
Ref<E::Transform> Selectable::CachedTransform()
{
    if (m_CachedTransform.Get() == nullptr || IsNone(m_CachedTransform))
    {
        m_CachedTransform = get_transform();
        m_CachedRectTransform = Durnex::As<E::RectTransform>(m_CachedTransform);
        // The kept centre was measured on the previous transform, so a new lookup must make it
        // invalid.
        m_CachedLocalCentreValid = false;
    }
    return m_CachedTransform;
}

// Measures the middle of the rect in local space and marks it valid for later searches. A rect
// with x -50, y 0, width 100 and height 40 gives (0, 20, 0). The pivot is why the middle need not
// be the origin.
E::Vector3 Selectable::RefreshLocalCentre()
{
    CachedTransform();
    E::Vector3 centre = E::Vector3::get_zeroVector();
    // Without a rect transform the centre stays at zero, which is the transform's own position.
    if (E::RectTransform* rect = m_CachedRectTransform.Get())
    {
        const E::Rect r = rect->get_rect();
        centre = E::Vector3{r.x + r.width * 0.5F, r.y + r.height * 0.5F, 0.0F};
    }
    m_CachedLocalCentre = centre;
    m_CachedLocalCentreValid = true;
    return centre;
}

Ref<E::Animator> Selectable::FindAnimator()
{
    // Asked for at each call and not kept, so an animator that is added or removed later is
    // noticed.
    return GetComponent<E::Animator>();
}

// Needs the button held and the pointer over the control. Dragging off during a press ends the
// pressed state, and IsHighlightedBy then decides what is shown.
bool Selectable::IsPressedNow()
{
    if (!IsLive())
        return false;
    return pointerInside && pointerDown;
}

bool Selectable::IsHighlightedBy(Ref<UIEventData> record)
{
    // Pressed excludes highlighted, so at most one of the two tests is true for the same flags.
    if (!IsLive() || IsPressedNow())
        return false;
    bool highlighted = hasSelection;
    // A none record or one of another kind makes this cast null, and the simpler rule at the end
    // of the method applies.
    if (auto* pointer = dynamic_cast<PointerEventInfo*>(record.Get()))
    {
        Ref<E::GameObject> press = pointer->get_pressTarget();
        Ref<E::GameObject> self = get_ownerGameObject();
        const bool pressedHere = SameObject(press, self);
        // Besides being selected, three pointer cases highlight: a press that began here and was
        // dragged off, a hover while the press target is this object, and a hover with no press
        // target at all. A hover while another object is the press target does not, so dragging
        // from one control across others leaves them unlit.
        highlighted = highlighted || (pointerDown && !pointerInside && pressedHere) ||
                      (!pointerDown && pointerInside && pressedHere) || (!pointerDown && pointerInside && IsNone(press));
        return highlighted;
    }
    // Without pointer details the press target is unknown, so selection or hover alone is enough.
    return highlighted || pointerInside;
}

// Pressed wins over highlighted, and highlighted over normal. Disabled is never stored here;
// ApplyCurrentState puts it in place only for display.
void Selectable::RecomputeState(Ref<UIEventData> record)
{
    if (IsPressedNow())
        currentState = static_cast<int32_t>(SelectableState::Pressed);
    else if (IsHighlightedBy(record))
        currentState = static_cast<int32_t>(SelectableState::Highlighted);
    else
        currentState = static_cast<int32_t>(SelectableState::Normal);
}

void Selectable::RefreshState(Ref<UIEventData> record)
{
    // The handlers have already changed their flags by now; for a control that is not live only
    // the display is left alone.
    if (!IsLive())
        return;
    RecomputeState(record);
    // Changes caused by events fade in, while OnEnable asks for an instant one.
    ApplyCurrentState(false);
}

// Shows Disabled without writing it to currentState, so when the control becomes interactable
// again the state it had is still there and can be shown without a new event.
void Selectable::ApplyCurrentState(bool instant)
{
    int32_t shown = currentState;
    if (IsLive() && !IsInteractable())
        shown = static_cast<int32_t>(SelectableState::Disabled);
    ApplyStateTransition(shown, instant);
}

void Selectable::ApplyStateTransition(int32_t state, bool instant)
{
    // Without a triggers record the trigger names are none and the trigger
    // transition does nothing; the other transitions go on.
    TransitionTriggers* triggers = animationTriggers.Get();
    // These starting values, opaque black, no sprite and an empty trigger name, remain in use only
    // if the state matches none of the cases.
    E::Color colour{0.0F, 0.0F, 0.0F, 1.0F};
    Ref<E::Sprite> sprite;
    Ref<System::String> trigger = Durnex::NewString("");
    switch (static_cast<SelectableState>(state))
    {
    // Normal names no sprite, so with the Sprites transition the image is handed none as its
    // override.
    case SelectableState::Normal:
        colour = colors.normalColor;
        trigger = triggers != nullptr ? triggers->normalTrigger : nullptr;
        break;
    case SelectableState::Highlighted:
        colour = colors.highlightedColor;
        sprite = spriteState.highlightedSprite;
        trigger = triggers != nullptr ? triggers->highlightedTrigger : nullptr;
        break;
    case SelectableState::Pressed:
        colour = colors.pressedColor;
        sprite = spriteState.pressedSprite;
        trigger = triggers != nullptr ? triggers->pressedTrigger : nullptr;
        break;
    case SelectableState::Disabled:
        colour = colors.disabledColor;
        sprite = spriteState.disabledSprite;
        trigger = triggers != nullptr ? triggers->disabledTrigger : nullptr;
        break;
    }
    // An object that is inactive in the hierarchy shows nothing, so its transition is dropped
    // here; OnEnable applies the state again later.
    if (!get_ownerGameObject()->get_activeInHierarchy())
        return;
    switch (static_cast<SelectableTransition>(transition))
    {
    case SelectableTransition::Colors:
    {
        // The multiplier scales alpha along with the colour, and nothing is clamped here: a
        // channel of 0.5 with a multiplier of 3 is passed on as 1.5.
        const float m = colors.tintMultiplier;
        FadeToColor(E::Color{colour.r * m, colour.g * m, colour.b * m, colour.a * m}, instant);
        break;
    }
    // A sprite swap and a trigger take no duration, so the instant flag matters only to the colour
    // fade.
    case SelectableTransition::Sprites: SwapToSprite(sprite); break;
    case SelectableTransition::Triggers: FireTrigger(trigger); break;
    case SelectableTransition::None: break;
    }
}

void Selectable::FadeToColor(E::Color colour, bool instant)
{
    // A control without a graphic is allowed; its state is still tracked, but there is nothing to
    // tint.
    if (IsNone(highlightGraphic))
        return;
    // An instant change is a fade of zero length, so both cases take the same path through the
    // graphic.
    highlightGraphic->FadeColorChannels(colour, instant ? 0.0F : colors.fadeDuration, true, true, true);
}

void Selectable::SwapToSprite(Ref<E::Sprite> sprite)
{
    Ref<Image> image = get_HighlightImage();
    if (IsNone(image))
        return;
    // Only the override is written, so the image's own sprite is still known when the override is
    // taken away.
    image->set_overridingSprite(sprite);
}

// Does nothing unless there is an enabled, active animator with a controller and a name that is
// not empty. InstantClearState relies on this when it passes none for a missing triggers record.
void Selectable::FireTrigger(Ref<System::String> name)
{
    Ref<E::Animator> animator = FindAnimator();
    if (IsNone(animator) || !animator->get_enabled() || !animator->get_isActiveAndEnabled())
        return;
    if (IsNone(animator->get_runtimeAnimatorController()) || IsNoneOrEmpty(name))
        return;
    // All four triggers are reset before the new one is set. An animator trigger stays set until a
    // transition uses it, so one left over from a quick earlier change could otherwise still fire
    // after the new state.
    if (TransitionTriggers* triggers = animationTriggers.Get())
    {
        animator->ResetTrigger(triggers->normalTrigger);
        animator->ResetTrigger(triggers->pressedTrigger);
        animator->ResetTrigger(triggers->highlightedTrigger);
        animator->ResetTrigger(triggers->disabledTrigger);
    }
    animator->SetTrigger(name);
}

// Puts the control back to rest without going through ApplyStateTransition, and so without its
// test for an active object, which matters because OnDisable calls this. currentState is left as
// it is; OnEnable sets it afresh.
void Selectable::InstantClearState()
{
    Ref<System::String> normal = animationTriggers.Get() != nullptr ? animationTriggers->normalTrigger : nullptr;
    // Clearing the flags keeps a press or hover from before the disable from showing up when the
    // control is enabled again, since the matching release or exit may never arrive.
    pointerInside = false;
    pointerDown = false;
    hasSelection = false;
    switch (static_cast<SelectableTransition>(transition))
    {
    // The tint goes to plain white, not to normalColor, so the graphic is left untinted by this
    // control.
    case SelectableTransition::Colors: FadeToColor(E::Color::get_white(), true); break;
    case SelectableTransition::Sprites: SwapToSprite(nullptr); break;
    case SelectableTransition::Triggers: FireTrigger(normal); break;
    case SelectableTransition::None: break;
    }
}

// ---- Navigation --------------------------------------------------------------------

namespace
{
// Bit 1 of the mode stands for horizontal and bit 2 for vertical movement. Explicit is ruled out
// by name, so whatever bits its value has are not read as axes.
bool AllowsHorizontal(NavigationMode mode) { return (static_cast<int32_t>(mode) & 1) != 0 && mode != NavigationMode::Explicit; }
bool AllowsVertical(NavigationMode mode) { return (static_cast<int32_t>(mode) & 2) != 0 && mode != NavigationMode::Explicit; }

// Matrix4x4::TransformPointAffine, inline in the candidate loop.
E::Vector3 ToWorld(const E::Matrix4x4& m, E::Vector3 p)
{
    // The point counts as having w = 1, so the fourth column adds the translation, and the bottom
    // row of the matrix is not needed.
    return E::Vector3{m.e00 * p.x + m.e01 * p.y + m.e02 * p.z + m.e03, m.e10 * p.x + m.e11 * p.y + m.e12 * p.z + m.e13,
                      m.e20 * p.x + m.e21 * p.y + m.e22 * p.z + m.e23};
}
} // namespace

// Explicit mode returns the assigned target as it is, even when it is none, and never falls back
// to a search. In the other modes the left direction is turned by this control's rotation, so a
// rotated control searches along its own left and not the screen's.
Ref<Selectable> Selectable::SelectableToLeft()
{
    if (navigation.mode == NavigationMode::Explicit)
        return navigation.selectOnLeft;
    // A mode that lacks this axis yields none, which NavigateTo takes as no move.
    if (!AllowsHorizontal(navigation.mode))
        return nullptr;
    return FindSelectable(E::Quaternion::op_MultiplyVector(get_transform()->get_rotation(), E::Vector3{-1.0F, 0.0F, 0.0F}));
}

Ref<Selectable> Selectable::SelectableToRight()
{
    if (navigation.mode == NavigationMode::Explicit)
        return navigation.selectOnRight;
    if (!AllowsHorizontal(navigation.mode))
        return nullptr;
    return FindSelectable(E::Quaternion::op_MultiplyVector(get_transform()->get_rotation(), E::Vector3{1.0F, 0.0F, 0.0F}));
}

// The same scheme on the vertical axis. For a control turned by +90 degrees about z, its own up
// direction (0, 1, 0) becomes (-1, 0, 0), so the search runs towards world left.
Ref<Selectable> Selectable::SelectableAbove()
{
    if (navigation.mode == NavigationMode::Explicit)
        return navigation.selectOnUp;
    if (!AllowsVertical(navigation.mode))
        return nullptr;
    return FindSelectable(E::Quaternion::op_MultiplyVector(get_transform()->get_rotation(), E::Vector3{0.0F, 1.0F, 0.0F}));
}

Ref<Selectable> Selectable::SelectableBelow()
{
    if (navigation.mode == NavigationMode::Explicit)
        return navigation.selectOnDown;
    if (!AllowsVertical(navigation.mode))
        return nullptr;
    return FindSelectable(E::Quaternion::op_MultiplyVector(get_transform()->get_rotation(), E::Vector3{0.0F, -1.0F, 0.0F}));
}

// Finds the point where a direction from the rect's middle meets its border, in local space. With
// width 100, height 40, a centre at the origin and direction (0.5, 0.25), scaling gives (1, 0.5)
// and the result is (50, 10, 0).
E::Vector3 Selectable::PointOnRectEdge(Ref<E::RectTransform> rect, E::Vector2 direction)
{
    if (IsNone(rect))
        return E::Vector3::get_zeroVector();
    // Dividing by the larger component makes that one exactly 1 or -1, which puts the point on an
    // edge. A zero direction is left alone, avoiding a division by zero, and gives the centre.
    if (direction.x != 0.0F || direction.y != 0.0F)
        direction = direction / std::max(std::fabs(direction.x), std::fabs(direction.y));
    const E::Rect r = rect->get_rect();
    const E::Vector2 centre{r.x + r.width * 0.5F, r.y + r.height * 0.5F};
    return E::Vector3{centre.x + r.width * direction.x * 0.5F, centre.y + r.height * direction.y * 0.5F, 0.0F};
}

// Picks the enabled control that lies best in a world direction, or none. Each candidate's centre
// is measured from a point on this control's edge and scored by how well it lines up and how near
// it is. The result depends on list membership, so a disabled control is not found.
Ref<Selectable> Selectable::FindSelectable(E::Vector3 worldDirection)
{
    const E::Vector3 d = E::Vector3::UnitDirectionOf(worldDirection);
    // Has to come before m_CachedRectTransform is read below, as this call fills it.
    Ref<E::Transform> own = CachedTransform();
    // The edge point is computed in local space, so the world direction is turned back by the
    // inverse rotation first.
    const E::Vector3 local = E::Quaternion::op_MultiplyVector(E::Quaternion::InverseOf(own->get_rotation()), d);
    // Starting at the edge and not the centre means that distance is counted from the side facing
    // the move, which matters for wide or tall controls.
    const E::Vector3 start = own->TransformPoint(PointOnRectEdge(m_CachedRectTransform, E::Vector2{local.x, local.y}));
    Selectable* best = nullptr;
    // Accepted scores are positive, so the first candidate that lies ahead replaces this value.
    float bestScore = -std::numeric_limits<float>::infinity();
    Ref<SelectableList> all = get_AllSelectables();
    const int32_t count = all->get_Count();
    // Candidates are placed a block at a time and then scored in a loop free
    // of calls, so the scoring's dependency chain does not wait on each read.
    constexpr int32_t kBlock = 64;
    // Only the first placed entries of both arrays are filled in a block. Skipped candidates leave
    // no gap, and the same index joins a candidate to its offset.
    Selectable* blockCandidates[kBlock];
    E::Vector3 blockOffsets[kBlock];
    // The candidates lie apart in memory: what the placing reads of one is
    // asked for a few entries ahead, its own fields first and, once those
    // are near, its transform's script object.
    constexpr int32_t kFieldsAhead = 12;
    constexpr int32_t kTransformAhead = 6;
    for (int32_t first = 0; first < count; first += kBlock)
    {
        // The last block may be short: 130 entries are handled as 64, 64 and 2.
        const int32_t last = std::min(count, first + kBlock);
        int32_t placed = 0;
        for (int32_t i = first; i < last; ++i)
        {
            // Read afresh: an override of IsInteractable may change the list.
            const int32_t size = all->get_Count();
            if (i + kTransformAhead < size)
            {
                // The storage pointer is taken anew in each pass, because a list that grows can
                // move its entries to another array.
                const Ref<Selectable>* entries = all->_items->Data();
                if (i + kFieldsAhead < size)
                    if (const Selectable* ahead = entries[i + kFieldsAhead].Get())
                        ahead->PrefetchNavigationFields();
                // The outer test covers this nearer index and the inner one the farther index, so
                // near the end of the list only the nearer read is made: with 10 entries and i =
                // 3, entry 9 is asked for but entry 15 is not.
                if (const Selectable* ahead = entries[i + kTransformAhead].Get())
                    if (const E::Transform* transform = ahead->m_CachedTransform.Get())
                        __builtin_prefetch(&transform->m_CachedPtr);
            }
            Ref<Selectable> entry = all->get_Item(i);
            Selectable* candidate = entry.Get();
            // This control is in the list too while it is enabled, and it must not be its own
            // neighbour.
            if (candidate == this || IsNone(entry))
                continue;
            // A mode of None takes a control out of navigation in both directions: it starts no
            // search and is not found by one.
            if (!candidate->IsInteractable() || candidate->navigation.mode == NavigationMode::None)
                continue;
            // The kept centre and one read of the transform's cached world
            // matrix place the candidate: no rect read and no walk up the parents.
            const E::Vector3 centre = candidate->CachedLocalCentre();
            // RefreshLocalCentre looks the transform up before it marks the centre valid, so a
            // kept centre comes with a transform reference that has been set.
            E::Transform* place = candidate->m_CachedTransform.Get();
            blockOffsets[placed] = ToWorld(place->get_localToWorldMatrix(), centre) - start;
            blockCandidates[placed] = candidate;
            ++placed;
        }
        for (int32_t k = 0; k < placed; ++k)
        {
            const E::Vector3 v = blockOffsets[k];
            const float dot = E::Vector3::DotProduct(d, v);
            // Drops candidates behind or exactly beside the direction. A candidate right at the
            // start point has a dot of 0 and is dropped too, so the division below never sees a
            // zero length.
            if (dot <= 0.0F)
                continue;
            // Equals the cosine of the angle divided by the distance, found without a square root.
            // For direction (1, 0), an offset of (2, 0) scores 2 / 4 = 0.5 and (4, 0) scores 0.25,
            // while (1, 1) scores 1 / 2 = 0.5: a near diagonal control can match a farther one
            // straight ahead.
            const float score = dot / E::Vector3::LengthSquaredOf(v);
            // The comparison is strict, so on equal scores the control that comes earlier in the
            // list is kept.
            if (score > bestScore)
            {
                best = blockCandidates[k];
                bestScore = score;
            }
        }
    }
    // Becomes a none reference when no candidate lay ahead.
    return Ref<Selectable>(best);
}

void Selectable::NavigateTo(Ref<AxisEventInfo> record, Ref<Selectable> target)
{
    // With no neighbour, or one that is not live, the record stays untouched and the move has no
    // effect. This also covers explicit targets, which are returned without such a test.
    if (IsNone(target) || !target->IsLive())
        return;
    record->set_selection(target->get_ownerGameObject());
}

void Selectable::SelectSelf()
{
    // Without an active router there is no selection to change.
    Ref<UIEventRouter> router = UIEventRouter::get_activeRouter();
    // While the router's selection guard is up, the request is dropped and not queued, so the
    // caller cannot count on being selected afterwards.
    if (IsNone(router) || router->get_selectionGuard())
        return;
    router->SetSelection(get_ownerGameObject());
}

// ---- Receivers ---------------------------------------------------------------------

void Selectable::OnPressDown(Ref<PointerEventInfo> record)
{
    // Presses of other buttons are ignored, here and in OnPressUp, so they cannot set or clear
    // pointerDown.
    if (record->pointerButton != PointerButton::Left)
        return;
    // Selecting is tied to being interactable and taking part in navigation. With a navigation
    // mode of None, a click still presses the control but does not move the selection to it.
    if (IsInteractable() && navigation.mode != NavigationMode::None)
    {
        // Without an active router the press still shows, but selects nothing.
        Ref<UIEventRouter> router = UIEventRouter::get_activeRouter();
        if (!IsNone(router))
            router->SetSelection(get_ownerGameObject(), Ref<UIEventData>(record.Get()));
    }
    // Set even when the control is not interactable; ApplyCurrentState then shows Disabled over
    // the pressed state. The flag has to be set before RefreshState, which reads it.
    pointerDown = true;
    RefreshState(Ref<UIEventData>(record.Get()));
}

void Selectable::OnPressUp(Ref<PointerEventInfo> record)
{
    if (record->pointerButton != PointerButton::Left)
        return;
    // pointerInside is left alone, so after a release over the control RefreshState can still find
    // it highlighted, while a release elsewhere leaves it highlighted only if it is selected.
    pointerDown = false;
    RefreshState(Ref<UIEventData>(record.Get()));
}

void Selectable::OnHoverEnter(Ref<PointerEventInfo> record)
{
    // If the press is still held when the pointer comes back, both flags are true again and the
    // pressed state returns.
    pointerInside = true;
    RefreshState(Ref<UIEventData>(record.Get()));
}

void Selectable::OnHoverExit(Ref<PointerEventInfo> record)
{
    // The press itself is not ended here: pointerDown stays set until OnPressUp arrives.
    pointerInside = false;
    RefreshState(Ref<UIEventData>(record.Get()));
}

void Selectable::OnGainSelection(Ref<UIEventData> record)
{
    // Selection is kept apart from hover, so a control reached by navigation is highlighted with
    // no pointer near it.
    hasSelection = true;
    RefreshState(record);
}

void Selectable::OnLoseSelection(Ref<UIEventData> record)
{
    hasSelection = false;
    // The control may stay highlighted after this, for example when the pointer is still over it.
    RefreshState(record);
}

void Selectable::OnNavigate(Ref<AxisEventInfo> record)
{
    // The neighbour methods are virtual, so a derived control such as the scrollbar can change
    // what lies on a side without replacing this method. Other direction values leave the record
    // as it is.
    switch (record->navDirection)
    {
    case NavDirection::Left: NavigateTo(record, SelectableToLeft()); break;
    case NavDirection::Up: NavigateTo(record, SelectableAbove()); break;
    case NavDirection::Right: NavigateTo(record, SelectableToRight()); break;
    case NavDirection::Down: NavigateTo(record, SelectableBelow()); break;
    default: break;
    }
}

// ---- Engine messages -------------------------------------------------------------------

void Selectable::Awake()
{
    // Only fills a gap: a graphic that was already assigned, perhaps on another object, is kept.
    if (IsNone(highlightGraphic))
        highlightGraphic = GetComponent<UIGraphic>();
}

void Selectable::OnEnable()
{
    // The rect may have changed while no message reached this component.
    m_CachedLocalCentreValid = false;
    // Makes the control visible to FindSelectable. Each add is matched by the removal in
    // OnDisable, so an override of either method should still call this class's version.
    get_AllSelectables()->Add(Ref<Selectable>(this));
    // hasSelection may have been set before this message, so it is respected. Hover and press play
    // no part in the starting state.
    currentState = static_cast<int32_t>(hasSelection ? SelectableState::Highlighted : SelectableState::Normal);
    // Applied at once, so that a control that has just appeared does not fade in from an old look.
    ApplyCurrentState(true);
}

void Selectable::OnDisable()
{
    // Leaves the list first, so that a search no longer offers this control while it is being
    // cleared.
    get_AllSelectables()->Remove(Ref<Selectable>(this));
    InstantClearState();
}

// Walks from this object up through its parents and works out whether the canvas groups allow
// interaction. One blocking group is enough, unless a nearer group ignores its parents: if a group
// here is interactable and ignores parents, a blocking group on the parent is never reached and
// the result stays true.
void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    Ref<E::Transform> t = get_transform();
    while (!IsNone(t))
    {
        // One list per control serves every level and every call, which avoids a new allocation
        // each time.
        t->GetComponents<E::CanvasGroup>(m_CanvasGroupCache);
        bool stop = false;
        const int32_t count = m_CanvasGroupCache->get_Count();
        // The loop does not leave early on stop, so every group on the same object is read and a
        // blocking one counts even after one that ignores its parents.
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<E::CanvasGroup> group = m_CanvasGroupCache->get_Item(i);
            if (!group->get_interactable())
            {
                allow = false;
                stop = true;
            }
            if (group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
        // The walk ends at the root, whose parent is none.
        t = t->get_parentTransform();
    }
    // Reports only a real flip, as this message may arrive for group changes that make no
    // difference here.
    if (allow != groupsAllowInteraction)
    {
        groupsAllowInteraction = allow;
        OnPropertyChanged();
    }
}

// ---- Registration ----------------------------------------------------------------------

Durnex::Class* RegisterSelectableClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    Durnex::Image* engine = FindOpenImage("OrvelEngine.dll");
    // Looked up by name as a class, as Attr takes either a class handle or, in its template form,
    // a typed attribute with arguments.
    Class* serializeField = FindClass(engine, "OrvelEngine", "SerializeField");
    // Attaches an earlier field name, so that data saved under that name still loads into the
    // field.
    const auto formerly = [](const char* name) { return Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString(name)); };
    // Marks working state, such as flags and caches, that must not be saved with a scene: it is
    // rebuilt or reset while running.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    // Used for the methods that script subclasses may override; those registered without it are
    // not marked virtual here.
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};

    // The names given here are what scripts see, and each is bound to the native enumerator's
    // value.
    ClassBuilder<NavigationMode>(image, kScriptUINamespace, "NavigationMode")
        .Value("None", NavigationMode::None)
        .Value("Horizontal", NavigationMode::Horizontal)
        .Value("Vertical", NavigationMode::Vertical)
        .Value("Automatic", NavigationMode::Automatic)
        .Value("Explicit", NavigationMode::Explicit)
        .Build();
    ClassBuilder<SelectableState>(image, kScriptUINamespace, "SelectableState")
        .Value("Normal", SelectableState::Normal)
        .Value("Highlighted", SelectableState::Highlighted)
        .Value("Pressed", SelectableState::Pressed)
        .Value("Disabled", SelectableState::Disabled)
        .Build();
    ClassBuilder<SelectableTransition>(image, kScriptUINamespace, "SelectableTransition")
        .Value("None", SelectableTransition::None)
        .Value("Colors", SelectableTransition::Colors)
        .Value("Sprites", SelectableTransition::Sprites)
        .Value("Triggers", SelectableTransition::Triggers)
        .Build();

    // The selectable's class begins first: the navigation record refers to it.
    ClassBuilder<Selectable> selectable(image, kScriptUINamespace, "Selectable");
    // The parent must be a component class, passed in by the caller, which therefore has to be
    // registered before this function runs.
    selectable.Parent(componentBase).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Selectable")));

    // A serializable record whose public fields are stored inside the control that holds it. Its
    // target fields refer to Selectable, the class begun just above.
    ClassBuilder<NavigationSettings>(image, kScriptUINamespace, "NavigationSettings")
        .Serializable()
        .Field("mode", &NavigationSettings::mode, {.flags = kFieldPublic, .attributes = {formerly("mode")}})
        .Field("selectOnUp", &NavigationSettings::selectOnUp, {.flags = kFieldPublic, .attributes = {formerly("selectOnUp")}})
        .Field("selectOnDown", &NavigationSettings::selectOnDown, {.flags = kFieldPublic, .attributes = {formerly("selectOnDown")}})
        .Field("selectOnLeft", &NavigationSettings::selectOnLeft, {.flags = kFieldPublic, .attributes = {formerly("selectOnLeft")}})
        .Field("selectOnRight", &NavigationSettings::selectOnRight,
               {.flags = kFieldPublic, .attributes = {formerly("selectOnRight")}})
        .Method<&NavigationSettings::get_mode>("get_mode")
        .Method<&NavigationSettings::set_mode>("set_mode")
        .Method<&NavigationSettings::get_selectOnUp>("get_selectOnUp")
        .Method<&NavigationSettings::set_selectOnUp>("set_selectOnUp")
        .Method<&NavigationSettings::get_selectOnDown>("get_selectOnDown")
        .Method<&NavigationSettings::set_selectOnDown>("set_selectOnDown")
        .Method<&NavigationSettings::get_selectOnLeft>("get_selectOnLeft")
        .Method<&NavigationSettings::set_selectOnLeft>("set_selectOnLeft")
        .Method<&NavigationSettings::get_selectOnRight>("get_selectOnRight")
        .Method<&NavigationSettings::set_selectOnRight>("set_selectOnRight")
        .Method<&NavigationSettings::get_Default>("get_Default")
        .Build();
    // highlightedColor carries two earlier names, so data saved under either one is still read
    // into it. get_DefaultColors gives scripts the same starting colours that Selectable's
    // constructor uses.
    ClassBuilder<TransitionColors>(image, kScriptUINamespace, "TransitionColors")
        .Serializable()
        .Field("normalColor", &TransitionColors::normalColor, {.flags = kFieldPublic, .attributes = {formerly("normalColor")}})
        .Field("highlightedColor", &TransitionColors::highlightedColor,
               {.flags = kFieldPublic, .attributes = {formerly("m_SelectedColor"), formerly("highlightedColor")}})
        .Field("pressedColor", &TransitionColors::pressedColor, {.flags = kFieldPublic, .attributes = {formerly("pressedColor")}})
        .Field("disabledColor", &TransitionColors::disabledColor,
               {.flags = kFieldPublic, .attributes = {formerly("disabledColor")}})
        .Field("tintMultiplier", &TransitionColors::tintMultiplier, {.flags = kFieldPublic})
        .Field("fadeDuration", &TransitionColors::fadeDuration, {.flags = kFieldPublic, .attributes = {formerly("fadeDuration")}})
        .Method<&TransitionColors::get_normalColor>("get_normalColor")
        .Method<&TransitionColors::set_normalColor>("set_normalColor")
        .Method<&TransitionColors::get_highlightedColor>("get_highlightedColor")
        .Method<&TransitionColors::set_highlightedColor>("set_highlightedColor")
        .Method<&TransitionColors::get_pressedColor>("get_pressedColor")
        .Method<&TransitionColors::set_pressedColor>("set_pressedColor")
        .Method<&TransitionColors::get_disabledColor>("get_disabledColor")
        .Method<&TransitionColors::set_disabledColor>("set_disabledColor")
        .Method<&TransitionColors::get_tintMultiplier>("get_tintMultiplier")
        .Method<&TransitionColors::set_tintMultiplier>("set_tintMultiplier")
        .Method<&TransitionColors::get_fadeDuration>("get_fadeDuration")
        .Method<&TransitionColors::set_fadeDuration>("set_fadeDuration")
        .Method<&TransitionColors::get_DefaultColors>("get_DefaultColors")
        .Build();
    // There is no sprite for the normal state, in line with ApplyStateTransition, which passes
    // none for it.
    ClassBuilder<TransitionSprites>(image, kScriptUINamespace, "TransitionSprites")
        .Serializable()
        .Field("highlightedSprite", &TransitionSprites::highlightedSprite,
               {.flags = kFieldPublic, .attributes = {formerly("m_SelectedSprite")}})
        .Field("pressedSprite", &TransitionSprites::pressedSprite, {.flags = kFieldPublic})
        .Field("disabledSprite", &TransitionSprites::disabledSprite, {.flags = kFieldPublic})
        .Method<&TransitionSprites::get_highlightedSprite>("get_highlightedSprite")
        .Method<&TransitionSprites::set_highlightedSprite>("set_highlightedSprite")
        .Method<&TransitionSprites::get_pressedSprite>("get_pressedSprite")
        .Method<&TransitionSprites::set_pressedSprite>("set_pressedSprite")
        .Method<&TransitionSprites::get_disabledSprite>("get_disabledSprite")
        .Method<&TransitionSprites::set_disabledSprite>("set_disabledSprite")
        .Build();
    // Unlike the three records above, this one registers a constructor: it is created with New as
    // an object of its own, and the constructor supplies the default trigger names.
    ClassBuilder<TransitionTriggers>(image, kScriptUINamespace, "TransitionTriggers")
        .Serializable()
        .Field("normalTrigger", &TransitionTriggers::normalTrigger, {.flags = kFieldPublic, .attributes = {formerly("normalTrigger")}})
        .Field("highlightedTrigger", &TransitionTriggers::highlightedTrigger,
               {.flags = kFieldPublic, .attributes = {formerly("m_SelectedTrigger"), formerly("highlightedTrigger")}})
        .Field("pressedTrigger", &TransitionTriggers::pressedTrigger,
               {.flags = kFieldPublic, .attributes = {formerly("pressedTrigger")}})
        .Field("disabledTrigger", &TransitionTriggers::disabledTrigger,
               {.flags = kFieldPublic, .attributes = {formerly("disabledTrigger")}})
        .Constructor<&TransitionTriggers::ctor>()
        .Method<&TransitionTriggers::get_normalTrigger>("get_normalTrigger")
        .Method<&TransitionTriggers::set_normalTrigger>("set_normalTrigger")
        .Method<&TransitionTriggers::get_highlightedTrigger>("get_highlightedTrigger")
        .Method<&TransitionTriggers::set_highlightedTrigger>("set_highlightedTrigger")
        .Method<&TransitionTriggers::get_pressedTrigger>("get_pressedTrigger")
        .Method<&TransitionTriggers::set_pressedTrigger>("set_pressedTrigger")
        .Method<&TransitionTriggers::get_disabledTrigger>("get_disabledTrigger")
        .Method<&TransitionTriggers::set_disabledTrigger>("set_disabledTrigger")
        .Build();

    // Declares one receiver interface for each event kind handled above, so that the dispatcher
    // can find this class for it. The list must agree with the registered handler methods, and has
    // to be added before Build completes the class.
    for (UIHandlerKind kind : {UIHandlerKind::HoverEnter, UIHandlerKind::HoverExit, UIHandlerKind::PressDown, UIHandlerKind::PressUp,
                               UIHandlerKind::GainSelection, UIHandlerKind::LoseSelection, UIHandlerKind::Navigate})
        selectable.Implements(UIEventDispatch::ReceiverClass(kind));
    // Completes the class begun earlier and returns it, for use as the parent of derived controls.
    // Settings are private but marked for serialization, while flags and caches use kRunTime.
    // IsPressedNow has two overloads, so each needs a cast to tell the compiler which member
    // pointer is meant. A new field or method on Selectable is visible to scripts only once it is
    // added to this chain.
    return selectable
        .Field("navigation", &Selectable::navigation,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("navigation")}})
        .Field("transition", &Selectable::transition,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("transition")}})
        .Field("colors", &Selectable::colors, {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("colors")}})
        .Field("spriteState", &Selectable::spriteState,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("spriteState")}})
        .Field("animationTriggers", &Selectable::animationTriggers,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("animationTriggers")}})
        .Field("interactable", &Selectable::interactable,
               {.flags = kFieldPrivate,
                .attributes = {Attr(serializeField), Attr<E::TooltipAttribute>(NewString("Can the Selectable be interacted with?"))}})
        .Field("highlightGraphic", &Selectable::highlightGraphic,
               {.flags = kFieldPrivate,
                .attributes = {Attr(serializeField), formerly("m_HighlightGraphic"), formerly("highlightGraphic")}})
        .Field("groupsAllowInteraction", &Selectable::groupsAllowInteraction, {.flags = kRunTime})
        .Field("currentState", &Selectable::currentState, {.flags = kRunTime})
        .Field("m_CanvasGroupCache", &Selectable::m_CanvasGroupCache, {.flags = kRunTime})
        .Field("pointerInside", &Selectable::pointerInside, {.flags = kRunTime})
        .Field("pointerDown", &Selectable::pointerDown, {.flags = kRunTime})
        .Field("hasSelection", &Selectable::hasSelection, {.flags = kRunTime})
        .Field("m_CachedTransform", &Selectable::m_CachedTransform, {.flags = kRunTime})
        .Field("m_CachedRectTransform", &Selectable::m_CachedRectTransform, {.flags = kRunTime})
        .Field("m_CachedLocalCentre", &Selectable::m_CachedLocalCentre, {.flags = kRunTime})
        .Field("m_CachedLocalCentreValid", &Selectable::m_CachedLocalCentreValid, {.flags = kRunTime})
        .StaticField("s_AllSelectables", &Selectable::s_AllSelectables, {.flags = kFieldPrivate})
        .Constructor<&Selectable::ctor>()
        .Method<&Selectable::get_AllSelectables>("get_AllSelectables")
        .Method<&Selectable::get_navigation>("get_navigation")
        .Method<&Selectable::set_navigation>("set_navigation")
        .Method<&Selectable::get_transition>("get_transition")
        .Method<&Selectable::set_transition>("set_transition")
        .Method<&Selectable::get_colors>("get_colors")
        .Method<&Selectable::set_colors>("set_colors")
        .Method<&Selectable::get_spriteState>("get_spriteState")
        .Method<&Selectable::set_spriteState>("set_spriteState")
        .Method<&Selectable::get_animationTriggers>("get_animationTriggers")
        .Method<&Selectable::set_animationTriggers>("set_animationTriggers")
        .Method<&Selectable::get_highlightGraphic>("get_highlightGraphic")
        .Method<&Selectable::set_highlightGraphic>("set_highlightGraphic")
        .Method<&Selectable::get_interactable>("get_interactable")
        .Method<&Selectable::set_interactable>("set_interactable")
        .Method<&Selectable::get_pointerInside>("get_pointerInside")
        .Method<&Selectable::set_pointerInside>("set_pointerInside")
        .Method<&Selectable::get_pointerDown>("get_pointerDown")
        .Method<&Selectable::set_pointerDown>("set_pointerDown")
        .Method<&Selectable::get_hasSelection>("get_hasSelection")
        .Method<&Selectable::set_hasSelection>("set_hasSelection")
        .Method<&Selectable::get_HighlightImage>("get_HighlightImage")
        .Method<&Selectable::set_HighlightImage>("set_HighlightImage")
        .Method<&Selectable::FindAnimator>("FindAnimator")
        .Method<&Selectable::IsInteractable>("IsInteractable", overridable)
        .Method<&Selectable::InstantClearState>("InstantClearState", overridable)
        .Method<&Selectable::ApplyStateTransition>("ApplyStateTransition", overridable)
        .Method<&Selectable::SelectableToLeft>("SelectableToLeft", overridable)
        .Method<&Selectable::SelectableToRight>("SelectableToRight", overridable)
        .Method<&Selectable::SelectableAbove>("SelectableAbove", overridable)
        .Method<&Selectable::SelectableBelow>("SelectableBelow", overridable)
        .Method<&Selectable::SelectSelf>("SelectSelf", overridable)
        .Method<static_cast<bool (Selectable::*)()>(&Selectable::IsPressedNow)>("IsPressedNow")
        .Method<static_cast<bool (Selectable::*)(Ref<UIEventData>)>(&Selectable::IsPressedNow)>("IsPressedNow")
        .Method<&Selectable::IsHighlightedBy>("IsHighlightedBy")
        .Method<&Selectable::RefreshState>("RefreshState")
        .Method<&Selectable::ApplyCurrentState>("ApplyCurrentState")
        .Method<&Selectable::FindSelectable>("FindSelectable")
        .Method<&Selectable::NavigateTo>("NavigateTo")
        .Method<&Selectable::OnHoverEnter>("OnHoverEnter", overridable)
        .Method<&Selectable::OnHoverExit>("OnHoverExit", overridable)
        .Method<&Selectable::OnPressDown>("OnPressDown", overridable)
        .Method<&Selectable::OnPressUp>("OnPressUp", overridable)
        .Method<&Selectable::OnGainSelection>("OnGainSelection", overridable)
        .Method<&Selectable::OnLoseSelection>("OnLoseSelection", overridable)
        .Method<&Selectable::OnNavigate>("OnNavigate", overridable)
        .Build();
}
} // namespace ScriptUI
