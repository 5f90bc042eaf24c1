#include "tools/GameDataWriter/LevelSprites.h"
#include <cstring>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

namespace
{
// The sheet's texels times the vertices' colour (a sprite renderer's colour,
// a kit sprite's colour): fades and tints show, white leaves the texels as
// they are; no lighting. The programs' GLSL ES 1.00 text: the ES 2.0 device
// takes it as "!!GLES", the ES 3.0 device as "!!GLES3".
constexpr char kSpriteProgramText[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "varying lowp vec4 tint;\n"
    "varying highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor;"
    " uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "varying lowp vec4 tint;\n"
    "varying highp vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(_MainTex, uv) * tint; }\n"
    "#endif\n";
// The same for a cell of one colour throughout: the material holds the
// colour, so no pixel reads a texel. The software rasterizer spends most of
// a textured pixel's time fetching its texel; a screen-covering backdrop
// paid that for every pixel of the frame.
constexpr char kFlatSpriteProgramText[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "varying lowp vec4 tint;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "varying lowp vec4 tint;\n"
    "void main() { gl_FragColor = _Color * tint; }\n"
    "#endif\n";
constexpr char kSpriteShaderTextHeader[] =
    "Shader \"Game/FlatSprite\" { Properties { _MainTex (\"Sprite\", 2D) = \"white\" {} }\n"
    " SubShader { Tags { \"Queue\"=\"Transparent\" } Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n";
// The same for cells that are opaque throughout, drawn where nothing shows
// through them: without blending the rasterizer writes the colour over what
// lies behind instead of reading it back to mix (the same pixels, since an
// alpha of 1 keeps nothing of what was there). Same queue, same order; the
// cell's colour comes from the material.
constexpr char kOpaqueSpriteShaderTextHeader[] =
    "Shader \"Game/FlatOpaqueSprite\" { Properties { _MainTex (\"Sprite\", 2D) = \"white\" {}"
    " _Color (\"Cell colour\", Color) = (1,1,1,1) }\n"
    " SubShader { Tags { \"Queue\"=\"Transparent\" } Pass { Cull Off ZWrite Off\n";
std::string SpriteShaderText(const char* header, const char* programText)
{
    const std::string program = programText;
    return std::string(header) + " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" + program +
           "\" }\n SubProgram \"gles3 \" { \"!!GLES3\n" + program + "\" } }\n} } }";
}
constexpr float kPixelsPerUnit = 100.0F;
} // namespace

SpriteSheetRequest LevelSprites::SheetRequest()
{
    SpriteSheetRequest request;
    request.cells = {{"Hero", {kHeroColour[0], kHeroColour[1], kHeroColour[2], kHeroColour[3]}},
                     {"Ground", {90, 60, 30, 255}},
                     {"Coin", {250, 210, 40, 255}},
                     {"Walker", {200, 40, 40, 255}},
                     // The other enemies, one colour each: homing flyers,
                     // walking attackers, the bomber, its bombs and flames,
                     // and the hopping shooter.
                     {"Flyer", {230, 90, 170, 255}},
                     {"Attacker", {150, 20, 60, 255}},
                     {"Bomber", {60, 70, 80, 255}},
                     {"Bomb", {20, 20, 20, 255}},
                     {"Flame", {255, 70, 0, 255}},
                     {"Hopper", {110, 160, 40, 255}},
                     {"Spikes", {160, 160, 170, 255}},
                     {"Exit", {40, 180, 60, 255}},
                     {"Target", {240, 130, 20, 255}},
                     // The resources' displays: health bars, collectibles, the areas' backdrops.
                     {"BarBack", {30, 30, 40, 255}},
                     {"HealthBar", {230, 60, 60, 255}},
                     {"BossBar", {240, 140, 30, 255}},
                     {"Item", {80, 200, 230, 255}},
                     {"Backdrop", {120, 170, 210, 255}},
                     {"FinalBackdrop", {70, 60, 110, 255}},
                     {"Drop", {250, 230, 120, 255}},
                     // The menus' buttons, locked entries, backdrops, markers and covers.
                     {"MenuButton", {50, 100, 190, 255}},
                     {"MenuLocked", {100, 100, 112, 255}},
                     {"MenuBackdrop", {18, 26, 54, 255}},
                     {"MenuMarker", {255, 150, 20, 255}},
                     {"MenuSecret", {120, 230, 250, 255}},
                     {"MenuGround", {46, 110, 84, 255}},
                     {"MenuPopup", {84, 36, 110, 255}},
                     {"MenuCover", {0, 0, 0, 255}},
                     // The HUD's icons and the slots behind them; the hit
                     // points' colour is theirs alone.
                     {"HudSlot", {50, 50, 70, 255}},
                     {"HudHitPoint", {20, 230, 230, 255}},
                     {"HudShield", {120, 200, 255, 255}},
                     {"HudCharge", {255, 140, 20, 255}},
                     {"HudCarried", {230, 230, 120, 255}},
                     {"HudItem", {140, 255, 120, 255}},
                     {"HudSecret", {170, 90, 230, 255}},
                     // The results screens' panels, bands, buttons and stars.
                     {"ResultsPanel", {40, 70, 150, 255}},
                     {"ResultsBackdrop", {12, 16, 36, 255}},
                     {"ResultsButton", {60, 140, 90, 255}},
                     {"ResultsStar", {255, 225, 60, 255}},
                     {"Boss", {120, 40, 160, 255}},
                     {"BossShot", {250, 120, 20, 255}},
                     {"Gate", {70, 70, 90, 255}},
                     // The on-screen touch buttons and their edit handles.
                     {"TouchButton", {200, 200, 215, 255}},
                     {"TouchHandle", {255, 210, 60, 255}},
                     // The closing story's pages, one backdrop colour each.
                     {"EndingPage1", {30, 40, 90, 255}},
                     {"EndingPage2", {60, 20, 70, 255}},
                     {"EndingPage3", {20, 70, 60, 255}},
                     {"EndingPage4", {90, 50, 20, 255}},
                     {"EndingPage5", {20, 50, 100, 255}},
                     {"EndingPage6", {70, 70, 20, 255}},
                     {"EndingPage7", {40, 90, 40, 255}},
                     {"EndingPage8", {100, 30, 40, 255}},
                     // The check scene's half-transparent veil.
                     {GameData::kSpriteBlendVeilCell, {250, 250, 250, 128}}};
    return request;
}

bool LevelSprites::Start(SceneFileWriter& scene)
{
    std::string error;
    ORVEL_GUARD(WriteSpriteSheet(SheetRequest(), m_Sheet, error),
                FormatString("The level's sprite sheet cannot be made: %s", error.c_str()), false);
    m_Texture = SceneFileWriter::Make<Texture2D>();
    ORVEL_GUARD(!(m_Texture == nullptr || !m_Texture->InitTexture(m_Sheet.width, m_Sheet.height, RGBA32, 0, 1)),
                "The level's sprite texture cannot be made", false);
    m_Texture->SetName("FirstArea_1.sprites");
    // The sheet's rows run from the top, the texture's from the bottom.
    const size_t rowBytes = static_cast<size_t>(m_Sheet.width) * 4;
    uint8_t* texels = m_Texture->GetRawImageData();
    for (int32_t row = 0; row < m_Sheet.height; ++row)
        std::memcpy(texels + static_cast<size_t>(row) * rowBytes,
                    m_Sheet.pixels.data() + static_cast<size_t>(m_Sheet.height - 1 - row) * rowBytes, rowBytes);
    scene.Add(scene.Keep(*m_Texture));

    Shader* shader = MakeShader(scene, kSpriteShaderTextHeader);
    m_OpaqueShader = MakeShader(scene, kOpaqueSpriteShaderTextHeader, kFlatSpriteProgramText);
    if (shader == nullptr || m_OpaqueShader == nullptr)
        return false;
    m_Material = MakeMaterial(scene, shader, *m_Texture, "FirstArea_1.sprites");
    return m_Material != nullptr;
}

Shader* LevelSprites::MakeShader(SceneFileWriter& scene, const char* shaderHeader, const char* programText)
{
    auto* shader = SceneFileWriter::Make<Shader>();
    if (shader == nullptr)
        return nullptr;
    // Without a graphics device the text cannot be checked against the
    // device's capabilities (a warning says so); the player parses it again.
    const char* program = programText != nullptr ? programText : kSpriteProgramText;
    shader->SetScriptText(SpriteShaderText(shaderHeader, program).c_str());
    scene.Add(scene.Keep(*shader));
    return shader;
}

Material* LevelSprites::MakeMaterial(SceneFileWriter& scene, Shader* shader, Texture2D& texture, const char* name)
{
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateWithShader(shader, 0);
    if (material == nullptr)
        return nullptr;
    material->SetName(name);
    material->SetTexture(FastPropertyName("_MainTex"), &texture);
    scene.Add(scene.Keep(*material));
    return material;
}

SpriteRenderer* LevelSprites::Draw(SceneFileWriter& scene, GameObject& holder, const char* cell, float width, float height,
                                   int16_t order)
{
    return DrawWith(scene, *m_Material, holder, cell, width, height, order);
}

namespace
{
const SpriteCellRequest* OpaqueCell(const SpriteSheetRequest& request, const char* cell)
{
    const SpriteCellRequest* colour = nullptr;
    for (const SpriteCellRequest& candidate : request.cells)
        if (candidate.name == cell)
            colour = &candidate;
    ORVEL_GUARD(colour != nullptr, FormatString("The level's sprite sheet has no cell %s", cell), nullptr);
    ORVEL_GUARD(colour->colour[3] == 255, FormatString("The level's cell %s is not opaque", cell), nullptr);
    return colour;
}

ColorRGBA ColourOf(const SpriteCellRequest& cell)
{
    return ColorRGBA(static_cast<float>(cell.colour[0]) / 255.0F, static_cast<float>(cell.colour[1]) / 255.0F,
                     static_cast<float>(cell.colour[2]) / 255.0F, 1.0F);
}
} // namespace

bool LevelSprites::OpaqueColour(const char* cell, ColorRGBA& colour)
{
    const SpriteSheetRequest request = SheetRequest();
    const SpriteCellRequest* found = OpaqueCell(request, cell);
    if (found == nullptr)
        return false;
    colour = ColourOf(*found);
    return true;
}

LevelSprites::FlatLook LevelSprites::MakeFlat(SceneFileWriter& scene, const char* cell)
{
    const SpriteSheetRequest request = SheetRequest();
    const SpriteCellRequest* colour = OpaqueCell(request, cell);
    if (colour == nullptr)
        return {};
    // The cell's flat colour as a small texture of its own, which the sprite
    // is cut from; the material draws the same colour without reading it.
    auto* texture = SceneFileWriter::Make<Texture2D>();
    ORVEL_GUARD(!(texture == nullptr || !texture->InitTexture(kFlatTextureSize, kFlatTextureSize, RGBA32, 0, 1)),
                FormatString("The texture of the level's cell %s cannot be made", cell), {});
    texture->SetName(FormatString("FirstArea_1.%s flat", cell).c_str());
    texture->SetFilterMode(0);
    uint8_t* texels = texture->GetRawImageData();
    for (int32_t i = 0; i < kFlatTextureSize * kFlatTextureSize; ++i)
        std::memcpy(texels + static_cast<size_t>(i) * 4, colour->colour, 4);
    scene.Add(scene.Keep(*texture));
    Material* material = MakeMaterial(scene, m_OpaqueShader, *texture, FormatString("FirstArea_1.%s flat", cell).c_str());
    if (material == nullptr)
        return {};
    // Stored with the material: the writer has no device to parse the
    // shader's properties with, so the material knows no colour to set yet.
    material->GetSavedProperties().FindOrAddColor(FastPropertyName("_Color")) = ColourOf(*colour);
    return {texture, material};
}

SpriteRenderer* LevelSprites::DrawFlat(SceneFileWriter& scene, const FlatLook& look, GameObject& holder, const char* cell,
                                       float width, float height, int16_t order)
{
    if (look.texture == nullptr || look.material == nullptr)
        return nullptr;
    SpriteCellRect whole;
    whole.name = cell;
    whole.width = kFlatTextureSize;
    whole.height = kFlatTextureSize;
    Sprite* sprite = CutFrom(scene, *look.texture, whole, cell, width, height);
    return sprite != nullptr ? Place(scene, *sprite, *look.material, holder, order) : nullptr;
}

SpriteRenderer* LevelSprites::DrawOpaque(SceneFileWriter& scene, GameObject& holder, const char* cell, float width,
                                         float height, int16_t order)
{
    return DrawFlat(scene, MakeFlat(scene, cell), holder, cell, width, height, order);
}

SpriteRenderer* LevelSprites::DrawWith(SceneFileWriter& scene, Material& material, GameObject& holder, const char* cell,
                                       float width, float height, int16_t order)
{
    Sprite* sprite = Cut(scene, cell, width, height);
    if (sprite == nullptr)
        return nullptr;
    return Place(scene, *sprite, material, holder, order);
}

SpriteRenderer* LevelSprites::Place(SceneFileWriter& scene, Sprite& spriteRef, Material& material, GameObject& holder,
                                    int16_t order)
{
    Sprite* sprite = &spriteRef;
    auto& renderer = scene.AddComponent<SpriteRenderer>(holder);
    renderer.SetSprite(sprite->GetInstanceID());
    renderer.SetMaterial(material.GetInstanceID(), 0);
    renderer.SetSortingOrder(order);
    return &renderer;
}

Sprite* LevelSprites::Cut(SceneFileWriter& scene, const char* cell, float width, float height)
{
    const SpriteCellRect* rect = nullptr;
    for (const SpriteCellRect& candidate : m_Sheet.cells)
        if (candidate.name == cell)
            rect = &candidate;
    ORVEL_GUARD(!(rect == nullptr || m_Texture == nullptr),
                FormatString("The level's sprite sheet has no cell %s", cell), nullptr);
    return CutFrom(scene, *m_Texture, *rect, cell, width, height);
}

Sprite* LevelSprites::CutFrom(SceneFileWriter& scene, Texture2D& texture, const SpriteCellRect& cellRect, const char* cell,
                              float width, float height)
{
    const SpriteCellRect* rect = &cellRect;
    auto* sprite = SceneFileWriter::Make<Sprite>();
    if (sprite == nullptr)
        return nullptr;
    sprite->SetName(FormatString("%s %gx%g", cell, width, height).c_str());
    // The rectangle gives the bounds in units.
    sprite->SetRect(Rectf(static_cast<float>(rect->x), static_cast<float>(rect->y), width * kPixelsPerUnit, height * kPixelsPerUnit));
    sprite->SetPixelsToUnits(kPixelsPerUnit);
    SpriteRenderData& data = sprite->GetRenderData();
    data.texture = &texture;
    // Stored sprites keep their vertices' positions only: the texture
    // coordinates follow from them (texel = position x scale + add), here
    // onto the cell's body less half a texel at each side.
    const float cellX = static_cast<float>(rect->x);
    const float cellY = static_cast<float>(rect->y);
    const float cellWidth = static_cast<float>(rect->width);
    const float cellHeight = static_cast<float>(rect->height);
    data.settingsRaw = kSpriteUVsFromPositions;
    data.uvTransform = Vector4f((cellWidth - 1.0F) / width, cellX + cellWidth * 0.5F, (cellHeight - 1.0F) / height,
                                cellY + cellHeight * 0.5F);
    data.textureRect = Rectf(cellX, cellY, cellWidth, cellHeight);
    const float x = width * 0.5F;
    const float y = height * 0.5F;
    data.vertices = {{Vector3f(-x, -y, 0), Vector2f(0, 0)},
                     {Vector3f(-x, y, 0), Vector2f(0, 0)},
                     {Vector3f(x, y, 0), Vector2f(0, 0)},
                     {Vector3f(x, -y, 0), Vector2f(0, 0)}};
    data.indices = {0, 1, 2, 0, 2, 3};
    scene.Add(scene.Keep(*sprite));
    return sprite;
}
