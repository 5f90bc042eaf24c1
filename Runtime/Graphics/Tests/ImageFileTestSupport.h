#pragma once
// Image files made at test time by real encoders: libpng written directly
// (every colour type, depth and chunk the decoder handles), and ImageMagick's
// convert for PNG and JPEG files of every kind.
#include <png.h>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/TempDirectory.h"

namespace imagefiles
{
struct PNGLayout
{
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    // Rows top first, packed as the file stores them.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency; // tRNS alphas of palette entries
    bool greyTransparency = false;      // tRNS of one grey or RGB colour
    png_color_16 transparentColour = {};
    double gamma = 0.0;                 // gAMA when above 0
    bool interlace = false;
};

inline void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline std::vector<uint8_t> WritePNG(const PNGLayout& layout)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const auto& row : layout.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    if (setjmp(png_jmpbuf(png)) == 0)
    {
        png_set_write_fn(png, &bytes, &AppendToVector, nullptr);
        png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
                     layout.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (!layout.palette.empty())
            png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
        if (!layout.transparency.empty())
            png_set_tRNS(png, info, layout.transparency.data(), static_cast<int>(layout.transparency.size()), nullptr);
        if (layout.greyTransparency)
            png_set_tRNS(png, info, nullptr, 0, &layout.transparentColour);
        if (layout.gamma > 0.0)
            png_set_gAMA(png, info, layout.gamma);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    }
    else
    {
        bytes.clear();
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// Reads a PNG back with libpng as 8-bit RGBA rows, top row first.
inline bool ReadPNGRows(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& rgba)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

// The header fields of a PNG file.
inline int PNGBitDepth(const std::vector<uint8_t>& file)
{
    return file.size() > 28 ? file[24] : -1;
}
inline int PNGColourType(const std::vector<uint8_t>& file)
{
    return file.size() > 28 ? file[25] : -1;
}
inline int PNGInterlace(const std::vector<uint8_t>& file)
{
    return file.size() > 28 ? file[28] : -1;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ImageMagick's convert; empty when it is not installed.
inline std::string ImageMagickConvert()
{
    for (const char* candidate : {"/usr/bin/convert", "/usr/bin/magick"})
        if (std::ifstream(candidate).good())
            return candidate;
    return {};
}

// Converts RGBA source pixels (top row first) with convert's options into
// the named output file and returns its bytes (empty on failure).
inline std::vector<uint8_t> ConvertWithImageMagick(const TestSupport::TempDirectory& folder, int width, int height,
                                                   const std::vector<uint8_t>& rgba, const std::string& options,
                                                   const std::string& output)
{
    const std::string tool = ImageMagickConvert();
    if (tool.empty())
        return {};
    const std::string source = folder.Write(output + ".rgba", rgba);
    const std::string target = folder.File(output);
    // A trailing "PNG24:"-style format prefix goes onto the output's name.
    std::string leading = options;
    std::string prefix;
    const size_t lastSpace = options.find_last_of(' ');
    const std::string lastWord = lastSpace == std::string::npos ? options : options.substr(lastSpace + 1);
    if (!lastWord.empty() && lastWord.back() == ':')
    {
        prefix = lastWord;
        leading = lastSpace == std::string::npos ? std::string() : options.substr(0, lastSpace);
    }
    const std::string command = tool + " -size " + std::to_string(width) + "x" + std::to_string(height) +
                                " -depth 8 rgba:" + source + " " + leading + " " + prefix + target + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadFile(target);
}
} // namespace imagefiles
