/*
 * Keeps the GPU copy of one procedural output up to date, from a placeholder through baked pixels
 * to a generated result. AwakeAfterLoad picks baked data or the placeholder, and
 * UploadSubstanceResult later replaces either with generated pixels. These paths share m_TexID,
 * with kGpuCopyFlag telling whether there is a copy to delete and m_State telling which kind it
 * is. A clone made for a material takes over the source texture's slots in the property sheet on
 * its first generated upload.
 */
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ProceduralTexture, &ProduceObject<ProceduralTexture>, false)

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture()
{
    // The owner is the material that resolved this texture, whatever the file's reference names: it is the one
    // holding it among its outputs. Its id tells whether it still lives (an owner that stopped listing the texture
    // before it went leaves the pointer behind). Unresolved, the file's reference is looked up.
    ProceduralMaterial* material = nullptr;
    if (m_Material != nullptr)
    {
        // m_Material is only compared here, not followed, until the lookup by id has shown that
        // the object is alive.
        if (FindLiveObject(m_MaterialID) == m_Material)
            material = m_Material;
    }
    else if (m_SubstanceMaterial.GetInstanceID() != 0)
        material = dynamic_cast<ProceduralMaterial*>(FindLiveObject(m_SubstanceMaterial.GetInstanceID()));
    if (material != nullptr)
    {
        // An earlier output's removal leaves the material marked removed, yet it may have been
        // generated again since, with results for this texture: this removal must be whole too.
        material->ClearFlags(kProceduralRemoved);
        if (SubstanceSystem* system = SubstanceSystem::Get())
            system->RemoveMaterial(material);
        material->ForgetOutput(this);
    }
    DeleteGpuCopy();
}

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    // The bool and the byte array can end off a four-byte boundary, so each is followed by
    // padding. The order of these calls is the stored layout, and moving one breaks existing data.
    transfer.AlignTo4();
    transfer.Transfer(m_Mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Format, "Format");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.AlignTo4();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    // Values above 3 fall back to 0, so a stored 7 is used as 0; SetFormat applies the same rule.
    if (m_Format > 3)
        m_Format = 0;
}
ORVEL_INSTANTIATE_TRANSFER(ProceduralTexture);

void ProceduralTexture::SetFormat(int32_t format)
{
    // Nothing is uploaded here. If the format changed, the next generated result sees that
    // m_TextureFormat differs from m_UploadedFormat and replaces the GPU texture.
    m_Format = format > 3 ? 0 : format;
    ApplyOutputFormat();
}

void ProceduralTexture::ApplyOutputFormat()
{
    m_TextureFormat = ProceduralOutputTextureFormat(m_Format);
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
}

void ProceduralTexture::AwakeAfterLoad(AwakeMode mode)
{
    if ((mode & 2) == 0 && m_SubstanceMaterial.GetInstanceID() != 0)
        m_SubstanceMaterial.Get();
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // A texture that already shows a generated result keeps it; baked pixels replace only
        // nothing or the placeholder.
        if (m_State == kNothingUploaded || m_State == kPlaceholder)
        {
            // Baked data it cannot upload is logged, and a script log
            // handler may destroy the texture then.
            const ObjectLifeCheck life(*this);
            UploadBakedData();
            if (!life.IsAlive())
                return;
        }
    }
    else if (m_State == kNothingUploaded)
        UploadPlaceholder();
    ApplyOutputFormat();
}

void ProceduralTexture::DeleteGpuCopy()
{
    // The flag guards against deleting an id that holds no texture. It is cleared even with no
    // device, while the m_Uploaded fields keep their last values.
    if ((m_RuntimeFlags & kGpuCopyFlag) != 0)
        if (GfxDevice* device = GetActiveGfxDevice())
            device->DeleteTexture(m_TexID);
    m_RuntimeFlags &= ~kGpuCopyFlag;
    m_State = kNothingUploaded;
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    DeleteGpuCopy();
}

void ProceduralTexture::UploadPlaceholder()
{
    DeleteGpuCopy();
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    const uint8_t texel[4] = {255, 0, 0, 255};
    device->UploadTexture2D(m_TexID, kTexDim2D, texel, 4, 1, 1, ARGB32, 1, 1, 0, m_LightmapFormat, 0);
    m_RuntimeFlags |= kGpuCopyFlag;
    m_State = kPlaceholder;
    m_TextureSettings.Apply(m_TexID, kTexDim2D, false, 0);
}

void ProceduralTexture::UploadBakedData()
{
    DeleteGpuCopy();
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    const TextureParameters& p = m_BakedParameters;
    const TextureFormat format = static_cast<TextureFormat>(p.textureFormat);
    // The upload walks every level it is given: more than the size has would run past the data.
    if (p.width > 0 && p.height > 0 && p.mipLevels > CountMipLevels(p.width, p.height, 1))
    {
        const std::string error = FormatString("ProceduralTexture: baked data claims %d mip levels, more than %d x %d "
                                               "has; it is not uploaded", p.mipLevels, p.width, p.height);
        std::vector<uint8_t>().swap(m_BakedData);
        UploadPlaceholder();
        // Told last: a script log handler may destroy the texture.
        ErrorStringObject(error, GetInstanceID());
        return;
    }
    // Data shorter than its parameters' chain would be read past its end.
    const int levels = p.mipLevels > 0 ? p.mipLevels : CountMipLevels(p.width, p.height, 1);
    // The offset just past the last level equals the bytes of all levels before it. For 4 x 4
    // RGBA32 with three levels, needed is 64 + 16 + 4 = 84 and firstLevel is 64.
    const int64_t needed = p.width > 0 && p.height > 0 ? ComputeMipOffset(p.width, p.height, format, levels) : -1;
    const int64_t firstLevel = p.width > 0 && p.height > 0 ? ComputeMipOffset(p.width, p.height, format, 1) : -1;
    const int64_t held = static_cast<int64_t>(m_BakedData.size());
    // Pixels kept from a generated result are its first level under the result's parameters: that level alone.
    int uploadLevels = p.mipLevels;
    // In that example 84 bytes upload with all levels, 64 to 83 upload the first level alone, and
    // fewer are refused. Sizes of -1 end in the refusal too.
    if (needed > 0 && held < needed && firstLevel > 0 && held >= firstLevel)
        uploadLevels = 1;
    else if (needed <= 0 || held < needed)
    {
        std::vector<uint8_t>().swap(m_BakedData);
        UploadPlaceholder();
        ErrorStringObject("ProceduralTexture: baked data is shorter than its parameters describe; it is not uploaded",
                          GetInstanceID());
        return;
    }
    device->UploadTexture2D(m_TexID, kTexDim2D, m_BakedData.data(), static_cast<int>(m_BakedData.size()), p.width,
                            p.height, format, uploadLevels, 1, 0, m_LightmapFormat, GetColorSpaceForDevice());
    m_RuntimeFlags |= kGpuCopyFlag;
    m_State = kBakedData;
    m_TextureSettings.Apply(m_TexID, kTexDim2D, uploadLevels != 1, GetColorSpaceForDevice());
    m_UploadedWidth = p.width;
    m_UploadedHeight = p.height;
    m_UploadedMipCount = uploadLevels;
    m_UploadedFormat = p.textureFormat;
    // The pixels are dropped once they are uploaded, but m_BakedParameters stays: its nonzero
    // width is what lets UploadToGfxDevice go on to read them from the file again.
    std::vector<uint8_t>().swap(m_BakedData);
}

void ProceduralTexture::UploadToGfxDevice()
{
    // A width of 0 means there are no baked pixels to restore, so the texture waits for a
    // generated result.
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
    {
        UploadBakedData();
        return;
    }
    if (PersistentManager* manager = PersistentManagerInstance())
        manager->RereadFromFile(this);
}

void ProceduralTexture::UploadSubstanceResult(SubstanceTextureResult& result)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || result.buffer == nullptr)
        return;
    int mips = result.mipCount;
    // Zero stands for the full chain, 11 levels for 1024 x 512. The count is written back to the
    // result because the texture settings below read it from there.
    if (mips == 0)
    {
        mips = CountMipLevels(result.width, result.height, 1);
        result.mipCount = static_cast<uint8_t>(mips);
    }
    const TextureFormat format = static_cast<TextureFormat>(m_TextureFormat);
    uint32_t flags = 0;
    // The same size, level count and format reuse the existing GPU texture; a difference in one of
    // them deletes it and passes 1 as the upload flags.
    if (m_UploadedWidth != result.width || m_UploadedHeight != result.height || m_UploadedMipCount != mips ||
        m_UploadedFormat != m_TextureFormat)
    {
        DeleteGpuCopy();
        flags = 1;
    }
    const int bytes = ComputeMipOffset(result.width, result.height, format, mips);
    // Capped at mips - 1 so that one level remains: a limit of 3 with two levels skips one.
    const int skipped = std::min(Texture::GetMasterTextureLimit(), mips - 1);
    device->UploadTexture2D(m_TexID, kTexDim2D, static_cast<const uint8_t*>(result.buffer), bytes, result.width,
                            result.height, format, mips, flags, skipped, m_LightmapFormat, GetColorSpaceForDevice());
    m_RuntimeFlags |= kGpuCopyFlag;
    m_UploadedWidth = result.width;
    m_UploadedHeight = result.height;
    m_UploadedMipCount = mips;
    m_UploadedFormat = m_TextureFormat;
    // Only the first level is kept, at four bytes a pixel, while the parameters name all the
    // levels. UploadBakedData recognises that mismatch and uploads one level.
    if (m_Material != nullptr && m_Material->HasFlags(kProceduralKeepPixels) &&
        (format == RGBA32 || format == ARGB32))
    {
        const uint8_t* pixels = static_cast<const uint8_t*>(result.buffer);
        m_BakedData.assign(pixels, pixels + static_cast<size_t>(4) * result.width * result.height);
        m_BakedParameters = TextureParameters{result.width, result.height, mips, m_TextureFormat};
    }
    // The rebind waits for a generated result, so the material goes on using the source texture
    // until this one has pixels of its own.
    if (NeedsRebind())
        RebindInMaterial();
    m_TextureSettings.Apply(m_TexID, kTexDim2D, result.mipCount != 1, GetColorSpaceForDevice());
    // Set last, so a thread that reads kGenerated finds the upload done.
    m_State = kGenerated;
}

void ProceduralTexture::RebindInMaterial()
{
    if (m_Material != nullptr)
    {
        m_Material->BuildPropertySheet();
        Teolin::PropertySheet* sheet = m_Material->GetPropertySheet();
        if (sheet != nullptr)
        {
            // Names are collected first because SetTexture writes to the material's bindings,
            // which must not change under the loop over the sheet.
            std::vector<FastPropertyName> bound;
            for (const auto& entry : sheet->GetTexEnvs())
                if (entry.second.texEnv != nullptr && entry.second.texEnv->GetAssignedTextureID() == m_SourceTexID)
                {
                    FastPropertyName name;
                    name.index = entry.first;
                    bound.push_back(name);
                }
            for (FastPropertyName name : bound)
                m_Material->SetTexture(name, this);
        }
    }
    // Cleared even when there was no material or no matching slot, so the rebind is tried once per
    // clone.
    m_RuntimeFlags &= ~kRebindFlag;
}

ProceduralTexture* ProceduralTexture::Create(int awakeMode, MemoryLabel label)
{
    auto* texture = static_cast<ProceduralTexture*>(CreateObjectOfClass(kClassID, 0, label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(static_cast<AwakeMode>(awakeMode));
    return texture;
}

ProceduralTexture* ProceduralTexture::CloneForMaterial(const ProceduralTexture& source, ProceduralMaterial* material)
{
    ProceduralTexture* copy = Create(4, kMemBaseObject);
    if (copy == nullptr)
        return nullptr;
    copy->m_SubstanceMaterial.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
    copy->m_Material = material;
    copy->m_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    copy->m_SubstanceTextureUID = source.m_SubstanceTextureUID;
    copy->m_Type = source.m_Type;
    copy->m_AlphaSource = source.m_AlphaSource;
    copy->m_AlphaSourceUID = source.m_AlphaSourceUID;
    copy->m_AlphaSourceIsGrayscale = source.m_AlphaSourceIsGrayscale;
    copy->m_Mipmaps = source.m_Mipmaps;
    copy->m_Format = source.m_Format;
    copy->m_TextureFormat = source.m_TextureFormat;
    // Slots that still hold the source's texture id are the ones this copy should take over;
    // RebindInMaterial finds them by comparing with this value.
    copy->m_SourceTexID = source.m_TexID;
    copy->SetName(source.GetName());
    copy->m_RuntimeFlags |= kRebindFlag;
    copy->SetLightmapFormat(source.m_LightmapFormat);
    copy->SetColorSpaceAndApply(source.m_ColorSpace);
    return copy;
}

void ProceduralTexture::SetMaterialIfUnset(ProceduralMaterial* material)
{
    // The first owner stays. A reference read from the file is kept even if it names another
    // material, which is why the destructor looks at m_Material first.
    if (m_Material == nullptr)
    {
        m_Material = material;
        m_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
        if (m_SubstanceMaterial.GetInstanceID() == 0 && material != nullptr)
            m_SubstanceMaterial.SetInstanceID(material->GetInstanceID());
    }
}

void ProceduralTexture::ForgetUploadedSize()
{
    // A width of 0 matches no result with pixels, so the next one goes through the delete branch
    // of UploadSubstanceResult even at an unchanged size.
    m_UploadedWidth = 0;
    m_UploadedHeight = 0;
    m_UploadedMipCount = 0;
    m_UploadedFormat = 60;
}
