// The built-in textures made at graphics start-up: the device's fourteen
// names, their texel-size vectors, the pixels of each texture, and the
// per-dimension defaults.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"

namespace
{
using namespace texturetest;
using Bytes = std::vector<uint8_t>;

// Reads the built-in textures the way shaders find them: a name gives an index, and the index
// gives the value the device holds. Texture objects are then found by comparing ids, as the
// device's table holds no pointer to them.
class BuiltinTexturesTest : public TextureTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // The cube default and the volumes are objects of these two classes, so both must be
        // registered before a test calls InitBuiltinTextures.
        TextureTest::RegisterExtraClassCallbacks();
        Cubemap::RegisterClassCallbacks();
        Texture3D::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // Runs before the base class takes its own set-up down. Some tests have cleaned up by
        // themselves already, so this can be the second call in a row.
        CleanupBuiltinTextures();
        TextureTest::TearDown();
    }
    // Returns a reference into the device's table, so what it shows changes with a later rebind. A
    // test that needs the old value must copy it first.
    const BuiltinTexEnv& Bound(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTextureParam(name, &index)) << name;
        return m_Device.GetBuiltinParamValues().GetTexEnv(index);
    }
    Vector4f TexelSize(const std::string& name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam((name + "_TexelSize").c_str(), &index)) << name;
        return m_Device.GetBuiltinParamValues().GetVector(index);
    }
    // The texture bound to a name, found among the textures by its id.
    Texture2D* TextureBoundTo(const char* name)
    {
        const TextureID id = Bound(name).texture;
        for (Texture2D* texture : AllTextures())
            if (texture->GetTextureID() == id)
                return texture;
        return nullptr;
    }
    std::vector<Texture2D*> AllTextures()
    {
        std::vector<Object*> objects;
        // The result takes in classes derived from Texture2D: the test of the per-dimension
        // defaults finds its Cubemap in this list.
        FindAllObjectsOfClass(Texture2D::kClassID, &objects, true);
        std::vector<Texture2D*> textures;
        for (Object* object : objects)
            textures.push_back(static_cast<Texture2D*>(object));
        return textures;
    }
};

Bytes Pixel(const Texture2D& texture, int x, int y)
{
    // The pixel size follows the format, so the result has 1 byte for Alpha8, 2 for Alpha16 and 4
    // for RGBA32. Coordinates refer to level 0.
    const int bytes = GetBytesPerPixel(texture.GetTextureFormat());
    const uint8_t* at = texture.GetRawImageData() + (static_cast<size_t>(y) * texture.GetDataWidth() + x) * bytes;
    return Bytes(at, at + bytes);
}

TEST_F(BuiltinTexturesTest, EveryNameIsBoundAndTheAliasesShareTheirTexture)
{
    InitBuiltinTextures();
    // The fourteenth name, _DitherMaskLOD, is left out because it has a texture just when the
    // device supports 3D ones; two tests further down cover both cases.
    const char* names[] = {"white",         "black",         "red",  "gray",     "grey",           "grayscaleRamp",
                           "greyscaleRamp", "bump",          "lightmap", "orvel_Lightmap", "orvel_LightmapInd",
                           "orvel_LightmapThird", "orvel_RandomRotation16"};
    for (const char* name : names)
    {
        EXPECT_TRUE(Bound(name).texture.IsValid()) << name;
        EXPECT_EQ(Bound(name).dimension, kTexDim2D) << name;
        EXPECT_NE(TextureBoundTo(name), nullptr) << name;
    }
    EXPECT_EQ(Bound("gray").texture, Bound("grey").texture);
    EXPECT_EQ(Bound("grayscaleRamp").texture, Bound("greyscaleRamp").texture);
    for (const char* black : {"lightmap", "orvel_Lightmap", "orvel_LightmapInd", "orvel_LightmapThird"})
        EXPECT_EQ(Bound(black).texture, Bound("black").texture) << black;
    EXPECT_EQ(Bound("black").texture, GetBuiltinBlackTextureID());
    EXPECT_EQ(Bound("white").texture, GetBuiltinWhiteTexture()->GetTextureID());
    // The distinct ones are distinct.
    std::vector<int> ids;
    for (const char* name : {"white", "black", "red", "gray", "grayscaleRamp", "bump", "orvel_RandomRotation16"})
        ids.push_back(Bound(name).texture.m_ID);
    // std::unique finds equal neighbours only, so the ids are sorted first. It returns the end
    // when no two are alike.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

TEST_F(BuiltinTexturesTest, TexelSizeVectorsFollowTheTextures)
{
    InitBuiltinTextures();
    // The vector holds 1 / width, 1 / height, width and height, so a 4 x 4 texture gives 0.25,
    // 0.25, 4, 4.
    const Vector4f white = TexelSize("white");
    EXPECT_EQ((std::vector<float>{white.x, white.y, white.z, white.w}), (std::vector<float>{0.25F, 0.25F, 4, 4}));
    for (const char* ramp : {"grayscaleRamp", "greyscaleRamp"})
    {
        const Vector4f v = TexelSize(ramp);
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), (std::vector<float>{1.0F / 256, 0.5F, 256, 2}));
    }
    const Vector4f rotation = TexelSize("orvel_RandomRotation16");
    EXPECT_EQ(rotation.z, 16.0F);
}

TEST_F(BuiltinTexturesTest, TexturePixelsMipsAndSettings)
{
    InitBuiltinTextures();
    const struct
    {
        const char* name;
        // Bytes in the order R, G, B, A. Alpha is 0 in black and red, and 127 in grey and bump.
        Bytes pixel;
        bool mipMaps;
    } cases[] = {
        {"white", {255, 255, 255, 255}, false}, {"black", {0, 0, 0, 0}, false},
        {"red", {255, 0, 0, 0}, true},          {"grey", {127, 127, 127, 127}, false},
        {"bump", {127, 127, 255, 127}, false},
    };
    for (const auto& test : cases)
    {
        Texture2D* texture = TextureBoundTo(test.name);
        ASSERT_NE(texture, nullptr) << test.name;
        EXPECT_EQ(texture->GetDataWidth(), 4) << test.name;
        EXPECT_EQ(texture->GetTextureFormat(), RGBA32) << test.name;
        // The last pixel of the 4 x 4 image, at bytes 60 to 63, shows that the fill reached the
        // end.
        EXPECT_EQ(Pixel(*texture, 3, 3), test.pixel) << test.name;
        EXPECT_EQ(texture->HasMipMap(), test.mipMaps) << test.name;
        EXPECT_EQ(texture->GetHideFlags(), 13) << test.name;
        EXPECT_EQ(texture->GetSettings().m_Aniso, 0) << test.name;
        EXPECT_TRUE(texture->IsUploaded()) << test.name;
    }
    Texture2D* ramp = TextureBoundTo("grayscaleRamp");
    EXPECT_EQ(Pixel(*ramp, 0, 0), (Bytes{0, 0, 0, 0}));
    // The value equals x in all four channels. Taking it from y = 1 checks the second of the two
    // rows as well.
    EXPECT_EQ(Pixel(*ramp, 200, 1), (Bytes{200, 200, 200, 200}));
    EXPECT_EQ(ramp->GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_FALSE(ramp->HasMipMap());
    EXPECT_FALSE(TextureBoundTo("orvel_RandomRotation16")->HasMipMap());
}

// With x = 0 the step comes down to w xor (w >> 19): 0x714ACB3F shifted by 19 is 0xE29, and the
// two together give 0x714AC516.
TEST_F(BuiltinTexturesTest, FirstRotationPixelComesFromOneXorshiftStep)
{
    InitBuiltinTextures();
    // (0, 1, 0x6C078966, 0x714ACB3F) steps to w = 0x714AC516; its low 23 bits
    // as a fraction of a turn give an angle of 3.6703: cos -0.8635, sin -0.5043.
    Texture2D* rotations = TextureBoundTo("orvel_RandomRotation16");
    ASSERT_NE(rotations, nullptr);
    // The channels are cos, -sin, sin and cos, moved from the range -1 to 1 into 0 to 255 and
    // rounded: -0.8635 gives 17.4, 0.5043 gives 191.8 and -0.5043 gives 63.2.
    EXPECT_EQ(Pixel(*rotations, 0, 0), (Bytes{17, 192, 63, 17}));
    // The numbers run on in fill order: the third step gives w = 0x215638C0.
    EXPECT_EQ(Pixel(*rotations, 2, 0), (Bytes{69, 241, 14, 69}));
}

TEST_F(BuiltinTexturesTest, HaloFalloffIsARadialRamp)
{
    InitBuiltinTextures();
    Texture2D* halo = GetBuiltinHaloFalloffTexture();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetTextureFormat(), Alpha8);
    EXPECT_EQ(Pixel(*halo, 32, 32), Bytes{255});
    EXPECT_EQ(Pixel(*halo, 0, 32), Bytes{0});
    // Half way from the centre at 32 to the edge. 191 is three quarters of 255, which is 1 - 0.5 *
    // 0.5; a straight ramp would give about 127.
    EXPECT_EQ(Pixel(*halo, 48, 32), Bytes{191});
    // The corner is farther from the centre than the edge is, so the falloff has to stop at 0
    // instead of going below it.
    EXPECT_EQ(Pixel(*halo, 0, 0), Bytes{0});
    EXPECT_EQ(halo->GetSettings().m_WrapMode, kTexWrapClamp);
}

TEST_F(BuiltinTexturesTest, AttenuationTextureIsSixteenBitWhenTheDeviceTakesIt)
{
    for (const bool sixteenBit : {false, true})
    {
        // Set before the initialisation, which picks the format from it.
        GetGraphicsCaps().supportsTextureFormat[Alpha16] = sixteenBit;
        InitBuiltinTextures();
        Texture2D* attenuation = GetBuiltinAttenuationTexture();
        ASSERT_NE(attenuation, nullptr);
        EXPECT_EQ(attenuation->GetDataWidth(), 1024);
        EXPECT_EQ(attenuation->GetSettings().m_WrapMode, kTexWrapClamp);
        if (sixteenBit)
        {
            ASSERT_EQ(attenuation->GetTextureFormat(), Alpha16);
            EXPECT_EQ(Pixel(*attenuation, 0, 0), (Bytes{0xFF, 0xFF}));
            // At x = 1023 / 1024 the curve alone gives 1 / 25.98, about 2523 of 65535; the fade
            // towards the end brings that down to 7.
            EXPECT_EQ(Pixel(*attenuation, 1023, 0), (Bytes{7, 0}));
            // x = 0.25: 1 / (1 + 6.25), before the fade.
            const Bytes quarter = Pixel(*attenuation, 256, 0);
            // The low byte comes first. 65535 / 7.25 is 9039.3.
            EXPECT_EQ(quarter[0] | (quarter[1] << 8), 9039);
        }
        else
        {
            ASSERT_EQ(attenuation->GetTextureFormat(), Alpha8);
            EXPECT_EQ(Pixel(*attenuation, 0, 0), Bytes{255});
            // The 7 of 65535 in the other format is 0.03 of 255, so it comes out as 0.
            EXPECT_EQ(Pixel(*attenuation, 1023, 0), Bytes{0});
            // x = 0.82: 1 / 21.5 faded by half.
            EXPECT_EQ(Pixel(*attenuation, 840, 0), Bytes{6});
        }
        // Needed inside the loop: a second initialisation without a clean-up keeps the existing
        // textures, and the second round would see the Alpha8 one again.
        CleanupBuiltinTextures();
    }
}

TEST_F(BuiltinTexturesTest, DefaultsPerDimensionWithoutThreeDimensionalTextures)
{
    InitBuiltinTextures();
    // The name is still known to the device, so the lookup succeeds; it just has no texture behind
    // it.
    EXPECT_FALSE(Bound("_DitherMaskLOD").texture.IsValid());
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDim3D).m_ID, 0);
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDimNone).m_ID, 0);
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDim1D).m_ID, 0);
    // A number outside the known dimensions gives id 0 like the ones without a default.
    EXPECT_EQ(GetDefaultTextureIDForDimension(7).m_ID, 0);
    const TextureID default2D = GetDefaultTextureIDForDimension(kTexDim2D);
    ASSERT_TRUE(default2D.IsValid());
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDimAny), default2D);

    Texture2D* grey16 = nullptr;
    Cubemap* cube = nullptr;
    for (Texture2D* texture : AllTextures())
    {
        if (texture->GetTextureID() == default2D)
            grey16 = texture;
        // The list holds Texture2D pointers, so the cast checks the real class: a plain texture
        // under the cube's id would give null and fail the assertion below.
        if (texture->GetTextureID() == GetDefaultTextureIDForDimension(kTexDimCube))
            cube = dynamic_cast<Cubemap*>(texture);
    }
    ASSERT_NE(grey16, nullptr);
    EXPECT_EQ(grey16->GetDataWidth(), 16);
    // This grey is 128, while the texture bound to the name "grey" has 127; they are two separate
    // textures.
    EXPECT_EQ(Pixel(*grey16, 15, 15), (Bytes{128, 128, 128, 128}));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDataWidth(), 1);
    EXPECT_EQ(cube->GetSettings().m_WrapMode, kTexWrapClamp);
    // The faces lie one after another. Each is a single RGBA pixel, so face 5 starts at byte 20.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(Bytes(cube->GetRawImageData() + face * 4, cube->GetRawImageData() + face * 4 + 4),
                  (Bytes{128, 128, 128, 128}));
}

TEST_F(BuiltinTexturesTest, ADeviceWithThreeDimensionalTexturesGetsTheDitherMaskAndTheGreyVolume)
{
    // The volumes are made during the initialisation, so the capability has to be set before it.
    GetGraphicsCaps().has3DTextures = true;
    InitBuiltinTextures();
    std::vector<Object*> objects;
    FindAllObjectsOfClass(Texture3D::kClassID, &objects, true);
    Texture3D* dither = nullptr;
    Texture3D* grey = nullptr;
    for (Object* object : objects)
    {
        auto* volume = static_cast<Texture3D*>(object);
        if (volume->GetTextureID() == Bound("_DitherMaskLOD").texture)
            dither = volume;
        if (volume->GetTextureID() == GetDefaultTextureIDForDimension(kTexDim3D))
            grey = volume;
    }
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(Bound("_DitherMaskLOD").dimension, kTexDim3D);
    EXPECT_EQ(dither->GetFormat(), Alpha8);
    EXPECT_EQ(dither->GetDepth(), 16);
    EXPECT_EQ(dither->GetSettings().m_FilterMode, 0) << "point filtering";
    // The vector describes a 4 x 4 slice; the depth of 16 has no place in it.
    EXPECT_EQ(TexelSize("_DitherMaskLOD"), Vector4f(0.25F, 0.25F, 4, 4));
    uint8_t expected[kDitherMaskPixelCount];
    // The same function builds the expected voxels, so this checks that they reach the texture
    // whole. DitherMaskTests checks the pattern itself.
    BuildDitherMaskPixels(expected);
    ASSERT_EQ(dither->GetDataSize(), static_cast<uint32_t>(kDitherMaskPixelCount));
    EXPECT_EQ(std::memcmp(dither->GetVoxels(), expected, kDitherMaskPixelCount), 0);
    EXPECT_TRUE(dither->IsUploaded());

    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->GetFormat(), RGBA32);
    EXPECT_EQ(Bytes(grey->GetVoxels(), grey->GetVoxels() + 4), (Bytes{128, 128, 128, 128}));
    // The textures are released while the capability they were made under is still set.
    CleanupBuiltinTextures();
    GetGraphicsCaps().has3DTextures = false;
}

TEST_F(BuiltinTexturesTest, SecondInitialisationOnlyRebinds)
{
    InitBuiltinTextures();
    // A copy, since Bound returns a reference that the second initialisation may write to.
    const TextureID white = Bound("white").texture;
    const size_t count = AllTextures().size();
    // Takes one texture out of the device's table. The second call has to bind the built-in
    // textures again without creating any, so the number of textures must stay the same.
    m_Device.GetBuiltinParamValues().GetTexEnv(0).texture = TextureID();
    InitBuiltinTextures();
    EXPECT_EQ(AllTextures().size(), count);
    EXPECT_EQ(Bound("white").texture, white);
}

TEST(DitherMaskTests, SlicesCoverZeroToSevenThenNineToSixteenPixels)
{
    uint8_t pixels[kDitherMaskPixelCount];
    BuildDitherMaskPixels(pixels);
    // A count of 8 is skipped: up to slice 7 the count equals the slice number, and from slice 8
    // on it is one more. Slice 0 is therefore empty and slice 15, with 16 pixels, is full.
    const int expected[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int slice = 0; slice < 16; ++slice)
    {
        int on = 0;
        for (int j = 0; j < 16; ++j)
        {
            // Slices follow each other in runs of 16 bytes, one byte for each pixel of a 4 x 4
            // slice. Slice 2 starts at byte 32.
            const uint8_t value = pixels[slice * 16 + j];
            EXPECT_TRUE(value == 0 || value == 255);
            on += value == 255 ? 1 : 0;
        }
        EXPECT_EQ(on, expected[slice]) << "slice " << slice;
    }
    // Slice 1 turns on the pixel the pattern orders first.
    EXPECT_EQ(pixels[16 + 0], 255);
}
} // namespace

// Follows the default from its creation to the binding a stage receives: the shader runtime's
// lookup and the record written for the device must both name the same texture.
TEST_F(BuiltinTexturesTest, ATextureStageWithoutTextureBindsTheGreyDefault)
{
    InitBuiltinTextures();
    Teolin::PropertySheet::InitGlobals();
    const TextureID default2D = GetDefaultTextureIDForDimension(kTexDimAny);
    ASSERT_TRUE(default2D.IsValid());
    // The lookup the shader runtime was given with the texture classes.
    EXPECT_EQ(GetDefaultTextureForDimension(kTexDimAny), default2D);
    EXPECT_EQ(GetDefaultTextureForDimension(kTexDimCube), GetDefaultTextureIDForDimension(kTexDimCube));

    // What the device reads for a fixed-function stage whose property has no texture.
    uint8_t bytes[sizeof(TextureBindingRecord)];
    // The entry is a function pointer, so it is checked before the call through it.
    ASSERT_NE(GetShaderPropertyAccess().writeStageBinding, nullptr);
    GetShaderPropertyAccess().writeStageBinding(nullptr, FastPropertyName("_MainTex").index, -1, bytes);
    TextureBindingRecord record;
    // The binding is written into plain bytes; copying them into a record gives its fields the
    // right type and alignment.
    std::memcpy(&record, bytes, sizeof(record));
    EXPECT_EQ(record.textureID, default2D.m_ID);
    // The low four bits of the flags hold the dimension, and the mask keeps the other bits out of
    // the comparison.
    EXPECT_EQ(record.flags & 0xF, kTexDim2D);
    Teolin::PropertySheet::ReleaseGlobals();
}
