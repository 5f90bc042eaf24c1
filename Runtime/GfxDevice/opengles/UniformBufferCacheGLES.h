#pragma once
#include <cstdint>
#include <vector>

// The GL uniform buffers behind constant buffers: one per (name, size),
// with a CPU copy that draws write into and that goes to GL only when it
// changed.
class UniformBufferCacheGLES
{
public:
    struct Entry
    {
        std::vector<uint8_t> data;
        uint32_t buffer = 0;
        int16_t bindIndex = -1;
        bool dirty = false;
    };

    UniformBufferCacheGLES() = default;
    ~UniformBufferCacheGLES() { Clear(); }
    UniformBufferCacheGLES(const UniformBufferCacheGLES&) = delete;
    UniformBufferCacheGLES& operator=(const UniformBufferCacheGLES&) = delete;

    // Creates a zeroed buffer of that size for a new (name, size).
    void Register(int name, int size);
    // The entry index or -1; records bindIndex when it is not negative.
    int Find(int name, int size, int bindIndex);
    // Copies into the CPU copy; the entry turns dirty only when it changed.
    void Write(int entry, int offset, const void* data, int length);
    // Sends dirty copies to GL and binds every buffer with a bind index.
    void Upload();
    void ResetBindIndices();
    // Frees the copies and deletes the GL buffers.
    void Clear();

    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
    const Entry& GetEntry(int entry) const { return m_Entries[entry]; }

private:
    static uint32_t Key(int name, int size) { return static_cast<uint32_t>(name) | (static_cast<uint32_t>(size) << 16); }

    std::vector<uint32_t> m_Keys;
    std::vector<Entry> m_Entries;
    std::vector<uint32_t> m_BoundBuffers; // by bind index
};
