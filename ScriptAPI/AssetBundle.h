#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.AssetBundle: a loaded bundle of assets by name.
class AssetBundle : public Object
{
public:
    // The first asset stored under the name (letter case ignored) that is
    // of the type; a game object's components are not searched. Null when
    // none is; a null type raises "(null)", a destroyed bundle the
    // null-reference exception.
    Ref<Object> Load(Ref<System::String> name, Ref<System::Type> type);
};

void RegisterAssetBundleClass(Durnex::Image* image);
} // namespace OrvelEngine
