#include "TouchUI/Controls/RadioButton3D.h"
#include "TouchUI/Controls/ControlEngine.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/Controls/KitApplicationEngine.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/PanelEngine.h"

using namespace OrvelEngine;

namespace
{
bool InRange(int32_t state)
{
    return state >= 0 && state < RadioButton3D::kStateCount;
}
} // namespace

RadioButton3D::RadioButton3D()
{
    // Per state, the names of its two transitions by the state a change
    // comes from (the sprite radio button's names).
    const char* const from[kStateCount][2] = {
        {KitLiterals::kRadioFromUnselected, KitLiterals::kButtonTransitionNames[3]},
        {KitLiterals::kRadioFromSelected, KitLiterals::kButtonTransitionNames[3]},
        {KitLiterals::kRadioFromSelected, KitLiterals::kRadioFromUnselected},
    };
    stateNames = {KitLiterals::kRadioSelectedState, KitLiterals::kRadioUnselectedState, KitLiterals::kButtonStateNames[3]};
    for (int32_t s = 0; s < kStateCount; ++s)
    {
        for (const char* name : from[s])
            transitions[static_cast<size_t>(s)].list.push_back(std::make_shared<KitoTransition>(name));
        stateLabels[static_cast<size_t>(s)] = KitLiterals::kKeepTextMarker;
    }
}

void RadioButton3D::SetDefaults()
{
    ControlBase::SetDefaults();
    groupByParent = true;
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void RadioButton3D::ctor()
{
    SetDefaults();
    ControlBase::ctor();
}

void RadioButton3D::Finalize()
{
    // The group was left in OnDestroy; the groups may be gone by now.
    group = nullptr;
    for (TransitionGroup& list : transitions)
        std::vector<std::shared_ptr<KitoTransition>>().swap(list.list);
    for (std::string& s : stateLabels)
        std::string().swap(s);
    for (std::string& s : stateNames)
        std::string().swap(s);
    std::string().swap(invokeMethod);
    currentTransition = nullptr;
    ControlBase::Finalize();
}

RadioButton3D* RadioButton3D::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<RadioButton3D*>(GetControlEngine().CreateControlObject(name, position, nullptr, "RadioButton3D"));
}

RadioButton3D* RadioButton3D::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<RadioButton3D*>(GetControlEngine().CreateControlObject(name, position, &rotation, "RadioButton3D"));
}

// --- Lists, labels and text ------------------------------------------------------

TransitionGroup* RadioButton3D::GetTransitions(int32_t index)
{
    return InRange(index) ? &transitions[static_cast<size_t>(index)] : nullptr;
}

std::vector<TransitionGroup*> RadioButton3D::get_Transitions()
{
    std::vector<TransitionGroup*> all;
    for (TransitionGroup& list : transitions)
        all.push_back(&list);
    return all;
}

void RadioButton3D::set_Transitions(const std::vector<TransitionGroup*>& lists)
{
    for (size_t i = 0; i < lists.size() && i < transitions.size(); ++i)
        if (lists[i] != nullptr && lists[i] != &transitions[i])
            transitions[i].list = lists[i]->list;
}

std::string RadioButton3D::GetStateLabel(int32_t index)
{
    return InRange(index) ? stateLabels[static_cast<size_t>(index)] : std::string();
}

void RadioButton3D::SetStateLabel(int32_t index, const std::string& label)
{
    if (!InRange(index))
        return;
    stateLabels[static_cast<size_t>(index)] = label;
    if (index == shownState)
        ApplyStateLabel(index);
}

void RadioButton3D::set_Text(const std::string& v)
{
    const bool hadText = Live(textObject);
    ControlBase::set_Text(v);
    AddTextToTransitions(get_Transitions(), hadText);
}

// --- Value and group ------------------------------------------------------------------

void RadioButton3D::set_Value(bool v)
{
    const bool old = value;
    value = v;
    // Every other member, of whatever class, is told through the group
    // member interface: their change callbacks run before this one's.
    if (v && group != nullptr)
        group->DeselectAllBut(this);
    SetButtonState();
    if (old != v)
        changeDelegate.Invoke(this);
}

void RadioButton3D::LeaveGroup()
{
    if (group != nullptr)
        group->Remove(this);
    group = nullptr;
}

void RadioButton3D::SetGroup(int32_t number)
{
    LeaveGroup();
    radioGroupNumber = number;
    group = RadioGroup::GetGroup(number);
    group->members.push_back(this);
    if (value)
        group->DeselectAllBut(this);
}

void RadioButton3D::SetGroup(GameObject* gameObject)
{
    // The transform's hash code is its instance id, as for the sprite
    // radio buttons, so both kinds under one parent share a group.
    SetGroup(GetKitApplicationEngine().InstanceId(GetPanelEngine().TransformOf(gameObject)));
}

// --- States ---------------------------------------------------------------------------

void RadioButton3D::StartStateTransition(int32_t state, int32_t previous)
{
    if (!InRange(state))
    {
        currentTransition = nullptr;
        return;
    }
    const bool second = state == 2 ? previous == 1 : previous == 2;
    const std::vector<std::shared_ptr<KitoTransition>>& list = transitions[static_cast<size_t>(state)].list;
    const size_t index = second ? 1 : 0;
    currentTransition = index < list.size() ? list[index].get() : nullptr;
    if (currentTransition != nullptr)
        currentTransition->Start();
}

void RadioButton3D::SetButtonState()
{
    const int32_t previous = shownState;
    shownState = usable ? (value ? 0 : 1) : 2;
    if (!GetControlEngine().ActiveInHierarchy(*this))
    {
        // Shown when the object is enabled again.
        stateDirty = true;
        return;
    }
    ApplyStateLabel(shownState);
    if (currentTransition != nullptr)
        currentTransition->Stop();
    StartStateTransition(shownState, previous);
}

void RadioButton3D::ShowDisabled()
{
    ApplyStateLabel(kStateCount - 1);
    if (currentTransition != nullptr)
        currentTransition->Stop();
    StartStateTransition(2, shownState);
    shownState = 2;
}

void RadioButton3D::set_isUsable(bool v)
{
    usable = v;
    if (v)
        SetButtonState();
    else
        ShowDisabled();
}

// --- Input ----------------------------------------------------------------------------

void RadioButton3D::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (usable)
    {
        inputDelegate.Invoke(ptr);
        if (!usable)
        {
            ControlBase::OnInputRef(ptr);
            return;
        }
        if (static_cast<int32_t>(ptr.eventKind) == invokeOnEvent)
        {
            set_Value(true);
            ControlEngine& engine = GetControlEngine();
            if (Live(soundToPlay))
                engine.PlayOneShot(soundToPlay);
            if (Live(invokeTarget))
                engine.Invoke(*invokeTarget, invokeMethod, delay);
        }
    }
    ControlBase::OnInputRef(ptr);
}

// --- Lifecycle ----------------------------------------------------------------------------

void RadioButton3D::Awake()
{
    ControlBase::Awake();
    value = defaultValue;
}

void RadioButton3D::Start()
{
    if (started)
        return;
    started = true;
    ControlBase::Start();
    shownState = usable ? (value ? 0 : 1) : 2;
    ControlEngine& engine = GetControlEngine();
    if (engine.IsPlaying())
    {
        BindTransitions(get_Transitions(), false);
        if (!Live(collider))
            AddCollider();
    }
    set_Value(value);
    Transform* parent = engine.Parent(engine.TransformOf(*this));
    if (groupByParent && parent != nullptr)
        SetGroup(GetKitApplicationEngine().InstanceId(parent));
    else
        SetGroup(radioGroupNumber);
}

void RadioButton3D::OnEnable()
{
    ControlBase::OnEnable();
    if (!stateDirty)
        return;
    SetButtonState();
    stateDirty = false;
}

void RadioButton3D::OnDestroy()
{
    ControlBase::OnDestroy();
    // Out of the members too: a later deselection must not reach a dead
    // button.
    LeaveGroup();
}

// --- Scenes -----------------------------------------------------------------------------

void RadioButton3D::OnBeforeSerialize()
{
    SaveControlFields();
    savedTransitions = ControlSceneFields::SaveGroups(transitions);
    savedStateLabels = ControlSceneFields::SaveStrings(stateLabels);
    savedInvokeTarget = ControlSceneFields::SaveRef(invokeTarget);
    savedInvokeMethod = ControlSceneFields::SaveString(invokeMethod);
    savedSoundToPlay = ControlSceneFields::SaveRef(soundToPlay);
}

void RadioButton3D::OnAfterDeserialize()
{
    LoadControlFields();
    ControlSceneFields::LoadGroups(savedTransitions, transitions);
    ControlSceneFields::LoadStrings(savedStateLabels, stateLabels);
    ControlSceneFields::LoadString(savedInvokeMethod, invokeMethod);
    ControlSceneFields::LoadRef(savedInvokeTarget, invokeTarget);
    ControlSceneFields::LoadRef(savedSoundToPlay, soundToPlay);
}

// --- Copying --------------------------------------------------------------------------------

void RadioButton3D::CopyWithFlags(IUIObject* source, int32_t flags)
{
    ControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<RadioButton3D*>(source);
    if (other == nullptr || other == this)
        return;
    if ((flags & kCopyOptions) != 0)
    {
        group = other->group;
        defaultValue = other->defaultValue;
    }
    if ((flags & kCopyStatus) != 0)
    {
        currentTransition = other->currentTransition;
        if (GetControlEngine().IsPlaying())
            set_Value(other->get_Value());
    }
    if ((flags & kCopyHandlers) != 0)
    {
        invokeTarget = other->invokeTarget;
        invokeMethod = other->invokeMethod;
        invokeOnEvent = other->invokeOnEvent;
        delay = other->delay;
    }
    if ((flags & kCopySounds) != 0)
        soundToPlay = other->soundToPlay;
}
