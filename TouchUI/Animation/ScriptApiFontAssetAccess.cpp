// The font's engine services as the engine's script API answers them.
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/TextAsset.h"
#include "TouchUI/Animation/FontAssetAccess.h"

namespace
{
typedef System::Object* ObjectPtr;

ScriptCall<bool()> s_IsPlaying("OrvelEngine.Application::get_isPlaying()");
ScriptCall<void(int32_t, ScriptingStringPtr, ObjectPtr)> s_Log("OrvelEngine.Debug::Internal_Log(int,string,OrvelEngine.Object)");
constexpr int32_t kLogError = 2;

class ScriptApiFontAssetAccess final : public FontAssetAccess
{
public:
    std::string Text(OrvelEngine::TextAsset* asset) override
    {
        return Durnex::StringToUtf8(asset->get_text());
    }
    std::string Name(OrvelEngine::TextAsset* asset) override
    {
        return Durnex::StringToUtf8(asset->get_name());
    }
    int32_t InstanceId(OrvelEngine::TextAsset* asset) override
    {
        return asset->get_instanceIdValue();
    }
    bool IsPlaying() override { return s_IsPlaying(); }
    void LogError(const std::string& text) override { s_Log(kLogError, NewScriptString(text.c_str()), nullptr); }
};

FontAssetAccess* g_Installed = nullptr;
} // namespace

FontAssetAccess& GetFontAssetAccess()
{
    static ScriptApiFontAssetAccess s_Access;
    return g_Installed != nullptr ? *g_Installed : s_Access;
}

FontAssetAccess* SetFontAssetAccess(FontAssetAccess* access)
{
    FontAssetAccess* previous = g_Installed;
    g_Installed = access;
    return previous;
}
