// Fuzz entry point of the texture and sprite bodies: the first byte picks the
// class (even: Texture2D, odd: Sprite), the rest is read as its fields, woken
// as after loading (the texture uploads to a null device through the upload
// queue) and then read back: pixels of every level, sampling, bounds and
// texture coordinates. Hostile bytes must give logged errors only.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/FuzzObjectModel.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Runs once per process. The device is static because the engine keeps using its pointer after
// this returns.
bool StartEngine()
{
    FuzzSupport::StartObjectModel({&Texture::RegisterClassCallbacks,
                                   &Texture2D::RegisterClassCallbacks,
                                   &Sprite::RegisterClassCallbacks});
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
    // Restricted non-power-of-two support: the rescaled and padded copies run.
    GetGraphicsCaps().npotTextures = 1;
    GetGraphicsCaps().npotCompressedRestricted = true;
    return true;
}

// Reads the object's fields from a copy of the input that has exactly its length.
void ReadBody(Object& object, const uint8_t* data, size_t size)
{
    ReadBytes(std::vector<uint8_t>(data, data + size), kSerializeForFile,
              [&](BinaryReadTransfer& transfer) { object.ReadObjectData(transfer); });
}

// Takes a freshly read texture through loading, then reads and changes it. Sizes and format come
// from the input, so buffers are sized from what the texture reports.
void ExerciseTexture(Texture2D& texture)
{
    texture.CheckConsistency();
    texture.AfterRead();
    Texture2D::UploadPendingTextures();
    texture.AwakeAfterLoad(kAwakeLoadedFromFile);
    const TextureFormat format = texture.GetTextureFormat();
    // Levels of compressed formats do not shrink below a block: with a 4-pixel minimum, an 8-pixel
    // edge gives 8, 4, 4 instead of 8, 4, 2.
    const int minEdge = IsCompressedTextureFormat(format) ? GetMinTextureBlockSize(format) : 1;
    for (int level = 0; level < 3; ++level)
    {
        const size_t width = static_cast<size_t>(std::max(minEdge, texture.GetDataWidth() >> level));
        const size_t height = static_cast<size_t>(std::max(minEdge, texture.GetDataHeight() >> level));
        // Caps a level at 4194304 pixels, a 16 MiB buffer, so a huge claimed size does not exhaust
        // memory. The size_t operands keep the product from overflowing int.
        if (width * height > (1u << 22))
            break;
        std::vector<uint8_t> pixels(width * height * 4);
        texture.GetPixels32(level, pixels.data());
    }
    texture.GetPixelBilinear(0, 0.3F, 0.7F);
    texture.SetPixel(0, 1, 1, ColorRGBA(1, 0, 0, 1));
    texture.Apply(true, false);
}

void ExerciseSprite(Sprite& sprite, Texture2D& texture)
{
    // Replaces whatever reference the input held with a real texture, which the caller must keep
    // alive longer than the sprite.
    sprite.GetRenderData().texture = &texture;
    // Forces texture coordinates to be derived from positions; the other settings bits stay as
    // read.
    sprite.GetRenderData().settingsRaw |= kSpriteUVsFromPositions;
    sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
    sprite.ComputeBounds(0.0F, 0.0F);
    sprite.GetOuterUV();
    sprite.GetInnerUV();
    Rectf rect;
    sprite.GetTextureRect(rect);
    const SpriteRenderData& rd = sprite.GetRenderData();
    // Every index that survives reading must name a vertex: with 4 vertices, index 4 traps, which
    // the fuzzer reports as a crash.
    for (uint16_t index : rd.indices)
        if (index >= rd.vertices.size())
            __builtin_trap(); // refused at read
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartEngine();
    (void)started;
    // A single byte is enough: it picks the class and leaves an empty body.
    if (size < 1 || size > (1u << 20))
        return 0;
    const bool sprite = (data[0] & 1) != 0;
    // Created for both classes, since the sprite path needs a texture to point at.
    auto* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return 0;
    if (sprite)
    {
        auto* object = static_cast<Sprite*>(CreateObjectOfClass(Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (object != nullptr)
        {
            // 30 x 20 is not a power of two, so the sprite meets the restricted support set in
            // StartEngine.
            texture->InitTexture(30, 20, RGBA32, kTexCreateMipMaps, 1);
            ReadBody(*object, data + 1, size - 1);
            ExerciseSprite(*object, *texture);
            // The sprite goes first because its render data still points at the texture.
            object->ReleaseResourcesBeforeDelete();
            DeleteObject(object);
        }
    }
    else
    {
        ReadBody(*texture, data + 1, size - 1);
        ExerciseTexture(*texture);
    }
    texture->ReleaseResourcesBeforeDelete();
    DeleteObject(texture);
    return 0;
}
