#include "Runtime/Streaming/AssetBundleScriptCalls.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Streaming/AssetBundle.h"

namespace
{
ScriptingObjectPtr AssetBundle_Load(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr type)
{
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(ObjectFromInstanceId(GetScriptObjectInstanceId(self)));
    if (bundle == nullptr)
        ThrowNullReferenceForObject(self);
    Object* found = bundle->Load(ScriptStringToUtf8(name).c_str(), type);
    return found != nullptr ? GetOrCreateScriptObject(found) : nullptr;
}
} // namespace

void RegisterAssetBundleInternalCalls()
{
    RegisterInternalCall("OrvelEngine.AssetBundle::Load", reinterpret_cast<const void*>(&AssetBundle_Load));
}
