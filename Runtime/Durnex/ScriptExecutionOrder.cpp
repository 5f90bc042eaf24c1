#include "Runtime/Durnex/ScriptExecutionOrder.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"

int32_t DurnexBehaviourExecutionOrder(Object& behaviour)
{
    // The queue checks the registered class; the C++ type is checked too, so
    // a stand-in registered under the behaviour's id is never misread.
    const DurnexBehaviour* durnexBehaviour = dynamic_cast<const DurnexBehaviour*>(&behaviour);
    if (durnexBehaviour == nullptr)
        return 0;
    const DurnexScript* script = PPtr<DurnexScript>::Dereference(durnexBehaviour->GetScriptId());
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

void InstallScriptExecutionOrderLookup()
{
    SetScriptExecutionOrderLookup(&DurnexBehaviourExecutionOrder);
}
