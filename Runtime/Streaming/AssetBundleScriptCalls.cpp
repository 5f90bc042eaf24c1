#include "Runtime/Streaming/AssetBundleScriptCalls.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/AssetBundleCreateRequest.h"

namespace
{
// The native operation of a request object sits after the script object header.
constexpr int kHandleOffset = 16;

ScriptingObjectPtr AssetBundle_Load(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr type)
{
    RequireNonNull(type);
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(ObjectFromInstanceId(GetScriptObjectInstanceId(self)));
    if (bundle == nullptr)
        ThrowNullReferenceForObject(self);
    // Only the stored objects count: a game object's components are not searched.
    Object* found = bundle->LoadExact(ScriptStringToUtf8(name).c_str(), type);
    return found != nullptr ? GetOrCreateScriptObject(found) : nullptr;
}

// A request made by script code with its constructor has no operation: the
// calls raise instead of reading through null.
AssetBundleCreateRequest& RequestOf(ScriptingObjectPtr self)
{
    AsyncOperation* operation =
        self != nullptr ? *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(self) + kHandleOffset) : nullptr;
    auto* request = dynamic_cast<AssetBundleCreateRequest*>(operation);
    if (request == nullptr)
        ThrowNullReferenceException("GetRef");
    return *request;
}

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    AssetBundle* bundle = RequestOf(self).GetAssetBundle();
    return bundle != nullptr ? GetOrCreateScriptObject(bundle) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    RequestOf(self).DisableCompatibilityChecks();
}
} // namespace

void RegisterAssetBundleInternalCalls()
{
    RegisterInternalCall("OrvelEngine.AssetBundle::Load", &AssetBundle_Load);
    RegisterInternalCall("OrvelEngine.AssetBundleCreateRequest::get_assetBundle",
                         &AssetBundleCreateRequest_get_assetBundle);
    RegisterInternalCall("OrvelEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
                         &AssetBundleCreateRequest_DisableCompatibilityChecks);
}
