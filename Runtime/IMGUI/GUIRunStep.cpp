// The script component's part in a GUI pass: the run step the dispatcher
// and the window passes call for each behaviour.
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"

namespace
{
constexpr const char* kEngineAssembly = "OrvelEngine.dll";

// Calls a script-side GUI method when the image has it with parameters that
// fit; its exception is logged against the behaviour.
void CallGUIMethod(ScriptMethodRef method, InstanceID context, std::initializer_list<int32_t> arguments)
{
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    for (int32_t argument : arguments)
        invocation.arguments.PushInt(argument);
    invocation.contextInstanceId = context;
    invocation.logException = true;
    invocation.CallIfArgumentsMatch();
}

// Whether the script side took care of an exception of OnGUI; looked up on
// every use. A missing method or one that raises handled nothing.
bool EndGUIFromException(ScriptingExceptionPtr exception)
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
} // namespace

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
        CallGUIMethod(scripting->GetCommonClasses().beginGUI, id, {skinMode, id, useLayout});
    // From here on the behaviour may be gone: only the id and the instance
    // held here are used.
    ScriptingInvocationNoArgs call(onGUI);
    call.target = instance;
    call.contextInstanceId = id;
    call.logException = false;
    call.Call();
    ScriptingExceptionPtr exception = call.exception;
    if (exception == nullptr)
    {
        if (scripting != nullptr)
            CallGUIMethod(scripting->GetCommonClasses().endGUI, id, {useLayout});
        state.EndOnGUI();
        state.clipState.EndOnGUI(state.GetCurrentEvent());
        return state.GetCurrentEvent().type == kEventUsed;
    }
    const bool handled = EndGUIFromException(exception);
    state.clipState.Clear();
    state.EndOnGUI();
    if (!handled)
    {
        LogScriptException(exception, id, nullptr);
        return false;
    }
    return state.GetCurrentEvent().type == kEventUsed;
}
