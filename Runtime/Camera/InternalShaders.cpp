#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/BaseObject/Objects.h"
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
InstanceID s_HaloMaterialId = 0;
InstanceID s_FlareMaterialId = 0;
InstanceID s_PrePassLightingMaterialId = 0;
InstanceID s_CollectShadowsMaterialId = 0;
InstanceID s_CombineDepthNormalsMaterialId = 0;

// The kept material of the named shader, made again when it is gone (an id
// may come back for another object once the material is destroyed).
Material* KeptInternalMaterial(InstanceID& keptId, const char* shaderName, Shader* (*findShader)())
{
    auto* kept = dynamic_cast<Material*>(FindLiveObject(keptId));
    const Shader* keptShader = kept != nullptr ? kept->GetShader() : nullptr;
    if (keptShader != nullptr && kept->GetHideFlags() == kInternalHideFlags && keptShader->GetParsedName() == shaderName)
        return kept;
    Shader* shader = findShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateWithShader(shader, kInternalHideFlags);
    keptId = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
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
    return KeptInternalMaterial(s_BlitMaterialId, "Hidden/BlitCopy", &GetBlitCopyShader);
}

Shader* GetHaloShader()
{
    return FindInternalShader("Hidden/Internal-Halo", "Internal-Halo.shader");
}

Shader* GetFlareShader()
{
    return FindInternalShader("Hidden/Internal-Flare", "Internal-Flare.shader");
}

Material* GetHaloMaterial()
{
    return KeptInternalMaterial(s_HaloMaterialId, "Hidden/Internal-Halo", &GetHaloShader);
}

Material* GetFlareMaterial()
{
    return KeptInternalMaterial(s_FlareMaterialId, "Hidden/Internal-Flare", &GetFlareShader);
}

Shader* GetPrePassLightingShader()
{
    return FindInternalShader("Hidden/Internal-PrePassLighting", "Internal-PrePassLighting.shader");
}

Shader* GetPrePassCollectShadowsShader()
{
    return FindInternalShader("Hidden/Internal-PrePassCollectShadows", "Internal-PrePassCollectShadows.shader");
}

Shader* GetCombineDepthNormalsShader()
{
    return FindInternalShader("Hidden/Internal-CombineDepthNormals", "Internal-CombineDepthNormals.shader");
}

Material* GetPrePassLightingMaterial()
{
    return KeptInternalMaterial(s_PrePassLightingMaterialId, "Hidden/Internal-PrePassLighting", &GetPrePassLightingShader);
}

Material* GetPrePassCollectShadowsMaterial()
{
    return KeptInternalMaterial(s_CollectShadowsMaterialId, "Hidden/Internal-PrePassCollectShadows",
                                &GetPrePassCollectShadowsShader);
}

Material* GetCombineDepthNormalsMaterial()
{
    return KeptInternalMaterial(s_CombineDepthNormalsMaterialId, "Hidden/Internal-CombineDepthNormals",
                                &GetCombineDepthNormalsShader);
}
