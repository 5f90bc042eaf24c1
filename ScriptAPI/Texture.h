#pragma once
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.Texture: the size every texture kind answers. A bare Texture
// made by a script has no engine object.
class Texture : public Object
{
public:
    int32_t get_width();
    int32_t get_height();

    static int32_t Internal_GetWidth(Ref<Texture> texture);
    static int32_t Internal_GetHeight(Ref<Texture> texture);
};

// OrvelEngine.Texture2D: a 2D image. Pixel access needs a readable texture
// and raises OrvelException otherwise; loading a file does not.
class Texture2D : public Texture
{
public:
    // A width x height ARGB32 texture with mipmaps, in the non-linear colour space.
    void ctor(int32_t width, int32_t height);

    static Ref<Texture2D> get_whiteTexture();
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixelBilinear(float u, float v);
    // PNG or JPEG bytes; other bytes leave the small error image.
    bool LoadImage(Ref<Durnex::Array<uint8_t>> data);
    // Uploads the pixels, rebuilding the mipmaps, and stays readable.
    void Apply();
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    static void Internal_Create(Ref<Texture2D> texture, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                                void* nativeTexture);
    static void INTERNAL_CALL_SetPixel(Ref<Texture2D> texture, int32_t x, int32_t y, Color& color);
};

// OrvelEngine.RenderTexture: a texture cameras draw into.
class RenderTexture : public Texture
{
public:
    int32_t get_width();
    int32_t get_height();

    static int32_t Internal_GetWidth(Ref<RenderTexture> texture);
    static int32_t Internal_GetHeight(Ref<RenderTexture> texture);
};

// Texture, Texture2D and RenderTexture (before the camera and material classes).
void RegisterTextureClasses(Durnex::Image* image);
} // namespace OrvelEngine
