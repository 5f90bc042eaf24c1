/*
 * Streams the description of a 2D texture in one fixed field order and gives up its device
 * texture, with m_Uploaded deciding whether there is one to delete.
 */
#include "Runtime/Graphics/SparseTexture.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Serialize/SerializeTraits.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SparseTexture, &ProduceObject<SparseTexture>, false)

SparseTexture::~SparseTexture()
{
    // Virtual dispatch in a destructor stops at this class, which the qualified name makes plain.
    SparseTexture::ReleaseResourcesBeforeDelete();
}

bool SparseTexture::ReleaseResourcesBeforeDelete()
{
    if (m_Uploaded)
        DeleteGPUCopy();
    return Texture::ReleaseResourcesBeforeDelete();
}

void SparseTexture::DeleteGPUCopy()
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr && m_TexID.m_ID != 0 && m_Uploaded)
        device->DeleteTexture(m_TexID);
    // Cleared even when no device is left, so the destructor's release after an earlier one skips
    // the delete.
    m_Uploaded = false;
}

template<class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    TransferAs<uint32_t>(transfer, m_Format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
ORVEL_INSTANTIATE_TRANSFER(SparseTexture);
