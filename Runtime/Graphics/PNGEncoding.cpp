// CPU images written as PNG files (screenshots), through libpng writing to memory.
#include <png.h>
#include <csetjmp>
#include "Runtime/Core/Files.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/ImageDecoding.h"

namespace
{
void PNGWriteToArray(png_structp png, png_bytep data, png_size_t length)
{
    DynamicArray<uint8_t>* output = static_cast<DynamicArray<uint8_t>*>(png_get_io_ptr(png));
    // InsertRange grows to twice the capacity, or to the size needed when larger.
    output->InsertRange(output->end(), data, data + length);
}

void PNGFlushNothing(png_structp)
{
}

// Plain C data only between the jump point and a library error.
bool WriteWithLibrary(png_structp png, png_infop info, const PixelImage& working, DynamicArray<uint8_t>& output)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_write_fn(png, &output, &PNGWriteToArray, &PNGFlushNothing);
    png_set_compression_level(png, 1);
    const int colourType = working.GetFormat() == RGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(working.GetWidth()), static_cast<png_uint_32>(working.GetHeight()),
                 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The file starts with the top of the picture, the image's last row.
    for (int row = working.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, working.GetPixels() + static_cast<size_t>(row) * working.GetRowBytes());
    png_write_end(png, info);
    return true;
}
} // namespace

bool EncodeImageToPNG(const PixelImage& image, DynamicArray<uint8_t>& output)
{
    output.Reserve(output.Size() + 4096);
    if (!image.HasPixels() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return !output.Empty();
    const TextureFormat source = image.GetFormat();
    const TextureFormat format = (source == RGB24 || source == RGB565 || source == BGR24) ? RGB24 : RGBA32;
    OwnedPixelImage working(image.GetWidth(), image.GetHeight(), format);
    if (!working.HasPixels())
        return !output.Empty();
    working.BlitFrom(image, kBlitNoScale);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // A library error fails even when output already held bytes: what it appended is no whole file.
    const bool written = info != nullptr && WriteWithLibrary(png, info, working, output);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return written && !output.Empty();
}

bool SaveImageAsPNGFile(const PixelImage& image, const std::string& path)
{
    DynamicArray<uint8_t> bytes(kMemDynamicArray);
    if (!EncodeImageToPNG(image, bytes) || bytes.Empty())
        return false;
    return WriteBufferToNewFile(bytes.Data(), bytes.Size(), path);
}
