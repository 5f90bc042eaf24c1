// JPEG files into RGB24 texture pixels, through libjpeg(-turbo) reading from memory.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/ImageDecodingLimits.h"
#include "Runtime/Graphics/JPEGMemorySource.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// The library's standard error manager with its exit routine returning to
// the decoder's jump point.
struct JPEGErrorManager
{
    // Must stay the first member: JPEGErrorExit casts the library's err pointer, which points at
    // this field, back to the whole record to reach jumpBuffer.
    jpeg_error_mgr manager;
    jmp_buf jumpBuffer;
};

// The library requires its error exit not to return, so after printing the message this jumps to
// the setjmp in DecodeWithLibrary, which then sees 1.
void JPEGErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jumpBuffer, 1);
}

// The library's messages go to the engine console.
void JPEGOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ConsolePrintError("%s\n", text);
}

enum class JPEGOutcome
{
    kDecoded,
    kLibraryError,
    kRefused,
};

// Everything between the jump point and a library error lives in plain C
// data, so that the jump skips no destructor.
JPEGOutcome DecodeWithLibrary(Texture2D& texture, jpeg_decompress_struct& decompressor, JPEGErrorManager& errors,
                              const uint8_t* data, size_t size, char* refusal, size_t refusalSize)
{
    // The error manager goes in before jpeg_create_decompress, because creation can itself fail
    // and reports through err. jpeg_std_error fills in the callbacks, so the two overrides have to
    // follow it.
    decompressor.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JPEGErrorExit;
    errors.manager.output_message = &JPEGOutputMessage;
    // The direct call gives 0 and goes on; a longjmp out of a library call below comes back here
    // with 1. Destroying also frees the library's pools, with scanline and the source record in
    // them.
    if (setjmp(errors.jumpBuffer) != 0)
    {
        jpeg_destroy_decompress(&decompressor);
        return JPEGOutcome::kLibraryError;
    }
    // Creation clears the struct except for err, so src is null and SetJPEGMemorySource allocates
    // its record from the memory manager set up here.
    jpeg_create_decompress(&decompressor);
    // No backing store: a file needing more working memory fails instead.
    decompressor.mem->max_memory_to_use = kMaxJPEGWorkingMemory;
    SetJPEGMemorySource(&decompressor, data, size);
    // With TRUE a file holding only tables is a library error, and the memory source never
    // suspends, so a normal return means an image header was read.
    jpeg_read_header(&decompressor, TRUE);
    if (decompressor.image_width > static_cast<JDIMENSION>(kMaxDecodedImageEdge) ||
        decompressor.image_height > static_cast<JDIMENSION>(kMaxDecodedImageEdge))
    {
        std::snprintf(refusal, refusalSize, "JPEG image of %u x %u pixels is larger than 10000 a side",
                      decompressor.image_width, decompressor.image_height);
        jpeg_destroy_decompress(&decompressor);
        return JPEGOutcome::kRefused;
    }
    jpeg_start_decompress(&decompressor);

    // The output fields are settled by the start call. Grey files give 1 component and the usual
    // colour files 3; CMYK files give 4 and are refused below.
    const int width = static_cast<int>(decompressor.output_width);
    const int height = static_cast<int>(decompressor.output_height);
    const int components = decompressor.output_components;
    const long long rowLength = static_cast<long long>(width) * components;
    if (rowLength > INT32_MAX || (components != 1 && components != 3))
    {
        std::snprintf(refusal, refusalSize, "JPEG image with %d colour components is not supported", components);
        jpeg_destroy_decompress(&decompressor);
        return JPEGOutcome::kRefused;
    }
    JSAMPARRAY scanline = (*decompressor.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor), JPOOL_IMAGE,
                                                            static_cast<JDIMENSION>(rowLength), 1);

    // A texture that already has this size and format keeps its storage; otherwise it is set up
    // again with its mipmap choice kept.
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != RGB24)
    {
        if (!texture.InitTexture(width, height, RGB24, texture.HasMipMap() ? kTexCreateMipMaps : 0, 1))
        {
            std::snprintf(refusal, refusalSize, "the texture could not take a JPEG image of %d x %d pixels", width,
                          height);
            jpeg_destroy_decompress(&decompressor);
            return JPEGOutcome::kRefused;
        }
    }
    PixelImage level;
    if (!texture.ViewMipImage(level, 0, 0))
    {
        std::snprintf(refusal, refusalSize, "the texture has no pixels to decode into");
        jpeg_destroy_decompress(&decompressor);
        return JPEGOutcome::kRefused;
    }
    while (decompressor.output_scanline < decompressor.output_height)
    {
        const int row = static_cast<int>(decompressor.output_scanline);
        jpeg_read_scanlines(&decompressor, scanline, 1);
        // JPEG rows arrive top first and are stored in reverse: with height 4, row 0 lands in row
        // 3 and row 3 in row 0.
        uint8_t* out = level.GetPixels() + static_cast<size_t>(height - 1 - row) * level.GetRowBytes();
        const JSAMPLE* in = scanline[0];
        if (components == 3)
        {
            // This library delivers red first: the row copies straight.
            std::memcpy(out, in, static_cast<size_t>(width) * 3);
        }
        else
        {
            for (int x = 0; x < width; ++x)
                out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = in[x];
        }
    }
    // This still reads up to the end marker, so a fatal error here gives kLibraryError although
    // the rows are already in the texture.
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    return JPEGOutcome::kDecoded;
}
} // namespace

bool LooksLikeJPEG(const uint8_t* data, size_t size)
{
    // FF D8 is the start-of-image marker and the next FF opens the marker after it. The null and
    // size tests must come before the byte reads.
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool& logged)
{
    logged = false;
    // Lives outside the function that calls setjmp, whose own non-volatile locals would be
    // indeterminate after a jump if changed in between.
    jpeg_decompress_struct decompressor;
    JPEGErrorManager errors;
    char refusal[160] = {};
    // Null data becomes an input of size 0: the library fails for want of a header, LooksLikeJPEG
    // rejects the null pointer, and the result is false with logged still false.
    const JPEGOutcome outcome =
        DecodeWithLibrary(texture, decompressor, errors, data != nullptr ? data : reinterpret_cast<const uint8_t*>(""),
                          data != nullptr ? size : 0, refusal, sizeof(refusal));
    if (outcome == JPEGOutcome::kDecoded)
        return true;
    if (outcome == JPEGOutcome::kRefused)
    {
        ErrorStringObject(FormatString("Could not decode JPEG image: %s", refusal), texture.GetInstanceID());
        logged = true;
    }
    else if (LooksLikeJPEG(data, size))
    {
        // A file that starts as a JPEG but breaks; other bytes simply are not JPEG.
        ErrorStringObject("Could not decode JPEG image: the file is damaged", texture.GetInstanceID());
        logged = true;
    }
    return false;
}

bool DecodeJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size)
{
    bool logged = false;
    return DecodeJPEGIntoTexture(texture, data, size, logged);
}
