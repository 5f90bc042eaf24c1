// Native bodies of OrvelEngine.LayerMask: layer names from the tag manager.
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Outside 0..31 the tag manager logs "Layer index out of bounds" and answers "".
ScriptingStringPtr LayerMask_LayerToName(int32_t layer)
{
    return NewScriptString(LayerIndexToName(layer).c_str());
}

int32_t LayerMask_NameToLayer(ScriptingStringPtr name)
{
    const EngineString text = ScriptStringToUtf8(name);
    return LookupNameHoldsNul(text) ? -1 : LayerNameToIndex(text.c_str());
}
} // namespace

void RegisterOrvelEngineLayerMaskBindings()
{
    RegisterInternalCall("OrvelEngine.LayerMask::LayerToName", &LayerMask_LayerToName);
    RegisterInternalCall("OrvelEngine.LayerMask::NameToLayer", &LayerMask_NameToLayer);
}
