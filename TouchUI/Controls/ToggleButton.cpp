/*
 * Runs a sprite toggle whose states and transition lists share one index, which is also the column
 * of the layer table. Selection by tap, name, copying or re-enabling ends in SelectToggleState,
 * which wraps the index, then updates sprite, label, collider, layers and transition before
 * telling the change callbacks. While the object is inactive only the index moves and the
 * callbacks run, and OnEnable replays the visuals later. Awake takes the starting index, and Start
 * must build layerStateTable before layers can show a look, because an empty table answers -1 to
 * each lookup.
 */
#include "TouchUI/Controls/ToggleButton.h"
#include "TouchUI/Animation/EditorGui.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlStateLogic.h"
#include "TouchUI/Controls/ToggleStateRows.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;
using ControlSharedLogic::Live;

namespace
{
// Sets 15 frames per second on each state made here, both the constructor's two and those added by
// the editor row.
std::unique_ptr<StateAnimation> NewState(const std::string& name)
{
    auto state = std::make_unique<StateAnimation>(name);
    state->framesPerSecond = 15.0F;
    return state;
}
} // namespace

// Two states make a ring of one, so selection lands on state 0 and state 1 serves as the disabled
// look. One transition list goes in per state, because both lists are read with the same index.
ToggleButton::ToggleButton()
{
    states.push_back(NewState(KitLiterals::kToggleFirstStateName));
    states.push_back(NewState(KitLiterals::kButtonStateNames[3]));
    stateLabels.assign(kLabelCount, KitLiterals::kKeepTextMarker);
    transitions.push_back(ToggleStateRows::OneTransitionList());
    transitions.push_back(ToggleStateRows::OneTransitionList());
}

void ToggleButton::SetDefaults()
{
    SpriteControlBase::SetDefaults();
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void ToggleButton::ctor()
{
    SetDefaults();
    SpriteControlBase::ctor();
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

// Swapping with empty temporaries releases the storage at once, where clear() would keep the
// capacity. The layers are plain pointers, so only the list goes and not the sprites.
// lastTransition points into the transition lists and has to be dropped along with them.
void ToggleButton::Finalize()
{
    StateAnimationList().swap(states);
    std::vector<std::string>().swap(stateLabels);
    std::vector<std::unique_ptr<TransitionGroup>>().swap(transitions);
    std::vector<SpriteRoot*>().swap(layers);
    std::string().swap(invokeMethod);
    std::vector<std::vector<int32_t>>().swap(layerStateTable);
    lastTransition = nullptr;
    SpriteControlBase::Finalize();
}

// This overload passes null in place of a rotation. The cast gives null when the created object is
// not a ToggleButton, so callers need to check the result.
ToggleButton* ToggleButton::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<ToggleButton*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "ToggleButton"));
}

ToggleButton* ToggleButton::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<ToggleButton*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "ToggleButton"));
}

// --- Lists and labels ----------------------------------------------------------------

std::string ToggleButton::get_CurrentStateName()
{
    // A negative index becomes a huge unsigned value in the cast, so the one size comparison
    // rejects both ends of the range.
    const size_t index = static_cast<size_t>(currentState);
    return index < states.size() && states[index] != nullptr ? states[index]->name : std::string();
}

StateAnimation* ToggleButton::get_startState()
{
    const size_t index = static_cast<size_t>(startToggleState);
    return index < states.size() ? states[index].get() : nullptr;
}

// The first frame of the starting state, not of the current one. It is null when that state is
// absent or has no frames, which ResetUVs tests for.
const SpriteFrameRecord* ToggleButton::get_restFrame()
{
    StateAnimation* state = get_startState();
    return state != nullptr && !state->frames.empty() ? state->frames[0].get() : nullptr;
}

TransitionGroup* ToggleButton::GetTransitions(int32_t index)
{
    return ControlStateLogic::GroupAt(transitions, index);
}

std::vector<TransitionGroup*> ToggleButton::get_Transitions()
{
    return ControlStateLogic::AllGroups(transitions);
}

std::string ToggleButton::GetStateLabel(int32_t index)
{
    return ControlStateLogic::LabelAt(stateLabels, index);
}

void ToggleButton::SetStateLabel(int32_t index, const std::string& label)
{
    ControlStateLogic::SetLabelAt(*this, stateLabels, index, label, currentState);
}

void ToggleButton::set_Text(const std::string& value)
{
    // Read before the base setter, which may create the text object; afterwards a new text could
    // not be told from one that was already there.
    const bool hadText = Live(textObject);
    SpriteControlBase::set_Text(value);
    ControlStateLogic::AddNewTextToTransitions(ControlStateLogic::AllGroups(transitions), hadText, textObject, TextGameObject());
}

// --- States --------------------------------------------------------------------------

int32_t ToggleButton::RingSize() const
{
    // The last state is left out: four states give 3, one gives 0 and an empty list gives -1.
    // SelectToggleState treats anything below 1 as no ring.
    return static_cast<int32_t>(states.size()) - 1;
}

// Only the first transition of a list is ever played. A missing group or an empty list gives null,
// which StartTransition and Start both allow for.
KitoTransition* ToggleButton::FirstTransition(int32_t list)
{
    TransitionGroup* group = GetTransitions(list);
    return group != nullptr && !group->list.empty() ? group->list[0].get() : nullptr;
}

void ToggleButton::StartTransition(int32_t list)
{
    // The earlier transition is stopped first so that two never drive the same objects from here.
    // lastTransition is then replaced even by null, so a later Stop cannot reach a transition of a
    // state already left.
    if (lastTransition != nullptr)
        lastTransition->Stop();
    lastTransition = FirstTransition(list);
    // A transition without animation records is never started.
    if (lastTransition != nullptr && lastTransition->get_ElementCount() > 0)
        lastTransition->Start();
}

// Answers -1 both for a layer without a matching animation and for any position outside the table,
// so callers need no range checks of their own.
int32_t ToggleButton::LayerIndex(size_t layer, int32_t column) const
{
    if (layer >= layerStateTable.size() || column < 0 || static_cast<size_t>(column) >= layerStateTable[layer].size())
        return -1;
    return layerStateTable[layer][static_cast<size_t>(column)];
}

// The answer is read after the change callbacks have run, so a callback that selects another state
// also changes what is returned.
int32_t ToggleButton::AdvanceState()
{
    SelectToggleState(currentState + 1);
    return currentState;
}

// Takes the first state with this name; an unknown name changes nothing and runs no callback. The
// index found still goes through the ring, so in a list of four the last name, index 3, selects
// state 0.
void ToggleButton::SelectToggleState(const std::string& name, bool suppressTransition)
{
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i] != nullptr && states[i]->name == name)
        {
            SelectToggleState(static_cast<int32_t>(i), suppressTransition);
            return;
        }
}

void ToggleButton::SelectToggleState(int32_t s, bool suppressTransition)
{
    // A list of fewer than two states has no ring: the toggle stays in
    // state 0 rather than dividing by zero.
    const int32_t ring = RingSize();
    // With four states the ring is 3: s = 2 stays 2, and stepping on to s = 3 gives 3 % 3 = 0,
    // which skips the disabled state at index 3.
    currentState = ring >= 1 ? s % ring : 0;
    // An inactive object gets its new index and tells its callbacks at once, but sprite, label,
    // layers and transition wait. The flag makes OnEnable select the same state again to show
    // them.
    if (!ControlScriptCalls::ActiveInHierarchy(*this))
    {
        stateChangedWhileInactive = true;
        changeDelegate.Invoke(this);
        return;
    }
    // There may be fewer animations than states, so a state without one leaves the sprite as it is
    // while the rest of the change goes on.
    if (static_cast<size_t>(currentState) < animations.size())
        SetState(currentState);
    ApplyStateLabel(currentState);
    UpdateCollider();
    // This records the column, but it returns early when the column is unchanged, and it unhides
    // layers even on a hidden toggle. The loop below covers both cases: it shows the looks again,
    // for instance after ShowDisabled, which leaves layerColumn alone, and it applies the toggle's
    // own hidden flag. It must therefore come second.
    SetLayerColumn(currentState);
    for (size_t i = 0; i < layers.size(); ++i)
    {
        SpriteRoot* layer = layers[i];
        if (!Live(layer))
            continue;
        const int32_t index = LayerIndex(i, currentState);
        if (index == -1)
            layer->Hide(true);
        else
        {
            layer->Hide(hidden);
            ControlStateLogic::ShowLayerState(*layer, index);
        }
    }
    if (suppressTransition)
    {
        // Without this the previous state's transition would go on animating over the new look. No
        // new one is started, so the state appears at once.
        if (lastTransition != nullptr)
            lastTransition->Stop();
    }
    else
        StartTransition(currentState);
    // The flag is still set while OnEnable replays a change, which keeps the callbacks from
    // hearing of it twice.
    if (!stateChangedWhileInactive)
        changeDelegate.Invoke(this);
}

void ToggleButton::SetLayerColumn(int32_t column)
{
    // Pointer events can ask for the same look again and again; returning here keeps them from
    // restarting the layer animations.
    if (layerColumn == column)
        return;
    layerColumn = column;
    for (size_t i = 0; i < layers.size(); ++i)
    {
        SpriteRoot* layer = layers[i];
        if (!Live(layer))
            continue;
        // A layer without a look for this column is hidden, not left as it was: one with no over
        // animation disappears while the pointer hovers and returns with the next column it has a
        // look for.
        const int32_t index = LayerIndex(i, column);
        if (index == -1)
            layer->Hide(true);
        else
        {
            layer->Hide(false);
            ControlStateLogic::ShowLayerState(*layer, index);
        }
    }
}

// Shows the last state without touching currentState, so set_isUsable(true) can go back to the
// state the user left. Unlike SetLayerColumn, it leaves a layer that has no disabled look showing
// what it showed before.
void ToggleButton::ShowDisabled()
{
    const int32_t last = static_cast<int32_t>(states.size()) - 1;
    if (last < 0)
        return;
    if (static_cast<size_t>(last) < animations.size())
        SetState(last);
    ApplyStateLabel(last);
    for (size_t i = 0; i < layers.size(); ++i)
    {
        const int32_t index = LayerIndex(i, last);
        if (index != -1 && Live(layers[i]))
            ControlStateLogic::ShowLayerState(*layers[i], index);
    }
    StartTransition(last);
}

void ToggleButton::set_isUsable(bool value)
{
    // Stored before the look changes, so change callbacks already read the new value. Enabling is
    // a full selection: it starts the state's transition and runs the callbacks even though the
    // index stays the same.
    usable = value;
    if (value)
        SelectToggleState(currentState);
    else
        ShowDisabled();
}

// --- Input -------------------------------------------------------------------------

void ToggleButton::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    // A disabled or hidden toggle reacts to nothing itself, yet the event still reaches the base
    // class at the end.
    if (usable && !hidden)
    {
        inputDelegate.Invoke(ptr);
        // A callback may have destroyed, disabled or hidden the toggle; so
        // may the change callbacks the new state runs.
        if (!deleted && usable && !hidden)
        {
            if (static_cast<int32_t>(ptr.eventKind) == invokeOnEvent)
            {
                SelectToggleState(currentState + 1);
                // The change callbacks may have destroyed the toggle, so sound, method call and
                // layer looks are skipped and only the base class sees the event.
                if (deleted)
                {
                    SpriteControlBase::OnInputRef(ptr);
                    return;
                }
                ControlStateLogic::PlayAndInvoke(*this, stateChangeSound);
            }
            // Comes after the state step, so Own means the state just selected. The over and
            // active columns alter the layers only; currentState stays the same.
            switch (LookAfterPointerEvent(ptr, suppressHighlightStates))
            {
            case PointerLook::Pressed: SetLayerColumn(activeColumn); break;
            case PointerLook::Hovered: SetLayerColumn(overColumn); break;
            case PointerLook::Own: SetLayerColumn(currentState); break;
            case PointerLook::Keep: break;
            }
        }
    }
    SpriteControlBase::OnInputRef(ptr);
}

// --- Lifecycle ---------------------------------------------------------------------

void ToggleButton::Awake()
{
    SpriteControlBase::Awake();
    // Only the index is taken here. Start wraps it and shows its look once the layer table exists.
    currentState = startToggleState;
}

void ToggleButton::Start()
{
    if (started)
        return;
    SpriteControlBase::Start();
    // Stores the address of the list itself, so layerGroups follows later changes to layers.
    layerGroups.assign(1, &layers);
    if (ControlScriptCalls::IsPlaying())
    {
        const int32_t n = static_cast<int32_t>(states.size());
        // Each row has n + 3 columns, all -1 to begin with. With n = 2, columns 0 and 1 are the
        // states, 3 is over and 4 is active, while column 2 stays -1.
        layerStateTable.assign(layers.size(), std::vector<int32_t>(static_cast<size_t>(n + 3), -1));
        overColumn = n + 1;
        activeColumn = n + 2;
        GameObject* self = get_gameObject();
        GameObject* textOwner = TextGameObject();
        for (size_t l = 0; l < layers.size(); ++l)
            if (layers[l] == nullptr)
                ControlScriptCalls::LogError(std::string(KitLiterals::kToggleNullLayerBefore) + get_name() + KitLiterals::kToggleNullLayerAfter);
        for (int32_t i = 0; i < n; ++i)
        {
            KitoTransition* transition = FirstTransition(i);
            if (transition != nullptr)
                transition->SetMainObject(self);
            for (size_t l = 0; l < layers.size(); ++l)
            {
                // The cast gives null for a null layer and for one that is not a SpriteBase. The
                // null layer is skipped; the other kind keeps -1 in each column and is hidden.
                auto* layerStates = dynamic_cast<SpriteBase*>(layers[l]);
                if (layers[l] == nullptr)
                    continue;
                const int32_t index = layerStates != nullptr && states[static_cast<size_t>(i)] != nullptr
                                          ? layerStates->FindStateIndex(states[static_cast<size_t>(i)]->name)
                                          : -1;
                layerStateTable[l][static_cast<size_t>(i)] = index;
                // Only layers that have a look for this state join its transition, so it does not
                // animate layers that are hidden in that state.
                if (index != -1 && transition != nullptr)
                    transition->AddAffectedObject(ControlScriptCalls::GameObjectOf(*layers[l]));
            }
            if (textOwner != nullptr && transition != nullptr)
                transition->AddAffectedObject(textOwner);
        }
        for (size_t l = 0; l < layers.size(); ++l)
        {
            auto* layerStates = dynamic_cast<SpriteBase*>(layers[l]);
            if (layers[l] == nullptr)
                continue;
            layerStateTable[l][static_cast<size_t>(overColumn)] =
                layerStates != nullptr ? layerStates->FindStateIndex(KitLiterals::kButtonStateNames[1]) : -1;
            layerStateTable[l][static_cast<size_t>(activeColumn)] =
                layerStates != nullptr ? layerStates->FindStateIndex(KitLiterals::kButtonStateNames[2]) : -1;
            const int32_t now = LayerIndex(l, currentState);
            if (now == -1)
                layers[l]->Hide(true);
            else
                ControlStateLogic::ShowLayerState(*layers[l], now);
        }
        if (!Live(collider))
            AddCollider();
        // Shows the starting state without playing its transition. It has to follow the table
        // setup, as an empty table would hide every layer.
        SelectToggleState(currentState, true);
    }
    if (batched && hidden)
        Hide(true);
}

void ToggleButton::OnEnable()
{
    SpriteControlBase::OnEnable();
    if (!stateChangedWhileInactive)
        return;
    // The callbacks heard of the change when it happened.
    SelectToggleState(currentState);
    // Cleared only after the selection, which reads it to decide whether to run the callbacks.
    stateChangedWhileInactive = false;
}

void ToggleButton::ResetUVs()
{
    // The frame data is replaced before the base method runs. Without a rest frame the earlier
    // data stays in use.
    const SpriteFrameRecord* rest = get_restFrame();
    if (rest != nullptr)
        frameData = rest->ToStruct();
    SpriteControlBase::ResetUVs();
}

// --- Scenes ------------------------------------------------------------------------

void ToggleButton::OnBeforeSerialize()
{
    SaveControlFields();
    savedStates = ControlSceneFields::SaveStates(states);
    savedStateLabels = ControlSceneFields::SaveStrings(stateLabels);
    // Each group is dereferenced, so the list must hold no null entries; loading fills empty slots
    // for that reason.
    savedTransitions = ControlSceneFields::SaveGroups(transitions.size(), [this](size_t i) -> TransitionGroup& { return *transitions[i]; });
    savedLayers = ControlSceneFields::SaveSprites(layers);
    ControlStateLogic::SaveInvocation(*this);
    savedStateChangeSound = ControlSceneFields::SaveRef(stateChangeSound);
}

void ToggleButton::OnAfterDeserialize()
{
    LoadControlFields();
    ControlSceneFields::LoadStates(savedStates, states);
    ControlSceneFields::LoadStrings(savedStateLabels, stateLabels);
    // As many lists as were saved, each with the saved transitions.
    if (const ControlSceneFields::Groups* groups = savedTransitions.Get())
    {
        // Resizing drops surplus lists and adds null slots, which the loop turns into empty
        // groups. With the constructor's two lists and five saved, three new groups are made
        // before LoadGroups fills them.
        transitions.resize(static_cast<size_t>(groups->Length()));
        for (auto& group : transitions)
            if (group == nullptr)
                group = std::make_unique<TransitionGroup>();
    }
    ControlSceneFields::LoadGroups(savedTransitions,
                                   [this](size_t i) { return i < transitions.size() ? transitions[i].get() : nullptr; });
    ControlSceneFields::LoadSprites(savedLayers, layers);
    ControlStateLogic::LoadInvocation(*this);
    ControlSceneFields::LoadRef(savedStateChangeSound, stateChangeSound);
}

// --- Copying -------------------------------------------------------------------------

void ToggleButton::Copy(SpriteRoot* source)
{
    CopyWithFlags(source, kCopyEveryPart);
}

void ToggleButton::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    // The base class copies its part first, whatever the type of the source. A source that is not
    // a ToggleButton then ends the copy there.
    SpriteControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<ToggleButton*>(source);
    if (other == nullptr)
        return;
    if ((flags & kCopyOptions) != 0)
        startToggleState = other->startToggleState;
    if ((flags & kCopyStatus) != 0)
    {
        lastTransition = other->lastTransition;
        // Selection happens only in play mode. The source's index is wrapped by this toggle's own
        // ring: index 4 with a ring of 3 gives state 1.
        if (ControlScriptCalls::IsPlaying())
            SelectToggleState(other->currentState);
    }
    if ((flags & kCopyHandlers) != 0)
        ControlStateLogic::CopyInvocation(*this, *other);
    if ((flags & kCopySounds) != 0)
        stateChangeSound = other->stateChangeSound;
}

// --- Editor rows -------------------------------------------------------------------

float ToggleButton::DrawStateListRow(int32_t selected, bool wide)
{
    return ToggleStateRows::DrawStateListRow(states, transitions, stateLabels, startToggleState, selected, wide, [this] {
        // The new state goes before the last one, so the disabled look keeps its place at the end.
        // With two states it is inserted at index 1 and the disabled state moves to 2; the
        // transition list is inserted the same way to stay in step.
        const size_t beforeLast = states.empty() ? 0 : states.size() - 1;
        states.insert(states.begin() + static_cast<std::ptrdiff_t>(beforeLast),
                      NewState(KitLiterals::kToggleAddedStatePrefix + std::to_string(states.size() - 1)));
        const size_t listAt = transitions.empty() ? 0 : transitions.size() - 1;
        transitions.insert(transitions.begin() + static_cast<std::ptrdiff_t>(listAt), ToggleStateRows::OneTransitionList());
        const size_t labelAt = stateLabels.empty() ? 0 : stateLabels.size() - 1;
        stateLabels.insert(stateLabels.begin() + static_cast<std::ptrdiff_t>(labelAt), KitLiterals::kKeepTextMarker);
    });
}

float ToggleButton::DrawStateNameRow(int32_t selected)
{
    // Hands out a pointer to the stored name itself, so an edit changes the state directly; a null
    // state gives null.
    return ToggleStateRows::DrawStateNameRow(states.size(), selected, [this](size_t i) -> std::string* {
        return states[i] != nullptr ? &states[i]->name : nullptr;
    });
}
