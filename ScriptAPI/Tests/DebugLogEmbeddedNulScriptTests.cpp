// Script log lines whose text holds NUL characters: the engine log and the
// script log handler get all of the text, each NUL written as "\0".
#include <string>
#include <vector>
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace DebugLogEmbeddedNulScriptTests
{
namespace
{
using namespace SceneTest;
using E::Application;

// The handler is a free function without access to the fixture, so what it hears is kept in a
// static list that handler and tests reach through this function.
std::vector<std::string>& NulLogHandlerHeard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

// Keeps just the message, as UTF-8; the other two arguments play no part in these tests.
void RecordNulLogLine(Ref<System::String> message, Ref<System::String>, int32_t)
{
    NulLogHandlerHeard().push_back(Durnex::StringToUtf8(message));
}

// A script string of exactly these bytes, NULs included.
Ref<System::String> NulText(const std::string& bytes)
{
    // The length is passed along because a bare character pointer would end the text at its first
    // NUL.
    return Durnex::NewStringWithLength(bytes.data(), static_cast<int32_t>(bytes.size()));
}

class DebugLogEmbeddedNulTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Emptied before the handler is installed, so that the list starts with this test's lines.
        NulLogHandlerHeard().clear();
        Script([] { Application::SetLogHandler(Application::LogHandler::Create<&RecordNulLogLine>()); });
    }
    void TearDown() override
    {
        // The handler is removed before its list is released, so no later line can land there. The
        // swap with an empty vector gives back the memory too, which clear() would not promise.
        Script([] { Application::SetLogHandler(Ref<Application::LogHandler>()); });
        std::vector<std::string>().swap(NulLogHandlerHeard());
        Fixture::TearDown();
    }
};

TEST_F(DebugLogEmbeddedNulTest, LogLinesKeepTheTextAfterANul)
{
    enum class Call { Log, Warning, Error, ErrorWithContext };
    // Input texts carry an explicit length, as a literal alone would stop at its first NUL:
    // "before", the NUL and "after" make 6 + 1 + 5 = 12. The expected text needs none, because
    // each NUL in it has become a backslash and a zero. The fourth case also holds a backslash and
    // zero written by the script itself, which stay unchanged.
    const struct
    {
        Call call;
        std::string text;
        const char* logged;
        // The whole mode value is compared. Both error calls expect the same one, so passing a
        // context makes no difference to it.
        int mode;
    } kCases[] = {
        {Call::Log, std::string("before\0after", 12), "before\\0after", 0x4400},
        {Call::Warning, std::string("\0lead", 5), "\\0lead", 0x4200},
        {Call::Error, std::string("tail\0", 5), "tail\\0", 0x4100},
        {Call::ErrorWithContext, std::string("a\0\0b\\0c", 7), "a\\0\\0b\\0c", 0x4100},
        {Call::Log, std::string("no nul \\ here"), "no nul \\ here", 0x4400},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.logged);
        // Log and handler list are emptied for each case, so a count of 1 below means exactly one
        // line from this call.
        m_Log->Clear();
        NulLogHandlerHeard().clear();
        Script([&] {
            Ref<System::String> text = NulText(c.text);
            switch (c.call)
            {
                case Call::Log: E::Debug::WriteLog(text); break;
                case Call::Warning: E::Debug::WriteWarning(text); break;
                case Call::Error: E::Debug::WriteError(text); break;
                case Call::ErrorWithContext: E::Debug::WriteErrorWithContext(text, nullptr); break;
            }
        });
        // Fatal on purpose: the next lines read entry 0, which an empty log does not have.
        ASSERT_EQ(m_Log->Count(), 1u);
        EXPECT_EQ(m_Log->Entries()[0].message, c.logged);
        EXPECT_EQ(m_Log->Entries()[0].mode, c.mode);
        ASSERT_EQ(NulLogHandlerHeard().size(), 1u);
        EXPECT_EQ(NulLogHandlerHeard()[0], c.logged);
    }
}

TEST_F(DebugLogEmbeddedNulTest, LoggedExceptionsKeepTheMessageAfterANul)
{
    m_Log->Clear();
    // The NUL is the fourth of 9 bytes. The exception's message has to carry it through to the log
    // for the escape to show up.
    Script([] { E::Debug::WriteException(Durnex::New<System::Exception>(NulText(std::string("bad\0value", 9)))); });
    ASSERT_EQ(m_Log->Count(), 1u);
    EXPECT_EQ(m_Log->Entries()[0].kind, kLogKindException);
    // Searched for rather than compared whole, since the logged text may hold more than the
    // exception's message.
    EXPECT_NE(m_Log->Entries()[0].message.find("bad\\0value"), std::string::npos) << m_Log->Entries()[0].message;
    ASSERT_EQ(NulLogHandlerHeard().size(), 1u);
    EXPECT_NE(NulLogHandlerHeard()[0].find("bad\\0value"), std::string::npos) << NulLogHandlerHeard()[0];

    // A lone surrogate half of the message reaches the handler as U+FFFD.
    m_Log->Clear();
    // The handler list still holds the line of the first exception and must be emptied along with
    // the log, or the count below would be 2.
    NulLogHandlerHeard().clear();
    const std::u16string units(u"half \xD800 message");
    Script([&] {
        E::Debug::WriteException(Durnex::New<System::Exception>(
            Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()))));
    });
    ASSERT_EQ(m_Log->Count(), 1u);
    // The three bytes EF BF BD are U+FFFD in UTF-8. The words on both sides are part of the
    // search, so text lost after the lone half would be noticed.
    EXPECT_NE(m_Log->Entries()[0].message.find("half \xEF\xBF\xBD message"), std::string::npos);
    ASSERT_EQ(NulLogHandlerHeard().size(), 1u);
    EXPECT_NE(NulLogHandlerHeard()[0].find("half \xEF\xBF\xBD message"), std::string::npos) << NulLogHandlerHeard()[0];
}
// A lone half of a surrogate pair has no UTF-8 form: it reaches the log and
// the handler as U+FFFD, and the rest of the line stays.
TEST_F(DebugLogEmbeddedNulTest, LogLinesWithALoneSurrogateKeepTheirText)
{
    // The cases put a high half in the middle, a low half at the start and a high half at the very
    // end, where no unit follows. The third is a valid pair: D83D DE00 is U+1F600 and must come
    // out as one four-byte character, not as two replacements. The last mixes a NUL with a lone
    // half, and its length of 8 counts both.
    const struct
    {
        std::u16string units;
        const char* logged;
    } kCases[] = {
        {std::u16string(u"lone \xD800 high"), "lone \xEF\xBF\xBD high"},
        {std::u16string(u"\xDC00 low first"), "\xEF\xBF\xBD low first"},
        {std::u16string(u"pair \xD83D\xDE00 ok"), "pair \xF0\x9F\x98\x80 ok"},
        {std::u16string(u"nul\0and\xDBFF", 8), "nul\\0and\xEF\xBF\xBD"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.logged);
        m_Log->Clear();
        NulLogHandlerHeard().clear();
        Script([&] {
            // Length is in UTF-16 units, not characters: the valid pair counts as 2.
            E::Debug::WriteLog(Durnex::NewStringUtf16(c.units.data(), static_cast<int32_t>(c.units.size())));
        });
        ASSERT_EQ(m_Log->Count(), 1u);
        EXPECT_EQ(m_Log->Entries()[0].message, c.logged);
        ASSERT_EQ(NulLogHandlerHeard().size(), 1u);
        EXPECT_EQ(NulLogHandlerHeard()[0], c.logged);
    }
}
} // namespace
} // namespace DebugLogEmbeddedNulScriptTests
