/*
 * Gives scripts their texture classes as thin wrappers over native calls; no size or pixel is kept
 * on this side. A public method passes its object, and any defaults, to a static Internal_ or
 * INTERNAL_CALL_ method or straight to a call slot. A texture made by the Texture2D constructor
 * gets its native part there, before any other method is used on it. RegisterTextureClasses
 * describes the classes to the script runtime, base class first.
 */
#include "ScriptAPI/Texture.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
typedef System::Object* ObjectPtr;

SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_TextureWidth("OrvelEngine.Texture::Internal_GetWidth(OrvelEngine.Texture)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_TextureHeight("OrvelEngine.Texture::Internal_GetHeight(OrvelEngine.Texture)");
// The two booleans are mipmap and then linear. They have the same type, so swapping them would
// compile and create a different texture.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t, int32_t, int32_t, bool, bool, void*)> s_Create(
    "OrvelEngine.Texture2D::Internal_Create(OrvelEngine.Texture2D,System.Int32,System.Int32,OrvelEngine.TextureFormat,System.Boolean,"
    "System.Boolean,System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr()> s_WhiteTexture("OrvelEngine.Texture2D::get_whiteTexture()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t, int32_t, Color*)> s_SetPixel(
    "OrvelEngine.Texture2D::INTERNAL_CALL_SetPixel(OrvelEngine.Texture2D,System.Int32,System.Int32,OrvelEngine.Color&)");
// This call returns its colour by value, while the SetPixel call above takes one by pointer, as
// the & in its signature shows.
SCRIPT_CALL_SLOT ScriptCall<Color(ObjectPtr, float, float)> s_GetPixelBilinear("OrvelEngine.Texture2D::GetPixelBilinear(System.Single,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr, System::Array*)> s_LoadImage("OrvelEngine.Texture2D::LoadImage(System.Byte[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, bool, bool)> s_Apply("OrvelEngine.Texture2D::Apply(System.Boolean,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_RenderTextureWidth("OrvelEngine.RenderTexture::Internal_GetWidth(OrvelEngine.RenderTexture)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_RenderTextureHeight("OrvelEngine.RenderTexture::Internal_GetHeight(OrvelEngine.RenderTexture)");

// Passed as the TextureFormat argument, which crosses to the native side as a plain 32-bit
// integer.
constexpr int32_t kFormatARGB32 = 5;
} // namespace

int32_t Texture::get_width() { return Internal_GetWidth(Ref<Texture>(this)); }
int32_t Texture::get_height() { return Internal_GetHeight(Ref<Texture>(this)); }
int32_t Texture::Internal_GetWidth(Ref<Texture> texture) { return s_TextureWidth(texture.Get()); }
int32_t Texture::Internal_GetHeight(Ref<Texture> texture) { return s_TextureHeight(texture.Get()); }

void Texture2D::ctor(int32_t width, int32_t height)
{
    // The base part is set up before the object is handed to the native call. The constructor
    // offers only a width and a height: the format is fixed, mipmaps are on, linear is off, and
    // the null pointer means that no existing native texture is passed in.
    Object::ctor();
    Internal_Create(Ref<Texture2D>(this), width, height, kFormatARGB32, true, false, nullptr);
}

void Texture2D::Internal_Create(Ref<Texture2D> texture, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                                void* nativeTexture)
{
    s_Create(texture.Get(), width, height, format, mipmap, linear, nativeTexture);
}

Ref<Texture2D> Texture2D::get_whiteTexture() { return Ref<Texture2D>(static_cast<Texture2D*>(s_WhiteTexture())); }

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    // The next call takes the colour by reference. It gets this local, so nothing done through the
    // reference can reach the caller's value.
    Color copy = color;
    INTERNAL_CALL_SetPixel(Ref<Texture2D>(this), x, y, copy);
}

void Texture2D::INTERNAL_CALL_SetPixel(Ref<Texture2D> texture, int32_t x, int32_t y, Color& color)
{
    s_SetPixel(texture.Get(), x, y, &color);
}

Color Texture2D::GetPixelBilinear(float u, float v) { return s_GetPixelBilinear(this, u, v); }

bool Texture2D::LoadImage(Ref<Durnex::Array<uint8_t>> data)
{
    // The typed array goes up to System::Object and down to System::Array, the type the slot
    // expects. The casts copy no bytes, and a null array is passed on as null.
    return s_LoadImage(this, static_cast<System::Array*>(static_cast<System::Object*>(data.Get())));
}

// The short form updates the mipmaps and leaves the texture readable.
void Texture2D::Apply() { Apply(true, false); }
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) { s_Apply(this, updateMipmaps, makeNoLongerReadable); }

// Render textures ask for their size through their own two slots rather than the ones Texture
// uses, so a change to Texture's getters does not carry over to these.
int32_t RenderTexture::get_width() { return Internal_GetWidth(Ref<RenderTexture>(this)); }
int32_t RenderTexture::get_height() { return Internal_GetHeight(Ref<RenderTexture>(this)); }
int32_t RenderTexture::Internal_GetWidth(Ref<RenderTexture> texture) { return s_RenderTextureWidth(texture.Get()); }
int32_t RenderTexture::Internal_GetHeight(Ref<RenderTexture> texture) { return s_RenderTextureHeight(texture.Get()); }

void RegisterTextureClasses(Durnex::Image* image)
{
    using namespace Durnex;
    const MemberOptions internal{.flags = kMethodPrivate};
    // Has to stay first: both classes below name Texture as their parent. Object, its own parent,
    // is not registered here and so must already be.
    ClassBuilder<Texture>(image, "OrvelEngine", "Texture")
        .Parent<Object>()
        .Method<&Texture::get_width>("get_width")
        .Method<&Texture::get_height>("get_height")
        .Method<&Texture::Internal_GetWidth>("Internal_GetWidth", internal)
        .Method<&Texture::Internal_GetHeight>("Internal_GetHeight", internal)
        .Build();
    using ApplyDefault = void (Texture2D::*)();
    using ApplyWith = void (Texture2D::*)(bool, bool);
    // Apply is registered twice under one name. Each cast picks an overload by its parameters,
    // since &Texture2D::Apply alone would be ambiguous.
    ClassBuilder<Texture2D>(image, "OrvelEngine", "Texture2D")
        .Parent<Texture>()
        .Constructor<&Texture2D::ctor>()
        .Method<&Texture2D::get_whiteTexture>("get_whiteTexture")
        .Method<&Texture2D::SetPixel>("SetPixel")
        .Method<&Texture2D::GetPixelBilinear>("GetPixelBilinear")
        .Method<&Texture2D::LoadImage>("LoadImage")
        .Method<static_cast<ApplyDefault>(&Texture2D::Apply)>("Apply")
        .Method<static_cast<ApplyWith>(&Texture2D::Apply)>("Apply")
        .Method<&Texture2D::Internal_Create>("Internal_Create", internal)
        .Method<&Texture2D::INTERNAL_CALL_SetPixel>("INTERNAL_CALL_SetPixel", internal)
        .Build();
    // Repeats the four size methods under the names Texture uses, so that a lookup on
    // RenderTexture finds its own versions.
    ClassBuilder<RenderTexture>(image, "OrvelEngine", "RenderTexture")
        .Parent<Texture>()
        .Method<&RenderTexture::get_width>("get_width")
        .Method<&RenderTexture::get_height>("get_height")
        .Method<&RenderTexture::Internal_GetWidth>("Internal_GetWidth", internal)
        .Method<&RenderTexture::Internal_GetHeight>("Internal_GetHeight", internal)
        .Build();
}
} // namespace OrvelEngine
