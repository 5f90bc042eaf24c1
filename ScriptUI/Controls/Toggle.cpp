/*
 * Runs the on/off logic of toggles and the rule that ties the members of a group together, then
 * registers both classes with the script runtime. State changes go through Toggle::SetOn, which
 * stores the new state, lets the group switch the other members off, plays the fade and raises the
 * event, in that order. The group calls back into SetOn on each other member, so the two classes
 * recurse into each other and rely on the early return and on the state being stored first.
 * Enabling, disabling and changing group go through JoinGroup, which keeps the group's member list
 * up to date.
 */
#include "ScriptUI/Controls/Toggle.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace
{
// Gives the text "null" for a null object, so that ValidateMember can still build its message when
// it is handed no toggle.
std::string Describe(const Ref<System::Object>& object)
{
    return object.Get() != nullptr ? Durnex::StringToUtf8(object->ToString()) : std::string("null");
}

// Reads the live list one step at a time and takes no snapshot: the count and each isOn are looked
// up when the reader asks for the next item. Removing an earlier member in the middle of a read
// shifts the rest down, so the next one is skipped.
Durnex::Enumerator TogglesThatAreOn(Ref<ToggleList> toggles)
{
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
    {
        Ref<Toggle> toggle = toggles->get_Item(i);
        if (toggle->isOn)
            co_yield toggle;
    }
}
} // namespace

// ---- ToggleGroup ---------------------------------------------------------------

void ToggleGroup::ctor()
{
    m_Toggles = Durnex::New<ToggleList>();
    UIComponentBase::ctor();
}

void ToggleGroup::RegisterToggle(Ref<Toggle> toggle)
{
    // Keeps each toggle in the list once, since JoinGroup may register a toggle again without
    // knowing whether it is there.
    if (!m_Toggles->Contains(toggle))
        m_Toggles->Add(toggle);
}

void ToggleGroup::UnregisterToggle(Ref<Toggle> toggle)
{
    if (m_Toggles->Contains(toggle))
        m_Toggles->Remove(toggle);
}

void ToggleGroup::ValidateMember(Ref<Toggle> toggle)
{
    if (IsNone(toggle) || !m_Toggles->Contains(toggle))
        Durnex::ThrowArgumentException("Toggle %s is not part of ToggleGroup %s", Describe(Ref<System::Object>(toggle.Get())).c_str(),
                                       Describe(Ref<System::Object>(this)).c_str());
}

void ToggleGroup::NotifyToggleOn(Ref<Toggle> toggle)
{
    // Comes before the loop so that a toggle from outside throws while all members still have
    // their state.
    ValidateMember(toggle);
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        Ref<Toggle> other = m_Toggles->get_Item(i);
        // Identity is compared, and the toggle itself is passed over, or it would be switched off
        // with the rest. Members that are already off return at once from SetOn and raise no
        // event.
        if (other.Get() != toggle.Get())
            other->SetOn(false, true);
    }
}

bool ToggleGroup::AnyToggleOn()
{
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        Ref<Toggle> toggle = m_Toggles->get_Item(i);
        if (toggle->isOn)
            return !IsNone(toggle) && toggle->IsLive();
    }
    return false;
}

Ref<System::Object> ToggleGroup::ActiveToggles() { return Ref<System::Object>(TogglesThatAreOn(m_Toggles).Object()); }

void ToggleGroup::SetAllTogglesOff()
{
    const bool kept = allowSwitchOff;
    // SetOn turns the last member back on while switching off is not allowed, so the rule is
    // lifted for the loop and the caller's setting put back afterwards. Each member that was on
    // still raises its event with false.
    allowSwitchOff = true;
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        m_Toggles->get_Item(i)->SetOn(false, true);
    allowSwitchOff = kept;
}

// ---- Toggle ----------------------------------------------------------------------

void Toggle::ctor()
{
    effect = static_cast<int32_t>(ToggleEffect::Fade);
    valueChanged = Durnex::New<ToggleValueEvent>();
    Selectable::ctor();
}

void Toggle::set_group(Ref<ToggleGroup> value)
{
    JoinGroup(value, true);
    PlayEffect(true);
}

void Toggle::SetOn(bool value, bool notify)
{
    // An unchanged value plays no fade and raises no event. This also ends the recursion when the
    // group switches off members that are off already.
    if (value == isOn)
        return;
    // Must be stored before the group is told. With A on and B being switched on, B is on first,
    // then the group calls A.SetOn(false); A finds B through AnyToggleOn and stays off. Stored
    // later, A would find no toggle on and turn itself on again.
    isOn = value;
    if (!IsNone(group) && IsLive())
    {
        // Two cases enter: this toggle went on, or it was the last one on and the group does not
        // allow that. In the second, a lone A given false is set back to true here, and its
        // listeners are then called with true.
        if (isOn || (!group->AnyToggleOn() && !group->allowSwitchOff))
        {
            isOn = true;
            group->NotifyToggleOn(Ref<Toggle>(this));
        }
    }
    PlayEffect(effect == static_cast<int32_t>(ToggleEffect::None));
    // Comes last, so the other members have already raised their false events when this one's
    // listeners run. The value sent is isOn as it now stands, which may differ from the argument.
    if (notify && valueChanged.Get() != nullptr)
        valueChanged->Raise(isOn);
}

void Toggle::JoinGroup(Ref<ToggleGroup> newGroup, bool setMember)
{
    // A group counts while it exists, enabled or not: a toggle enabled or
    // disabled while its group is switched off (or not yet enabled, as in a
    // scene being loaded) still joins or leaves its list, so the list never
    // holds a disabled or destroyed toggle.
    Ref<ToggleGroup> old = group;
    if (!IsNone(group))
        group->UnregisterToggle(Ref<Toggle>(this));
    // With setMember false the field is left alone and only the list membership is worked out
    // anew. OnDisable relies on this: it passes null, yet the toggle remembers its group for the
    // next OnEnable.
    if (setMember)
        group = newGroup;
    if (!IsNone(group) && IsLive())
        group->RegisterToggle(Ref<Toggle>(this));
    // Only a move to a different group makes a toggle that is on switch the others off. OnEnable
    // passes the group the toggle already has, so enabling it does not.
    if (!IsNone(newGroup) && !SameObject(newGroup, old) && isOn && IsLive())
        group->NotifyToggleOn(Ref<Toggle>(this));
}

void Toggle::PlayEffect(bool instant)
{
    if (IsNone(checkGraphic))
        return;
    checkGraphic->FadeAlphaTo(isOn ? 1.0F : 0.0F, instant ? 0.0F : 0.1F, true);
}

void Toggle::Flip()
{
    // Guards user input only: clicks and submits both arrive here, while script code calling SetOn
    // can change a toggle that is not interactable.
    if (!IsLive() || !IsInteractable())
        return;
    SetOn(!isOn, true);
}

void Toggle::OnPressClick(Ref<PointerEventInfo> record)
{
    if (record->pointerButton == PointerButton::Left)
        Flip();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    // Passes the toggle's own group, which puts it back in the member list; the graphic then snaps
    // to the state without a fade.
    JoinGroup(group, false);
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    JoinGroup(nullptr, false);
    Selectable::OnDisable();
}

void RegisterToggleClasses(Durnex::Image* image, Durnex::Class* selectable)
{
    using namespace Durnex;
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    const MemberOptions stored{.flags = kFieldPrivate, .attributes = {Attr(serializeField)}};
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<ToggleEffect>(image, kScriptUINamespace, "ToggleEffect")
        .Value("None", ToggleEffect::None)
        .Value("Fade", ToggleEffect::Fade)
        .Build();
    ClassBuilder<ToggleValueEvent>(image, kScriptUINamespace, "ToggleValueEvent")
        .Parent<E::ScriptEventOf<bool>>()
        .Serializable()
        .Constructor<&ToggleValueEvent::ctor>()
        .Build();
    // The toggle begins first: the group's member list is a list of toggles.
    ClassBuilder<Toggle> toggle(image, kScriptUINamespace, "Toggle");
    toggle.Parent(selectable).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Toggle")));
    // The member list is marked as not serialized because it is filled at run time, as toggles
    // join through JoinGroup. The allowSwitchOff setting is stored.
    ClassBuilder<ToggleGroup>(image, kScriptUINamespace, "ToggleGroup")
        .Parent(FindClass(image, kScriptUINamespace, "UIComponentBase"))
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Toggle Group")))
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff, stored)
        .Field("m_Toggles", &ToggleGroup::m_Toggles, {.flags = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized)})
        .Constructor<&ToggleGroup::ctor>()
        .Method<&ToggleGroup::get_allowSwitchOff>("get_allowSwitchOff")
        .Method<&ToggleGroup::set_allowSwitchOff>("set_allowSwitchOff")
        .Method<&ToggleGroup::RegisterToggle>("RegisterToggle")
        .Method<&ToggleGroup::UnregisterToggle>("UnregisterToggle")
        .Method<&ToggleGroup::NotifyToggleOn>("NotifyToggleOn")
        .Method<&ToggleGroup::AnyToggleOn>("AnyToggleOn")
        .Method<&ToggleGroup::ActiveToggles>("ActiveToggles")
        .Method<&ToggleGroup::SetAllTogglesOff>("SetAllTogglesOff")
        .Method<&ToggleGroup::ValidateMember>("ValidateMember", {.flags = kMethodPrivate})
        .Build();
    // The interfaces named here match the extra C++ bases of Toggle, and the two lists have to be
    // kept in step.
    toggle.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::PressClick));
    toggle.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::SubmitAction));
    toggle.Implements(UIClass(UIClassKind::RebuildableElement));
    MemberOptions isOnOptions{.flags = kFieldPrivate,
                              .attributes = {Attr(serializeField), Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("m_IsActive")),
                                             Attr<E::TooltipAttribute>(NewString("Is the toggle currently on or off?"))}};
    toggle.Field("effect", &Toggle::effect, {.flags = kFieldPublic})
        .Field("checkGraphic", &Toggle::checkGraphic, {.flags = kFieldPublic})
        .Field("group", &Toggle::group, stored)
        .Field("valueChanged", &Toggle::valueChanged, {.flags = kFieldPublic})
        .Field("isOn", &Toggle::isOn, isOnOptions)
        .Constructor<&Toggle::ctor>()
        .Method<&Toggle::get_group>("get_group")
        .Method<&Toggle::set_group>("set_group")
        .Method<&Toggle::get_isOn>("get_isOn")
        .Method<&Toggle::set_isOn>("set_isOn")
        .Method<&Toggle::get_valueChanged>("get_valueChanged")
        .Method<&Toggle::set_valueChanged>("set_valueChanged")
        .Method<&Toggle::SetOn>("SetOn")
        .Method<&Toggle::JoinGroup>("JoinGroup", {.flags = kMethodPrivate})
        .Method<&Toggle::PlayEffect>("PlayEffect", {.flags = kMethodPrivate})
        .Method<&Toggle::Flip>("Flip", {.flags = kMethodPrivate})
        .Method<&Toggle::OnPressClick>("OnPressClick", overridable)
        .Method<&Toggle::OnSubmitAction>("OnSubmitAction", overridable)
        .Method<&Toggle::RebuildAt>("RebuildAt", overridable)
        .Method<&Toggle::ElementTransform>("ElementTransform", overridable)
        .Method<&Toggle::IsElementDestroyed>("IsElementDestroyed", overridable)
        .Build();
}
} // namespace ScriptUI
