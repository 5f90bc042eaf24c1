#pragma once
// Saves what a GL test rendered as a PNG file, for looking at a failed
// check: GL rows come bottom-up, so they are written last to first.
// Tests that include this link libpng.
#include <png.h>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

namespace TestSupport
{
// rgba: width x height pixels of 4 bytes, first row at the bottom.
inline bool WriteBottomUpRGBAPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = height - 1; row >= 0; --row)
            png_write_row(png, rgba.data() + static_cast<size_t>(row) * width * 4);
        png_write_end(png, info);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

// Reads the bound framebuffer back and saves it.
inline bool SaveFramebufferPng(const std::string& path, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    GetGL().ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return WriteBottomUpRGBAPng(path, width, height, pixels);
}
} // namespace TestSupport
