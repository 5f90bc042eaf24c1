/*
 * Holds uniform buffer contents on the CPU and sends them to GL in one pass. Register creates an
 * entry, Find turns a name and size into its index and notes the bind index, Write changes the
 * copy, and Upload, which has to run before the draw, pushes changed copies and binds them. m_Keys
 * and m_Entries run in parallel, and entries are only appended, so an index stays valid until
 * Clear. GL calls go through the state shadow to keep its record of bound buffers right.
 */
#include "Runtime/GfxDevice/opengles/UniformBufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <cstring>
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"

namespace
{
const void* TrackingKey(uint32_t buffer)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(buffer | 0xB0000000u));
}
} // namespace

void UniformBufferCacheGLES::Register(int name, int size)
{
    if (size <= 0)
        return;
    // The size sits above the low 16 bits: name 5 with size 64 gives 0x00400005, so the same name
    // at another size gets its own buffer.
    const uint32_t key = Key(name, size);
    for (uint32_t existing : m_Keys)
    {
        if (existing == key)
            return;
    }
    GLESFunctions& gl = GetGL();
    Entry entry;
    entry.data.assign(static_cast<size_t>(size), 0);
    gl.GenBuffers(1, &entry.buffer);
    GetGLESStateShadow().BindBuffer(GL_UNIFORM_BUFFER, entry.buffer);
    // GL receives the zeros at once, so a new entry starts out not dirty.
    gl.BufferData(GL_UNIFORM_BUFFER, size, entry.data.data(), GL_DYNAMIC_DRAW);
    TrackGpuAllocation(TrackingKey(entry.buffer), static_cast<size_t>(size), this, __FILE__, __LINE__);
    m_Keys.push_back(key);
    m_Entries.push_back(std::move(entry));
}

int UniformBufferCacheGLES::Find(int name, int size, int bindIndex)
{
    const uint32_t key = Key(name, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        if (bindIndex >= 0)
            m_Entries[i].bindIndex = static_cast<int16_t>(bindIndex);
        return static_cast<int>(i);
    }
    return -1;
}

void UniformBufferCacheGLES::Write(int entry, int offset, const void* data, int length)
{
    if (entry < 0 || entry >= static_cast<int>(m_Entries.size()) || offset < 0 || length <= 0)
        return;
    Entry& target = m_Entries[entry];
    // A write that does not fit is dropped whole: 8 bytes at offset 60 of a 64-byte buffer end at
    // 68 and change nothing.
    if (static_cast<size_t>(offset) + static_cast<size_t>(length) > target.data.size())
        return;
    uint8_t* destination = target.data.data() + offset;
    // A single 4-byte value is compared as raw bits, so 0.0 and -0.0 count as different.
    if (length == 4)
    {
        uint32_t before;
        uint32_t after;
        std::memcpy(&before, destination, 4);
        std::memcpy(&after, data, 4);
        if (before == after)
            return;
    }
    else if (std::memcmp(destination, data, static_cast<size_t>(length)) == 0)
        return;
    std::memcpy(destination, data, static_cast<size_t>(length));
    target.dirty = true;
}

void UniformBufferCacheGLES::Upload()
{
    GLESFunctions& gl = GetGL();
    GLExtensionTable* table = GetCurrentGLExtensionTable();
    for (Entry& entry : m_Entries)
    {
        if (entry.dirty)
        {
            GetGLESStateShadow().BindBuffer(GL_UNIFORM_BUFFER, entry.buffer);
            gl.BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(entry.data.size()), entry.data.data(),
                          GL_DYNAMIC_DRAW);
            entry.dirty = false;
        }
        if (entry.bindIndex < 0 || table == nullptr || table->bindBufferBase == nullptr)
            continue;
        const size_t index = static_cast<size_t>(entry.bindIndex);
        if (index >= m_BoundBuffers.size())
            m_BoundBuffers.resize(index + 1, 0);
        // Rebinding is skipped when this index already holds the buffer.
        if (m_BoundBuffers[index] == entry.buffer)
            continue;
        table->bindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(index), entry.buffer);
        // glBindBufferBase also changes the general GL_UNIFORM_BUFFER binding, so the shadow has
        // to be told or its next BindBuffer could be skipped wrongly.
        GetGLESStateShadow().NoteBufferBaseBound(GL_UNIFORM_BUFFER, entry.buffer);
        m_BoundBuffers[index] = entry.buffer;
    }
}

void UniformBufferCacheGLES::ResetBindIndices()
{
    for (Entry& entry : m_Entries)
        entry.bindIndex = -1;
}

void UniformBufferCacheGLES::Clear()
{
    if (m_Entries.empty())
        return;
    GLESFunctions& gl = GetGL();
    for (Entry& entry : m_Entries)
    {
        UntrackGpuAllocation(TrackingKey(entry.buffer));
        if (gl.DeleteBuffers != nullptr)
            GetGLESStateShadow().DeleteBuffers(1, &entry.buffer);
    }
    m_Entries.clear();
    m_Keys.clear();
    // GL may hand out a deleted buffer name again; a remembered one would make Upload skip a
    // binding it needs.
    m_BoundBuffers.clear();
}
