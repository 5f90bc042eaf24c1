#pragma once
// GL buffer objects of the OpenGL ES 3.0 device and the pool they come
// from. Streaming code never creates and deletes GL buffers per use: it
// acquires a buffer of a kind and a size from the pool and releases it when
// done. A released buffer that the GPU may still read (used in this or the
// previous frame) waits until it is safe to overwrite; buffers that stay
// idle are deleted, large ones sooner.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class DataBufferPoolGLES30;

// Buffer kinds: target and usage.
enum DataBufferKindGLES30
{
    kDataBufferArrayStatic = 0,
    kDataBufferArrayDynamic = 1,
    kDataBufferTransformFeedback = 2,
    kDataBufferElementStatic = 3,
    kDataBufferElementDynamic = 4,
    kDataBufferUniformStatic = 5,
    kDataBufferUniformDynamic = 6,
    kDataBufferKindCount = 7,
};

class DataBufferGLES30
{
public:
    // Generates the GL buffer; the storage comes with the first Allocate.
    DataBufferGLES30(DataBufferPoolGLES30& owner, int size, int kind);
    // Deletes the GL buffer unless its name was forgotten.
    ~DataBufferGLES30();
    DataBufferGLES30(const DataBufferGLES30&) = delete;
    DataBufferGLES30& operator=(const DataBufferGLES30&) = delete;

    // Specifies the storage (with the bytes, or undefined without).
    void Allocate(int size, const void* data);
    void AllocateStorage(int size) { Allocate(size, nullptr); }
    // Specifies storage only when there is none or it is smaller.
    void Reserve(int size);
    void Upload(int offset, int length, const void* data);
    void* Map(int offset, int length, uint32_t access);
    void FlushMappedRange(int offset, int length);
    void Unmap();
    void MarkUpdated();
    // Every draw or GPU operation that reads the buffer must call it.
    void MarkUsed();
    bool UsedRecently() const;
    // The context that owned the name is gone: drop it (and its memory
    // record) without a GL call.
    void ForgetName();
    // Back to the pool.
    void Release();

    unsigned GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    int GetKind() const { return m_Kind; }
    unsigned GetTarget() const { return m_Target; }
    unsigned GetUsage() const { return m_Usage; }
    bool HasStorage() const { return m_HasStorage; }
    uint32_t GetAllocationFrame() const { return m_AllocationFrame; }
    uint32_t GetUpdateFrame() const { return m_UpdateFrame; }
    uint32_t GetUseFrame() const { return m_UseFrame; }

private:
    void Bind() const;
    void Unbind() const;
    void UntrackStorage() const;

    DataBufferPoolGLES30& m_Owner;
    unsigned m_Name = 0;
    int m_Size;
    int m_Kind;
    unsigned m_Target;
    unsigned m_Usage;
    bool m_HasStorage = false;
    uint32_t m_AllocationFrame = 0;
    uint32_t m_UpdateFrame = 0;
    uint32_t m_UseFrame = 0;
};

class DataBufferPoolGLES30
{
public:
    // The process's pool, made on first use and kept to the end.
    static DataBufferPoolGLES30& Get();

    DataBufferPoolGLES30() = default;
    ~DataBufferPoolGLES30();
    DataBufferPoolGLES30(const DataBufferPoolGLES30&) = delete;
    DataBufferPoolGLES30& operator=(const DataBufferPoolGLES30&) = delete;

    // The smallest free buffer of the kind that holds size bytes and is
    // under twice that, else a new one without storage.
    DataBufferGLES30* Acquire(int size, int kind);
    void Recycle(DataBufferGLES30* buffer);
    // Advances the frame, frees pending buffers the GPU is done with and,
    // every 10th frame, deletes buffers idle for long enough.
    void EndFrame();
    // After a context loss: every pooled buffer is dropped without GL calls.
    void Forget();
    // The device that owns the context goes: every pooled buffer is deleted,
    // so that no later context is handed a name of this one.
    void Clear();

    uint32_t GetFrame() const { return m_Frame; }
    size_t PendingCount() const { return m_Pending.size(); }
    size_t FreeCount(int kind) const;
    bool IsFree(const DataBufferGLES30* buffer) const;
    bool IsPending(const DataBufferGLES30* buffer) const;

private:
    typedef std::multimap<int, DataBufferGLES30*> FreeList;
    void InsertFree(DataBufferGLES30* buffer);

    // Entries taken out of the free lists keep their storage here for the
    // next buffer that goes back, so a steady frame's round trips through
    // the pool take no heap blocks.
    static constexpr size_t kSpareEntries = 64;
    std::vector<FreeList::node_type> m_SpareEntries;

    uint32_t m_Frame = 0;
    std::vector<DataBufferGLES30*> m_Pending;
    FreeList m_Free[kDataBufferKindCount];
};
