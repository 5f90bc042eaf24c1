#include "Runtime/Shaders/ShaderScriptCalls.h"
#include <cstdio>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"

namespace
{
PassQualityCheck s_PassQualityCheck = nullptr;

// As RequiredOptionsOfPass, for a shader already resolved.
uint32_t RequiredOptionsOfShaderPass(const Shader* shader, int pass)
{
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->activeSubShader < 0 || parsed->activeSubShader >= static_cast<int>(parsed->subShaders.size()))
        return 0;
    const auto& passes = parsed->subShaders[static_cast<size_t>(parsed->activeSubShader)]->GetPasses();
    if (pass < 0 || pass >= static_cast<int>(passes.size()))
        return 0;
    return static_cast<uint32_t>(passes[static_cast<size_t>(pass)]->lightModeAndOptions) & 0xFFFFu;
}

// By name through the script mapper (legacy names included); null when
// none. A null name is looked up as the empty name.
ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    Shader* shader = Shader::Find(name != nullptr ? ScriptStringToUtf8(name).c_str() : "");
    return shader != nullptr ? GetOrCreateScriptObject(shader) : nullptr;
}

Material& Self(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<Material>(self);
}

FastPropertyName PropertyId(int32_t id)
{
    FastPropertyName property;
    property.index = id;
    return property;
}

void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    // Strict: a null or destroyed shader raises before anything is made.
    Shader* native = ScriptObjectToNativeOrThrow<Shader>(shader);
    if (Material* material = Material::CreateWithShader(native, 0))
        BindScriptObject(self, material);
}

void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    if (Material* material = Material::CreateCopy(*ScriptObjectToNativeOrThrow<Material>(source), 0))
        BindScriptObject(self, material);
}

void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t id, const ColorRGBA* color)
{
    Self(self).SetColor(PropertyId(id), *color);
}

ColorRGBA Material_GetColor(ScriptingObjectPtr self, int32_t id)
{
    return Self(self).GetColor(PropertyId(id));
}

void Material_SetFloat(ScriptingObjectPtr self, int32_t id, float value)
{
    Self(self).SetFloat(PropertyId(id), value);
}

// A null or destroyed texture clears the property's texture.
void Material_SetTexture(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    Material& material = Self(self);
    Object* object = ScriptObjectToNative<Object>(texture);
    Texture* native = nullptr;
    if (object != nullptr && IsClassDerivedFrom(object->GetClassID(), kTexEnvTextureClassID))
        native = GetTexEnvTextureAccess().textureFromObject(object);
    material.SetTexture(PropertyId(id), native);
}

ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, int32_t id)
{
    Material& material = Self(self);
    // Null when building the sheet ran a log handler that destroyed the material.
    if (material.GetPropertySheet() == nullptr)
        return nullptr;
    const auto& texEnvs = material.GetSavedProperties().m_TexEnvs;
    const auto found = texEnvs.find(PropertyId(id));
    if (found == texEnvs.end() || found->second.m_Texture == 0)
        return nullptr;
    Object* texture = pptr_detail::DereferenceInstanceId(found->second.m_Texture, kTexEnvTextureClassID);
    return texture != nullptr ? GetOrCreateScriptObject(texture) : nullptr;
}

bool Material_HasProperty(ScriptingObjectPtr self, int32_t id)
{
    return Self(self).HasProperty(PropertyId(id));
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return Self(self).GetPassCount();
}

// Never raises for a bad index: one at or past the count is logged, one the
// quality level leaves out answers false silently.
bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = Self(self);
    // Resolving the shader may load it from file, and a log handler run by
    // the load may destroy the material: it is resolved once, then checked.
    const ObjectLifeCheck life(material);
    Shader* shader = material.GetShader();
    if (!life.IsAlive())
        return false;
    const int passCount = Material::GetPassCountOf(shader);
    // A negative index is as far out of range as one past the end.
    if (pass < 0 || pass >= passCount)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                      pass, material.GetName(), passCount);
        LogMessage(message, 0, "", __LINE__, kLogModeError, material.GetInstanceID(), 0);
        return false;
    }
    if (s_PassQualityCheck != nullptr && !s_PassQualityCheck(RequiredOptionsOfShaderPass(shader, pass)))
        return false;
    // What an immediate mesh draw from script code draws with next. A pass
    // that applied nothing (a grab pass, one the first subshader lacks)
    // leaves no channels, so the draw refuses rather than reuse an earlier pass.
    ImmediatePassState& state = GetImmediatePassState();
    state.shader = PPtr<Shader>(shader);
    state.channels = nullptr;
    if (const ChannelAssigns* channels = material.SetPassOfShader(shader, pass, 0))
    {
        state.prepared = *channels;
        state.channels = &state.prepared;
    }
    return state.channels != nullptr;
}

template<class Function>
void Bind(const char* name, Function* function)
{
    RegisterInternalCall(name, function);
}
} // namespace

// The options the pass of the material's active subshader requires.
uint32_t RequiredOptionsOfPass(const Material& material, int pass)
{
    return RequiredOptionsOfShaderPass(material.GetShader(), pass);
}

ImmediatePassState& GetImmediatePassState()
{
    static ImmediatePassState s_State;
    return s_State;
}

void SetScriptPassQualityCheck(PassQualityCheck check)
{
    s_PassQualityCheck = check;
}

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
