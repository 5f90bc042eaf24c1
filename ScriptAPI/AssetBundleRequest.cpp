/*
 * Resolves a finished bundle request to its asset by running the bundle's own Load with the name
 * and type stored in the request.
 */
#include "ScriptAPI/AssetBundleRequest.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"

namespace OrvelEngine
{
// No result is stored, so each call performs the lookup again.
Ref<Object> AssetBundleRequest::get_loadedAsset()
{
    // Tested first because Load would otherwise run with a null receiver.
    if (m_AssetBundle.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    return m_AssetBundle->Load(m_Path, m_Type);
}

void RegisterAssetBundleRequestClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<AssetBundleRequest>(image, "OrvelEngine", "AssetBundleRequest")
        .Parent<AsyncOperation>()
        .Field("m_AssetBundle", &AssetBundleRequest::m_AssetBundle, {.flags = kFieldPrivate})
        .Field("m_Path", &AssetBundleRequest::m_Path, {.flags = kFieldPrivate})
        .Field("m_Type", &AssetBundleRequest::m_Type, {.flags = kFieldPrivate})
        .Constructor<&AssetBundleRequest::ctor>()
        .Method<&AssetBundleRequest::get_loadedAsset>("get_loadedAsset")
        .Build();
}
} // namespace OrvelEngine
