// In checked builds every call through the GL function table is followed by
// glGetError, and so is every call through the optional entry points once a
// device has set them up: an error is logged with the name of the call that made it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles20/GLES20ExtensionSetup.h"

namespace
{
// The log hook is a plain function with no context argument, so it shares this list with the tests
// through a static. The contents survive from one test to the next until SetUp clears them.
std::vector<std::string>& GLCallCheckErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

void GLCallCheckRecord(const std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    // Only messages whose mode is exactly the error mode are kept, so warnings and plain output do
    // not disturb the counts.
    if (mode == kLogModeError)
        GLCallCheckErrors().push_back(message);
}

class GLCallCheckTest : public TestSupport::GLES2ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES2ContextTest::SetUp();
        GLCallCheckErrors().clear();
        // Installed last, so that errors logged while the context is being made are not counted
        // against the test.
        SetLogPreprocessHook(&GLCallCheckRecord);
    }
    void TearDown() override
    {
        // Unhooked before the context goes, so messages from its teardown are not recorded.
        SetLogPreprocessHook(nullptr);
        TestSupport::GLES2ContextTest::TearDown();
    }
};
} // namespace

// GL holds an error until it is read, so without a check after each call the first bad enum could
// be blamed on a later call. The valid bind between the two bad calls must add no entry: three
// calls give two messages, each naming its own culprit.
TEST_F(GLCallCheckTest, AnErrorIsLoggedWithTheNameOfTheCallThatMadeIt)
{
    ASSERT_TRUE(kGLCallsChecked) << "test builds check GL calls";
    ASSERT_TRUE(AreGLCallsChecked());
    GLESFunctions& gl = GetGL();

    gl.Enable(GL_BLEND);
    EXPECT_TRUE(GLCallCheckErrors().empty());

    gl.Enable(0x1234);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 0x4321);
    ASSERT_EQ(GLCallCheckErrors().size(), 2u);
    EXPECT_EQ(GLCallCheckErrors()[0], "OpenGL error 0x0500 (GL_INVALID_ENUM) after glEnable");
    EXPECT_EQ(GLCallCheckErrors()[1], "OpenGL error 0x0500 (GL_INVALID_ENUM) after glTexParameteri");
    // The check took the errors: none is left for the next caller.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLCallCheckTest, APauseLeavesADeliberateErrorToTheCodeThatProbes)
{
    GLESFunctions& gl = GetGL();
    {
        GLCallCheckPause unchecked;
        EXPECT_FALSE(AreGLCallsChecked());
        gl.Viewport(0, 0, -1, -1);
        // Reading the error inside the pause also clears it. Left pending, it would be picked up
        // by the next checked call and logged under the wrong name.
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    }
    EXPECT_TRUE(AreGLCallsChecked());
    EXPECT_TRUE(GLCallCheckErrors().empty());
    // The same bad call as before, now logged, which shows that the earlier silence came from the
    // pause.
    gl.Viewport(0, 0, -1, -1);
    ASSERT_EQ(GLCallCheckErrors().size(), 1u);
    EXPECT_EQ(GLCallCheckErrors()[0], "OpenGL error 0x0501 (GL_INVALID_VALUE) after glViewport");
}

TEST_F(GLCallCheckTest, TheOptionalEntryPointsAreCheckedOnceADeviceSetsThemUp)
{
    // The entry points have to be loaded before they are wrapped, since wrapping replaces the
    // pointers already in the table.
    LoadGLES20ExtensionEntryPoints();
    GLExtensionTable& table = GetGLES20ExtensionTable();
    ASSERT_NE(table.genQueries, nullptr) << "the driver offers occlusion queries";
    PFNGLGENQUERIESPROC driver = table.genQueries;
    CheckGLExtensionCalls(table);
    EXPECT_NE(table.genQueries, driver);
    PFNGLGENQUERIESPROC wrapper = table.genQueries;
    CheckGLExtensionCalls(table);
    EXPECT_EQ(table.genQueries, wrapper) << "a wrapper is not wrapped again";
    // A wrapper around a null entry would make a missing function look available to code that
    // tests the pointer.
    EXPECT_EQ(table.resolveMultisampleFramebuffer, nullptr) << "an absent entry stays absent";

    GLuint query = 0;
    table.genQueries(1, &query);
    EXPECT_TRUE(GLCallCheckErrors().empty());
    table.deleteQueries(1, &query);
    // A negative count is invalid. The single message that results also shows that the valid
    // delete just before it logged nothing.
    table.genQueries(-1, &query);
    ASSERT_EQ(GLCallCheckErrors().size(), 1u);
    EXPECT_EQ(GLCallCheckErrors()[0], "OpenGL error 0x0501 (GL_INVALID_VALUE) after glGenQueries");
}
