// Texture and sprite paths of the ES 2.0 device on a real (software) context.
// 1. A 1024 x 1024 RGBA32 texture with 11 levels through UploadTexture2D
//    against a raw glTexImage2D loop over the same levels. Target: <= 1.1x.
// 2. 1,000 sprites through DynamicBatchSprite in one chunk against one
//    hand-written draw of the same quads. Target: <= 1.2x.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/EGL/EglContext.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Sprite.h"

namespace
{
// 1024 halves to 1 in ten steps, so 11 levels are the complete chain. Changing one constant means
// changing the other.
const int kEdge = 1024;
const int kLevels = 11;
const int kSprites = 1000;

typedef GLES20BenchmarkDevice TextureDeviceFixture;

// Both upload benchmarks read the same bytes, all levels back to back with the largest first. The
// raw loop walks 4 * (1024 * 1024 + 512 * 512 + ... + 1) = 5,592,404 bytes of it, so the buffer
// must be at least that long.
std::vector<uint8_t> MipChain()
{
    std::vector<uint8_t> data(static_cast<size_t>(ComputeMipChainSizeForCount(kEdge, kEdge, RGBA32, kLevels)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13);
    return data;
}

// The texture name is made once outside the loop, so each iteration specifies the same texture
// again and the creation and deletion of the name stay out of the measured time.
void BM_UploadTexture2D(benchmark::State& state)
{
    TextureDeviceFixture fixture;
    if (!fixture.Open(state))
        return;
    const std::vector<uint8_t> data = MipChain();
    const TextureID texture = fixture.device->CreateTextureID();
    for (auto _ : state)
    {
        fixture.device->UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), kEdge, kEdge,
                                        RGBA32, kLevels, 1, 0, 0, 0);
        // GL may queue the upload and return early. Finish blocks until the work is done, so its
        // cost falls inside the iteration that caused it.
        GetGL().Finish();
    }
    fixture.device->DeleteTexture(texture);
}
BENCHMARK(BM_UploadTexture2D)->Unit(benchmark::kMillisecond);

// The baseline for BM_UploadTexture2D: same pixels, same level count and the same Finish per
// iteration, so the difference between the two is what the device layer adds.
void BM_RawTexImageLoop(benchmark::State& state)
{
    TextureDeviceFixture fixture;
    if (!fixture.Open(state))
        return;
    const std::vector<uint8_t> data = MipChain();
    GLESFunctions& gl = GetGL();
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state)
    {
        const uint8_t* level = data.data();
        for (int i = 0; i < kLevels; ++i)
        {
            // Level 3 is 1024 >> 3 = 128 pixels wide. The lower bound of 1 matters only if kLevels
            // grows beyond the full chain, where the shift would give 0.
            const int edge = std::max(kEdge >> i, 1);
            gl.TexImage2D(GL_TEXTURE_2D, i, GL_RGBA, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
            // Steps over the level just sent: 4,194,304 bytes after level 0, 1,048,576 after level
            // 1. This holds only while the levels are packed without gaps.
            level += static_cast<size_t>(edge) * edge * 4;
        }
        gl.Finish();
    }
    gl.DeleteTextures(1, &name);
}
BENCHMARK(BM_RawTexImageLoop)->Unit(benchmark::kMillisecond);

// One sprite's quad in pixels at 100 per unit, and where each copy goes.
const SpriteVertex kQuad[4] = {{Vector3f(-2, -3.5F, 0), Vector2f(0, 0)},
                               {Vector3f(2, -3.5F, 0), Vector2f(1, 0)},
                               {Vector3f(2, 3.5F, 0), Vector2f(1, 1)},
                               {Vector3f(-2, 3.5F, 0), Vector2f(0, 1)}};
// Two triangles sharing the diagonal from corner 0 to corner 2. The numbers are relative to the
// sprite's own four vertices.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Lays the sprites out in 40 columns and 25 rows over the -1 to 1 range, which is exactly 1,000
// cells. Sprite 41 is column 1, row 1, so it lands at (-0.95, -0.92). Scaled by 0.01, the 4 x 7
// quad covers 0.04 x 0.07 and fits the 0.05 x 0.08 cell spacing without overlap.
Matrix4x4f SpritePlacement(int sprite)
{
    Matrix4x4f matrix;
    const float scale = 0.01F;
    matrix.m_Data[0] = scale;
    matrix.m_Data[5] = scale;
    matrix.m_Data[12] = -1.0F + 2.0F * static_cast<float>(sprite % 40) / 40.0F;
    matrix.m_Data[13] = -1.0F + 2.0F * static_cast<float>(sprite / 40) / 25.0F;
    return matrix;
}

void BM_SpritesThroughDynamicBatch(benchmark::State& state)
{
    TextureDeviceFixture fixture;
    if (!fixture.Open(state))
        return;
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    assigns.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    std::vector<Matrix4x4f> placements;
    for (int s = 0; s < kSprites; ++s)
        placements.push_back(SpritePlacement(s));
    // The placements are computed before the loop, so the timed part is the batch itself: opening
    // it, adding each sprite and drawing.
    GfxDevice& device = *fixture.device;
    for (auto _ : state)
    {
        // Position and uv0: the 20-byte sprite vertex as it is stored.
        device.BeginDynamicBatching(assigns, 0x09, kSprites * 4, kSprites * 6, kPrimitiveTriangles);
        // Every sprite passes the same indices 0 to 3. The hand-written version has to add the
        // sprite's first vertex itself.
        for (const Matrix4x4f& placement : placements)
            device.DynamicBatchSprite(placement, reinterpret_cast<const uint8_t*>(kQuad), 4, sizeof(SpriteVertex),
                                      kQuadIndices, 6);
        device.EndDynamicBatching(0);
        GetGL().Finish();
    }
}
BENCHMARK(BM_SpritesThroughDynamicBatch)->Unit(benchmark::kMicrosecond);

void BM_SpritesHandWritten(benchmark::State& state)
{
    TextureDeviceFixture fixture;
    if (!fixture.Open(state))
        return;
    GLESFunctions& gl = GetGL();
    std::vector<Matrix4x4f> placements;
    for (int s = 0; s < kSprites; ++s)
        placements.push_back(SpritePlacement(s));
    std::vector<float> vertices(static_cast<size_t>(kSprites) * 4 * 5);
    std::vector<uint16_t> indices;
    // Built once, since the topology does not change between iterations. The last sprite uses
    // vertices 3996 to 3999, well within 16 bits.
    for (int s = 0; s < kSprites; ++s)
        for (uint16_t index : kQuadIndices)
            indices.push_back(static_cast<uint16_t>(s * 4 + index));
    // With no buffer bound, the pointers given to VertexAttribPointer and DrawElements are client
    // memory addresses. With one bound they would be taken as offsets into it.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(1);
    for (auto _ : state)
    {
        // The transform is repeated in each iteration on purpose of comparison: the batched
        // version also receives untransformed quads inside its timed loop.
        float* out = vertices.data();
        for (const Matrix4x4f& m : placements)
            for (const SpriteVertex& v : kQuad)
            {
                // Only the x and y terms are needed because every corner of kQuad has z = 0.
                out[0] = m.m_Data[0] * v.pos.x + m.m_Data[4] * v.pos.y + m.m_Data[12];
                out[1] = m.m_Data[1] * v.pos.x + m.m_Data[5] * v.pos.y + m.m_Data[13];
                out[2] = v.pos.z;
                out[3] = v.uv.x;
                out[4] = v.uv.y;
                out += 5;
            }
        // Five floats per vertex make the 20-byte stride: position in floats 0 to 2, uv in floats
        // 3 and 4.
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, vertices.data());
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, vertices.data() + 3);
        gl.DrawElements(GL_TRIANGLES, kSprites * 6, GL_UNSIGNED_SHORT, indices.data());
        gl.Finish();
    }
    // The attribute pointers refer to the local vertex vector, so the arrays are switched off
    // before it goes out of scope.
    gl.DisableVertexAttribArray(0);
    gl.DisableVertexAttribArray(1);
}
BENCHMARK(BM_SpritesHandWritten)->Unit(benchmark::kMicrosecond);
} // namespace
