#pragma once
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptUI/Events/UIEventDispatch.h"
#include "ScriptUI/Events/UIEventRouter.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/UIGraphic.h"

// OrvelEngine.UI.Selectable ("UI/Selectable"): the base of every interactive
// control. It decides the control's look (normal, highlighted, pressed,
// disabled) from hover, press and selection events, its interactable flag
// and the canvas groups above it, shows it as a colour fade of a graphic, a
// sprite swap on an image or animator triggers, and finds the neighbour a
// keyboard or gamepad move goes to. Beside it the records it keeps: how
// moves leave the control, the colours, sprites and trigger names of the
// states.
namespace ScriptUI
{
class Selectable;

enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

// How move events leave a control (a value: copies share nothing).
struct NavigationSettings
{
    NavigationMode mode;
    Ref<Selectable> selectOnUp;
    Ref<Selectable> selectOnDown;
    Ref<Selectable> selectOnLeft;
    Ref<Selectable> selectOnRight;

    NavigationMode get_mode() const { return mode; }
    void set_mode(NavigationMode value) { mode = value; }
    Ref<Selectable> get_selectOnUp() const { return selectOnUp; }
    void set_selectOnUp(Ref<Selectable> value) { selectOnUp = value; }
    Ref<Selectable> get_selectOnDown() const { return selectOnDown; }
    void set_selectOnDown(Ref<Selectable> value) { selectOnDown = value; }
    Ref<Selectable> get_selectOnLeft() const { return selectOnLeft; }
    void set_selectOnLeft(Ref<Selectable> value) { selectOnLeft = value; }
    Ref<Selectable> get_selectOnRight() const { return selectOnRight; }
    void set_selectOnRight(Ref<Selectable> value) { selectOnRight = value; }
    // Automatic, no targets.
    static NavigationSettings get_Default();
    bool operator==(const NavigationSettings& other) const;
};

// The tints of the colour transition (a value).
struct TransitionColors
{
    E::Color normalColor;
    E::Color highlightedColor;
    E::Color pressedColor;
    E::Color disabledColor;
    float tintMultiplier;
    float fadeDuration;

    E::Color get_normalColor() const { return normalColor; }
    void set_normalColor(E::Color value) { normalColor = value; }
    E::Color get_highlightedColor() const { return highlightedColor; }
    void set_highlightedColor(E::Color value) { highlightedColor = value; }
    E::Color get_pressedColor() const { return pressedColor; }
    void set_pressedColor(E::Color value) { pressedColor = value; }
    E::Color get_disabledColor() const { return disabledColor; }
    void set_disabledColor(E::Color value) { disabledColor = value; }
    float get_tintMultiplier() const { return tintMultiplier; }
    void set_tintMultiplier(float value) { tintMultiplier = value; }
    float get_fadeDuration() const { return fadeDuration; }
    void set_fadeDuration(float value) { fadeDuration = value; }
    // Byte colours over 255: normal 255, highlighted 245, pressed 200,
    // disabled 200 with alpha 128; multiplier 1, fade 0.1 s.
    static TransitionColors get_DefaultColors();
};

// The sprites of the sprite transition (a value).
struct TransitionSprites
{
    Ref<E::Sprite> highlightedSprite;
    Ref<E::Sprite> pressedSprite;
    Ref<E::Sprite> disabledSprite;

    Ref<E::Sprite> get_highlightedSprite() const { return highlightedSprite; }
    void set_highlightedSprite(Ref<E::Sprite> value) { highlightedSprite = value; }
    Ref<E::Sprite> get_pressedSprite() const { return pressedSprite; }
    void set_pressedSprite(Ref<E::Sprite> value) { pressedSprite = value; }
    Ref<E::Sprite> get_disabledSprite() const { return disabledSprite; }
    void set_disabledSprite(Ref<E::Sprite> value) { disabledSprite = value; }
    bool operator==(const TransitionSprites& other) const;
};

// The animator trigger names of the trigger transition.
class TransitionTriggers : public System::Object
{
public:
    Ref<System::String> normalTrigger;
    Ref<System::String> highlightedTrigger;
    Ref<System::String> pressedTrigger;
    Ref<System::String> disabledTrigger;

    // "Normal", "Highlighted", "Pressed", "Disabled".
    void ctor();
    Ref<System::String> get_normalTrigger() { return normalTrigger; }
    void set_normalTrigger(Ref<System::String> value) { normalTrigger = value; }
    Ref<System::String> get_highlightedTrigger() { return highlightedTrigger; }
    void set_highlightedTrigger(Ref<System::String> value) { highlightedTrigger = value; }
    Ref<System::String> get_pressedTrigger() { return pressedTrigger; }
    void set_pressedTrigger(Ref<System::String> value) { pressedTrigger = value; }
    Ref<System::String> get_disabledTrigger() { return disabledTrigger; }
    void set_disabledTrigger(Ref<System::String> value) { disabledTrigger = value; }
};

enum class SelectableState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

enum class SelectableTransition : int32_t
{
    None = 0,
    Colors = 1,
    Sprites = 2,
    Triggers = 3,
};

using SelectableList = System::Collections::Generic::List<Ref<Selectable>>;
using CanvasGroupList = System::Collections::Generic::List<Ref<E::CanvasGroup>>;

class Selectable : public UIComponentBase,
                   public IHoverEnterReceiver,
                   public IHoverExitReceiver,
                   public IPressDownReceiver,
                   public IPressUpReceiver,
                   public IGainSelectionReceiver,
                   public ILoseSelectionReceiver,
                   public INavigateReceiver
{
public:
    NavigationSettings navigation;
    int32_t transition;
    TransitionColors colors;
    TransitionSprites spriteState;
    Ref<TransitionTriggers> animationTriggers;
    bool interactable;
    Ref<UIGraphic> highlightGraphic;
    bool groupsAllowInteraction;
    int32_t currentState;
    Ref<CanvasGroupList> m_CanvasGroupCache;
    bool pointerInside;
    bool pointerDown;
    bool hasSelection;
    Ref<E::Transform> m_CachedTransform;
    Ref<E::RectTransform> m_CachedRectTransform; // none when the transform is a plain one
    // The centre of the rect in the transform's own space, kept for the
    // navigation scoring: valid until the rect reports a change of its
    // dimensions, the parent changes, the transform is replaced or the
    // selectable is enabled again.
    E::Vector3 m_CachedLocalCentre;
    bool m_CachedLocalCentreValid;

    void ctor();

    static Ref<SelectableList> get_AllSelectables();

    NavigationSettings get_navigation() { return navigation; }
    void set_navigation(NavigationSettings value);
    int32_t get_transition() { return transition; }
    void set_transition(int32_t value);
    TransitionColors get_colors() { return colors; }
    void set_colors(TransitionColors value);
    TransitionSprites get_spriteState() { return spriteState; }
    void set_spriteState(TransitionSprites value);
    Ref<TransitionTriggers> get_animationTriggers() { return animationTriggers; }
    void set_animationTriggers(Ref<TransitionTriggers> value);
    Ref<UIGraphic> get_highlightGraphic() { return highlightGraphic; }
    void set_highlightGraphic(Ref<UIGraphic> value);
    bool get_interactable() { return interactable; }
    void set_interactable(bool value);
    bool get_pointerInside() { return pointerInside; }
    void set_pointerInside(bool value) { pointerInside = value; }
    bool get_pointerDown() { return pointerDown; }
    void set_pointerDown(bool value) { pointerDown = value; }
    bool get_hasSelection() { return hasSelection; }
    void set_hasSelection(bool value) { hasSelection = value; }
    int32_t get_currentState() { return currentState; }
    Ref<Image> get_HighlightImage();
    void set_HighlightImage(Ref<Image> value) { highlightGraphic = Ref<UIGraphic>(value.Get()); }
    // The object's transform, looked up again once the cached one is gone
    // (an added rect transform replaces the plain one).
    Ref<E::Transform> CachedTransform();
    // The rect's centre in the transform's own space (zero for a plain
    // transform), read again only once the kept one went stale.
    E::Vector3 CachedLocalCentre()
    {
        if (m_CachedLocalCentreValid && m_CachedTransform.Get() != nullptr && !IsNone(m_CachedTransform)) [[likely]]
            return m_CachedLocalCentre;
        return RefreshLocalCentre();
    }
    E::Vector3 RefreshLocalCentre();
    // A hint for the navigation search over many candidates: asks the cache
    // ahead for the fields it reads of this one. Changes nothing.
    void PrefetchNavigationFields() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&navigation.mode);
        __builtin_prefetch(&interactable);
        __builtin_prefetch(&groupsAllowInteraction);
        __builtin_prefetch(&m_CachedLocalCentreValid);
    }
    // The animator of the object, or none.
    Ref<E::Animator> FindAnimator();

    virtual bool IsInteractable() { return groupsAllowInteraction && interactable; }
    virtual void InstantClearState();
    virtual void ApplyStateTransition(int32_t state, bool instant);
    virtual Ref<Selectable> SelectableToLeft();
    virtual Ref<Selectable> SelectableToRight();
    virtual Ref<Selectable> SelectableAbove();
    virtual Ref<Selectable> SelectableBelow();
    virtual void SelectSelf();

    void OnPropertyChanged() { ApplyCurrentState(false); }
    bool IsPressedNow();
    // Kept for old callers (kIsPressedDeprecation): the record is not needed.
    bool IsPressedNow(Ref<UIEventData>) { return IsPressedNow(); }
    bool IsHighlightedBy(Ref<UIEventData> record);
    void RecomputeState(Ref<UIEventData> record);
    void RefreshState(Ref<UIEventData> record);
    void ApplyCurrentState(bool instant);
    void FadeToColor(E::Color colour, bool instant);
    void SwapToSprite(Ref<E::Sprite> sprite);
    void FireTrigger(Ref<System::String> name);
    Ref<Selectable> FindSelectable(E::Vector3 worldDirection);
    static E::Vector3 PointOnRectEdge(Ref<E::RectTransform> rect, E::Vector2 direction);
    static void NavigateTo(Ref<AxisEventInfo> record, Ref<Selectable> target);

    void OnHoverEnter(Ref<PointerEventInfo> record) override;
    void OnHoverExit(Ref<PointerEventInfo> record) override;
    void OnPressDown(Ref<PointerEventInfo> record) override;
    void OnPressUp(Ref<PointerEventInfo> record) override;
    void OnGainSelection(Ref<UIEventData> record) override;
    void OnLoseSelection(Ref<UIEventData> record) override;
    void OnNavigate(Ref<AxisEventInfo> record) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override;
    void OnDidApplyAnimationProperties() override
    {
        m_CachedLocalCentreValid = false;
        OnPropertyChanged();
    }
    void OnRectTransformDimensionsChange() override { m_CachedLocalCentreValid = false; }
    void OnTransformParentChanged() override { m_CachedLocalCentreValid = false; }

    static Ref<SelectableList> s_AllSelectables;
    static const char* const kIsPressedDeprecation;
};

// The navigation and transition records, then the selectable.
Durnex::Class* RegisterSelectableClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
