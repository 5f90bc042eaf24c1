#pragma once
// The state handling the kit's stateful controls share whether they draw
// sprites (Button, RadioButton, ToggleButton) or not (Button3D,
// RadioButton3D, ToggleButton3D): their per-state transition lists and
// labels, the invocation of a target's method with its sound, and, for the
// two push buttons, the pointer-to-state steps, the change deferred until the
// press transition ends and the copying of the button's settings. The
// controls share these fields by name, not by a base class, so the steps are
// templates over the control.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/Controls/ControlSharedLogic.h"
#include "TouchUI/Panels/PanelScriptCalls.h"
#include "TouchUI/Controls/RadioGroup.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Input/PointerInfo.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteBase.h"

namespace ControlStateLogic
{
// --- Per-state lists and labels, one of each per state ----------------------

// Shows a layer of a sprite control in one of its states; a layer without
// states keeps what it shows.
inline void ShowLayerState(SpriteRoot& layer, int32_t index)
{
    if (auto* states = dynamic_cast<SpriteBase*>(&layer))
        states->SetState(index);
}

template<size_t N>
TransitionGroup* GroupAt(std::array<TransitionGroup, N>& lists, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? &lists[static_cast<size_t>(index)] : nullptr;
}

template<size_t N>
std::vector<TransitionGroup*> AllGroups(std::array<TransitionGroup, N>& lists)
{
    std::vector<TransitionGroup*> all;
    for (TransitionGroup& list : lists)
        all.push_back(&list);
    return all;
}

// The toggles' lists, as many as they have states.
inline TransitionGroup* GroupAt(std::vector<std::unique_ptr<TransitionGroup>>& lists, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < lists.size() ? lists[static_cast<size_t>(index)].get() : nullptr;
}

inline std::vector<TransitionGroup*> AllGroups(std::vector<std::unique_ptr<TransitionGroup>>& lists)
{
    std::vector<TransitionGroup*> all;
    for (const std::unique_ptr<TransitionGroup>& list : lists)
        all.push_back(list.get());
    return all;
}

// Lists handed over take the place of the control's own, entry by entry.
template<size_t N>
void TakeGroupLists(std::array<TransitionGroup, N>& lists, const std::vector<TransitionGroup*>& given)
{
    for (size_t i = 0; i < given.size() && i < N; ++i)
        if (given[i] != nullptr && given[i] != &lists[i])
            lists[i].list = given[i]->list;
}

// Gives back the storage of the lists and the strings on finalization.
template<size_t N>
void ReleaseStateLists(std::array<TransitionGroup, N>& lists, std::array<std::string, N>& labels, std::array<std::string, N>& names)
{
    for (TransitionGroup& list : lists)
        std::vector<std::shared_ptr<KitoTransition>>().swap(list.list);
    for (std::string& s : labels)
        std::string().swap(s);
    for (std::string& s : names)
        std::string().swap(s);
}

template<class Labels>
std::string LabelAt(const Labels& labels, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < labels.size() ? labels[static_cast<size_t>(index)] : std::string();
}

// Sets a state's label; the state shown takes it at once.
template<class Control, class Labels>
void SetLabelAt(Control& control, Labels& labels, int32_t index, const std::string& label, int32_t shownState)
{
    if (index < 0 || static_cast<size_t>(index) >= labels.size())
        return;
    labels[static_cast<size_t>(index)] = label;
    if (index == shownState)
        control.ApplyStateLabel(index);
}

// The push buttons' lists: per state, one transition from each other state
// it can be reached from, named after that state; every label keeps the text.
void FillButtonTransitions(std::array<TransitionGroup, 4>& transitions, std::array<std::string, 4>& labels);
// The radio buttons' lists: per state (selected, unselected, disabled), its
// two transitions by the state a change comes from; every label keeps the
// text.
void FillRadioTransitions(std::array<TransitionGroup, 3>& transitions, std::array<std::string, 3>& labels);

// A text made just now (there was none before) joins every transition of
// every list, in play.
void AddNewTextToTransitions(const std::vector<TransitionGroup*>& lists, bool hadText, const BitmapText* textObject,
                             OrvelEngine::GameObject* textOwner);

// --- The invocation and its sound --------------------------------------------

// Plays the sound (if any) and calls the target's method after the delay.
template<class Control>
void PlayAndInvoke(Control& control, OrvelEngine::AudioSource* sound)
{
    if (ControlSharedLogic::Live(sound))
        ControlScriptCalls::PlayOneShot(sound);
    if (ControlSharedLogic::Live(control.invokeTarget))
        ControlScriptCalls::Invoke(*control.invokeTarget, control.invokeMethod, control.delay);
}

template<class Control>
void CopyInvocation(Control& control, const Control& source)
{
    control.invokeTarget = source.invokeTarget;
    control.invokeMethod = source.invokeMethod;
    control.invokeOnEvent = source.invokeOnEvent;
    control.delay = source.delay;
}

template<class Control>
void SaveInvocation(Control& control)
{
    control.savedInvokeTarget = ControlSceneFields::SaveRef(control.invokeTarget);
    control.savedInvokeMethod = ControlSceneFields::SaveString(control.invokeMethod);
}

template<class Control>
void LoadInvocation(Control& control)
{
    ControlSceneFields::LoadString(control.savedInvokeMethod, control.invokeMethod);
    ControlSceneFields::LoadRef(control.savedInvokeTarget, control.invokeTarget);
}

// The per-state lists, the labels and the invocation as a stateful
// control's scene carries them.
template<class Control>
void SaveStateFields(Control& control)
{
    control.savedTransitions = ControlSceneFields::SaveGroups(control.transitions);
    control.savedStateLabels = ControlSceneFields::SaveStrings(control.stateLabels);
    SaveInvocation(control);
}

template<class Control>
void LoadStateFields(Control& control)
{
    ControlSceneFields::LoadGroups(control.savedTransitions, control.transitions);
    ControlSceneFields::LoadStrings(control.savedStateLabels, control.stateLabels);
    LoadInvocation(control);
}

// --- The radio buttons ---------------------------------------------------------

template<class Radio>
void LeaveGroup(Radio& radio)
{
    if (radio.group != nullptr)
        radio.group->Remove(&radio);
    radio.group = nullptr;
}

// Joins the group of that number; a selected button deselects the others.
template<class Radio>
void JoinGroup(Radio& radio, int32_t number)
{
    LeaveGroup(radio);
    radio.radioGroupNumber = number;
    radio.group = RadioGroup::GetGroup(number);
    radio.group->members.push_back(&radio);
    if (radio.value)
        radio.group->DeselectAllBut(&radio);
}

// At start: the group of the parent (by its transform's instance id, which
// sprite and mesh radio buttons share) or of the set number.
template<class Radio>
void JoinStartGroup(Radio& radio)
{
    OrvelEngine::Transform* parent = ControlScriptCalls::Parent(ControlScriptCalls::TransformOf(radio));
    if (radio.groupByParent && parent != nullptr)
        radio.SetGroup(PanelScriptCalls::TransformInstanceId(parent));
    else
        radio.SetGroup(radio.radioGroupNumber);
}

// The copy takes the source's group as a member of it: left in its old
// group it would stay selectable there, and the group it points at could
// not deselect it.
template<class Radio>
void CopyRadioOptions(Radio& radio, const Radio& source)
{
    if (radio.group != source.group)
    {
        LeaveGroup(radio);
        radio.group = source.group;
        if (radio.group != nullptr)
        {
            radio.group->members.push_back(&radio);
            if (radio.value)
                radio.group->DeselectAllBut(&radio);
        }
    }
    radio.defaultValue = source.defaultValue;
}

// The settings a radio button's scene carries besides its base's (the
// sprite radio button adds its states and layers).
template<class Radio>
void SaveRadioFields(Radio& radio)
{
    SaveStateFields(radio);
    radio.savedSoundToPlay = ControlSceneFields::SaveRef(radio.soundToPlay);
}

template<class Radio>
void LoadRadioFields(Radio& radio)
{
    LoadStateFields(radio);
    ControlSceneFields::LoadRef(radio.savedSoundToPlay, radio.soundToPlay);
}

// --- The push buttons ----------------------------------------------------------

// The state a pointer event leaves a usable button in; a first hover plays
// the hover sound.
template<class Button>
void ShowStateForPointer(Button& button, const POINTER_INFO& ptr)
{
    switch (ptr.eventKind)
    {
    case InputEvent::Press:
    case InputEvent::Drag: button.ShowState(kButtonActive); break;
    case InputEvent::Release:
    case InputEvent::Tap:
        // A mouse or ray still over the button leaves it hovered; a touch
        // never does.
        if (ptr.pointerType != kPointerTouch && button.collider != nullptr && ptr.hit.m_Collider.Get() == button.collider)
            button.ShowState(kButtonOver);
        else
            button.ShowState(kButtonNormal);
        break;
    case InputEvent::Move:
        if (button.shownState != kButtonOver)
        {
            button.ShowState(kButtonOver);
            if (ControlSharedLogic::Live(button.hoverSound))
                ControlScriptCalls::PlayOneShot(button.hoverSound);
        }
        break;
    case InputEvent::LeftTarget:
    case InputEvent::ReleasedOutside: button.ShowState(kButtonNormal); break;
    default: break;
    }
}

// The button's action: the click sound, the target's method, the change
// callbacks.
template<class Button>
void Act(Button& button, bool withSound)
{
    PlayAndInvoke(button, withSound ? button.clickSound : nullptr);
    button.changeDelegate.Invoke(&button);
}

// After the pointer event: a repeating button acts on every event while
// pressed (with the sound on its own event only), another on its event.
template<class Button>
void ActAfterPointer(Button& button, const POINTER_INFO& ptr)
{
    const bool onItsEvent = static_cast<int32_t>(ptr.eventKind) == button.invokeOnEvent;
    if (button.repeat)
    {
        if (button.shownState == kButtonActive)
            Act(button, onItsEvent);
    }
    else if (onItsEvent)
        Act(button, true);
}

// Whether a change waits for the press transition: the button finishes it
// and one of the first two transitions into the pressed state runs.
template<class Button>
bool WaitingForPressTransition(Button& button)
{
    if (!button.finishPressTransition || button.lastTransition == nullptr)
        return false;
    const std::vector<std::shared_ptr<KitoTransition>>& press = button.transitions[kButtonActive].list;
    bool intoActive = false;
    for (size_t i = 0; i < press.size() && i < 2; ++i)
        intoActive = intoActive || press[i].get() == button.lastTransition;
    return intoActive && button.lastTransition->IsRunning();
}

// The end of the press transition shows the change deferred until then.
template<class Button>
void RunQueuedChange(Button& button, KitoTransition* transition, TransitionEndDelegate::Entry entry)
{
    if (button.deleted)
    {
        transition->RemoveTransitionEndDelegate(entry);
        return;
    }
    button.lastTransition = nullptr;
    button.queuedTransition = nullptr;
    transition->RemoveTransitionEndDelegate(entry);
    button.endDelegateRegistered = false;
    button.ShowState(button.queuedState);
}

// On disable, the deferred change goes first: the base stops the animations
// on the button's object, which would end the press transition and run it.
template<class Button>
void DropQueuedChange(Button& button, TransitionEndDelegate::Entry entry)
{
    if (!button.endDelegateRegistered)
        return;
    if (button.lastTransition != nullptr)
        button.lastTransition->RemoveTransitionEndDelegate(entry);
    button.endDelegateRegistered = false;
}

// After the base's disable: a transition still running ends at once, without
// waiting for the press transition.
template<class Button>
void EndTransitionOnDisable(Button& button)
{
    if (AnimationRunner::Exists() && !button.deleted)
    {
        const bool waits = button.finishPressTransition;
        button.finishPressTransition = false;
        if (button.lastTransition != nullptr && button.lastTransition->IsRunning())
            button.lastTransition->End();
        button.finishPressTransition = waits;
    }
    button.lastTransition = nullptr;
}

// Enabled again in play: back to normal (or disabled) at once.
template<class Button>
void ResetOnEnable(Button& button)
{
    if (!ControlScriptCalls::IsPlaying() || !button.started)
        return;
    button.shownState = -1;
    button.ShowState(button.usable ? kButtonNormal : kButtonDisabled, true);
}

// The button's own parts of a copy (the base copied its own).
template<class Button>
void CopyButtonParts(Button& button, Button& source, int32_t flags)
{
    if ((flags & kCopyStatus) != 0)
    {
        button.lastTransition = source.lastTransition;
        if (ControlScriptCalls::IsPlaying())
            button.ShowState(source.shownState);
    }
    if ((flags & kCopyHandlers) != 0)
        CopyInvocation(button, source);
    if ((flags & kCopySounds) != 0)
    {
        button.hoverSound = source.hoverSound;
        button.clickSound = source.clickSound;
    }
    if ((flags & kCopyOptions) != 0)
        button.repeat = source.repeat;
}

// The settings a push button's scene carries besides its base's (the
// sprite button adds its states and layers).
template<class Button>
void SaveButtonFields(Button& button)
{
    SaveStateFields(button);
    button.savedHoverSound = ControlSceneFields::SaveRef(button.hoverSound);
    button.savedClickSound = ControlSceneFields::SaveRef(button.clickSound);
}

template<class Button>
void LoadButtonFields(Button& button)
{
    LoadStateFields(button);
    ControlSceneFields::LoadRef(button.savedHoverSound, button.hoverSound);
    ControlSceneFields::LoadRef(button.savedClickSound, button.clickSound);
}
} // namespace ControlStateLogic
