#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.ResourceRequest: a load by path that a coroutine can wait
// on; the engine fills the path and type when it starts the request.
class ResourceRequest : public AsyncOperation
{
public:
    Ref<System::String> m_Path;
    Ref<System::Type> m_Type;

    void ctor() { AsyncOperation::ctor(); }
    // Resources.Load with the request's path and type.
    Ref<OrvelEngine::Object> get_loadedAsset();
};

void RegisterResourceRequestClass(Durnex::Image* image);
} // namespace OrvelEngine
