// The texture and gradient script classes on the player's start-up: script
// code makes textures, writes and samples their pixels, loads PNG and JPEG
// files through the real decoders and owns engine gradients. Texture misuse
// raises OrvelException.
#include <csetjmp>
#include <cstdio>
#include <vector>
#include <jpeglib.h>
#include <png.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "ScriptAPI/Gradient.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace TextureScriptClassTests
{
using namespace SceneTest;

namespace
{
// Looked up by EveryCallIsBoundUnderItsManifestName, so each string has to match its manifest
// entry exactly, in the form namespace.Class::method. A renamed call must be renamed here too.
const char* const kTextureCalls[] = {
    "OrvelEngine.Texture::Internal_GetWidth",       "OrvelEngine.Texture::Internal_GetHeight",
    "OrvelEngine.Texture2D::Internal_Create",       "OrvelEngine.Texture2D::get_whiteTexture",
    "OrvelEngine.Texture2D::INTERNAL_CALL_SetPixel", "OrvelEngine.Texture2D::GetPixelBilinear",
    "OrvelEngine.Texture2D::LoadImage",             "OrvelEngine.Texture2D::Apply",
    "OrvelEngine.RenderTexture::Internal_GetWidth", "OrvelEngine.RenderTexture::Internal_GetHeight",
    "OrvelEngine.Gradient::Init",                   "OrvelEngine.Gradient::Cleanup",
};

// Compared as a whole string, texture name included, so the test that expects it must first name
// its texture Sealed.
constexpr const char* kNotReadable = "Texture 'Sealed' is not readable, the texture memory can not be accessed from scripts. You "
                                     "can make the texture readable in the Texture Import Settings.";

// 8 x 8 RGB images, left half red, right half blue, written by the real
// encoders (top row first, as files keep them).
std::vector<uint8_t> HalfRedHalfBluePixels()
{
    // Starting from 192 zero bytes means only one channel per pixel has to be written below.
    std::vector<uint8_t> rgb(8 * 8 * 3, 0);
    // Offset 0 within a pixel is red and offset 2 is blue. For x = 5, y = 1 the index is (8 + 5) *
    // 3 + 2 = 41, the blue byte of that pixel; x = 0, y = 0 gives index 0, a red byte.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rgb[static_cast<size_t>((y * 8 + x) * 3 + (x < 4 ? 0 : 2))] = 255;
    return rgb;
}

// libpng hands over the file in many small pieces, so each call appends to what is already there.
// The target vector is the pointer that EncodePNG registers with png_set_write_fn.
void AppendPNGBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> EncodePNG()
{
    std::vector<uint8_t> file;
    std::vector<uint8_t> rgb = HalfRedHalfBluePixels();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error callback was given, so libpng reports a fatal error by jumping back here. The
    // partly written file is dropped and an empty vector returned, which the tests check for
    // before loading.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, &AppendPNGBytes, nullptr);
    // Eight bits for each of three channels without alpha makes a row 8 * 3 = 24 bytes, the stride
    // used in the loop below.
    png_set_IHDR(png, info, 8, 8, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < 8; ++y)
        png_write_row(png, rgb.data() + y * 24);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// Unlike EncodePNG this has no failure result: libjpeg's standard error handler ends the process
// on a fatal error.
std::vector<uint8_t> EncodeJPEG()
{
    std::vector<uint8_t> rgb = HalfRedHalfBluePixels();
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and leaves it to the caller to free.
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = 8;
    compress.image_height = 8;
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that must be set first. Quality comes afterwards
    // because the defaults would overwrite it.
    jpeg_set_defaults(&compress);
    // Quality 100 keeps the loss small enough for the tolerance of 8 levels used when the file is
    // decoded.
    jpeg_set_quality(&compress, 100, TRUE);
    jpeg_start_compress(&compress, TRUE);
    for (int y = 0; y < 8; ++y)
    {
        JSAMPROW row = rgb.data() + y * 24;
        jpeg_write_scanlines(&compress, &row, 1);
    }
    // The final buffer address and size are only valid after this call, so the copy must follow
    // it.
    jpeg_finish_compress(&compress);
    std::vector<uint8_t> file(buffer, buffer + size);
    jpeg_destroy_compress(&compress);
    // Destroying the compressor does not release the output buffer, hence the separate free once
    // the bytes are copied.
    std::free(buffer);
    return file;
}

// Copies native bytes into a new script array, the form LoadImage takes. The tests call it from
// inside a Script body.
Ref<Durnex::Array<uint8_t>> BytesOf(const std::vector<uint8_t>& bytes)
{
    Ref<Durnex::Array<uint8_t>> array = Durnex::Array<uint8_t>::New(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return array;
}

// Used as a before and after count, so that a texture left behind by a failed creation shows up as
// a difference.
size_t CountTextures()
{
    std::vector<::Object*> textures;
    FindAllObjectsOfClass(Texture2D::kClassID, &textures, false);
    return textures.size();
}

class TextureScriptClass : public Fixture
{
protected:
    // Destroys the native textures while the fixture is still up, then drops the script
    // references, and only then runs the base teardown. A script object with no native texture is
    // skipped.
    void TearDown() override
    {
        for (Ref<E::Texture2D>& texture : m_Made)
        {
            if (::Object* native = Native(texture))
                DestroyObjectImmediate(native);
        }
        std::vector<Ref<E::Texture2D>>().swap(m_Made);
        Fixture::TearDown();
    }
    // Creates the texture from script code and records it for TearDown. Textures obtained any
    // other way are not cleaned up by this class.
    Ref<E::Texture2D> NewTexture(int32_t width, int32_t height)
    {
        Ref<E::Texture2D> texture;
        Script([&] { texture = Durnex::New<E::Texture2D>(width, height); });
        m_Made.push_back(texture);
        return texture;
    }
    template<class Call>
    static std::string RaisedText(Call&& call)
    {
        // Joins class and message, as in "OrvelEngine.OrvelException: Failed to create texture
        // because of invalid parameters.", so one comparison checks both.
        System::Exception* raised = RaisedBy(call);
        return ClassNameOf(raised) + ": " + MessageOf(raised);
    }

    std::vector<Ref<E::Texture2D>> m_Made;
};

TEST_F(TextureScriptClass, EveryCallIsBoundUnderItsManifestName)
{
    for (const char* name : kTextureCalls)
    {
        // A negative index means the manifest has no such name. Both checks are non-fatal, so one
        // run reports every unbound call.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
}

TEST_F(TextureScriptClass, ANewTextureIsARGB32WithMipmapsInTheNonLinearSpace)
{
    Ref<E::Texture2D> texture = NewTexture(4, 4);
    Texture2D* native = Native<Texture2D>(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetTextureFormat(), ARGB32);
    EXPECT_TRUE(native->HasMipMap());
    EXPECT_EQ(native->GetColorSpace(), 1) << "sRGB: not linear";
    Script([&] {
        EXPECT_EQ(texture->get_width(), 4);
        EXPECT_EQ(texture->get_height(), 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                texture->SetPixel(x, y, E::Color{0.0F, 0.0F, 0.0F, 1.0F});
        // A green 2 x 2 block in the middle, sampled at the centre.
        for (int32_t y = 1; y < 3; ++y)
            for (int32_t x = 1; x < 3; ++x)
                texture->SetPixel(x, y, E::Color{0.0F, 1.0F, 0.0F, 1.0F});
        texture->Apply();
        // On four texels 0.5 maps to 0.5 * 4 - 0.5 = 1.5, halfway between texels 1 and 2 on both
        // axes. All four blended texels are green, so none of the black border leaks in.
        const E::Color sampled = texture->GetPixelBilinear(0.5F, 0.5F);
        EXPECT_NEAR(sampled.g, 1.0F, 1e-3F);
        EXPECT_NEAR(sampled.r, 0.0F, 1e-3F);
        Ref<E::Texture2D> white = E::Texture2D::get_whiteTexture();
        // Compares object identity, not pixels: script must receive the engine's own built-in
        // texture.
        EXPECT_EQ(Native(white), GetBuiltinWhiteTexture());
    });
}

TEST_F(TextureScriptClass, InvalidParametersDeleteTheTextureAndRaise)
{
    struct Case
    {
        int32_t width, height, format;
        const char* logged;
    };
    // Each case has one bad value, the width 10001 or the format 999. Both raise the same
    // exception text, so only the logged error tells them apart.
    for (const Case& c : {Case{10001, 4, 5, "Texture has out of range width / height"}, Case{4, 4, 999, "TextureFormat is invalid!"}})
    {
        const size_t before = CountTextures();
        // Without clearing, an error logged by the previous case could satisfy HasError.
        m_Log->Clear();
        Ref<E::Texture2D> failed;
        const std::string raised = RaisedText([&] {
            failed = Durnex::New<E::Texture2D>(); // the bare script object, not yet bound
            E::Texture2D::Internal_Create(failed, c.width, c.height, c.format, true, false, nullptr);
        });
        EXPECT_EQ(raised, "OrvelEngine.OrvelException: Failed to create texture because of invalid parameters.") << c.logged;
        EXPECT_TRUE(m_Log->HasError(c.logged)) << c.logged;
        EXPECT_EQ(Native(failed), nullptr) << "the script object stays unbound";
        EXPECT_EQ(CountTextures(), before) << "the new texture was deleted again";
    }
}

TEST_F(TextureScriptClass, AfterApplyDropsThePixelsScriptAccessRaisesButLoadingStillWorks)
{
    Ref<E::Texture2D> texture = NewTexture(8, 8);
    Native(texture)->SetName("Sealed");
    // The second argument is what drops the script-readable pixels; the default Apply() in the
    // earlier test leaves sampling possible.
    Script([&] { texture->Apply(true, true); });
    EXPECT_FALSE(Native<Texture2D>(texture)->IsReadable());
    EXPECT_EQ(RaisedText([&] { texture->SetPixel(0, 0, E::Color{1, 1, 1, 1}); }), std::string("OrvelEngine.OrvelException: ") + kNotReadable);
    EXPECT_EQ(RaisedText([&] { texture->GetPixelBilinear(0.5F, 0.5F); }), std::string("OrvelEngine.OrvelException: ") + kNotReadable);
    EXPECT_EQ(RaisedText([&] { texture->Apply(); }), std::string("OrvelEngine.OrvelException: ") + kNotReadable);

    const std::vector<uint8_t> png = EncodePNG();
    ASSERT_FALSE(png.empty());
    Script([&] { EXPECT_TRUE(texture->LoadImage(BytesOf(png))); });
    EXPECT_EQ(Native<Texture2D>(texture)->GetDataWidth(), 8) << "loading works on an unreadable texture";
}

TEST_F(TextureScriptClass, PNGAndJPEGFilesDecodeThroughTheRealLibrariesAndOtherBytesGiveTheErrorImage)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        int tolerance;
    };
    // PNG is lossless and gets no tolerance. JPEG may be off by 8 levels, giving a slack of 8 /
    // 255 + 0.001, about 0.032.
    const Case cases[] = {{"png", EncodePNG(), 0}, {"jpeg", EncodeJPEG(), 8}};
    for (const Case& c : cases)
    {
        ASSERT_FALSE(c.file.empty()) << c.name;
        // Starts at 2 x 2 so that a size of 8 can only come from the loaded image.
        Ref<E::Texture2D> texture = NewTexture(2, 2);
        Script([&] {
            EXPECT_TRUE(texture->LoadImage(BytesOf(c.file))) << c.name;
            EXPECT_EQ(texture->get_width(), 8) << c.name;
            EXPECT_EQ(texture->get_height(), 8) << c.name;
            // 0.125 * 8 - 0.5 = 0.5 blends columns 0 and 1, both red; 0.875 gives 6.5, columns 6
            // and 7, both blue. Both points stay clear of the colour edge at column 4, and as all
            // rows are alike, row order does not matter.
            const E::Color left = texture->GetPixelBilinear(0.125F, 0.5F);
            const E::Color right = texture->GetPixelBilinear(0.875F, 0.5F);
            const float slack = static_cast<float>(c.tolerance) / 255.0F + 1e-3F;
            EXPECT_NEAR(left.r, 1.0F, slack) << c.name;
            EXPECT_NEAR(left.b, 0.0F, slack) << c.name;
            EXPECT_NEAR(right.r, 0.0F, slack) << c.name;
            EXPECT_NEAR(right.b, 1.0F, slack) << c.name;
        });
    }
    Ref<E::Texture2D> texture = NewTexture(2, 2);
    Script([&] {
        // LoadImage returns true even for undecodable bytes, so the result alone does not show
        // that decoding worked.
        EXPECT_TRUE(texture->LoadImage(BytesOf({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'})));
        EXPECT_EQ(texture->get_width(), 8);
        EXPECT_EQ(texture->get_height(), 8);
    });
    EXPECT_EQ(Native<Texture2D>(texture)->GetTextureFormat(), RGB24) << "the 8 x 8 error image";
}

// A render texture's size is the one it was given, also before it is made on
// the device; a destroyed one raises.
TEST_F(TextureScriptClass, ARenderTexturesSizeIsItsGivenWidthAndHeight)
{
    auto* native = static_cast<RenderTexture*>(CreateObjectOfClass(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    native->SetWidth(48);
    // Width and height differ so that swapped getters would be noticed.
    native->SetHeight(24);
    Ref<E::RenderTexture> target(static_cast<E::RenderTexture*>(GetOrCreateScriptObject(native)));
    Script([&] {
        EXPECT_EQ(target->get_width(), 48);
        EXPECT_EQ(target->get_height(), 24);
        EXPECT_EQ(E::RenderTexture::Internal_GetWidth(target), 48);
        EXPECT_EQ(E::RenderTexture::Internal_GetHeight(target), 24);
    });
    // The script object outlives its native one through target, which is the state the two getters
    // below must turn into an exception.
    DestroyObjectImmediate(native);
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { target->get_width(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { target->get_height(); })), "System.NullReferenceException");
}

TEST_F(TextureScriptClass, AGradientOwnsOneEngineGradientFreedOnce)
{
    Ref<E::Gradient> gradient;
    Script([&] { gradient = Durnex::New<E::Gradient>(); });
    ASSERT_NE(gradient->m_Ptr, nullptr) << "the constructor makes the engine gradient";
    Script([&] {
        // The first call clears m_Ptr, and that null is what makes the second Cleanup and the
        // Finalize harmless instead of a double free.
        gradient->Cleanup();
        EXPECT_EQ(gradient->m_Ptr, nullptr);
        gradient->Cleanup(); // a null handle does nothing
        gradient->Finalize();
    });
    E::GradientColorKey key{};
    key.ctor(E::Color{1, 0, 0, 1}, 0.25F);
    EXPECT_EQ(key.time, 0.25F);
    E::GradientAlphaKey alpha{};
    // Different values for alpha and time reveal swapped arguments.
    alpha.ctor(0.5F, 0.75F);
    EXPECT_EQ(alpha.alpha, 0.5F);
    EXPECT_EQ(alpha.time, 0.75F);
}
} // namespace
} // namespace TextureScriptClassTests
