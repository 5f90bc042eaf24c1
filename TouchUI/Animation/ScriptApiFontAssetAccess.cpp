// The font's engine services as the engine's script API answers them.
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/TextAsset.h"
#include "TouchUI/Animation/FontAssetAccess.h"
#include "TouchUI/KitScriptApi.h"

namespace
{
// Forwards each request to the script API. The asset is used without a null test, so callers pass
// one that exists.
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
    // The run mode a test states, else the application's.
    bool IsPlaying() override { return KitScriptApi::IsPlaying(); }
    void LogError(const std::string& text) override { KitScriptApi::LogError(text); }
};

// Null means the script API version answers. The pointer is not owned here.
FontAssetAccess* g_InstalledFontAssetAccess = nullptr;
} // namespace

FontAssetAccess& GetFontAssetAccess()
{
    static ScriptApiFontAssetAccess s_Access;
    // Decided on each call, so a replacement takes effect at once for callers that do not hold on
    // to an earlier reference.
    return g_InstalledFontAssetAccess != nullptr ? *g_InstalledFontAssetAccess : s_Access;
}

// Hands back the previous access so that a caller can restore it. Passing null returns to the
// built-in one, and an installed object must outlive its use.
FontAssetAccess* SetFontAssetAccess(FontAssetAccess* access)
{
    FontAssetAccess* previous = g_InstalledFontAssetAccess;
    g_InstalledFontAssetAccess = access;
    return previous;
}
