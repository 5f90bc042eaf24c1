/*
 * Forwards an asset lookup by name and type to the engine and registers the sealed AssetBundle
 * class with the script runtime.
 */
#include "ScriptAPI/AssetBundle.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace AssetBundleCalls
{
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, System::String*, System::Object*)> s_Load(
    "OrvelEngine.AssetBundle::Load(System.String,System.Type)");
} // namespace AssetBundleCalls

Ref<Object> AssetBundle::Load(Ref<System::String> name, Ref<System::Type> type)
{
    // Name and type go down unchecked, nulls included; the engine decides what they mean. The
    // result is cast to Object before it reaches the script.
    return Durnex::Cast<Object>(AssetBundleCalls::s_Load(this, name.Get(), type.Get()));
}

void RegisterAssetBundleClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<AssetBundle>(image, "OrvelEngine", "AssetBundle")
        .Parent<Object>()
        .Sealed()
        .Method<&AssetBundle::Load>("Load")
        .Build();
}
} // namespace OrvelEngine
