#include "ScriptAPI/TextAsset.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace TextAssetCalls
{
SCRIPT_CALL_SLOT ScriptCall<System::String*(System::Object*)> s_GetText("OrvelEngine.TextAsset::get_text()");
} // namespace TextAssetCalls

Ref<System::String> TextAsset::get_text()
{
    return Ref<System::String>(TextAssetCalls::s_GetText(this));
}

void RegisterTextAssetClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<TextAsset>(image, "OrvelEngine", "TextAsset").Parent<Object>().Method<&TextAsset::get_text>("get_text").Build();
}
} // namespace OrvelEngine
