// OrvelEngine.Application::OpenURL as scripts reach it: a web URL is handed
// on whole, and any other is refused with an error that does not repeat it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/UIKit/OpenURL.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"
#include "Runtime/Misc/ApplicationInternalCalls.h"

namespace OpenURLScriptCallTests
{
namespace
{
class OpenURLScriptCallTest : public MessageTest::Fixture
{
protected:
    void SetUp() override
    {
        MessageTest::Fixture::SetUp();
        RegisterApplicationInternalCalls();
        m_PreviousOpener = GetURLOpenerProgram();
        // No program runs: every URL asked for is only recorded.
        SetURLOpenerProgram("");
    }
    void TearDown() override
    {
        SetURLOpenerProgram(m_PreviousOpener);
        MessageTest::Fixture::TearDown();
    }

    std::string m_PreviousOpener;
};

TEST_F(OpenURLScriptCallTest, NonWebOrControlCharacterURLsAreRefusedWithAnErrorNotNamingThem)
{
    auto openURL = ResolveTypedInternalCall<void(ScriptingStringPtr)>("OrvelEngine.Application::OpenURL");
    ASSERT_TRUE(openURL);
    const struct
    {
        std::string url;
        const char* refusal; // null: handed on
    } cases[] = {
        {"https://example.com/help?x=1", nullptr},
        {"file:///etc/passwd", "only http and https URLs are opened"},
        {"javascript:alert(1)", "only http and https URLs are opened"},
        {"https://player:s3cret@example.com/\nsecond", "it holds a control character"},
        // Cut short at the NUL it would be another, openable page.
        {std::string("https://example.com/a\0/s3cret", 29), "it holds a control character"},
    };
    for (const auto& entry : cases)
    {
        TestSupport::LogCapture log;
        openURL(NewScriptStringWithLength(entry.url.data(), static_cast<int32_t>(entry.url.size())));
        const std::vector<std::string> requested = GetRequestedURLs();
        ASSERT_FALSE(requested.empty());
        EXPECT_EQ(requested.back(), entry.url);
        const std::vector<std::string> errors = log.Errors();
        if (entry.refusal == nullptr)
        {
            EXPECT_TRUE(errors.empty()) << entry.url;
        }
        else
        {
            ASSERT_EQ(errors.size(), 1u) << entry.url;
            EXPECT_EQ(errors[0], std::string("OpenURL: the URL was not opened: ") + entry.refusal);
            EXPECT_EQ(errors[0].find("s3cret"), std::string::npos);
        }
    }
}
} // namespace
} // namespace OpenURLScriptCallTests
