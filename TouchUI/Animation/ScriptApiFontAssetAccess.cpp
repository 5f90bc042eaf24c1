// The font's engine services as the engine's script API answers them.
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/ScriptCall.h"
#include "TouchUI/Animation/FontAssetAccess.h"

namespace
{
typedef System::Object* ObjectPtr;

ScriptCall<ScriptingStringPtr(ObjectPtr)> s_Text("OrvelEngine.TextAsset::get_text()");
ScriptCall<ScriptingStringPtr(ObjectPtr)> s_Name("OrvelEngine.Object::get_name()");
ScriptCall<bool()> s_IsPlaying("OrvelEngine.Application::get_isPlaying()");
ScriptCall<void(int32_t, ScriptingStringPtr, ObjectPtr)> s_Log("OrvelEngine.Debug::Internal_Log(int,string,OrvelEngine.Object)");
constexpr int32_t kLogError = 2;

ObjectPtr AsObject(OrvelEngine::TextAsset* asset)
{
    return reinterpret_cast<ObjectPtr>(asset);
}

class ScriptApiFontAssetAccess final : public FontAssetAccess
{
public:
    std::string Text(OrvelEngine::TextAsset* asset) override
    {
        return Durnex::StringToUtf8(reinterpret_cast<System::String*>(s_Text(AsObject(asset))));
    }
    std::string Name(OrvelEngine::TextAsset* asset) override
    {
        return Durnex::StringToUtf8(reinterpret_cast<System::String*>(s_Name(AsObject(asset))));
    }
    int32_t InstanceId(OrvelEngine::TextAsset* asset) override
    {
        return reinterpret_cast<OrvelEngine::Object*>(asset)->get_instanceIdValue();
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
