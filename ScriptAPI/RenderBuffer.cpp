/*
 * Registers the render buffer record with the script runtime as two private fields, an integer id
 * and a native pointer, and exposes no methods.
 */
#include "ScriptAPI/RenderBuffer.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterRenderBufferClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<RenderBuffer>(image, "OrvelEngine", "RenderBuffer")
        .Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, {.flags = kFieldPrivate})
        .Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, {.flags = kFieldPrivate})
        .Build();
}
} // namespace OrvelEngine
