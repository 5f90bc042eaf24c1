/*
 * Checks the common GL capability filling: the parsing of driver strings, the memory estimate, and
 * the flags that depend on an extension and its entry points. The free helpers run on plain
 * values, while the fixture tests use a GLES 3 context and go through Fill(), which loads the
 * table, makes it current and fills m_Caps. Fake strings, fake resolvers and log captures must
 * exist before that call, because everything is read and printed during it. The extension table
 * and the memory setting outlive a single call, so they are reset by hand where a leftover value
 * would matter.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/FakeGLDriver.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"

namespace
{
using TestSupport::FakeGLProcResolver;
using TestSupport::FakeGLStrings;

// Compares whole console entries, so the text must include the trailing "\n" where one is printed;
// a mere substring does not count.
bool Printed(const TestSupport::LogCapture& log, const std::string& text)
{
    for (const TestSupport::PrintedText& line : log.Console())
    {
        if (line.text == text)
            return true;
    }
    return false;
}

class CommonGLCapabilitiesTest : public TestSupport::GLES3ContextTest
{
protected:
    void TearDown() override
    {
        // The memory size is kept outside m_Caps and would carry over into the next test, so it
        // goes back to 0 here.
        SetSystemMemoryMBForCapabilities(0);
        TestSupport::GLES3ContextTest::TearDown();
    }
    void Fill()
    {
        // Loading comes first because the flags set by the last call also depend on which entry
        // points were found.
        LoadCommonGLExtensions(GetGLES30ExtensionTable());
        SetCurrentGLExtensionTable(&GetGLES30ExtensionTable());
        FillCommonGLCapabilities(m_Caps);
    }
    GraphicsCapabilities m_Caps;
};
} // namespace

TEST(GraphicsCapabilitiesDefaultsTest, HoldTheValuesBeforeAnyDevice)
{
    const GraphicsCapabilities caps;
    EXPECT_EQ(caps.shaderCapsLevel, 20);
    EXPECT_EQ(caps.videoMemoryMB, 16.0F);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxMRTs, 1);
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.clearRespectsViewport);
    EXPECT_TRUE(caps.hasShadowCollectorPass);
    EXPECT_TRUE(caps.forwardMultiTextureOption);
    EXPECT_TRUE(caps.hasGrabPass);
    EXPECT_FALSE(caps.isPVR);
    EXPECT_FALSE(caps.hasProgramBinary);
    // The comparison itself yields the expected value: index 14 must be true, index 15 and above
    // false. The streamed index names the format that failed.
    for (int format = 0; format < GraphicsCapabilities::kTextureFormatCount; ++format)
        EXPECT_EQ(caps.supportsTextureFormat[format], format <= 14) << format;
    for (int format = 0; format < GraphicsCapabilities::kRenderTextureFormatCount; ++format)
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], format == 7 || format == 9) << format;
}

TEST(GLExtensionTokenTest, MatchesWholeBlankSeparatedTokensOnly)
{
    const char* extensions = "GL_OES_depth_texture GL_OES_depth24 GL_EXT_sRGB";
    // A prefix of a token, a token without its "GL_", another letter case and a name spanning two
    // tokens must all fail, and null on either side gives false. In the last row "GL_A" first
    // turns up inside "GL_A_longer", so the search has to go on after rejecting a partial hit.
    const struct
    {
        const char* text;
        const char* name;
        bool found;
    } cases[] = {
        {extensions, "GL_OES_depth_texture", true},
        {extensions, "GL_OES_depth24", true},
        {extensions, "GL_EXT_sRGB", true},
        {extensions, "GL_OES_depth", false},
        {extensions, "OES_depth24", false},
        {extensions, "GL_ext_srgb", false},
        {extensions, "", false},
        {extensions, "GL_OES_depth24 GL_EXT_sRGB", false},
        {extensions, nullptr, false},
        {nullptr, "GL_EXT_sRGB", false},
        {"GL_A_longer GL_A", "GL_A", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindGLExtensionToken(c.text, c.name), c.found) << (c.name != nullptr ? c.name : "(null)");
}

TEST(GLESDriverVersionTest, IsTheTextAfterThreeWordsOfTheRightForm)
{
    // "OpenGL ES 3.2 Mesa 22.3.6" loses its first three words and leaves "Mesa 22.3.6". The second
    // word may carry a suffix, as in "ES-CM", but a missing "ES" or a version word that starts
    // with a letter gives "n/a".
    const struct
    {
        const char* version;
        const char* driver;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6"},
        {"OpenGL ES 2.0 build 1.2", "build 1.2"},
        {"OpenGL ES 3.0", "n/a"},
        {"OpenGL ES 3.0 ", ""},
        {"OpenGL ES-CM 1.1 x", "x"},
        {"OpenGL 4.6 Core y", "n/a"},
        {"OpenGL ES x3.0 y", "n/a"},
        {"<unknown>", "n/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriverVersionFromVersionText(c.version), c.driver) << c.version;
}

TEST(GLESVideoMemoryTest, IsAQuarterOfTheNextPowerOfTwo)
{
    // 1536 rounds up to 2048, and a quarter of that is 512. 1024 is already a power of two and
    // stays as it is, giving 256, while 1025 moves up to 2048.
    EXPECT_EQ(EstimateVideoMemoryMB(1536), 512.0F);
    EXPECT_EQ(EstimateVideoMemoryMB(1024), 256.0F);
    EXPECT_EQ(EstimateVideoMemoryMB(1025), 512.0F);
    EXPECT_EQ(EstimateVideoMemoryMB(0), 0.0F);
}

TEST(GLESFindInStringTest, SearchesTheGivenWindow)
{
    // The match covers indexes 10 to 18: a window of 19 holds it, one of 12 cuts it off although
    // it begins inside. The result counts from the start of the text, not of the window, so the
    // search from 1 in "abcabc" returns 3.
    EXPECT_EQ(FindInString("Mali-T760 Immersion", "Immersion", 0, 19), 10);
    EXPECT_EQ(FindInString("Mali-T760 Immersion", "Immersion", 0, 12), -1);
    EXPECT_EQ(FindInString("abcabc", "abc", 1, 5), 3);
    EXPECT_EQ(FindInString(nullptr, "a", 0, 1), -1);
    EXPECT_EQ(FindInString("abc", "c", 10, 5), -1) << "a start past the end";
}

TEST_F(CommonGLCapabilitiesTest, LlvmpipeReportsItsStringsAndPrintsThem)
{
    SetSystemMemoryMBForCapabilities(1536);
    TestSupport::LogCapture log;
    Fill();
    EXPECT_EQ(m_Caps.rendererString, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(m_Caps.vendorString, "Mesa/X.org");
    EXPECT_EQ(m_Caps.versionString, "OpenGL ES 3.2 Mesa 22.3.6");
    EXPECT_EQ(m_Caps.fullVersionString, m_Caps.versionString);
    EXPECT_EQ(m_Caps.driverVersionString, "Mesa 22.3.6");
    EXPECT_EQ(m_Caps.videoMemoryMB, 512.0F);
    EXPECT_TRUE(m_Caps.isPVR) << "the renderer names no PowerVR, yet the flag is always set";
    EXPECT_FALSE(m_Caps.isMali || m_Caps.isAdreno || m_Caps.isTegra || m_Caps.isIntel || m_Caps.isVivante);
    EXPECT_TRUE(m_Caps.needsFrameStartClear);
    EXPECT_EQ(m_Caps.maxVertexAttribs, 16);
    EXPECT_GT(m_Caps.maxVaryings, 0);
    EXPECT_GT(m_Caps.maxVertexTextureUnits, 0);
    EXPECT_EQ(m_Caps.maxSamplesEnum, 0x8D57);
    EXPECT_TRUE(m_Caps.hasDebugOutput);
    EXPECT_FALSE(m_Caps.hasDebugMarkers);
    EXPECT_FALSE(m_Caps.hasAlphaTestQCOM);

    EXPECT_TRUE(Printed(log, "Renderer: llvmpipe (LLVM 15.0.6, 256 bits)\n"));
    EXPECT_TRUE(Printed(log, "Vendor:   Mesa/X.org\n"));
    EXPECT_TRUE(Printed(log, "Version:  OpenGL ES 3.2 Mesa 22.3.6\n"));
    // The extension list depends on the installed driver, so it is read back instead of being
    // spelled out; it must appear as one single entry.
    const std::string extensions = GLGetStringOrNull(GL_EXTENSIONS);
    EXPECT_TRUE(Printed(log, extensions + "\n"));
}

TEST_F(CommonGLCapabilitiesTest, OtherDriversStringsAndMemory)
{
    SetSystemMemoryMBForCapabilities(1024);
    FakeGLStrings strings;
    strings.Set(GL_RENDERER, "Adreno (TM) 330");
    strings.Set(GL_VERSION, "OpenGL ES 3.0");
    strings.SetNull(GL_VENDOR);
    Fill();
    EXPECT_EQ(m_Caps.videoMemoryMB, 256.0F);
    EXPECT_TRUE(m_Caps.isAdreno);
    // This flag is set beside isAdreno, so the GPU family flags do not exclude one another and
    // their order matters in code that branches on them.
    EXPECT_TRUE(m_Caps.isPVR);
    EXPECT_EQ(m_Caps.vendorString, "<unknown>");
    EXPECT_EQ(m_Caps.driverVersionString, "n/a");
}

TEST_F(CommonGLCapabilitiesTest, AMissingExtensionStringIsReportedAndTurnsEveryTestOff)
{
    FakeGLStrings strings;
    strings.SetNull(GL_EXTENSIONS);
    TestSupport::LogCapture log;
    Fill();
    EXPECT_TRUE(Printed(log, "glGetString(GL_EXTENSIONS) - failure"));
    EXPECT_FALSE(m_Caps.hasDebugOutput);
    // The lookup itself also answers false after the failure, so later callers see an absent
    // extension.
    EXPECT_FALSE(HasGLExtension("GL_KHR_debug"));
}

TEST_F(CommonGLCapabilitiesTest, EachCapabilityNeedsItsExtensionAndItsEntryPoints)
{
    FakeGLStrings strings;
    // All three extensions stay listed in both rounds; only the functions that can be resolved
    // change.
    strings.Set(GL_EXTENSIONS, "GL_EXT_debug_marker GL_QCOM_alpha_test GL_KHR_debug");
    {
        // EGL hands out a stub for any name: a resolver that knows them all.
        FakeGLProcResolver resolver;
        resolver.ProvideAllBut({});
        Fill();
        EXPECT_TRUE(m_Caps.hasDebugMarkers);
        EXPECT_TRUE(m_Caps.hasAlphaTestQCOM);
        EXPECT_TRUE(m_Caps.hasDebugOutput);
    }
    // The first round left its pointers in this shared table. Clearing it makes the null check at
    // the end prove something about the second load.
    GetGLES30ExtensionTable() = GLExtensionTable();
    FakeGLProcResolver resolver;
    // Markers and debug output each lose one function while its partner stays available, so half a
    // pair must not turn the flag on.
    resolver.ProvideAllBut({"glPopGroupMarkerEXT", "glAlphaFuncQCOM", "glDebugMessageCallbackKHR"});
    Fill();
    EXPECT_FALSE(m_Caps.hasDebugMarkers);
    EXPECT_FALSE(m_Caps.hasAlphaTestQCOM);
    EXPECT_FALSE(m_Caps.hasDebugOutput);
    // One of the two KHR names was found: the unsuffixed ones are not tried.
    for (const std::string& name : resolver.Requests())
        EXPECT_NE(name, "glDebugMessageCallback");
    EXPECT_EQ(GetGLES30ExtensionTable().debugMessageCallback, nullptr);
}

TEST_F(CommonGLCapabilitiesTest, TimestampAndDebugEntriesFallBackInOrder)
{
    FakeGLProcResolver resolver;
    // Each timestamp function falls back from EXT to NV on its own. The debug functions fall back
    // as a pair: both KHR names are asked for before either unsuffixed one, which is why both are
    // withheld here.
    resolver.ProvideAllBut({"glQueryCounterEXT", "glGetQueryObjectui64vEXT", "glDebugMessageControlKHR",
                            "glDebugMessageCallbackKHR"});
    // A local table keeps the shared one untouched; loading needs neither a current table nor a
    // capabilities object.
    GLExtensionTable table;
    LoadCommonGLExtensions(table);
    const std::vector<std::string> expected = {"glPushGroupMarkerEXT",     "glPopGroupMarkerEXT",
                                               "glAlphaFuncQCOM",          "glQueryCounterEXT",
                                               "glQueryCounterNV",         "glGetQueryObjectui64vEXT",
                                               "glGetQueryObjectui64vNV",  "glDebugMessageControlKHR",
                                               "glDebugMessageCallbackKHR", "glDebugMessageControl",
                                               "glDebugMessageCallback"};
    EXPECT_EQ(resolver.Requests(), expected);
    EXPECT_NE(table.queryCounter, nullptr);
    EXPECT_NE(table.debugMessageControl, nullptr);
}
