#pragma once
// The bundle's bitmap font: DejaVu Sans drawn into one page by the font
// page writer (tools/GameAssetWriter), stored in a scene's file (or its asset home's) as the kit
// reads a font: a text asset holding the page's descriptor, the page as a
// texture, and a material over an alpha-blended text shader that tints the
// glyphs with each text's colour. Any scene (menus, HUD, results) adds it
// once and gives it to its texts, or makes it the UI manager's fallback
// font so that every kit text without a font of its own shows it.
#include <cstdint>
#include "Runtime/Core/Math.h"

class BitmapText;
class GameObject;
class LevelFile;
class Material;
class SceneFileWriter;
class TextAsset;
class Texture2D;
class UIManagerComponent;

class GameFont
{
public:
    // The glyphs' size in the page, in pixels.
    static constexpr int32_t kPixelSize = 32;
    static constexpr const char* kFontName = "GameFont";

    // Adds the text asset, the page and the material to the scene; false,
    // with a logged error, when the page cannot be drawn.
    bool Add(SceneFileWriter& scene);
    // The font of the level's asset home, added there once (the level's
    // own file without a home).
    bool Add(LevelFile& level);
    bool Added() const { return m_Asset != nullptr && m_Material != nullptr; }
    TextAsset* Asset() const { return m_Asset; }
    Material* GetMaterial() const { return m_Material; }

    // Makes the font the UI manager's fallback for the scene's texts.
    void GiveTo(UIManagerComponent& manager) const;
    // A kit text on `holder` showing `text` in this font, centred on the
    // holder, its glyphs `height` units high; null (and the file failed)
    // when the kit lacks its text class.
    BitmapText* Text(LevelFile& level, GameObject& holder, const char* text, float height,
                     const ColorRGBA& colour = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F)) const;

private:
    TextAsset* m_Asset = nullptr;
    Texture2D* m_Page = nullptr;
    Material* m_Material = nullptr;
};
