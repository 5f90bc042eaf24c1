/*
 * Generates small textures from per-pixel functions and points the device's built-in texture slots
 * at them. InitBuiltinTextures creates the set when the shared static record is not yet marked as
 * created, then binds the slots on each call. The record keeps instance ids instead of pointers,
 * and the binding code and the texture getters resolve them on use, so a texture that failed or is
 * gone comes out as null. CleanupBuiltinTextures destroys the objects and resets the record, after
 * which initialisation can run again.
 */
#include "Runtime/Graphics/BuiltinTextures.h"
#include <cmath>
#include <cstring>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"

namespace
{
constexpr int kBuiltinHideFlags = 13;

// Instance ids of the textures, resolved on use.
struct BuiltinTextureIds
{
    // Set at the end of CreateAll even if single textures failed, so a failed one stays at id 0
    // and is not retried until after a cleanup.
    bool created = false;
    InstanceID white = 0, black = 0, red = 0, grey = 0, flatNormal = 0, ramp = 0, randomRotations = 0;
    InstanceID attenuation = 0, haloFalloff = 0, default2D = 0, defaultCube = 0;
    // Made only when the device has 3D textures.
    InstanceID default3D = 0, ditherMask = 0;
    // Device texture ids indexed by dimension value, taken once at creation, unlike the instance
    // ids above that are resolved on each use.
    TextureID defaultForDimension[6];
};

BuiltinTextureIds& Builtins()
{
    static BuiltinTextureIds ids;
    return ids;
}

// The random-number state of the rotation texture (xorshift128).
struct RotationRandom
{
    // A fixed start state gives the same sequence on every run. At least one word must be
    // non-zero, or the generator would return 0 forever.
    uint32_t x = 0, y = 1, z = 0x6C078966U, w = 0x714ACB3FU;

    uint32_t Next()
    {
        // On the first call x is 0, so t is 0 and the result is w ^ (w >> 19) = 0x714AC516. The
        // seeds in y, z and w reach t on the following three calls.
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// A run-time volume holding `voxels` (the whole volume), uploaded at once.
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, const uint8_t* voxels, bool pointFilter)
{
    auto* texture = static_cast<Texture3D*>(CreateObjectOfClass(Texture3D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(width, height, depth, format, false))
    {
        // The object already exists when its size or format is refused, so it has to be destroyed
        // here; the caller gets only null.
        DestroyObjectImmediate(texture);
        return nullptr;
    }
    // Point sampling keeps the mask's texels at exactly 0 or 255 instead of blending neighbours.
    if (pointFilter)
        texture->SetFilterMode(0);
    texture->GetSettings().m_Aniso = 0;
    // The copy length comes from the texture, so the caller's array must be at least that long: 4
    // bytes for the 1 x 1 x 1 RGBA32 default, 256 for the 4 x 4 x 16 Alpha8 mask.
    std::memcpy(texture->GetVoxels(), voxels, texture->GetDataSize());
    texture->Apply(false);
    return texture;
}

// The fill callback has no parameter for private state, so the generator lives here and carries
// its sequence from one pixel to the next.
RotationRandom& Rotations()
{
    static RotationRandom random;
    return random;
}

void FillRGBA(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

void FillWhite(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    FillRGBA(pixel, 255, 255, 255, 255);
}
// Alpha is 0 as well, so this is transparent black and not opaque black.
void FillBlack(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    FillRGBA(pixel, 0, 0, 0, 0);
}
void FillRed(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    FillRGBA(pixel, 255, 0, 0, 0);
}
void FillGrey(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    FillRGBA(pixel, 127, 127, 127, 127);
}
// Read back as 2 * c - 1, 127 gives about -0.004 and 255 gives 1, which is a normal pointing
// almost exactly along z.
void FillFlatNormal(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    FillRGBA(pixel, 127, 127, 255, 127);
}
void FillRamp(Texture2D&, uint8_t* pixel, int x, int, int, int)
{
    // The cast is exact only for widths up to 256, the width CreateAll uses; beyond that the ramp
    // would start over at 0.
    const uint8_t v = static_cast<uint8_t>(x);
    FillRGBA(pixel, v, v, v, v);
}
void FillDefault(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    FillRGBA(pixel, 128, 128, 128, 128);
}

// Stores a random 2 x 2 rotation (cos, -sin, sin, cos), each term moved from -1..1 to 0..1 to fit
// a byte. Each pixel takes one number from the shared generator, so the result depends on the
// order in which pixels are visited.
void FillRandomRotation(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    const uint32_t number = Rotations().Next();
    // The low 23 bits times 2^-23 give a fraction from 0 up to but not including 1, then scaled to
    // a full turn. For example, 0x400000 gives 0.5 and so half a turn, with cos = -1 and sin about
    // 0.
    const float angle = static_cast<float>(number & 0x7FFFFFU) * 1.1920929e-7F * 6.2831855F;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    FillRGBA(pixel, ChannelToByte(c * 0.5F + 0.5F), ChannelToByte(-s * 0.5F + 0.5F), ChannelToByte(s * 0.5F + 0.5F),
             ChannelToByte(c * 0.5F + 0.5F));
}

// The lights' attenuation over normalised distance: 1 / (1 + 25 x), faded
// linearly to 0 between 0.64 and 1.
float AttenuationAt(float x)
{
    if (x >= 1.0F)
        return 0.0F;
    const float curve = 1.0F / (1.0F + 25.0F * x);
    const float fadeStart = 0.64F;
    if (x <= fadeStart)
        return curve;
    // The fade factor is 1 at 0.64, so the two parts join without a step. At 0.82 it is 0.5, and
    // the curve's 1 / 21.5 = 0.047 becomes 0.023.
    return curve * (1.0F - (x - fadeStart) / (1.0F - fadeStart));
}

// Texel x stands for distance x / width, so the first is 65535 and distance 1 itself is not
// stored. With 1024 texels the last one is 7, which clamping then repeats for anything farther
// away.
void FillAttenuation16(Texture2D&, uint8_t* pixel, int x, int, int width, int)
{
    const float f = AttenuationAt(static_cast<float>(x) / static_cast<float>(width));
    const uint16_t texel = static_cast<uint16_t>(std::floor(f * 65535.0F + 0.5F));
    // Writes the 16-bit texel low byte first, whatever the byte order of the processor.
    pixel[0] = static_cast<uint8_t>(texel & 0xFF);
    pixel[1] = static_cast<uint8_t>(texel >> 8);
}

// The same curve in 255 steps, for devices without Alpha16. The far tail rounds to 0 here: the
// last of 1024 texels, 7 in the 16-bit version, is 0.
void FillAttenuation8(Texture2D&, uint8_t* pixel, int x, int, int width, int)
{
    const float f = AttenuationAt(static_cast<float>(x) / static_cast<float>(width));
    *pixel = static_cast<uint8_t>(std::floor(f * 255.0F + 0.5F));
}

// Falls off with the squared distance from the centre texel. At 64 x 64, texel (32, 32) is 255,
// (48, 32) has g = 0.25 and gets 191, and the corner (0, 0) has g = 2 and gets 0. Both sizes must
// be at least 2, since half of 1 is 0 and is used as a divisor.
void FillHaloFalloff(Texture2D&, uint8_t* pixel, int x, int y, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const float dx = static_cast<float>(x - halfWidth) / static_cast<float>(halfWidth);
    const float dy = static_cast<float>(y - halfHeight) / static_cast<float>(halfHeight);
    const float g = dx * dx + dy * dy;
    *pixel = g > 1.0F ? 0 : static_cast<uint8_t>(std::floor((1.0F - g) * 255.0F + 0.5F));
}

void SetClamp(Texture2D& texture)
{
    texture.GetSettings().m_WrapMode = kTexWrapClamp;
    // The wrap mode is changed after the texture was created and uploaded, so the settings have to
    // be applied again.
    texture.ApplySettings();
}

// A texture that could not be made is recorded as id 0, which lets CreateAll carry on with the
// others.
InstanceID IdOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

// Calls the fill with each face pixel's direction: u and v run from -1 at the
// face's first pixel across it.
typedef void (*CubeTexelFill)(uint8_t* pixel, float dx, float dy, float dz);

// Fills level 0 of each face only. The direction passed on is not normalised: its largest
// component is 1 or -1, and the fill must scale it if it needs unit length.
void FillCubemapFaces(Cubemap& cubemap, CubeTexelFill fill)
{
    const int n = cubemap.GetDataWidth();
    for (int face = 0; face < Cubemap::kFaceCount; ++face)
    {
        PixelImage level;
        if (!cubemap.ViewMipImage(level, face, 0))
            return;
        const int bytes = GetBytesPerPixel(level.GetFormat());
        for (int j = 0; j < n; ++j)
        {
            for (int k = 0; k < n; ++k)
            {
                // For n = 4, u takes the values -1, -0.5, 0 and 0.5, so it does not reach 1. For n
                // = 1 the single pixel has u = v = -1, a corner of the face and not its centre.
                const float u = 2.0F * static_cast<float>(k) / static_cast<float>(n) - 1.0F;
                const float v = 2.0F * static_cast<float>(j) / static_cast<float>(n) - 1.0F;
                // One row per face in the cubemap's storage order: +X, -X, +Y, -Y, +Z, -Z.
                const float directions[6][3] = {{1, -v, -u}, {-1, -v, u}, {u, 1, v}, {u, -1, -v}, {u, -v, 1}, {-u, -v, -1}};
                // Rows are located through the image's own row size, so padding at the end of a
                // row would not shift the pixels.
                uint8_t* pixel = level.GetPixels() + static_cast<size_t>(j) * level.GetRowBytes() + k * bytes;
                fill(pixel, directions[face][0], directions[face][1], directions[face][2]);
            }
        }
    }
}

void FillCubeGrey(uint8_t* pixel, float, float, float)
{
    FillRGBA(pixel, 128, 128, 128, 128);
}

Cubemap* CreateDefaultCubemap()
{
    auto* cubemap = static_cast<Cubemap*>(CreateObjectOfClass(Cubemap::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (cubemap == nullptr)
        return nullptr;
    cubemap->SetHideFlags(kBuiltinHideFlags);
    if (!cubemap->InitTexture(1, 1, RGBA32, 0, Cubemap::kFaceCount))
        return cubemap;
    FillCubemapFaces(*cubemap, &FillCubeGrey);
    cubemap->UpdateImageDataDontTouchMipmap();
    SetClamp(*cubemap);
    return cubemap;
}

void CreateAll()
{
    BuiltinTextureIds& ids = Builtins();
    // Restarts the sequence so that the rotation texture has the same texels when the set is made
    // again after a cleanup.
    Rotations() = RotationRandom();
    ids.white = IdOf(CreateBuiltinTexture2D(4, 4, RGBA32, &FillWhite, false));
    ids.black = IdOf(CreateBuiltinTexture2D(4, 4, RGBA32, &FillBlack, false));
    ids.red = IdOf(CreateBuiltinTexture2D(4, 4, RGBA32, &FillRed, true));
    ids.grey = IdOf(CreateBuiltinTexture2D(4, 4, RGBA32, &FillGrey, false));
    ids.flatNormal = IdOf(CreateBuiltinTexture2D(4, 4, RGBA32, &FillFlatNormal, false));
    Texture2D* ramp = CreateBuiltinTexture2D(256, 2, RGBA32, &FillRamp, false);
    if (ramp != nullptr)
        SetClamp(*ramp);
    ids.ramp = IdOf(ramp);
    ids.randomRotations = IdOf(CreateBuiltinTexture2D(16, 16, RGBA32, &FillRandomRotation, false));

    const bool sixteenBit = GetGraphicsCaps().supportsTextureFormat[Alpha16];
    Texture2D* attenuation = sixteenBit ? CreateBuiltinTexture2D(1024, 1, Alpha16, &FillAttenuation16, false)
                                        : CreateBuiltinTexture2D(1024, 1, Alpha8, &FillAttenuation8, false);
    if (attenuation != nullptr)
        SetClamp(*attenuation);
    ids.attenuation = IdOf(attenuation);
    Texture2D* halo = CreateBuiltinTexture2D(64, 64, Alpha8, &FillHaloFalloff, false);
    if (halo != nullptr)
        SetClamp(*halo);
    ids.haloFalloff = IdOf(halo);

    Texture2D* default2D = CreateBuiltinTexture2D(16, 16, RGBA32, &FillDefault, false);
    ids.default2D = IdOf(default2D);
    Cubemap* defaultCube = CreateDefaultCubemap();
    ids.defaultCube = IdOf(defaultCube);

    // Clears all six entries first, so a dimension that gets no texture below, such as 3D on a
    // device without it, yields an empty id.
    for (TextureID& id : ids.defaultForDimension)
        id = TextureID();
    if (default2D != nullptr)
    {
        ids.defaultForDimension[kTexDim2D] = default2D->GetTextureID();
        // A property that accepts any dimension falls back to the 2D default.
        ids.defaultForDimension[kTexDimAny] = default2D->GetTextureID();
    }
    if (defaultCube != nullptr)
        ids.defaultForDimension[kTexDimCube] = defaultCube->GetTextureID();
    // The 3D default and the dither mask exist only where the device has 3D textures.
    if (GetGraphicsCaps().has3DTextures)
    {
        static const uint8_t kGrey[4] = {128, 128, 128, 128};
        Texture3D* default3D = CreateBuiltinTexture3D(1, 1, 1, RGBA32, kGrey, false);
        ids.default3D = IdOf(default3D);
        if (default3D != nullptr)
            ids.defaultForDimension[kTexDim3D] = default3D->GetTextureID();
        // A local buffer is enough, because CreateBuiltinTexture3D copies the voxels before it
        // returns.
        uint8_t dither[kDitherMaskPixelCount];
        BuildDitherMaskPixels(dither);
        ids.ditherMask = IdOf(CreateBuiltinTexture3D(4, 4, 16, Alpha8, dither, true));
    }
    ids.created = true;
}

InstanceID SlotTexture(int slot)
{
    const BuiltinTextureIds& ids = Builtins();
    // The position in this table is the device's slot number, so its order must match the device's
    // built-in texture names. Grey serves slots 3 and 4, the ramp 5 and 6, and black 1 and 8 to
    // 11. The slot is not range checked.
    const InstanceID slots[kBuiltinTextureCount] = {
        ids.white, ids.black, ids.red,   ids.grey,  ids.grey,  ids.ramp,       ids.ramp,
        ids.flatNormal, ids.black, ids.black, ids.black, ids.black, ids.ditherMask, ids.randomRotations,
    };
    return slots[slot];
}
} // namespace

Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTexelFill fill, bool mipMaps)
{
    auto* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(width, height, format, mipMaps ? kTexCreateMipMaps : 0, 1))
    {
        DestroyObjectImmediate(texture);
        return nullptr;
    }
    texture->GetSettings().m_Aniso = 0;
    // The format must have a fixed whole number of bytes per pixel, as the fill loop moves on by
    // this amount.
    const int bytes = GetBytesPerPixel(format);
    // The pointer runs straight through the first level, with no gap between rows. Lower mip
    // levels are not filled here.
    uint8_t* pixel = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            fill(*texture, pixel, x, y, width, height);
            pixel += bytes;
        }
    }
    // Only the first branch derives the smaller levels from the one just filled; the second
    // uploads the pixels as they are.
    if (mipMaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

void InitBuiltinTextures()
{
    if (!Builtins().created)
        CreateAll();
    // Runs even when the textures already exist, so calling this again refreshes the slots of
    // whichever device is active now.
    BindBuiltinTextures();
}

void BindBuiltinTextures()
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    BuiltinShaderParams& params = device->GetBuiltinParamValues();
    for (int slot = 0; slot < kBuiltinTextureCount; ++slot)
    {
        ::BuiltinTexEnv& env = params.GetTexEnv(slot);
        const Texture* texture = PPtr<Texture>(SlotTexture(slot)).Get();
        // A slot without a texture is cleared explicitly instead of keeping its previous id. Slot
        // 12, the dither mask, ends up this way on a device without 3D textures.
        env.texture = texture != nullptr ? texture->GetTextureID() : TextureID();
        env.dimension = texture != nullptr ? texture->GetDimension() : kTexDimNone;
        env.uvScale[0] = env.uvScale[1] = 1.0F;
        int vectorIndex = -1;
        const std::string vectorName = std::string(GetBuiltinTextureName(slot)) + "_TexelSize";
        // Not every slot needs a size vector: when the shader parameters know no such name, the
        // texture is still bound and only the vector is left out.
        if (texture == nullptr || !FindBuiltinVectorParam(vectorName.c_str(), &vectorIndex))
            continue;
        params.GetVector(vectorIndex) = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                                 static_cast<float>(texture->GetGLWidth()),
                                                 static_cast<float>(texture->GetGLHeight()));
    }
}

void CleanupBuiltinTextures()
{
    BuiltinTextureIds& ids = Builtins();
    for (InstanceID id : {ids.white, ids.black, ids.red, ids.grey, ids.flatNormal, ids.ramp, ids.randomRotations,
                          ids.attenuation, ids.haloFalloff, ids.default2D, ids.defaultCube, ids.default3D, ids.ditherMask})
    {
        // Ids of 0 and objects that were already destroyed both resolve to null and are passed
        // over.
        if (Object* object = PPtr<Object>(id).Get())
            DestroyObjectImmediate(object);
    }
    // Also drops the created mark and the per-dimension ids, so GetDefaultTextureIDForDimension
    // returns empty ids from here on.
    ids = BuiltinTextureIds();
}

void BuildDitherMaskPixels(uint8_t pixels[kDitherMaskPixelCount])
{
    // The order in which a slice's pixels turn on; 9 marks the eight that
    // turn on only past the middle.
    static const int kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    // Slices are built in mirrored pairs, s and 15 - s, each the exact inverse of the other. Pair
    // 0 gives an all-0 slice 0 and an all-255 slice 15.
    for (int s = 0; s < 8; ++s)
    {
        uint8_t* low = pixels + s * 16;
        uint8_t* high = pixels + (15 - s) * 16;
        for (int j = 0; j < 16; ++j)
        {
            // For s = 3 the entries 0, 1 and 2 pass, so slice 3 has 3 pixels lit and slice 12 the
            // other 13. An entry of 9 is above every s, so those pixels are lit only in the upper
            // eight slices.
            low[j] = kPattern[j] < s ? 255 : 0;
            high[j] = kPattern[j] < s ? 0 : 255;
        }
    }
}

// Null before InitBuiltinTextures, after CleanupBuiltinTextures, or when creating the texture
// failed; the three getters below behave the same way.
Texture2D* GetBuiltinWhiteTexture()
{
    return PPtr<Texture2D>(Builtins().white).Get();
}

Texture2D* GetBuiltinBlackTexture()
{
    return PPtr<Texture2D>(Builtins().black).Get();
}

Texture2D* GetBuiltinAttenuationTexture()
{
    return PPtr<Texture2D>(Builtins().attenuation).Get();
}

Texture2D* GetBuiltinHaloFalloffTexture()
{
    return PPtr<Texture2D>(Builtins().haloFalloff).Get();
}

TextureID GetBuiltinBlackTextureID()
{
    const Texture2D* black = GetBuiltinBlackTexture();
    return black != nullptr ? black->GetTextureID() : TextureID();
}

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    // kTexDimAny is the last valid index of the table, so anything outside 0 to that value gets an
    // empty id instead of reading past the array.
    if (dimension < 0 || dimension > kTexDimAny)
        return TextureID();
    return Builtins().defaultForDimension[dimension];
}
