// The script component's lifecycle: Awake, OnEnable, the first start, the
// per-frame calls through the behaviour managers, OnDisable and OnDestroy.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexBehaviourInternal.h"
#include "Runtime/Durnex/DurnexBehaviourPropertyBinding.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingInvocation.h"

namespace
{
// The first start runs in the first delayed-call pass after fixed steps,
// after Update or before the fixed steps, whichever comes first; the
// negative delay makes it due at once.
constexpr int32_t kDelayedStartMode = RunAfterFixedStep | RunAfterUpdate | RunBeforeFixedSteps;
constexpr float kDelayedStartDelay = -10.0f;

// Script code may destroy the behaviour (or replace its instance) in any
// call, so after each call only the instance held by the caller is asked
// whether it still points at an engine object; `this` may be gone.
bool StillBound(ScriptingObjectPtr instance)
{
    return instance != nullptr && GetScriptObjectNativePtr(instance) != nullptr;
}
DurnexBehaviour::RenderObjectListJoin s_RenderObjectListJoin = nullptr;
DurnexBehaviour::GUIHooks s_GUIHooks;
} // namespace

void DurnexBehaviour::SetRenderObjectListJoin(RenderObjectListJoin join)
{
    s_RenderObjectListJoin = join;
}

void DurnexBehaviour::SetGUIHooks(const GUIHooks& hooks)
{
    s_GUIHooks = hooks;
}

bool DurnexBehaviour::RunOnGUI(int useLayout, int skinMode)
{
    return s_GUIHooks.runOnGUI != nullptr && s_GUIHooks.runOnGUI(*this, useLayout, skinMode);
}

void DurnexBehaviour::AdoptObjectGUIState(ObjectGUIState* state)
{
    if (state == m_ObjectGUIState)
        return;
    DeleteObjectGUIState();
    m_ObjectGUIState = state;
}

void DurnexBehaviour::DeleteObjectGUIState()
{
    ObjectGUIState* state = m_ObjectGUIState;
    m_ObjectGUIState = nullptr;
    if (state != nullptr && s_GUIHooks.destroyObjectState != nullptr)
        s_GUIHooks.destroyObjectState(state);
}

bool DurnexBehaviour::HasCachedMethod(int slot) const
{
    return m_Methods != nullptr && slot >= 0 && static_cast<size_t>(slot) < m_MethodCount && !m_Methods[slot].IsNull();
}

ScriptMethodRef DurnexBehaviour::GetCachedMethod(int slot) const
{
    return HasCachedMethod(slot) ? m_Methods[slot] : ScriptMethodRef();
}

AudioKitDSP* DurnexBehaviour::GetOrCreateAudioFilterDSP()
{
    IAudio* audio = IAudio::Get();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioFilter == nullptr)
    {
        if (!HasCachedMethod(kSlotOnAudioFilterRead) || !IsActiveGameObject(GetGameObjectPtr()))
            return nullptr;
        // The new filter asks the kit for its unit at once, and a refusal
        // is logged: a script log handler may destroy this behaviour there.
        const ObjectLifeCheck life(*this);
        ScriptAudioFilter* filter = audio->MakeScriptFilter(this);
        if (!life.IsAlive())
        {
            delete filter;
            return nullptr;
        }
        m_AudioFilter = filter;
        if (m_AudioFilter == nullptr)
            return nullptr;
    }
    return audio->QueryFilterDSP(m_AudioFilter);
}

AudioKitDSP* DurnexBehaviour::PeekAudioFilterDSP() const
{
    IAudio* audio = IAudio::Get();
    return audio != nullptr && m_AudioFilter != nullptr ? audio->PeekFilterDSP(m_AudioFilter) : nullptr;
}

void DurnexBehaviour::SetAudioFilterBypass(bool bypass)
{
    IAudio* audio = IAudio::Get();
    if (audio == nullptr)
        return;
    if (AudioKitDSP* dsp = GetOrCreateAudioFilterDSP())
        audio->EnableScriptFilterDSP(dsp, bypass);
}

bool DurnexBehaviour::CallMethod(int slot)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || !HasCachedMethod(slot))
        return true;
    ScriptingInvocationNoArgs invocation(m_Methods[slot]);
    invocation.target = instance;
    invocation.contextInstanceId = GetInstanceID();
    invocation.logException = true;
    invocation.Call();
    return invocation.exception == nullptr;
}

void DurnexBehaviour::CallStartOnce()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_Started)
        return;
    m_Started = true;
    // A Start or Main that returns an enumerator runs as a coroutine.
    if (HasCachedMethod(kSlotCoroutineMain))
    {
        CallMethodMaybeCoroutine(m_Methods[kSlotCoroutineMain], nullptr);
        if (!StillBound(instance))
            return;
    }
    if (HasCachedMethod(kSlotCoroutineStart))
        CallMethodMaybeCoroutine(m_Methods[kSlotCoroutineStart], nullptr);
}

void DurnexBehaviour::DelayedStartCall(Object* object, void*)
{
    if (object != nullptr && object->GetClassID() == kClassID)
        static_cast<DurnexBehaviour*>(object)->CallStartOnce();
}

void DurnexBehaviour::CallCachedMethod(int slot)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!m_Started)
    {
        CallStartOnce();
        if (!StillBound(instance))
            return;
    }
    if (!HasCachedMethod(slot) || !IsActiveGameObject(GetGameObjectPtr()))
        return;
    // The per-frame calls go straight to the runtime: caching took only
    // methods without parameters for these slots, so there is nothing to
    // marshal or check per call.
    // Read before the call: the script may destroy this behaviour and then raise.
    const InstanceID instanceId = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    InvokeParameterlessScriptMethod(m_Methods[slot], instance, &exception);
    if (exception != nullptr)
        LogScriptException(exception, instanceId, nullptr);
}

void DurnexBehaviour::InitializeClass()
{
    InitializeMessageHandling();
    SetDirectBehaviourCalls(&DescribeDirectCall, &LogDirectCallFailure);
    RegisterDurnexBehaviourPropertyBinding();
}

void DurnexBehaviour::CleanupClass()
{
    UnregisterDurnexBehaviourPropertyBinding();
}

bool DurnexBehaviour::DescribeDirectCall(Behaviour& behaviour, BehaviourPassKind kind, DirectBehaviourCall& call)
{
    if (behaviour.GetClassID() != kClassID)
        return false;
    const DurnexBehaviour& self = static_cast<const DurnexBehaviour&>(behaviour);
    const int slot = kind == BehaviourPassKind::kFixedUpdate  ? kSlotFixedUpdate
                     : kind == BehaviourPassKind::kLateUpdate ? kSlotLateUpdate
                                                              : kSlotUpdate;
    // Before the first start, without a method, or with a game object still
    // to be looked up or not active, the pass makes the ordinary call. The
    // active check is answered here: the pass takes its copy again whenever
    // a game object's active state may have changed.
    ScriptingObjectPtr instance = self.GetInstance();
    if (instance == nullptr || !self.m_Started || !self.HasCachedMethod(slot))
        return false;
    const uintptr_t gameObjectWord = self.GetGameObjectLink().GetRawWord();
    if (gameObjectWord == 0 || (gameObjectWord & 1u) != 0 ||
        !IsActiveGameObject(reinterpret_cast<const GameObject*>(gameObjectWord)))
        return false;
    // Caching took only methods without parameters for these slots, so the
    // invoker needs no arguments; a method the runtime would check further
    // keeps the ordinary call.
    const Durnex::Method* method = self.m_Methods[slot].method;
    const Durnex::Invoker invoker = DirectScriptInvoker(method, instance);
    if (invoker == nullptr)
        return false;
    call.target = instance;
    call.method = method;
    call.invoker = invoker;
    return true;
}

void DurnexBehaviour::Update()
{
    CallCachedMethod(kSlotUpdate);
}

void DurnexBehaviour::FixedUpdate()
{
    CallCachedMethod(kSlotFixedUpdate);
}

void DurnexBehaviour::LateUpdate()
{
    CallCachedMethod(kSlotLateUpdate);
}

void DurnexBehaviour::CallAwake()
{
    m_AwakeCalled = true;
    if (!HasCachedMethod(kSlotAwake))
        return;
    ScriptingObjectPtr instance = GetInstance();
    const bool raisedNothing = CallMethod(kSlotAwake);
    if (!raisedNothing && StillBound(instance))
        SetEnabled(false);
}

void DurnexBehaviour::AwakeAfterLoad(AwakeMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
        gameObject->UpdateMessageInterest();

    if (ScriptingObjectPtr instance = GetInstance())
    {
        const bool active = IsActiveGameObject(gameObject);
        if ((mode & kAwakeAfterAnimation) != 0 && active && HasCachedMethod(kSlotOnDidApplyAnimationProperties))
        {
            CallMethod(kSlotOnDidApplyAnimationProperties);
            if (!StillBound(instance))
                return;
        }
        // Joining the lists calls Awake and OnEnable.
        if (GetEnabled() && active)
        {
            Super::AwakeAfterLoad(mode);
            return;
        }
        // Disabled (or an asset): Awake only, and OnEnable for an asset.
        const bool isAsset = GetScriptType() == kScriptTypeScriptableObject;
        if (!m_AwakeCalled && (active || isAsset))
        {
            CallAwake();
            if (!StillBound(instance))
                return;
            if (isAsset)
            {
                CallMethod(kSlotOnEnable);
                if (!StillBound(instance))
                    return;
            }
        }
    }
    Super::AwakeAfterLoad(mode);
}

void DurnexBehaviour::JoinUpdateLists()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;

    if (HasCachedMethod(kSlotCoroutineStart) || HasCachedMethod(kSlotCoroutineMain))
        ScheduleDelayedCall(&DelayedStartCall, GetInstanceID(), nullptr, nullptr, kDelayedStartMode, kDelayedStartDelay, 0.0f);

    DurnexScript* script = m_Script.Get();
    const int executionOrder = script != nullptr ? script->GetExecutionOrder() : 0;
    if (HasCachedMethod(kSlotUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    if (HasCachedMethod(kSlotFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    if (HasCachedMethod(kSlotLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
    // The OnGUI list belongs to the immediate-mode GUI, which installs the join.
    if (HasCachedMethod(kSlotOnGUI) && s_GUIHooks.join != nullptr)
        s_GUIHooks.join(m_GUINode);
    if (HasCachedMethod(kSlotOnRenderObject) && s_RenderObjectListJoin != nullptr)
        s_RenderObjectListJoin(m_RenderObjectNode);

    if (!m_AwakeCalled)
    {
        CallAwake();
        if (!StillBound(instance) || !GetEnabled())
            return;
    }
    if (HasCachedMethod(kSlotOnEnable) && IsActiveGameObject(GetGameObjectPtr()))
    {
        CallMethod(kSlotOnEnable);
        if (!StillBound(instance) || !GetEnabled())
            return;
    }
    // The image filter joins the camera, and the script audio filter runs,
    // while the behaviour is in its lists: an Awake or OnEnable that switched
    // the game object off has taken it out of them again.
    if (IsInUpdateLists())
        AttachFilters();
}

void DurnexBehaviour::LeaveUpdateLists()
{
    UnlinkListNodes();
    DetachImageFilter();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;

    if (StillBound(instance) && m_AwakeCalled && HasCachedMethod(kSlotOnDisable))
        CallMethod(kSlotOnDisable);
    if (StillBound(instance) && m_AwakeCalled && HasCachedMethod(kSlotOnDisableInternal))
        CallMethod(kSlotOnDisableInternal);
    if (StillBound(instance) && (HasCachedMethod(kSlotCoroutineStart) || HasCachedMethod(kSlotCoroutineMain)))
    {
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->CancelCalls(GetInstanceID(), &DelayedStartCall);
    }
    if (StillBound(instance))
        SetAudioFilterBypass(true);
}

void DurnexBehaviour::Deactivate(DeactivateMode mode)
{
    // Deactivating or destroying the game object stops the coroutines;
    // disabling the behaviour alone does not.
    if (mode != kDeactivateBehaviourOnly)
        StopAllCoroutines();
    Super::Deactivate(mode);
}

void DurnexBehaviour::WillDestroy()
{
    if (m_WillDestroyCalled)
    {
        LogMessage("DestroyImmediate should not be called on the same game object when destroying a DurnexBehaviour", 0, "", 0,
                   kLogModeError, GetInstanceID(), 0);
        return;
    }
    m_WillDestroyCalled = true;

    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || !m_AwakeCalled)
        return;
    if (GetScriptType() == kScriptTypeScriptableObject)
    {
        CallMethod(kSlotOnDisable);
        if (!StillBound(instance))
            return;
        CallMethod(kSlotOnDisableInternal);
        if (!StillBound(instance))
            return;
    }
    CallMethod(kSlotOnDestroy);
}

bool DurnexBehaviour::CallOnDisableForScriptableObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (GetScriptType() != kScriptTypeScriptableObject || instance == nullptr || m_Script.Get() == nullptr)
        return true;
    CallMethod(kSlotOnDisable);
    if (!StillBound(instance))
        return false;
    CallMethod(kSlotOnDisableInternal);
    return StillBound(instance);
}
