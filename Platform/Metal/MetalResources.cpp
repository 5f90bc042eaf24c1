/*
 * Stands in for a Metal device by keeping buffers and states in ordinary memory and recording
 * encoder calls instead of running them on a GPU. A command buffer hands out one encoder at a
 * time, and each encoder appends its calls to a pass that the command buffer owns. Draws also log
 * the buffer ranges they read; MergeDrawReads must run before HashDrawReads, and
 * ReportRewrittenReads later compares fresh hashes with those kept from commit. Objects named by
 * recorded calls are retained when recorded and released in ReleaseRecording, so the two sides
 * have to stay matched. Autorelease pools are kept per thread, while the class table's hidden
 * flags and the fault list are shared behind mutexes.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include "Platform/Metal/Metal.h"

// ---- Buffers --------------------------------------------------------------------
MTLBuffer::MTLBuffer(MTLDevice* device, uint64_t length) : m_Device(device), m_Bytes(length, 0)
{
    // The buffer keeps its device alive, because the destructor still updates the device's
    // counters.
    m_Device->Retain();
    m_Device->m_LiveBuffers.fetch_add(1);
    // fetch_add returns the old value, so the first buffer gets serial 1. m_BuffersMade is not
    // lowered when a buffer dies, unlike m_LiveBuffers, so serials are not handed out again.
    m_Serial = m_Device->m_BuffersMade.fetch_add(1) + 1;
}

MTLBuffer::~MTLBuffer()
{
    // The counter has to be lowered before Release, which may drop the last reference to the
    // device.
    m_Device->m_LiveBuffers.fetch_sub(1);
    m_Device->Release();
}

// Returns null for a zero length, a length above the device's limit or any option bit. A length
// equal to the limit is accepted, and the new memory is zero-filled.
MTLBuffer* MTLDevice::NewBufferWithLength(uint64_t length, uint32_t options)
{
    if (length == 0 || length > MaxBufferLength() || options != 0)
        return nullptr;
    return new MTLBuffer(this, length);
}

MTLBuffer* MTLDevice::NewBufferWithBytes(const void* bytes, uint64_t length, uint32_t options)
{
    MTLBuffer* buffer = NewBufferWithLength(length, options);
    // With null bytes the buffer is still returned, holding zeros. The copy cannot overrun, since
    // the buffer was made with exactly this length.
    if (buffer != nullptr && bytes != nullptr)
        std::memcpy(buffer->Contents(), bytes, length);
    return buffer;
}

// ---- Autorelease pools ------------------------------------------------------------
namespace
{
// Top of this thread's stack of pools, linked through m_Outer; null while no pool is open.
thread_local MetalAutoreleasePool* t_InnermostPool = nullptr;

// What a thread autoreleases outside every pool goes when the thread ends.
struct ThreadLeftovers
{
    std::vector<MetalObject*> objects;
    ~ThreadLeftovers()
    {
        for (MetalObject* object : objects)
            object->Release();
    }
};
thread_local ThreadLeftovers t_Leftovers;
} // namespace

// Opening a pool pushes it on the thread's stack. Pools must therefore be destroyed on the thread
// that made them and in reverse order, as nested local variables are.
MetalAutoreleasePool::MetalAutoreleasePool() : m_Outer(t_InnermostPool)
{
    t_InnermostPool = this;
}

MetalAutoreleasePool::~MetalAutoreleasePool()
{
    // Unlinking comes first: if a Release below autoreleased into this pool, the push_back could
    // reallocate m_Objects in the middle of the loop.
    t_InnermostPool = m_Outer;
    // Releasing may autorelease more: those go to the outer pool.
    for (MetalObject* object : m_Objects)
        object->Release();
}

// Takes no reference of its own; it only schedules one Release, which uses up the caller's.
// Passing the same object twice schedules two releases, so the caller must own two references.
MetalObject* MetalAutorelease(MetalObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (t_InnermostPool != nullptr)
        t_InnermostPool->m_Objects.push_back(object);
    else
        t_Leftovers.objects.push_back(object);
    return object;
}

// ---- Classes --------------------------------------------------------------------------
namespace
{
// Lookups return pointers into this constant table, so they stay valid for the whole run and one
// name always gives the same pointer.
const MetalClass kBundleClasses[] = {
    {"MTLDepthStencilDescriptor"},
    {"MTLStencilDescriptor"},
    {"MTLRenderPipelineDescriptor"},
    {"MTLRenderPipelineColorAttachmentDescriptor"},
    {"MTLRenderPassDescriptor"},
    {"MTLRenderPassAttachmentDescriptor"},
    {"MTLRenderPassColorAttachmentDescriptor"},
    {"MTLRenderPassDepthAttachmentDescriptor"},
    {"MTLRenderPassStencilAttachmentDescriptor"},
    {"MTLSamplerDescriptor"},
    {"MTLVertexDescriptor"},
    {"MTLVertexAttributeDescriptor"},
    {"MTLVertexBufferLayoutDescriptor"},
    {"MTLTextureDescriptor"},
};
constexpr size_t kBundleClassCount = sizeof(kBundleClasses) / sizeof(kBundleClasses[0]);
std::mutex s_ClassLock;
// Runs parallel to kBundleClasses by index and is guarded by s_ClassLock.
bool s_Hidden[kBundleClassCount] = {};
} // namespace

const MetalClass* MetalClassNamed(const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_ClassLock);
    for (size_t i = 0; i < kBundleClassCount; ++i)
        if (std::strcmp(kBundleClasses[i].name, name) == 0)
            return s_Hidden[i] ? nullptr : &kBundleClasses[i];
    return nullptr;
}

// Affects later lookups only; a MetalClass pointer obtained earlier remains usable. A name that is
// not in the table changes nothing.
void MetalHideClass(const char* name, bool hidden)
{
    std::lock_guard<std::mutex> lock(s_ClassLock);
    for (size_t i = 0; i < kBundleClassCount; ++i)
        if (std::strcmp(kBundleClasses[i].name, name) == 0)
            s_Hidden[i] = hidden;
}

// Counts the set attributes wherever they sit, so gaps are allowed: with only attributes 0 and 5
// set the result is 2, not 6. Don't use it as a loop bound over attributes.
int MTLVertexDescriptor::AttributeCount() const
{
    int count = 0;
    for (const MTLVertexAttributeDescriptor& attribute : attributes)
        count += attribute.format != MTLVertexFormatInvalid ? 1 : 0;
    return count;
}

// ---- States, libraries, functions ------------------------------------------------------
MTLFunction::MTLFunction(MTLLibrary* library, std::string name) : m_Library(library), m_Name(std::move(name))
{
    // m_Library is a plain pointer handed out by Library(), so the function holds a reference to
    // keep it valid for its own lifetime.
    m_Library->Retain();
}

MTLFunction::~MTLFunction()
{
    m_Library->Release();
}

// Searches the source text on each call and makes a new object for each match. For the name
// "main", "xmain(" fails the word-start test and "main2(" fails because '2' follows the name,
// while "main (" matches. Only spaces and tabs may stand before the parenthesis, not a line break.
MTLFunction* MTLLibrary::NewFunctionWithName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // The name as a whole word, then blanks and the parameter list.
    for (size_t at = m_Source.find(name); at != std::string::npos; at = m_Source.find(name, at + 1))
    {
        // isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes; hence the cast.
        const bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(m_Source[at - 1])) ||
                                            m_Source[at - 1] == '_');
        size_t next = at + name.size();
        while (next < m_Source.size() && (m_Source[next] == ' ' || m_Source[next] == '\t'))
            ++next;
        if (wordStart && next < m_Source.size() && m_Source[next] == '(')
            return new MTLFunction(this, name);
    }
    return nullptr;
}

// Copying the descriptor copies only its pointers, so the three objects are retained here and
// released in the destructor. The vertex descriptor is shared, not cloned: changes made to it
// afterwards are visible through this state. A new object pointer in the descriptor needs a line
// in both places.
MTLRenderPipelineState::MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor) : m_Descriptor(descriptor)
{
    MetalRetain(m_Descriptor.vertexFunction);
    MetalRetain(m_Descriptor.fragmentFunction);
    MetalRetain(m_Descriptor.vertexDescriptor);
}

MTLRenderPipelineState::~MTLRenderPipelineState()
{
    MetalRelease(m_Descriptor.vertexFunction);
    MetalRelease(m_Descriptor.fragmentFunction);
    MetalRelease(m_Descriptor.vertexDescriptor);
}

// The device is only tested for null; the state keeps its own copy of the descriptor and no link
// to the device.
MTLSamplerState* MetalNewSamplerState(MTLDevice* device, const MTLSamplerDescriptor& descriptor)
{
    return device != nullptr ? new MTLSamplerState(descriptor) : nullptr;
}

MTLDepthStencilState* MetalNewDepthStencilState(MTLDevice* device, const MTLDepthStencilDescriptor& descriptor)
{
    return device != nullptr ? new MTLDepthStencilState(descriptor) : nullptr;
}

namespace
{
bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The one check of meaning the recording compiler makes: a member read as
// "mtl_u.<name>" must be declared somewhere as "<type> <name>;" (tab or
// space before the name). Empty when every one is.
std::string UndeclaredUniformMember(const std::string& source)
{
    const std::string prefix = "mtl_u.";
    for (size_t at = source.find(prefix); at != std::string::npos; at = source.find(prefix, at + 1))
    {
        // Skips a match inside a longer identifier, such as "xmtl_u.tint".
        if (at > 0 && IsIdentifierChar(source[at - 1]))
            continue;
        size_t end = at + prefix.size();
        while (end < source.size() && IsIdentifierChar(source[end]))
            ++end;
        // The name stops at the first non-identifier character: "mtl_u.tint.x" yields "tint",
        // which then needs "\ttint;" or " tint;" somewhere in the source. The semicolon must
        // follow the name directly.
        const std::string name = source.substr(at + prefix.size(), end - at - prefix.size());
        if (name.empty())
            continue;
        if (source.find("\t" + name + ";") == std::string::npos && source.find(" " + name + ";") == std::string::npos)
            return "error: no member named '" + name + "' in the uniform block";
    }
    return std::string();
}
} // namespace

// Checks run in order: null device, empty source, "#error", then undeclared uniform members; the
// first that fails supplies the reason. Callers must judge success by the returned pointer, not by
// *error, because a source with "#warning" returns a library and sets *error as well.
MTLLibrary* MetalNewLibraryWithSource(MTLDevice* device, const std::string& source, MetalError** error)
{
    if (error != nullptr)
        *error = nullptr;
    std::string reason;
    // Counts attempts, so sources that fail to compile are included.
    if (device != nullptr)
        device->m_LibraryCompiles.fetch_add(1);
    if (device == nullptr)
        reason = "no device";
    else if (source.empty())
        reason = "empty source";
    else if (size_t at = source.find("#error"); at != std::string::npos)
    {
        // The reason runs from the directive to the end of its line, or to the end of the text if
        // no newline follows: "#error bad\nfoo" gives "#error bad".
        size_t end = source.find('\n', at);
        reason = source.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    if (reason.empty())
        reason = UndeclaredUniformMember(source);
    if (reason.empty())
    {
        // The warning object is made only when the caller passed somewhere to put it; otherwise
        // nobody could release it.
        if (size_t at = source.find("#warning"); at != std::string::npos && error != nullptr)
        {
            size_t end = source.find('\n', at);
            *error = new MetalError("Compilation succeeded with warnings",
                                    source.substr(at, end == std::string::npos ? std::string::npos : end - at));
        }
        return new MTLLibrary(source);
    }
    if (error != nullptr)
        *error = new MetalError("Compilation failed", reason);
    return nullptr;
}

MTLRenderPipelineState* MetalNewRenderPipelineState(MTLDevice* device, const MTLRenderPipelineDescriptor& descriptor,
                                                    MetalError** error)
{
    // Cleared up front so that a caller reusing one variable does not see an error from an earlier
    // call. A missing fragment function is accepted.
    if (error != nullptr)
        *error = nullptr;
    if (device != nullptr && descriptor.vertexFunction != nullptr)
        return new MTLRenderPipelineState(descriptor);
    if (error != nullptr)
        *error = new MetalError("Pipeline creation failed", device == nullptr ? "no device" : "no vertex function");
    return nullptr;
}

// ---- Encoders -----------------------------------------------------------------------
std::vector<const MetalRecordedCall*> MetalRecordedPass::CallsOf(MetalCallKind kind) const
{
    std::vector<const MetalRecordedCall*> found;
    for (const MetalRecordedCall& call : calls)
        if (call.kind == kind)
            found.push_back(&call);
    return found;
}

// Returns null once the buffer is committed or while another encoder, render or blit, is open;
// callers must test for it. The command buffer owns the pass and the encoder only borrows it.
// Passes are allocated one by one, so growth of m_Passes does not move a pass an encoder is
// writing to.
MTLRenderCommandEncoder* MTLCommandBuffer::RenderCommandEncoder(const MTLRenderPassDescriptor& descriptor)
{
    if (m_Committed || m_EncoderOpen)
        return nullptr;
    MetalRecordedPass* pass = new MetalRecordedPass();
    pass->descriptor = descriptor;
    // The attachments' textures live as long as the buffer.
    for (const MTLRenderPassColorAttachmentDescriptor& color : descriptor.colorAttachments)
    {
        // ReleaseRecording releases exactly the texture fields retained here; a change to one list
        // needs the same change in the other.
        MetalRetain(color.texture);
        MetalRetain(color.resolveTexture);
    }
    MetalRetain(descriptor.depthAttachment.texture);
    MetalRetain(descriptor.stencilAttachment.texture);
    m_Passes.push_back(pass);
    m_EncoderOpen = true;
    return new MTLRenderCommandEncoder(this, pass);
}

MTLBlitCommandEncoder* MTLCommandBuffer::BlitCommandEncoder()
{
    if (m_Committed || m_EncoderOpen)
        return nullptr;
    MetalRecordedPass* pass = new MetalRecordedPass();
    pass->blit = true;
    m_Passes.push_back(pass);
    m_EncoderOpen = true;
    return new MTLBlitCommandEncoder(this, pass);
}

MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer* buffer, MetalRecordedPass* pass)
    : m_Buffer(buffer), m_Pass(pass)
{
    m_Buffer->Retain();
}

MTLRenderCommandEncoder::~MTLRenderCommandEncoder()
{
    // Dropping an encoder without EndEncoding still frees the slot, though the pass keeps ended as
    // false. After a proper end the flag must be left alone, since it may already belong to a
    // newer encoder. The write comes before Release, which may destroy the buffer.
    if (!m_Ended)
        m_Buffer->m_EncoderOpen = false;
    m_Buffer->Release();
}

// Appends a call and returns it so the setter can fill in the fields its kind uses. The reference
// is valid only until the next Add, which may reallocate the vector. Add does not look at m_Ended;
// its callers do.
MetalRecordedCall& MTLRenderCommandEncoder::Add(MetalCallKind kind, MetalObject* object)
{
    MetalRetain(object);
    m_Pass->calls.emplace_back();
    MetalRecordedCall& call = m_Pass->calls.back();
    call.kind = kind;
    call.object = object;
    return call;
}

void MTLRenderCommandEncoder::SetViewport(const MTLViewport& viewport)
{
    if (!m_Ended)
        Add(MetalCallKind::SetViewport, nullptr).viewport = viewport;
}

void MTLRenderCommandEncoder::SetScissorRect(const MTLScissorRect& rect)
{
    if (!m_Ended)
        Add(MetalCallKind::SetScissorRect, nullptr).scissor = rect;
}

// An index of 31 or more is dropped without being recorded. A null buffer is recorded and empties
// the slot for later draws.
void MTLRenderCommandEncoder::SetVertexBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index)
{
    if (m_Ended || index >= kMaxBufferBindings)
        return;
    MetalRecordedCall& call = Add(MetalCallKind::SetVertexBuffer, buffer);
    call.offset = offset;
    call.index = index;
    // The slot holds a bare pointer. It stays valid because the recorded call retained the buffer,
    // even after another buffer takes the slot, until ReleaseRecording.
    m_Vertex[index] = {buffer, offset, 0};
}

void MTLRenderCommandEncoder::SetFragmentBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index)
{
    if (m_Ended || index >= kMaxBufferBindings)
        return;
    MetalRecordedCall& call = Add(MetalCallKind::SetFragmentBuffer, buffer);
    call.offset = offset;
    call.index = index;
    m_Fragment[index] = {buffer, offset, 0};
}

void MTLRenderCommandEncoder::SetRenderPipelineState(MTLRenderPipelineState* state)
{
    if (!m_Ended)
        Add(MetalCallKind::SetRenderPipelineState, state);
}

void MTLRenderCommandEncoder::SetDepthStencilState(MTLDepthStencilState* state)
{
    if (!m_Ended)
        Add(MetalCallKind::SetDepthStencilState, state);
}

// The value is found in the call's count, whereas the cull, winding and fill modes below are
// stored in index.
void MTLRenderCommandEncoder::SetStencilReferenceValue(uint32_t value)
{
    if (!m_Ended)
        Add(MetalCallKind::SetStencilReferenceValue, nullptr).count = value;
}

void MTLRenderCommandEncoder::SetCullMode(uint32_t mode)
{
    if (!m_Ended)
        Add(MetalCallKind::SetCullMode, nullptr).index = mode;
}

void MTLRenderCommandEncoder::SetFrontFacingWinding(uint32_t winding)
{
    if (!m_Ended)
        Add(MetalCallKind::SetFrontFacingWinding, nullptr).index = winding;
}

void MTLRenderCommandEncoder::SetTriangleFillMode(uint32_t mode)
{
    if (!m_Ended)
        Add(MetalCallKind::SetTriangleFillMode, nullptr).index = mode;
}

void MTLRenderCommandEncoder::SetDepthBias(float bias, float slopeScale, float clamp)
{
    if (m_Ended)
        return;
    MetalRecordedCall& call = Add(MetalCallKind::SetDepthBias, nullptr);
    // The call has no depth-bias fields, so readers of the record find bias, slope scale and clamp
    // in the viewport's originX, originY and width.
    call.viewport.originX = bias;
    call.viewport.originY = slopeScale;
    call.viewport.width = clamp;
}

void MTLRenderCommandEncoder::SetVertexTexture(MTLTexture* texture, uint32_t index)
{
    if (!m_Ended)
        Add(MetalCallKind::SetVertexTexture, texture).index = index;
}

void MTLRenderCommandEncoder::SetFragmentTexture(MTLTexture* texture, uint32_t index)
{
    if (!m_Ended)
        Add(MetalCallKind::SetFragmentTexture, texture).index = index;
}

void MTLRenderCommandEncoder::SetFragmentSamplerState(MTLSamplerState* sampler, uint32_t index)
{
    if (!m_Ended)
        Add(MetalCallKind::SetFragmentSamplerState, sampler).index = index;
}

void MTLRenderCommandEncoder::SetVertexSamplerState(MTLSamplerState* sampler, uint32_t index)
{
    if (!m_Ended)
        Add(MetalCallKind::SetVertexSamplerState, sampler).index = index;
}

// Logs what a draw reads, using the bindings in force at that moment, so buffers must be bound
// before the draw. Each logged range retains its buffer separately from the recorded calls.
void MTLRenderCommandEncoder::NoteDrawReads(MTLBuffer* indexBuffer, uint64_t offset, uint64_t length)
{
    std::vector<MetalDrawRead>& reads = m_Buffer->m_DrawReads;
    auto note = [&reads](MTLBuffer* buffer, uint64_t from, uint64_t bytes) {
        // The label is tested at draw time, so it must be set before the first draw that uses the
        // buffer. An offset at or past the end leaves nothing to read and is ignored.
        if (buffer == nullptr || buffer->Label() == "FogConstantBuffer" || from >= buffer->Length())
            return;
        // Zero bytes means "to the end of the buffer", and a longer request is cut there: in a
        // 256-byte buffer, offset 192 with 128 bytes becomes 64 bytes.
        if (bytes == 0 || from + bytes > buffer->Length())
            bytes = buffer->Length() - from;
        buffer->Retain();
        reads.push_back({buffer, from, bytes});
    };
    for (const MetalDrawRead& binding : m_Vertex)
        note(binding.buffer, binding.offset, 0);
    for (const MetalDrawRead& binding : m_Fragment)
        note(binding.buffer, binding.offset, 0);
    note(indexBuffer, offset, length);
}

void MTLRenderCommandEncoder::DrawPrimitives(uint32_t primitiveType, uint64_t vertexStart, uint64_t vertexCount)
{
    if (m_Ended)
        return;
    MetalRecordedCall& call = Add(MetalCallKind::DrawPrimitives, nullptr);
    call.primitiveType = primitiveType;
    call.offset = vertexStart;
    call.count = vertexCount;
    NoteDrawReads(nullptr, 0, 0);
}

void MTLRenderCommandEncoder::DrawIndexedPrimitives(uint32_t primitiveType, uint64_t indexCount, uint32_t indexType,
                                                    MTLBuffer* indexBuffer, uint64_t indexBufferOffset)
{
    // Without an index buffer the draw is dropped entirely: no call is recorded and no reads are
    // logged.
    if (m_Ended || indexBuffer == nullptr)
        return;
    MetalRecordedCall& call = Add(MetalCallKind::DrawIndexedPrimitives, indexBuffer);
    call.primitiveType = primitiveType;
    call.count = indexCount;
    call.indexType = indexType;
    call.offset = indexBufferOffset;
    const uint64_t indexBytes = indexCount * (indexType == MTLIndexTypeUInt16 ? 2 : 4);
    // Six 16-bit indices give 12 bytes and six 32-bit ones give 24. A draw of zero indices passes
    // 1, because 0 would make NoteDrawReads take the whole rest of the index buffer.
    NoteDrawReads(indexBuffer, indexBufferOffset, indexBytes == 0 ? 1 : indexBytes);
}

// Later setters and draws on this encoder do nothing, and a second EndEncoding adds no second
// record. Clearing m_EncoderOpen lets the command buffer hand out the next encoder.
void MTLRenderCommandEncoder::EndEncoding()
{
    if (m_Ended)
        return;
    Add(MetalCallKind::EndEncoding, nullptr);
    m_Ended = true;
    m_Pass->ended = true;
    m_Buffer->m_EncoderOpen = false;
}

MTLBlitCommandEncoder::MTLBlitCommandEncoder(MTLCommandBuffer* buffer, MetalRecordedPass* pass)
    : m_Buffer(buffer), m_Pass(pass)
{
    m_Buffer->Retain();
}

MTLBlitCommandEncoder::~MTLBlitCommandEncoder()
{
    if (!m_Ended)
        m_Buffer->m_EncoderOpen = false;
    m_Buffer->Release();
}

// Only records the request; no mip level is computed here.
void MTLBlitCommandEncoder::GenerateMipmapsForTexture(MTLTexture* texture)
{
    if (m_Ended || texture == nullptr)
        return;
    texture->Retain();
    MetalRecordedCall call;
    call.kind = MetalCallKind::GenerateMipmaps;
    call.object = texture;
    m_Pass->calls.push_back(call);
}

// Records the call first and copies the texels second, so a call in the record does not prove that
// texels moved. The copy happens while encoding, without waiting for a commit.
void MTLBlitCommandEncoder::CopyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, uint32_t x,
                                            uint32_t y, uint32_t width, uint32_t height, MTLTexture* destination,
                                            uint32_t destinationSlice, uint32_t destinationLevel,
                                            uint32_t destinationX, uint32_t destinationY)
{
    if (m_Ended || source == nullptr || destination == nullptr)
        return;
    source->Retain();
    destination->Retain();
    MetalRecordedCall call;
    call.kind = MetalCallKind::CopyFromTexture;
    call.object = destination;
    call.source = source;
    call.region.x = x;
    call.region.y = y;
    // The source slice travels in the region's z. The destination slice and both mip levels are
    // used for the copy but are not kept in the record.
    call.region.z = sourceSlice;
    call.region.width = width;
    call.region.height = height;
    call.offset = destinationX;
    call.count = destinationY;
    m_Pass->calls.push_back(call);
    const uint32_t pixelBytes = MetalPixelFormatBytes(source->PixelFormat());
    // Texels are moved as raw bytes with no conversion, so both formats must be equal and have a
    // known size per pixel.
    if (pixelBytes == 0 || source->PixelFormat() != destination->PixelFormat() || width == 0 || height == 0)
        return;
    // Rows are packed without padding: a 16 by 8 area at 4 bytes a pixel needs rows of 64 bytes
    // and 512 bytes in all.
    std::vector<uint8_t> texels(size_t(pixelBytes) * width * height);
    MTLRegion from;
    from.x = x;
    from.y = y;
    from.width = width;
    from.height = height;
    if (!source->GetBytes(texels.data(), pixelBytes * width, from, sourceLevel, sourceSlice))
        return;
    MTLRegion to = from;
    to.x = destinationX;
    to.y = destinationY;
    destination->ReplaceRegion(to, destinationLevel, destinationSlice, texels.data(), pixelBytes * width);
}

void MTLBlitCommandEncoder::EndEncoding()
{
    if (m_Ended)
        return;
    MetalRecordedCall call;
    call.kind = MetalCallKind::EndEncoding;
    m_Pass->calls.push_back(call);
    m_Ended = true;
    m_Pass->ended = true;
    m_Buffer->m_EncoderOpen = false;
}

// ---- Ring reuse ---------------------------------------------------------------------
namespace
{
std::mutex s_FaultLock;
std::vector<MetalRingReuseFault> s_Faults;

// Four independent lanes of 64-bit words, then the tail byte by byte: a
// changed byte changes the hash, at a few bytes a cycle (frames hash
// megabytes of rings).
uint64_t HashBytes(const uint8_t* bytes, uint64_t length)
{
    const uint64_t prime = 1099511628211ULL;
    uint64_t lanes[4] = {1469598103934665603ULL, 0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL};
    uint64_t i = 0;
    // Takes 32 bytes a round, 8 for each lane; 70 bytes make two rounds and leave 6 for the tail
    // loop. memcpy is used because the range may start at an unaligned offset.
    for (; i + 32 <= length; i += 32)
        for (int lane = 0; lane < 4; ++lane)
        {
            uint64_t word;
            std::memcpy(&word, bytes + i + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * prime;
        }
    // Xor and multiplication by an odd number modulo 2^64 can both be undone, so a change confined
    // to one lane cannot vanish. Changes in several lanes could in principle cancel out.
    uint64_t hash = lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7) ^ length;
    for (; i < length; ++i)
        hash = (hash ^ bytes[i]) * prime;
    return hash;
}
} // namespace

// Sorts the logged ranges by buffer and offset, then joins those that overlap or touch, compacting
// the array in place. The copies take no references; m_DrawReads keeps the buffers alive. The list
// must not change between the commit hashes and the later comparison, which match entries by
// position.
void MTLCommandBuffer::MergeDrawReads()
{
    // Many draws read overlapping ranges of one buffer (each from its own
    // offset to the buffer's end): every byte is hashed once.
    m_MergedReads = m_DrawReads;
    std::sort(m_MergedReads.begin(), m_MergedReads.end(), [](const MetalDrawRead& a, const MetalDrawRead& b) {
        // Ordering by serial number rather than address keeps the order, and so the fault reports,
        // the same from run to run.
        if (a.buffer != b.buffer)
            return a.buffer->SerialNumber() < b.buffer->SerialNumber();
        return a.offset < b.offset;
    });
    size_t kept = 0;
    for (size_t i = 0; i < m_MergedReads.size(); ++i)
    {
        const MetalDrawRead& read = m_MergedReads[i];
        if (kept > 0)
        {
            MetalDrawRead& last = m_MergedReads[kept - 1];
            if (last.buffer == read.buffer && read.offset <= last.offset + last.length)
            {
                // Offset 0 length 100 followed by offset 64 length 100 becomes offset 0 length
                // max(100, 164) - 0 = 164. The max matters when the later range lies wholly inside
                // the earlier one.
                last.length = std::max(last.offset + last.length, read.offset + read.length) - last.offset;
                continue;
            }
        }
        // kept never exceeds i, so this cannot overwrite a range that is still to be read.
        m_MergedReads[kept++] = read;
    }
    m_MergedReads.resize(kept);
}

// Entry i of the result belongs to entry i of m_MergedReads; whatever out held before is
// discarded.
void MTLCommandBuffer::HashDrawReads(std::vector<uint64_t>& out) const
{
    out.clear();
    out.reserve(m_MergedReads.size());
    for (const MetalDrawRead& read : m_MergedReads)
        out.push_back(HashBytes(static_cast<const uint8_t*>(read.buffer->Contents()) + read.offset, read.length));
}

// Returns a copy, so the caller can walk the list without holding the lock.
std::vector<MetalRingReuseFault> MetalRingReuseFaults()
{
    std::lock_guard<std::mutex> lock(s_FaultLock);
    return s_Faults;
}

void MetalClearRingReuseFaults()
{
    std::lock_guard<std::mutex> lock(s_FaultLock);
    s_Faults.clear();
}

// Has to run before ReleaseRecording, which empties m_MergedReads and would leave nothing to
// compare. A fault names the merged range, which may span the reads of several draws and be wider
// than the bytes that changed.
void MTLCommandBuffer::ReportRewrittenReads() const
{
    std::vector<uint64_t> now;
    // Hashing is done before the lock is taken, so other threads are not kept waiting while large
    // ranges are read.
    HashDrawReads(now);
    std::lock_guard<std::mutex> lock(s_FaultLock);
    for (size_t i = 0; i < now.size() && i < m_CommitHashes.size(); ++i)
        if (now[i] != m_CommitHashes[i])
            s_Faults.push_back({m_MergedReads[i].buffer->SerialNumber(), m_MergedReads[i].buffer->Label(),
                                m_MergedReads[i].offset, m_MergedReads[i].length});
}

// Gives back each reference taken while recording and deletes the passes, so pointers from CallsOf
// are invalid afterwards.
void MTLCommandBuffer::ReleaseRecording()
{
    for (MetalRecordedPass* pass : m_Passes)
    {
        for (MetalRecordedCall& call : pass->calls)
        {
            MetalRelease(call.object);
            MetalRelease(call.source);
        }
        for (const MTLRenderPassColorAttachmentDescriptor& color : pass->descriptor.colorAttachments)
        {
            MetalRelease(color.texture);
            MetalRelease(color.resolveTexture);
        }
        MetalRelease(pass->descriptor.depthAttachment.texture);
        MetalRelease(pass->descriptor.stencilAttachment.texture);
        delete pass;
    }
    m_Passes.clear();
    // These entries are unretained copies of m_DrawReads, so they are dropped before the loop
    // below releases the buffers.
    m_MergedReads.clear();
    for (MetalDrawRead& read : m_DrawReads)
        MetalRelease(read.buffer);
    m_DrawReads.clear();
}
