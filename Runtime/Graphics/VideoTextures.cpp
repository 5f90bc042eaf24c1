/*
 * Keeps one list of the live video textures and gives those built on BaseVideoTexture a CPU pixel
 * buffer and a device texture. Construction enters a texture in the list and destruction removes
 * it; in between, RefreshAll asks each playing texture for its next frame. SetSize chooses the
 * sizes, allocates the buffer and creates the device texture, and UploadPixels then sends later
 * frames into it. SetSize therefore has to come first: without a buffer, UploadPixels only sets a
 * flag. The list has no lock, so its users must share one thread.
 */
#include "Runtime/Graphics/VideoTextures.h"
#include <algorithm>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/PowerOfTwo.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
std::vector<VideoTexture*>& Registered()
{
    // Built on first use, so a texture can register whatever the order in which static objects are
    // initialised.
    static std::vector<VideoTexture*> s_Textures;
    return s_Textures;
}

// A step may unregister textures: it runs over a copy.
template<class F>
void ForEachTexture(F&& action)
{
    // The copy holds plain pointers, so a texture unregistered by an earlier step is still
    // visited. A step must therefore not destroy a texture that is yet to come. Textures
    // registered meanwhile wait for the next pass.
    const std::vector<VideoTexture*> textures = Registered();
    for (VideoTexture* texture : textures)
        action(*texture);
}
} // namespace

void VideoTextures::Register(VideoTexture& texture)
{
    // A second registration is ignored; otherwise the texture would be updated twice per frame.
    if (std::find(Registered().begin(), Registered().end(), &texture) == Registered().end())
        Registered().push_back(&texture);
}

void VideoTextures::Unregister(VideoTexture& texture)
{
    auto& textures = Registered();
    textures.erase(std::remove(textures.begin(), textures.end(), &texture), textures.end());
    // The list's memory goes with its last texture (before the engine's allocators do).
    if (textures.empty())
        std::vector<VideoTexture*>().swap(textures);
}

int VideoTextures::Count()
{
    return static_cast<int>(Registered().size());
}

void VideoTextures::PauseAll()
{
    ForEachTexture([](VideoTexture& texture) { texture.Pause(); });
}

void VideoTextures::RefreshAll()
{
    // All flags are cleared before any texture updates. In a single pass, a flag that one update
    // set on a later texture would be cleared again when the loop got there. Textures that are not
    // playing keep false.
    ForEachTexture([](VideoTexture& texture) { texture.m_UpdatedThisFrame = false; });
    ForEachTexture([](VideoTexture& texture) {
        if (texture.IsPlaying())
            texture.UpdateFrame();
    });
}

void VideoTextures::StopAll()
{
    ForEachTexture([](VideoTexture& texture) {
        // Playback stops before the frames and the source it draws on are released. The texture
        // itself stays registered.
        texture.Stop();
        texture.ReleaseFrames();
        texture.ReleaseSource();
    });
}

void RefreshVideoTextures()
{
    VideoTextures::RefreshAll();
}

void PauseEveryVideoTexture()
{
    VideoTextures::PauseAll();
}

void StopEveryVideoTexture()
{
    VideoTextures::StopAll();
}

// ---- BaseVideoTexture ------------------------------------------------------------------
const char* const kVideoSizeAdditionOverflowMessage = "integer overflow in addition";
const char* const kVideoSizeMultiplicationOverflowMessage = "integer overflow in multiplication";

namespace
{
// Opaque black in ARGB32 byte order (255, 0, 0, 0).
constexpr uint32_t kOpaqueBlackWord = 255;
// Temporary upload images up to this many pixels live on the stack.
constexpr int kStackImagePixels = 499;
} // namespace

BaseVideoTexture::BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    VideoTextures::Register(*this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleasePixels();
    VideoTextures::Unregister(*this);
    if (GfxDevice* device = GetActiveGfxDevice())
        device->DeleteTexture(m_TexID);
}

void BaseVideoTexture::SetSize(int width, int height)
{
    // Three sizes are kept: the data, the padded device texture, and the buffer, which has one
    // extra column or row where padding exists. With power-of-two sizes required, 100 x 60 data
    // gives a 128 x 64 texture and a 101 x 61 buffer; otherwise all three are 100 x 60.
    m_DataWidth = width;
    m_DataHeight = height;
    const bool npot = IsNonPowerOfTwoAllowed(false);
    m_PaddedWidth = npot ? width : NextPowerOfTwo(width);
    m_PaddedHeight = npot ? height : NextPowerOfTwo(height);
    m_BufferWidth = width < m_PaddedWidth ? width + 1 : m_PaddedWidth;
    m_BufferHeight = height < m_PaddedHeight ? height + 1 : m_PaddedHeight;
    // The old buffer no longer matches the sizes; a refused size must not leave it behind either.
    ReleasePixels();
    // A texture that is not readable gets no CPU buffer; CreateGfxTexture then sets only its
    // parameters and UV scale.
    if (!m_Readable)
    {
        CreateGfxTexture(false);
        return;
    }
    ORVEL_GUARD_OBJECT(m_BufferHeight != INT32_MAX, kVideoSizeAdditionOverflowMessage, GetInstanceID());
    // Counted in 64 bits with the spare row: a 101 x 61 buffer needs 101 x 62 = 6262 pixels, or
    // 25048 bytes. Two negative factors give a positive product, so the check below tests the
    // signs as well.
    const int64_t pixelCount = static_cast<int64_t>(m_BufferWidth) * (static_cast<int64_t>(m_BufferHeight) + 1);
    // The padded image goes up whole when the buffer is smaller than it.
    const int64_t paddedCount = static_cast<int64_t>(m_PaddedWidth) * m_PaddedHeight;
    // The byte count must fit too: uploads pass it as a 32-bit size.
    ORVEL_GUARD_OBJECT(!(pixelCount < 0 || pixelCount > INT32_MAX / 4 || paddedCount > INT32_MAX / 4 ||
                         m_BufferWidth < 0 || m_BufferHeight < 0),
                       kVideoSizeMultiplicationOverflowMessage, GetInstanceID());
    auto* block = static_cast<uint32_t*>(AllocateWithLabel(static_cast<size_t>(pixelCount) * 4, 16, kMemTexture,
                                                           kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return;
    // One spare row in front of the image.
    m_PixelBlock = block;
    // Pixels are addressed from here, one row into the allocation, but only m_PixelBlock may be
    // freed.
    m_PixelBuffer = block + m_BufferWidth;
    std::fill(m_PixelBuffer, m_PixelBuffer + static_cast<size_t>(m_BufferWidth) * m_BufferHeight, kOpaqueBlackWord);
    CreateGfxTexture(false);
}

void BaseVideoTexture::CreateGfxTexture(bool uploadNow)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    if (m_Readable)
    {
        // The buffer can go up directly only if it covers the whole padded texture, since
        // otherwise its rows have a different length. In that case a black image creates the
        // texture at full size, and the buffer is written into its corner now or at the next
        // UploadPixels.
        if (m_PaddedWidth == m_BufferWidth && m_PaddedHeight == m_BufferHeight && m_PixelBuffer != nullptr)
        {
            UploadFull(m_PixelBuffer);
        }
        else
        {
            const size_t pixels = static_cast<size_t>(m_PaddedWidth) * m_PaddedHeight;
            uint32_t stackImage[kStackImagePixels];
            std::vector<uint32_t> heapImage;
            uint32_t* image = stackImage;
            // A 16 x 16 texture has 256 pixels and fits on the stack; 128 x 64 has 8192 and goes
            // to the heap.
            if (pixels > static_cast<size_t>(kStackImagePixels))
            {
                heapImage.assign(pixels, kOpaqueBlackWord);
                image = heapImage.data();
            }
            else
            {
                std::fill(stackImage, stackImage + pixels, kOpaqueBlackWord);
            }
            UploadFull(image);
            if (uploadNow)
                UploadPixels();
        }
        m_UpdatedThisFrame = true;
    }
    device->SetTextureParams(m_TexID, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false,
                             ProjectColorSpace() == 1 && m_ColorSpace != 0);
    // Scales 0..1 coordinates to the part that holds data: 100 of 128 gives 0.78125 and 60 of 64
    // gives 0.9375. The lower bound of 1 prevents a division by zero.
    SetUVScale(static_cast<float>(m_DataWidth) / static_cast<float>(std::max(m_PaddedWidth, 1)),
               static_cast<float>(m_DataHeight) / static_cast<float>(std::max(m_PaddedHeight, 1)));
    NotifyUVScaleChanged();
}

void BaseVideoTexture::UploadFull(const uint32_t* pixels)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // The existing device texture may have another size, so it is removed before the full upload.
    device->DeleteTexture(m_TexID);
    // SetSize limits a readable texture's padded count to INT32_MAX / 4 before creating it, so
    // this product fits an int.
    const int bytes = m_PaddedWidth * m_PaddedHeight * 4;
    device->UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const uint8_t*>(pixels), bytes, m_PaddedWidth,
                            m_PaddedHeight, GetPixelFormat(), 1, 1, 0, 0, ProjectColorSpace() == 1 ? m_ColorSpace : 0);
}

void BaseVideoTexture::UploadPixels()
{
    if (m_PixelBuffer == nullptr)
    {
        // Without a buffer, a texture that is not readable counts as updated, while a readable one
        // does not.
        m_UpdatedThisFrame = !m_Readable;
        return;
    }
    // Repeats the last data row in the row after it, so that bilinear filtering at the edge does
    // not blend in black padding. With 60 data rows in a buffer of 61, row 59 is copied to row 60.
    if (m_BufferHeight > m_DataHeight && m_BufferHeight >= 2 && m_DataHeight >= 1)
        std::copy_n(m_PixelBuffer + static_cast<size_t>(m_DataHeight - 1) * m_BufferWidth, m_BufferWidth,
                    m_PixelBuffer + static_cast<size_t>(m_DataHeight) * m_BufferWidth);
    if (m_BufferWidth > m_DataWidth && m_BufferWidth >= 2 && m_DataWidth >= 1)
    {
        // Does the same for the column, over all buffer rows. Running after the row copy, it also
        // fills the corner with the last data pixel.
        for (int row = 0; row < m_BufferHeight; ++row)
        {
            uint32_t* line = m_PixelBuffer + static_cast<size_t>(row) * m_BufferWidth;
            line[m_DataWidth] = line[m_DataWidth - 1];
        }
    }
    if (GfxDevice* device = GetActiveGfxDevice())
        device->UploadTextureSubData2D(m_TexID, reinterpret_cast<const uint8_t*>(m_PixelBuffer),
                                       m_BufferWidth * m_BufferHeight * 4, 0, 0, 0, m_BufferWidth, m_BufferHeight,
                                       GetPixelFormat(), GetColorSpaceForDevice());
    m_UpdatedThisFrame = true;
}

// Rows are read with the buffer's stride, not the data width: 100 pixels are taken from rows 101 x
// 4 = 404 bytes apart, which leaves out the repeated edge column.
bool BaseVideoTexture::ExtractImage(PixelImage& destination) const
{
    if (m_PixelBuffer == nullptr)
        return false;
    // A camera's data size follows the capture at every update, ahead of the buffer's next read.
    const PixelImage source(std::min(m_DataWidth, m_BufferWidth), std::min(m_DataHeight, m_BufferHeight),
                            m_BufferWidth * 4, GetPixelFormat(),
                            reinterpret_cast<uint8_t*>(m_PixelBuffer));
    destination.BlitFrom(source, kBlitNoScale);
    return true;
}

void BaseVideoTexture::ReleasePixels()
{
    // Makes repeated calls harmless, such as the destructor's after SetSize has refused a size.
    if (m_PixelBuffer == nullptr)
        return;
    FreeWithLabel(m_PixelBlock, kMemTexture);
    m_PixelBuffer = nullptr;
    m_PixelBlock = nullptr;
}
