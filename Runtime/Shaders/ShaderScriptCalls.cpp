#include "Runtime/Shaders/ShaderScriptCalls.h"
#include <cstdio>
#include <string>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"

namespace
{
constexpr ClassID kTextureClassID = 27;

// By name through the script mapper (legacy names included); null when none.
ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    if (name == nullptr)
        return nullptr;
    Shader* shader = Shader::Find(ScriptStringToUtf8(name).c_str());
    return shader != nullptr ? GetOrCreateScriptObject(shader) : nullptr;
}

Material& Self(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<Material>(self);
}

FastPropertyName PropertyName(ScriptingStringPtr name)
{
    return FastPropertyName(name != nullptr ? ScriptStringToUtf8(name).c_str() : "");
}

void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Material* material = Material::CreateWithShader(ScriptObjectToNative<Shader>(shader), 0);
    if (material != nullptr)
        BindScriptObject(self, material);
}

void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* material = Material::CreateCopy(*ScriptObjectToNativeOrThrow<Material>(source), 0);
    if (material != nullptr)
        BindScriptObject(self, material);
}

void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, ScriptingStringPtr name, const ColorRGBA* color)
{
    Self(self).SetColor(PropertyName(name), color != nullptr ? *color : ColorRGBA());
}

ColorRGBA Material_GetColor(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return Self(self).GetColor(PropertyName(name));
}

void Material_SetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    Self(self).SetFloat(PropertyName(name), value);
}

void Material_SetTexture(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr texture)
{
    Material& material = Self(self);
    Object* object = ScriptObjectToNative<Object>(texture);
    Texture* native = nullptr;
    if (object != nullptr && IsClassDerivedFrom(object->GetClassID(), kTextureClassID))
        native = GetTexEnvTextureAccess().textureFromObject(object);
    material.SetTexture(PropertyName(name), native);
}

ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Material& material = Self(self);
    const FastPropertyName property = PropertyName(name);
    material.GetPropertySheet();
    const auto& texEnvs = material.GetSavedProperties().m_TexEnvs;
    const auto found = texEnvs.find(property);
    if (found == texEnvs.end() || found->second.m_Texture == 0)
        return nullptr;
    Object* texture = pptr_detail::DereferenceInstanceId(found->second.m_Texture, kTextureClassID);
    return texture != nullptr ? GetOrCreateScriptObject(texture) : nullptr;
}

bool Material_HasProperty(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return Self(self).HasProperty(PropertyName(name));
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return Self(self).GetPassCount();
}

bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = Self(self);
    const int passCount = material.GetPassCount();
    if (pass < 0 || pass >= passCount)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                      pass, material.GetName(), passCount);
        LogMessage(message, 0, "", __LINE__, kLogModeError, material.GetInstanceID(), 0);
        return false;
    }
    return material.SetPass(pass, 0) != nullptr;
}

template<class Function>
void Bind(const char* name, Function* function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}
} // namespace

void RegisterShaderInternalCalls()
{
    Bind("OrvelEngine.Shader::Find", &Shader_Find);
    Bind("OrvelEngine.Material::Internal_CreateWithShader", &Material_Internal_CreateWithShader);
    Bind("OrvelEngine.Material::Internal_CreateWithMaterial", &Material_Internal_CreateWithMaterial);
    Bind("OrvelEngine.Material::INTERNAL_CALL_SetColor", &Material_INTERNAL_CALL_SetColor);
    Bind("OrvelEngine.Material::GetColor", &Material_GetColor);
    Bind("OrvelEngine.Material::SetFloat", &Material_SetFloat);
    Bind("OrvelEngine.Material::SetTexture", &Material_SetTexture);
    Bind("OrvelEngine.Material::GetTexture", &Material_GetTexture);
    Bind("OrvelEngine.Material::HasProperty", &Material_HasProperty);
    Bind("OrvelEngine.Material::get_passCount", &Material_get_passCount);
    Bind("OrvelEngine.Material::SetPass", &Material_SetPass);
}
