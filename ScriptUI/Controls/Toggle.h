#pragma once
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/Selectable.h"

// OrvelEngine.UI.Toggle ("UI/Toggle"): a selectable with an on/off state,
// shown by fading a check graphic in and out, flipped by a left click or a
// submit and reported through a bool event. OrvelEngine.UI.ToggleGroup
// ("UI/Toggle Group") keeps at most one of its member toggles on and, unless
// it allows switching off, at least one.
namespace ScriptUI
{
class Toggle;
class ToggleGroup;

enum class ToggleEffect : int32_t
{
    None = 0,
    Fade = 1,
};

class ToggleValueEvent : public E::ScriptEventOf<bool>
{
public:
    void ctor() { ScriptEventOf::ctor(); }
};

using ToggleList = System::Collections::Generic::List<Ref<Toggle>>;

class ToggleGroup : public UIComponentBase
{
public:
    bool allowSwitchOff;
    Ref<ToggleList> m_Toggles;

    void ctor();
    bool get_allowSwitchOff() { return allowSwitchOff; }
    void set_allowSwitchOff(bool value) { allowSwitchOff = value; }
    void RegisterToggle(Ref<Toggle> toggle);
    void UnregisterToggle(Ref<Toggle> toggle);
    // Turns every other member off; a toggle that is no member is an
    // argument error and changes nothing.
    void NotifyToggleOn(Ref<Toggle> toggle);
    bool AnyToggleOn();
    // The members that are on, in member order, found as the sequence is read.
    Ref<System::Object> ActiveToggles();
    void SetAllTogglesOff();
    void ValidateMember(Ref<Toggle> toggle);
};

class Toggle : public Selectable, public IPressClickReceiver, public ISubmitActionReceiver, public IRebuildableElement
{
public:
    int32_t effect;
    Ref<UIGraphic> checkGraphic;
    Ref<ToggleGroup> group;
    Ref<ToggleValueEvent> valueChanged;
    bool isOn;

    void ctor();
    Ref<ToggleGroup> get_group() { return group; }
    void set_group(Ref<ToggleGroup> value);
    bool get_isOn() { return isOn; }
    void set_isOn(bool value) { SetOn(value, true); }
    Ref<ToggleValueEvent> get_valueChanged() { return valueChanged; }
    void set_valueChanged(Ref<ToggleValueEvent> value) { valueChanged = value; }

    void SetOn(bool value, bool notify);
    void JoinGroup(Ref<ToggleGroup> newGroup, bool setMember);
    void PlayEffect(bool instant);
    void Flip();

    void OnPressClick(Ref<PointerEventInfo> record) override;
    void OnSubmitAction(Ref<UIEventData>) override { Flip(); }
    void OnEnable() override;
    void OnDisable() override;
    void Start() override { PlayEffect(true); }

    void RebuildAt(RebuildStage) override {}
    Ref<E::Transform> ElementTransform() override { return get_transform(); }
    bool IsElementDestroyed() override { return IsGone(); }
};

void RegisterToggleClasses(Durnex::Image* image, Durnex::Class* selectable);
} // namespace ScriptUI
