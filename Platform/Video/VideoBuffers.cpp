/*
 * Compares media times exactly and builds the pixel and sample buffers that carry frames. A
 * synthetic frame has its row size checked in 64 bits, goes through CVPixelBuffer::Create for the
 * remaining limits, and is then painted in place. Refused sizes come back as null, and a created
 * buffer carries a reference that its caller must release.
 */
#include "Platform/Video/VideoBuffers.h"
#include <cstring>
#include <limits>

namespace
{
constexpr int32_t kLargestSide = 16384;
}

int CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const bool aValid = CMTimeIsValid(a);
    const bool bValid = CMTimeIsValid(b);
    // An invalid time sorts before a valid one, and two invalid times are equal.
    if (!aValid || !bValid)
        return aValid == bValid ? 0 : (aValid ? 1 : -1);
    // Cross-multiplying avoids rounding: 1/2 against 300/600 compares 600 with 600. The products
    // can outgrow 64 bits.
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

CVPixelBuffer* CVPixelBuffer::Create(int32_t width, int32_t height, uint32_t pixelFormat, int32_t bytesPerRow,
                                     std::map<std::string, bool> attributes)
{
    // Checked first, so that width * 4 below stays within 65536 and cannot overflow.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return nullptr;
    if (bytesPerRow == 0)
        bytesPerRow = width * 4;
    // A row longer than the widest buffer's is as oversized as that buffer.
    if (bytesPerRow < width * 4 || bytesPerRow > kLargestSide * 4)
        return nullptr;
    CVPixelBuffer* buffer = new CVPixelBuffer();
    buffer->m_Width = width;
    buffer->m_Height = height;
    buffer->m_BytesPerRow = bytesPerRow;
    buffer->m_PixelFormat = pixelFormat;
    buffer->m_Attributes = std::move(attributes);
    buffer->m_Bytes.assign(static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height), 0);
    return buffer;
}

CMSampleBuffer* CMSampleBuffer::Create(CVPixelBuffer* image, CMTime presentationTime)
{
    // The sample's own reference, dropped in its destructor; the caller still releases its own.
    MediaRetain(image);
    return new CMSampleBuffer(image, presentationTime);
}

CVPixelBuffer* MakeSyntheticFrame(int32_t width, int32_t height, int32_t frameNumber, int32_t padding)
{
    // Sizes from a file or a device can make a row no buffer holds.
    const int64_t rowBytes = static_cast<int64_t>(width) * 4 + (padding > 0 ? padding : 0);
    // Zero must stop here, since Create would read it as tightly packed. A negative width
    // outweighed by padding passes (-1 with 8 gives 4), and Create refuses it.
    if (rowBytes <= 0 || rowBytes > std::numeric_limits<int32_t>::max())
        return nullptr;
    CVPixelBuffer* buffer =
        CVPixelBuffer::Create(width, height, kCVPixelFormatType_32BGRA, static_cast<int32_t>(rowBytes));
    if (buffer == nullptr)
        return nullptr;
    uint8_t* bytes = buffer->BaseAddress();
    for (int32_t y = 0; y < height; ++y)
    {
        // Steps by the full row: width 2 with padding 8 puts row 1 at byte 16, not 8.
        uint8_t* row = bytes + static_cast<size_t>(y) * static_cast<size_t>(buffer->BytesPerRow());
        for (int32_t x = 0; x < width; ++x)
        {
            row[x * 4 + 0] = static_cast<uint8_t>(x + frameNumber);
            row[x * 4 + 1] = static_cast<uint8_t>(y + frameNumber);
            row[x * 4 + 2] = static_cast<uint8_t>(frameNumber);
            row[x * 4 + 3] = 255;
        }
        // A negative padding cast to size_t would become a huge length.
        if (padding > 0)
            std::memset(row + width * 4, 0xEE, static_cast<size_t>(padding));
    }
    return buffer;
}
