/*
 * Turns the elements of a flare into textured quads and draws them through the device's streaming
 * vertex buffer. Render reserves four vertices per element, WriteQuads fills them in view space,
 * and ImageRect picks the part of the texture for each quad. Since positions are already relative
 * to the camera, the caller has to set an identity view matrix first. The half texel size is
 * cached between draws; a negative value means that WriteQuads must read it from the texture
 * again.
 */
#include "Runtime/Camera/Flare.h"
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Flare, &ProduceObject<Flare>, false)

namespace
{
constexpr FieldMetaFlags kFlareFieldFlags = 2048;
const uint32_t kFlareChannels =
    (1U << kShaderChannelVertex) | (1U << kShaderChannelColor) | (1U << kShaderChannelTexCoord0);

struct FlareVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
// WriteQuads casts the raw chunk to this struct, so its layout has to match kFlareChannels: 12
// bytes of position, 4 of packed colour and 8 of texture coordinates.
static_assert(sizeof(FlareVertex) == Flare::kVertexBytes, "24-byte flare vertices");
} // namespace

template<class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", kFlareFieldFlags);
    transfer.Transfer(m_Position, "m_Position", kFlareFieldFlags);
    transfer.Transfer(m_Size, "m_Size", kFlareFieldFlags);
    transfer.Transfer(m_Color, "m_Color", kFlareFieldFlags);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", kFlareFieldFlags);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", kFlareFieldFlags);
    transfer.Transfer(m_Elements, "m_Elements", kFlareFieldFlags);
    transfer.Transfer(m_UseFog, "m_UseFog");
}
ORVEL_INSTANTIATE_TRANSFER(Flare);

void Flare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Elements.assign(1, FlareElement());
    m_FlareTexture = PPtr<Texture>();
    m_TextureLayout = 0;
    m_UseFog = true;
    m_HalfTexel[0] = m_HalfTexel[1] = -1.0F;
}

void Flare::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Loading may have replaced the texture reference, so the size taken from the former texture
    // no longer counts.
    m_HalfTexel[0] = m_HalfTexel[1] = -1.0F;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Get();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    m_HalfTexel[0] = m_HalfTexel[1] = -1.0F;
}

void Flare::ImageRect(int layout, uint32_t k, float hx, float hy, float& ua, float& va, float& ub, float& vb)
{
    if (layout == 0)
    {
        if (k == 0)
        {
            ua = hx, ub = 1.0F - hx, va = hy, vb = 0.5F - hy;
            return;
        }
        // Images 1 to 4 share the lower half as two columns and two rows. Image 4 gives c = 1 and
        // r = 1, so u runs from 0.5 to 1 and v from 0.75 to 1 before the inset.
        const float c = static_cast<float>((k - 1) & 1U);
        const float r = static_cast<float>((k - 1) >> 1);
        ua = 0.5F * c + hx, ub = 0.5F * (c + 1.0F) - hx;
        va = 0.5F + 0.25F * r + hy, vb = 0.5F + 0.25F * (r + 1.0F) - hy;
        return;
    }
    if (layout == 1)
    {
        if (k <= 2)
        {
            static const float kV[3][2] = {{0.0F, 0.5F}, {0.5F, 0.75F}, {0.75F, 1.0F}};
            ua = 0.0F, ub = (k == 0 ? 1.0F : 0.5F) - hx;
            va = kV[k][0], vb = kV[k][1] - hy;
            return;
        }
        // From image 3 on, cells of 0.25 by 0.125 fill the quarter right of images 1 and 2. Image
        // 6 gives c = 1 and r = 1: u from 0.75 to 1, v from 0.625 to 0.75.
        const float c = static_cast<float>((k - 3) & 1U);
        const float r = static_cast<float>((k - 3) >> 1);
        ua = 0.5F + 0.25F * c + hx, ub = 0.5F + 0.25F * (c + 1.0F) - hx;
        va = 0.5F + 0.125F * r + hy, vb = 0.5F + 0.125F * (r + 1.0F) - hy;
        return;
    }
    // Unsigned: a layout of INT_MIN from a file must not overflow.
    const uint32_t n = static_cast<uint32_t>(layout) - 1U;
    // Any other layout is a grid of n by n equal cells, n being one less than the layout. Layout 3
    // gives n = 2, and its image 3 lands in column 1, row 1. Layout 1, which would make n zero
    // here, has already returned.
    const float col = static_cast<float>(k % n);
    const float row = static_cast<float>(k / n);
    const float cell = 1.0F / static_cast<float>(n);
    ua = col * cell + hx, ub = (col + 1.0F) * cell - hx;
    va = row * cell + hy, vb = (row + 1.0F) * cell - hy;
}

void Flare::WriteQuads(const Vector3f& v, const ColorRGBA& sourceColor, float brightness, uint8_t* out)
{
    // A missing texture stores zero, which is not negative, so the lookup is not repeated until
    // something resets the cache.
    if (m_HalfTexel[0] < 0.0F || m_HalfTexel[1] < 0.0F)
    {
        const Texture* texture = m_FlareTexture.Get();
        m_HalfTexel[0] = texture != nullptr ? texture->GetTexelSizeX() * 0.5F : 0.0F;
        m_HalfTexel[1] = texture != nullptr ? texture->GetTexelSizeY() * 0.5F : 0.0F;
    }
    float dx = 1.0F, dy = 0.0F;
    const float lengthSquared = v.x * v.x + v.y * v.y;
    // A source almost on the view axis has no usable screen direction; the x axis stands in and
    // the division by a tiny length is avoided.
    if (lengthSquared > 0.00001F)
    {
        const float length = std::sqrt(lengthSquared);
        dx = v.x / length;
        dy = v.y / length;
    }
    if (m_UseFog)
    {
        const RenderSettings* settings = GetRenderSettings();
        float fog = 0.0F;
        if (settings != nullptr && settings->GetFog())
        {
            const float d = settings->GetFogDensity() * v.z;
            // Squaring makes the sign of z irrelevant. With density 0.01 and z = -100, d * d is 1,
            // fog is about 0.63 and about 0.37 of the brightness remains.
            fog = 1.0F - std::exp(-(d * d));
        }
        brightness *= 1.0F - fog;
    }
    FlareVertex* vertex = reinterpret_cast<FlareVertex*>(out);
    for (const FlareElement& e : m_Elements)
    {
        float ua, va, ub, vb;
        ImageRect(m_TextureLayout, e.m_ImageIndex, m_HalfTexel[0], m_HalfTexel[1], ua, va, ub, vb);
        // Scaling by depth cancels the perspective division, so a quad keeps its screen size at
        // any distance. In front of the camera z is negative and so is s, which puts vertex 0 of
        // an unrotated quad at the upper right.
        const float s = e.m_Size * v.z * 0.01F * (e.m_Zoom ? brightness : 1.0F);
        // A rotated quad has its corners at plus and minus (a, b) and (b, -a), at distance 1.4 *
        // |s|. That is close to the square root of 2 times |s| of an unrotated quad, so turning
        // hardly changes the size.
        const float a = e.m_Rotate ? 1.4F * s * dx : s;
        const float b = e.m_Rotate ? 1.4F * s * dy : s;
        const float t = e.m_Position;
        // A position of 0 stays on the source, 1 reaches the view axis and 2 mirrors the source
        // across it; the depth stays that of the source.
        const float cx = (1.0F - t) * v.x, cy = (1.0F - t) * v.y, cz = v.z;
        ColorRGBA color;
        // An element with its own colour dims with the brightness whatever m_Fade says; the flag
        // matters only for the light's colour.
        if (e.m_UseLightColor)
        {
            color = ColorRGBA(e.m_Color.r * sourceColor.r, e.m_Color.g * sourceColor.g, e.m_Color.b * sourceColor.b,
                              e.m_Color.a * sourceColor.a);
            if (e.m_Fade)
                color = color * brightness;
        }
        else
            color = e.m_Color * brightness;
        const uint32_t packed = PackColor(color).GetUInt32();
        vertex[0] = {cx - a, cy - b, cz, packed, ub, 1.0F - va};
        vertex[1] = {cx + b, cy - a, cz, packed, ua, 1.0F - va};
        vertex[2] = {cx + a, cy + b, cz, packed, ua, 1.0F - vb};
        vertex[3] = {cx - b, cy + a, cz, packed, ub, 1.0F - vb};
        vertex += 4;
    }
}

void Flare::Render(const Vector3f& viewPosition, const FlareEntry& entry, const ChannelAssigns& channels, float brightness)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || m_Elements.empty())
        return;
    DynamicVBO& vbo = device->GetDynamicVBO();
    const uint32_t count = static_cast<uint32_t>(m_Elements.size()) * 4;
    void* vertices = nullptr;
    void* noIndices = nullptr;
    if (!vbo.GetChunk(kFlareChannels, count, 0, kDynamicVBOQuadsNoIndices, &vertices, &noIndices) || vertices == nullptr)
        return;
    WriteQuads(viewPosition, entry.color, brightness, static_cast<uint8_t*>(vertices));
    vbo.ReleaseChunk(count, 0);
    vbo.DrawChunk(channels);
}
