#include "Runtime/Animation/AnimationEvents.h"
#include <cstring>
#include <optional>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipCurves.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// A script AnimationEvent: the native record right after the object header,
// then whether the script side owns that record.
void*& NativeEventField(ScriptingObjectPtr object)
{
    return *reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(object) + kScriptObjectHeaderSize);
}

void ReportBadSignature(ScriptMethodRef method, DurnexBehaviour& behaviour)
{
    ErrorStringObject(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                                   "parameters and the parameter can only be: string, float, int, enum, Object and "
                                   "AnimationEvent.",
                                   ScriptMethodName(method), behaviour.ScriptClassNameOrEmpty().c_str()),
                      behaviour.GetInstanceID());
}

// Pushes the argument the parameter asks for; false for an unsupported
// parameter class. A wrapper made for the event comes back in `wrapper`.
bool PushArgument(ScriptingInvocation& invocation, ScriptMethodRef method, AnimationEvent& event,
                  ScriptingObjectPtr& wrapper)
{
    const CommonScriptClasses& common = ScriptingManagerInstance()->GetCommonClasses();
    ScriptClass parameter = ScriptClassOfType(GetScriptMethodParameterType(method, 0));
    if (parameter == nullptr)
        return false;
    if (parameter == common.single)
        return invocation.arguments.PushFloat(event.floatParameter);
    if (parameter == common.int32)
        return invocation.arguments.PushInt(event.intParameter);
    if (parameter == common.string)
        return invocation.arguments.PushString(event.data.c_str());
    if (common.animationEvent != nullptr && parameter == common.animationEvent)
    {
        wrapper = NewScriptObject(common.animationEvent);
        if (wrapper == nullptr)
            return false;
        // Not owned by the script side: it never frees the record.
        NativeEventField(wrapper) = &event;
        return invocation.arguments.PushObject(wrapper);
    }
    if (common.engineObject != nullptr && ScriptClassDerivesFrom(parameter, common.engineObject))
    {
        Object* referenced = event.objectReferenceParameter;
        return invocation.arguments.PushObject(referenced != nullptr ? GetOrCreateScriptObject(referenced) : nullptr);
    }
    if (ScriptClassIsEnum(parameter))
        return invocation.arguments.PushInt(event.intParameter);
    return false;
}

// A script event handed to a handler that still runs (the innermost first,
// linked to the outer ones), with its record, the firing of the clip that
// holds that, and the firing state.
struct HandedEvent
{
    ScriptingObjectPtr wrapper;
    AnimationEvent* event;
    const ClipEventFiring* firing;
    const AnimationState* state;
    HandedEvent* outer;
};
HandedEvent* s_InnermostHandedEvent = nullptr;

// Keeps a script event known while its handler (and the first step of the
// coroutine it starts) runs.
class HandedEventScope
{
public:
    HandedEventScope(ScriptingObjectPtr wrapper, AnimationEvent& event, const AnimationState* state)
        : m_Entry{wrapper, &event, ClipEventFiring::Current(), state, s_InnermostHandedEvent}
    {
        s_InnermostHandedEvent = &m_Entry;
    }
    ~HandedEventScope() { s_InnermostHandedEvent = m_Entry.outer; }
    HandedEventScope(const HandedEventScope&) = delete;
    HandedEventScope& operator=(const HandedEventScope&) = delete;

private:
    HandedEvent m_Entry;
};

// Whether a handler destroyed the clip whose event fires now.
bool FiringClipGone()
{
    const ClipEventFiring* firing = ClipEventFiring::Current();
    return firing != nullptr && firing->ClipGone();
}

void CallOn(DurnexBehaviour& behaviour, AnimationEvent& event, AnimationState* state)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    ScriptMethodRef method = behaviour.FindScriptMethod(event.functionName.c_str());
    if (method.IsNull())
        return;

    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceId = behaviour.GetInstanceID();
    invocation.logException = true;
    ScriptingObjectPtr wrapper = nullptr;
    const int32_t parameterCount = GetScriptMethodParameterCount(method);
    if (parameterCount >= 2 || (parameterCount == 1 && !PushArgument(invocation, method, event, wrapper)))
    {
        ReportBadSignature(method, behaviour);
        return;
    }

    const bool wasForbidden = IsDestroyImmediateForbidden();
    SetDestroyImmediateForbidden(true);
    event.stateSender = state;
    {
        std::optional<HandedEventScope> handed;
        if (wrapper != nullptr)
            handed.emplace(wrapper, event, state);
        ScriptingObjectPtr result = invocation.Call();
        SetDestroyImmediateForbidden(wasForbidden);
        if (result != nullptr)
            behaviour.TryStartCoroutineForMethod(method, result);
    }
    // The event went with its clip when the handler destroyed that.
    if (!FiringClipGone())
        event.stateSender = nullptr;
    // A wrapper kept by the handler is out of scope from now on.
    if (wrapper != nullptr)
        NativeEventField(wrapper) = nullptr;
}
} // namespace

void ForgetHandedEventsOfGoneClips()
{
    for (HandedEvent* handed = s_InnermostHandedEvent; handed != nullptr; handed = handed->outer)
        if (handed->firing != nullptr && handed->firing->ClipGone())
            NativeEventField(handed->wrapper) = nullptr;
}

void ForgetHandedEventsOfState(const AnimationState& state)
{
    for (HandedEvent* handed = s_InnermostHandedEvent; handed != nullptr; handed = handed->outer)
    {
        if (handed->state != &state)
            continue;
        handed->state = nullptr;
        if (handed->firing == nullptr || !handed->firing->ClipGone())
            handed->event->stateSender = nullptr;
    }
}

void FireAnimationEvent(AnimationEvent& event, AnimationState* state, Object* target)
{
    auto* component = static_cast<Component*>(target);
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || ScriptingManagerInstance() == nullptr)
        return;
    // A script log handler run by a refused signature may destroy the game
    // object or the animating component (and the firing state with it) at
    // once: neither is read after that.
    const ObjectLifeCheck gameObjectLife(*gameObject);
    const ObjectLifeCheck targetLife(*component);
    // A handler may add or remove components: the count is read every round.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != DurnexBehaviour::kClassID)
            continue;
        auto* behaviour = static_cast<DurnexBehaviour*>(gameObject->GetComponentAtIndex(i));
        if (behaviour != nullptr)
            CallOn(*behaviour, event, state);
        // The clip and its events are gone: nobody else can be called with them.
        if (FiringClipGone() || !gameObjectLife.IsAlive() || !targetLife.IsAlive())
            return;
    }
}
