/*
 * Shows one button state at a time; a change of state brings its own frames, label, usability,
 * layers and transition. Pointer records enter at OnInputRef, pass the input delegate and the
 * state logic, go up through the base class and only then lead to the action. While a press
 * transition has to finish, ShowState hands the change to QueueChange, which leaves it to that
 * transition's end callback. Start builds the table that ties button states to layer states, so
 * layers follow the button only after it has run in play. Callbacks may destroy the button, so
 * `deleted` is read again after them.
 */
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlStateLogic.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;
using ControlSharedLogic::Live;

namespace
{
// Guards the arrays indexed by state: a negative number cast to size_t would become a huge index.
bool IsButtonState(int32_t state)
{
    return state >= 0 && state < Button::kStateCount;
}

// Registering, running and dropping the queued change all build their entry here, so they name the
// same object and function.
TransitionEndDelegate::Entry QueuedChangeEntry(Button* button)
{
    return {button, &Button::RunQueuedChange};
}
} // namespace

Button::Button()
{
    for (int32_t s = 0; s < kStateCount; ++s)
    {
        // Pushed in state order, because the position in the list is the state number everywhere
        // else.
        states.push_back(std::make_unique<StateAnimation>(KitLiterals::kButtonStateNames[s]));
        states.back()->framesPerSecond = 15.0F;
    }
    ControlStateLogic::FillButtonTransitions(transitions, stateLabels);
}

void Button::SetDefaults()
{
    SpriteControlBase::SetDefaults();
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void Button::ctor()
{
    SetDefaults();
    SpriteControlBase::ctor();
    // Set again after the base ctor, so that Tap stands whatever that call leaves in the field.
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void Button::Finalize()
{
    // Swapping with an empty temporary gives the storage back, which clear() need not do.
    StateAnimationList().swap(states);
    for (TransitionGroup& group : transitions)
        std::vector<std::shared_ptr<KitoTransition>>().swap(group.list);
    for (std::string& label : stateLabels)
        std::string().swap(label);
    std::vector<SpriteRoot*>().swap(layers);
    std::string().swap(invokeMethod);
    std::vector<std::array<int32_t, kStateCount>>().swap(layerStateIndex);
    // Both are plain pointers to transitions owned by the lists released above, so they must not
    // outlive them.
    lastTransition = queuedTransition = nullptr;
    SpriteControlBase::Finalize();
}

Button* Button::Create(const std::string& name, Vector3 position)
{
    // The cast gives null when the created control is not a Button, so callers have to test the
    // result.
    return dynamic_cast<Button*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "Button"));
}

Button* Button::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<Button*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "Button"));
}

int32_t Button::TransitionIndex(int32_t newState, int32_t previous)
{
    // The row is the new state, the column the previous one, and the value the position in the new
    // state's transition list. Going to state 0 from state 3 reads row 0, column 3 and picks
    // transition 2; going to state 1 from state 2 picks transition 1.
    static constexpr int32_t kIndex[kStateCount][kStateCount] = {{0, 0, 1, 2}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 2, 0}};
    if (!IsButtonState(newState) || !IsButtonState(previous))
        return 0;
    return kIndex[newState][previous];
}

// --- Lists, labels and text ------------------------------------------------------

TransitionGroup* Button::GetTransitions(int32_t index)
{
    return ControlStateLogic::GroupAt(transitions, index);
}

std::vector<TransitionGroup*> Button::get_Transitions()
{
    return ControlStateLogic::AllGroups(transitions);
}

std::string Button::GetStateLabel(int32_t index)
{
    return ControlStateLogic::LabelAt(stateLabels, index);
}

void Button::SetStateLabel(int32_t index, const std::string& label)
{
    ControlStateLogic::SetLabelAt(*this, stateLabels, index, label, shownState);
}

void Button::set_Text(const std::string& value)
{
    // Read before the base setter, since afterwards a text object made by that call could not be
    // told from one that was already there.
    const bool hadText = Live(textObject);
    SpriteControlBase::set_Text(value);
    ControlStateLogic::AddNewTextToTransitions(ControlStateLogic::AllGroups(transitions), hadText, textObject, TextGameObject());
}

// --- States -------------------------------------------------------------------------

int32_t Button::StateFrameCount(int32_t state)
{
    // A state out of range, a list too short and an empty slot all count as no frames, so a caller
    // needs only one test.
    if (!IsButtonState(state) || static_cast<size_t>(state) >= states.size() || states[static_cast<size_t>(state)] == nullptr)
        return 0;
    return static_cast<int32_t>(states[static_cast<size_t>(state)]->frames.size());
}

void Button::set_isUsable(bool value)
{
    const bool wasUsable = usable;
    // Set here although ShowState sets it too: when the change is queued, ShowState returns before
    // it reaches that line. Enabling a button that is already usable keeps its shown state, so a
    // pressed one is not reset.
    usable = value;
    if (!value)
        ShowState(kButtonDisabled);
    else if (!wasUsable)
        ShowState(kButtonNormal);
}

bool Button::WaitingForPressTransition()
{
    return ControlStateLogic::WaitingForPressTransition(*this);
}

void Button::ShowState(int32_t state, bool suppressTransition)
{
    if (state == shownState)
        return;
    if (WaitingForPressTransition())
    {
        QueueChange(state, suppressTransition);
        return;
    }
    // Kept because the choice of transition below depends on the state being left.
    const int32_t previous = shownState;
    shownState = state;
    // A state without frames keeps the picture of the state before it.
    if (StateFrameCount(state) >= 1)
        SetState(state);
    ApplyStateLabel(state);
    usable = state != kButtonDisabled;
    UpdateCollider();
    for (size_t i = 0; i < layers.size(); ++i)
    {
        // A layer destroyed since start is left out.
        SpriteRoot* layer = layers[i];
        if (!Live(layer))
            continue;
        // Gives -1 for a layer without this state, and also for a layer the table does not cover,
        // such as one added after Start; either way the layer is hidden.
        const int32_t index = i < layerStateIndex.size() && IsButtonState(state) ? layerStateIndex[i][static_cast<size_t>(state)] : -1;
        if (index == -1)
            layer->Hide(true);
        else
        {
            // Passes on the button's own flag, so a state change on a hidden button does not bring
            // its layers into view.
            layer->Hide(hidden);
            ControlStateLogic::ShowLayerState(*layer, index);
        }
    }
    if (lastTransition != nullptr)
        lastTransition->Stop();
    lastTransition = nullptr;
    if (!IsButtonState(state))
        return;
    const std::vector<std::shared_ptr<KitoTransition>>& list = transitions[static_cast<size_t>(state)].list;
    const size_t chosen = static_cast<size_t>(TransitionIndex(state, previous));
    // Null when the list is shorter than the chosen position. Then, as with a transition without
    // elements, lastTransition stays null and nothing plays.
    KitoTransition* next = chosen < list.size() ? list[chosen].get() : nullptr;
    if (next == nullptr || next->get_ElementCount() == 0)
        return;
    lastTransition = next;
    next->Start();
    // A suppressed transition is started and ended at once instead of being skipped.
    if (suppressTransition)
        next->End();
}

// Expects a non-null lastTransition, the press transition being waited for. A later call
// overwrites the queued state and transition, so the last request wins.
void Button::QueueChange(int32_t state, bool suppressTransition)
{
    if (deleted || !IsButtonState(state))
        return;
    const std::vector<std::shared_ptr<KitoTransition>>& list = transitions[static_cast<size_t>(state)].list;
    // The previous state is fixed to active, because the queued change will leave the pressed
    // state.
    const size_t chosen = static_cast<size_t>(TransitionIndex(state, kButtonActive));
    queuedTransition = chosen < list.size() ? list[chosen].get() : nullptr;
    queuedState = state;
    if (!suppressTransition)
    {
        // One entry is enough for any number of requests, as the callback works from the queued
        // fields; a second entry would run the change twice.
        if (!endDelegateRegistered)
            lastTransition->AddTransitionEndDelegate(QueuedChangeEntry(this));
        endDelegateRegistered = true;
        return;
    }
    lastTransition->End();
    lastTransition = queuedTransition;
    if (lastTransition != nullptr)
    {
        lastTransition->Start();
        lastTransition->End();
    }
}

void Button::RunQueuedChange(void* self, KitoTransition* transition)
{
    // The entry was built from a Button pointer, so the cast back has to name Button too, not a
    // base class.
    auto* button = static_cast<Button*>(self);
    ControlStateLogic::RunQueuedChange(*button, transition, QueuedChangeEntry(button));
}

// --- Input ---------------------------------------------------------------------------

void Button::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (Unavailable())
    {
        // An unavailable button skips its delegate, state change and action, but the record still
        // goes up.
        SpriteControlBase::OnInputRef(ptr);
        return;
    }
    if (!inputDelegate.IsEmpty())
    {
        inputDelegate.Invoke(ptr);
        // A callback may have destroyed, disabled or hidden the button; its
        // container still hears the record.
        if (deleted || Unavailable())
        {
            SpriteControlBase::OnInputRef(ptr);
            return;
        }
    }
    // shownState changes here, before the container hears the record. ActionButton reads it before
    // calling this method and so sees the state from the previous event.
    ControlStateLogic::ShowStateForPointer(*this, ptr);
    SpriteControlBase::OnInputRef(ptr);
    // The container the record went up to may have destroyed the button.
    if (!deleted)
        ControlStateLogic::ActAfterPointer(*this, ptr);
}

void Button::Act(bool withSound)
{
    ControlStateLogic::Act(*this, withSound);
}

// --- Lifecycle ---------------------------------------------------------------------

void Button::Start()
{
    if (started)
        return;
    SpriteControlBase::Start();
    if (ControlScriptCalls::IsPlaying())
    {
        // Stores the address of the member list, not a copy, so later changes to layers are seen
        // through it.
        layerGroups.assign(1, &layers);
        GameObject* self = get_gameObject();
        GameObject* textOwner = TextGameObject();
        for (TransitionGroup& group : transitions)
            for (const std::shared_ptr<KitoTransition>& transition : group.list)
            {
                if (transition == nullptr)
                    continue;
                transition->SetMainObject(self);
                if (textOwner != nullptr)
                    transition->AddAffectedObject(textOwner);
            }
        // One row per layer, one column per button state, each holding the layer's own state index
        // or -1. A layer with only the name for button state 2, as its own state 0, ends with {-1,
        // -1, 0, -1}: shown in state 2 and hidden in the rest. A null layer keeps its row of -1.
        layerStateIndex.assign(layers.size(), {-1, -1, -1, -1});
        for (size_t i = 0; i < layers.size(); ++i)
        {
            SpriteRoot* layer = layers[i];
            if (layer == nullptr)
            {
                ControlScriptCalls::LogError(std::string(KitLiterals::kButtonNullLayerBefore) + get_name() + KitLiterals::kButtonNullLayerAfter);
                continue;
            }
            auto* layerStates = dynamic_cast<SpriteBase*>(layer);
            for (int32_t s = 0; s < kStateCount; ++s)
            {
                // A layer that is not a SpriteBase has no named states, so it gets -1 throughout
                // and stays hidden.
                const int32_t index = layerStates != nullptr ? layerStates->FindStateIndex(KitLiterals::kButtonLayerStateNames[s]) : -1;
                layerStateIndex[i][static_cast<size_t>(s)] = index;
                if (index == -1)
                    continue;
                // The layer joins only the transitions into states it has itself.
                for (const std::shared_ptr<KitoTransition>& transition : transitions[static_cast<size_t>(s)].list)
                    if (transition != nullptr)
                        transition->AddAffectedObject(ControlScriptCalls::GameObjectOf(*layer));
            }
            // The layers are set up directly, because ShowState returns at once for the state
            // already shown.
            const int32_t now = IsButtonState(shownState) ? layerStateIndex[i][static_cast<size_t>(shownState)] : -1;
            if (now == -1)
                layer->Hide(true);
            else
                ControlStateLogic::ShowLayerState(*layer, now);
        }
        if (!Live(collider))
            AddCollider();
        if (IsButtonState(shownState) && static_cast<size_t>(shownState) < animations.size())
            SetState(shownState);
    }
    if (batched && hidden)
        Hide(true);
}

void Button::OnEnable()
{
    SpriteControlBase::OnEnable();
    ControlStateLogic::ResetOnEnable(*this);
}

void Button::OnDisable()
{
    // Dropped ahead of the call that ends the transition, since that end is what would run the
    // queued change.
    ControlStateLogic::DropQueuedChange(*this, QueuedChangeEntry(this));
    SpriteControlBase::OnDisable();
    ControlStateLogic::EndTransitionOnDisable(*this);
}

void Button::ResetUVs()
{
    // The frame count includes null entries, so the first frame is tested by itself. Without one,
    // frameData keeps its value for the base call.
    if (StateFrameCount(kButtonNormal) >= 1 && states[0]->frames[0] != nullptr)
        frameData = states[0]->frames[0]->ToStruct();
    SpriteControlBase::ResetUVs();
}

// --- Scenes ------------------------------------------------------------------------

void Button::OnBeforeSerialize()
{
    SaveControlFields();
    savedStates = ControlSceneFields::SaveStates(states);
    savedLayers = ControlSceneFields::SaveSprites(layers);
    ControlStateLogic::SaveButtonFields(*this);
}

void Button::OnAfterDeserialize()
{
    LoadControlFields();
    // Data without a field keeps what the control has.
    ControlSceneFields::LoadStates(savedStates, states);
    ControlSceneFields::LoadSprites(savedLayers, layers);
    ControlStateLogic::LoadButtonFields(*this);
}

// --- Copying -------------------------------------------------------------------------

void Button::Copy(SpriteRoot* source)
{
    CopyWithFlags(source, kCopyEveryPart);
}

void Button::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    SpriteControlBase::CopyWithFlags(source, flags);
    // A source that is another kind of control gives null here, and only the base parts are
    // copied.
    if (auto* other = dynamic_cast<Button*>(source))
        ControlStateLogic::CopyButtonParts(*this, *other, flags);
}
