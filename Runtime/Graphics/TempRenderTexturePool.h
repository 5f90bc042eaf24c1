#pragma once

// The engine-wide pool of temporary render textures: made at engine start,
// emptied when every object is destroyed, destroyed at teardown. The texture
// subsystem installs the pool's implementation; until it does there is no
// pool and the calls do nothing.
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
