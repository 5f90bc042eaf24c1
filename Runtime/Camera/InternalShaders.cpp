#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const int kInternalHideFlags = 13;

Shader* FindInternalShader(const char* shaderName, const char* builtinFileName)
{
    if (ScriptMapper* mapper = ScriptMapper::Get())
    {
        if (Shader* shader = mapper->FindShader(shaderName))
        {
            shader->EnsureParsed();
            return shader;
        }
    }
    return Shader::FindBuiltinShader(builtinFileName);
}

// Ids, not pointers: a test or an unload may destroy the material.
InstanceID s_BlitMaterialId = 0;
} // namespace

Shader* GetBlitCopyShader()
{
    return FindInternalShader("Hidden/BlitCopy", "Internal-BlitCopy.shader");
}

Shader* GetCameraDepthTextureShader()
{
    return FindInternalShader("Hidden/Camera-DepthTexture", "Camera-DepthTexture.shader");
}

Shader* GetCameraDepthNormalsTextureShader()
{
    return FindInternalShader("Hidden/Camera-DepthNormalTexture", "Camera-DepthNormalTexture.shader");
}

Material* GetBlitCopyMaterial()
{
    // An id may come back for another object once the material is gone.
    auto* kept = dynamic_cast<Material*>(FindLiveObject(s_BlitMaterialId));
    const Shader* keptShader = kept != nullptr ? kept->GetShader() : nullptr;
    if (keptShader != nullptr && kept->GetHideFlags() == kInternalHideFlags &&
        keptShader->GetParsedName() == "Hidden/BlitCopy")
        return kept;
    Shader* shader = GetBlitCopyShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateWithShader(shader, kInternalHideFlags);
    s_BlitMaterialId = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
