// OrvelEngine.TouchScreenKeyboard as script code reaches it: through the
// script class, on the player's start-up, into the engine's keyboard records
// and the shell's one keyboard.
#include <optional>
#include <string>
#include <vector>
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace TouchScreenKeyboardScriptTests
{
namespace
{
using namespace SceneTest;
using E::TouchScreenKeyboard;
using E::TouchScreenKeyboardType;

// Drives the script keyboard class against a fake shell that notes each open request and holds the
// text and the finished and cancelled flags. Script code runs inside Script, and the checks set
// what the shell noted against what the script object reports. The tests call Finalize themselves,
// so a keyboard is freed at a known point and not whenever a collection happens to run.
class TouchScreenKeyboardScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_ShellHolder.emplace();
    }
    // Memory of the engine's allocators goes back before they do.
    void TearDown() override
    {
        m_ShellHolder.reset();
        Fixture::TearDown();
    }

    static std::string Text(const Ref<System::String>& text) { return Durnex::StringToUtf8(text.Get()); }

    FakeKeyboardShell& Shell() { return *m_ShellHolder; }

    // Optional, so that the fake is built after the fixture's set-up and destroyed before its
    // tear-down. A plain member would be built before SetUp and would outlive TearDown.
    std::optional<FakeKeyboardShell> m_ShellHolder;
};

TEST_F(TouchScreenKeyboardScriptTest, MakingAKeyboardOpensTheShellsKeyboardWithItsSettings)
{
    struct Case
    {
        int32_t type;
        bool autocorrection, multiline, secure, alert;
        const char* placeholder;
        int32_t openedType;
    };
    // The first two rows have opposite flags, so each flag is seen both on and off, and swapping
    // two neighbouring flags would show.
    const Case cases[] = {
        {7, true, false, true, false, "mail", 7},
        {0, false, true, false, true, "", 0},
        // Types beyond the platform's eight open the default keyboard.
        {8, true, true, true, true, "x", 0},
        {-1, false, false, false, false, "y", 0},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so that the count of one and the request at index 0 belong to
        // this case alone.
        Shell().opens.clear();
        Script([&] {
            TouchScreenKeyboard::CreateAndShowFull(S("hello"), static_cast<TouchScreenKeyboardType>(c.type), c.autocorrection,
                                                   c.multiline, c.secure, c.alert, S(c.placeholder))
                ->Finalize();
        });
        ASSERT_EQ(Shell().opens.size(), 1u) << c.type;
        const FakeKeyboardShell::OpenRequest& opened = Shell().opens[0];
        EXPECT_EQ(opened.keyboardType, c.openedType) << c.type;
        EXPECT_EQ(opened.autocorrection, c.autocorrection) << c.type;
        EXPECT_EQ(opened.multiline, c.multiline) << c.type;
        EXPECT_EQ(opened.secure, c.secure) << c.type;
        EXPECT_EQ(opened.alert, c.alert) << c.type;
        EXPECT_EQ(opened.text, "hello") << c.type;
        EXPECT_EQ(opened.placeholder, c.placeholder) << c.type;
    }

    // The shorter forms leave alert off and the placeholder empty.
    Shell().opens.clear();
    // The last argument is secure in the first call but multiline in the second. That is why the
    // checks below expect secure on for the first request, and multiline on with secure off for
    // the second.
    Script([] {
        TouchScreenKeyboard::CreateAndShow(S("a"), TouchScreenKeyboardType::URL, true, false, true)->Finalize();
        TouchScreenKeyboard::CreateAndShowPlain(S("b"), TouchScreenKeyboardType::PhonePad, false, true)->Finalize();
    });
    ASSERT_EQ(Shell().opens.size(), 2u);
    EXPECT_EQ(Shell().opens[0].keyboardType, 3);
    EXPECT_TRUE(Shell().opens[0].secure);
    EXPECT_FALSE(Shell().opens[0].alert);
    EXPECT_EQ(Shell().opens[0].placeholder, "");
    EXPECT_EQ(Shell().opens[1].keyboardType, 5);
    EXPECT_FALSE(Shell().opens[1].secure);
    EXPECT_TRUE(Shell().opens[1].multiline);
}

TEST_F(TouchScreenKeyboardScriptTest, EveryCallReachesTheOneKeyboard)
{
    Script([&] {
        Ref<TouchScreenKeyboard> keyboard =
            TouchScreenKeyboard::CreateAndShowFull(S("start"), TouchScreenKeyboardType::NumberPad, true, false, false, false, S(""));
        EXPECT_TRUE(keyboard->get_active());
        EXPECT_EQ(Text(keyboard->get_text()), "start");
        // The write has to arrive in the shell at once, and the read that follows has to give the
        // same text back.
        keyboard->set_text(S("typed"));
        EXPECT_EQ(Shell().text, "typed");
        EXPECT_EQ(Text(keyboard->get_text()), "typed");
        EXPECT_FALSE(keyboard->get_done());
        EXPECT_FALSE(keyboard->get_wasCanceled());
        // The flags change in the shell, behind the script object's back. The same object must
        // report them afterwards, so an answer remembered from its creation would fail.
        Shell().finished = true;
        Shell().cancelled = true;
        EXPECT_TRUE(keyboard->get_done());
        EXPECT_TRUE(keyboard->get_wasCanceled());
        TouchScreenKeyboard::set_hideInput(true);
        TouchScreenKeyboard::set_hideInput(false);
        EXPECT_TRUE(TouchScreenKeyboard::get_platformSupported());
        keyboard->Finalize();
    });
    // Both the values and their order count: one request to hide, then one to show again.
    EXPECT_EQ(Shell().hideInputRequests, (std::vector<bool>{true, false}));
}

// Script texts may hold NULs: the keyboard gets them whole, and its text
// comes back whole. A half of a surrogate pair standing alone is no text the
// keyboard can hold: it is kept as U+FFFD, and the rest of the text stays.
TEST_F(TouchScreenKeyboardScriptTest, TextsReachTheKeyboardAndComeBackWhole)
{
    // Passes the length explicitly, because a string built up to the first NUL would lose the rest
    // of the text.
    const auto text = [](const std::u16string& units) {
        return Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
    };
    // Reads back by the string's stored length for the same reason, so units after a NUL take part
    // in the comparison.
    const auto units = [](const Ref<System::String>& string) {
        return std::u16string(Durnex::StringChars(string.Get()), static_cast<size_t>(Durnex::StringLength(string.Get())));
    };
    struct Case
    {
        std::u16string given;
        std::string held; // what the keyboard holds, in UTF-8
        std::u16string readBack;
    };
    // The literals with a NUL carry their length: four letters, the NUL and four letters make 9.
    // In the third row one surrogate pair becomes four UTF-8 bytes and reads back as the same
    // pair. In the last row each lone half becomes the three bytes of U+FFFD, so only there does
    // the text read back differ from the one given. That row's literals are split because b is a
    // hex digit and would be taken into the escape before it.
    const Case cases[] = {
        {std::u16string(u"pass\0word", 9), std::string("pass\0word", 9), std::u16string(u"pass\0word", 9)},
        {std::u16string(u"\0", 1), std::string("\0", 1), std::u16string(u"\0", 1)},
        {u"caf\x00E9 \xD83D\xDE00", "caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\x00E9 \xD83D\xDE00"},
        {u"a\xD800" u"b\xDFFF", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", u"a\xFFFD" u"b\xFFFD"},
    };
    for (const Case& c : cases)
    {
        Shell().opens.clear();
        // The log check after the script then covers this case only.
        m_Log->Clear();
        Script([&] {
            Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::CreateAndShowFull(
                text(c.given), TouchScreenKeyboardType::Default, false, false, false, false, text(c.given));
            ASSERT_EQ(Shell().opens.size(), 1u);
            EXPECT_EQ(Shell().opens[0].text, c.held);
            EXPECT_EQ(Shell().opens[0].placeholder, c.held);
            EXPECT_EQ(units(keyboard->get_text()), c.readBack);
            // Another text goes in first, so the next write has something to replace. Without it,
            // the text left from opening would satisfy the checks even if set_text did nothing.
            keyboard->set_text(S("other"));
            keyboard->set_text(text(c.given));
            EXPECT_EQ(Shell().text, c.held);
            EXPECT_EQ(units(keyboard->get_text()), c.readBack);
            keyboard->Finalize();
        });
        // Replacing a lone surrogate must not log anything either. The message is read only when
        // the check fails, so an empty list is not indexed.
        EXPECT_EQ(m_Log->Count(), 0u) << m_Log->Messages()[0];
    }
    // A shell whose text is not UTF-8 throughout: the stray byte reads as
    // U+FFFD, the rest of the text stays.
    Script([&] {
        Ref<TouchScreenKeyboard> keyboard =
            TouchScreenKeyboard::CreateAndShowFull(S(""), TouchScreenKeyboardType::Default, false, false, false, false, S(""));
        // Five bytes counted by hand: o, the stray byte, k, the NUL and the exclamation mark. The
        // byte 0xFF cannot occur in valid UTF-8.
        Shell().text = std::string("o\xFFk\0!", 5);
        EXPECT_EQ(units(keyboard->get_text()), std::u16string(u"o\xFFFDk\0!", 5));
        keyboard->Finalize();
    });
}

TEST_F(TouchScreenKeyboardScriptTest, ReopeningUsesTheStoredSettingsAndNoTextClosingKeepsTheRecord)
{
    Script([&] {
        Ref<TouchScreenKeyboard> keyboard =
            TouchScreenKeyboard::CreateAndShowFull(S("first"), TouchScreenKeyboardType::EmailAddress, false, true, true, true, S("hint"));
        // Closing goes to the shell but keeps the record, which the later reopening needs for its
        // settings.
        keyboard->set_active(false);
        EXPECT_EQ(Shell().closes, 1);
        EXPECT_FALSE(keyboard->get_active());
        // Closed, the record still answers through the keyboard.
        Shell().text = "left";
        EXPECT_EQ(Text(keyboard->get_text()), "left");
        keyboard->set_active(true);
        EXPECT_TRUE(keyboard->get_active());
        keyboard->Finalize();
    });
    // The first request came from creating the keyboard, the second from setting it active again.
    ASSERT_EQ(Shell().opens.size(), 2u);
    const FakeKeyboardShell::OpenRequest& reopened = Shell().opens[1];
    EXPECT_EQ(reopened.keyboardType, 7);
    EXPECT_FALSE(reopened.autocorrection);
    EXPECT_TRUE(reopened.multiline);
    EXPECT_TRUE(reopened.secure);
    EXPECT_TRUE(reopened.alert);
    EXPECT_EQ(reopened.placeholder, "hint");
    // The reopening passes no text at all, which is different from passing an empty one.
    EXPECT_FALSE(reopened.hasText);
}

TEST_F(TouchScreenKeyboardScriptTest, AFreedKeyboardAnswersEmptyAndFalseAndStaysOnScreen)
{
    Script([&] {
        Ref<TouchScreenKeyboard> keyboard =
            TouchScreenKeyboard::CreateAndShowFull(S("kept"), TouchScreenKeyboardType::Default, true, false, false, false, S(""));
        // Set before the keyboard is freed, so the false answers below must come from the missing
        // record: the shell itself would say true to both.
        Shell().finished = true;
        Shell().cancelled = true;
        // What the collector does with a dropped keyboard.
        keyboard->Finalize();
        EXPECT_EQ(keyboard->m_Ptr, nullptr);
        EXPECT_EQ(Text(keyboard->get_text()), "");
        EXPECT_FALSE(keyboard->get_active());
        EXPECT_FALSE(keyboard->get_done());
        EXPECT_FALSE(keyboard->get_wasCanceled());
        // None of these calls may reach the shell. The checks after the script show it: no close,
        // still a single open request, and the text still the one given at creation.
        keyboard->set_text(S("ignored"));
        keyboard->set_active(false);
        keyboard->set_active(true);
        // A second free finds nothing to free.
        keyboard->Destroy();
    });
    EXPECT_EQ(Shell().closes, 0);
    EXPECT_TRUE(Shell().shown);
    EXPECT_EQ(Shell().text, "kept");
    EXPECT_EQ(Shell().opens.size(), 1u);
}

TEST_F(TouchScreenKeyboardScriptTest, WithoutAShellKeyboardTheQueriesAnswerEmptyAndFalse)
{
    // The fake still exists but is no longer the backend, so its empty list of requests proves
    // that nothing was sent to it.
    SetKeyboardShellBackend(nullptr);
    Script([] {
        Ref<TouchScreenKeyboard> keyboard =
            TouchScreenKeyboard::CreateAndShowFull(S("x"), TouchScreenKeyboardType::Default, true, false, false, false, S(""));
        // The text given at creation was x. The empty answer shows that the script object does not
        // fall back on a copy of its own.
        EXPECT_EQ(Text(keyboard->get_text()), "");
        EXPECT_FALSE(keyboard->get_active());
        keyboard->Finalize();
    });
    EXPECT_TRUE(Shell().opens.empty());
}
} // namespace
} // namespace TouchScreenKeyboardScriptTests
