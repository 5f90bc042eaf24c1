// Native body of OrvelEngine.TextAsset: the asset's text.
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    const EngineString& text = ScriptObjectToNativeOrThrow<TextAsset>(self)->GetScriptText();
    return NewScriptStringWithLength(text.c_str(), static_cast<int32_t>(text.size()));
}
} // namespace

void RegisterOrvelEngineTextAssetBindings()
{
    RegisterInternalCall("OrvelEngine.TextAsset::get_text", BindingAddress(&TextAsset_get_text));
}
