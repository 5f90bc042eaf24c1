/*
 * Draws textures as screen rectangles, plain or cut into nine cells whose borders keep their pixel
 * size while the middle stretches. Two paths share the helpers that round edges, write the grid
 * and fill a chunk of the dynamic buffer. The free DrawGUITexture functions bind the texture in a
 * material's own sheet and draw that material's passes; a GUITexture element keeps its own sheet
 * and draws the shared material's shader with it. In both, the chunk must be filled and released
 * before the passes draw it. The shared material and the property name are made on first need and
 * dropped at class clean-up.
 */
#include "Runtime/Text/GUITexture.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Kept out of the inspector.
constexpr FieldMetaFlags kGUITextureHiddenField = 0x800;
constexpr int kGUITextureHideFlags = 13;
constexpr const char* kGUITextureShaderName = "Internal-GUITexture.shader";
// Position, packed colour, one texture coordinate.
constexpr uint32_t kGUITextureChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// Three floats of position, four bytes of colour and two floats of texture coordinate: 12 + 4 + 8
// = 24. The assertion below holds the struct to it.
constexpr size_t kGUITextureVertexStride = 24;
// Four columns by four rows of corners give 16 vertices; nine cells of two triangles each give 9 *
// 6 = 54 indices.
constexpr int kGUITextureGridVertices = 16;
constexpr int kGUITextureGridIndices = 54;
// A lightmap texture in the encoding that is never bound scaled.
constexpr int kGUITextureUnscaledLightmapFormat = 6;

// Main thread only; made on first need, forgotten at class clean-up.
PPtr<Material> s_GUITextureMaterial;
PPtr<Shader> s_GUITextureShader;
// The "_MainTex" id of this engine run: a name gets a new id once the name
// table has been released at shutdown, so an id kept from an earlier run
// would bind nothing the shader reads.
FastPropertyName s_GUITextureMainTex;

// Hands out a reference to the static itself, so the name must not be kept beyond the class
// clean-up, which resets it.
const FastPropertyName& GUITextureMainTex()
{
    if (!s_GUITextureMainTex.IsValid())
        s_GUITextureMainTex.SetFromName("_MainTex");
    return s_GUITextureMainTex;
}

struct GUITextureVertex
{
    // The members stand in the order of the channels declared above, since the buffer is written
    // through this struct.
    float x, y, z;
    PackedColorRGBA color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == kGUITextureVertexStride, "GUI texture vertices are packed");

// Whole pixels of a coordinate; a value no int holds (infinite, NaN or
// huge, from zero or absurd sizes) answers false.
bool GUITexturePixel(float value, float& out)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    const float rounded = std::floor(value + 0.5F);
    // Written as a negated "less than" because a comparison with NaN is false: turned round to
    // ">=", it would let NaN through. On false, the output stays as it was.
    if (!(std::fabs(rounded) < 1.0e7F))
        return false;
    out = rounded;
    return true;
}

// The 54 indices of the nine cells of a 4 x 4 grid, row by row.
void WriteGUITextureGridIndices(uint16_t* out)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's first corner, in the row-by-row order WriteGUITextureGrid uses. The first
            // cell gives 0, 4, 1, 1, 4, 5; the last, with i = 10, gives 10, 14, 11, 11, 14, 15 and
            // so ends on the last vertex.
            const uint16_t i = static_cast<uint16_t>(4 * row + column);
            const uint16_t cell[6] = {i, static_cast<uint16_t>(i + 4), static_cast<uint16_t>(i + 1),
                                      static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 4), static_cast<uint16_t>(i + 5)};
            std::memcpy(out, cell, sizeof(cell));
            out += 6;
        }
}

// Column values pair xs with us and row values pair ys with vs, so the caller's order of ys
// against vs decides which way up the texture stands.
void WriteGUITextureGrid(GUITextureVertex* out, const float xs[4], const float us[4], const float ys[4], const float vs[4],
                         PackedColorRGBA color)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            *out++ = GUITextureVertex{xs[column], ys[row], 0.0F, color, us[column], vs[row]};
}

// Reserves a chunk of the device's dynamic buffer and lets `fill` write it;
// false (nothing drawn) without a device or room.
template<class Fill>
bool FillGUITextureChunk(int vertexCount, int indexCount, Fill fill)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return false;
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kGUITextureChannels, vertexCount, indexCount, kMeshTopologyTriangles, &vertices, &indices) ||
        vertices == nullptr || indices == nullptr)
        return false;
    // The callback must write exactly the counts asked for, because the same counts are released
    // for drawing right after.
    fill(static_cast<GUITextureVertex*>(vertices), static_cast<uint16_t*>(indices));
    vbo.ReleaseChunk(vertexCount, indexCount);
    return true;
}

// The non-power-of-two texture the device holds enlarged, seen through the
// applied mip limit: the part of the device's texture the data fills.
bool GUITextureNeedsScaledBinding(const Texture& texture, int width, int height, float& scaleX, float& scaleY)
{
    // Clears the lowest set bit: 256 & 255 is 0, while 300 & 299 is 296. Zero also passes as a
    // power of two, so a texture without size asks for no scaling.
    auto isPowerOfTwo = [](int v) { return (v & (v - 1)) == 0; };
    if (texture.GetDimension() != kTexDim2D || (isPowerOfTwo(width) && isPowerOfTwo(height)) ||
        texture.GetLightmapFormat() == kGUITextureUnscaledLightmapFormat)
        return false;
    const int deviceWidth = texture.GetGLWidth();
    const int deviceHeight = texture.GetGLHeight();
    // When the device holds the texture at its own size there is nothing to scale. The two outputs
    // are written only on true, so callers set them to 1 beforehand.
    if (deviceWidth == width && deviceHeight == height)
        return false;
    // A texture without mipmaps is not reduced by the limit, and a negative limit counts as 0.
    const int m = texture.HasMipMap() ? std::max(0, Texture::GetMasterTextureLimit()) : 0;
    auto ratio = [m](int data, int deviceSize) {
        // Both sizes are shifted as whole numbers, as mip sizes are. Data of 301 in a device size
        // of 512 at limit 1 gives 150 / 256 = 0.586, not 301 / 512 = 0.588. A device size shifted
        // away to nothing gives 1 instead of a division by zero.
        const int shifted = deviceSize >> m;
        return shifted < 1 ? 1.0F : static_cast<float>(data >> m) / static_cast<float>(shifted);
    };
    scaleX = texture.GetUVScaleX() * ratio(width, deviceWidth);
    scaleY = texture.GetUVScaleY() * ratio(height, deviceHeight);
    return true;
}

// The passes of the shader's active subshader, each set up with the sheet,
// each drawing the chunk.
void DrawGUITextureChunkWithShader(Shader& shader, const Teolin::PropertySheet* sheet)
{
    // The sheet is passed in rather than taken from the material, which lets elements with
    // different textures share one shader.
    GfxDevice* device = GetActiveGfxDevice();
    Teolin::ParsedShader* parsed = shader.GetParsedShader();
    const int subShader = shader.GetActiveSubShaderIndex();
    if (device == nullptr || parsed == nullptr || subShader < 0 || subShader >= static_cast<int>(parsed->subShaders.size()))
        return;
    const int passes = static_cast<int>(parsed->subShaders[subShader]->GetPasses().size());
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that yields no channels is skipped and the later ones still draw.
        const ChannelAssigns* channels = shader.ApplyPass(subShader, pass, 0, sheet);
        if (channels != nullptr)
            device->GetDynamicVBO().DrawChunk(*channels);
    }
}
} // namespace

void GUITexture::RegisterClass()
{
    RegisterObjectClass<GUITexture>(&ProduceObject<GUITexture>, false);
}

void GUITexture::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, &CleanupClass);
}

void GUITexture::CleanupClass()
{
    // Only the handles are reset; the material and shader themselves are not destroyed here.
    s_GUITextureMaterial = PPtr<Material>();
    s_GUITextureShader = PPtr<Shader>();
    s_GUITextureMainTex = FastPropertyName();
}

// Makes the material once and finds it through its handle afterwards. If the handle no longer
// yields one, it is made anew; if the shader can't be found, the answer is null and the next call
// tries again.
Material* GetGUITextureMaterial()
{
    if (Material* material = s_GUITextureMaterial.Get())
        return material;
    auto* shader = dynamic_cast<Shader*>(Shader::FindBuiltinResource(Shader::kClassID, kGUITextureShaderName));
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateWithShader(shader, kGUITextureHideFlags);
    s_GUITextureShader = PPtr<Shader>(shader);
    s_GUITextureMaterial = PPtr<Material>(material);
    return material;
}

// Binds the texture with the part of it that holds data.
void BindGUITexture(Teolin::PropertySheet& sheet, Texture& texture)
{
    const FastPropertyName& kMainTex = GUITextureMainTex();
    float scaleX = 1.0F, scaleY = 1.0F;
    if (GUITextureNeedsScaledBinding(texture, texture.GetDataWidth(), texture.GetDataHeight(), scaleX, scaleY))
        sheet.SetRawTexture2D(kMainTex, texture.GetUnscaledTextureID(), texture.GetDataWidth(), texture.GetDataHeight(),
                              texture.GetTexelSizeX(), texture.GetTexelSizeY(), scaleX, scaleY);
    else
        sheet.SetTexture(kMainTex, &texture);
    // Written in both cases: the sheet belongs to the material and outlives the draw, so the scale
    // of an enlarged texture drawn earlier would otherwise stay in force for this one.
    sheet.SetTextureScale(kMainTex, scaleX, scaleY);
    sheet.SetTextureOffset(kMainTex, 0.0F, 0.0F);
}

void DrawGUITexture(const Rectf& r, Texture* texture, const Rectf& source, int left, int right, int top, int bottom,
                    PackedColorRGBA color, Material* material)
{
    ORVEL_GUARD(texture != nullptr, "DrawGUITexture: texture is null");
    // The edges are rounded, not the size, so rectangles that touch still touch in whole pixels.
    // With x = 10.4 and a width of 10.4 the edges are 10 and 21, and a neighbour starting at 20.8
    // starts at 21 too.
    float x0 = 0, x3 = 0, yt = 0, yb = 0;
    if (!GUITexturePixel(r.x, x0) || !GUITexturePixel(r.x + r.width, x3) || !GUITexturePixel(r.y, yt) ||
        !GUITexturePixel(r.y + r.height, yb))
        return;
    if (material == nullptr)
        material = GetGUITextureMaterial();
    if (material == nullptr)
        return;
    const float tw = static_cast<float>(texture->GetDataWidth());
    const float th = static_cast<float>(texture->GetDataHeight());
    // One border is enough for the nine cells; without any, a single quad does, and there the
    // texture's size is not needed.
    const bool bordered = left != 0 || right != 0 || top != 0 || bottom != 0;
    // Borders on a texture without size would give infinite coordinates.
    if (bordered && !(tw > 0.0F && th > 0.0F))
        return;
    const bool filled = bordered
                            ? FillGUITextureChunk(kGUITextureGridVertices, kGUITextureGridIndices,
                                                  [&](GUITextureVertex* v, uint16_t* i) {
                                                      // With edges 10 and 110, left 8 and right 4, the
                                                      // columns are 10, 18, 106, 110. On a texture 64 wide
                                                      // with the full source, us is 0, 0.125, 0.9375, 1.
                                                      const float xs[4] = {x0, x0 + left, x3 - right, x3};
                                                      const float us[4] = {source.x, source.x + left / tw,
                                                                           source.x + source.width - right / tw,
                                                                           source.x + source.width};
                                                      // Here y grows downwards: the rows start at the
                                                      // bottom edge, which has the larger y and the lowest
                                                      // v. DrawWithBorders counts y the other way.
                                                      const float ys[4] = {yb, yb - bottom, yt + top, yt};
                                                      const float vs[4] = {source.y, source.y + bottom / th,
                                                                           source.y + source.height - top / th,
                                                                           source.y + source.height};
                                                      WriteGUITextureGrid(v, xs, us, ys, vs, color);
                                                      WriteGUITextureGridIndices(i);
                                                  })
                            : FillGUITextureChunk(4, 6, [&](GUITextureVertex* v, uint16_t* i) {
                                  const float u0 = source.x, u1 = source.x + source.width;
                                  const float v0 = source.y, v1 = source.y + source.height;
                                  v[0] = GUITextureVertex{x0, yb, 0.0F, color, u0, v0};
                                  v[1] = GUITextureVertex{x3, yb, 0.0F, color, u1, v0};
                                  v[2] = GUITextureVertex{x0, yt, 0.0F, color, u0, v1};
                                  v[3] = GUITextureVertex{x3, yt, 0.0F, color, u1, v1};
                                  // The same pattern as a grid cell, with two vertices to a row
                                  // instead of four, so both forms wind their triangles alike.
                                  const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
                                  std::memcpy(i, quad, sizeof(quad));
                              });
    if (!filled)
        return;
    Teolin::PropertySheet* sheet = material->GetPropertySheet();
    if (sheet == nullptr)
        return;
    BindGUITexture(*sheet, *texture);
    // The sheet was written directly, so the material is told which property changed before its
    // passes are set up.
    material->OnPropertyChanged(GUITextureMainTex());
    // A filled chunk means there was an active device.
    GfxDevice* device = GetActiveGfxDevice();
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        const ChannelAssigns* channels = material->SetPass(pass, 0);
        if (channels != nullptr)
            device->GetDynamicVBO().DrawChunk(*channels);
    }
}

// The whole texture without borders: source (0, 0, 1, 1).
void DrawGUITexture(const Rectf& screenRect, Texture* texture, PackedColorRGBA color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom, PackedColorRGBA color,
                    Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, color, material);
}

GUITexture::~GUITexture()
{
    // Gives up this element's hold on the sheet; SetupSheet does the same before it replaces one.
    if (m_Sheet != nullptr)
        m_Sheet->Release();
}

void GUITexture::ResetToDefaults()
{
    GUIElement::ResetToDefaults();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_Color = ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F);
    m_PixelInset = Rectf(0, 0, 0, 0);
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the order of the saved fields. The sheet and the cached size and
    // mip limit are not saved, as they are derived again from the texture.
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kGUITextureHiddenField);
    transfer.Transfer(m_Color, "m_Color", kGUITextureHiddenField);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
ORVEL_INSTANTIATE_TRANSFER(GUITexture);

void GUITexture::AwakeAfterLoad(AwakeMode mode)
{
    // The base comes first; the sheet is then built from the texture reference just loaded,
    // because DrawElement notices a changed size or mip limit but not another texture of equal
    // size.
    GUIElement::AwakeAfterLoad(mode);
    SetupSheet();
}

// Builds the element's sheet from the cached size, so that size must be set before the call.
// Without a material, texture or shader it returns early and leaves an earlier sheet in place.
void GUITexture::SetupSheet()
{
    Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture.Get();
    if (material == nullptr || texture == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = shader->CreatePropertySheet();
    const FastPropertyName& kMainTex = GUITextureMainTex();
    float scaleX = 1.0F, scaleY = 1.0F;
    if (GUITextureNeedsScaledBinding(*texture, m_CachedWidth, m_CachedHeight, scaleX, scaleY))
    {
        m_Sheet->SetRawTexture2D(kMainTex, texture->GetUnscaledTextureID(), texture->GetDataWidth(), texture->GetDataHeight(),
                                 texture->GetTexelSizeX(), texture->GetTexelSizeY(), scaleX, scaleY);
        m_Sheet->SetTextureScale(kMainTex, scaleX, scaleY);
    }
    else
        m_Sheet->SetTextureWithScaleOffset(kMainTex, texture, 1.0F, 1.0F, 0.0F, 0.0F);
}

void GUITexture::DrawElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture.Get();
    GfxDevice* device = GetActiveGfxDevice();
    if (texture == nullptr || device == nullptr)
        return;
    // The scale in the sheet depends on this limit, so a change of it must rebuild the sheet even
    // when the texture stays the same.
    const int mipLimit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    if (m_Sheet == nullptr || texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        mipLimit != m_CachedMipLimit)
    {
        // Stored before SetupSheet, which reads the cached size to work out the scale.
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = mipLimit;
        SetupSheet();
    }
    // Still null when the shared material or its shader is missing; the next draw then tries
    // again.
    if (m_Sheet == nullptr)
        return;
    DeviceMatricesScope matrices(*device);
    SetPixelOrthoProjection(Rectf(0, 0, cameraRect.width, cameraRect.height), *device, true, false);
    DrawWithBorders(ComputeScreenRect(cameraRect));
}

void GUITexture::DrawWithBorders(const Rectf& r)
{
    const float tw = static_cast<float>(m_CachedWidth);
    const float th = static_cast<float>(m_CachedHeight);
    float x0 = 0, x3 = 0, y0 = 0, y3 = 0;
    // A texture without size or a rectangle beyond any pixel draws nothing.
    if (!(tw > 0.0F && th > 0.0F) || !GUITexturePixel(r.x, x0) || !GUITexturePixel(r.x + r.width, x3) ||
        !GUITexturePixel(r.y, y0) || !GUITexturePixel(r.y + r.height, y3))
        return;
    Material* material = GetGUITextureMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return;
    const PackedColorRGBA color = PackColor(m_Color);
    const float L = static_cast<float>(m_LeftBorder), R = static_cast<float>(m_RightBorder);
    const float T = static_cast<float>(m_TopBorder), B = static_cast<float>(m_BottomBorder);
    const bool filled = FillGUITextureChunk(kGUITextureGridVertices, kGUITextureGridIndices, [&](GUITextureVertex* v, uint16_t* i) {
        // A border texel covers one pixel whatever the rectangle's size. With edges 0 and 200,
        // borders of 16 and a texture 64 wide, the columns are 0, 16, 184, 200 and us is 0, 0.25,
        // 0.75, 1. With zero borders the outer cells shrink to nothing, so the same grid serves.
        const float xs[4] = {x0, x0 + L, x3 - R, x3};
        const float us[4] = {0.0F, L / tw, 1.0F - R / tw, 1.0F};
        // y grows upwards here: y0 is the lower edge and goes with v = 0, so the bottom border is
        // added to it and the top one is taken from y3.
        const float ys[4] = {y0, y0 + B, y3 - T, y3};
        const float vs[4] = {0.0F, B / th, 1.0F - T / th, 1.0F};
        WriteGUITextureGrid(v, xs, us, ys, vs, color);
        WriteGUITextureGridIndices(i);
    });
    if (filled)
        DrawGUITextureChunkWithShader(*shader, m_Sheet);
}

// The position is the centre and the scale the size, both as fractions of the camera's rectangle,
// whose own x and y play no part; the inset is then added in pixels.
Rectf GUITexture::ComputeScreenRect(const Rectf& cameraRect)
{
    const Transform* transform = GetGameObject().GetTransform();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const Rectf& inset = m_PixelInset;
    const float x = inset.x + cameraRect.width * (p.x - s.x * 0.5F);
    const float y = inset.y + cameraRect.height * (p.y - s.y * 0.5F);
    // The right edge less the left, which comes to the scaled width plus the inset's width. For a
    // camera width of 800, position 0.5, scale 0.25, inset x 10 and inset width 20, x is 310 and
    // the width 530 - 310 = 220. A scale of 0 leaves the inset's size alone.
    const float width = cameraRect.width * (p.x + s.x * 0.5F) + inset.x + inset.width - x;
    const float height = cameraRect.height * (p.y + s.y * 0.5F) + inset.y + inset.height - y;
    return Rectf(x, y, width, height);
}
