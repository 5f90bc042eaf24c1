/*
 * Keeps a selected flag and turns it into a sprite animation, a label, layer sprites and a
 * transition. The chosen input event makes OnInputRef call set_Value(true); SetValue then
 * deselects the rest of the group, has SetButtonState work out and show the state, and runs the
 * change delegate last. States 0 to 2 index the animations, labels and transitions alike, while
 * layers also use 3 and 4. SetButtonState shows nothing until the control has started, and Start
 * builds the table that maps layers to states. Delegates may destroy the button, so deleted is
 * checked again after them.
 */
#include "TouchUI/Controls/RadioButton.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include <algorithm>
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlStateLogic.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/PanelScriptCalls.h"

using namespace OrvelEngine;
using ControlSharedLogic::Live;

namespace
{
// Layer states 3 and 4 answer false: there are transitions for 0 to 2 only, and callers index with
// the state next.
bool IsRadioButtonState(int32_t state)
{
    return state >= 0 && state < RadioButton::kStateCount;
}
} // namespace

RadioButton::RadioButton()
{
    // Per state, its animation.
    const char* const names[kStateCount] = {KitLiterals::kRadioSelectedState, KitLiterals::kRadioUnselectedState,
                                            KitLiterals::kButtonStateNames[3]};
    // The order has to be that of RadioState, because states is indexed by the state number: 0
    // selected, 1 unselected, 2 disabled.
    for (int32_t s = 0; s < kStateCount; ++s)
    {
        states.push_back(std::make_unique<StateAnimation>(names[s]));
        states.back()->framesPerSecond = 15.0F;
    }
    ControlStateLogic::FillRadioTransitions(transitions, stateLabels);
}

void RadioButton::SetDefaults()
{
    SpriteControlBase::SetDefaults();
    groupByParent = true;
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void RadioButton::ctor()
{
    SpriteControlBase::ctor();
    groupByParent = true;
    // OnInputRef compares an event's kind with this number, so by default a tap chooses the
    // button.
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void RadioButton::Finalize()
{
    // A button never woken gets no OnDestroy, so it may still be listed;
    // its group pointer may be stale, only the registered groups are asked.
    RadioGroup::ForgetMember(this);
    group = nullptr;
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    StateAnimationList().swap(states);
    for (TransitionGroup& list : transitions)
        std::vector<std::shared_ptr<KitoTransition>>().swap(list.list);
    for (std::string& label : stateLabels)
        std::string().swap(label);
    std::vector<SpriteRoot*>().swap(layers);
    std::string().swap(invokeMethod);
    std::vector<std::array<int32_t, kLayerStateCount>>().swap(layerStateTable);
    // This pointer owns nothing and pointed into the transition lists emptied above, so it must
    // not outlive them.
    currentTransition = nullptr;
    SpriteControlBase::Finalize();
}

RadioButton* RadioButton::Create(const std::string& name, Vector3 position)
{
    // The cast answers null if the created object is not a RadioButton, so the class name passed
    // here has to match.
    return dynamic_cast<RadioButton*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "RadioButton"));
}

RadioButton* RadioButton::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<RadioButton*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "RadioButton"));
}

int32_t RadioButton::TransitionIndex(int32_t newState, int32_t old)
{
    if (newState == old)
        return -1;
    // The other two states in order: a change from the higher one takes
    // the second transition, from the lower one (or from outside) the first.
    const int32_t higher = newState == 2 ? 1 : 2;
    // Into 0, a change from 1 gives index 0 and from 2 gives 1. Into 1, from 0 gives 0 and from 2
    // gives 1. Into 2, from 0 gives 0 and from 1 gives 1.
    return old == higher ? 1 : 0;
}

// --- Lists, labels and text --------------------------------------------------------

TransitionGroup* RadioButton::GetTransitions(int32_t index)
{
    return ControlStateLogic::GroupAt(transitions, index);
}

std::vector<TransitionGroup*> RadioButton::get_Transitions()
{
    return ControlStateLogic::AllGroups(transitions);
}

std::string RadioButton::GetStateLabel(int32_t index)
{
    return ControlStateLogic::LabelAt(stateLabels, index);
}

void RadioButton::SetStateLabel(int32_t index, const std::string& label)
{
    ControlStateLogic::SetLabelAt(*this, stateLabels, index, label, shownState);
}

void RadioButton::set_Text(const std::string& v)
{
    // Read before the base call, which may change textObject; afterwards it could no longer be
    // told whether the text is new to the transitions.
    const bool hadText = Live(textObject);
    SpriteControlBase::set_Text(v);
    ControlStateLogic::AddNewTextToTransitions(ControlStateLogic::AllGroups(transitions), hadText, textObject, TextGameObject());
}

// --- Value and group ------------------------------------------------------------------

void RadioButton::SetValue(bool v, bool instant)
{
    // The new value is stored before the others are deselected, so their callbacks already read
    // it. Setting the same value again still deselects the others and refreshes the look, but the
    // delegate runs only when old and new differ.
    const bool old = value;
    value = v;
    // A false value leaves the group alone, so deselecting one member does not set off another
    // round, and a group may end up with nothing selected.
    if (v)
        DeselectOthers();
    // The others' change callbacks may have destroyed this button.
    if (deleted)
        return;
    SetButtonState(instant);
    if (old != v)
        changeDelegate.Invoke(this);
}

void RadioButton::DeselectOthers()
{
    if (group != nullptr)
        group->DeselectAllBut(this);
}

void RadioButton::LeaveGroup()
{
    ControlStateLogic::LeaveGroup(*this);
}

void RadioButton::SetGroup(int32_t number)
{
    ControlStateLogic::JoinGroup(*this, number);
}

void RadioButton::SetGroup(GameObject* gameObject)
{
    // The transform's instance id serves as the group number, so buttons given the same transform
    // share a group.
    SetGroup(PanelScriptCalls::TransformInstanceId(PanelScriptCalls::TransformOf(gameObject)));
}

void RadioButton::SetGroup(Transform* transform)
{
    SetGroup(PanelScriptCalls::TransformInstanceId(transform));
}

// --- States ---------------------------------------------------------------------------

bool RadioButton::ShowSprite(int32_t state)
{
    // A state without frames leaves the last animation showing. SetButtonState ignores the false
    // answer and still updates the label, layers and transition.
    if (!IsRadioButtonState(state) || static_cast<size_t>(state) >= states.size() || states[static_cast<size_t>(state)] == nullptr ||
        states[static_cast<size_t>(state)]->frames.empty())
        return false;
    SetState(state);
    return true;
}

int32_t RadioButton::LayerIndex(size_t layer, int32_t state) const
{
    // A layer past the end of the table, such as one added after Start sized it, answers -1 just
    // like a layer with no animation for the state.
    if (layer >= layerStateTable.size() || state < 0 || state >= kLayerStateCount)
        return -1;
    return layerStateTable[layer][static_cast<size_t>(state)];
}

void RadioButton::StartStateTransition(int32_t newState, int32_t old)
{
    const int32_t index = TransitionIndex(newState, old);
    if (index < 0 || !IsRadioButtonState(newState))
    {
        currentTransition = nullptr;
        return;
    }
    const std::vector<std::shared_ptr<KitoTransition>>& list = transitions[static_cast<size_t>(newState)].list;
    // The pointer is borrowed from the shared_ptr in the list, so the list has to keep that
    // transition for as long as it is current. A list too short for the index gives no transition.
    currentTransition = static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
    if (currentTransition != nullptr)
        currentTransition->Start();
}

void RadioButton::SetButtonState(bool instant)
{
    if (spriteQuad == nullptr || !started)
        return;
    const int32_t old = shownState;
    // Recorded even when the object is inactive and nothing is drawn. Selected while inactive, the
    // button goes from 1 to 0 now; when OnEnable returns here both states are 0, so the new look
    // appears without a transition.
    shownState = usable ? (value ? kRadioSelected : kRadioUnselected) : kRadioDisabled;
    const int32_t s = std::clamp(shownState, 0, kStateCount - 1);
    if (!ControlScriptCalls::ActiveInHierarchy(*this))
    {
        // Shown when the object is enabled again.
        stateDirty = true;
        return;
    }
    ShowSprite(s);
    ApplyStateLabel(s);
    UpdateCollider();
    // Also takes the layers out of hover or press, for example from 3 back to the button's own 0.
    SetLayerState(shownState);
    // With the state unchanged, a running transition is left to finish; StartStateTransition then
    // only drops the pointer to it.
    if (currentTransition != nullptr && s != old)
        currentTransition->Stop();
    StartStateTransition(s, old);
    if (instant && currentTransition != nullptr)
        currentTransition->End();
}

void RadioButton::SetLayerState(int32_t state)
{
    // An unchanged state does no work, so a layer altered in the meantime is not shown afresh
    // until the state differs.
    if (state == layerState)
        return;
    layerState = state;
    for (size_t i = 0; i < layers.size(); ++i)
    {
        SpriteRoot* layer = layers[i];
        if (!Live(layer))
            continue;
        const int32_t index = LayerIndex(i, state);
        // A layer without an animation for this state is hidden outright. The others follow the
        // button's own hidden flag, so a hidden button does not bring its layers back.
        if (index == -1)
            layer->Hide(true);
        else
        {
            layer->Hide(hidden);
            ControlStateLogic::ShowLayerState(*layer, index);
        }
    }
}

void RadioButton::ShowDisabled()
{
    ShowSprite(kRadioDisabled);
    ApplyStateLabel(kRadioDisabled);
    for (size_t i = 0; i < layers.size(); ++i)
    {
        const int32_t index = LayerIndex(i, kRadioDisabled);
        // Unlike in SetLayerState, a layer with no disabled animation stays as it is.
        if (index != -1 && Live(layers[i]))
            ControlStateLogic::ShowLayerState(*layers[i], index);
    }
    if (currentTransition != nullptr)
        currentTransition->Stop();
    // shownState still holds the old state and picks the transition. Storing 2 first would make
    // both states equal, and none would start.
    StartStateTransition(kRadioDisabled, shownState);
    shownState = kRadioDisabled;
}

void RadioButton::set_isUsable(bool v)
{
    // Set first because UpdateState derives the state from it: enabled again, a selected button
    // goes to 0 and an unselected one to 1.
    usable = v;
    if (!v)
        ShowDisabled();
    else
        UpdateState();
}

void RadioButton::ResetUVs()
{
    // The default value decides here, not the current one, in line with Awake, which starts the
    // button from it. The first frame has to be in frameData before the base call below.
    const int32_t s = usable ? (defaultValue ? kRadioSelected : kRadioUnselected) : kRadioDisabled;
    if (static_cast<size_t>(s) < states.size() && states[static_cast<size_t>(s)] != nullptr && !states[static_cast<size_t>(s)]->frames.empty() &&
        states[static_cast<size_t>(s)]->frames[0] != nullptr)
        frameData = states[static_cast<size_t>(s)]->frames[0]->ToStruct();
    SpriteControlBase::ResetUVs();
}

// --- Input ----------------------------------------------------------------------------

void RadioButton::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (usable && !hidden)
    {
        inputDelegate.Invoke(ptr);
        // A callback may have destroyed, disabled or hidden the button; so
        // may the change callbacks choosing it runs.
        if (!deleted && usable && !hidden)
        {
            if (static_cast<int32_t>(ptr.eventKind) == invokeOnEvent)
            {
                // The event only ever sets true, so a second tap does not deselect the button;
                // that takes another member or a direct call.
                set_Value(true);
                if (deleted)
                {
                    SpriteControlBase::OnInputRef(ptr);
                    return;
                }
                ControlStateLogic::PlayAndInvoke(*this, soundToPlay);
            }
            // Hover and press change only the layers, not shownState, which is why Own can put
            // them back from it.
            switch (LookAfterPointerEvent(ptr, noHoverEffect))
            {
            case PointerLook::Pressed: SetLayerState(kRadioLayerPressed); break;
            case PointerLook::Hovered: SetLayerState(kRadioLayerHovered); break;
            case PointerLook::Own: SetLayerState(shownState); break;
            case PointerLook::Keep: break;
            }
        }
    }
    // A disabled or hidden button skips everything above, yet the base still gets the event.
    SpriteControlBase::OnInputRef(ptr);
}

// --- Lifecycle ----------------------------------------------------------------------------

void RadioButton::Awake()
{
    SpriteControlBase::Awake();
    // Overwrites a value assigned before Awake; defaultValue is the one to set for the initial
    // state.
    value = defaultValue;
}

void RadioButton::Start()
{
    if (started)
        return;
    SpriteControlBase::Start();
    // Holds a pointer to the layer list itself, not a copy.
    layerGroups.assign(1, &layers);
    shownState = usable ? (value ? kRadioSelected : kRadioUnselected) : kRadioDisabled;
    if (ControlScriptCalls::IsPlaying())
    {
        GameObject* self = get_gameObject();
        GameObject* textOwner = TextGameObject();
        for (TransitionGroup& list : transitions)
            for (const std::shared_ptr<KitoTransition>& transition : list.list)
            {
                if (transition == nullptr)
                    continue;
                transition->SetMainObject(self);
                if (textOwner != nullptr)
                    transition->AddAffectedObject(textOwner);
            }
        // Rows start as -1 and match layers by index. A null layer keeps its row of -1, so the
        // layers after it stay aligned.
        layerStateTable.assign(layers.size(), {-1, -1, -1, -1, -1});
        for (size_t i = 0; i < layers.size(); ++i)
        {
            SpriteRoot* layer = layers[i];
            if (layer == nullptr)
            {
                ControlScriptCalls::LogError(std::string(KitLiterals::kButtonNullLayerBefore) + get_name() + KitLiterals::kButtonNullLayerAfter);
                continue;
            }
            auto* layerStates = dynamic_cast<SpriteBase*>(layer);
            for (int32_t s = 0; s < kLayerStateCount; ++s)
                layerStateTable[i][static_cast<size_t>(s)] =
                    layerStates != nullptr ? layerStates->FindStateIndex(KitLiterals::kRadioLayerStateNames[s]) : -1;
            // Hover and press have no transitions, so the loop stops at 2. A layer joins only the
            // transitions into states it has an animation for.
            for (int32_t s = 0; s < kStateCount; ++s)
            {
                if (layerStateTable[i][static_cast<size_t>(s)] == -1)
                    continue;
                for (const std::shared_ptr<KitoTransition>& transition : transitions[static_cast<size_t>(s)].list)
                    if (transition != nullptr)
                        transition->AddAffectedObject(ControlScriptCalls::GameObjectOf(*layer));
            }
            const int32_t now = LayerIndex(i, shownState);
            if (now == -1)
                layer->Hide(true);
            else
            {
                layer->Hide(hidden);
                ControlStateLogic::ShowLayerState(*layer, now);
            }
        }
        if (!Live(collider))
            AddCollider();
        // The state made to look new, so its transition runs and ends at once.
        if (shownState == kRadioSelected || shownState == kRadioUnselected)
            shownState = 1 - shownState;
        // For a selected button shownState was just turned from 0 to 1, so this change from 1 to 0
        // starts transition 0 and ends it. The value itself stays the same, so this button's
        // change delegate does not run.
        SetValue(value, true);
        ControlStateLogic::JoinStartGroup(*this);
    }
    if (batched && hidden)
        Hide(true);
}

void RadioButton::OnEnable()
{
    SpriteControlBase::OnEnable();
    if (!stateDirty)
        return;
    // Cleared before the update, because SetButtonState sets it again if the object is still
    // inactive.
    stateDirty = false;
    UpdateState();
}

void RadioButton::OnDestroy()
{
    SpriteControlBase::OnDestroy();
    LeaveGroup();
}

// --- Scenes -----------------------------------------------------------------------------

void RadioButton::OnBeforeSerialize()
{
    SaveControlFields();
    savedStates = ControlSceneFields::SaveStates(states);
    savedLayers = ControlSceneFields::SaveSprites(layers);
    // Covers the radio settings both kinds of radio button have; animations and layers exist only
    // here and are saved above.
    ControlStateLogic::SaveRadioFields(*this);
}

void RadioButton::OnAfterDeserialize()
{
    LoadControlFields();
    // Data without a field keeps what the control has.
    ControlSceneFields::LoadStates(savedStates, states);
    ControlSceneFields::LoadSprites(savedLayers, layers);
    ControlStateLogic::LoadRadioFields(*this);
}

// --- Copying --------------------------------------------------------------------------------

void RadioButton::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    SpriteControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<RadioButton*>(source);
    if (other == nullptr)
        return;
    if ((flags & kCopyStatus) != 0)
    {
        // Taken before set_Value, where it counts as the previous state: if this button arrives at
        // the same state, no transition starts.
        shownState = other->shownState;
        currentTransition = other->currentTransition;
        // Goes through set_Value, so copying a selected button deselects the others in this
        // button's group and may run change callbacks.
        if (ControlScriptCalls::IsPlaying())
            set_Value(other->value);
    }
    if ((flags & kCopyOptions) != 0)
        ControlStateLogic::CopyRadioOptions(*this, *other);
    if ((flags & kCopyHandlers) != 0)
        ControlStateLogic::CopyInvocation(*this, *other);
    if ((flags & kCopySounds) != 0)
        soundToPlay = other->soundToPlay;
}
