/*
 * Wraps GL buffer objects and recycles them through a pool keyed by kind and size. Acquire hands
 * out a free buffer or a new one; the holder fills it, marks it used with each draw and releases
 * it. Release puts it on the pending list while its last use is under two frames old, otherwise
 * straight on a free list. EndFrame drives the rest: it advances the frame counter that all the
 * stamps are taken from, moves pending buffers on and deletes idle ones.
 */
#include "Runtime/GfxDevice/opengles30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

namespace
{
struct KindTarget
{
    GLenum target;
    GLenum usage;
};
// Indexed by DataBufferKindGLES30, so the rows must stay in the order of that enum.
const KindTarget kKinds[kDataBufferKindCount] = {
    {GL_ARRAY_BUFFER, GL_STATIC_DRAW},          {GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_STATIC_COPY}, {GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW},
    {GL_ELEMENT_ARRAY_BUFFER, GL_DYNAMIC_DRAW}, {GL_UNIFORM_BUFFER, GL_STATIC_DRAW},
    {GL_UNIFORM_BUFFER, GL_DYNAMIC_DRAW},
};

// Buffer records in the GPU memory register: the name with its two top bits
// set, apart from textures (ids) and uniform buffers (0xB0000000).
const void* GpuMemoryKey(unsigned name)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(name | 0xC0000000U));
}

// Frames a buffer waits after its last use before it may be written again.
const uint32_t kFramesInFlight = 2;
// Idle buffers are looked for only on frames divisible by this.
const uint32_t kReapEveryFrames = 10;
const float kReapScore = 59.0F;

// Large buffers go sooner: one of 600000 bytes gets the full 50 points and is due after 9 idle
// frames, while one of a few bytes needs about 59.
bool IdleLongEnough(uint32_t frame, const DataBufferGLES30& buffer)
{
    // Idle frames plus a size term (about one frame per 6000 bytes, at most
    // 50), in single precision.
    const float idle = static_cast<float>(frame - buffer.GetUseFrame());
    const float sizeTerm = std::min(static_cast<float>(buffer.GetSize()) * 0.00016666666F, 50.0F);
    return idle + sizeTerm >= kReapScore;
}
} // namespace

DataBufferGLES30::DataBufferGLES30(DataBufferPoolGLES30& owner, int size, int kind)
    : m_Owner(owner), m_Size(size), m_Kind(kind)
{
    if (kind >= 0 && kind < kDataBufferKindCount)
    {
        m_Target = kKinds[kind].target;
        m_Usage = kKinds[kind].usage;
    }
    else
    {
        // An unknown kind still gives a working buffer, but the pool deletes it on return instead
        // of keeping it.
        ConsolePrint("ERROR: Invalid DataBufferGLES30 binding: %d", kind);
        ConsolePrint("ERROR: Invalid DataBufferGLES30 usage: %d", kind);
        m_Target = GL_COPY_WRITE_BUFFER;
        m_Usage = GL_DYNAMIC_DRAW;
    }
    GetGL().GenBuffers(1, &m_Name);
}

DataBufferGLES30::~DataBufferGLES30()
{
    if (m_Name == 0)
        return;
    // Must come before the name is deleted: GL may hand the same name to a new buffer, whose
    // record has the same key.
    UntrackStorage();
    GetGLESStateShadow().DeleteBuffers(1, &m_Name);
}

void DataBufferGLES30::Bind() const
{
    GetGLESStateShadow().BindBuffer(m_Target, m_Name);
}

void DataBufferGLES30::Unbind() const
{
    GetGLESStateShadow().BindBuffer(m_Target, 0);
}

void DataBufferGLES30::UntrackStorage() const
{
    UntrackGpuAllocation(GpuMemoryKey(m_Name));
}

// Replaces the whole storage, so earlier contents are lost. The new size is also the key under
// which the pool files the buffer later.
void DataBufferGLES30::Allocate(int size, const void* data)
{
    Bind();
    GetGL().BufferData(m_Target, size, data, m_Usage);
    Unbind();
    m_Size = size;
    m_AllocationFrame = m_Owner.GetFrame();
    m_HasStorage = true;
    // The old record goes first, so that a buffer allocated again is counted once, at its new
    // size.
    UntrackStorage();
    TrackGpuAllocation(GpuMemoryKey(m_Name), static_cast<size_t>(std::max(size, 0)), nullptr, __FILE__, __LINE__);
}

void DataBufferGLES30::Reserve(int size)
{
    if (!m_HasStorage || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES30::Upload(int offset, int length, const void* data)
{
    if (!m_HasStorage)
    {
        // A first upload that covers the whole buffer specifies storage and bytes in one call; a
        // partial one needs storage of the full size first.
        if (offset == 0 && length == m_Size)
        {
            Allocate(length, data);
            return;
        }
        Allocate(m_Size, nullptr);
    }
    Bind();
    GLESFunctions& gl = GetGL();
    if (GetGraphicsCaps().useMapBufferRangeUploads)
    {
        // Unsynchronized mapping does not wait for draws still reading the buffer. The two-frame
        // wait in the pool is what keeps a reused buffer clear of them.
        void* mapped = gl.MapBufferRange(m_Target, offset, length,
                                         GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT);
        if (mapped != nullptr)
            std::memcpy(mapped, data, static_cast<size_t>(length));
        gl.UnmapBuffer(m_Target);
    }
    else
    {
        gl.BufferSubData(m_Target, offset, length, data);
    }
    Unbind();
    m_UpdateFrame = m_Owner.GetFrame();
}

void* DataBufferGLES30::Map(int offset, int length, uint32_t access)
{
    if (!m_HasStorage)
        Allocate(m_Size, nullptr);
    Bind();
    void* mapped = GetGL().MapBufferRange(m_Target, offset, length, access);
    // The mapping belongs to the buffer object, not to the binding, so the pointer stays valid
    // after this; flushing and unmapping bind the buffer again.
    Unbind();
    return mapped;
}

// GL counts the offset from the start of the mapped range, not of the buffer, and requires a
// mapping made with the explicit-flush bit.
void DataBufferGLES30::FlushMappedRange(int offset, int length)
{
    Bind();
    GetGL().FlushMappedBufferRange(m_Target, offset, length);
    Unbind();
}

void DataBufferGLES30::Unmap()
{
    Bind();
    GetGL().UnmapBuffer(m_Target);
    Unbind();
    m_UpdateFrame = m_Owner.GetFrame();
}

void DataBufferGLES30::MarkUpdated()
{
    m_UpdateFrame = m_Owner.GetFrame();
}

void DataBufferGLES30::MarkUsed()
{
    // Recycling, the pending list and the idle test all go by this stamp; a draw that leaves it
    // out lets the buffer be overwritten too early.
    m_UseFrame = m_Owner.GetFrame();
}

bool DataBufferGLES30::UsedRecently() const
{
    // Unsigned subtraction keeps the distance right when the frame counter wraps.
    return m_Owner.GetFrame() - m_UseFrame < kFramesInFlight;
}

void DataBufferGLES30::ForgetName()
{
    // The record's key is made from the name, so it is removed while the name is still there. With
    // the name at 0 the destructor makes no GL call.
    if (m_Name != 0)
        UntrackStorage();
    m_Name = 0;
}

// The caller must drop its pointer: the pool may delete the buffer at once or hand it to someone
// else.
void DataBufferGLES30::Release()
{
    m_Owner.Recycle(this);
}

DataBufferPoolGLES30& DataBufferPoolGLES30::Get()
{
    // Never destroyed: buffers may be released during static destruction.
    static DataBufferPoolGLES30* pool = new DataBufferPoolGLES30();
    return *pool;
}

DataBufferPoolGLES30::~DataBufferPoolGLES30()
{
    // Forgets rather than clears, so no GL context is needed here.
    Forget();
}

DataBufferGLES30* DataBufferPoolGLES30::Acquire(int size, int kind)
{
    if (kind >= 0 && kind < kDataBufferKindCount)
    {
        FreeList& free = m_Free[kind];
        auto found = free.lower_bound(size);
        // A request for 1000 bytes accepts free buffers of 1000 to 1999. The 64-bit product cannot
        // overflow for large sizes. A request for 0 never matches and makes a new buffer.
        if (found != free.end() && static_cast<int64_t>(found->first) < 2 * static_cast<int64_t>(size))
        {
            // Read before the extraction, which invalidates the iterator. A reused buffer keeps
            // its storage and old bytes, and may be larger than asked for.
            DataBufferGLES30* buffer = found->second;
            FreeList::node_type entry = free.extract(found);
            if (m_SpareEntries.size() < kSpareEntries)
                m_SpareEntries.push_back(std::move(entry));
            return buffer;
        }
    }
    return new DataBufferGLES30(*this, size, kind);
}

void DataBufferPoolGLES30::InsertFree(DataBufferGLES30* buffer)
{
    const int kind = buffer->GetKind();
    if (kind < 0 || kind >= kDataBufferKindCount)
    {
        // No list holds such a buffer: it is not reused.
        delete buffer;
        return;
    }
    if (m_SpareEntries.empty())
    {
        m_Free[kind].emplace(buffer->GetSize(), buffer);
        return;
    }
    // The lists share one node type, so an entry from any kind will do. It still holds an earlier
    // size and pointer, and both are replaced before it goes in.
    FreeList::node_type entry = std::move(m_SpareEntries.back());
    m_SpareEntries.pop_back();
    entry.key() = buffer->GetSize();
    entry.mapped() = buffer;
    m_Free[kind].insert(std::move(entry));
}

void DataBufferPoolGLES30::Recycle(DataBufferGLES30* buffer)
{
    if (buffer == nullptr)
        return;
    if (m_Frame - buffer->GetUseFrame() < kFramesInFlight)
        m_Pending.push_back(buffer);
    else
        InsertFree(buffer);
}

void DataBufferPoolGLES30::EndFrame()
{
    ++m_Frame;
    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES30* buffer = m_Pending[i];
        // A buffer last used in frame 7 stays at frame 8 and is freed at frame 9.
        if (m_Frame - buffer->GetUseFrame() >= kFramesInFlight)
        {
            InsertFree(buffer);
            // The last element fills the gap, so i is not advanced and the moved buffer is
            // examined next.
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
        else
        {
            ++i;
        }
    }
    if (m_Frame % kReapEveryFrames != 0)
        return;
    for (FreeList& free : m_Free)
    {
        for (auto it = free.begin(); it != free.end();)
        {
            if (IdleLongEnough(m_Frame, *it->second))
            {
                // Deleted through the iterator first; erase then returns the next entry.
                delete it->second;
                it = free.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
}

void DataBufferPoolGLES30::Forget()
{
    auto drop = [](DataBufferGLES30* buffer) {
        // Without this the destructor would delete a GL name that no longer belongs to the pool.
        buffer->ForgetName();
        delete buffer;
    };
    for (DataBufferGLES30* buffer : m_Pending)
        drop(buffer);
    m_Pending.clear();
    for (FreeList& free : m_Free)
    {
        for (auto& entry : free)
            drop(entry.second);
        free.clear();
    }
}

// Each destructor makes a GL call, so the owning context must still be current. Buffers handed out
// are in neither list and stay with their holders.
void DataBufferPoolGLES30::Clear()
{
    for (DataBufferGLES30* buffer : m_Pending)
        delete buffer;
    m_Pending.clear();
    for (FreeList& free : m_Free)
    {
        for (auto& entry : free)
            delete entry.second;
        free.clear();
    }
}

size_t DataBufferPoolGLES30::FreeCount(int kind) const
{
    return kind >= 0 && kind < kDataBufferKindCount ? m_Free[kind].size() : 0;
}

// Compares pointers without reading through them, at the cost of walking every list.
bool DataBufferPoolGLES30::IsFree(const DataBufferGLES30* buffer) const
{
    for (const FreeList& free : m_Free)
    {
        for (const auto& entry : free)
        {
            if (entry.second == buffer)
                return true;
        }
    }
    return false;
}

bool DataBufferPoolGLES30::IsPending(const DataBufferGLES30* buffer) const
{
    return std::find(m_Pending.begin(), m_Pending.end(), buffer) != m_Pending.end();
}
