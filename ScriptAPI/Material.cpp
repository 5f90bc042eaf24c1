/*
 * Forwards the script-side Shader and Material methods to the engine through ScriptCall slots
 * bound by signature text. Property access has two layers: a name overload turns the name into an
 * id with Shader::PropertyToID and then calls the id overload, which makes the engine call.
 * Constructors set up the Object base first and then ask the engine to create the material behind
 * this object. RegisterMaterialClasses publishes both classes to a Durnex image, and it has to run
 * after Object and Texture are registered.
 */
#include "ScriptAPI/Material.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace MaterialCalls
{
// The text names the script method, and the template argument gives the matching C++ signature.
// The two must be changed together, since the compiler cannot compare the text with the types.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::String*)> s_Find("OrvelEngine.Shader::Find(System.String)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::String*)> s_PropertyToID("OrvelEngine.Shader::PropertyToID(System.String)");
// The create calls are static on the script side, so the material being built appears in the text
// as an explicit first parameter.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_CreateWithShader(
    "OrvelEngine.Material::Internal_CreateWithShader(OrvelEngine.Material,OrvelEngine.Shader)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_CreateWithMaterial(
    "OrvelEngine.Material::Internal_CreateWithMaterial(OrvelEngine.Material,OrvelEngine.Material)");
// The colour travels by address here, matching the Color& in the text, whereas s_GetColor returns
// its Color by value.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t, Color*)> s_SetColor(
    "OrvelEngine.Material::INTERNAL_CALL_SetColor(OrvelEngine.Material,System.Int32,OrvelEngine.Color&)");
// For an instance method the text leaves out the receiver, but the C++ signature still takes it as
// the first System::Object*.
SCRIPT_CALL_SLOT ScriptCall<Color(System::Object*, int32_t)> s_GetColor("OrvelEngine.Material::GetColor(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t, System::Object*)> s_SetTexture("OrvelEngine.Material::SetTexture(System.Int32,OrvelEngine.Texture)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, int32_t)> s_GetTexture("OrvelEngine.Material::GetTexture(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t, float)> s_SetFloat("OrvelEngine.Material::SetFloat(System.Int32,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, int32_t)> s_HasProperty("OrvelEngine.Material::HasProperty(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetPassCount("OrvelEngine.Material::get_passCount()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, int32_t)> s_SetPass("OrvelEngine.Material::SetPass(System.Int32)");
} // namespace MaterialCalls

namespace
{
// The property names of the main colour and the main texture.
constexpr const char* kPrimaryColorName = "_Color";
// The getter and the setter share this constant, so both reach the same shader property.
constexpr const char* kPrimaryTextureName = "_MainTex";
} // namespace

Ref<Shader> Shader::Find(Ref<System::String> name)
{
    // The slot returns a plain Object pointer and the static_cast does not check the type. It
    // relies on the engine handing back a Shader or null; null stays null through the cast.
    return Ref<Shader>(static_cast<Shader*>(MaterialCalls::s_Find(name.Get())));
}

int32_t Shader::PropertyToID(Ref<System::String> name)
{
    return MaterialCalls::s_PropertyToID(name.Get());
}

void Material::ctor(Ref<Shader> shader)
{
    // The base part is set up before the engine call receives this object.
    Object::ctor();
    Internal_CreateWithShader(Ref<Material>(this), shader);
}

// Differs from the shader constructor only in its parameter type, which is why registration needs
// a cast to tell the two apart.
void Material::ctor(Ref<Material> source)
{
    Object::ctor();
    Internal_CreateWithMaterial(Ref<Material>(this), source);
}

void Material::Internal_CreateWithShader(Ref<Material> self, Ref<Shader> shader)
{
    MaterialCalls::s_CreateWithShader(self.Get(), shader.Get());
}
void Material::Internal_CreateWithMaterial(Ref<Material> self, Ref<Material> source)
{
    MaterialCalls::s_CreateWithMaterial(self.Get(), source.Get());
}
void Material::INTERNAL_CALL_SetColor(Ref<Material> self, int32_t id, Color& color) { MaterialCalls::s_SetColor(self.Get(), id, &color); }

void Material::SetColor(int32_t id, Color color)
{
    // The engine call takes the colour by address. Giving it a local keeps the caller's Color out
    // of reach of that call.
    Color copy = color;
    INTERNAL_CALL_SetColor(Ref<Material>(this), id, copy);
}
// Has its own name instead of being a SetColor overload, unlike the name forms of SetTexture and
// SetFloat.
void Material::SetColorByName(Ref<System::String> name, Color color) { SetColor(Shader::PropertyToID(name), color); }
Color Material::GetColor(int32_t id) { return MaterialCalls::s_GetColor(this, id); }
// The name is looked up again on each call. Code that touches the same property often can keep the
// id from PropertyToID and use the id overload.
Color Material::GetColor(Ref<System::String> name) { return GetColor(Shader::PropertyToID(name)); }

void Material::SetTexture(int32_t id, Ref<Texture> texture) { MaterialCalls::s_SetTexture(this, id, texture.Get()); }
void Material::SetTexture(Ref<System::String> name, Ref<Texture> texture) { SetTexture(Shader::PropertyToID(name), texture); }
// The unchecked cast relies on the engine returning a Texture or null for this id. A null result
// comes back as a null Ref.
Ref<Texture> Material::GetTexture(int32_t id) { return Ref<Texture>(static_cast<Texture*>(MaterialCalls::s_GetTexture(this, id))); }
Ref<Texture> Material::GetTexture(Ref<System::String> name) { return GetTexture(Shader::PropertyToID(name)); }

void Material::SetFloat(int32_t id, float value) { MaterialCalls::s_SetFloat(this, id, value); }
void Material::SetFloat(Ref<System::String> name, float value) { SetFloat(Shader::PropertyToID(name), value); }
// The conversion happens before the call, so the engine sees a plain float property. 16777216
// arrives exactly, but 16777217 has no float of its own and arrives as 16777216.
void Material::SetIntAsFloat(Ref<System::String> name, int32_t value) { SetFloat(name, static_cast<float>(value)); }
bool Material::HasProperty(int32_t id) { return MaterialCalls::s_HasProperty(this, id); }
bool Material::HasProperty(Ref<System::String> name) { return HasProperty(Shader::PropertyToID(name)); }

// The four primary accessors build the property name with NewString and go through the name
// overloads, so one access costs a string and an id lookup on top of the engine call.
Color Material::get_primaryColor() { return GetColor(Durnex::NewString(kPrimaryColorName)); }
void Material::set_primaryColor(Color color) { SetColorByName(Durnex::NewString(kPrimaryColorName), color); }
Ref<Texture> Material::get_primaryTexture() { return GetTexture(Durnex::NewString(kPrimaryTextureName)); }
void Material::set_primaryTexture(Ref<Texture> texture) { SetTexture(Durnex::NewString(kPrimaryTextureName), texture); }

int32_t Material::get_passCount() { return MaterialCalls::s_GetPassCount(this); }
// The pass index goes to the engine without a range check here, and the engine's answer is
// returned unchanged.
bool Material::SetPass(int32_t pass) { return MaterialCalls::s_SetPass(this, pass); }

void RegisterMaterialClasses(Durnex::Image* image)
{
    using namespace Durnex;
    using FindByName = Ref<Shader> (*)(Ref<System::String>);
    // Static methods are registered as plain function pointers, so FindByName has no class in its
    // type, unlike the Material aliases below.
    ClassBuilder<Shader>(image, "OrvelEngine", "Shader")
        .Parent<Object>()
        .Method<static_cast<FindByName>(&Shader::Find)>("Find")
        .Method<&Shader::PropertyToID>("PropertyToID")
        .Build();
    using WithShader = void (Material::*)(Ref<Shader>);
    using WithMaterial = void (Material::*)(Ref<Material>);
    using ColorById = Color (Material::*)(int32_t);
    using ColorByName = Color (Material::*)(Ref<System::String>);
    using SetColorById = void (Material::*)(int32_t, Color);
    using SetTextureById = void (Material::*)(int32_t, Ref<Texture>);
    using SetTextureByName = void (Material::*)(Ref<System::String>, Ref<Texture>);
    using TextureById = Ref<Texture> (Material::*)(int32_t);
    using TextureByName = Ref<Texture> (Material::*)(Ref<System::String>);
    using FloatById = void (Material::*)(int32_t, float);
    using FloatByName = void (Material::*)(Ref<System::String>, float);
    using HasById = bool (Material::*)(int32_t);
    using HasByName = bool (Material::*)(Ref<System::String>);
    // Marks the three engine entry points as private on the script side, although they are public
    // in C++.
    const MemberOptions internal{.flags = kMethodPrivate};
    // The address of an overloaded member is ambiguous on its own, so the casts pick one overload
    // by its exact signature. Both overloads then share one script name and differ by parameter
    // types. A new overload of a method that is registered without a cast, such as SetPass, would
    // need an alias and a cast here too.
    ClassBuilder<Material>(image, "OrvelEngine", "Material")
        .Parent<Object>()
        .Constructor<static_cast<WithShader>(&Material::ctor)>()
        .Constructor<static_cast<WithMaterial>(&Material::ctor)>()
        .Method<static_cast<SetColorById>(&Material::SetColor)>("SetColor")
        .Method<&Material::SetColorByName>("SetColorByName")
        .Method<static_cast<ColorById>(&Material::GetColor)>("GetColor")
        .Method<static_cast<ColorByName>(&Material::GetColor)>("GetColor")
        .Method<static_cast<SetTextureById>(&Material::SetTexture)>("SetTexture")
        .Method<static_cast<SetTextureByName>(&Material::SetTexture)>("SetTexture")
        .Method<static_cast<TextureById>(&Material::GetTexture)>("GetTexture")
        .Method<static_cast<TextureByName>(&Material::GetTexture)>("GetTexture")
        .Method<static_cast<FloatById>(&Material::SetFloat)>("SetFloat")
        .Method<static_cast<FloatByName>(&Material::SetFloat)>("SetFloat")
        .Method<&Material::SetIntAsFloat>("SetIntAsFloat")
        .Method<static_cast<HasById>(&Material::HasProperty)>("HasProperty")
        .Method<static_cast<HasByName>(&Material::HasProperty)>("HasProperty")
        .Method<&Material::get_primaryColor>("get_primaryColor")
        .Method<&Material::set_primaryColor>("set_primaryColor")
        .Method<&Material::get_primaryTexture>("get_primaryTexture")
        .Method<&Material::set_primaryTexture>("set_primaryTexture")
        .Method<&Material::get_passCount>("get_passCount")
        .Method<&Material::SetPass>("SetPass")
        .Method<&Material::Internal_CreateWithShader>("Internal_CreateWithShader", internal)
        .Method<&Material::Internal_CreateWithMaterial>("Internal_CreateWithMaterial", internal)
        .Method<&Material::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", internal)
        .Build();
}
} // namespace OrvelEngine
