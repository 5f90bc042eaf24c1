/*
 * Builds the bundle's font as a text asset, a texture page and a material, and hands them to the
 * scenes' texts. The page is drawn once per run, while the engine objects are made anew for each
 * scene file that has no shared copy. Adding through a level looks in its asset home first and
 * keeps new parts there for later levels. A font must be added before it is given to a manager or
 * a text, since both take their references from the members that adding sets.
 */
#include "tools/GameDataWriter/GameFont.h"
#include <cstring>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Text/BitmapText.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

namespace
{
// The page's coverage as alpha times the text's vertex colour, blended
// over what lies behind, both faces.
constexpr char kTextProgramText[] = ORVEL_TINTED_TEXTURE_PROGRAM_TEXT;
constexpr char kTextShaderTextHeader[] =
    "Shader \"Game/FontText\" { Properties { _MainTex (\"Font\", 2D) = \"white\" {} }\n"
    " SubShader { Tags { \"Queue\"=\"Transparent\" } Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n";
// Places one program text in both the GLES and the GLES3 subprogram, so the two differ only in
// their headers.
std::string TextShaderText()
{
    const std::string program = kTextProgramText;
    return std::string(kTextShaderTextHeader) + " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" + program +
           "\" }\n SubProgram \"gles3 \" { \"!!GLES3\n" + program + "\" } }\n} } }";
}

// The page is the same for every scene: drawn once per run.
const FontPage* DrawnPage(std::string& error)
{
    static FontPage s_Page;
    static bool s_Drawn = false;
    static std::string s_Error;
    if (!s_Drawn)
    {
        FontPageRequest request;
        request.pixelSize = GameFont::kPixelSize;
        request.textureWidth = 512;
        request.pageFile = std::string(GameFont::kFontName) + ".png";
        // Set before the drawing is tried, so a failure is not tried again: later calls get the
        // kept error and the emptied page, whose missing descriptor turns into null.
        s_Drawn = true;
        if (!WriteFontPage(request, s_Page, s_Error))
            s_Page = FontPage();
    }
    error = s_Error;
    return s_Page.descriptor.empty() ? nullptr : &s_Page;
}
} // namespace

bool GameFont::Add(SceneFileWriter& scene)
{
    if (Added())
        return true;
    std::string error;
    const FontPage* page = DrawnPage(error);
    // The coverage must hold exactly one byte per texel, because the copy below reads width times
    // height bytes without further checks.
    ORVEL_GUARD(!(page == nullptr || page->coverage.size() != static_cast<size_t>(page->textureWidth) * static_cast<size_t>(page->textureHeight)),
                FormatString("The bundle's font cannot be drawn: %s", error.c_str()), false);
    auto* asset = SceneFileWriter::Make<TextAsset>();
    m_Page = SceneFileWriter::Make<Texture2D>();
    auto* shader = SceneFileWriter::Make<Shader>();
    ORVEL_GUARD(!(asset == nullptr || m_Page == nullptr || shader == nullptr || !m_Page->InitTexture(page->textureWidth, page->textureHeight, RGBA32, 0, 1)),
                "The bundle's font cannot be stored", false);
    asset->SetName(kFontName);
    asset->SetScriptText(EngineString(page->descriptor.data(), page->descriptor.size()));
    scene.Add(scene.Keep(*asset));

    // White glyphs with their coverage as alpha; the page's rows run from
    // the top, the texture's from the bottom.
    m_Page->SetName(kFontName);
    uint8_t* texels = m_Page->GetRawImageData();
    const int32_t width = page->textureWidth;
    const int32_t height = page->textureHeight;
    for (int32_t row = 0; row < height; ++row)
    {
        // Flips the rows: with a height of 256, texture row 0 takes page row 255 and row 255 takes
        // page row 0. The target advances four bytes for each source byte.
        const uint8_t* source = page->coverage.data() + static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width);
        uint8_t* target = texels + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
        for (int32_t x = 0; x < width; ++x)
        {
            target[4 * x] = 255;
            target[4 * x + 1] = 255;
            target[4 * x + 2] = 255;
            target[4 * x + 3] = source[x];
        }
    }
    scene.Add(scene.Keep(*m_Page));

    shader->SetScriptText(TextShaderText().c_str());
    scene.Add(scene.Keep(*shader));
    m_Material = Material::CreateWithShader(shader, 0);
    ORVEL_GUARD(m_Material != nullptr, "The bundle's font material cannot be made", false);
    m_Material->SetName(kFontName);
    // Without a graphics device the shader's properties are not known here:
    // the page's entry is made first, so the saved material keeps it.
    m_Material->GetSavedProperties().FindOrAddTexEnv(FastPropertyName("_MainTex"));
    m_Material->SetTexture(FastPropertyName("_MainTex"), m_Page);
    scene.Add(scene.Keep(*m_Material));
    // Stored last: Added() needs both the asset and the material, so a new font that failed at a
    // guard above does not count as added.
    m_Asset = asset;
    return true;
}

// Fills the members from the home's shared assets, and makes the font in the home's scene only if
// the asset or the material is not there. The three names must match between the lookup and the
// keeping, or each level would make its own copy.
bool GameFont::Add(LevelFile& level)
{
    if (Added())
        return true;
    LevelFile& home = level.AssetHome();
    m_Asset = static_cast<TextAsset*>(home.SharedAsset("GameFont.asset"));
    m_Page = static_cast<Texture2D*>(home.SharedAsset("GameFont.page"));
    m_Material = static_cast<Material*>(home.SharedAsset("GameFont.material"));
    if (Added())
        return true;
    if (!Add(home.Scene()))
        return false;
    home.KeepShared("GameFont.asset", *m_Asset);
    home.KeepShared("GameFont.page", *m_Page);
    home.KeepShared("GameFont.material", *m_Material);
    return true;
}

// Without an added font the manager keeps the fallback it has.
void GameFont::GiveTo(UIManagerComponent& manager) const
{
    if (!Added())
        return;
    manager.fallbackFont = LevelFile::ScriptOf<OrvelEngine::TextAsset>(*m_Asset);
    manager.fallbackFontMaterial = LevelFile::ScriptOf<OrvelEngine::Material>(*m_Material);
}

// Still makes the label when no font was added, but then without the renderer and the font
// reference. A null result leaves any renderer already added on the holder.
BitmapText* GameFont::Text(LevelFile& level, GameObject& holder, const char* text, float height, const ColorRGBA& colour) const
{
    // The renderer comes with the font's material, so the text needs no UI manager to find it.
    if (Added())
    {
        auto& renderer = level.Scene().AddComponent<MeshRenderer>(holder);
        renderer.SetMaterial(m_Material->GetInstanceID(), 0);
    }
    auto* label = level.Script<BitmapText>(holder, kTouchUIImageName, "BitmapText");
    if (label == nullptr)
        return nullptr;
    label->sceneText = Durnex::NewString(text);
    label->glyphHeight = height;
    label->anchorKind = static_cast<int32_t>(SpriteAnchor::MiddleCenter);
    label->lineAlignment = 1;
    label->textColor = OrvelEngine::Color{colour.r, colour.g, colour.b, colour.a};
    if (Added())
        label->sceneFontAsset = LevelFile::ScriptOf<OrvelEngine::TextAsset>(*m_Asset);
    return label;
}
