/*
 * Connects script calls to native textures, render textures and gradients. The functions are
 * private to the file, so scripts reach them only after RegisterTextureInternalCalls has bound
 * them by name. Texture calls first turn the script object into its native one, and those that
 * touch existing pixels also pass through ReadableTexture. Gradients work differently: their
 * native pointer sits directly inside the script object, and Gradient_Init and Gradient_Cleanup
 * create and delete what it points to.
 */
#include "Runtime/Graphics/TextureScriptCalls.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsScriptCallBinding.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// The script gradient keeps its engine gradient at this byte.
constexpr int kGradientHandleOffset = 16;

// Returns a reference to the slot inside the script object, so callers can replace the pointer as
// well as read it. The offset must match the script class's field layout, and self must not be
// null, because the address is computed from it.
Gradient*& GradientHandle(ScriptingObjectPtr self)
{
    return *reinterpret_cast<Gradient**>(reinterpret_cast<char*>(self) + kGradientHandleOffset);
}

ScriptingObjectPtr ScriptObjectOrNull(Object* object)
{
    return object != nullptr ? GetOrCreateScriptObject(object) : nullptr;
}

int32_t Texture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    // GetDataWidth is virtual, so each kind of texture answers with its own stored size; a
    // Texture3D returns m_Width.
    return ScriptObjectToNativeOrThrow<Texture>(texture)->GetDataWidth();
}

int32_t Texture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return ScriptObjectToNativeOrThrow<Texture>(texture)->GetDataHeight();
}

// An invalid size or format deletes the new texture again and raises; the
// script object stays unbound.
void Texture2D_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                               void* nativeTexture)
{
    // The code after the null test relies on ThrowOrvelException not returning, since it
    // dereferences the texture at once.
    auto* texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        ThrowOrvelException("Failed to create texture because of invalid parameters.");
    texture->ResetToDefaults();
    // The refusal is logged, and a script log handler hears it at once: it
    // may have destroyed the new texture (found among all textures) already.
    const ObjectLifeCheck life(*texture);
    // The pointer passes through uintptr_t, so a 32-bit address widens to 64 bits without sign
    // extension.
    if (!texture->InitTexture(width, height, static_cast<TextureFormat>(format), mipmap ? kTexCreateMipMaps : 0, 1,
                              static_cast<uint64_t>(reinterpret_cast<uintptr_t>(nativeTexture))))
    {
        if (life.IsAlive())
            DeleteObject(texture);
        ThrowOrvelException("Failed to create texture because of invalid parameters.");
    }
    // The script flag is inverted here: linear gives colour space 0, otherwise 1.
    texture->SetColorSpaceAndApply(linear ? 0 : 1);
    // Binding waits until the texture is initialised, and the awake call comes last, when the
    // script object already refers to it.
    BindScriptObject(self, texture);
    texture->AwakeAfterLoad(kAwakeInstantiated);
}

ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return ScriptObjectOrNull(GetBuiltinWhiteTexture());
}

// The shared gate for SetPixel, GetPixelBilinear and Apply. It raises instead of returning null,
// so callers use the reference without a test.
Texture2D& ReadableTexture(ScriptingObjectPtr self)
{
    Texture2D& texture = *ScriptObjectToNativeOrThrow<Texture2D>(self);
    if (!texture.IsReadable())
        ThrowOrvelException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
                            "texture readable in the Texture Import Settings.",
                            texture.GetName());
    return texture;
}

void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBA* colour)
{
    ReadableTexture(self).SetPixel(0, x, y, *colour);
}

ColorRGBA Texture2D_GetPixelBilinear(ScriptingObjectPtr self, float u, float v)
{
    return ReadableTexture(self).GetPixelBilinear(0, u, v);
}

void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableTexture(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// No readability test: loading replaces the pixels. Block-compressed
// textures cannot take decoded files here.
bool Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    Texture2D& texture = *ScriptObjectToNativeOrThrow<Texture2D>(self);
    const TextureFormat format = texture.GetTextureFormat();
    // The script gets false here instead of an exception, and the texture is left untouched.
    if (format == DXT1 || format == DXT3 || format == DXT5)
        return false;
    // A null array and an empty one both end up as a null pointer with length 0; the element
    // address is taken only when element 0 exists.
    const int32_t length = data != nullptr ? ScriptArrayLength(data) : 0;
    const auto* bytes = length > 0 ? static_cast<const uint8_t*>(ScriptArrayElementAddress(data, 0, 1)) : nullptr;
    return LoadImageIntoTexture(texture, bytes, length > 0 ? static_cast<size_t>(length) : 0, false);
}

int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    // Converts to RenderTexture, not Texture, and reads GetWidth instead of the GetDataWidth used
    // above.
    return ScriptObjectToNativeOrThrow<RenderTexture>(texture)->GetWidth();
}

int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return ScriptObjectToNativeOrThrow<RenderTexture>(texture)->GetHeight();
}

void Gradient_Init(ScriptingObjectPtr self)
{
    // The null check has to come before GradientHandle computes an address from self. The new
    // gradient belongs to the script object until Gradient_Cleanup. The slot's old value is not
    // looked at, so this must run once per object.
    GradientHandle(RequireNonNull(self)) = new Gradient();
}

// The script object's finalizer calls this once; a null handle does nothing.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // The reference is to the object's own slot, so setting it to null clears the field, and a
    // repeated cleanup deletes a null pointer, which does nothing.
    Gradient*& handle = GradientHandle(self);
    delete handle;
    handle = nullptr;
}
} // namespace

void RegisterTextureInternalCalls()
{
    // Each name must match its script declaration exactly, and so must the parameter list of the
    // function bound to it.
    BindGraphicsScriptCall("OrvelEngine.Texture::Internal_GetWidth", &Texture_Internal_GetWidth);
    BindGraphicsScriptCall("OrvelEngine.Texture::Internal_GetHeight", &Texture_Internal_GetHeight);
    BindGraphicsScriptCall("OrvelEngine.Texture2D::Internal_Create", &Texture2D_Internal_Create);
    BindGraphicsScriptCall("OrvelEngine.Texture2D::get_whiteTexture", &Texture2D_get_whiteTexture);
    BindGraphicsScriptCall("OrvelEngine.Texture2D::INTERNAL_CALL_SetPixel", &Texture2D_INTERNAL_CALL_SetPixel);
    BindGraphicsScriptCall("OrvelEngine.Texture2D::GetPixelBilinear", &Texture2D_GetPixelBilinear);
    BindGraphicsScriptCall("OrvelEngine.Texture2D::LoadImage", &Texture2D_LoadImage);
    BindGraphicsScriptCall("OrvelEngine.Texture2D::Apply", &Texture2D_Apply);
    BindGraphicsScriptCall("OrvelEngine.RenderTexture::Internal_GetWidth", &RenderTexture_Internal_GetWidth);
    BindGraphicsScriptCall("OrvelEngine.RenderTexture::Internal_GetHeight", &RenderTexture_Internal_GetHeight);
    BindGraphicsScriptCall("OrvelEngine.Gradient::Init", &Gradient_Init);
    BindGraphicsScriptCall("OrvelEngine.Gradient::Cleanup", &Gradient_Cleanup);
}
