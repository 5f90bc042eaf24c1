/*
 * Lets scripts fetch the bundle from an asynchronous creation and turn off its compatibility
 * checks, with both calls handed to the engine along with the request object.
 */
#include "ScriptAPI/AssetBundleCreateRequest.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetAssetBundle("OrvelEngine.AssetBundleCreateRequest::get_assetBundle()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_DisableCompatibilityChecks(
    "OrvelEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()");
} // namespace

Ref<AssetBundle> AssetBundleCreateRequest::get_assetBundle()
{
    // The engine is asked on each call and nothing is cached, so a caller may get null at first
    // and the bundle later.
    return Durnex::Cast<AssetBundle>(s_GetAssetBundle(this));
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    s_DisableCompatibilityChecks(this);
}

void RegisterAssetBundleCreateRequestClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The parent supplies the native pointer field, so no field is registered here.
    ClassBuilder<AssetBundleCreateRequest>(image, "OrvelEngine", "AssetBundleCreateRequest")
        .Parent<AsyncOperation>()
        .Sealed()
        .Constructor<&AssetBundleCreateRequest::ctor>()
        .Method<&AssetBundleCreateRequest::get_assetBundle>("get_assetBundle")
        .Method<&AssetBundleCreateRequest::DisableCompatibilityChecks>("DisableCompatibilityChecks")
        .Build();
}
} // namespace OrvelEngine
