#include "TouchUI/Controls/Button.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Controls/ControlEngine.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;

namespace
{
bool Live(const void* object)
{
    return object != nullptr && GetControlEngine().IsLive(object);
}

// Per state, the states its transitions come from, in list order.
constexpr int32_t kSources[Button::kStateCount][3] = {{1, 2, 3}, {0, 2, -1}, {0, 1, -1}, {0, 1, 2}};

bool InRange(int32_t state)
{
    return state >= 0 && state < Button::kStateCount;
}

void ShowLayerState(SpriteRoot& layer, int32_t index)
{
    if (auto* states = dynamic_cast<SpriteBase*>(&layer))
        states->SetState(index);
}

TransitionEndDelegate::Entry QueuedChangeEntry(Button* button)
{
    return {button, &Button::RunQueuedChange};
}
} // namespace

Button::Button()
{
    for (int32_t s = 0; s < kStateCount; ++s)
    {
        states.push_back(std::make_unique<StateAnimation>(KitLiterals::kButtonStateNames[s]));
        states.back()->framesPerSecond = 15.0F;
        for (int32_t source : kSources[s])
            if (source >= 0)
                transitions[static_cast<size_t>(s)].list.push_back(
                    std::make_shared<KitoTransition>(KitLiterals::kButtonTransitionNames[source]));
        stateLabels[static_cast<size_t>(s)] = KitLiterals::kKeepTextMarker;
    }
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
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void Button::Finalize()
{
    StateAnimationList().swap(states);
    for (TransitionGroup& group : transitions)
        std::vector<std::shared_ptr<KitoTransition>>().swap(group.list);
    for (std::string& label : stateLabels)
        std::string().swap(label);
    std::vector<SpriteRoot*>().swap(layers);
    std::string().swap(invokeMethod);
    std::vector<std::array<int32_t, kStateCount>>().swap(layerStateIndex);
    lastTransition = queuedTransition = nullptr;
    SpriteControlBase::Finalize();
}

Button* Button::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<Button*>(GetControlEngine().CreateControlObject(name, position, nullptr, "Button"));
}

Button* Button::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<Button*>(GetControlEngine().CreateControlObject(name, position, &rotation, "Button"));
}

int32_t Button::TransitionIndex(int32_t newState, int32_t previous)
{
    static constexpr int32_t kIndex[kStateCount][kStateCount] = {{0, 0, 1, 2}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 2, 0}};
    if (!InRange(newState) || !InRange(previous))
        return 0;
    return kIndex[newState][previous];
}

// --- Lists, labels and text ------------------------------------------------------

TransitionGroup* Button::GetTransitions(int32_t index)
{
    return InRange(index) ? &transitions[static_cast<size_t>(index)] : nullptr;
}

std::vector<TransitionGroup*> Button::get_Transitions()
{
    std::vector<TransitionGroup*> all;
    for (TransitionGroup& group : transitions)
        all.push_back(&group);
    return all;
}

std::string Button::GetStateLabel(int32_t index)
{
    return InRange(index) ? stateLabels[static_cast<size_t>(index)] : std::string();
}

void Button::SetStateLabel(int32_t index, const std::string& label)
{
    if (!InRange(index))
        return;
    stateLabels[static_cast<size_t>(index)] = label;
    if (index == shownState)
        ApplyStateLabel(index);
}

void Button::set_Text(const std::string& value)
{
    const bool hadText = Live(textObject);
    SpriteControlBase::set_Text(value);
    if (hadText || !Live(textObject) || !GetControlEngine().IsPlaying())
        return;
    // A text made now takes part in every transition.
    GameObject* textOwner = TextGameObject();
    for (TransitionGroup& group : transitions)
        for (const std::shared_ptr<KitoTransition>& transition : group.list)
            if (transition != nullptr)
                transition->AddAffectedObject(textOwner);
}

// --- States -------------------------------------------------------------------------

int32_t Button::StateFrameCount(int32_t state)
{
    if (!InRange(state) || static_cast<size_t>(state) >= states.size() || states[static_cast<size_t>(state)] == nullptr)
        return 0;
    return static_cast<int32_t>(states[static_cast<size_t>(state)]->frames.size());
}

void Button::set_isUsable(bool value)
{
    const bool wasUsable = usable;
    usable = value;
    if (!value)
        ShowState(kButtonDisabled);
    else if (!wasUsable)
        ShowState(kButtonNormal);
}

bool Button::WaitingForPressTransition()
{
    if (!finishPressTransition || lastTransition == nullptr)
        return false;
    const std::vector<std::shared_ptr<KitoTransition>>& press = transitions[kButtonActive].list;
    bool intoActive = false;
    for (size_t i = 0; i < press.size() && i < 2; ++i)
        intoActive = intoActive || press[i].get() == lastTransition;
    return intoActive && lastTransition->IsRunning();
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
    const int32_t previous = shownState;
    shownState = state;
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
        const int32_t index = i < layerStateIndex.size() && InRange(state) ? layerStateIndex[i][static_cast<size_t>(state)] : -1;
        if (index == -1)
            layer->Hide(true);
        else
        {
            layer->Hide(hidden);
            ShowLayerState(*layer, index);
        }
    }
    if (lastTransition != nullptr)
        lastTransition->Stop();
    lastTransition = nullptr;
    if (!InRange(state))
        return;
    const std::vector<std::shared_ptr<KitoTransition>>& list = transitions[static_cast<size_t>(state)].list;
    const size_t chosen = static_cast<size_t>(TransitionIndex(state, previous));
    KitoTransition* next = chosen < list.size() ? list[chosen].get() : nullptr;
    if (next == nullptr || next->get_ElementCount() == 0)
        return;
    lastTransition = next;
    next->Start();
    if (suppressTransition)
        next->End();
}

void Button::QueueChange(int32_t state, bool suppressTransition)
{
    if (deleted || !InRange(state))
        return;
    const std::vector<std::shared_ptr<KitoTransition>>& list = transitions[static_cast<size_t>(state)].list;
    const size_t chosen = static_cast<size_t>(TransitionIndex(state, kButtonActive));
    queuedTransition = chosen < list.size() ? list[chosen].get() : nullptr;
    queuedState = state;
    if (!suppressTransition)
    {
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
    auto* button = static_cast<Button*>(self);
    if (button->deleted)
    {
        transition->RemoveTransitionEndDelegate(QueuedChangeEntry(button));
        return;
    }
    button->lastTransition = nullptr;
    button->queuedTransition = nullptr;
    transition->RemoveTransitionEndDelegate(QueuedChangeEntry(button));
    button->endDelegateRegistered = false;
    button->ShowState(button->queuedState);
}

// --- Input ---------------------------------------------------------------------------

void Button::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (Unavailable())
    {
        SpriteControlBase::OnInputRef(ptr);
        return;
    }
    if (!inputDelegate.IsEmpty())
    {
        inputDelegate.Invoke(ptr);
        // A callback may have disabled or hidden the button.
        if (Unavailable())
        {
            SpriteControlBase::OnInputRef(ptr);
            return;
        }
    }
    switch (ptr.eventKind)
    {
    case InputEvent::Press:
    case InputEvent::Drag: ShowState(kButtonActive); break;
    case InputEvent::Release:
    case InputEvent::Tap:
        // A mouse or ray still over the button leaves it hovered; a touch
        // never does.
        if (ptr.pointerType != kPointerTouch && collider != nullptr && ptr.hit.m_Collider.Get() == collider)
            ShowState(kButtonOver);
        else
            ShowState(kButtonNormal);
        break;
    case InputEvent::Move:
        if (shownState != kButtonOver)
        {
            ShowState(kButtonOver);
            if (Live(hoverSound))
                GetControlEngine().PlayOneShot(hoverSound);
        }
        break;
    case InputEvent::LeftTarget:
    case InputEvent::ReleasedOutside: ShowState(kButtonNormal); break;
    default: break;
    }
    SpriteControlBase::OnInputRef(ptr);
    const bool onItsEvent = static_cast<int32_t>(ptr.eventKind) == invokeOnEvent;
    if (repeat)
    {
        if (shownState == kButtonActive)
            Act(onItsEvent);
    }
    else if (onItsEvent)
        Act(true);
}

void Button::Act(bool withSound)
{
    ControlEngine& engine = GetControlEngine();
    if (withSound && Live(clickSound))
        engine.PlayOneShot(clickSound);
    if (Live(invokeTarget))
        engine.Invoke(*invokeTarget, invokeMethod, delay);
    changeDelegate.Invoke(this);
}

// --- Lifecycle ---------------------------------------------------------------------

void Button::Start()
{
    if (started)
        return;
    SpriteControlBase::Start();
    ControlEngine& engine = GetControlEngine();
    if (engine.IsPlaying())
    {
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
        layerStateIndex.assign(layers.size(), {-1, -1, -1, -1});
        for (size_t i = 0; i < layers.size(); ++i)
        {
            SpriteRoot* layer = layers[i];
            if (layer == nullptr)
            {
                engine.LogError(std::string(KitLiterals::kButtonNullLayerBefore) + get_name() + KitLiterals::kButtonNullLayerAfter);
                continue;
            }
            auto* layerStates = dynamic_cast<SpriteBase*>(layer);
            for (int32_t s = 0; s < kStateCount; ++s)
            {
                const int32_t index = layerStates != nullptr ? layerStates->FindStateIndex(KitLiterals::kButtonLayerStateNames[s]) : -1;
                layerStateIndex[i][static_cast<size_t>(s)] = index;
                if (index == -1)
                    continue;
                for (const std::shared_ptr<KitoTransition>& transition : transitions[static_cast<size_t>(s)].list)
                    if (transition != nullptr)
                        transition->AddAffectedObject(engine.GameObjectOf(*layer));
            }
            const int32_t now = InRange(shownState) ? layerStateIndex[i][static_cast<size_t>(shownState)] : -1;
            if (now == -1)
                layer->Hide(true);
            else
                ShowLayerState(*layer, now);
        }
        if (!Live(collider))
            AddCollider();
        if (InRange(shownState) && static_cast<size_t>(shownState) < animations.size())
            SetState(shownState);
    }
    if (batched && hidden)
        Hide(true);
}

void Button::OnEnable()
{
    SpriteControlBase::OnEnable();
    if (!GetControlEngine().IsPlaying() || !started)
        return;
    // Back to normal (or disabled) at once, without animation.
    shownState = -1;
    ShowState(usable ? kButtonNormal : kButtonDisabled, true);
}

void Button::OnDisable()
{
    // The deferred change goes first: the base stops the animations on the
    // button's object, which would end the press transition and run it.
    if (endDelegateRegistered)
    {
        if (lastTransition != nullptr)
            lastTransition->RemoveTransitionEndDelegate(QueuedChangeEntry(this));
        endDelegateRegistered = false;
    }
    SpriteControlBase::OnDisable();
    if (AnimationRunner::Exists() && !deleted)
    {
        const bool waits = finishPressTransition;
        finishPressTransition = false;
        if (lastTransition != nullptr && lastTransition->IsRunning())
            lastTransition->End();
        finishPressTransition = waits;
    }
    lastTransition = nullptr;
}

void Button::ResetUVs()
{
    if (StateFrameCount(kButtonNormal) >= 1 && states[0]->frames[0] != nullptr)
        frameData = states[0]->frames[0]->ToStruct();
    SpriteControlBase::ResetUVs();
}

// --- Scenes ------------------------------------------------------------------------

void Button::OnBeforeSerialize()
{
    SaveControlFields();
    savedStates = ControlSceneFields::SaveStates(states);
    savedTransitions = ControlSceneFields::SaveGroups(transitions);
    savedStateLabels = ControlSceneFields::SaveStrings(stateLabels);
    savedLayers = ControlSceneFields::SaveSprites(layers);
    savedInvokeTarget = ControlSceneFields::SaveRef(invokeTarget);
    savedInvokeMethod = ControlSceneFields::SaveString(invokeMethod);
    savedHoverSound = ControlSceneFields::SaveRef(hoverSound);
    savedClickSound = ControlSceneFields::SaveRef(clickSound);
}

void Button::OnAfterDeserialize()
{
    LoadControlFields();
    // Data without a field keeps what the control has.
    ControlSceneFields::LoadStates(savedStates, states);
    ControlSceneFields::LoadGroups(savedTransitions, transitions);
    ControlSceneFields::LoadStrings(savedStateLabels, stateLabels);
    ControlSceneFields::LoadSprites(savedLayers, layers);
    ControlSceneFields::LoadString(savedInvokeMethod, invokeMethod);
    ControlSceneFields::LoadRef(savedInvokeTarget, invokeTarget);
    ControlSceneFields::LoadRef(savedHoverSound, hoverSound);
    ControlSceneFields::LoadRef(savedClickSound, clickSound);
}

// --- Copying -------------------------------------------------------------------------

void Button::Copy(SpriteRoot* source)
{
    CopyWithFlags(source, kCopyEveryPart);
}

void Button::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    SpriteControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<Button*>(source);
    if (other == nullptr)
        return;
    if ((flags & kCopyStatus) != 0)
    {
        lastTransition = other->lastTransition;
        if (GetControlEngine().IsPlaying())
            ShowState(other->shownState);
    }
    if ((flags & kCopyHandlers) != 0)
    {
        invokeTarget = other->invokeTarget;
        invokeMethod = other->invokeMethod;
        invokeOnEvent = other->invokeOnEvent;
        delay = other->delay;
    }
    if ((flags & kCopySounds) != 0)
    {
        hoverSound = other->hoverSound;
        clickSound = other->clickSound;
    }
    if ((flags & kCopyOptions) != 0)
        repeat = other->repeat;
}
