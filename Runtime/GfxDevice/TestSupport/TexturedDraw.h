#pragma once
// What the pixel tests of textures do once their device is up: triangles in
// clip space, each corner with a texture coordinate, drawn with a program
// sampling one texture, and the back buffer read back as RGBA rows, row 0 at
// the bottom. The program, its parameters and values stay with the caller,
// so the device never holds a deleted one until the test tears it down.
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

namespace TestSupport
{
struct TexturedCorner
{
    float u, v; // texture coordinate
    float x, y; // clip space
};

// Two triangles covering the whole viewport, the texture's (0, 0) at the bottom left.
inline std::vector<TexturedCorner> FullViewportQuad()
{
    std::vector<TexturedCorner> corners;
    const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (const auto& c : uv)
        corners.push_back({c[0], c[1], c[0] * 2.0F - 1.0F, c[1] * 2.0F - 1.0F});
    return corners;
}

// The program of the last draw with what the device reads of it.
struct TexturedProgram
{
    std::unique_ptr<GpuProgram> program;
    GpuProgramCreateStatus status;
    std::vector<uint8_t> values;
};

// Draws `triangles` on a size x size viewport with `programText` sampling
// `texture` at fragment unit 0; empty when the program cannot be made.
inline std::vector<uint8_t> DrawTexturedTriangles(GfxDeviceGLES20& device, int size, const std::string& programText,
                                                  TextureID texture, const std::vector<TexturedCorner>& triangles,
                                                  TexturedProgram& drawn)
{
    drawn.program.reset(device.CreateGpuProgram(programText.c_str(), drawn.status));
    EXPECT_NE(drawn.program, nullptr);
    if (drawn.program == nullptr || !drawn.program->IsSupported())
        return {};
    drawn.values.assign(static_cast<size_t>(drawn.status.GetParameters().GetValuesSize()) + 16, 0);
    GpuShaderPrograms programs;
    programs.programs[kShaderVertex] = drawn.program.get();
    programs.params[kShaderVertex] = &drawn.status.GetParameters();
    programs.values[kShaderVertex] = drawn.values.data();
    device.SetViewport(GfxIntRect{0, 0, size, size});
    device.BeginFrame();
    device.SetShadersRenderThread(programs);
    device.SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0F);
    device.ImmediateBegin(kPrimitiveTriangles);
    for (const TexturedCorner& corner : triangles)
    {
        device.ImmediateTexCoordAll(corner.u, corner.v, 0.0F);
        device.ImmediateVertex(corner.x, corner.y, 0.0F);
    }
    device.ImmediateEnd();
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, size, size, pixels.data()));
    device.EndFrame();
    return pixels;
}

// The RGBA of one read-back pixel of a size-wide image.
inline std::vector<uint8_t> RgbaAt(const std::vector<uint8_t>& pixels, int size, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * size + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}
} // namespace TestSupport
