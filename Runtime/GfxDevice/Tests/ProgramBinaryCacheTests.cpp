/*
 * Checks that linked GL programs are stored on disk and loaded back by later builds instead of
 * being compiled again. The fixture points the cache at a temporary directory; each test then runs
 * InitGLES30Capabilities, builds programs through BuildOnce and judges the result by the files in
 * the folder and by counted GL calls. Two compileShader calls mean a full build, zero means the
 * stored binary was used. Damaged or mismatched files must lead to a quiet rebuild that restores
 * the same bytes, and excluded renderers must leave the disk alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/TestSupport/FakeGLDriver.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/Tests/GLSLTestPrograms.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/opengles30/GLES30Capabilities.h"

namespace
{
using TestSupport::FakeGLStrings;
using TestSupport::GLCallCounter;

// Lists through the shell's ls; a missing folder gives an empty vector, because its error text is
// discarded and no line is read.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<FILE, int (*)(FILE*)> listing(popen(("ls -1 '" + folder + "' 2>/dev/null").c_str(), "r"), pclose);
    char line[512];
    while (listing && std::fgets(line, sizeof(line), listing.get()) != nullptr)
    {
        std::string name(line);
        // fgets keeps the line's newline, which would otherwise end up in the name and in paths
        // built from it.
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

// A file that can't be opened reads as an empty vector, so callers see a size or content mismatch
// instead of an error.
std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProgramBinaryCacheTest : public TestSupport::GLES3ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES3ContextTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would run after a failed setup.
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(m_Home.Path().empty());
        SetProgramBinaryCacheBaseFolder(m_Home.Path());
    }
    void TearDown() override
    {
        // The base folder is set through a free function and outlives the fixture object, so it
        // must not keep naming this test's temporary directory.
        SetProgramBinaryCacheBaseFolder("");
        TestSupport::GLES3ContextTest::TearDown();
    }

    // Builds and frees one program; true when it is supported.
    bool BuildOnce(const std::string& text)
    {
        GpuProgramCreateStatus status;
        GlslGpuProgramGLES program(text.c_str(), status);
        return program.IsSupported();
    }
    std::string Folder() const { return GetProgramBinaryCachePath(); }

    // GoogleTest makes a new fixture object for each test, so no test finds files cached by
    // another.
    TestSupport::TempDirectory m_Home{"orvel-binary-cache"};
};
} // namespace

TEST_F(ProgramBinaryCacheTest, TheSecondBuildLoadsTheBinaryWithoutCompiling)
{
    InitGLES30Capabilities(GetGraphicsCaps());
    ASSERT_TRUE(GetGraphicsCaps().hasProgramBinary);
    EXPECT_EQ(Folder(), m_Home.Path() + "/OrvelShaderCache/");
    EXPECT_TRUE(DirectoryExists(Folder()));

    GLCallCounter calls;
    ASSERT_TRUE(BuildOnce(GLSLTestPrograms::TexturedTinted()));
    EXPECT_EQ(calls.Get().compileShader, 2);
    const std::vector<std::string> files = FilesIn(Folder());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].size(), 32U);
    EXPECT_EQ(files[0].find_first_not_of("0123456789abcdef"), std::string::npos) << files[0];
    EXPECT_GT(ReadAll(Folder() + files[0]).size(), 4U);

    // Clears the first build's two compiles, so the zeros below speak for the second build alone.
    calls.Reset();
    ASSERT_TRUE(BuildOnce(GLSLTestPrograms::TexturedTinted()));
    EXPECT_EQ(calls.Get().compileShader, 0);
    EXPECT_EQ(calls.Get().linkProgram, 0);
}

TEST_F(ProgramBinaryCacheTest, ShortOrCorruptFilesAreCompiledAndRewritten)
{
    InitGLES30Capabilities(GetGraphicsCaps());
    ASSERT_TRUE(BuildOnce(GLSLTestPrograms::TexturedTinted()));
    const std::string path = Folder() + FilesIn(Folder()).at(0);
    const std::vector<char> good = ReadAll(path);

    // Variant 0 leaves three bytes, fewer than the four-byte format at the front. Variant 1 keeps
    // the size and the format but inverts bytes 4, 11, 18 and so on, so only the contents can give
    // it away.
    for (int variant = 0; variant < 2; ++variant)
    {
        {
            // The inner scope closes the stream, so the damaged bytes are on disk before BuildOnce
            // reads them.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (variant == 0)
                out.write("abc", 3);
            else
            {
                std::vector<char> corrupt = good;
                for (size_t i = 4; i < corrupt.size(); i += 7)
                    corrupt[i] = static_cast<char>(~corrupt[i]);
                out.write(corrupt.data(), static_cast<std::streamsize>(corrupt.size()));
            }
        }
        GLCallCounter calls;
        EXPECT_TRUE(BuildOnce(GLSLTestPrograms::TexturedTinted())) << variant;
        EXPECT_EQ(calls.Get().compileShader, 2) << variant;
        EXPECT_EQ(ReadAll(path), good) << "the file is written again: " << variant;
    }
}

TEST_F(ProgramBinaryCacheTest, FilesThatDoNotMatchTheDriverAreRebuiltWithoutAMessage)
{
    InitGLES30Capabilities(GetGraphicsCaps());
    ASSERT_TRUE(BuildOnce(GLSLTestPrograms::TexturedTinted()));
    const std::string path = Folder() + FilesIn(Folder()).at(0);
    const std::vector<char> good = ReadAll(path);
    // With at least 9 bytes, half is at least 4, so the "cut short" case still holds the whole
    // format.
    ASSERT_GT(good.size(), 8U);

    struct Case
    {
        const char* what;
        std::vector<char> contents;
    };
    std::vector<char> otherFormat = good;
    // Inverting one format byte leaves the size and the rest of the binary intact.
    otherFormat[0] = static_cast<char>(~otherFormat[0]);
    const std::vector<char> formatOnly(good.begin(), good.begin() + 4);
    const std::vector<char> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const Case cases[] = {{"another format", otherFormat}, {"format only", formatOnly}, {"cut short", truncated}};
    for (const Case& entry : cases)
    {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(entry.contents.data(), static_cast<std::streamsize>(entry.contents.size()));
        }
        TestSupport::LogCapture log;
        GLCallCounter calls;
        EXPECT_TRUE(BuildOnce(GLSLTestPrograms::TexturedTinted())) << entry.what;
        EXPECT_EQ(calls.Get().compileShader, 2) << entry.what;
        EXPECT_EQ(ReadAll(path), good) << "the file is written again: " << entry.what;
        EXPECT_EQ(log.Errors(), std::vector<std::string>()) << entry.what;
        // A refused binary must not leave a GL error pending, since a later GetError elsewhere
        // would report it.
        EXPECT_EQ(GetGL().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << entry.what;
    }
}

TEST_F(ProgramBinaryCacheTest, AnotherTextRendererOrVersionGetsAnotherKey)
{
    InitGLES30Capabilities(GetGraphicsCaps());
    const std::string key = ProgramBinaryCacheKey(0, "vertex", "fragment");
    EXPECT_EQ(key.size(), 32U);
    EXPECT_EQ(ProgramBinaryCacheKey(0, "vertex", "fragment"), key);
    EXPECT_NE(ProgramBinaryCacheKey(1, "vertex", "fragment"), key);
    EXPECT_NE(ProgramBinaryCacheKey(0, "vertex", "fragment2"), key);
    // Both pairs join to "vertexfragment", so the key must also depend on where the first text
    // ends.
    EXPECT_NE(ProgramBinaryCacheKey(0, "vertexf", "ragment"), key);
    // The key follows the current capability fields: changing the string here is enough, with no
    // new InitGLES30Capabilities call.
    GetGraphicsCaps().versionString = "OpenGL ES 3.2 Mesa 23.0.0";
    EXPECT_NE(ProgramBinaryCacheKey(0, "vertex", "fragment"), key);
    GetGraphicsCaps().versionString = "OpenGL ES 3.2 Mesa 22.3.6";
    GetGraphicsCaps().rendererString = "another GPU";
    EXPECT_NE(ProgramBinaryCacheKey(0, "vertex", "fragment"), key);

    // Two texts in one folder: two files, each loading its own program.
    InitGLES30Capabilities(GetGraphicsCaps());
    ASSERT_TRUE(BuildOnce(GLSLTestPrograms::TexturedTinted()));
    ASSERT_TRUE(BuildOnce(GLSLTestPrograms::ManyVectors(3)));
    // The count also shows that computing the keys above wrote no files.
    EXPECT_EQ(FilesIn(Folder()).size(), 2U);
}

TEST_F(ProgramBinaryCacheTest, ExcludedDriversTouchNoFile)
{
    for (int exclusion = 0; exclusion < 2; ++exclusion)
    {
        FakeGLStrings strings;
        // The renderer must be replaced before InitGLES30Capabilities, which settles
        // hasProgramBinary from it.
        strings.Set(GL_RENDERER, exclusion == 0 ? "Immersion GPU" : "Vivante GC2000");
        GraphicsCapabilities& caps = GetGraphicsCaps();
        InitGLES30Capabilities(caps);
        EXPECT_FALSE(caps.hasProgramBinary) << exclusion;
        GLCallCounter calls;
        ASSERT_TRUE(BuildOnce(GLSLTestPrograms::TexturedTinted()));
        EXPECT_EQ(calls.Get().compileShader, 2);
        EXPECT_FALSE(DirectoryExists(m_Home.Path() + "/OrvelShaderCache"))
            << "no folder, no file: " << exclusion;
    }
}
