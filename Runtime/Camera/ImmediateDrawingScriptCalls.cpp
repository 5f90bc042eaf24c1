#include "Runtime/Camera/ImmediateDrawingScriptCalls.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"

namespace
{
static_assert(sizeof(Matrix4x4f) == 64, "script Matrix4x4 is sixteen floats");

// Without a prepared pass nothing is drawn and the mesh is not even looked at.
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f* matrix, int32_t subMesh)
{
    const ImmediatePassState& pass = GetImmediatePassState();
    if (pass.shader.Get() == nullptr || pass.channels == nullptr)
    {
        LogMessage("DrawMesh requires material.SetPass before!", 0, "", 0, kLogModeError, 0, 0);
        return;
    }
    DrawMeshNow(*pass.channels, *ScriptObjectToNativeOrThrow<Mesh>(mesh), *matrix, subMesh);
}
} // namespace

void RegisterImmediateDrawingScriptCalls()
{
    RegisterInternalCall("OrvelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
                         &Graphics_INTERNAL_CALL_Internal_DrawMeshNow2);
}
