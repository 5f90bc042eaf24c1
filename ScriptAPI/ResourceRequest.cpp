/*
 * Serves a request's asset by running the ordinary typed load with the path and type stored in the
 * request, and describes the request class to the script runtime.
 */
#include "ScriptAPI/ResourceRequest.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Resources.h"

namespace OrvelEngine
{
Ref<Object> ResourceRequest::get_loadedAsset()
{
    // Nothing is kept between reads: each one repeats the lookup.
    return Resources::Load(m_Path, m_Type);
}

void RegisterResourceRequestClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<ResourceRequest>(image, "OrvelEngine", "ResourceRequest")
        .Parent<AsyncOperation>()
        .Field("m_Path", &ResourceRequest::m_Path, {.flags = kFieldPrivate})
        .Field("m_Type", &ResourceRequest::m_Type, {.flags = kFieldPrivate})
        .Constructor<&ResourceRequest::ctor>()
        .Method<&ResourceRequest::get_loadedAsset>("get_loadedAsset")
        .Build();
}
} // namespace OrvelEngine
