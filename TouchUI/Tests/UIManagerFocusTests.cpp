// Keyboard focus and the on-screen keyboard: focus on press, the empty-press
// rule per pointer kind, keyboard text flowing into the focused control, the
// editor's typed characters, and secure text kept out of the log.
#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
namespace
{
// Follows the focused control and the text that reaches it. MouseTo plays one frame per call, and
// FocusedField clicks a field so that the manager opens a scripted keyboard. Tests then change
// that keyboard's text, done or cancelled state, and the manager picks the change up in the next
// Step. With m_IsEditor set no keyboard opens, and typed characters and the delete key edit the
// field at the caret instead.
class UIManagerFocusTest : public KitHarness
{
protected:
    void MouseTo(float x, float y, bool down)
    {
        m_MousePosition = {x, y, 0};
        m_MouseDown = down;
        Step();
    }
    // A press and release on the field: it takes the focus, a keyboard opens.
    FocusableControl& FocusedField(const std::string& text)
    {
        FocusableControl& field = AddControl<FocusableControl>("field", 200, 200);
        // Set before the press, because the keyboard opens with the text that the field has at
        // that moment.
        field.text = text;
        MouseTo(200, 200, true);
        MouseTo(200, 200, false);
        EXPECT_EQ(UIManager::get_instance()->get_KeyTarget(), &field);
        return field;
    }
};

TEST_F(UIManagerFocusTest, MousePressOnNothingClearsTheFocusAndClosesTheKeyboard)
{
    AddManager(PointerMode::MouseAndRay);
    FocusableControl& field = FocusedField("abc");
    ScriptedKeyboard* keyboard = LastKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->openedWith, "abc");
    EXPECT_EQ(keyboard->text, "abc");

    MouseTo(900, 700, true);
    EXPECT_EQ(UIManager::get_instance()->get_KeyTarget(), nullptr);
    EXPECT_FALSE(keyboard->active);
    EXPECT_EQ(field.focusLost, 1);
}

TEST_F(UIManagerFocusTest, RayPressOnNothingKeepsTheFocusUnlessRayTakesFocus)
{
    for (bool rayTakesFocus : {false, true})
    {
        SCOPED_TRACE(rayTakesFocus);
        // Each round builds its own manager and field, so the focus of the first round can't carry
        // over.
        ClearScene();
        UIManager& manager = AddManager(PointerMode::MouseAndRay);
        manager.rayButtonName.clear();
        manager.rayTakesFocus = rayTakesFocus;
        m_MainCamera->MoveTo({900, 700, -100}); // the ray looks at nothing
        FocusableControl& field = AddControl<FocusableControl>("field", 200, 200);
        manager.set_KeyTarget(&field);
        // The action state is the press in this test: the mouse is left alone, so any loss of
        // focus comes from the ray.
        manager.set_actionState(1);
        Step();
        // Both rounds in one check: with the flag off the field must still be the target, with it
        // on it must not.
        EXPECT_EQ(manager.get_KeyTarget() == &field, !rayTakesFocus);
    }
}

TEST_F(UIManagerFocusTest, FirstDifferencePlacesTheCaretAfterTheFirstChangedCharacter)
{
    struct Case
    {
        const char* before;
        const char* after;
        // The caret as a byte offset into the new text, just after the first changed letter: "abc"
        // to "axc" differs at byte 1 and gives 2. When one text is the start of the other, it is
        // the new text's length.
        int32_t expected;
    };
    // A difference can lie inside a letter. From the euro sign to the degree Celsius sign the
    // first byte is the same and byte 2 differs; the letter starts at 1 and takes 3 bytes, so the
    // caret is 4.
    const Case cases[] = {
        {"abc", "axc", 2}, {"abc", "abc", 3}, {"abc", "abcd", 4}, {"abcd", "ab", 2}, {"", "x", 1}, {"abc", "", 0}, {"xbc", "abc", 1},
        // In bytes of UTF-8: the caret goes after the whole changed letter.
        {"ab", "a\xC3\xB1" "b", 3}, {"a\xE2\x82\xAC", "a\xE2\x84\x83", 4}, {"a\xC3\xA9", "a\xC3\xA8", 3},
        {"a", "a\xF0\x9F\x98\x80", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        const std::string before = c.before, after = c.after;
        EXPECT_EQ(UIManager::FirstDifference(&before, &after), c.expected);
    }
    const std::string text = "abc";
    // A null on either side gives 0 and is not read as an empty text.
    EXPECT_EQ(UIManager::FirstDifference(nullptr, &text), 0);
    EXPECT_EQ(UIManager::FirstDifference(&text, nullptr), 0);
}

TEST_F(UIManagerFocusTest, KeyboardTextReachesTheFieldWithTheCaretAfterTheChange)
{
    UIManager& manager = AddManager(PointerMode::Mouse);
    FocusableControl& field = FocusedField("abc");
    // Stands for the user's typing: the manager finds the new text when it looks at the keyboard
    // in the next frame.
    LastKeyboard()->text = "axc";
    Step();
    ASSERT_EQ(field.written, (std::vector<std::string>{"axc"}));
    EXPECT_EQ(manager.get_caretIndex(), 2);
    Step(); // unchanged text: nothing written
    EXPECT_EQ(field.written.size(), 1u);
}

TEST_F(UIManagerFocusTest, SingleLineFieldThatDropsTheFocusWhileWritingHearsTheKeyboardCloseOnce)
{
    UIManager& manager = AddManager(PointerMode::Mouse);
    FocusableControl& field = FocusedField("abc");
    // The field gives up the focus from inside the write, while the manager is still handling a
    // keyboard that is also done. Both would end the input, yet the field must hear of it once.
    field.clearsFocusOnWrite = true;
    ScriptedKeyboard* keyboard = LastKeyboard();
    keyboard->text = "done text";
    keyboard->done = true;
    Step();
    EXPECT_EQ(field.text, "done text");
    EXPECT_EQ(field.keyboardClosed, 1);
    EXPECT_EQ(manager.get_KeyTarget(), nullptr);
    EXPECT_FALSE(keyboard->active);
    // One more frame shows that the closed keyboard isn't reported again.
    Step();
    EXPECT_EQ(field.keyboardClosed, 1);
}

TEST_F(UIManagerFocusTest, CancelledKeyboardAppliesItsText)
{
    UIManager& manager = AddManager(PointerMode::Mouse);
    FocusableControl& field = FocusedField("abc");
    LastKeyboard()->text = "abcdef";
    // Cancelling does not restore the old text: what was typed is written to the field, and the
    // focus ends as it does when the keyboard is done.
    LastKeyboard()->cancelled = true;
    Step();
    EXPECT_EQ(field.text, "abcdef");
    EXPECT_EQ(field.keyboardClosed, 1);
    EXPECT_EQ(manager.get_KeyTarget(), nullptr);
}

TEST_F(UIManagerFocusTest, EditorTypingBackspaceAndDeleteEditAtTheCaret)
{
    // Set before the field takes the focus, since that is when a keyboard would be opened.
    m_IsEditor = true;
    UIManager& manager = AddManager(PointerMode::Mouse);
    FocusableControl& field = AddControl<FocusableControl>("field", 200, 200);
    field.text = "ab";
    field.settings.caretIndex = 2;
    manager.set_KeyTarget(&field);
    EXPECT_EQ(LastKeyboard(), nullptr); // the editor opens no on-screen keyboard
    // Handled in order from caret 2: "abx", then "abxy", then the backspace takes the y and leaves
    // "abx" with the caret at 3.
    m_InputString = "xy\b";
    Step();
    EXPECT_EQ(field.text, "abx");
    EXPECT_EQ(manager.get_caretIndex(), 3);
    // Delete takes the letter after the caret, here the b, and leaves the caret where it is.
    manager.set_caretIndex(1);
    m_DeleteDown = true;
    Step();
    EXPECT_EQ(field.text, "ax");
    EXPECT_EQ(manager.get_caretIndex(), 1);
}

TEST_F(UIManagerFocusTest, EditorBackspaceAndDeleteRemoveWholeMultiByteLetters)
{
    // Texts and carets in bytes of UTF-8: n-tilde takes 2, the euro sign 3,
    // the grinning face 4.
    struct Case
    {
        const char* text;
        int32_t caret;
        const char* typed;
        // Delete is pressed in the same frame as the typed text. In the last case the two-byte
        // letter is typed and erased again, and delete then finds nothing after the caret.
        bool del;
        const char* expectedText;
        int32_t expectedCaret;
    };
    const Case cases[] = {
        {"a\xC3\xB1", 3, "\b", false, "a", 1},
        {"\xE2\x82\xAC" "b", 3, "\b", false, "b", 0},
        {"x\xF0\x9F\x98\x80y", 5, "\b\b", false, "y", 0},
        {"\xC3\xB1" "b", 0, "", true, "b", 0},
        {"a\xE2\x82\xAC" "c", 1, "", true, "ac", 1},
        {"a", 1, "\xC3\xB1\b", true, "a", 1},
    };
    m_IsEditor = true;
    UIManager& manager = AddManager(PointerMode::Mouse);
    FocusableControl& field = AddControl<FocusableControl>("field", 200, 200);
    for (const Case& c : cases)
    {
        field.text = c.text;
        field.settings.caretIndex = c.caret;
        // The field is still the target from the round before. Dropping it first makes the next
        // call a real change of focus, which takes up the caret set above.
        manager.set_KeyTarget(nullptr);
        manager.set_KeyTarget(&field);
        m_InputString = c.typed;
        m_DeleteDown = c.del;
        Step();
        EXPECT_EQ(field.text, c.expectedText) << c.text;
        EXPECT_EQ(manager.get_caretIndex(), c.expectedCaret) << c.text;
    }
}

TEST_F(UIManagerFocusTest, SecureTextIsNeverLogged)
{
    UIManager& manager = AddManager(PointerMode::Mouse);
    AddPlainCollider("wall", 700, 500, 100, 100);
    FocusableControl& field = AddControl<FocusableControl>("field", 200, 200);
    field.settings.secure = true;
    field.text = "s3cret-start";
    MouseTo(200, 200, true);
    MouseTo(200, 200, false);
    ASSERT_TRUE(LastKeyboard()->secure);
    LastKeyboard()->text = "s3cret-typed";
    Step();
    // Puts a line in the log on purpose, so that the search below has something to look through.
    MouseTo(700, 500, false); // a logged non-UI hover
    LastKeyboard()->done = true;
    Step();
    EXPECT_EQ(field.text, "s3cret-typed");
    EXPECT_FALSE(Warnings().empty());
    std::vector<std::string> errors = Errors(), warnings = Warnings();
    // The starting text and the typed text share their first letters, so one search per line
    // covers both.
    for (const auto* log : {&errors, &warnings})
        for (const std::string& line : *log)
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(manager.get_KeyTarget(), nullptr);
}
} // namespace
} // namespace kit_test
