// The script component's part in a GUI pass: the run step the dispatcher
// and the window passes call for each behaviour.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIScriptSide.h"

namespace
{
constexpr const char* kEngineAssembly = "OrvelEngine.dll";

// Calls a script-side GUI method with integer arguments when the image has
// it with parameters that fit; its exception is logged against the
// behaviour. The fit is known once per method, and once the method's class
// is set up the call goes straight to its code.
template<int kCount>
void CallGUIMethod(GUIState& state, ScriptMethodRef method, InstanceID context, const int32_t (&arguments)[kCount])
{
    if (method.IsNull())
        return;
    const GUIState::IntCallShape& shape = state.IntCallShapeOf(method, kCount);
    if (!shape.fits)
        return;
    int32_t values[kCount];
    void* pointers[kCount];
    for (int i = 0; i < kCount; ++i)
    {
        values[i] = arguments[i];
        pointers[i] = &values[i];
    }
    ScriptingExceptionPtr exception = nullptr;
    if (shape.direct)
        CallScriptMethodDirectly(method, nullptr, pointers, &exception);
    else
        InvokeScriptMethod(method, nullptr, pointers, kCount, &exception, false);
    if (exception != nullptr)
        LogScriptException(exception, context, nullptr);
}
} // namespace

bool OfferGUIExceptionToScripts(ScriptingExceptionPtr exception)
{
    ScriptingInvocation invocation(kEngineAssembly, "OrvelEngine", "GUIUtility", "EndGUIFromException");
    if (invocation.method.IsNull())
        return false;
    invocation.arguments.PushObject(exception);
    invocation.logException = false;
    if (!invocation.ArgumentsMatch())
        return false;
    return invocation.CallReturningBool();
}

ObjectGUIState& GetBehaviourObjectGUIState(DurnexBehaviour& behaviour)
{
    if (behaviour.PeekObjectGUIState() == nullptr)
        behaviour.AdoptObjectGUIState(new ObjectGUIState());
    return *behaviour.PeekObjectGUIState();
}

bool RunBehaviourOnGUI(DurnexBehaviour& behaviour, int useLayout, int skinMode)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    GUIState* statePtr = GetGUIStatePtr();
    if (instance == nullptr || !behaviour.HasCachedMethod(kSlotOnGUI) || statePtr == nullptr)
        return false;
    const InstanceID id = behaviour.GetInstanceID();
    if (!behaviour.IsStarted())
    {
        behaviour.CallStartOnce();
        // Start may destroy the behaviour.
        if (ObjectFromInstanceId(id) != &behaviour || behaviour.GetInstance() != instance)
            return false;
    }
    GUIState& state = *statePtr;
    const ScriptMethodRef onGUI = behaviour.GetCachedMethod(kSlotOnGUI);
    state.clipState.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(GetBehaviourObjectGUIState(behaviour));

    const ScriptingManager* scripting = ScriptingManagerInstance();
    if (scripting != nullptr)
        CallGUIMethod<3>(state, scripting->GetCommonClasses().beginGUI, id, {skinMode, id, useLayout});
    // From here on the behaviour may be gone: only the id and the instance
    // held here are used.
    // Cached methods of this slot take no parameters.
    ScriptingExceptionPtr exception = nullptr;
    InvokeParameterlessScriptMethod(onGUI, instance, &exception);
    if (exception == nullptr)
    {
        if (scripting != nullptr)
            CallGUIMethod<1>(state, scripting->GetCommonClasses().endGUI, id, {useLayout});
        state.EndOnGUI();
        state.clipState.EndOnGUI(state.GetCurrentEvent());
        return state.GetCurrentEvent().type == kEventUsed;
    }
    const bool handled = OfferGUIExceptionToScripts(exception);
    state.clipState.Clear(state.GetCurrentEvent());
    state.EndOnGUI();
    if (!handled)
    {
        LogScriptException(exception, id, nullptr);
        return false;
    }
    return state.GetCurrentEvent().type == kEventUsed;
}
