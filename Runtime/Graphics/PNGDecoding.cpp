// PNG files into ARGB32 texture pixels, through libpng reading from memory.
#include <png.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/ImageDecodingLimits.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
constexpr size_t kPNGSignatureBytes = 8;
// The most memory one ancillary chunk (text, colour profile) may take inflated.
constexpr uint64_t kMaxPNGChunkBytes = uint64_t(8) << 20;

// A cursor over the caller's bytes, which it does not own: each read moves data forward and
// shrinks remaining by the same count.
struct PNGMemoryReader
{
    const uint8_t* data;
    size_t remaining;
};

// The library's error text, kept for the one logged error.
struct PNGErrorState
{
    // A fixed array needs no allocation while an error is being raised; longer texts are cut to
    // 159 characters.
    char message[160];
};

void PNGReadFromMemory(png_structp png, png_bytep destination, png_size_t count)
{
    PNGMemoryReader* reader = static_cast<PNGMemoryReader*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when enough bytes are left.
    if (count > reader->remaining)
        png_error(png, "Read past the end of the data");
    std::memcpy(destination, reader->data, count);
    reader->data += count;
    reader->remaining -= count;
}

// libpng requires that an error handler never returns. The text is copied first, because it may
// sit in a stack frame that the jump discards; the jump then lands at the setjmp in
// DecodeWithLibrary.
void PNGError(png_structp png, png_const_charp message)
{
    PNGErrorState* state = static_cast<PNGErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof(state->message), "%s", message);
    png_longjmp(png, 1);
}

void PNGIgnoreWarning(png_structp, png_const_charp)
{
}

// The texture rows, last first: the file's first row is the top of the picture.
struct PNGTarget
{
    Texture2D* texture;
    // The vector belongs to the caller of DecodeWithLibrary, so a jump back into that function
    // cannot skip its destructor.
    std::vector<png_bytep>* rows;
};

// Tells the caller where the reason is: after kLibraryError in the PNGErrorState, after kRefused
// in the refusal buffer.
enum class PNGOutcome
{
    kDecoded,
    kLibraryError,
    kRefused,
};

// Every chunk's data lies in the file: a length running past the end (libpng
// would allocate a text or profile chunk's claimed size before reading it) is
// refused before the library sees the file. False with the refusal written.
bool PNGChunksFitTheFile(const uint8_t* data, size_t size, char* refusal, size_t refusalSize)
{
    // The caller has checked that the signature is there, so size - at cannot wrap below zero.
    size_t at = kPNGSignatureBytes;
    while (size - at >= 8)
    {
        // PNG lengths are big-endian: the bytes 00 00 00 0D give 13.
        const uint32_t length = (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                                (uint32_t(data[at + 2]) << 8) | uint32_t(data[at + 3]);
        const uint8_t* type = data + at + 4;
        const bool end = std::memcmp(type, "IEND", 4) == 0;
        // Length, type, data and CRC.
        const uint64_t remaining = size - at - 8;
        // The sum is made in 64 bits, since a length of 0xFFFFFFFF plus 4 would wrap to 3 in 32
        // bits and pass. In a 33-byte file, a 13-byte chunk at 8 needs 17 bytes and exactly 17
        // remain.
        if (uint64_t(length) + 4 > remaining)
        {
            char name[5] = {};
            for (int i = 0; i < 4; ++i)
                name[i] = (type[i] >= 0x20 && type[i] < 0x7F) ? static_cast<char>(type[i]) : '?';
            std::snprintf(refusal, refusalSize, "chunk '%s' at byte %zu claims %u bytes, but only %llu follow", name, at,
                          length, static_cast<unsigned long long>(remaining));
            return false;
        }
        // The check above keeps this step within size, so the loop condition stays valid. Bytes
        // after IEND are not examined.
        at += 12 + size_t(length);
        if (end)
            break;
    }
    return true;
}

// Only plain C data lives here between the jump point and a library error.
PNGOutcome DecodeWithLibrary(png_structp png, png_infop info, PNGTarget& target, size_t inputSize, char* refusal,
                             size_t refusalSize)
{
    // Returns 0 when first called and 1 when PNGError jumps back, so every library call that may
    // fail has to come after it.
    if (setjmp(png_jmpbuf(png)) != 0)
        return PNGOutcome::kLibraryError;
    // Set before the header is read, so that an oversized picture fails inside png_read_info.
    png_set_user_limits(png, kMaxDecodedImageEdge, kMaxDecodedImageEdge);
    // A compressed text or profile chunk inflates to at most what deflate
    // allows from the whole file.
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(std::min<uint64_t>(
                                      uint64_t(inputSize) * kMaxDeflateExpansion, kMaxPNGChunkBytes)));
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    // The file's own rows, with their filter bytes, must fit what the input can inflate to.
    const uint64_t rawBytes = (static_cast<uint64_t>(png_get_rowbytes(png, info)) + 1) * height;
    // For 100 x 100 pixels of 8-bit RGB this is (300 + 1) * 100 = 30100 bytes. Checking before
    // InitTexture means a tiny file claiming a huge picture is refused with the texture untouched.
    if (rawBytes > static_cast<uint64_t>(inputSize) * kMaxDeflateExpansion)
    {
        std::snprintf(refusal, refusalSize, "%u x %u pixels cannot come from %zu bytes", width, height, inputSize);
        return PNGOutcome::kRefused;
    }

    // From here to png_read_update_info the transforms are only registered. Together they turn
    // every PNG colour type and depth into four 8-bit components, the layout of ARGB32.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    // Low-depth grey must be scaled as well as unpacked: a 1-bit white pixel becomes 255 instead
    // of staying 1.
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth <= 7)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Pictures with alpha have it moved from last to first; those without get an opaque 0xFF byte
    // in the same place from the filler.
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // A file gamma of 0.5 times the display value 2.0 is 1 and leaves the samples as they are.
    // Files without a gamma are not corrected.
    if (png_get_gAMA(png, info, &fileGamma) != 0)
        png_set_gamma(png, 2.0, fileGamma);
    // Gives 7 for an interlaced file and 1 otherwise. It has to be requested before
    // png_read_update_info, which fixes the output row format.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    Texture2D& texture = *target.texture;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // A texture that already has the right size and format keeps its storage; otherwise it is set
    // up again with its present choice of mipmaps.
    if (texture.GetDataWidth() != w || texture.GetDataHeight() != h || texture.GetTextureFormat() != ARGB32)
    {
        if (!texture.InitTexture(w, h, ARGB32, texture.HasMipMap() ? kTexCreateMipMaps : 0, 1))
        {
            std::snprintf(refusal, refusalSize, "the texture could not take an image of %d x %d pixels", w, h);
            return PNGOutcome::kRefused;
        }
    }
    PixelImage level;
    if (!texture.ViewMipImage(level, 0, 0))
    {
        std::snprintf(refusal, refusalSize, "the texture has no pixels to decode into");
        return PNGOutcome::kRefused;
    }
    std::vector<png_bytep>& rows = *target.rows;
    rows.resize(static_cast<size_t>(h));
    // With h = 4, file row 0 goes to texture row 3 and file row 3 to texture row 0. Stepping by
    // the level's own row size respects any padding.
    for (int i = 0; i < h; ++i)
        rows[static_cast<size_t>(i)] = level.GetPixels() + static_cast<size_t>(h - 1 - i) * level.GetRowBytes();
    // Each pass fills in more pixels of the same rows, so the row pointers must stay the same
    // between passes. An error midway leaves the texture partly overwritten.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows.data(), nullptr, height);
    // Reads on through IEND, so damage after the pixel data still makes the decode fail although
    // the pixels are already in place.
    png_read_end(png, nullptr);
    return PNGOutcome::kDecoded;
}
} // namespace

// When the result is false, logged tells a failure already reported from a silent one, such as
// data that is not a PNG.
bool DecodePNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool& logged)
{
    logged = false;
    // The size test must come before png_sig_cmp, which reads eight bytes.
    if (data == nullptr || size < kPNGSignatureBytes || png_sig_cmp(data, 0, kPNGSignatureBytes) != 0)
        return false;
    char refusal[160] = {};
    if (!PNGChunksFitTheFile(data, size, refusal, sizeof(refusal)))
    {
        ErrorStringObject(FormatString("Could not decode PNG image: %s", refusal), texture.GetInstanceID());
        logged = true;
        return false;
    }
    // The library keeps pointers to this and to the reader below, so both must outlive png.
    PNGErrorState errorState = {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errorState, &PNGError, &PNGIgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Starts at the signature itself, because libpng has not been told that those bytes were
    // consumed.
    PNGMemoryReader reader = {data, size};
    png_set_read_fn(png, &reader, &PNGReadFromMemory);
    std::vector<png_bytep> rows;
    PNGTarget target = {&texture, &rows};
    const PNGOutcome outcome = DecodeWithLibrary(png, info, target, size, refusal, sizeof(refusal));
    // Reached on all three outcomes, since library errors land inside DecodeWithLibrary. The
    // message below is a copy in errorState and survives this call.
    png_destroy_read_struct(&png, &info, nullptr);
    if (outcome == PNGOutcome::kDecoded)
        return true;
    ErrorStringObject(FormatString("Could not decode PNG image: %s",
                                   outcome == PNGOutcome::kRefused ? refusal : errorState.message),
                      texture.GetInstanceID());
    logged = true;
    return false;
}

bool DecodePNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size)
{
    // For callers that do not need to know whether a failure was reported; the flag is dropped.
    bool logged = false;
    return DecodePNGIntoTexture(texture, data, size, logged);
}
