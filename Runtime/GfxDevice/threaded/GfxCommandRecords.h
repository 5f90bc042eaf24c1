#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"

// The fixed records of the commands the client writes and the worker reads.
struct GfxCmdClear
{
    uint32_t clearFlags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28, "clear record");

struct GfxCmdRect
{
    int32_t x, y, width, height;
};

struct GfxCmdNormalization
{
    int32_t normalization;
    int32_t oddNegativeScale;
};

struct GfxCmdFFLighting
{
    uint8_t on;
    uint8_t separateSpecular;
    uint8_t zero[2];
    int32_t colorMaterial;
};
static_assert(sizeof(GfxCmdFFLighting) == 8, "lighting record");

struct GfxCmdMaterial
{
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emissive[4];
    float shininess;
};
static_assert(sizeof(GfxCmdMaterial) == 68, "material record");

// Per shader stage: the program, its parameter layout and the byte count of
// the values buffer that follows the record (each unaligned, in stage order).
struct GfxCmdShaders
{
    uint64_t programs[6];
    uint64_t layouts[6];
    int32_t valueBytes[6];
};
static_assert(sizeof(GfxCmdShaders) == 120, "shaders record");

// The pass stage whose layout for the fog mode is prepared on the render
// thread.
struct GfxCmdPatchFog
{
    const void* stage;
    int32_t fogMode;
    int32_t padding;
};
static_assert(sizeof(GfxCmdPatchFog) == 16, "fog patch record");

// A program made on the render thread: the source text and the caller's
// status stay valid until the reply.
struct GfxCmdCreateGpuProgram
{
    const char* source;
    void* status;
    void* result;
};
static_assert(sizeof(GfxCmdCreateGpuProgram) == 24, "program creation record");

// The two answers land in the caller's slot (preset to 1 and 1).
// After the client's combiner record (an 8-byte address).
struct GfxCmdCreateTextureCombiners
{
    int32_t count;
    uint8_t hasVertexColor;
    uint8_t usesLighting;
    uint8_t padding[2];
};
static_assert(sizeof(GfxCmdCreateTextureCombiners) == 8, "combiner creation record");

struct GfxCmdSyncQueryPair
{
    int32_t* result;
};
static_assert(sizeof(GfxCmdSyncQueryPair) == 8, "query pair record");

// The region's bytes follow as a payload when it has any.
struct GfxCmdDataRegion
{
    int32_t size;
    int32_t hasData;
};
static_assert(sizeof(GfxCmdDataRegion) == 8, "data region record");

// The hook's data is read in place until the reply.
struct GfxCmdForwardedHook
{
    int32_t kind;
    int32_t padding;
    const void* data;
};
static_assert(sizeof(GfxCmdForwardedHook) == 16, "forwarded hook record");

struct GfxCmdImmediateTexCoord
{
    int32_t unit;
    float x, y, z;
};

struct GfxCmdScreenshot
{
    int32_t left, top, width, height;
    uint8_t* pixels;
    uint8_t* result;
};
static_assert(sizeof(GfxCmdScreenshot) == 32, "screenshot record");

struct GfxCmdReadbackImage
{
    void* image;
    int32_t left, top, width, height, destX, destY;
    uint8_t* result;
};
static_assert(sizeof(GfxCmdReadbackImage) == 40, "read-back record");

struct GfxCmdPresent
{
    uint8_t signalWhenPresented;
    uint8_t hasRegion;
    uint8_t zero[2];
    int32_t presentCount;
};
static_assert(sizeof(GfxCmdPresent) == 8, "present record");
// The caller-filled present region that follows a present record.
const size_t kGfxPresentRegionBytes = 40;

static_assert(sizeof(VertexBufferData) == 88, "vertex-buffer data record");
static_assert(sizeof(GfxVertexLight) == 64, "light record");
static_assert(sizeof(ChannelAssigns) == 40, "channel assignment record");

// A buffer's draw: its real-buffer slot, the channels and the draw's values.
struct GfxCmdVBODraw
{
    uint64_t slot;
    ChannelAssigns channels;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    int32_t topology;
    uint32_t firstVertex;
    uint32_t vertexCount;
    int32_t padding;
};
static_assert(sizeof(GfxCmdVBODraw) == 72, "buffer draw record");

// A draw with its own indices, which follow as a chunked array.
struct GfxCmdVBODrawCustom
{
    uint64_t slot;
    ChannelAssigns channels;
    int32_t indexCount;
    int32_t topology;
    int32_t vertexRangeBegin;
    int32_t vertexRangeEnd;
    int32_t vertexCount;
    int32_t padding;
};
static_assert(sizeof(GfxCmdVBODrawCustom) == 72, "custom-indexed draw record");

// A buffer's slot with two values: a stream and its byte count or mode, or
// the index-dynamic flag.
struct GfxCmdVBOStream
{
    uint64_t slot;
    int32_t first;
    int32_t second;
};
static_assert(sizeof(GfxCmdVBOStream) == 16, "buffer stream record");

// A texture upload: the texture, the data size n, then the upload's other
// values (unused slots 0); the n data bytes follow as a payload.
struct GfxCmdTextureUpload
{
    uint64_t texture;
    int32_t dimension; // 2D uploads only; the others start with the size
    int32_t dataSize;
    int32_t values[8];
};
static_assert(sizeof(GfxCmdTextureUpload) == 48, "2D upload record");
struct GfxCmdTextureUploadOther
{
    uint64_t texture;
    int32_t dataSize;
    int32_t values[7];
};
static_assert(sizeof(GfxCmdTextureUploadOther) == 40, "sub-data, cube and 3D upload record");

// Render surfaces: the creating arguments after the client record's
// address, the targets by client record (entries past the count null).
struct GfxCmdColorSurface
{
    uint64_t texture;
    int32_t width, height, samples, depthSlices, dimension, format;
    uint32_t flags;
    int32_t padding;
};
static_assert(sizeof(GfxCmdColorSurface) == 40, "colour surface record");
struct GfxCmdDepthSurface
{
    uint64_t texture;
    int32_t width, height, samples, dimension, depthFormat;
    uint32_t flags;
};
static_assert(sizeof(GfxCmdDepthSurface) == 32, "depth surface record");
struct GfxCmdRenderTargets
{
    uint64_t colors[4];
    uint64_t depth;
    int32_t count, mipLevel, cubeFace, padding;
};
static_assert(sizeof(GfxCmdRenderTargets) == 56, "render targets record");
struct GfxCmdSurfacePair
{
    uint64_t color, depth;
};
struct GfxCmdSurfaceHints
{
    uint64_t surface;
    int32_t hint, value;
};
struct GfxCmdGrab
{
    uint64_t color, depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(GfxCmdGrab) == 32, "grab record");

// Texture binding, sampling and names.
struct GfxCmdSetTexture
{
    int32_t shaderType, unit, samplerUnit, padding;
    uint64_t texture;
    int32_t dimension;
    float mipBias;
};
static_assert(sizeof(GfxCmdSetTexture) == 32, "texture binding record");
struct GfxCmdTextureParams
{
    uint64_t texture;
    int32_t dimension, filter, wrap, anisoLevel;
    uint8_t hasMipMaps;
    uint8_t padding[3];
    int32_t sRGB;
};
static_assert(sizeof(GfxCmdTextureParams) == 32, "texture sampling record");
struct GfxCmdTextureTransform
{
    int32_t unit, dimension, texGen, identity;
    float matrix[16];
};
static_assert(sizeof(GfxCmdTextureTransform) == 80, "texture matrix record");
struct GfxCmdTextureName
{
    uint64_t texture;
    uint32_t length; // with the terminating zero
    uint32_t padding;
};
static_assert(sizeof(GfxCmdTextureName) == 16, "texture name record");

// Batching: the geometry a batch reads travels as payloads after its record
// (the caller's memory need not outlive the call).
struct GfxCmdStaticBatchMesh
{
    uint32_t firstVertex, vertexCount, indexCount, padding; // indexCount indices follow
};
struct GfxCmdEndStaticBatching
{
    uint64_t slot;
    float matrix[16];
    int32_t transformType, padding;
};
struct GfxCmdBeginDynamicBatching
{
    uint32_t channelMask;
    int32_t primitiveType;
    uint32_t maxVertices, maxIndices;
};
// The vertex data's buffer pointer is not used: bufferBytes bytes follow,
// then indexCount indices.
struct GfxCmdDynamicBatchMesh
{
    VertexBufferData vertices;
    uint32_t firstVertex, vertexCount, indexCount, bufferBytes;
};
// stride 0: the tinted sprite form (20-byte source vertices and a colour).
struct GfxCmdDynamicBatchSprite
{
    float matrix[16];
    uint32_t vertexCount, stride, indexCount, packedColor;
};
