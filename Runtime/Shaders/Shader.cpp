#include "Runtime/Shaders/Shader.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/InstanceIdTable.h"

namespace
{
const char kErrorShaderName[] = "Internal-ErrorShader.shader";

// Main thread only. The id, not the pointer: the shader may be destroyed
// before teardown forgets it.
Shader::BuiltinResourceFinder s_BuiltinResourceFinder = nullptr;
bool s_ErrorShaderLookedUp = false;
InstanceID s_ErrorShaderId = 0;
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Shader, &ProduceObject<Shader>, false)

void Shader::SetBuiltinResourceFinder(BuiltinResourceFinder finder)
{
    s_BuiltinResourceFinder = finder;
}

Shader* Shader::GetErrorShader()
{
    if (!s_ErrorShaderLookedUp && s_BuiltinResourceFinder != nullptr)
    {
        s_ErrorShaderLookedUp = true;
        Object* found = s_BuiltinResourceFinder(kClassID, kErrorShaderName);
        s_ErrorShaderId = found != nullptr ? found->GetInstanceID() : 0;
    }
    return static_cast<Shader*>(FindLiveObject(s_ErrorShaderId));
}

void Shader::ForgetErrorShader()
{
    s_ErrorShaderLookedUp = false;
    s_ErrorShaderId = 0;
}
