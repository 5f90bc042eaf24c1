/*
 * Draws a GUI style: Draw rounds the rect, culls it, picks the state, then sends background and
 * content through two clip materials that mask with one small generated texture. The clip matrix
 * is device state handed from step to step: DrawBackground points it at the visible rect, and the
 * content step may narrow it and then puts it back. Texture and materials are made on demand, kept
 * as PPtr values and made again when their object is gone. Text draws also share a record of what
 * the text material last received, so equal inputs skip the sets. Shutdown clears the kept state.
 */
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextLayoutCache.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr int kGUIClipHideFlags = 13;
constexpr int kGUIClipTextureSize = 16;
constexpr int kGUIClipTexGenEyeLinear = 3;

// Main thread only.
PPtr<Texture2D> s_GUIClipTexture;
PPtr<Material> s_GUITextureClipMaterial;
PPtr<Material> s_GUITextClipMaterial;
// The text-clip material's property ids, looked up with the material: a
// name gets a new id once the name table has been released at shutdown,
// and the material of an earlier engine run is gone by then.
FastPropertyName s_GUITextColor;
// Both names are set by GetGUITextClipMaterial, so DrawTextClipped has to call that before it
// reads either of them.
FastPropertyName s_GUITextMainTex;

// What the text-clip material was last given by a text draw. The same colour
// and the same font texture again change nothing in it, while setting them
// has the material's passes resolved afresh: labels drawn one after another
// in one colour and font set them once. A new material or sheet, another
// colour space, or a texture that was re-made or resized (its texel size
// follows its size) sets them again.
struct TextClipInputs
{
    // The pointers in this record are only compared, never followed, so they may outlive their
    // objects. The ids beside the material and the texture tell a new object apart from a freed
    // one whose address it was given.
    const Material* material = nullptr;
    InstanceID materialId = 0;
    const Teolin::PropertySheet* sheet = nullptr;
    ColorRGBA color;
    const Texture* texture = nullptr;
    InstanceID textureId = 0;
    TextureID textureName;
    float texelWidth = 0.0F;
    float texelHeight = 0.0F;
    bool linearSpace = false;
};
TextClipInputs s_LastTextClipInputs;

bool SameTextClipInputs(const Material& material, const ColorRGBA& color, const Texture* texture)
{
    const TextClipInputs& last = s_LastTextClipInputs;
    // A record still at its defaults holds a null material, which matches no real one, so the
    // first text draw always sets its inputs.
    if (last.material != &material || last.materialId != material.GetInstanceID() ||
        last.sheet != material.GetPropertySheetIfBuilt() || !(last.color == color) || last.texture != texture)
        return false;
    // The texture pointers are equal by now, so a null here means that neither draw has a texture
    // and nothing more is left to compare.
    if (texture != nullptr &&
        (last.textureId != texture->GetInstanceID() || !(last.textureName == texture->GetTextureID()) ||
         last.texelWidth != texture->GetTexelSizeX() || last.texelHeight != texture->GetTexelSizeY()))
        return false;
    return last.linearSpace == ProjectUsesLinearSpace();
}

void RememberTextClipInputs(const Material& material, const ColorRGBA& color, const Texture* texture)
{
    // Starting from the defaults matters when there is no texture: id, name and texel sizes go
    // back to their defaults instead of keeping those of the previous texture.
    TextClipInputs inputs;
    inputs.material = &material;
    inputs.materialId = material.GetInstanceID();
    inputs.sheet = material.GetPropertySheetIfBuilt();
    inputs.color = color;
    inputs.texture = texture;
    if (texture != nullptr)
    {
        inputs.textureId = texture->GetInstanceID();
        inputs.textureName = texture->GetTextureID();
        inputs.texelWidth = texture->GetTexelSizeX();
        inputs.texelHeight = texture->GetTexelSizeY();
    }
    inputs.linearSpace = ProjectUsesLinearSpace();
    s_LastTextClipInputs = inputs;
}

// The kept objects are gone with the engine: a later engine run of the
// process must neither find nor report them under ids that other objects
// may have by then.
void ForgetGUIClipResources()
{
    s_GUIClipTexture = PPtr<Texture2D>();
    s_GUITextureClipMaterial = PPtr<Material>();
    s_GUITextClipMaterial = PPtr<Material>();
    s_LastTextClipInputs = TextClipInputs();
    GUIStyle::ForgetDefaultFonts();
    ForgetDefaultGUISkin();
}
// Constructing this static object hands over the reset. No start-up function goes with it, since
// the resources are made on first use.
RegisterStartupShutdown s_RegisterGUIClipResourcesReset(nullptr, &ForgetGUIClipResources);

// Opaque inside, transparent on the outermost ring of pixels.
uint8_t GUIClipTexel(int x, int y)
{
    // With a size of 16, last is 15 and the opaque texels are 1 to 14 on both axes: 196 of the 256
    // texels get 255 and the 60 on the ring get 0.
    const int last = kGUIClipTextureSize - 1;
    return x > 0 && x < last && y > 0 && y < last ? 255 : 0;
}

Texture2D* MakeGUIClipTexture()
{
    auto* texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kGUIClipHideFlags);
    // The texture object exists before its pixels do, so a failed allocation has to delete it
    // again or it would stay behind with no owner.
    if (!texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, Alpha8, 0, 1))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetAnisoLevel(0);
    // Alpha8 takes one byte per texel, so the loop writes 256 bytes, row after row. The update
    // call has to follow it, as it hands on what the buffer holds at that moment.
    uint8_t* out = texture->GetRawImageData();
    for (int y = 0; y < kGUIClipTextureSize; ++y)
        for (int x = 0; x < kGUIClipTextureSize; ++x)
            *out++ = GUIClipTexel(x, y);
    texture->UpdateImageDataDontTouchMipmap();
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    return texture;
}

// Returns the kept material while it lives, otherwise makes one and stores it in the caller's
// slot. The failing paths store nothing, so the next call tries again.
Material* GUIClipMaterial(PPtr<Material>& kept, const char* shaderName)
{
    if (Material* material = kept.Get())
        return material;
    // The clip texture comes with the first material.
    if (GetGUIClipTexture() == nullptr)
        return nullptr;
    auto* shader = dynamic_cast<Shader*>(Shader::FindBuiltinResource(Shader::kClassID, shaderName));
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateWithShader(shader, kGUIClipHideFlags);
    kept = PPtr<Material>(material);
    return material;
}
} // namespace

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* texture = s_GUIClipTexture.Get())
        return texture;
    // The global sheet is asked for before the texture is made. A texture kept without being bound
    // would be returned early by later calls, which would then never reach the binding below.
    Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal();
    Texture2D* texture = global != nullptr ? MakeGUIClipTexture() : nullptr;
    if (texture == nullptr)
        return nullptr;
    s_GUIClipTexture = PPtr<Texture2D>(texture);
    auto* env = global->SetTexture(FastPropertyName("_GUIClipTexture"), texture);
    if (env != nullptr)
    {
        env->SetMatrixProperty(FastPropertyName("_GUIClipTextureMatrix"));
        env->SetTexGen(kGUIClipTexGenEyeLinear);
    }
    return texture;
}

Material* GetGUITextureClipMaterial()
{
    return GUIClipMaterial(s_GUITextureClipMaterial, "Internal-GUITextureClip.shader");
}

Material* GetGUITextClipMaterial()
{
    if (Material* material = s_GUITextClipMaterial.Get())
        return material;
    // Reached only when no live material is kept, so the names are looked up once per material
    // rather than once per draw.
    s_GUITextColor.SetFromName("_Color");
    s_GUITextMainTex.SetFromName("_MainTex");
    return GUIClipMaterial(s_GUITextClipMaterial, "Internal-GUITextureClipText.shader");
}

void DrawGUIImageClipped(const Rectf& rect, Texture* texture, const ColorRGBA& color, int left, int right, int top,
                         int bottom)
{
    Material* material = GetGUITextureClipMaterial();
    if (material == nullptr)
        return;
    // The source rect (0, 0, 1, 1) takes the whole texture; the four borders are in the order
    // left, right, top, bottom.
    DrawGUITexture(rect, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, PackColor(color), material);
}

namespace
{
float GUIRound(float v)
{
    // Halves go up for both signs: 2.5 gives 3 and -2.5 gives -2. A shared edge therefore lands on
    // the same pixel for both of its neighbours.
    return std::floor(v + 0.5F);
}

ColorRGBA GUIDrawColor(const GUIState& gui, const ColorRGBA& color)
{
    ColorRGBA out = color;
    // A disabled GUI halves the alpha and leaves the colour channels alone: alpha 0.8 becomes 0.4.
    if (gui.enabled == 0)
        out.a *= 0.5F;
    return out;
}

void SetClipMatrix(const Rectf& rect)
{
    if (GfxDevice* device = GetActiveGfxDevice())
        SetGUIClipTextureMatrix(*device, rect);
}
} // namespace

void GUIStyle::Draw(GUIState& gui, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    // A fixed size of 0 means not fixed, and the caller's size is used.
    const float w = m_FixedWidth != 0.0F ? m_FixedWidth : rect.width;
    const float h = m_FixedHeight != 0.0F ? m_FixedHeight : rect.height;
    const float x0 = GUIRound(rect.x), y0 = GUIRound(rect.y);
    // The edges are rounded, not the size: x 10.4 with width 20.3 gives edges 10 and 31, so a
    // width of 21. A control that starts at 30.7 also begins at 31, without gap or overlap.
    const float x1 = GUIRound(rect.x + w), y1 = GUIRound(rect.y + h);
    // Any of them beyond a pixel (NaN or infinite sizes) draws nothing.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    const Rectf drawRect(x0, y0, x1 - x0, y1 - y0);
    // Only vertical culling: a control left or right of the visible rect is
    // still drawn and clipped by the shader.
    const Rectf& visible = gui.clipState.GetVisibleRect();
    // Both tests are strict, so a control that just touches the visible rect is still drawn.
    if (y1 < visible.y || y0 > visible.y + visible.height)
        return;
    // Without an id state hovering is allowed. The flag only suppresses hover; active, focused and
    // on pass through as given.
    const bool hoverAllowed = gui.idState == nullptr || gui.idState->hoverAllowed != 0;
    const GUIStyleState& state = SelectState(gui.enabled != 0, isHover && hoverAllowed, isActive, on, hasKeyboardFocus);
    DrawBackground(gui, drawRect, state);
    // The background left the clip matrix at the visible rect.
    DrawContentWithClip(gui, drawRect, content, state, true);
}

void GUIStyle::DrawBackground(GUIState& gui, const Rectf& rect, const GUIStyleState& state) const
{
    // Set before the early returns, because Draw tells the content step that the matrix is at the
    // visible rect even when the state has no background.
    SetClipMatrix(gui.clipState.GetVisibleRect());
    if (!state.HasBackground())
        return;
    Texture* background = dynamic_cast<Texture*>(PPtr<Object>(state.m_Background).Get());
    if (background == nullptr)
        return;
    // The rect grows outwards by the overflow: x 10 and width 100 with overflow left 3 and right 5
    // give x 7 and width 108.
    const Rectf grown(rect.x - m_Overflow.m_Left, rect.y - m_Overflow.m_Top, rect.width + m_Overflow.m_Left + m_Overflow.m_Right,
                      rect.height + m_Overflow.m_Top + m_Overflow.m_Bottom);
    DrawGUIImageClipped(grown, background, GUIDrawColor(gui, gui.color * gui.backgroundColor), m_Border.m_Left,
                        m_Border.m_Right, m_Border.m_Top, m_Border.m_Bottom);
}

void GUIStyle::DrawContent(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyleState& state) const
{
    // Nothing is known about the clip matrix on this path, so false makes the shared code set it.
    DrawContentWithClip(gui, rect, content, state, false);
}

void GUIStyle::DrawContentWithClip(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyleState& state,
                                   bool clipIsVisibleRect) const
{
    // 2 is kImageOnly and 3 is kTextOnly; the other positions show whichever of the two the
    // content has.
    const bool showsText = m_ImagePosition != 2 && content.text.Length() != 0;
    const bool showsImage = content.image != 0 && m_ImagePosition != 3;
    // Nothing to place or draw (a scrollbar's parts, an empty box): the
    // clip matrix already stands at the visible rect, where every path
    // below would leave it.
    if (!showsText && !showsImage && clipIsVisibleRect)
        return;
    const ColorRGBA imageColor = GUIDrawColor(gui, gui.color * gui.contentColor);
    // The state's text colour tints the text alone; the image takes only the GUI and content
    // colours.
    const ColorRGBA textColor = GUIDrawColor(gui, state.m_TextColor * gui.color * gui.contentColor);
    const Rectf padded = PaddedRect(rect, m_Padding);
    TextLayout* layout = nullptr;
    Font* font = nullptr;
    Vector2f textSize(0, 0);
    if (showsText)
    {
        font = GetFont();
        layout = RequestTextLayout(padded, content, font, m_Alignment, m_WordWrap != 0, m_RichText != 0,
                                   PackColor(textColor), m_FontSize, m_FontStyle, m_ImagePosition);
        // Without a layout the text size stays (0, 0), so the image is placed as if there were no
        // text.
        if (layout != nullptr)
            textSize = Vector2f(layout->GetTextRect().width, layout->GetTextRect().height);
    }
    Texture* image = showsImage ? dynamic_cast<Texture*>(PPtr<Object>(content.image).Get()) : nullptr;
    const Vector2f imageSize = image != nullptr ? Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()))
                                                : Vector2f(0, 0);
    const Placement placed = PlaceContent(padded, imageSize, textSize, m_ContentOffset, m_ImagePosition, m_Alignment);
    const Rectf& visible = gui.clipState.GetVisibleRect();
    bool clipped = false;
    // Narrowing needs both a clipping style and content larger than the padded rect; content that
    // fits is masked by the visible rect alone.
    if (m_TextClipping != 0 && (placed.contentWidth > padded.width || placed.contentHeight > padded.height))
    {
        const Rectf moved(padded.x + m_ContentOffset.x, padded.y + m_ContentOffset.y, padded.width, padded.height);
        const float x = std::max(moved.x, visible.x);
        const float y = std::max(moved.y, visible.y);
        // The clip is the overlap of the shifted padded rect and the visible rect. Spans 0 to 100
        // and 30 to 80 give x 30 and width 50; spans that do not meet give 0, and the return below
        // leaves the matrix untouched.
        const float width = std::max(0.0F, std::min(moved.x + moved.width, visible.x + visible.width) - x);
        const float height = std::max(0.0F, std::min(moved.y + moved.height, visible.y + visible.height) - y);
        if (!(width > 0.0F) || !(height > 0.0F))
            return;
        SetClipMatrix(Rectf(x, y, width, height));
        clipped = true;
    }
    else if (!clipIsVisibleRect)
        SetClipMatrix(visible);
    // Text before the image.
    if (placed.textRect.width != 0.0F && layout != nullptr)
        DrawTextClipped(placed.textRect, *layout, font, textColor);
    if (placed.imageRect.width != 0.0F && image != nullptr)
        DrawGUIImageClipped(placed.imageRect, image, imageColor, 0, 0, 0, 0);
    // Puts the matrix back for whatever is drawn next, which may rely on it as Draw does.
    if (clipped)
        SetClipMatrix(visible);
}

void GUIStyle::DrawTextClipped(const Rectf& textRect, TextLayout& layout, Font* font, const ColorRGBA& textColor) const
{
    Material* material = GetGUITextClipMaterial();
    GfxDevice* device = GetActiveGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    const FastPropertyName& colorName = s_GUITextColor;
    const FastPropertyName& mainTexName = s_GUITextMainTex;
    Texture* texture = nullptr;
    if (font != nullptr)
    {
        // The font's own texture comes first, then the main texture of its material. With neither,
        // or with no font, null is set on the material.
        texture = font->GetTexture().Get();
        if (texture == nullptr)
            if (Material* fontMaterial = font->GetMaterial().Get())
                texture = fontMaterial->GetTexture(mainTexName);
    }
    if (!SameTextClipInputs(*material, textColor, texture))
    {
        material->SetColor(colorName, textColor);
        material->SetTexture(mainTexName, texture);
        // Taken after the sets, which build the sheet when it is missing.
        RememberTextClipInputs(*material, textColor, texture);
    }
    // Held by value, since the view matrix is replaced below and both have to be put back after
    // the passes.
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    // The layout is moved to its place by the view matrix instead of by changing its geometry, so
    // the same layout can be drawn in another rect.
    const Vector2f offset = layout.GetOffsetInRect(textRect);
    Matrix4x4f translation;
    translation.MakeTranslation(Vector3f(offset.x, offset.y, 0));
    device->SetViewMatrix(translation);
    Shader* shader = material->GetShader();
    const int passes = Material::GetPassCountOf(shader);
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that yields no channels is skipped; the loop still goes on, so the matrices below
        // are restored in any case.
        if (const ChannelAssigns* channels = material->SetPassOfShader(shader, pass, 0))
            layout.DrawImmediate(*channels);
    }
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}
