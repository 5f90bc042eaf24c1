/*
 * Gives a control without a sprite a selected value shown through labels and transitions. On the
 * chosen event OnInputRef calls set_Value(true), which stores the value, deselects the rest of the
 * group, has SetButtonState apply the label and transition, and then runs the change delegate.
 * shownState, from 0 to 2, indexes both labels and transitions. While the object is inactive the
 * state is only recorded, and OnEnable shows it later. Group joining, saving and option copying go
 * through ControlStateLogic, which the sprite radio button uses too.
 */
#include "TouchUI/Controls/RadioButton3D.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlStateLogic.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/PanelScriptCalls.h"

using namespace OrvelEngine;

namespace
{
// There are three transition lists, so any other state has to be turned away before it is used as
// an index.
bool IsRadioButton3DState(int32_t state)
{
    return state >= 0 && state < RadioButton3D::kStateCount;
}
} // namespace

RadioButton3D::RadioButton3D()
{
    stateNames = {KitLiterals::kRadioSelectedState, KitLiterals::kRadioUnselectedState, KitLiterals::kButtonStateNames[3]};
    // The sprite radio button's transitions, by the same names.
    ControlStateLogic::FillRadioTransitions(transitions, stateLabels);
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
    // A button never woken gets no OnDestroy, so it may still be listed;
    // its group pointer may be stale, only the registered groups are asked.
    RadioGroup::ForgetMember(this);
    group = nullptr;
    ControlStateLogic::ReleaseStateLists(transitions, stateLabels, stateNames);
    std::string().swap(invokeMethod);
    // Borrowed from the lists released above, so it is cleared along with them.
    currentTransition = nullptr;
    ControlBase::Finalize();
}

RadioButton3D* RadioButton3D::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<RadioButton3D*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "RadioButton3D"));
}

RadioButton3D* RadioButton3D::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<RadioButton3D*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "RadioButton3D"));
}

// --- Lists, labels and text ------------------------------------------------------

TransitionGroup* RadioButton3D::GetTransitions(int32_t index)
{
    return ControlStateLogic::GroupAt(transitions, index);
}

std::vector<TransitionGroup*> RadioButton3D::get_Transitions()
{
    return ControlStateLogic::AllGroups(transitions);
}

void RadioButton3D::set_Transitions(const std::vector<TransitionGroup*>& lists)
{
    ControlStateLogic::TakeGroupLists(transitions, lists);
}

std::string RadioButton3D::GetStateLabel(int32_t index)
{
    return ControlStateLogic::LabelAt(stateLabels, index);
}

void RadioButton3D::SetStateLabel(int32_t index, const std::string& label)
{
    ControlStateLogic::SetLabelAt(*this, stateLabels, index, label, shownState);
}

void RadioButton3D::set_Text(const std::string& v)
{
    // Taken before the base call, which may change textObject, so that a text new to the control
    // can be told from one the transitions already had.
    const bool hadText = Live(textObject);
    ControlBase::set_Text(v);
    AddTextToTransitions(get_Transitions(), hadText);
}

// --- Value and group ------------------------------------------------------------------

void RadioButton3D::set_Value(bool v)
{
    // Kept so that repeating a value runs no change callback, although it still deselects the
    // others and refreshes the state. A false value skips the group, so deselected members do not
    // start another round.
    const bool old = value;
    value = v;
    // Every other member, of whatever class, is told through the group
    // member interface: their change callbacks run before this one's.
    if (v && group != nullptr)
        group->DeselectAllBut(this);
    // Their change callbacks may have destroyed this button.
    if (deleted)
        return;
    // There is no check for started, so a value set before Start already applies its label and
    // transition if the object is active.
    SetButtonState();
    if (old != v)
        changeDelegate.Invoke(this);
}

void RadioButton3D::LeaveGroup()
{
    ControlStateLogic::LeaveGroup(*this);
}

void RadioButton3D::SetGroup(int32_t number)
{
    ControlStateLogic::JoinGroup(*this, number);
}

void RadioButton3D::SetGroup(GameObject* gameObject)
{
    // The transform's hash code is its instance id, as for the sprite
    // radio buttons, so both kinds under one parent share a group.
    SetGroup(PanelScriptCalls::TransformInstanceId(PanelScriptCalls::TransformOf(gameObject)));
}

// --- States ---------------------------------------------------------------------------

void RadioButton3D::StartStateTransition(int32_t state, int32_t previous)
{
    if (!IsRadioButton3DState(state))
    {
        currentTransition = nullptr;
        return;
    }
    // Into 0 or 1, a change from 2 takes the second transition; into 2, a change from 1 does.
    // Equal states are not turned away as in the sprite radio button: they give index 0, so
    // setting the same value again runs the first transition.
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
    // Recorded even when the object is inactive. OnEnable then finds the previous state equal to
    // the new one, and the first transition runs whatever the state was before.
    shownState = usable ? (value ? 0 : 1) : 2;
    if (!ControlScriptCalls::ActiveInHierarchy(*this))
    {
        // Shown when the object is enabled again.
        stateDirty = true;
        return;
    }
    ApplyStateLabel(shownState);
    // Stopped even when the state is unchanged, because the call below starts a transition in that
    // case too.
    if (currentTransition != nullptr)
        currentTransition->Stop();
    StartStateTransition(shownState, previous);
}

void RadioButton3D::ShowDisabled()
{
    ApplyStateLabel(kStateCount - 1);
    if (currentTransition != nullptr)
        currentTransition->Stop();
    // shownState is still the previous state here: from selected, 0, the first transition runs,
    // from unselected, 1, the second. Storing 2 earlier would always pick the first.
    StartStateTransition(2, shownState);
    shownState = 2;
}

void RadioButton3D::set_isUsable(bool v)
{
    // Set before either branch, since SetButtonState reads it to choose between disabled and the
    // two value states.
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
        // A callback may have destroyed or disabled the button; so may the
        // change callbacks choosing it runs.
        if (deleted || !usable)
        {
            ControlBase::OnInputRef(ptr);
            return;
        }
        if (static_cast<int32_t>(ptr.eventKind) == invokeOnEvent)
        {
            // Choosing only sets true, so repeating the event does not deselect the button, but
            // the sound and the invocation follow each time.
            set_Value(true);
            if (deleted)
            {
                ControlBase::OnInputRef(ptr);
                return;
            }
            ControlStateLogic::PlayAndInvoke(*this, soundToPlay);
        }
    }
    ControlBase::OnInputRef(ptr);
}

// --- Lifecycle ----------------------------------------------------------------------------

void RadioButton3D::Awake()
{
    ControlBase::Awake();
    // Overwrites whatever was assigned before Awake.
    value = defaultValue;
}

void RadioButton3D::Start()
{
    if (started)
        return;
    // The flag is this class's own and makes a second call return before transitions are bound or
    // the group is joined again.
    started = true;
    ControlBase::Start();
    // Worked out ahead of set_Value, so that the call finds the previous state equal to the new
    // one and takes the first transition, whatever the field held before.
    shownState = usable ? (value ? 0 : 1) : 2;
    if (ControlScriptCalls::IsPlaying())
    {
        BindTransitions(get_Transitions(), false);
        if (!Live(collider))
            AddCollider();
    }
    // Also runs outside play. The value does not change, so the label and transition are applied
    // without this button's change callback.
    set_Value(value);
    ControlStateLogic::JoinStartGroup(*this);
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
    ControlStateLogic::SaveRadioFields(*this);
}

void RadioButton3D::OnAfterDeserialize()
{
    LoadControlFields();
    ControlStateLogic::LoadRadioFields(*this);
}

// --- Copying --------------------------------------------------------------------------------

void RadioButton3D::CopyWithFlags(IUIObject* source, int32_t flags)
{
    ControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<RadioButton3D*>(source);
    // The base has already copied its share by now; another kind of control, or the button itself,
    // adds nothing more.
    if (other == nullptr || other == this)
        return;
    if ((flags & kCopyOptions) != 0)
        ControlStateLogic::CopyRadioOptions(*this, *other);
    if ((flags & kCopyStatus) != 0)
    {
        currentTransition = other->currentTransition;
        // Using set_Value makes the copy act like an assignment: a true value deselects the others
        // in this button's group, and a changed one runs the callback.
        if (ControlScriptCalls::IsPlaying())
            set_Value(other->get_Value());
    }
    if ((flags & kCopyHandlers) != 0)
        ControlStateLogic::CopyInvocation(*this, *other);
    if ((flags & kCopySounds) != 0)
        soundToPlay = other->soundToPlay;
}
