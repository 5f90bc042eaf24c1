/*
 * Runs a four-state button that shows its state through transitions instead of a sprite. A pointer
 * record goes to the input delegate, then picks a state, then climbs to the container, and only
 * after that can trigger the action. ShowState stops the last transition and starts the one for
 * the old and new state; while a press transition must finish, it parks the change in
 * queuedTransition and queuedState for the end callback. Much of the work is done by
 * ControlStateLogic helpers on this object's own fields.
 */
#include "TouchUI/Controls/Button3D.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlStateLogic.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;

namespace
{
bool IsButton3DState(int32_t state)
{
    return state >= 0 && state < Button3D::kStateCount;
}

// Builds the object and function pair in one place, so that adding, running and dropping the
// queued change all name the same callback.
TransitionEndDelegate::Entry QueuedChangeEntry(Button3D* button)
{
    return {button, &Button3D::RunQueuedChange};
}

// Answers null for an index outside the list: with three entries, 0 to 2 are looked up, while -1
// and 3 give null, which callers take as no transition.
KitoTransition* Entry(TransitionGroup& list, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < list.list.size() ? list.list[static_cast<size_t>(index)].get() : nullptr;
}
} // namespace

Button3D::Button3D()
{
    for (int32_t s = 0; s < kStateCount; ++s)
        stateNames[static_cast<size_t>(s)] = KitLiterals::kButtonStateNames[s];
    ControlStateLogic::FillButtonTransitions(transitions, stateLabels);
}

void Button3D::SetDefaults()
{
    ControlBase::SetDefaults();
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void Button3D::ctor()
{
    // ControlBase::ctor sets the base defaults a second time; that is harmless because the values
    // are the same and an existing dragDropHandler is kept.
    SetDefaults();
    ControlBase::ctor();
}

void Button3D::Finalize()
{
    ControlStateLogic::ReleaseStateLists(transitions, stateLabels, stateNames);
    std::string().swap(invokeMethod);
    // Both point at entries held by the transition groups, so they must not outlive those lists.
    lastTransition = queuedTransition = nullptr;
    ControlBase::Finalize();
}

Button3D* Button3D::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<Button3D*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "Button3D"));
}

Button3D* Button3D::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<Button3D*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "Button3D"));
}

// --- Lists, labels and text ------------------------------------------------------

TransitionGroup* Button3D::GetTransitions(int32_t index)
{
    return ControlStateLogic::GroupAt(transitions, index);
}

std::vector<TransitionGroup*> Button3D::get_Transitions()
{
    return ControlStateLogic::AllGroups(transitions);
}

void Button3D::set_Transitions(const std::vector<TransitionGroup*>& lists)
{
    ControlStateLogic::TakeGroupLists(transitions, lists);
}

std::string Button3D::GetStateLabel(int32_t index)
{
    return ControlStateLogic::LabelAt(stateLabels, index);
}

void Button3D::SetStateLabel(int32_t index, const std::string& label)
{
    ControlStateLogic::SetLabelAt(*this, stateLabels, index, label, shownState);
}

void Button3D::set_Text(const std::string& value)
{
    // Must be read before the base call; afterwards a text object made by this change could not be
    // told from an older one.
    const bool hadText = Live(textObject);
    ControlBase::set_Text(value);
    AddTextToTransitions(get_Transitions(), hadText);
}

// --- States ------------------------------------------------------------------------

void Button3D::set_isUsable(bool value)
{
    // Set here as well as in ShowState, which returns early for an unchanged state or a pending
    // press transition. Disabling during such a wait clears usable at once, while the disabled
    // look is only queued.
    usable = value;
    ShowState(value ? kButtonNormal : kButtonDisabled);
}

bool Button3D::WaitingForPressTransition()
{
    return ControlStateLogic::WaitingForPressTransition(*this);
}

void Button3D::ShowState(int32_t state, bool suppressTransition)
{
    if (state == shownState)
        return;
    if (WaitingForPressTransition())
    {
        if (!suppressTransition)
            QueueChange(state);
        return;
    }
    // Kept before the overwrite, since the transition is chosen by the pair: going from over to
    // active looks in transitions[2] at the index for previous state 1.
    const int32_t previous = shownState;
    shownState = state;
    ApplyStateLabel(state);
    // The enabled flag follows the state, so showing any state but disabled also enables the
    // button.
    usable = state != kButtonDisabled;
    if (suppressTransition)
        return;
    if (lastTransition != nullptr)
        lastTransition->Stop();
    lastTransition = IsButton3DState(state) ? Entry(transitions[static_cast<size_t>(state)], TransitionIndex(state, previous)) : nullptr;
    if (lastTransition != nullptr)
        lastTransition->Start();
}

// Reached only from ShowState during the wait, hence the fixed starting state kButtonActive. A
// later request overwrites an earlier one: over, then normal, leaves only normal to run, and the
// flag keeps the callback from being added twice.
void Button3D::QueueChange(int32_t state)
{
    if (deleted || !IsButton3DState(state))
        return;
    queuedTransition = Entry(transitions[static_cast<size_t>(state)], TransitionIndex(state, kButtonActive));
    queuedState = state;
    if (!endDelegateRegistered)
        lastTransition->AddTransitionEndDelegate(QueuedChangeEntry(this));
    endDelegateRegistered = true;
}

void Button3D::RunQueuedChange(void* self, KitoTransition* transition)
{
    // The cast relies on QueuedChangeEntry having stored a Button3D pointer, not a pointer to a
    // base.
    auto* button = static_cast<Button3D*>(self);
    ControlStateLogic::RunQueuedChange(*button, transition, QueuedChangeEntry(button));
}

// --- Input ---------------------------------------------------------------------------

void Button3D::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (!usable)
    {
        ControlBase::OnInputRef(ptr);
        return;
    }
    inputDelegate.Invoke(ptr);
    // A callback may have destroyed or disabled the button; its container
    // still hears the record.
    if (deleted || !usable)
    {
        ControlBase::OnInputRef(ptr);
        return;
    }
    ControlStateLogic::ShowStateForPointer(*this, ptr);
    ControlBase::OnInputRef(ptr);
    // The container the record went up to may have destroyed the button.
    if (!deleted)
        ControlStateLogic::ActAfterPointer(*this, ptr);
}

void Button3D::Act(bool withSound)
{
    ControlStateLogic::Act(*this, withSound);
}

// --- Lifecycle ---------------------------------------------------------------------

void Button3D::Start()
{
    if (started)
        return;
    // Set before the base call, so a nested or repeated Start cannot bind the transitions again.
    started = true;
    ControlBase::Start();
    if (!ControlScriptCalls::IsPlaying())
        return;
    BindTransitions(get_Transitions(), false);
    if (!Live(collider))
        AddCollider();
    // No state is shown here: the button looks as the scene made it.
}

void Button3D::OnEnable()
{
    ControlBase::OnEnable();
    ControlStateLogic::ResetOnEnable(*this);
}

void Button3D::OnDisable()
{
    // Dropped first, so that ending the transition in the last step finds no queued change to run.
    ControlStateLogic::DropQueuedChange(*this, QueuedChangeEntry(this));
    ControlBase::OnDisable();
    ControlStateLogic::EndTransitionOnDisable(*this);
}

// --- Scenes ------------------------------------------------------------------------

void Button3D::OnBeforeSerialize()
{
    SaveControlFields();
    ControlStateLogic::SaveButtonFields(*this);
}

void Button3D::OnAfterDeserialize()
{
    LoadControlFields();
    ControlStateLogic::LoadButtonFields(*this);
}

// --- Copying -------------------------------------------------------------------------

void Button3D::CopyWithFlags(IUIObject* source, int32_t flags)
{
    ControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<Button3D*>(source);
    if (other != nullptr && other != this)
        ControlStateLogic::CopyButtonParts(*this, *other, flags);
}
