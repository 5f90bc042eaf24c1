// The platform keyboard stand-in as the shell and tests drive it: an input
// taking the focus brings it up, the scripted user types into it, the
// return key and the system end or hide it, and a secure input's text never
// appears in its description.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Platform/UIKit/OnScreenKeyboard.h"

namespace
{
class RecordingObserver : public OnScreenKeyboardObserver
{
public:
    void KeyboardDidShow(const KeyboardFrame& frame) override
    {
        events.push_back("show");
        frames.push_back(frame);
    }
    void KeyboardDidChangeFrame(const KeyboardFrame& frame) override
    {
        events.push_back("change");
        frames.push_back(frame);
    }
    void KeyboardWillHide() override { events.push_back("hide"); }
    bool InputShouldReturn() override
    {
        events.push_back("return");
        if (onReturn)
            onReturn();
        return acceptReturn;
    }

    std::vector<std::string> events;
    std::vector<KeyboardFrame> frames;
    bool acceptReturn = true;
    // Runs inside the return key's question (an observer moving the focus on).
    std::function<void()> onReturn;
};

class OnScreenKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Keyboard().Reset();
        Keyboard().SetScreenSize(320, 480);
        Keyboard().SetObserver(&m_Observer);
        Keyboard().SetTextInputSwitch([this](bool on) { m_Switches.push_back(on); });
    }
    void TearDown() override
    {
        Keyboard().SetObserver(nullptr);
        Keyboard().SetTextInputSwitch(nullptr);
        Keyboard().Reset();
    }
    static OnScreenKeyboard& Keyboard() { return OnScreenKeyboard::Shared(); }
    static TextInputTraits Traits(int64_t type, bool multiline, bool secure = false)
    {
        TextInputTraits traits;
        traits.keyboardType = type;
        traits.multiline = multiline;
        traits.secure = secure;
        return traits;
    }

    RecordingObserver m_Observer;
    std::vector<bool> m_Switches;
};

TEST_F(OnScreenKeyboardTest, AnInputTakingTheFocusBringsTheKeyboardUpFromTheBottomEdgeAndTheDesktopTextInputOn)
{
    Keyboard().BeginEditing("name", Traits(0, false));
    EXPECT_TRUE(Keyboard().IsEditing());
    EXPECT_TRUE(Keyboard().IsShown());
    EXPECT_EQ(m_Observer.events, std::vector<std::string>({"show"}));
    ASSERT_EQ(m_Observer.frames.size(), 1U);
    EXPECT_EQ(m_Observer.frames[0].y + m_Observer.frames[0].height, 480.0);
    EXPECT_EQ(m_Observer.frames[0].width, 320.0);
    EXPECT_EQ(m_Switches, std::vector<bool>({true}));

    // The focus moving to a number pad keeps the keyboard up, shorter.
    Keyboard().BeginEditing("", Traits(4, false));
    EXPECT_EQ(m_Observer.events, std::vector<std::string>({"show", "change"}));
    EXPECT_LT(m_Observer.frames[1].height, m_Observer.frames[0].height);
    EXPECT_EQ(m_Observer.frames[1].y + m_Observer.frames[1].height, 480.0);

    Keyboard().EndEditing();
    EXPECT_FALSE(Keyboard().IsShown());
    EXPECT_EQ(Keyboard().Frame().height, 0.0) << "no frame while hidden";
    EXPECT_EQ(m_Observer.events.back(), "hide");
    EXPECT_EQ(m_Switches, std::vector<bool>({true, true, false}));
    Keyboard().EndEditing();
    EXPECT_EQ(m_Observer.events.size(), 3U) << "ending twice hides once";
}

TEST_F(OnScreenKeyboardTest, TypingBackspaceAndTheReturnKeyFollowTheInputsKind)
{
    struct Case
    {
        bool multiline;
        bool acceptReturn;
        std::string expectedText;
        bool stillEditing;
    };
    const Case cases[] = {
        {false, true, "ab", false},     // the field's return key ends it
        {false, false, "abcd", true},   // refused: the field stays, no line break
        {true, true, "ab\ncd", true},   // a view takes the line break
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.multiline ? "view" : c.acceptReturn ? "field" : "refusing field");
        Keyboard().Reset();
        m_Observer.acceptReturn = c.acceptReturn;
        Keyboard().BeginEditing("a", Traits(0, c.multiline));
        Keyboard().Type("bx");
        Keyboard().Backspace();
        Keyboard().Type("\ncd");
        EXPECT_EQ(Keyboard().Text(), c.expectedText);
        EXPECT_EQ(Keyboard().IsEditing(), c.stillEditing);
    }
}

TEST_F(OnScreenKeyboardTest, BackspaceTakesAWholeCharacterAndNothingReachesAnInputThatLostTheFocus)
{
    Keyboard().BeginEditing("", Traits(0, false));
    Keyboard().Type("n\xC3\xA9");  // n, e acute
    Keyboard().Backspace();
    EXPECT_EQ(Keyboard().Text(), "n");
    Keyboard().Backspace();
    Keyboard().Backspace();
    EXPECT_EQ(Keyboard().Text(), "");
    Keyboard().EndEditing();
    Keyboard().Type("late");
    EXPECT_EQ(Keyboard().Text(), "");
}

// The input's own text (handed over when it takes the focus, or set while it
// edits) need not be UTF-8: bytes at its end that make no whole character go
// one a backspace, and never take the character before them along.
TEST_F(OnScreenKeyboardTest, BackspaceOverBytesThatAreNoCharacterTakesOnlyTheLastByte)
{
    const struct
    {
        const char* what;
        std::string text;
        std::string afterBackspace;
    } kCases[] = {
        {"a whole character", "x\xC3\xA9", "x"},
        {"a four-byte character", "x\xF0\x9F\x98\x80", "x"},
        {"a stray continuation byte after a character", "n\xC3\xA9\xA9", "n\xC3\xA9"},
        {"continuation bytes after a letter", "a\x80\x80", "a\x80"},
        {"a sequence cut off at the end", "ok\xE2\x82", "ok\xE2"},
        {"only continuation bytes", "\x80\x80", "\x80"},
        {"more continuation bytes than any character has", "\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& entry : kCases)
    {
        SCOPED_TRACE(entry.what);
        Keyboard().BeginEditing(entry.text, Traits(0, true));
        Keyboard().Backspace();
        EXPECT_EQ(Keyboard().Text(), entry.afterBackspace);
        Keyboard().SetText(entry.text);
        Keyboard().Backspace();
        EXPECT_EQ(Keyboard().Text(), entry.afterBackspace) << "set while editing";
        Keyboard().EndEditing();
    }
}

// An observer that, asked about the return key, moves the focus to another
// input has that input keep the keyboard: the agreement ends only the input
// the return key was pressed in.
TEST_F(OnScreenKeyboardTest, AReturnKeyThatMovesTheFocusOnLeavesTheNextInputEditing)
{
    Keyboard().BeginEditing("first", Traits(0, false));
    m_Observer.onReturn = [] { Keyboard().BeginEditing("second", Traits(0, false)); };
    Keyboard().Return();
    m_Observer.onReturn = nullptr;
    EXPECT_TRUE(Keyboard().IsEditing());
    EXPECT_TRUE(Keyboard().IsShown());
    EXPECT_EQ(Keyboard().Text(), "second");
    EXPECT_EQ(m_Switches, std::vector<bool>({true, true}));
    // Typing goes on in the next input, and its own return key ends it.
    Keyboard().Type("!\n");
    EXPECT_EQ(Keyboard().Text(), "second!");
    EXPECT_FALSE(Keyboard().IsEditing());
    EXPECT_EQ(m_Observer.events, std::vector<std::string>({"show", "return", "change", "return", "hide"}));
}

// Typed bytes that are no UTF-8 each become U+FFFD: the engine takes no
// text that is not UTF-8 whole, so one bad byte would empty the input.
TEST_F(OnScreenKeyboardTest, TypedBytesThatAreNoUtf8BecomeReplacementCharactersAndTheRestIsKept)
{
    const std::string kReplacement = "\xEF\xBF\xBD";
    const std::string kWellFormed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a, e acute, euro, an emoji
    const struct
    {
        const char* what;
        std::string typed;
        std::string kept;
    } kCases[] = {
        {"well-formed text is typed as it is", kWellFormed, kWellFormed},
        {"a byte that never starts UTF-8", "a\xFF" "b", "a" + kReplacement + "b"},
        {"a lone continuation byte", "\x80z", kReplacement + "z"},
        {"a sequence cut off at the end", "ok\xE2\x82", "ok" + kReplacement + kReplacement},
        {"an overlong form", "\xC0\xAF", kReplacement + kReplacement},
        {"an encoded surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
    };
    for (const auto& entry : kCases)
    {
        SCOPED_TRACE(entry.what);
        Keyboard().BeginEditing("was ", Traits(0, false));
        Keyboard().Type(entry.typed);
        EXPECT_EQ(Keyboard().Text(), "was " + entry.kept);
        Keyboard().EndEditing();
    }
}

TEST_F(OnScreenKeyboardTest, TheSystemHidingTheKeyboardLeavesTheFocusWithTheInput)
{
    Keyboard().BeginEditing("x", Traits(0, false));
    Keyboard().SystemHide();
    EXPECT_FALSE(Keyboard().IsShown());
    EXPECT_TRUE(Keyboard().IsEditing());
    Keyboard().Type("y");
    EXPECT_EQ(Keyboard().Text(), "xy");
    EXPECT_EQ(m_Observer.events, std::vector<std::string>({"show", "hide"}));
}

TEST_F(OnScreenKeyboardTest, ASecureInputsTextNeverAppearsInTheDescription)
{
    Keyboard().BeginEditing("open", Traits(0, false, true));
    Keyboard().Type("sesame");
    const std::string description = Keyboard().Description();
    EXPECT_EQ(description.find("open"), std::string::npos) << description;
    EXPECT_EQ(description.find("sesame"), std::string::npos) << description;
    EXPECT_EQ(description.find("10"), std::string::npos) << "nor its length: " << description;
    EXPECT_EQ(Keyboard().Text(), "opensesame") << "the input itself has it";

    Keyboard().BeginEditing("plain", Traits(0, false));
    EXPECT_NE(Keyboard().Description().find("plain"), std::string::npos);
}
} // namespace
