/*
 * Declares the texture object behind one procedural output. Its serialized fields say which output
 * it is and which baked pixels it has, while the others track the owning material and what the GPU
 * holds. Generated pixels come in through UploadSubstanceResult; loading, restoring and unloading
 * run through the overridden Texture methods. The owner is held as a plain pointer, so
 * ClearMaterial has to be called before that pointer goes stale.
 */
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Procedural/SubstanceTypes.h"
#include "Runtime/Graphics/Texture.h"

// One output of a procedural material: shows its baked pixels or a 1 x 1
// placeholder until the procedural texture system hands it a result.
class ProceduralTexture : public Texture
{
    ORVEL_OBJECT_CLASS(ProceduralTexture, Texture, 186)
    ORVEL_OBJECT_TRANSFERS()
public:
    // DeleteGpuCopy goes back to kNothingUploaded, and each upload then sets the state for what it
    // put there.
    enum State
    {
        kNothingUploaded = 0,
        kPlaceholder = 1,
        kBakedData = 3,
        kGenerated = 4,
    };

    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void AfterRead() override { ApplyOutputFormat(); }
    bool QueryAssetTrait() const override { return false; }
    int GetDimension() const override { return kTexDim2D; }
    // The size last uploaded as baked or generated pixels. It starts at 0 and does not change when
    // the placeholder is uploaded.
    int GetDataWidth() const override { return m_UploadedWidth; }
    int GetDataHeight() const override { return m_UploadedHeight; }
    bool HasMipMap() const override { return m_UploadedMipCount != 1; }
    int CountMipmaps() const override { return m_UploadedMipCount; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(class PixelImage&, int) const { return false; }

    void ApplyOutputFormat();
    void UploadSubstanceResult(SubstanceTextureResult& result);
    static ProceduralTexture* CloneForMaterial(const ProceduralTexture& source, ProceduralMaterial* material);
    static ProceduralTexture* Create(int awakeMode, MemoryLabel label);
    void SetMaterialIfUnset(ProceduralMaterial* material);
    // The owner is being destroyed.
    void ClearMaterial()
    {
        // With the pointer cleared, the destructor falls back to looking up m_SubstanceMaterial by
        // its id.
        m_Material = nullptr;
        m_MaterialID = 0;
    }
    void ForgetUploadedSize();
    void RebindInMaterial();

    ProceduralMaterial* GetMaterial() const { return m_Material; }
    uint64_t GetSubstanceTextureUID() const { return m_SubstanceTextureUID; }
    void SetSubstanceTextureUID(uint64_t uid) { m_SubstanceTextureUID = uid; }
    // The 64-bit id has two halves: 0x0000000500000007 has package part 5 and linked part 7.
    // SetLinkedUID(9) makes it 0x0000000500000009, with the package part untouched.
    uint32_t GetPackageUID() const { return static_cast<uint32_t>(m_SubstanceTextureUID >> 32); }
    uint32_t GetLinkedUID() const { return static_cast<uint32_t>(m_SubstanceTextureUID); }
    void SetLinkedUID(uint32_t uid) { m_SubstanceTextureUID = (m_SubstanceTextureUID & 0xFFFFFFFF00000000ull) | uid; }
    uint32_t GetSelectionUID() const { return m_SelectionUID; }
    void SetSelectionUID(uint32_t uid) { m_SelectionUID = uid; }
    int32_t GetType() const { return m_Type; }
    void SetType(int32_t type) { m_Type = type; }
    int32_t GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(int32_t source) { m_AlphaSource = source; }
    uint64_t GetAlphaSourceUID() const { return m_AlphaSourceUID; }
    void SetAlphaSourceUID(uint64_t uid) { m_AlphaSourceUID = uid; }
    bool IsAlphaSourceGrayscale() const { return m_AlphaSourceIsGrayscale; }
    int32_t GetMipmaps() const { return m_Mipmaps; }
    void SetMipmaps(int32_t mipmaps) { m_Mipmaps = mipmaps; }
    int32_t GetFormat() const { return m_Format; }
    void SetFormat(int32_t format);
    TextureFormat GetUploadFormat() const { return static_cast<TextureFormat>(m_TextureFormat); }
    // An upload format other than the one "Format" gives (until the next read).
    void OverrideUploadFormat(TextureFormat format) { m_TextureFormat = format; }
    int GetState() const { return m_State; }
    // Changes the label alone; the GPU copy and kGpuCopyFlag are not touched.
    void SetState(int state) { m_State = state; }
    int GetUploadedFormat() const { return m_UploadedFormat; }
    // Hands out the live buffer. Pixels put here need matching m_BakedParameters, as
    // UploadBakedData measures one against the other and drops data that is too short.
    std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    bool NeedsRebind() const { return (m_RuntimeFlags & kRebindFlag) != 0; }

private:
    enum RuntimeFlags : uint32_t
    {
        // Set by each upload that reaches the device and cleared by DeleteGpuCopy.
        kGpuCopyFlag = 2,
        // Set on clones only, and cleared by RebindInMaterial.
        kRebindFlag = 4,
    };
    void UploadPlaceholder();
    void UploadBakedData();
    void DeleteGpuCopy();

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    // Not owned. It may differ from the serialized m_SubstanceMaterial, since SetMaterialIfUnset
    // keeps a reference that is already there.
    ProceduralMaterial* m_Material = nullptr;
    InstanceID m_MaterialID = 0;  // the owner's, to tell whether it still lives
    uint64_t m_SubstanceTextureUID = 0;
    uint32_t m_SelectionUID = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    int32_t m_Mipmaps = 0;
    uint32_t m_RuntimeFlags = 0;
    std::atomic<int32_t> m_State{kNothingUploaded};  // read by the worker while it generates
    int32_t m_Format = 0;
    // Not serialized: ApplyOutputFormat derives it from m_Format after each read.
    int32_t m_TextureFormat = 0;
    int32_t m_UploadedWidth = 0;
    int32_t m_UploadedHeight = 0;
    int32_t m_UploadedMipCount = 0;
    // The same starting value that ForgetUploadedSize restores.
    int32_t m_UploadedFormat = 60;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    // Filled in by CloneForMaterial with the id of the texture that was copied.
    TextureID m_SourceTexID;
};
