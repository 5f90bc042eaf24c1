#include "TouchUI/Controls/Button3D.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Controls/ControlEngine.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;

namespace
{
// Per state, the states its transitions come from, in list order.
constexpr int32_t kSources[Button3D::kStateCount][3] = {{1, 2, 3}, {0, 2, -1}, {0, 1, -1}, {0, 1, 2}};

bool InRange(int32_t state)
{
    return state >= 0 && state < Button3D::kStateCount;
}

TransitionEndDelegate::Entry QueuedChangeEntry(Button3D* button)
{
    return {button, &Button3D::RunQueuedChange};
}

KitoTransition* Entry(TransitionGroup& list, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < list.list.size() ? list.list[static_cast<size_t>(index)].get() : nullptr;
}
} // namespace

Button3D::Button3D()
{
    for (int32_t s = 0; s < kStateCount; ++s)
    {
        stateNames[static_cast<size_t>(s)] = KitLiterals::kButtonStateNames[s];
        for (int32_t source : kSources[s])
            if (source >= 0)
                transitions[static_cast<size_t>(s)].list.push_back(
                    std::make_shared<KitoTransition>(KitLiterals::kButtonTransitionNames[source]));
        stateLabels[static_cast<size_t>(s)] = KitLiterals::kKeepTextMarker;
    }
}

void Button3D::SetDefaults()
{
    ControlBase::SetDefaults();
    invokeOnEvent = static_cast<int32_t>(InputEvent::Tap);
}

void Button3D::ctor()
{
    SetDefaults();
    ControlBase::ctor();
}

void Button3D::Finalize()
{
    for (TransitionGroup& list : transitions)
        std::vector<std::shared_ptr<KitoTransition>>().swap(list.list);
    for (std::string& s : stateLabels)
        std::string().swap(s);
    for (std::string& s : stateNames)
        std::string().swap(s);
    std::string().swap(invokeMethod);
    lastTransition = queuedTransition = nullptr;
    ControlBase::Finalize();
}

Button3D* Button3D::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<Button3D*>(GetControlEngine().CreateControlObject(name, position, nullptr, "Button3D"));
}

Button3D* Button3D::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<Button3D*>(GetControlEngine().CreateControlObject(name, position, &rotation, "Button3D"));
}

// --- Lists, labels and text ------------------------------------------------------

TransitionGroup* Button3D::GetTransitions(int32_t index)
{
    return InRange(index) ? &transitions[static_cast<size_t>(index)] : nullptr;
}

std::vector<TransitionGroup*> Button3D::get_Transitions()
{
    std::vector<TransitionGroup*> all;
    for (TransitionGroup& list : transitions)
        all.push_back(&list);
    return all;
}

void Button3D::set_Transitions(const std::vector<TransitionGroup*>& lists)
{
    for (size_t i = 0; i < lists.size() && i < transitions.size(); ++i)
        if (lists[i] != nullptr && lists[i] != &transitions[i])
            transitions[i].list = lists[i]->list;
}

std::string Button3D::GetStateLabel(int32_t index)
{
    return InRange(index) ? stateLabels[static_cast<size_t>(index)] : std::string();
}

void Button3D::SetStateLabel(int32_t index, const std::string& label)
{
    if (!InRange(index))
        return;
    stateLabels[static_cast<size_t>(index)] = label;
    if (index == shownState)
        ApplyStateLabel(index);
}

void Button3D::set_Text(const std::string& value)
{
    const bool hadText = Live(textObject);
    ControlBase::set_Text(value);
    AddTextToTransitions(get_Transitions(), hadText);
}

// --- States ------------------------------------------------------------------------

void Button3D::set_isUsable(bool value)
{
    usable = value;
    ShowState(value ? kButtonNormal : kButtonDisabled);
}

bool Button3D::WaitingForPressTransition()
{
    if (!finishPressTransition || lastTransition == nullptr)
        return false;
    TransitionGroup& press = transitions[kButtonActive];
    const bool intoActive = lastTransition == Entry(press, 0) || lastTransition == Entry(press, 1);
    return intoActive && lastTransition->IsRunning();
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
    const int32_t previous = shownState;
    shownState = state;
    ApplyStateLabel(state);
    usable = state != kButtonDisabled;
    if (suppressTransition)
        return;
    if (lastTransition != nullptr)
        lastTransition->Stop();
    lastTransition = InRange(state) ? Entry(transitions[static_cast<size_t>(state)], TransitionIndex(state, previous)) : nullptr;
    if (lastTransition != nullptr)
        lastTransition->Start();
}

void Button3D::QueueChange(int32_t state)
{
    if (deleted || !InRange(state))
        return;
    queuedTransition = Entry(transitions[static_cast<size_t>(state)], TransitionIndex(state, kButtonActive));
    queuedState = state;
    if (!endDelegateRegistered)
        lastTransition->AddTransitionEndDelegate(QueuedChangeEntry(this));
    endDelegateRegistered = true;
}

void Button3D::RunQueuedChange(void* self, KitoTransition* transition)
{
    auto* button = static_cast<Button3D*>(self);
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
    // A callback may have disabled the button.
    if (!usable)
    {
        ControlBase::OnInputRef(ptr);
        return;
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
    ControlBase::OnInputRef(ptr);
    const bool onItsEvent = static_cast<int32_t>(ptr.eventKind) == invokeOnEvent;
    if (repeat)
    {
        if (shownState == kButtonActive)
            Act(onItsEvent);
    }
    else if (onItsEvent)
        Act(true);
}

void Button3D::Act(bool withSound)
{
    ControlEngine& engine = GetControlEngine();
    if (withSound && Live(clickSound))
        engine.PlayOneShot(clickSound);
    if (Live(invokeTarget))
        engine.Invoke(*invokeTarget, invokeMethod, delay);
    changeDelegate.Invoke(this);
}

// --- Lifecycle ---------------------------------------------------------------------

void Button3D::Start()
{
    if (started)
        return;
    started = true;
    ControlBase::Start();
    if (!GetControlEngine().IsPlaying())
        return;
    BindTransitions(get_Transitions(), false);
    if (!Live(collider))
        AddCollider();
    // No state is shown here: the button looks as the scene made it.
}

void Button3D::OnEnable()
{
    ControlBase::OnEnable();
    if (!GetControlEngine().IsPlaying() || !started)
        return;
    // Back to normal (or disabled) at once, without a transition.
    shownState = -1;
    ShowState(usable ? kButtonNormal : kButtonDisabled, true);
}

void Button3D::OnDisable()
{
    // The deferred change goes first: the base stops the animations on the
    // button's object, which would end the press transition and run it.
    if (endDelegateRegistered)
    {
        if (lastTransition != nullptr)
            lastTransition->RemoveTransitionEndDelegate(QueuedChangeEntry(this));
        endDelegateRegistered = false;
    }
    ControlBase::OnDisable();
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

// --- Scenes ------------------------------------------------------------------------

void Button3D::OnBeforeSerialize()
{
    SaveControlFields();
    savedTransitions = ControlSceneFields::SaveGroups(transitions);
    savedStateLabels = ControlSceneFields::SaveStrings(stateLabels);
    savedInvokeTarget = ControlSceneFields::SaveRef(invokeTarget);
    savedInvokeMethod = ControlSceneFields::SaveString(invokeMethod);
    savedHoverSound = ControlSceneFields::SaveRef(hoverSound);
    savedClickSound = ControlSceneFields::SaveRef(clickSound);
}

void Button3D::OnAfterDeserialize()
{
    LoadControlFields();
    ControlSceneFields::LoadGroups(savedTransitions, transitions);
    ControlSceneFields::LoadStrings(savedStateLabels, stateLabels);
    ControlSceneFields::LoadString(savedInvokeMethod, invokeMethod);
    ControlSceneFields::LoadRef(savedInvokeTarget, invokeTarget);
    ControlSceneFields::LoadRef(savedHoverSound, hoverSound);
    ControlSceneFields::LoadRef(savedClickSound, clickSound);
}

// --- Copying -------------------------------------------------------------------------

void Button3D::CopyWithFlags(IUIObject* source, int32_t flags)
{
    ControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<Button3D*>(source);
    if (other == nullptr || other == this)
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
