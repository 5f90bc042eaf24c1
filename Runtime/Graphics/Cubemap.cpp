#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// 0 and the powers of two pass; so does the sign bit alone, which the
// texture's own range check then refuses.
bool HasAtMostOneBitSet(int value)
{
    return (value & (value - 1)) == 0;
}
} // namespace

// Registering the cubemap first registers Texture2D when it is missing.
ORVEL_IMPLEMENT_CLASS_REGISTRATION(Cubemap, &ProduceObject<Cubemap>, false)

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(kFaceCount)
{
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int, uint64_t nativeTexture)
{
    ORVEL_GUARD_OBJECT(!(!HasAtMostOneBitSet(width) || !HasAtMostOneBitSet(height)),
                       "Texture has non-power of two size", GetInstanceID(), false);
    ORVEL_GUARD_OBJECT(width == height, "Cubemap faces must be square", GetInstanceID(), false);
    if (!Texture2D::InitTexture(width, height, format, flags, kFaceCount, nativeTexture))
        return false;
    m_TextureDimension = kTexDimCube;
    return true;
}

void Cubemap::UploadTexture(bool force)
{
    ORVEL_GUARD_OBJECT(!(GetGLWidth() != GetGLHeight() || m_ImageCount != kFaceCount),
                       "GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
    // A cubemap that dropped its pixels after its first upload has nothing to send.
    if (m_TexData == nullptr)
        return;
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // A device that refuses the faces logs, and a script log handler may
    // destroy the cubemap then: nothing of it is touched after that.
    const ObjectLifeCheck life(*this);
    device->UploadTextureCube(GetTextureID(), m_TexData, kFaceCount * m_CompleteImageSize, m_CompleteImageSize,
                              GetGLWidth(), m_TextureFormat, CountMipmaps(), GetColorSpaceForDevice());
    if (!life.IsAlive())
        return;
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_TextureUploaded = true;
    if (!m_IsReadable)
    {
        ReleasePixelData();
        m_CompleteImageSize = 0;
    }
}

void Cubemap::RebuildMipMap()
{
    if (m_TexData == nullptr || !m_MipMap)
        return;
    ORVEL_GUARD_OBJECT(!IsCompressedTextureFormat(m_TextureFormat),
                       "Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
    ORVEL_GUARD_OBJECT(m_ImageCount == kFaceCount, "Cubemap must have 6 faces", GetInstanceID());
    // A level the blitter cannot scale is logged, and a script log handler
    // may destroy the cubemap there: its other faces are left alone then.
    const ObjectLifeCheck life(*this);
    for (int face = 0; life.IsAlive() && face < kFaceCount; ++face)
        BuildMipChain(m_TexData + static_cast<size_t>(face) * m_CompleteImageSize, m_Width, m_Width, 1,
                      m_TextureFormat);
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
}
ORVEL_INSTANTIATE_TRANSFER(Cubemap);
