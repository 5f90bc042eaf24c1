#pragma once
// The level's sprites: one flat-coloured sprite sheet (tools/GameAssetWriter)
// stored as a texture and a material over an unlit texture shader in the
// level's asset home (LevelFile), and one sprite per drawn object in the
// scene's own file, cut from the sheet's
// cell of the object's colour and sized to the object in world units.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Core/Math.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"

class GameObject;
class Material;
class Shader;
class Sprite;
class SpriteRenderer;
class SceneFileWriter;
class Texture2D;

class LevelSprites
{
public:
    // The sheet every run makes the same; the hero's cell is the only one of its colour.
    static SpriteSheetRequest SheetRequest();
    static constexpr uint8_t kHeroColour[4] = {255, 40, 200, 255};

    // Makes the sheet's texture and the material; false, with a logged error, when the sheet cannot be made.
    bool Start(SceneFileWriter& scene);
    bool Started() const { return m_Texture != nullptr && m_Material != nullptr; }
    // A sprite renderer on `holder` drawing the cell `cell`, `width` x `height` units around its pivot;
    // null, with a logged error, when the sheet lacks the cell.
    SpriteRenderer* Draw(SceneFileWriter& scene, GameObject& holder, const char* cell, float width, float height,
                         int16_t order = 0);
    // The same for a cell opaque throughout (an error otherwise), drawn
    // without blending from a small flat texture of the cell's colour: for
    // large sprites that cover what lies behind them.
    SpriteRenderer* DrawOpaque(SceneFileWriter& scene, GameObject& holder, const char* cell, float width, float height,
                               int16_t order = 0);
    // The two halves of that: the cell's flat texture and its material,
    // stored in `home`, and a renderer in `scene` drawing them.
    struct FlatLook
    {
        Texture2D* texture = nullptr;
        Material* material = nullptr;
    };
    FlatLook MakeFlat(SceneFileWriter& home, const char* cell);
    SpriteRenderer* DrawFlat(SceneFileWriter& scene, const FlatLook& look, GameObject& holder, const char* cell,
                             float width, float height, int16_t order = 0);
    // The colour an opaque cell draws with (its material's "_Color"), which a
    // camera clearing to it shows in the same 8-bit values; false, with a
    // logged error, when the sheet has no such cell or it is not opaque.
    static bool OpaqueColour(const char* cell, ColorRGBA& colour);
    // The sprite alone, stored in the scene, for renderers and animations to show.
    Sprite* Cut(SceneFileWriter& scene, const char* cell, float width, float height);

    const SpriteSheet& Sheet() const { return m_Sheet; }

private:
    // The sides of an opaque cell's own flat texture, in texels.
    static constexpr int32_t kFlatTextureSize = 4;

    // `programText` null: the sheet sprites' programs.
    Shader* MakeShader(SceneFileWriter& scene, const char* shaderHeader, const char* programText = nullptr);
    Material* MakeMaterial(SceneFileWriter& scene, Shader* shader, Texture2D& texture, const char* name);
    Sprite* CutFrom(SceneFileWriter& scene, Texture2D& texture, const SpriteCellRect& cellRect, const char* cell,
                    float width, float height);
    SpriteRenderer* DrawWith(SceneFileWriter& scene, Material& material, GameObject& holder, const char* cell,
                             float width, float height, int16_t order);
    SpriteRenderer* Place(SceneFileWriter& scene, Sprite& sprite, Material& material, GameObject& holder, int16_t order);

    SpriteSheet m_Sheet;
    Texture2D* m_Texture = nullptr;
    Material* m_Material = nullptr;
    Shader* m_OpaqueShader = nullptr;
};
