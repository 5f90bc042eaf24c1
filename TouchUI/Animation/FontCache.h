#pragma once
// One bitmap font per text asset, shared by every text that uses it. While
// the game plays a font is read once; in the authoring tools it is read
// again on every request, so edits of the asset show.
#include <memory>
#include <vector>
#include "TouchUI/Animation/BitmapFont.h"

class FontCache
{
public:
    // The asset's font; null for a null asset or a description that cannot
    // be read (the error is in the log and nothing is stored).
    static std::shared_ptr<BitmapFont> GetFont(OrvelEngine::TextAsset* def);
    static void AddFont(std::shared_ptr<BitmapFont> font);
    static const std::vector<std::shared_ptr<BitmapFont>>& get_fonts() { return s_Fonts; }
    // Forgets every font (texts keep theirs) and frees the list's storage,
    // which is the engine run's memory like the fonts.
    static void Clear() { std::vector<std::shared_ptr<BitmapFont>>().swap(s_Fonts); }

private:
    static std::vector<std::shared_ptr<BitmapFont>> s_Fonts;
};
