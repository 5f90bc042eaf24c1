/*
 * Implements pixel views over memory, an owning image, and helpers that work on raw texture data.
 * Drawing calls on a view first check for pixels, then wrap the view as a BitmapImage and hand it
 * to the blit or clear routines. The owning image keeps its pixel pointer equal to its block and
 * falls back to size zero when it has no block. The free functions build mip chains through those
 * same views, move compressed data in whole 4 x 4 blocks, and pad borders.
 */
#include "Runtime/Graphics/Image/PixelImage.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/ClearImage.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

// The range test relies on the numeric order of the TextureFormat ids, so an id inserted between
// Alpha8 and BGR24 would be accepted too.
bool PixelImage::FormatHasPixels(TextureFormat format)
{
    return (format >= Alpha8 && format <= BGR24) || format == RGBA4444 || format == BGRA32 || format == RGBAHalf;
}

PixelImage::PixelImage() : m_Format(TextureFormat(0)), m_Width(0), m_Height(0), m_RowBytes(0), m_Pixels(nullptr) {}

PixelImage::PixelImage(int width, int height, int rowBytes, TextureFormat format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Pixels(nullptr)
{
    // When the pointer is dropped, the size, row bytes and format stay as passed, so callers must
    // test HasPixels rather than the dimensions.
    if (width > 0 && height > 0 && FormatHasPixels(format))
        m_Pixels = static_cast<uint8_t*>(pixels);
}

BitmapImage PixelImage::AsBitmapImage() const
{
    return BitmapImage(m_Width, m_Height, m_RowBytes, PixelFormatDescForTextureFormat(m_Format), m_Pixels);
}

void PixelImage::BlitFrom(const PixelImage& source, int scaleMode)
{
    if (!HasPixels() || !source.HasPixels())
        return;
    BlitImage(AsBitmapImage(), source.AsBitmapImage(), scaleMode);
}

void PixelImage::FlipVertically()
{
    if (HasPixels())
        FlipImageVertically(AsBitmapImage());
}

void PixelImage::BlitAt(int x, int y, const PixelImage& source)
{
    if (!HasPixels() || !source.HasPixels())
        return;
    BlitImageAt(AsBitmapImage(), x, y, source.AsBitmapImage());
}

void PixelImage::Clear(const uint8_t rgba[4], uint32_t channels)
{
    if (!HasPixels())
        return;
    // The clear colour is packed as A, R, G, B from the high byte down: bytes 0x11, 0x22, 0x33,
    // 0x44 become 0x44112233.
    const uint32_t colour =
        (uint32_t(rgba[3]) << 24) | (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | uint32_t(rgba[2]);
    ClearImage(AsBitmapImage(), colour, channels);
}

// The result shares this image's memory and row stride and owns nothing, so it must not outlive
// the pixels it points into.
PixelImage PixelImage::SubImage(int x, int y, int width, int height) const
{
    if (!HasPixels())
        return PixelImage(0, 0, m_RowBytes, m_Format, nullptr);
    // A negative origin moves to 0 and the requested size counts from there: x = -3 with width 10
    // covers columns 0 to 9.
    const int left = x < 0 ? 0 : std::min(x, m_Width);
    const int bottom = y < 0 ? 0 : std::min(y, m_Height);
    // The 64-bit sum cannot overflow for huge sizes. In an image 100 wide, x = 90 with width 20
    // leaves 10 columns; a negative width leaves 0, and the constructor then drops the pointer.
    const int viewWidth = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(left) + width, m_Width) - left));
    const int viewHeight = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(bottom) + height, m_Height) - bottom));
    return PixelImage(viewWidth, viewHeight, m_RowBytes, m_Format,
                      m_Pixels + intptr_t(bottom) * m_RowBytes + intptr_t(left) * GetBytesPerPixel(m_Format));
}

uint8_t* OwnedPixelImage::AllocateBlock(int width, int height, TextureFormat format, int& rowBytes)
{
    // The row size is reported even when the height or the format prevents an allocation; an
    // oversized image resets it to 0.
    rowBytes = width > 0 ? ComputeRowBytes(width, format) : 0;
    if (width <= 0 || height <= 0 || !FormatHasPixels(format))
        return nullptr;
    // Widening the first factor keeps the whole product in 64 bits, so the limit test below sees
    // the true size. A 4 x 4 image of 4-byte pixels asks for 64 + 16 = 80 bytes.
    const int64_t size = int64_t(width) * GetBytesPerPixel(format) * height + 16;
    if (size > INT32_MAX)
    {
        ErrorString(FormatString("Image of %d x %d pixels is too large", width, height));
        rowBytes = 0;
        return nullptr;
    }
    return static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemNewDelete, size_t(size), 16));
}

void OwnedPixelImage::FreeBlock(uint8_t* block)
{
    if (block != nullptr)
        ORVEL_FREE(kMemNewDelete, block);
}

OwnedPixelImage::OwnedPixelImage(int width, int height, TextureFormat format) : PixelImage(), m_Block(nullptr)
{
    int rowBytes = 0;
    m_Block = AllocateBlock(width, height, format, rowBytes);
    m_Format = format;
    // Without a block the size becomes zero, while the requested format is still remembered.
    m_Width = m_Block != nullptr ? width : 0;
    m_Height = m_Block != nullptr ? height : 0;
    m_RowBytes = rowBytes;
    m_Pixels = m_Block;
}

OwnedPixelImage::~OwnedPixelImage()
{
    FreeBlock(m_Block);
}

// A measure for comparing two layouts in Reinit, not the allocated size: it adds one pixel where
// AllocateBlock adds 16 bytes.
int64_t OwnedPixelImage::BlockNeed(int width, int height, TextureFormat format) const
{
    const int64_t bytes = GetBytesPerPixel(format);
    return int64_t(width) * bytes * height + bytes;
}

void OwnedPixelImage::Reinit(int width, int height, TextureFormat format, bool exact)
{
    // The capacity is judged from the current size, not from the original allocation. With 4-byte
    // pixels, shrinking 8 x 8 (260) to 4 x 4 (68) keeps the block, but going back to 8 x 8 then
    // allocates a new one. A missing block counts as -1.
    const int64_t have = m_Block != nullptr ? BlockNeed(m_Width, m_Height, m_Format) : -1;
    const int64_t need = BlockNeed(width, height, format);
    const bool allowed = width > 0 && height > 0 && FormatHasPixels(format);
    if (allowed && m_Block != nullptr && (exact ? have == need : have >= need))
    {
        m_Width = width;
        m_Height = height;
        m_Format = format;
        m_RowBytes = ComputeRowBytes(width, format);
        m_Pixels = m_Block;
        return;
    }
    // The old block goes first, so two blocks are never held at once here; its pixels are not
    // carried over. If the new allocation fails, the image is left empty.
    FreeBlock(m_Block);
    int rowBytes = 0;
    m_Block = AllocateBlock(width, height, format, rowBytes);
    m_Format = format;
    m_Width = m_Block != nullptr ? width : 0;
    m_Height = m_Block != nullptr ? height : 0;
    m_RowBytes = rowBytes;
    m_Pixels = m_Block;
}

void OwnedPixelImage::ConvertFrom(const PixelImage& source, int width, int height, TextureFormat format, int scaleMode)
{
    int rowBytes = 0;
    uint8_t* block = AllocateBlock(width, height, format, rowBytes);
    const PixelImage target(width, height, rowBytes, format, block);
    // A failed allocation gives the target a null pointer, which makes this blit do nothing. The
    // const_cast is harmless to the view itself, since BlitFrom writes through the pointer and not
    // to the fields.
    const_cast<PixelImage&>(target).BlitFrom(source, scaleMode);
    // The old block may be the memory the source just read from, so it can be released only after
    // the blit.
    FreeBlock(m_Block);
    m_Block = block;
    m_Format = format;
    m_Width = block != nullptr ? width : 0;
    m_Height = block != nullptr ? height : 0;
    m_RowBytes = rowBytes;
    m_Pixels = block;
}

void OwnedPixelImage::Reformat(int width, int height, TextureFormat format, int scaleMode)
{
    // An unchanged size and format returns at once, and the scale mode then plays no part.
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ConvertFrom(*this, width, height, format, scaleMode);
}

// Levels lie back to back without padding, and each is made from the one before it, so the buffer
// must already have room for the complete chain.
void BuildMipChain(uint8_t* pixels, int width, int height, int depth, TextureFormat format)
{
    const int bytes = GetBytesPerPixel(format);
    if (pixels == nullptr || bytes == 0 || !PixelImage::FormatHasPixels(format) || width <= 0 || height <= 0)
        return;
    depth = std::max(depth, 1);
    const int levels = CountMipLevels(width, height, depth);
    uint8_t* scratch = nullptr;
    uint8_t* level = pixels;
    int w = width, h = height, d = depth;
    for (int i = 0; i < levels - 1; ++i)
    {
        const size_t sliceBytes = size_t(bytes) * w * h;
        uint8_t* next = level + sliceBytes * d;
        // Sizes halve rounding down but never below 1: 5 x 3 becomes 2 x 1, then 1 x 1.
        const int w2 = std::max(1, w / 2), h2 = std::max(1, h / 2), d2 = std::max(1, d / 2);
        const int rowBytes = w * bytes, nextRowBytes = w2 * bytes;
        const size_t nextSliceBytes = size_t(bytes) * w2 * h2;
        if (d < 2)
        {
            PixelImage(w2, h2, nextRowBytes, format, next).BlitFrom(PixelImage(w, h, rowBytes, format, level), kBlitBilinear);
        }
        else
        {
            // Allocated at the first level that needs it. Later levels are no larger, so the same
            // buffer serves them too.
            if (scratch == nullptr)
                scratch = static_cast<uint8_t*>(ORVEL_MALLOC(kMemTempAlloc, nextSliceBytes + size_t(bytes)));
            // Source slices 2j and 2j + 1 are halved separately, one into the target and one into
            // the scratch buffer, then combined. With a depth of 5, d2 is 2 and slices 0 to 3 are
            // read.
            for (int j = 0; j < d2; ++j)
            {
                uint8_t* target = next + nextSliceBytes * j;
                PixelImage(w2, h2, nextRowBytes, format, target)
                    .BlitFrom(PixelImage(w, h, rowBytes, format, level + sliceBytes * (2 * j)), kBlitBilinear);
                PixelImage(w2, h2, nextRowBytes, format, scratch)
                    .BlitFrom(PixelImage(w, h, rowBytes, format, level + sliceBytes * (2 * j + 1)), kBlitBilinear);
                for (size_t k = 0; k < nextSliceBytes; ++k)
                    target[k] = uint8_t((uint32_t(scratch[k]) + target[k]) >> 1);
            }
        }
        level = next;
        w = w2;
        h = h2;
        d = d2;
    }
    if (scratch != nullptr)
        ORVEL_FREE(kMemTempAlloc, scratch);
}

namespace
{
// Any format not listed counts as 16 bytes, uncompressed ones included, so callers must pass only
// formats made of 4 x 4 blocks.
int CompressedBlockBytes(TextureFormat format)
{
    switch (format)
    {
    case DXT1:
    case ETC_RGB4:
    case ATC_RGB4:
    case EAC_R:
    case EAC_R_SIGNED:
    case ETC2_RGB:
    case ETC2_RGBA1: return 8;
    default: return 16;
    }
}
} // namespace

size_t CompressedBlocksSourceBytes(TextureFormat format, int sourceWidth, int sourceHeight)
{
    // Partial blocks round up: a 5 x 5 DXT1 image takes 2 x 2 blocks, or 32 bytes.
    return size_t(CompressedBlockBytes(format)) * size_t((sourceWidth + 3) / 4) * size_t((sourceHeight + 3) / 4);
}

void CopyCompressedBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                          uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest)
{
    const size_t blockBytes = size_t(CompressedBlockBytes(format));
    const size_t sourceRow = blockBytes * size_t((sourceWidth + 3) / 4);
    const size_t destinationRow = blockBytes * size_t((destinationWidth + 3) / 4);
    // With a longer source row, the copy would spill into the next destination row and the
    // unsigned subtraction in the clear below would wrap round.
    ORVEL_GUARD(sourceRow <= destinationRow, "Compressed image copy refused: destination narrower than the source");
    const int sourceRows = (sourceHeight + 3) / 4, destinationRows = (destinationHeight + 3) / 4;
    // Source rows beyond the destination's height are dropped.
    const int copiedRows = std::min(sourceRows, destinationRows);
    for (int row = 0; row < copiedRows; ++row)
    {
        uint8_t* out = destination + destinationRow * row;
        std::memcpy(out, source + sourceRow * row, sourceRow);
        if (clearRest)
            std::memset(out + sourceRow, 0, destinationRow - sourceRow);
    }
    if (clearRest)
        for (int row = copiedRows; row < destinationRows; ++row)
            std::memset(destination + destinationRow * row, 0, destinationRow);
}

const uint8_t* ExpandDXT1ToDXT5(const uint8_t* source, int width, int height, uint8_t* destination,
                                int destinationWidth)
{
    const int blocksWide = (width + 3) / 4, blockRows = (height + 3) / 4;
    const size_t destinationRow = size_t((destinationWidth + 3) / 4) * 16;
    for (int row = 0; row < blockRows; ++row)
    {
        uint8_t* out = destination + destinationRow * row;
        // The source advances without gaps, while the output restarts at the destination's own row
        // stride; blocks right of the copied ones are not written.
        for (int block = 0; block < blocksWide; ++block, out += 16, source += 8)
        {
            // Both alpha endpoints become 255 and every index 7. Equal endpoints select the
            // palette whose entry 7 is 255.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, source, 8);
        }
    }
    return source;
}

void PadImageEdges(const PixelImage& image, int validWidth, int validHeight)
{
    const int bytes = GetBytesPerPixel(image.GetFormat());
    if (!image.HasPixels() || validWidth <= 0 || validHeight <= 0)
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    // Clamping keeps the edge pixel and the last valid row inside the image.
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    uint8_t* pixels = image.GetPixels();
    const int rowBytes = image.GetRowBytes();
    // Columns must be extended before rows: the last valid row is then complete, and copying it
    // downwards in memory also fills the corner. In an image 8 wide with 5 valid columns, columns
    // 5 to 7 repeat column 4.
    for (int y = 0; y < validHeight; ++y)
    {
        uint8_t* row = pixels + intptr_t(y) * rowBytes;
        const uint8_t* edge = row + intptr_t(validWidth - 1) * bytes;
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + intptr_t(x) * bytes, edge, size_t(bytes));
    }
    const uint8_t* lastValid = pixels + intptr_t(validHeight - 1) * rowBytes;
    for (int y = validHeight; y < height; ++y)
        std::memcpy(pixels + intptr_t(y) * rowBytes, lastValid, size_t(width) * bytes);
}
