/*
 * Runs a toggle that keeps only names, labels and transition lists for its states, so a state's
 * look comes from its label and the first transition of its list. SelectToggleState wraps the
 * index and applies both but tells no callbacks; StepToggle adds that call and is what a tap runs.
 * Awake takes the starting index, and in play mode Start binds the transitions and makes sure
 * there is a collider. The last name is the disabled state, reached through ShowDisabled and not
 * by stepping.
 */
#include "TouchUI/Controls/ToggleButton3D.h"
#include "TouchUI/Animation/EditorGui.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlStateLogic.h"
#include "TouchUI/Controls/ToggleStateRows.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;

// Names and transition lists start with two entries each, since a state finds its list by its own
// index. With two names the ring has one member, so a tap selects state 0 again until more states
// are added.
ToggleButton3D::ToggleButton3D()
{
    stateNames = {KitLiterals::kToggleFirstStateName, KitLiterals::kButtonStateNames[3]};
    transitions.push_back(ToggleStateRows::OneTransitionList());
    transitions.push_back(ToggleStateRows::OneTransitionList());
    stateLabels.assign(4, KitLiterals::kKeepTextMarker);
}

void ToggleButton3D::SetDefaults()
{
    ControlBase::SetDefaults();
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void ToggleButton3D::ctor()
{
    SetDefaults();
    ControlBase::ctor();
}

// lastTransition points into the lists released here, so it is cleared before the base class
// finishes its own part.
void ToggleButton3D::Finalize()
{
    std::vector<std::string>().swap(stateNames);
    std::vector<std::unique_ptr<TransitionGroup>>().swap(transitions);
    std::vector<std::string>().swap(stateLabels);
    std::string().swap(invokeMethod);
    lastTransition = nullptr;
    ControlBase::Finalize();
}

// Gives null when the created object is not a ToggleButton3D.
ToggleButton3D* ToggleButton3D::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<ToggleButton3D*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "ToggleButton3D"));
}

ToggleButton3D* ToggleButton3D::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<ToggleButton3D*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "ToggleButton3D"));
}

std::string ToggleButton3D::get_currentStateName() const
{
    // The sign is tested before the cast to an unsigned index; any index outside the list gives an
    // empty name.
    return toggleState >= 0 && static_cast<size_t>(toggleState) < stateNames.size() ? stateNames[static_cast<size_t>(toggleState)]
                                                                                    : std::string();
}

// --- Lists, labels and text ------------------------------------------------------

TransitionGroup* ToggleButton3D::GetTransitions(int32_t index)
{
    return ControlStateLogic::GroupAt(transitions, index);
}

std::vector<TransitionGroup*> ToggleButton3D::get_Transitions()
{
    return ControlStateLogic::AllGroups(transitions);
}

void ToggleButton3D::set_Transitions(const std::vector<TransitionGroup*>& lists)
{
    // The new groups are built aside because the pointers passed in may belong to the current
    // lists, as those from get_Transitions do; replacing the member first would destroy them while
    // they are read. The groups are new, but they share the transitions themselves through
    // shared_ptr. A null entry becomes an empty group, which keeps the later indices in place.
    std::vector<std::unique_ptr<TransitionGroup>> taken;
    for (TransitionGroup* list : lists)
        taken.push_back(std::make_unique<TransitionGroup>(list != nullptr ? list->list : std::vector<std::shared_ptr<KitoTransition>>()));
    transitions = std::move(taken);
}

std::string ToggleButton3D::GetStateLabel(int32_t index)
{
    return ControlStateLogic::LabelAt(stateLabels, index);
}

void ToggleButton3D::SetStateLabel(int32_t index, const std::string& label)
{
    ControlStateLogic::SetLabelAt(*this, stateLabels, index, label, toggleState);
}

void ToggleButton3D::set_Text(const std::string& v)
{
    // Must be read before the base setter, which may create the text object; only then can a newly
    // made text be told from an old one.
    const bool hadText = Live(textObject);
    ControlBase::set_Text(v);
    AddTextToTransitions(get_Transitions(), hadText);
}

// --- States -------------------------------------------------------------------------

void ToggleButton3D::StartFirstOf(int32_t list)
{
    // Stops the previous transition before the next one starts, so both do not run at once from
    // here.
    if (lastTransition != nullptr)
        lastTransition->Stop();
    TransitionGroup* group = GetTransitions(list);
    // Becomes null for a missing or empty list, so the next call has nothing stale to stop.
    lastTransition = group != nullptr && !group->list.empty() ? group->list[0].get() : nullptr;
    if (lastTransition != nullptr)
        lastTransition->Start();
}

void ToggleButton3D::SelectToggleState(int32_t s)
{
    // The disabled state is outside the ring.
    const int32_t ring = static_cast<int32_t>(stateNames.size()) - 1;
    // With a single name the ring is 0 and s % 0 would be undefined, so the index is stored as
    // given; with no names it is 0. Otherwise it wraps: four names give a ring of 3, so s = 2
    // stays 2 and s = 3 returns to 0.
    if (ring == 0)
        toggleState = s;
    else if (ring < 0)
        toggleState = 0;
    else
        toggleState = s % ring;
    ApplyStateLabel(toggleState);
    StartFirstOf(toggleState);
}

// The first match wins and an unknown name changes nothing. The index is wrapped like any other,
// so the last of several names selects state 0 and not the disabled look.
void ToggleButton3D::SelectToggleState(const std::string& name)
{
    for (size_t i = 0; i < stateNames.size(); ++i)
        if (stateNames[i] == name)
        {
            SelectToggleState(static_cast<int32_t>(i));
            return;
        }
}

// The callbacks run after the new state is in place, so they read the new index. The result is
// read after them and reflects any selection they made.
int32_t ToggleButton3D::StepToggle()
{
    SelectToggleState(toggleState + 1);
    changeDelegate.Invoke(this);
    return toggleState;
}

// toggleState is left alone, so enabling the toggle again brings back the state it had before.
void ToggleButton3D::ShowDisabled()
{
    const int32_t last = static_cast<int32_t>(stateNames.size()) - 1;
    ApplyStateLabel(last);
    StartFirstOf(static_cast<int32_t>(transitions.size()) - 1);
}

void ToggleButton3D::set_isUsable(bool v)
{
    // The flag is set before the look changes. Enabling selects the current index again, which
    // restores its label and restarts its transition without running the change callbacks.
    usable = v;
    if (v)
        SelectToggleState(toggleState);
    else
        ShowDisabled();
}

// --- Input ---------------------------------------------------------------------------

void ToggleButton3D::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (usable)
    {
        inputDelegate.Invoke(ptr);
        // A callback may have destroyed or disabled the toggle; so may the
        // change callbacks a step runs.
        if (deleted || !usable)
        {
            // The base class still receives the event, although the toggle itself no longer acts
            // on it.
            ControlBase::OnInputRef(ptr);
            return;
        }
        // Taps always advance; the configured event only times the call.
        if (ptr.eventKind == InputEvent::Tap)
        {
            StepToggle();
            // Checked again because the step has just run the change callbacks, and neither sound
            // nor method call may follow for a destroyed toggle.
            if (deleted)
            {
                ControlBase::OnInputRef(ptr);
                return;
            }
            if (Live(soundToPlay))
                ControlScriptCalls::PlayOneShot(soundToPlay);
        }
        // Stands outside the tap block so that another kind of event can make the call. With the
        // default tap setting, one event first steps the state and then calls the method after the
        // delay.
        if (static_cast<int32_t>(ptr.eventKind) == invokeOnEvent && Live(invokeTarget))
            ControlScriptCalls::Invoke(*invokeTarget, invokeMethod, delay);
    }
    ControlBase::OnInputRef(ptr);
}

// --- Lifecycle ---------------------------------------------------------------------

void ToggleButton3D::Awake()
{
    ControlBase::Awake();
    // Sets the index without wrapping it or applying its label; the first selection does both.
    toggleState = startToggleState;
}

void ToggleButton3D::Start()
{
    if (started)
        return;
    started = true;
    ControlBase::Start();
    // In the editor the method ends here, so transitions are bound and a collider added only in
    // play mode. No state is selected in this method.
    if (!ControlScriptCalls::IsPlaying())
        return;
    BindTransitions(get_Transitions(), true);
    if (!Live(collider))
        AddCollider();
}

// --- Editor rows --------------------------------------------------------------------

float ToggleButton3D::DrawStateListRow(int32_t selected, bool wide)
{
    return ToggleStateRows::DrawStateListRow(stateNames, transitions, stateLabels, startToggleState, selected, wide, [this] {
        // A new state goes before the disabled one, with its list and label.
        const size_t beforeLast = stateNames.empty() ? 0 : stateNames.size() - 1;
        // With two names beforeLast is 1: the new name is the prefix followed by 1, it takes index
        // 1, and the disabled state moves to 2.
        stateNames.insert(stateNames.begin() + static_cast<std::ptrdiff_t>(beforeLast),
                          KitLiterals::kToggleAddedStatePrefix + std::to_string(beforeLast));
        const size_t listAt = transitions.empty() ? 0 : transitions.size() - 1;
        transitions.insert(transitions.begin() + static_cast<std::ptrdiff_t>(listAt), ToggleStateRows::OneTransitionList());
        // Uses the position worked out before the name was inserted, so label and state share an
        // index. The minimum keeps the position inside a label list shorter than the names: with
        // no labels it is 0.
        const size_t labelAt = std::min(beforeLast, stateLabels.size());
        stateLabels.insert(stateLabels.begin() + static_cast<std::ptrdiff_t>(labelAt), KitLiterals::kKeepTextMarker);
    });
}

float ToggleButton3D::DrawStateNameRow(int32_t selected)
{
    return ToggleStateRows::DrawStateNameRow(stateNames.size(), selected, [this](size_t i) -> std::string* { return &stateNames[i]; });
}

// --- Scenes -----------------------------------------------------------------------------

void ToggleButton3D::OnBeforeSerialize()
{
    SaveControlFields();
    savedStateNames = ControlSceneFields::SaveStrings(stateNames);
    // Dereferences each group, so the list must not contain null when the scene is saved.
    savedTransitions = ControlSceneFields::SaveGroups(transitions.size(), [&](size_t i) -> const TransitionGroup& { return *transitions[i]; });
    savedStateLabels = ControlSceneFields::SaveStrings(stateLabels);
    ControlStateLogic::SaveInvocation(*this);
    savedSoundToPlay = ControlSceneFields::SaveRef(soundToPlay);
}

void ToggleButton3D::OnAfterDeserialize()
{
    LoadControlFields();
    ControlSceneFields::LoadStrings(savedStateNames, stateNames);
    // The data's lists decide how many there are.
    if (const ControlSceneFields::Groups* lists = savedTransitions.Get())
        while (transitions.size() < static_cast<size_t>(lists->Length()))
            transitions.push_back(std::make_unique<TransitionGroup>());
    // The groups have to exist before this call, because the function only hands out those already
    // in the list and answers null beyond its end.
    ControlSceneFields::LoadGroups(savedTransitions, [&](size_t i) -> TransitionGroup* {
        return i < transitions.size() ? transitions[i].get() : nullptr;
    });
    ControlSceneFields::LoadStrings(savedStateLabels, stateLabels);
    ControlStateLogic::LoadInvocation(*this);
    ControlSceneFields::LoadRef(savedSoundToPlay, soundToPlay);
}

// --- Copying --------------------------------------------------------------------------------

bool ToggleButton3D::TakeTransitionArrayFrom(ControlBase& source)
{
    // A control of another type answers false and leaves this toggle's lists as they were.
    auto* other = dynamic_cast<ToggleButton3D*>(&source);
    if (other == nullptr)
        return false;
    // As long as the source's, with new transitions of the same names.
    std::vector<std::unique_ptr<TransitionGroup>> made;
    // Copies are collected aside and moved in at the end, so the source's lists stay intact even
    // when the source is this toggle. A null list still gets an empty group, which keeps states
    // and lists on the same index.
    for (const std::unique_ptr<TransitionGroup>& list : other->transitions)
    {
        made.push_back(std::make_unique<TransitionGroup>());
        if (list != nullptr)
            list->CloneTo(made.back().get());
    }
    transitions = std::move(made);
    // The old lists have just been released, so the pointer into them must go too, or the next
    // StartFirstOf would stop a transition that may no longer exist.
    lastTransition = nullptr;
    return true;
}

void ToggleButton3D::CopyWithFlags(IUIObject* source, int32_t flags)
{
    ControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<ToggleButton3D*>(source);
    // The base part is already copied by now. A source of another type, or this toggle itself, has
    // nothing more to give.
    if (other == nullptr || other == this)
        return;
    if ((flags & kCopyOptions) != 0)
        startToggleState = other->startToggleState;
    if ((flags & kCopyStatus) != 0)
    {
        lastTransition = other->lastTransition;
        // Only a playing toggle selects the copied state. The source's index is wrapped by this
        // toggle's own ring, so the two may end in different states when their name counts differ.
        if (ControlScriptCalls::IsPlaying())
            SelectToggleState(other->toggleState);
    }
    if ((flags & kCopyHandlers) != 0)
        ControlStateLogic::CopyInvocation(*this, *other);
    if ((flags & kCopySounds) != 0)
        soundToPlay = other->soundToPlay;
}
