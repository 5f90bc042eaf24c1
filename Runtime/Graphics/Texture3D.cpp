/*
 * Keeps a volume's voxels in one CPU block and copies them to the graphics device on demand.
 * InitTexture and the reading branch of Transfer are the two places that give the texture a block,
 * and both run the same layout check first. From there UploadTexture carries the voxels to the
 * device, whether Apply, AwakeAfterLoad or UploadToGfxDevice asks for it. m_Uploaded records that
 * a device copy exists, and DeleteGPUCopy relies on it. Reading only drops the old device copy, so
 * AwakeAfterLoad has to follow a load before the new voxels are uploaded.
 */
#include "Runtime/Graphics/Texture3D.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/PowerOfTwo.h"
#include "Runtime/Serialize/SerializeTraits.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Texture3D, &ProduceObject<Texture3D>, false)

namespace
{
bool IsVolumeFormat(TextureFormat format)
{
    // This is a range test on enumerator values, so a format inserted between these two is
    // accepted for volumes without further change.
    return format >= Alpha8 && format <= Alpha16;
}
} // namespace

Texture3D::~Texture3D()
{
    // If the resources were already released, m_Data is null and m_Uploaded is false, so this
    // class's two steps do nothing the second time.
    Texture3D::ReleaseResourcesBeforeDelete();
}

bool Texture3D::ReleaseResourcesBeforeDelete()
{
    DeleteGPUCopy();
    FreeVoxels();
    return Texture::ReleaseResourcesBeforeDelete();
}

void Texture3D::ResetToDefaults()
{
    Texture::ResetToDefaults();
    // Only the sampling settings are reset here; the size, format and voxels stay as they are.
    m_TextureSettings = GLTextureSettings();
}

int Texture3D::CountMipmaps() const
{
    // Must give the same level count as ComputeDataSize, because UploadTexture hands the device
    // both the byte count and this number.
    return m_MipMap ? CountMipLevels(m_Width, m_Height, m_Depth) : 1;
}

uint32_t Texture3D::ComputeDataSize(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    const int levels = mipMaps ? CountMipLevels(width, height, depth) : 1;
    // A negative pixel size would become a huge unsigned factor, so it is clamped to 0.
    const uint64_t bytesPerPixel = static_cast<uint64_t>(std::max(GetBytesPerPixel(format), 0));
    uint64_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        // Edges reach 1 at different levels, and the clamp holds the shorter ones there. A 4 x 2 x
        // 1 volume at 4 bytes per pixel with three levels takes 32 + 8 + 4 = 44 bytes.
        total += bytesPerPixel * static_cast<uint64_t>(std::max(1, width >> level)) *
                 static_cast<uint64_t>(std::max(1, height >> level)) * static_cast<uint64_t>(std::max(1, depth >> level));
    }
    // Saturates instead of wrapping: 1024 x 1024 x 1024 at 4 bytes is 2^32, which would wrap to 0
    // and look valid. UINT32_MAX fails the limit in InitTexture and can never equal a non-negative
    // int32_t size in Transfer.
    return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
}

const char* Texture3D::FindLayoutProblem(int width, int height, int depth, TextureFormat format) const
{
    // An edge of zero passes. ComputeDataSize counts it as 1, so a 0 x 0 x 0 volume in a 4-byte
    // format without mips still takes 4 bytes.
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height) || !IsPowerOfTwoOrZero(depth))
        return "Texture3D has non-power of two size";
    if (!IsVolumeFormat(format))
        return "Invalid texture format for Texture3D";
    if (width > kMaxEdge || height > kMaxEdge || depth > kMaxEdge)
        return "Texture3D has out of range width / height / depth";
    return nullptr;
}

// Takes the spare bytes from m_Format, so the format must be set before the call. The caller
// stores the pointer and the size, and has to handle null when memory runs out.
uint8_t* Texture3D::AllocateVoxels(uint32_t bytes)
{
    // Spare bytes past the end for readers that fetch a whole pixel at the last one.
    const size_t spare = static_cast<size_t>(std::max(GetBytesPerPixel(m_Format), 0));
    return static_cast<uint8_t*>(AllocateWithLabel(static_cast<size_t>(bytes) + spare, 32, kMemTexture,
                                                   kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
}

void Texture3D::FreeVoxels()
{
    if (m_Data != nullptr)
        ORVEL_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

// Every check and the allocation come before the first member changes, so a failure leaves the old
// voxels and the old device copy in use.
bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    if (const char* problem = FindLayoutProblem(width, height, depth, format))
    {
        ErrorStringObject(problem, GetInstanceID());
        return false;
    }
    const uint32_t bytes = ComputeDataSize(width, height, depth, format, mipMaps);
    // The device takes the byte count of a volume as an int.
    ORVEL_GUARD_OBJECT(bytes <= static_cast<uint32_t>(INT32_MAX), "Texture3D is too large: its voxels exceed 2 GB",
                       GetInstanceID(), false);
    const size_t spare = static_cast<size_t>(GetBytesPerPixel(format));
    // AllocateVoxels cannot serve here, because m_Format still holds the previous format at this
    // point.
    auto* voxels = static_cast<uint8_t*>(AllocateWithLabel(static_cast<size_t>(bytes) + spare, 32, kMemTexture,
                                                           kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    ORVEL_GUARD_OBJECT(voxels != nullptr, "Texture3D could not allocate its voxels", GetInstanceID(), false);
    // The new voxels hold a fixed byte pattern until the caller writes them. Nothing is uploaded
    // here, so Apply has to follow.
    std::memset(voxels, 0xCD, static_cast<size_t>(bytes) + spare);
    FreeVoxels();
    // The device copy still has the old size and format, so it goes along with the old voxels.
    DeleteGPUCopy();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipMap = mipMaps;
    m_Data = voxels;
    m_DataSize = bytes;
    // Depth has no part in the texel size, and a zero edge gives 1.0 instead of a division by
    // zero.
    SetTexelSize(width > 0 ? 1.0F / static_cast<float>(width) : 1.0F, height > 0 ? 1.0F / static_cast<float>(height) : 1.0F);
    return true;
}

void Texture3D::RebuildMipMap()
{
    if (!m_MipMap || m_Data == nullptr)
        return;
    ORVEL_GUARD_OBJECT(!IsCompressedTextureFormat(m_Format),
                       "Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
    // The lower levels are written in place behind level 0. The block has room for them because it
    // was sized with m_MipMap set.
    BuildMipChain(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::Apply(bool updateMipMaps)
{
    // The mip levels must be rebuilt first, since the upload sends every level from the CPU block.
    if (updateMipMaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::UploadTexture(bool force)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has3DTextures || m_Data == nullptr)
        return;
    // The device's 3D upload always replaces the whole texture; a forced
    // upload and a first one are the same to it.
    (void)force;
    // The cast to int cannot overflow: InitTexture refuses more than INT32_MAX bytes, and Transfer
    // accepts only a size read as a non-negative int32_t.
    device->UploadTexture3D(m_TexID, m_Data, static_cast<int>(m_DataSize), m_Width, m_Height, m_Depth, m_Format,
                            CountMipmaps());
    ApplySettings();
    m_Uploaded = true;
}

void Texture3D::DeleteGPUCopy()
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr && m_Uploaded && m_TexID.m_ID != 0)
        device->DeleteTexture(m_TexID);
    // Cleared even without a device, so a later call does not try to delete a copy from before.
    m_Uploaded = false;
}

void Texture3D::AwakeAfterLoad(AwakeMode mode)
{
    // Modes 0 and 4 stop here when there are no voxels; for other modes UploadTexture tests m_Data
    // itself.
    if ((mode & ~4) == 0 && m_Data == nullptr)
        return;
    UploadTexture(false);
}

bool Texture3D::ExtractImage(PixelImage& destination) const
{
    if (m_Data == nullptr || m_Width <= 0 || m_Height <= 0)
        return false;
    // Level 0 comes first in the block, so its first slice starts at m_Data with no offset, and
    // its rows are packed without padding.
    const PixelImage slice(m_Width, m_Height, m_Width * GetBytesPerPixel(m_Format), m_Format, m_Data);
    destination.BlitFrom(slice, 2);
    return true;
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, shared by reading and writing; moving one
    // breaks data already saved.
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    TransferAs<uint32_t>(transfer, m_Format, "m_Format");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.AlignTo4();
    transfer.Transfer(m_DataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.DescribeTypelessBlock("image data", 0);
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        const int32_t size = m_Data != nullptr ? static_cast<int32_t>(m_DataSize) : 0;
        transfer.WriteTypelessSize(size);
        transfer.WriteTypelessBytes(size, m_Data);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        int32_t size = 0;
        transfer.ReadTypelessSize(size);
        // The transfer above has already replaced m_DataSize with the stored value, while m_Data
        // still points to the old voxels. The value is saved here because FreeVoxels zeroes it.
        const uint32_t declared = m_DataSize;
        FreeVoxels();
        DeleteGPUCopy();
        // The voxels must be exactly what the stored size, format and mip flag describe.
        const char* problem = FindLayoutProblem(m_Width, m_Height, m_Depth, m_Format);
        const uint32_t expected = problem == nullptr ? ComputeDataSize(m_Width, m_Height, m_Depth, m_Format, m_MipMap) : 0;
        // The sign is tested before the cast. A 4 x 4 x 4 volume at 4 bytes without mips needs
        // both stored counts to be 256.
        if (problem == nullptr && (size < 0 || static_cast<uint32_t>(size) != expected || declared != expected))
            problem = "the voxel byte count does not match its size, format and mip maps";
        std::string damage;
        if (problem != nullptr)
        {
            damage = FormatString("Texture3D '%s' is damaged and keeps no voxels: %s", GetName(), problem);
            transfer.ReadTypelessBytes(std::max(size, 0), nullptr);
            // With no voxels left, the size is zeroed too, so that it does not describe data that
            // is gone.
            m_Width = m_Height = m_Depth = 0;
            m_MipMap = false;
        }
        else
        {
            // If this fails, the size fields stay but m_Data is null and m_DataSize is 0, so
            // UploadTexture and ExtractImage return early.
            m_Data = AllocateVoxels(static_cast<uint32_t>(size));
            if (m_Data != nullptr)
            {
                transfer.ReadTypelessBytes(size, m_Data);
                m_DataSize = static_cast<uint32_t>(size);
            }
            else
            {
                transfer.ReadTypelessBytes(size, nullptr);
            }
        }
        SetTexelSize(m_Width > 0 ? 1.0F / static_cast<float>(m_Width) : 1.0F,
                     m_Height > 0 ? 1.0F / static_cast<float>(m_Height) : 1.0F);
        // Told last: a script log handler may destroy the texture.
        if (!damage.empty())
            ErrorStringObject(damage, GetInstanceID());
    }
}
ORVEL_INSTANTIATE_TRANSFER(Texture3D);
