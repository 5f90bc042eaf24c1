#pragma once
#include <cstdint>
#include <list>
#include <set>
#include "Runtime/BaseObject/Objects.h"

class RenderTexture;

// Request flags of TempRenderTexturePool::Acquire.
enum TempRenderTextureFlags
{
    kTempRTCube = 1,
    // The contents of a reused texture may be thrown away.
    kTempRTDiscardContents = 2,
    kTempRTSharedDepth = 4,
};

// Read/write colour modes of TempRenderTexturePool::Acquire.
enum TempRenderTextureReadWrite
{
    kTempRTReadWriteDefault = 0,
    kTempRTReadWriteLinear = 1,
    kTempRTReadWriteSRGB = 2,
};

// Hands out render textures by description for one effect or one frame,
// takes them back, and keeps returned ones for reuse until they have gone
// unused for a number of collections. The textures are ordinary render
// textures, referenced by instance id: one destroyed elsewhere simply no
// longer resolves. Main thread only.
class TempRenderTexturePool
{
public:
    TempRenderTexturePool() = default;
    ~TempRenderTexturePool();
    TempRenderTexturePool(const TempRenderTexturePool&) = delete;
    TempRenderTexturePool& operator=(const TempRenderTexturePool&) = delete;

    static void Create();
    static void Destroy();
    // The process-wide pool; null before Create and after Destroy.
    static TempRenderTexturePool* Get();

    // A width or height below 1 takes the current camera's edge (-n: that
    // edge divided by n). Null when the request cannot be met.
    RenderTexture* Acquire(int width, int height, int depthFormat, int colorFormat, uint32_t flags = 0,
                           int readWrite = kTempRTReadWriteDefault, int samples = 1);
    void Release(RenderTexture* texture);
    // Advances the frame counter and destroys free textures older than maxAge frames.
    void CollectUnused(int maxAge);
    // Destroys every texture of the pool, handed out or free.
    void ReleaseAll();

    int CountFree() const { return static_cast<int>(m_Free.size()); }
    int CountInUse() const { return static_cast<int>(m_InUse.size()); }
    int CountCreated() const { return m_CreatedCount; }

private:
    struct FreeEntry
    {
        int frameStamp;
        InstanceID textureId;
    };
    std::list<FreeEntry> m_Free;
    std::set<InstanceID> m_InUse;
    int m_CreatedCount = 0;
    int m_FrameCount = 0;
};

// The engine-wide pool of temporary render textures: made at engine start,
// emptied when every object is destroyed, destroyed at teardown. A back end
// installed for tests takes these calls instead of the pool.
void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();
bool TempRenderTexturePoolExists();
// Destroys every texture of the pool, in use or free.
void ReleaseAllTempRenderTextures();

class TempRenderTexturePoolBackend
{
public:
    virtual void CreatePool() = 0;
    virtual void DestroyPool() = 0;
    virtual bool Exists() = 0;
    virtual void ReleaseAll() = 0;

protected:
    ~TempRenderTexturePoolBackend() = default;
};

// Null takes it away again. The back end must outlive its use.
void SetTempRenderTexturePoolBackend(TempRenderTexturePoolBackend* backend);
