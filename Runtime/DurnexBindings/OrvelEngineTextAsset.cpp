// Native body of OrvelEngine.TextAsset: the asset's text.
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// The text as UTF-8 up to its first zero byte: what follows one is not text.
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    return NewScriptString(ScriptObjectToNativeOrThrow<TextAsset>(self)->GetScriptText().c_str());
}
} // namespace

void RegisterOrvelEngineTextAssetBindings()
{
    RegisterInternalCall("OrvelEngine.TextAsset::get_text", &TextAsset_get_text);
}
