#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

struct RenderBufferRecord;

namespace OrvelEngine
{
// OrvelEngine.RenderBuffer: a render texture's instance id and the native
// buffer behind it.
struct RenderBuffer
{
    // Passed to and from the engine as its RenderBufferRecord.
    typedef ::RenderBufferRecord NativeValueType;

    int32_t m_RenderTextureInstanceID;
    void* m_BufferPtr;
};

void RegisterRenderBufferClass(Durnex::Image* image);
} // namespace OrvelEngine
