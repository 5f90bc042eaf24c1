#include "Runtime/Shaders/ShaderScriptCalls.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// By name through the script mapper (legacy names included); null when none.
ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    if (name == nullptr)
        return nullptr;
    Shader* shader = Shader::Find(ScriptStringToUtf8(name).c_str());
    return shader != nullptr ? GetOrCreateScriptObject(shader) : nullptr;
}
} // namespace

void RegisterShaderInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Shader::Find", reinterpret_cast<const void*>(&Shader_Find));
}
