/*
 * Checks how the GLES 2 and GLES 3 set-ups turn extension names and resolvable functions into
 * capability flags, and which function names they ask for in which order. The tests run on a
 * context whose strings, integers or function lookup can be replaced by scoped fakes. An init call
 * reads these and writes to two places, the GraphicsCapabilities passed in and the shared
 * extension table of its GLES version, so a flag is often checked together with the pointer it
 * relies on. The fakes must be created before the call that reads them and stay alive until it
 * returns.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/GfxDevice/TestSupport/FakeGLDriver.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/opengles20/GLES20ExtensionSetup.h"
#include "Runtime/GfxDevice/opengles30/GLES30Capabilities.h"

namespace
{
using TestSupport::FakeGLProcResolver;
using TestSupport::FakeGLStrings;

class GLES20ExtensionSetupTest : public TestSupport::GLES2ContextTest
{
protected:
    // The test framework builds a new fixture for each test, so every init starts from default
    // values here.
    GraphicsCapabilities m_Caps;
};

class GLES30CapabilitiesTest : public TestSupport::GLES3ContextTest
{
protected:
    GraphicsCapabilities m_Caps;
};

// Returns names.size() for a name that is not in the list. A result below size() therefore means
// "was asked for", and one equal to size() means "was not asked for". A missing name also compares
// as later than any name found.
size_t IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}
} // namespace

TEST_F(GLES20ExtensionSetupTest, OnMesaProgramBinariesAndDebugOutputAreOnAndNoMultisampling)
{
    InitGLES20Extensions(m_Caps);
    EXPECT_EQ(GetCurrentGLExtensionTable(), &GetGLES20ExtensionTable());
    EXPECT_TRUE(m_Caps.hasProgramBinary);
    EXPECT_TRUE(m_Caps.hasDebugOutput);
    EXPECT_FALSE(m_Caps.hasDebugMarkers);
    EXPECT_FALSE(m_Caps.hasAlphaTestQCOM);
    EXPECT_FALSE(m_Caps.hasMultiSample);
    EXPECT_FALSE(m_Caps.hasMultisampleRenderToTexture);
    EXPECT_FALSE(m_Caps.hasAppleMultisample);
    EXPECT_EQ(m_Caps.maxSamplesEnum, 0x8D57);
    EXPECT_EQ(m_Caps.halfFloatType, 0x8D61);
    EXPECT_FALSE(m_Caps.hasUniformBuffers);
    EXPECT_FALSE(m_Caps.useHighpFragment);
    // The table has to agree with the flags: the multisample and uniform buffer entries stay null
    // while their flags are off, and the program binary entry is set.
    const GLExtensionTable& table = GetGLES20ExtensionTable();
    EXPECT_EQ(table.renderbufferStorageMultisample, nullptr);
    EXPECT_EQ(table.framebufferTexture2DMultisample, nullptr);
    EXPECT_EQ(table.resolveMultisampleFramebuffer, nullptr);
    EXPECT_EQ(table.bindBufferBase, nullptr);
    EXPECT_NE(table.getProgramBinary, nullptr);
}

TEST_F(GLES20ExtensionSetupTest, EntryPointsAreLookedUpWithSuffixesInOrder)
{
    FakeGLProcResolver resolver;
    // Only the EXT and NV forms resolve. The plain, KHR and OES names are tried and fail, EXT
    // answers, and the search stops before NV.
    resolver.Provide("glGenQueriesEXT");
    resolver.Provide("glGenQueriesNV");
    // Suffixes are added to the base name as it stands, even if that already ends in EXT, so the
    // name that resolves here has the suffix twice.
    resolver.Provide("glDiscardFramebufferEXTEXT");
    LoadGLES20ExtensionEntryPoints();
    const std::vector<std::string>& asked = resolver.Requests();
    const std::vector<std::string> expected = {"glGenQueries", "glGenQueriesKHR", "glGenQueriesOES",
                                               "glGenQueriesEXT"};
    const size_t first = IndexOf(asked, "glGenQueries");
    // Guards the slice below: if the name were missing or too near the end, the iterators would
    // run past the list. ASSERT leaves the test at once, where EXPECT would go on.
    ASSERT_LT(first + expected.size(), asked.size());
    EXPECT_EQ(std::vector<std::string>(asked.begin() + first, asked.begin() + first + expected.size()), expected);
    EXPECT_EQ(IndexOf(asked, "glGenQueriesNV"), asked.size()) << "the EXT name was found first";
    // Asking the resolver for the same name again gives the pointer to compare with, which shows
    // that the stored function is the EXT one.
    EXPECT_EQ(GetGLES20ExtensionTable().genQueries, reinterpret_cast<PFNGLGENQUERIESPROC>(GetEglProcAddress("glGenQueriesEXT")));
    EXPECT_LT(IndexOf(asked, "glDiscardFramebufferEXT"), IndexOf(asked, "glDiscardFramebufferEXTKHR"));
    EXPECT_NE(GetGLES20ExtensionTable().discardFramebuffer, nullptr);
    // Nothing is provided for these functions, so the search runs through to the last suffix, NV.
    EXPECT_LT(IndexOf(asked, "glDrawBuffersNVNV"), asked.size());
    EXPECT_LT(IndexOf(asked, "glUnmapBufferNV"), asked.size());
    EXPECT_LT(IndexOf(asked, "glGetProgramBinaryOES"), asked.size());
    EXPECT_EQ(IndexOf(asked, "glGetProgramBinaryOESKHR"), asked.size()) << "binary entries take their own name only";
}

TEST_F(GLES20ExtensionSetupTest, BothRenderToTextureExtensionsUseTheFirstOnesFunctions)
{
    FakeGLStrings strings;
    // EXT is listed first, yet the IMG functions are the ones requested below: the choice follows
    // the order in the set-up code, not the order in the driver's string.
    strings.Set(GL_EXTENSIONS, "GL_EXT_multisampled_render_to_texture GL_IMG_multisampled_render_to_texture");
    // The faked extension brings its sample limit: the real context knows no such name.
    strings.SetInteger(0x9135, 4);
    FakeGLProcResolver resolver;
    resolver.ProvideAllBut({});
    TestSupport::LogCapture log;
    InitGLES20Extensions(m_Caps);
    EXPECT_EQ(log.CountContaining("OpenGL error"), 0U);
    // The 4 is the faked integer, so the limit was read with the same name that maxSamplesEnum
    // holds.
    EXPECT_EQ(m_Caps.maxSamples, 4);
    EXPECT_TRUE(m_Caps.hasMultisampleRenderToTexture);
    EXPECT_TRUE(m_Caps.hasMultiSample);
    EXPECT_FALSE(m_Caps.hasAppleMultisample);
    EXPECT_EQ(m_Caps.maxSamplesEnum, 0x9135);
    EXPECT_LT(IndexOf(resolver.Requests(), "glFramebufferTexture2DMultisampleIMG"), resolver.Requests().size());
    EXPECT_EQ(IndexOf(resolver.Requests(), "glFramebufferTexture2DMultisampleEXT"), resolver.Requests().size());
    EXPECT_NE(GetGLES20ExtensionTable().framebufferTexture2DMultisample, nullptr);
}

TEST_F(GLES20ExtensionSetupTest, TheResolveExtensionAloneGivesMultisampledTexturesOnly)
{
    FakeGLStrings strings;
    strings.Set(GL_EXTENSIONS, "GL_APPLE_framebuffer_multisample");
    FakeGLProcResolver resolver;
    resolver.ProvideAllBut({});
    InitGLES20Extensions(m_Caps);
    EXPECT_TRUE(m_Caps.hasMultiSample);
    EXPECT_TRUE(m_Caps.hasAppleMultisample);
    EXPECT_FALSE(m_Caps.hasMultisampleRenderToTexture);
    // The query name stays the one also seen without any multisampling; only the render-to-texture
    // extensions change it to 0x9135.
    EXPECT_EQ(m_Caps.maxSamplesEnum, 0x8D57);
    EXPECT_NE(GetGLES20ExtensionTable().resolveMultisampleFramebuffer, nullptr);
}

TEST_F(GLES20ExtensionSetupTest, AnExtensionWithoutItsFunctionsIsNotUsed)
{
    FakeGLStrings strings;
    strings.Set(GL_EXTENSIONS, "GL_APPLE_framebuffer_multisample GL_EXT_multisampled_render_to_texture");
    FakeGLProcResolver resolver;
    // Each extension is listed but lacks one function, while the storage function that goes with
    // it can still be resolved. Its table entry must be null all the same, so that no half-loaded
    // pair remains.
    resolver.ProvideAllBut({"glResolveMultisampleFramebufferAPPLE", "glFramebufferTexture2DMultisampleEXT"});
    InitGLES20Extensions(m_Caps);
    EXPECT_FALSE(m_Caps.hasMultiSample);
    EXPECT_FALSE(m_Caps.hasMultisampleRenderToTexture);
    EXPECT_EQ(GetGLES20ExtensionTable().renderbufferStorageMultisample, nullptr);
    EXPECT_EQ(GetGLES20ExtensionTable().resolveMultisampleFramebuffer, nullptr);
}

TEST_F(GLES20ExtensionSetupTest, HighPrecisionFragmentsOnTegraAndAdreno)
{
    for (const char* renderer : {"NVIDIA Tegra 3", "Adreno (TM) 320", "PowerVR SGX 543"})
    {
        // The fake strings and the capabilities are new in each round, so a flag set for one
        // renderer cannot leak into the next. The expected value is true for the first two names
        // and false for the one containing "PowerVR".
        FakeGLStrings strings;
        strings.Set(GL_RENDERER, renderer);
        GraphicsCapabilities caps;
        InitGLES20Extensions(caps);
        EXPECT_EQ(caps.useHighpFragment, std::string(renderer).find("PowerVR") == std::string::npos) << renderer;
    }
}

TEST_F(GLES20ExtensionSetupTest, ProgramBinariesNeedTheirExtension)
{
    FakeGLStrings strings;
    // Only the extension list is replaced, and the driver's own functions can still be resolved,
    // so it is the missing name that turns the flag off.
    strings.Set(GL_EXTENSIONS, "GL_KHR_debug");
    InitGLES20Extensions(m_Caps);
    EXPECT_FALSE(m_Caps.hasProgramBinary);
}

TEST_F(GLES30CapabilitiesTest, LlvmpipeFill)
{
    InitGLES30Capabilities(m_Caps);
    EXPECT_EQ(GetCurrentGLExtensionTable(), &GetGLES30ExtensionTable());
    EXPECT_EQ(m_Caps.shaderCapsLevel, 30);
    EXPECT_EQ(m_Caps.maxLights, 4);
    // The common filling alone gives 16 on a GLES 3 context; after this init the limit is 11, and
    // that is the number vertex layouts have to respect.
    EXPECT_EQ(m_Caps.maxVertexAttribs, 11);
    EXPECT_EQ(m_Caps.maxMRTs, 4);
    EXPECT_EQ(m_Caps.maxTexUnits, 32);
    EXPECT_EQ(m_Caps.maxTexImageUnits, 32);
    EXPECT_EQ(m_Caps.maxTexCoords, 32);
    EXPECT_TRUE(m_Caps.hasAnisoFilter);
    EXPECT_EQ(m_Caps.maxAnisoLevel, 16);
    // The exact size depends on the driver. 2048 is the minimum ES 3.0 demands, and so is 16384
    // for the uniform block size further down.
    EXPECT_GE(m_Caps.maxTextureSize, 2048);
    EXPECT_GE(m_Caps.maxRenderTextureSize, 2048);
    // The GLES 2 init stores 0x8D61 instead, so code that passes a half float type to GL has to
    // take it from the capabilities and not from a constant.
    EXPECT_EQ(m_Caps.halfFloatType, 0x140B);
    EXPECT_TRUE(m_Caps.hasProgramBinary);
    EXPECT_TRUE(m_Caps.hasUniformBuffers);
    EXPECT_TRUE(m_Caps.useHighpFragment);
    EXPECT_TRUE(m_Caps.hasMultiSample);
    EXPECT_FALSE(m_Caps.hasMultisampleRenderToTexture);
    EXPECT_EQ(m_Caps.maxSamplesEnum, 0x8D57);
    EXPECT_EQ(m_Caps.maxSamples, 4);
    EXPECT_TRUE(m_Caps.has3DTextures);
    EXPECT_EQ(m_Caps.npotTextures, 2);
    EXPECT_TRUE(m_Caps.hasRenderToTexture && m_Caps.hasRenderToCubemap);
    EXPECT_TRUE(m_Caps.hasNativeShadowMap && m_Caps.hasTwoSidedStencil && m_Caps.hasRenderTargetStencil);
    EXPECT_FALSE(m_Caps.hasSRGBReadWrite || m_Caps.hasAutoMipRenderTextures || m_Caps.disableShadows);
    EXPECT_FALSE(m_Caps.hasDepth24 || m_Caps.hasMapBuffer || m_Caps.hasDiscardFramebuffer);
    EXPECT_TRUE(m_Caps.gpuSkinning && m_Caps.uniformBufferSkinning && m_Caps.bufferMappingUsable);
    EXPECT_FALSE(m_Caps.isDesktopEmulator);
    EXPECT_GE(m_Caps.maxUniformBlockSize, 16384);
    EXPECT_GT(m_Caps.maxVertexUniformComponents, 0);

    // The two lists are samples. A format that appears in neither is not checked here.
    const int supported[] = {ETC_RGB4, EAC_R, EAC_R_SIGNED, EAC_RG, EAC_RG_SIGNED, ETC2_RGB, ETC2_RGBA1, ETC2_RGBA8,
                             ASTC_SET1_4x4, ASTC_SET2_12x12, DXT1, DXT5, BGRA32};
    for (int format : supported)
        EXPECT_TRUE(m_Caps.supportsTextureFormat[format]) << format;
    const int unsupported[] = {ARGB4444, PVRTC_RGB2, PVRTC_RGBA4, ATC_RGB4, ATC_RGBA8};
    for (int format : unsupported)
        EXPECT_FALSE(m_Caps.supportsTextureFormat[format]) << format;
    for (int format = 0; format < GraphicsCapabilities::kRenderTextureFormatCount; ++format)
        EXPECT_EQ(m_Caps.supportsRenderTextureFormat[format], format != 10) << format;
}

TEST_F(GLES30CapabilitiesTest, HalfFloatColourBuffersAloneGiveTheHalfFloatFormats)
{
    FakeGLStrings strings;
    strings.Set(GL_EXTENSIONS, "GL_EXT_color_buffer_half_float");
    InitGLES30Capabilities(m_Caps);
    for (int format : {2, 13, 15})
        EXPECT_TRUE(m_Caps.supportsRenderTextureFormat[format]) << format;
    // Format 9 is true in a default-constructed GraphicsCapabilities, so false here shows that the
    // init also clears entries and does not merely add to them.
    for (int format : {9, 11, 12, 14})
        EXPECT_FALSE(m_Caps.supportsRenderTextureFormat[format]) << format;
    // Always there on ES 3.0, with or without extensions; ASTC needs its own.
    EXPECT_TRUE(m_Caps.supportsTextureFormat[ETC2_RGBA8] && m_Caps.supportsTextureFormat[EAC_RG]);
    EXPECT_FALSE(m_Caps.supportsTextureFormat[ASTC_SET1_4x4]);
    EXPECT_FALSE(m_Caps.supportsTextureFormat[DXT1]);
    EXPECT_FALSE(m_Caps.hasAnisoFilter);
    // Without the extension the level falls back to 1, not 0.
    EXPECT_EQ(m_Caps.maxAnisoLevel, 1);
}

TEST_F(GLES30CapabilitiesTest, MultisampledRenderToTexturePrefersTheFirstExtension)
{
    FakeGLStrings strings;
    strings.Set(GL_EXTENSIONS, "GL_IMG_multisampled_render_to_texture GL_EXT_multisampled_render_to_texture");
    FakeGLProcResolver resolver;
    resolver.ProvideAllBut({});
    bool supported = false;
    int query = 0;
    DetectMultisampledRenderToTexture(supported, query);
    EXPECT_TRUE(supported);
    EXPECT_EQ(query, 0x9135);

    // The second round withholds just the IMG function. EXT is still listed and its functions
    // resolve, but there is no fallback to it: the first listed choice fails and the answer is no.
    resolver.ProvideAllBut({"glFramebufferTexture2DMultisampleIMG"});
    DetectMultisampledRenderToTexture(supported, query);
    EXPECT_FALSE(supported);
    // Both variables still held the results of the first call, so false and 0 show that the
    // function writes its outputs on failure too.
    EXPECT_EQ(query, 0);
    EXPECT_EQ(GetGLES30ExtensionTable().renderbufferStorageMultisample, nullptr);
}

TEST_F(GLES30CapabilitiesTest, TheDesktopEmulatorAndAdrenoChoices)
{
    FakeGLStrings strings;
    // One renderer string contains both the emulator's name and "Adreno", so a single init sets
    // both flags. Skinning through uniform buffers and buffer mapping, both on for llvmpipe, are
    // off for this combination.
    strings.Set(GL_RENDERER, "Mali OpenGL ES Emulator Adreno");
    InitGLES30Capabilities(m_Caps);
    EXPECT_TRUE(m_Caps.isDesktopEmulator);
    EXPECT_TRUE(m_Caps.isAdreno);
    EXPECT_FALSE(m_Caps.uniformBufferSkinning);
    EXPECT_FALSE(m_Caps.bufferMappingUsable);
    // Either condition is enough for this flag. The renderer is an emulator, so only the program
    // binaries can make it true here.
    EXPECT_TRUE(m_Caps.nonEmulatorOrBinary) << "program binaries are usable";
}
