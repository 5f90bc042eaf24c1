#pragma once
// The font's engine services for tests: text assets are records of a name,
// a text and an instance id behind opaque pointers; the playing flag is
// scripted and logged errors are kept. Installed for its lifetime; the
// font cache is emptied on both ends so tests do not see each other's fonts.
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/Animation/FontAssetAccess.h"
#include "TouchUI/Animation/FontCache.h"

namespace kit_test
{
struct RecordingTextAsset
{
    std::string name;
    std::string text;
    int32_t instanceId = 0;
    int reads = 0;
};

class RecordingFontAssets : public FontAssetAccess
{
public:
    RecordingFontAssets()
    {
        m_Previous = SetFontAssetAccess(this);
        FontCache::Clear();
    }
    ~RecordingFontAssets() override
    {
        FontCache::Clear();
        SetFontAssetAccess(m_Previous);
    }

    OrvelEngine::TextAsset* NewAsset(const std::string& name, const std::string& text)
    {
        auto asset = std::make_unique<RecordingTextAsset>();
        asset->name = name;
        asset->text = text;
        asset->instanceId = -10 - 2 * static_cast<int32_t>(m_Assets.size());
        m_Assets.push_back(std::move(asset));
        return reinterpret_cast<OrvelEngine::TextAsset*>(m_Assets.back().get());
    }
    static RecordingTextAsset& Of(OrvelEngine::TextAsset* asset) { return *reinterpret_cast<RecordingTextAsset*>(asset); }

    std::string Text(OrvelEngine::TextAsset* asset) override
    {
        ++Of(asset).reads;
        return Of(asset).text;
    }
    std::string Name(OrvelEngine::TextAsset* asset) override { return Of(asset).name; }
    int32_t InstanceId(OrvelEngine::TextAsset* asset) override { return Of(asset).instanceId; }
    bool IsPlaying() override { return playing; }
    void LogError(const std::string& text) override { errors.push_back(text); }

    bool playing = true;
    std::vector<std::string> errors;

private:
    std::vector<std::unique_ptr<RecordingTextAsset>> m_Assets;
    FontAssetAccess* m_Previous = nullptr;
};
} // namespace kit_test
