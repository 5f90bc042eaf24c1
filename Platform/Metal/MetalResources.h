#pragma once
// The rest of the recording Metal device: buffers in shared memory, the
// descriptor records and the classes they are found under by name, render
// and blit encoders whose calls the command buffer keeps, samplers,
// libraries and their functions, pipeline and depth-stencil states, errors
// and autorelease pools. Included by Metal.h; not meant on its own.
#include <cstdint>
#include <string>
#include <vector>

class MTLDevice;
class MTLTexture;
class MTLCommandBuffer;

// ---- Buffers --------------------------------------------------------------------
class MTLBuffer : public MetalObject
{
public:
    void* Contents() { return m_Bytes.data(); }
    const void* Contents() const { return m_Bytes.data(); }
    uint64_t Length() const { return m_Bytes.size(); }
    const std::string& Label() const { return m_Label; }
    void SetLabel(const std::string& label) { m_Label = label; }
    MTLDevice* Device() const { return m_Device; }
    // Counts the device's buffers from 1.
    int SerialNumber() const { return m_Serial; }

private:
    friend class MTLDevice;
    MTLBuffer(MTLDevice* device, uint64_t length);
    ~MTLBuffer() override;
    MTLDevice* m_Device;
    std::vector<uint8_t> m_Bytes;
    std::string m_Label;
    int m_Serial = 0;
};

// ---- Errors and autorelease pools -----------------------------------------------------
class MetalError : public MetalObject
{
public:
    MetalError(std::string description, std::string reason)
        : m_Description(std::move(description)), m_Reason(std::move(reason))
    {
    }
    const std::string& LocalizedDescription() const { return m_Description; }
    const std::string& LocalizedFailureReason() const { return m_Reason; }

private:
    std::string m_Description;
    std::string m_Reason;
};

// Objects autoreleased on a thread are released when the innermost pool of
// that thread drains; without one, when the thread ends.
class MetalAutoreleasePool
{
public:
    MetalAutoreleasePool();
    ~MetalAutoreleasePool();
    MetalAutoreleasePool(const MetalAutoreleasePool&) = delete;
    MetalAutoreleasePool& operator=(const MetalAutoreleasePool&) = delete;

private:
    std::vector<MetalObject*> m_Objects;
    MetalAutoreleasePool* m_Outer;
    friend MetalObject* MetalAutorelease(MetalObject* object);
};
// Gives up the caller's reference later; returns the object (null accepted).
MetalObject* MetalAutorelease(MetalObject* object);
template <typename T>
T* MetalAutoreleased(T* object)
{
    MetalAutorelease(object);
    return object;
}

// ---- Classes found by name --------------------------------------------------------
// A class of the framework bundle. The descriptor classes are the ones
// looked up: MTLRenderPassDescriptor and the other thirteen.
struct MetalClass
{
    const char* name;
};
// Null for a name the bundle does not have (or one a test hid).
const MetalClass* MetalClassNamed(const char* name);
// A test's way to take a class out of the bundle (false puts it back).
void MetalHideClass(const char* name, bool hidden);

// ---- Enumerations -------------------------------------------------------------------
enum MTLLoadAction : uint32_t
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};
enum MTLStoreAction : uint32_t
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
};
enum MTLPrimitiveType : uint32_t
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};
enum MTLIndexType : uint32_t
{
    MTLIndexTypeUInt16 = 0,
    MTLIndexTypeUInt32 = 1,
};
enum MTLVertexFormat : uint32_t
{
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    MTLVertexFormatUChar4 = 3,
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
};
enum MTLVertexStepFunction : uint32_t
{
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
};

// ---- Descriptors ----------------------------------------------------------------------
struct MTLClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 1;
};

struct MTLRenderPassAttachmentDescriptor
{
    MTLTexture* texture = nullptr;
    uint32_t level = 0;
    uint32_t slice = 0;
    uint32_t loadAction = MTLLoadActionDontCare;
    uint32_t storeAction = MTLStoreActionDontCare;
    MTLTexture* resolveTexture = nullptr;
};
struct MTLRenderPassColorAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    MTLClearColor clearColor;
};
struct MTLRenderPassDepthAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    double clearDepth = 1.0;
};
struct MTLRenderPassStencilAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    uint32_t clearStencil = 0;
};
// Attachments without a texture are absent. The textures are not held: a
// command buffer holds what its encoders were given.
struct MTLRenderPassDescriptor
{
    enum { kMaxColorAttachments = 4 };
    MTLRenderPassColorAttachmentDescriptor colorAttachments[kMaxColorAttachments];
    MTLRenderPassDepthAttachmentDescriptor depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor stencilAttachment;
};

struct MTLVertexAttributeDescriptor
{
    uint32_t format = MTLVertexFormatInvalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};
struct MTLVertexBufferLayoutDescriptor
{
    uint32_t stride = 0;
    uint32_t stepFunction = MTLVertexStepFunctionPerVertex;
    uint32_t stepRate = 1;
};
// Attributes with format Invalid and layouts with stride 0 are unset.
class MTLVertexDescriptor : public MetalObject
{
public:
    enum { kMaxAttributes = 31, kMaxLayouts = 31 };
    MTLVertexAttributeDescriptor attributes[kMaxAttributes];
    MTLVertexBufferLayoutDescriptor layouts[kMaxLayouts];
    int AttributeCount() const;
};

struct MTLStencilDescriptor
{
    uint32_t stencilCompareFunction = 7; // always
    uint32_t stencilFailureOperation = 0;
    uint32_t depthFailureOperation = 0;
    uint32_t depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF;
    uint32_t writeMask = 0xFF;
};
// A face's stencil is absent (no stencil test) unless its flag is set.
struct MTLDepthStencilDescriptor
{
    uint32_t depthCompareFunction = 7;
    bool depthWriteEnabled = false;
    bool hasFrontFaceStencil = false;
    bool hasBackFaceStencil = false;
    MTLStencilDescriptor frontFaceStencil;
    MTLStencilDescriptor backFaceStencil;
    std::string label;
};

struct MTLSamplerDescriptor
{
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t sAddressMode = 0, tAddressMode = 0, rAddressMode = 0;
    uint32_t maxAnisotropy = 1;
    float lodMinClamp = 0.0F, lodMaxClamp = 3.402823466e+38F;
    std::string label;
};

class MTLFunction;
struct MTLRenderPipelineColorAttachmentDescriptor
{
    uint32_t pixelFormat = 0;
    bool blendingEnabled = false;
    uint32_t sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0;
    uint32_t sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0;
    uint32_t rgbBlendOperation = 0, alphaBlendOperation = 0;
    uint32_t writeMask = 15;
};
struct MTLRenderPipelineDescriptor
{
    MTLFunction* vertexFunction = nullptr;
    MTLFunction* fragmentFunction = nullptr;
    MTLVertexDescriptor* vertexDescriptor = nullptr;
    MTLRenderPipelineColorAttachmentDescriptor colorAttachments[4];
    uint32_t depthAttachmentPixelFormat = 0;
    uint32_t stencilAttachmentPixelFormat = 0;
    uint32_t sampleCount = 1;
};

// ---- States, libraries and functions -------------------------------------------------------
class MTLSamplerState : public MetalObject
{
public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& descriptor) : m_Descriptor(descriptor) {}
    const MTLSamplerDescriptor& Descriptor() const { return m_Descriptor; }

private:
    MTLSamplerDescriptor m_Descriptor;
};

class MTLDepthStencilState : public MetalObject
{
public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& descriptor) : m_Descriptor(descriptor) {}
    const MTLDepthStencilDescriptor& Descriptor() const { return m_Descriptor; }

private:
    MTLDepthStencilDescriptor m_Descriptor;
};

class MTLLibrary;
class MTLFunction : public MetalObject
{
public:
    const std::string& Name() const { return m_Name; }
    MTLLibrary* Library() const { return m_Library; }

private:
    friend class MTLLibrary;
    MTLFunction(MTLLibrary* library, std::string name);
    ~MTLFunction() override;
    MTLLibrary* m_Library;
    std::string m_Name;
};

// A library "compiled" from shading-language text: the recording device
// only checks that the text names its functions. Text holding "#error"
// fails to compile, with the line as the reason; text holding "#warning"
// compiles and still hands back an error naming the line.
class MTLLibrary : public MetalObject
{
public:
    const std::string& Source() const { return m_Source; }
    // A new function (the caller holds it) when the text defines one of that
    // name (the name followed by "("); else null.
    MTLFunction* NewFunctionWithName(const std::string& name);

private:
    friend MTLLibrary* MetalNewLibraryWithSource(MTLDevice* device, const std::string& source, MetalError** error);
    explicit MTLLibrary(std::string source) : m_Source(std::move(source)) {}
    std::string m_Source;
};

class MTLRenderPipelineState : public MetalObject
{
public:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor);
    ~MTLRenderPipelineState() override;
    const MTLRenderPipelineDescriptor& Descriptor() const { return m_Descriptor; }

private:
    MTLRenderPipelineDescriptor m_Descriptor;
};

// Made by the device (declared here, defined with the device).
MTLSamplerState* MetalNewSamplerState(MTLDevice* device, const MTLSamplerDescriptor& descriptor);
MTLDepthStencilState* MetalNewDepthStencilState(MTLDevice* device, const MTLDepthStencilDescriptor& descriptor);
// On failure null, and *error (when given) a new error the caller holds.
MTLLibrary* MetalNewLibraryWithSource(MTLDevice* device, const std::string& source, MetalError** error);
// Fails without a vertex function.
MTLRenderPipelineState* MetalNewRenderPipelineState(MTLDevice* device, const MTLRenderPipelineDescriptor& descriptor,
                                                    MetalError** error);

// ---- Encoders and what they record --------------------------------------------------
struct MTLViewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct MTLScissorRect
{
    uint64_t x = 0, y = 0, width = 0, height = 0;
};

enum class MetalCallKind : uint8_t
{
    SetViewport,
    SetScissorRect,
    SetVertexBuffer,
    SetFragmentBuffer,
    SetRenderPipelineState,
    SetDepthStencilState,
    SetStencilReferenceValue,
    SetCullMode,
    SetFrontFacingWinding,
    SetTriangleFillMode,
    SetDepthBias,
    SetVertexTexture,
    SetFragmentTexture,
    SetFragmentSamplerState,
    SetVertexSamplerState,
    CopyFromTexture,
    DrawPrimitives,
    DrawIndexedPrimitives,
    GenerateMipmaps,
    EndEncoding,
};

// One call: the object it names (held by the command buffer), and its
// numbers: offset or start, index or count, primitive and index types.
struct MetalRecordedCall
{
    MetalCallKind kind = MetalCallKind::EndEncoding;
    MetalObject* object = nullptr;
    uint64_t offset = 0;
    uint64_t count = 0;
    uint32_t index = 0;
    uint32_t primitiveType = 0;
    uint32_t indexType = 0;
    MTLViewport viewport;
    MTLScissorRect scissor;
    // A texture copy: the source (held) and its region; offset and count
    // are the destination's x and y.
    MetalObject* source = nullptr;
    MTLRegion region;
};

struct MetalRecordedPass
{
    bool blit = false;
    MTLRenderPassDescriptor descriptor;
    std::vector<MetalRecordedCall> calls;
    bool ended = false;
    // The calls of a kind, in order.
    std::vector<const MetalRecordedCall*> CallsOf(MetalCallKind kind) const;
};

// A range of a buffer one draw reads.
struct MetalDrawRead
{
    MTLBuffer* buffer = nullptr;
    uint64_t offset = 0;
    uint64_t length = 0;
};

class MTLRenderCommandEncoder : public MetalObject
{
public:
    enum { kMaxBufferBindings = 31 };
    void SetViewport(const MTLViewport& viewport);
    void SetScissorRect(const MTLScissorRect& rect);
    void SetVertexBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index);
    void SetFragmentBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index);
    void SetRenderPipelineState(MTLRenderPipelineState* state);
    void SetDepthStencilState(MTLDepthStencilState* state);
    void SetStencilReferenceValue(uint32_t value);
    void SetCullMode(uint32_t mode);
    void SetFrontFacingWinding(uint32_t winding);
    void SetTriangleFillMode(uint32_t mode);
    void SetDepthBias(float bias, float slopeScale, float clamp);
    void SetVertexTexture(MTLTexture* texture, uint32_t index);
    void SetFragmentTexture(MTLTexture* texture, uint32_t index);
    void SetFragmentSamplerState(MTLSamplerState* sampler, uint32_t index);
    void SetVertexSamplerState(MTLSamplerState* sampler, uint32_t index);
    void DrawPrimitives(uint32_t primitiveType, uint64_t vertexStart, uint64_t vertexCount);
    void DrawIndexedPrimitives(uint32_t primitiveType, uint64_t indexCount, uint32_t indexType, MTLBuffer* indexBuffer,
                               uint64_t indexBufferOffset);
    void EndEncoding();
    MetalRecordedPass& Record() { return *m_Pass; }

private:
    friend class MTLCommandBuffer;
    MTLRenderCommandEncoder(MTLCommandBuffer* buffer, MetalRecordedPass* pass);
    ~MTLRenderCommandEncoder() override;
    MetalRecordedCall& Add(MetalCallKind kind, MetalObject* object);
    void NoteDrawReads(MTLBuffer* indexBuffer, uint64_t offset, uint64_t length);

    MTLCommandBuffer* m_Buffer;
    MetalRecordedPass* m_Pass;
    bool m_Ended = false;
    MetalDrawRead m_Vertex[kMaxBufferBindings];
    MetalDrawRead m_Fragment[kMaxBufferBindings];
};

class MTLBlitCommandEncoder : public MetalObject
{
public:
    void GenerateMipmapsForTexture(MTLTexture* texture);
    // Copies the texels at once (level 0 to level 0 of the given slices);
    // the call is recorded with both textures.
    void CopyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, uint32_t x, uint32_t y,
                         uint32_t width, uint32_t height, MTLTexture* destination, uint32_t destinationSlice,
                         uint32_t destinationLevel, uint32_t destinationX, uint32_t destinationY);
    void EndEncoding();

private:
    friend class MTLCommandBuffer;
    MTLBlitCommandEncoder(MTLCommandBuffer* buffer, MetalRecordedPass* pass);
    ~MTLBlitCommandEncoder() override;
    MTLCommandBuffer* m_Buffer;
    MetalRecordedPass* m_Pass;
    bool m_Ended = false;
};

// ---- Ring reuse ----------------------------------------------------------------------
// Every committed buffer hashes the ranges its draws read (from each bound
// buffer's offset to its end, and the indices drawn) and hashes them again
// when it completes: a difference means the CPU rewrote memory the GPU was
// still reading. Buffers labelled "FogConstantBuffer" are not checked (that
// ring is not tied to completed frames).
struct MetalRingReuseFault
{
    int bufferSerial = 0;
    std::string label;
    uint64_t offset = 0;
    uint64_t length = 0;
};
std::vector<MetalRingReuseFault> MetalRingReuseFaults();
void MetalClearRingReuseFaults();
