#pragma once
// The engine services the bitmap font and its cache call, each one script
// call of the engine's script API (ScriptApiFontAssetAccess): the text and
// name of a text asset, its identity, whether the game plays, and the log.
// Tests install their own.
#include <cstdint>
#include <string>

namespace OrvelEngine
{
class TextAsset;
} // namespace OrvelEngine

class FontAssetAccess
{
public:
    virtual ~FontAssetAccess() = default;

    // The asset's text as UTF-8.
    virtual std::string Text(OrvelEngine::TextAsset* asset) = 0;
    virtual std::string Name(OrvelEngine::TextAsset* asset) = 0;
    // The engine object's instance id: the cache tells assets apart by it,
    // as a script object's address may be reused once it is collected.
    virtual int32_t InstanceId(OrvelEngine::TextAsset* asset) = 0;
    virtual bool IsPlaying() = 0;
    virtual void LogError(const std::string& text) = 0;
};

// The services the fonts use: the script API's unless one was installed.
FontAssetAccess& GetFontAssetAccess();
// Installs services (null puts the script API's back); answers the previous ones.
FontAssetAccess* SetFontAssetAccess(FontAssetAccess* access);
