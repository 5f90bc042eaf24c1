/*
 * Registers the CacheIndex value type with its three fields and pins its memory layout.
 */
#include "ScriptAPI/CacheIndex.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
// An 8-byte reference followed by two 4-byte integers makes 16 bytes; reordering or widening a
// field stops the build here.
static_assert(offsetof(CacheIndex, bytesUsed) == 8 && offsetof(CacheIndex, expires) == 12 && sizeof(CacheIndex) == 16);

void RegisterCacheIndexClass(Durnex::Image* image)
{
    using Durnex::ClassBuilder;
    ClassBuilder<CacheIndex>(image, "OrvelEngine", "CacheIndex")
        .Field("name", &CacheIndex::name)
        .Field("bytesUsed", &CacheIndex::bytesUsed)
        .Field("expires", &CacheIndex::expires)
        .Build();
}
} // namespace OrvelEngine
