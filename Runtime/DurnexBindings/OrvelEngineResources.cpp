// Native bodies of OrvelEngine.Resources that search loaded objects.
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectFinding.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Every loaded object of the type, hidden ones and assets included; an
// invalid type is logged and gives null.
ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindAllLoadedObjects);
}
} // namespace

void RegisterOrvelEngineResourcesBindings()
{
    RegisterInternalCall("OrvelEngine.Resources::FindObjectsOfTypeAll", &Resources_FindObjectsOfTypeAll);
}
