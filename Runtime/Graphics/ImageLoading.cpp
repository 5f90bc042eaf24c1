// Image file bytes into a texture: JPEG first, then PNG, else the error image.
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/ImageDecodingLimits.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
constexpr int kErrorImageEdge = 8;

// A red question mark on white, bottom row first.
const uint8_t* BuildErrorImage()
{
    static uint8_t pixels[kErrorImageEdge * kErrorImageEdge * 3];
    static const char* const rows[kErrorImageEdge] = {
        "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW",
    };
    for (int y = 0; y < kErrorImageEdge; ++y)
    {
        for (int x = 0; x < kErrorImageEdge; ++x)
        {
            uint8_t* pixel = pixels + (y * kErrorImageEdge + x) * 3;
            const bool red = rows[y][x] == 'R';
            pixel[0] = 255;
            pixel[1] = red ? 0 : 255;
            pixel[2] = red ? 0 : 255;
        }
    }
    return pixels;
}

void InstallErrorImage(Texture2D& texture)
{
    if (!texture.InitTexture(kErrorImageEdge, kErrorImageEdge, RGB24, 0, 1))
        return;
    PixelImage level;
    if (texture.ViewMipImage(level, 0, 0))
        std::memcpy(level.GetPixels(), GetImageDecodeErrorPixels(), kErrorImageEdge * kErrorImageEdge * 3);
}
} // namespace

const uint8_t* GetImageDecodeErrorPixels()
{
    static const uint8_t* const pixels = BuildErrorImage();
    return pixels;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool makeNonReadable)
{
    // Every error below runs the script log handler at once, and it may
    // destroy the texture: nothing touches it after that.
    const ObjectLifeCheck life(texture);
    bool jpegLogged = false;
    bool pngLogged = false;
    bool decoded = DecodeJPEGIntoTexture(texture, data, size, jpegLogged);
    if (!decoded && !life.IsAlive())
        return false;
    if (!decoded)
        decoded = DecodePNGIntoTexture(texture, data, size, pngLogged);
    if (!decoded)
    {
        // One error per failed load: the decoder's own when it had one to give.
        if (!jpegLogged && !pngLogged)
            ErrorStringObject("Could not load image: the data is neither a PNG nor a JPEG file",
                              texture.GetInstanceID());
        if (!life.IsAlive())
            return false;
        InstallErrorImage(texture);
    }
    // Rebuilds the mip maps when the texture has them, then uploads; drops
    // the pixels afterwards when asked to. A device refusing the upload logs too.
    texture.Apply(true, makeNonReadable);
    return life.IsAlive();
}
