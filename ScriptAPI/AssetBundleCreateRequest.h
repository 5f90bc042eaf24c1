#pragma once
#include "ScriptAPI/AssetBundle.h"
#include "ScriptAPI/AsyncOperation.h"

namespace OrvelEngine
{
// OrvelEngine.AssetBundleCreateRequest: an asynchronous bundle creation. A
// request made by script code has no engine operation: its calls raise the
// null-reference exception "GetRef".
class AssetBundleCreateRequest : public AsyncOperation
{
public:
    void ctor() { AsyncOperation::ctor(); }
    // Null until the bundle is made.
    Ref<AssetBundle> get_assetBundle();
    void DisableCompatibilityChecks();
};

void RegisterAssetBundleCreateRequestClass(Durnex::Image* image);
} // namespace OrvelEngine
