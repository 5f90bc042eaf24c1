#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/AssetBundle.h"
#include "ScriptAPI/AsyncOperation.h"

namespace OrvelEngine
{
// OrvelEngine.AssetBundleRequest: a load from a bundle that a coroutine can
// wait on; the engine fills the bundle, name and type when it starts it.
class AssetBundleRequest : public AsyncOperation
{
public:
    Ref<AssetBundle> m_AssetBundle;
    Ref<System::String> m_Path;
    Ref<System::Type> m_Type;

    void ctor() { AsyncOperation::ctor(); }
    // The bundle's Load with the request's name and type; a request without
    // a bundle raises the null-reference exception.
    Ref<OrvelEngine::Object> get_loadedAsset();
};

void RegisterAssetBundleRequestClass(Durnex::Image* image);
} // namespace OrvelEngine
