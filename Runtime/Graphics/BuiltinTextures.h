#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

class Texture2D;

// The small textures the engine makes from code at graphics start-up: the
// ones behind the device's fourteen built-in texture names, and the defaults
// for lights, halos and texture properties without a texture. Run-time
// objects (hide flags 13), made once and kept for the whole run.

// Called for every pixel in row order (row 0 first, x increasing) with the
// pixel's address.
typedef void (*BuiltinTexelFill)(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);

// Makes a run-time texture of one image, anisotropy 0, fills it and uploads
// it (rebuilding the mip maps when it has them). Null when the size or format
// is refused.
Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTexelFill fill, bool mipMaps);

// Creates everything once (later calls do nothing) and binds the names.
void InitBuiltinTextures();
// Sets each of the device's built-in texture environments to its texture and
// its "<name>_TexelSize" vector to (1 / width, 1 / height, width, height).
void BindBuiltinTextures();
// Destroys the textures at graphics shutdown; a later InitBuiltinTextures makes them anew.
void CleanupBuiltinTextures();

// The 4 x 4 x 16 Alpha8 pixels of the dither mask, slice by slice: slice s
// has s pixels at 255 for s up to 7, and 16 - (15 - s) from slice 8 on
// (slice 8 has 9). The mask texture itself needs 3D textures.
constexpr int kDitherMaskPixelCount = 4 * 4 * 16;
void BuildDitherMaskPixels(uint8_t pixels[kDitherMaskPixelCount]);

Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloFalloffTexture();
TextureID GetBuiltinBlackTextureID();
// The texture a property of that dimension (0 none .. 5 any) falls back to; 0 when none.
TextureID GetDefaultTextureIDForDimension(int dimension);
