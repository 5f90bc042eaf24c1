#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"

// Values shared by every graphics device, stored as 32-bit integers in
// state descriptors, passes and commands.

enum GfxDeviceRenderer
{
    kGfxRendererNull = 4,      // no graphics API; accepts every program text
    kGfxRendererGLES20 = 8,
    kGfxRendererGLES20Alt = 10, // accepts what 8 accepts; never created
    kGfxRendererGLES30 = 11,
    kGfxRendererMetal = 16,
};

enum CompareFunction
{
    kFuncDisabled = 0, kFuncNever, kFuncLess, kFuncEqual, kFuncLEqual, kFuncGreater, kFuncNotEqual, kFuncGEqual, kFuncAlways,
};

enum BlendMode
{
    kBlendZero = 0, kBlendOne, kBlendDstColor, kBlendSrcColor, kBlendOneMinusDstColor, kBlendSrcAlpha,
    kBlendOneMinusSrcColor, kBlendDstAlpha, kBlendOneMinusDstAlpha, kBlendSrcAlphaSaturate, kBlendOneMinusSrcAlpha,
};

enum BlendOp { kBlendOpAdd = 0, kBlendOpSub, kBlendOpRevSub, kBlendOpMin, kBlendOpMax };

enum StencilOp
{
    kStencilOpKeep = 0, kStencilOpZero, kStencilOpReplace, kStencilOpIncrSat, kStencilOpDecrSat, kStencilOpInvert,
    kStencilOpIncrWrap, kStencilOpDecrWrap,
};

enum CullMode { kCullOff = 0, kCullFront, kCullBack };

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0, kPrimitiveTriangleStrip, kPrimitiveQuads, kPrimitiveLines, kPrimitiveLineStrip, kPrimitivePoints,
};

enum ShaderType { kShaderNone = 0, kShaderVertex = 1, kShaderFragment = 2, kShaderTypeCount = 6 };

enum ImmediateShapeKind { kImmediateShapeCube = 0, kImmediateShapeSphere = 1 };

enum TextureDimension { kTexDimNone = 0, kTexDim1D, kTexDim2D, kTexDim3D, kTexDimCube, kTexDimAny };

// Process-wide texture identity; 0 means none.
struct TextureID
{
    uint32_t m_ID = 0;
    TextureID() = default;
    explicit TextureID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    friend bool operator==(TextureID a, TextureID b) { return a.m_ID == b.m_ID; }
    friend bool operator!=(TextureID a, TextureID b) { return a.m_ID != b.m_ID; }
};

struct RenderSurfaceBase;
typedef RenderSurfaceBase* RenderSurfaceHandle;

struct GfxBlendState
{
    int32_t srcBlend = kBlendOne, dstBlend = kBlendZero, srcBlendAlpha = kBlendOne, dstBlendAlpha = kBlendZero;
    int32_t blendOp = kBlendOpAdd, blendOpAlpha = kBlendOpAdd;
    uint32_t renderTargetWriteMask = 15;
    int32_t alphaTest = kFuncDisabled;
    uint8_t alphaToMask = 0;
    bool operator==(const GfxBlendState&) const = default;
};

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    int32_t depthFunc = kFuncLess;
    bool operator==(const GfxDepthState&) const = default;
};

struct GfxStencilState
{
    uint8_t stencilEnable = 0, readMask = 255, writeMask = 255;
    int32_t stencilFuncFront = kFuncAlways, stencilPassOpFront = kStencilOpKeep, stencilFailOpFront = kStencilOpKeep,
            stencilZFailOpFront = kStencilOpKeep;
    int32_t stencilFuncBack = kFuncAlways, stencilPassOpBack = kStencilOpKeep, stencilFailOpBack = kStencilOpKeep,
            stencilZFailOpBack = kStencilOpKeep;
    bool operator==(const GfxStencilState&) const = default;
};

struct GfxRasterState
{
    int32_t cullMode = kCullBack;
    float depthBias = 0.0F;
    float slopeScaledDepthBias = 0.0F;
    bool operator==(const GfxRasterState&) const = default;
};

// Device state objects start with a copy of their descriptor.
struct DeviceBlendState { GfxBlendState sourceState; };
struct DeviceDepthState { GfxDepthState sourceState; };
struct DeviceStencilState { GfxStencilState sourceState; };
class RasterStatePool;
// A raster state of a RasterStatePool also carries its holds: the pool
// (null once the pool is gone and the last holder frees the object), the
// counted holders, and whether it is kept for the device's life anyway.
// Objects of no pool (counted false) ignore holds.
struct DeviceRasterState
{
    GfxRasterState sourceState;
    RasterStatePool* pool = nullptr;
    uint32_t holds = 0;
    bool counted = false;
    bool pinned = false;
};

// Fog mode 0 off, 1 linear, 2 exponential, 3 exponential squared; -1 after
// a state reset (read as 0) so that the next SetFog always differs.
struct GfxFogParams
{
    int32_t mode = 0;
    ColorRGBA color;
    float start = 0.0F, end = 0.0F, density = 0.0F;
};

// Fixed-function light as the lighting code hands it over; type 1 is
// directional.
struct GfxVertexLight
{
    Vector4f position;
    Vector4f spotDirection;
    ColorRGBA color;
    float range = 0.0F;
    float quadAtten = 0.0F;
    float spotAngle = 0.0F;
    int32_t type = 0;
};

struct GfxIntRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Sixteen matrices and a depth; a new stack holds the identity at depth 1.
struct MatrixStack
{
    Matrix4x4f matrices[16];
    int32_t depth = 1;
};

// A compute program or constant buffer of a device: its own object, or the
// device client's record around one; 0 for none.
typedef intptr_t ComputeProgramHandle;
typedef intptr_t ComputeBufferHandle;
const int kMaxComputeBuffers = 16;
