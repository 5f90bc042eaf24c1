#pragma once
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Graphics/Texture2D.h"

// The cube texture asset: six square faces of one size and format, stored as
// the six images of a Texture2D in the order +X, -X, +Y, -Y, +Z, -Z (each a
// complete mip chain), and uploaded to the device as one cube texture.
class Cubemap : public Texture2D
{
    ORVEL_OBJECT_CLASS(Cubemap, Texture2D, 89)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr int kFaceCount = 6;

    Cubemap(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetDimension() const override { return kTexDimCube; }
    // Power-of-two square faces only; always six images, whatever is asked.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                     uint64_t nativeTexture = 0) override;
    void UploadTexture(bool force) override;
    void RebuildMipMap() override;

    // The textures the faces were made from; only read, written and remapped.
    const std::vector<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }
    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};
