#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/Image/BitmapImage.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

// The texture side's view of image pixels, keyed by TextureFormat. Row 0 is
// the bottom row of a texture picture. Only positive sizes of the formats that
// have a PixelFormatDesc carry pixels; the constructor drops the pointer
// otherwise.
class PixelImage
{
public:
    PixelImage();
    PixelImage(int width, int height, int rowBytes, TextureFormat format, void* pixels);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetPixels() const { return m_Pixels; }
    bool HasPixels() const { return m_Pixels != nullptr; }

    BitmapImage AsBitmapImage() const;

    // Copy, convert or scale the source in (0 copy, 1 nearest, 2 bilinear).
    void BlitFrom(const PixelImage& source, int scaleMode);
    void FlipVertically();
    void BlitAt(int x, int y, const PixelImage& source);
    // Colour as bytes R, G, B, A; channels as ClearImage takes them.
    void Clear(const uint8_t rgba[4], uint32_t channels);
    PixelImage SubImage(int x, int y, int width, int height) const;

    static bool FormatHasPixels(TextureFormat format);

protected:
    TextureFormat m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    uint8_t* m_Pixels;
};

// A PixelImage owning a 16-byte aligned block of row bytes x height + 16 bytes.
class OwnedPixelImage : public PixelImage
{
public:
    OwnedPixelImage(int width, int height, TextureFormat format);
    ~OwnedPixelImage();
    OwnedPixelImage(const OwnedPixelImage&) = delete;
    OwnedPixelImage& operator=(const OwnedPixelImage&) = delete;

    // Keeps the block when it is large enough (exactly as large when exact).
    void Reinit(int width, int height, TextureFormat format, bool exact);
    // Blits the source (which may be this image) into a new block.
    void ConvertFrom(const PixelImage& source, int width, int height, TextureFormat format, int scaleMode);
    void Reformat(int width, int height, TextureFormat format, int scaleMode);

private:
    static uint8_t* AllocateBlock(int width, int height, TextureFormat format, int& rowBytes);
    static void FreeBlock(uint8_t* block);
    int64_t BlockNeed(int width, int height, TextureFormat format) const;
    uint8_t* m_Block;
};

// Fills levels 1 .. n - 1 from level 0 in place, by bilinear halving (slice
// pairs averaged when the depth is above 1). Uncompressed formats only.
void BuildMipChain(uint8_t* pixels, int width, int height, int depth, TextureFormat format);

// The bytes CopyCompressedBlocks reads from a source of that size: whole
// blocks, which can be more than a level of the format stores.
size_t CompressedBlocksSourceBytes(TextureFormat format, int sourceWidth, int sourceHeight);
// Copies rows of 4 x 4 blocks into a wider destination; with clearRest the
// rest of each row and the rows below are zeroed.
void CopyCompressedBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                          uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest);

// Writes each DXT1 block as a DXT5 block with an opaque alpha block; returns
// the source position after the last block read.
const uint8_t* ExpandDXT1ToDXT5(const uint8_t* source, int width, int height, uint8_t* destination,
                                int destinationWidth);

// Repeats the last valid column and row out to the image's edges.
void PadImageEdges(const PixelImage& image, int validWidth, int validHeight);
