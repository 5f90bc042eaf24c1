#include "Runtime/Text/TextMeshCache.h"

namespace
{
TextMeshCacheClearer s_Clearer = nullptr;
} // namespace

void ClearCachedTextMeshes()
{
    if (s_Clearer != nullptr)
        s_Clearer();
}

void SetTextMeshCacheClearer(TextMeshCacheClearer clearer)
{
    s_Clearer = clearer;
}
