#include "Runtime/Graphics/TempRenderTexturePool.h"

namespace
{
// Main thread only, like engine start and teardown.
TempRenderTexturePoolBackend* s_Backend = nullptr;
} // namespace

void SetTempRenderTexturePoolBackend(TempRenderTexturePoolBackend* backend)
{
    s_Backend = backend;
}

void CreateTempRenderTexturePool()
{
    if (s_Backend != nullptr)
        s_Backend->CreatePool();
}

void DestroyTempRenderTexturePool()
{
    if (s_Backend != nullptr)
        s_Backend->DestroyPool();
}

bool TempRenderTexturePoolExists()
{
    return s_Backend != nullptr && s_Backend->Exists();
}

void ReleaseAllTempRenderTextures()
{
    if (s_Backend != nullptr)
        s_Backend->ReleaseAll();
}
