#include "TouchUI/Animation/FontCache.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/KitScriptApi.h"

std::vector<std::shared_ptr<BitmapFont>> FontCache::s_Fonts;

std::shared_ptr<BitmapFont> FontCache::GetFont(OrvelEngine::TextAsset* def)
{
    if (def == nullptr)
        return nullptr;
    const int32_t id = def->get_instanceIdValue();
    for (std::shared_ptr<BitmapFont>& font : s_Fonts)
    {
        if (font->get_sourceInstanceId() != id)
            continue;
        // In the authoring tools the asset may have been edited: read it
        // again. A description that no longer reads leaves the last good
        // font in place (its error is in the log).
        if (!KitScriptApi::IsPlaying())
        {
            auto fresh = std::make_shared<BitmapFont>(def);
            if (fresh->IsLoaded())
                font = std::move(fresh);
        }
        return font;
    }
    auto font = std::make_shared<BitmapFont>(def);
    if (!font->IsLoaded())
        return nullptr;
    AddFont(font);
    return font;
}

void FontCache::AddFont(std::shared_ptr<BitmapFont> font)
{
    if (font != nullptr)
        s_Fonts.push_back(std::move(font));
}
