/*
 * Connects the mesh and bone properties of the script-side skinned renderer to the native one:
 * each body turns its script objects into native pointers or instance ids, makes one call on the
 * renderer, and is bound by name in the registration at the end.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererScriptCalls.h"
#include <vector>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/GraphicsScriptCallBinding.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

namespace
{
SkinnedMeshRenderer& Self(ScriptingObjectPtr self)
{
    // Dereferenced at once, so the calls below rely on the conversion throwing for an unusable
    // object instead of returning null.
    return *ScriptObjectToNativeOrThrow<SkinnedMeshRenderer>(self);
}

ScriptingObjectPtr SkinnedMeshRenderer_get_sharedMesh(ScriptingObjectPtr self)
{
    Mesh* mesh = Self(self).GetMesh();
    return mesh != nullptr ? GetOrCreateScriptObject(mesh) : nullptr;
}

void SkinnedMeshRenderer_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    Self(self).SetMesh(ScriptObjectToNative<Mesh>(mesh));
}

// Each element's instance id (0 for a null element); a null array empties the list.
void SkinnedMeshRenderer_set_bones(ScriptingObjectPtr self, ScriptingArrayPtr bones)
{
    SkinnedMeshRenderer& renderer = Self(self);
    std::vector<PPtr<Transform>> list;
    const int32_t count = bones != nullptr ? ScriptArrayLength(bones) : 0;
    list.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr bone = GetScriptArrayRef(bones, i);
        // A null element keeps its place, so {A, null, B} gives three entries and B stays at index
        // 2.
        list.emplace_back(bone != nullptr ? GetScriptObjectInstanceId(bone) : 0);
    }
    renderer.SetBones(list);
}
} // namespace

void RegisterSkinnedMeshRendererInternalCalls()
{
    BindGraphicsScriptCall("OrvelEngine.SkinnedMeshRenderer::get_sharedMesh", &SkinnedMeshRenderer_get_sharedMesh);
    BindGraphicsScriptCall("OrvelEngine.SkinnedMeshRenderer::set_sharedMesh", &SkinnedMeshRenderer_set_sharedMesh);
    BindGraphicsScriptCall("OrvelEngine.SkinnedMeshRenderer::set_bones", &SkinnedMeshRenderer_set_bones);
}
