#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.CacheIndex: what scripts see of one cache of the download
// cache (DownloadCache), a value type of public
// fields:
// - name: the cache's folder name under the cache root ("Shared" for the
//   one cache of the process);
// - bytesUsed: the bytes its indexed entry folders take;
// - expires: its expiration time, seconds since 1970 (2147483647 until
//   set).
// The engine counts bytes in 64 bits; scripts see them as 32-bit fields.
struct CacheIndex
{
    Ref<System::String> name;
    int32_t bytesUsed;
    int32_t expires;
};

void RegisterCacheIndexClass(Durnex::Image* image);
} // namespace OrvelEngine
