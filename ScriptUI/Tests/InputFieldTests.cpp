// The input field's content model: the content presets and the settings
// they force, the character rules, the character limit, deleting, word moves
// and the change events, on a field made through the script API under an
// overlay canvas. Typing goes through the in-place path (a platform without
// an on-screen keyboard), as a desktop build takes it.
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "ScriptAPI/GUIClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace InputFieldTests
{
using namespace UITestScene;
using ScriptUI::InputCharacterRule;
using ScriptUI::InputContentKind;
using ScriptUI::InputField;

// Listeners are bound as template arguments and cannot capture, so what they hear goes into
// function statics. These live as long as the process, and a test that reads one clears it first.
std::vector<std::string>& Changes()
{
    static std::vector<std::string> s_Changes;
    return s_Changes;
}
void OnChange(Ref<System::String> text) { Changes().push_back(Durnex::StringToUtf8(text)); }
std::vector<std::string>& Submits()
{
    static std::vector<std::string> s_Submits;
    return s_Submits;
}
void OnSubmit(Ref<System::String> text) { Submits().push_back(Durnex::StringToUtf8(text)); }
// Value changes and submits in the one order they were raised.
std::vector<std::string>& RaisedInOrder()
{
    static std::vector<std::string> s_Raised;
    return s_Raised;
}
// The prefixes let one list show how the two events interleave, which the separate lists of
// changes and submits cannot do.
void OnChangeInOrder(Ref<System::String> text) { RaisedInOrder().push_back("change " + Durnex::StringToUtf8(text)); }
void OnSubmitInOrder(Ref<System::String> text) { RaisedInOrder().push_back("submit " + Durnex::StringToUtf8(text)); }

// A validation callback returns the character to insert, or 0 to refuse it. Here 'a' (97) becomes
// 'A' (65), while digits, capitals and everything else outside a to z are refused.
char16_t Shout(Ref<System::String>, int32_t, char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : 0; }

// The first value is the platform number, the second says whether it has an on-screen keyboard.
// Platform 1 takes command as its action modifier, and the key tests below rely on that.
ScriptUI::InputFieldPlatform InPlace() { return {1, false}; }
// What a test sets.
ScriptUI::InputFieldPlatform g_Platform{1, false};
// The global is read on each call, so a test can change the platform without installing the
// function again. The fixture does not put the global back, so a test assigns it before installing
// this function.
ScriptUI::InputFieldPlatform TestPlatform() { return g_Platform; }

namespace
{
// The field has neither a label nor focus here. The tests call its editing methods directly, and
// the derived fixtures add the label, the router and the keyboard shell.
class InputFieldTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        if (HasFatalFailure())
            return;
        Changes().clear();
        // The platform function is global state of the controls, not of the field. TearDown passes
        // null to give the engine's own answer back to later tests.
        ScriptUI::SetInputFieldPlatformFunction(&InPlace);
        m_Field = MakeControl<InputField>("Field", E::Vector2{0.0F, 0.0F}, E::Vector2{160.0F, 30.0F});
        m_Field->onValueChange->AddAction(E::ListenerAction<Ref<System::String>>::Create<&OnChange>());
    }
    void TearDown() override
    {
        ScriptUI::SetInputFieldPlatformFunction(nullptr);
        m_Field = nullptr;
        ControlFixture::TearDown();
    }
    // Content set from script, the selection from `anchor` to `focus`, no events kept.
    void Start(const char* content, int32_t anchor, int32_t focus)
    {
        // The text goes in first because positions are clamped to the content: an anchor of 7 set
        // while the field is empty would end up at 0. The changes are cleared last because setting
        // a different text raises one itself.
        m_Field->SetText(S(content));
        m_Field->set_selectionAnchorPosition(anchor);
        m_Field->set_selectionFocusPosition(focus);
        Changes().clear();
    }
    std::string Content() { return Durnex::StringToUtf8(m_Field->GetText()); }
    void Type(const char* characters)
    {
        // Each byte is widened to one UTF-16 unit, so this helper suits ASCII only. Text beyond
        // ASCII has to go through AppendText with a converted string.
        for (const char* c = characters; *c != '\0'; ++c)
            m_Field->AppendCharacter(static_cast<char16_t>(*c));
    }

    Ref<InputField> m_Field;
};
} // namespace

TEST_F(InputFieldTest, TheStoredFieldsStartWithTheirDefaultsAndReadDataUnderTheirFormerNames)
{
    EXPECT_EQ(m_Field->asteriskChar, u'*');
    EXPECT_FLOAT_EQ(m_Field->caretBlinkRate, 1.7F);
    EXPECT_FLOAT_EQ(m_Field->selectionColor.g, 206.0F / 255.0F);
    EXPECT_FLOAT_EQ(m_Field->selectionColor.a, 192.0F / 255.0F);
    EXPECT_EQ(Content(), "");
    EXPECT_EQ(m_Field->contentKind, 0);
    // A limit of 0 means no limit; the limit test below types past three characters with it.
    EXPECT_EQ(m_Field->characterLimit, 0);
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage(kScriptUIImageName), kScriptUINamespace, "InputField");
    ASSERT_NE(klass, nullptr);
    Durnex::Class* former = Durnex::ClassOf<E::Serialization::FormerlySerializedAsAttribute>();
    // Two rows have an old name that differs from the field's name. The other three carry the
    // attribute with their own present name, so renaming such a field without keeping its
    // attribute would lose data stored under that name.
    const struct
    {
        const char* field;
        const char* oldName;
    } renamed[] = {{"displayText", "text"}, {"textValue", "mValue"}, {"onSubmit", "onSubmit"},
                   {"validation", "validation"}, {"selectionColor", "selectionColor"}};
    for (const auto& entry : renamed)
    {
        const Durnex::Field* field = Durnex::FindField(klass, entry.field);
        // The null check has to be fatal, since the attribute lookup on the next line uses the
        // field.
        ASSERT_NE(field, nullptr) << entry.field;
        auto* attribute = static_cast<E::Serialization::FormerlySerializedAsAttribute*>(Durnex::FieldAttribute(field, former));
        ASSERT_NE(attribute, nullptr) << entry.field;
        EXPECT_EQ(Durnex::StringToUtf8(attribute->get_oldName()), entry.oldName) << entry.field;
    }
}

TEST_F(InputFieldTest, ContentKindsForceTheirSettings)
{
    struct Case
    {
        InputContentKind kind;
        // Expected line kind, entry kind, keyboard layout and rule; -1: left as it was.
        int32_t lineKind, inputType, keyboardType, validation;
    };
    // Standard and Autocorrected leave the line kind alone, so a multi-line field stays one. The
    // kinds from IntegerNumber to Pin force it to 0. Pin combines the entry kind of Password (2)
    // with the keyboard and rule of IntegerNumber (4 and 1). Custom writes none of the four.
    const Case cases[] = {
        {InputContentKind::Standard, -1, 0, 0, 0},      {InputContentKind::Autocorrected, -1, 1, 0, 0},
        {InputContentKind::IntegerNumber, 0, 0, 4, 1},  {InputContentKind::DecimalNumber, 0, 0, 2, 2},
        {InputContentKind::Alphanumeric, 0, 0, 1, 3},   {InputContentKind::PersonName, 0, 0, 0, 4},
        {InputContentKind::EmailAddress, 0, 0, 7, 5},   {InputContentKind::Password, 0, 2, 0, 0},
        {InputContentKind::Pin, 0, 2, 4, 1},            {InputContentKind::Custom, -1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A multi-line field with settings no preset gives, stored directly.
        m_Field->contentKind = c.kind == InputContentKind::Custom ? 0 : 9;
        // The fields are written directly because the setters would move the kind to Custom by
        // themselves. The starting kind is 9, or 0 when Custom comes next, so each call below is a
        // real change of kind.
        m_Field->lineKind = 2;
        m_Field->inputType = 1;
        m_Field->keyboardType = 3;
        m_Field->validation = 2;
        m_Field->SetContentKind(static_cast<int32_t>(c.kind));
        EXPECT_EQ(m_Field->get_contentType(), static_cast<int32_t>(c.kind));
        EXPECT_EQ(m_Field->lineKind, c.lineKind < 0 ? 2 : c.lineKind);
        EXPECT_EQ(m_Field->inputType, c.inputType < 0 ? 1 : c.inputType);
        EXPECT_EQ(m_Field->keyboardType, c.keyboardType < 0 ? 3 : c.keyboardType);
        EXPECT_EQ(m_Field->validation, c.validation < 0 ? 2 : c.validation);
    }
    // A kind outside the table changes nothing.
    m_Field->SetContentKind(12);
    // The last case was Custom, which left the keyboard layout at the 3 stored by hand. Finding 3
    // again shows that kind 12 wrote no settings.
    EXPECT_EQ(m_Field->keyboardType, 3);
    EXPECT_TRUE(Changes().empty());
}

TEST_F(InputFieldTest, ChangingAPresetSettingMakesTheKindCustom)
{
    m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::Pin));
    m_Field->set_characterValidation(1); // unchanged: stays a PIN
    EXPECT_EQ(m_Field->get_contentType(), static_cast<int32_t>(InputContentKind::Pin));
    // A PIN forces rule 1, so 0 is a real change and the preset no longer holds. Only the kind
    // moves: the entry kind 2 checked below is still the one the PIN gave.
    m_Field->set_characterValidation(0);
    EXPECT_EQ(m_Field->get_contentType(), static_cast<int32_t>(InputContentKind::Custom));
    EXPECT_EQ(m_Field->inputType, 2) << "moving to custom rewrites nothing";

    struct Case
    {
        InputContentKind from;
        void (InputField::*set)(int32_t);
        InputContentKind to;
    };
    // A setter breaks a preset only when the preset fixes that setting. Standard and Autocorrected
    // leave the line kind open, so changing it keeps them, while IntegerNumber forces it and
    // becomes Custom.
    const Case cases[] = {
        {InputContentKind::Standard, &InputField::set_lineType, InputContentKind::Standard},
        {InputContentKind::Autocorrected, &InputField::set_lineType, InputContentKind::Autocorrected},
        {InputContentKind::IntegerNumber, &InputField::set_lineType, InputContentKind::Custom},
        {InputContentKind::Standard, &InputField::set_inputType, InputContentKind::Custom},
        {InputContentKind::Standard, &InputField::set_keyboardType, InputContentKind::Custom},
        {InputContentKind::EmailAddress, &InputField::set_keyboardType, InputContentKind::Custom},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.from));
        m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::Custom));
        // Coming from Custom, the preset writes its settings afresh, whatever the case before
        // left. The value 1 passed next then differs from a forced one: IntegerNumber has just
        // forced line kind 0, and EmailAddress keyboard layout 7.
        m_Field->SetContentKind(static_cast<int32_t>(c.from));
        ((*m_Field).*(c.set))(1);
        EXPECT_EQ(m_Field->get_contentType(), static_cast<int32_t>(c.to));
    }
}

TEST_F(InputFieldTest, TheCharacterRulesAcceptAndRefuse)
{
    struct Case
    {
        InputCharacterRule rule;
        const char* text;
        // The position is where the character would be inserted, from 0 up to the length of the
        // text, so "12" with position 2 means typing at the end.
        int32_t pos;
        char16_t ch;
        // Zero means refused. A result that is neither zero nor the typed character means the rule
        // changed it, as PersonName does with case.
        char16_t expected;
    };
    // Integer takes a minus only at 0 and nothing in front of an existing minus. Decimal takes one
    // point in the whole text, so "1.5" refuses another even at 0. PersonName capitalises the
    // first letter and lowers later ones, and refuses a second apostrophe and a space after a
    // space. EmailAddress takes one at sign, and no point next to another: "a.b" refuses one at 1,
    // where it would stand before the existing point.
    const Case cases[] = {
        {InputCharacterRule::Integer, "12", 0, u'-', u'-'},
        {InputCharacterRule::Integer, "-12", 0, u'1', 0},
        {InputCharacterRule::Integer, "12", 1, u'-', 0},
        {InputCharacterRule::Integer, "12", 2, u'7', u'7'},
        {InputCharacterRule::Integer, "12", 2, u'.', 0},
        {InputCharacterRule::Integer, "12", 2, u'a', 0},
        {InputCharacterRule::Decimal, "5", 0, u'.', u'.'},
        {InputCharacterRule::Decimal, "5", 1, u'.', u'.'},
        {InputCharacterRule::Decimal, "1.5", 3, u'.', 0},
        {InputCharacterRule::Decimal, "1.5", 0, u'.', 0},
        {InputCharacterRule::Decimal, "", 0, u'-', u'-'},
        {InputCharacterRule::Alphanumeric, "", 0, u'Z', u'Z'},
        {InputCharacterRule::Alphanumeric, "", 0, u'q', u'q'},
        {InputCharacterRule::Alphanumeric, "", 0, u'0', u'0'},
        {InputCharacterRule::Alphanumeric, "", 0, u'-', 0},
        {InputCharacterRule::Alphanumeric, "", 0, u' ', 0},
        {InputCharacterRule::PersonName, "", 0, u'j', u'J'},
        {InputCharacterRule::PersonName, "Jo", 2, u'H', u'h'},
        {InputCharacterRule::PersonName, "John ", 5, u' ', 0},
        {InputCharacterRule::PersonName, "John", 4, u' ', u' '},
        {InputCharacterRule::PersonName, "O'Br", 4, u'\'', 0},
        {InputCharacterRule::PersonName, "Ob", 2, u'\'', u'\''},
        {InputCharacterRule::PersonName, "Ob", 2, u'1', 0},
        {InputCharacterRule::EmailAddress, "", 0, u'a', u'a'},
        {InputCharacterRule::EmailAddress, "a", 1, u'@', u'@'},
        {InputCharacterRule::EmailAddress, "a@b", 3, u'@', 0},
        {InputCharacterRule::EmailAddress, "a", 1, u'+', u'+'},
        {InputCharacterRule::EmailAddress, "a", 1, u'(', 0},
        {InputCharacterRule::EmailAddress, "ab", 1, u'.', u'.'},
        {InputCharacterRule::EmailAddress, "a.", 2, u'.', 0},
        {InputCharacterRule::EmailAddress, "a.b", 1, u'.', 0},
        {InputCharacterRule::EmailAddress, "", 0, u'.', u'.'},
        {InputCharacterRule::None, "", 0, u'#', u'#'},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("rule ") + std::to_string(static_cast<int>(c.rule)) + " text '" + c.text + "' at " +
                     std::to_string(c.pos) + " char " + std::to_string(static_cast<int>(c.ch)));
        m_Field->set_characterValidation(static_cast<int32_t>(c.rule));
        EXPECT_EQ(m_Field->ValidateCharacter(S(c.text), c.pos, c.ch), c.expected);
    }
    m_Field->set_characterValidation(9);
    EXPECT_EQ(m_Field->ValidateCharacter(S(""), 0, u'a'), 0) << "a rule outside the table refuses everything";
    m_Field->set_characterValidation(static_cast<int32_t>(InputCharacterRule::Integer));
    // The Integer rule is still set and would refuse 'a', so getting the letter back shows that
    // the rule was skipped and not that it passed.
    m_Field->set_enabled(false);
    EXPECT_EQ(m_Field->ValidateCharacter(S(""), 0, u'a'), u'a') << "a disabled field does not filter";
}

TEST_F(InputFieldTest, TypingThroughTheRules)
{
    m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::PersonName));
    // The characters go in one at a time and the rule sees the text so far. The 's' therefore
    // finds a space before it and becomes 'S', just as the 'j' at the start becomes 'J'.
    Type("john smith");
    EXPECT_EQ(Content(), "John Smith");
    // A second space in a row is refused.
    Type("  ");
    EXPECT_EQ(Content(), "John Smith ");

    // The PersonName rule is still in force and refuses digits, yet "12" is taken: text set from
    // script does not pass through the character rule.
    m_Field->SetText(S("12"));
    m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::IntegerNumber));
    m_Field->set_caretPosition(0);
    Type("-");
    EXPECT_EQ(Content(), "-12");
    m_Field->set_caretPosition(0);
    // The content is "-12" and the caret stands before the minus, so the 5 is refused. With the
    // caret at 2, between 1 and 2, the minus and the x are refused as well and only the 9 goes in,
    // which gives "-192".
    Type("5");
    m_Field->set_caretPosition(2);
    Type("-x9");
    EXPECT_EQ(Content(), "-192");

    // A callback replaces the rule.
    m_Field->SetText(S(""));
    // The kind is still IntegerNumber, whose rule would take the 1 and refuse the letters. "ABC"
    // shows the opposite, so the callback is asked instead of the rule and not in addition to it.
    m_Field->set_onValidateInput(ScriptUI::ValidateCharacterCallback::Create<&Shout>());
    Type("ab1c");
    EXPECT_EQ(Content(), "ABC");

    // Control characters of a text are skipped.
    m_Field->set_onValidateInput(nullptr);
    m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::Standard));
    m_Field->SetText(S(""));
    m_Field->AppendText(S("a\tb\nc"));
    EXPECT_EQ(Content(), "abc");
}

TEST_F(InputFieldTest, APastedNameKeepsItsLettersBeyondASCIIAndTheirCase)
{
    m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::PersonName));
    const struct
    {
        const char* pasted;
        const char* content;
    } cases[] = {
        {"jos\u00e9 \u00e9mile", "Jos\u00e9 \u00c9mile"},
        {"\u0438\u0432\u0430\u043d \u043f\u0435\u0442\u0440\u043e\u0432",
         "\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432"},
        {"ZO\u00cb \u00f1", "Zo\u00eb \u00d1"},
        {"\u00e9l\u00e8ve1", "\u00c9l\u00e8ve"},
    };
    for (const auto& c : cases)
    {
        m_Field->SetText(S(""));
        m_Field->AppendText(S(c.pasted));
        EXPECT_EQ(Content(), c.content) << c.pasted;
    }
}

TEST_F(InputFieldTest, TypingWaitsForTheKeyboardWhereThePlatformHasOne)
{
    // With the engine's own answer the platform has an on-screen keyboard, and text is expected to
    // come from there. AppendCharacter and AppendText then do nothing, while SetText inside Start
    // still works because it is not typing.
    ScriptUI::SetInputFieldPlatformFunction(nullptr);
    Start("ab", 2, 2);
    Type("c");
    m_Field->AppendText(S("de"));
    EXPECT_EQ(Content(), "ab");
    EXPECT_TRUE(Changes().empty());
}

TEST_F(InputFieldTest, TheCharacterLimitWithAndWithoutASelection)
{
    struct Case
    {
        const char* what;
        int32_t limit;
        int32_t anchor, focus;
        const char* content;
        size_t changes;
    };
    // The selection is removed before the limit is checked. At limit 3 with "b" selected, "abc"
    // shrinks to "ac" and has room for the x, giving "axc". At limit 2 the remaining "ac" already
    // fills the limit, so the x is refused and no value change is raised.
    const Case cases[] = {
        {"at the limit, no selection", 3, 3, 3, "abc", 0},
        {"at the limit, middle selected", 3, 1, 2, "axc", 1},
        {"at the limit, middle selected backwards", 3, 2, 1, "axc", 1},
        {"over the limit, middle selected", 2, 1, 2, "ac", 0},
        {"under the limit", 4, 1, 1, "axbc", 1},
        {"no limit", 0, 3, 3, "abcx", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Field->set_characterLimit(c.limit);
        // Script text is not cut to the limit: under limit 2 the field still starts with all of
        // "abc", which is how the row over the limit comes about.
        Start("abc", c.anchor, c.focus);
        Type("x");
        EXPECT_EQ(Content(), c.content);
        EXPECT_EQ(Changes().size(), c.changes);
        if (c.changes == 1)
        {
            EXPECT_EQ(Changes()[0], c.content);
            // The new character lands at the lower end of the selection whichever way it was made.
            // Anchor 2 with focus 1 puts the x at 1 and the caret at 2.
            EXPECT_EQ(m_Field->get_caretPosition(), std::min(c.anchor, c.focus) + 1);
            EXPECT_FALSE(m_Field->HasSelection());
        }
    }
}

TEST_F(InputFieldTest, DeletingBackwardAndForward)
{
    struct Case
    {
        const char* what;
        bool forward;
        int32_t anchor, focus;
        const char* content;
        int32_t caret;
        size_t changes;
    };
    // A selection is removed as a whole by either key, with one change, and the caret goes to its
    // lower end: anchor 3 and focus 1 leave "a" with the caret at 1. At 0 backspace has nothing to
    // remove, nor has delete at the end, so no change is raised.
    const Case cases[] = {
        {"backspace at 0", false, 0, 0, "abc", 0, 0},
        {"backspace at 2", false, 2, 2, "ac", 1, 1},
        {"backspace over a selection", false, 3, 1, "a", 1, 1},
        {"delete at the end", true, 3, 3, "abc", 3, 0},
        {"delete at 1", true, 1, 1, "ac", 1, 1},
        {"delete over a selection", true, 0, 2, "c", 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start("abc", c.anchor, c.focus);
        if (c.forward)
            m_Field->DeleteForward();
        else
            m_Field->Backspace();
        EXPECT_EQ(Content(), c.content);
        EXPECT_EQ(m_Field->get_caretPosition(), c.caret);
        // The anchor has to follow the caret. If it stayed behind, the next character typed would
        // replace a selection the user never made.
        EXPECT_EQ(m_Field->get_selectionAnchorPosition(), c.caret);
        EXPECT_EQ(Changes().size(), c.changes);
    }
}

TEST_F(InputFieldTest, WordAndCharacterMoves)
{
    Start("one two.three", 13, 13);
    // Both the space at 3 and the point at 7 separate words, so words start at 0, 4 and 8. From
    // the end at 13 the previous start is 8, and from 0 the next is 4.
    EXPECT_EQ(m_Field->PreviousWordStart(), 8);
    m_Field->set_caretPosition(0);
    EXPECT_EQ(m_Field->NextWordStart(), 4);

    struct Step
    {
        const char* what;
        void (*move)(InputField&);
        int32_t anchor, focus;
    };
    // Each step starts where the one before ended, so the rows cannot be reordered or removed
    // singly. With shift only the focus moves: from 13 it goes to 8 and then 4 while the anchor
    // stays. Without shift an existing selection first collapses to the side of the move, so the
    // word move left stops at 4 and does not go on to 0.
    const Step steps[] = {
        {"word right", [](InputField& f) { f.MoveRight(false, true); }, 4, 4},
        {"word right", [](InputField& f) { f.MoveRight(false, true); }, 8, 8},
        {"word right at the last word", [](InputField& f) { f.MoveRight(false, true); }, 13, 13},
        {"character right at the end", [](InputField& f) { f.MoveRight(false, false); }, 13, 13},
        {"word left with shift", [](InputField& f) { f.MoveLeft(true, true); }, 13, 8},
        {"word left with shift", [](InputField& f) { f.MoveLeft(true, true); }, 13, 4},
        {"left collapses to the start", [](InputField& f) { f.MoveLeft(false, true); }, 4, 4},
        {"character left", [](InputField& f) { f.MoveLeft(false, false); }, 3, 3},
        {"end with shift", [](InputField& f) { f.MoveToEnd(true); }, 3, 13},
        {"right collapses to the end", [](InputField& f) { f.MoveRight(false, false); }, 13, 13},
        {"home", [](InputField& f) { f.MoveToStart(false); }, 0, 0},
        {"character left at 0", [](InputField& f) { f.MoveLeft(false, false); }, 0, 0},
        {"select all", [](InputField& f) { f.SelectAll(); }, 13, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.move(*m_Field);
        EXPECT_EQ(m_Field->get_selectionAnchorPosition(), step.anchor);
        EXPECT_EQ(m_Field->get_selectionFocusPosition(), step.focus);
    }
    // This reads the selection left by the last step, select all, which puts the anchor at 13 and
    // the focus at 0. The selected text comes out in reading order although the selection runs
    // backwards.
    EXPECT_EQ(Durnex::StringToUtf8(m_Field->SelectedText()), "one two.three");
    m_Field->set_selectionAnchorPosition(4);
    m_Field->set_selectionFocusPosition(7);
    EXPECT_EQ(Durnex::StringToUtf8(m_Field->SelectedText()), "two");
    EXPECT_TRUE(Changes().empty()) << "moves change nothing";
}

TEST_F(InputFieldTest, SettingTheTextRaisesOnceAndClampsTheSelection)
{
    Start("hello", 5, 5);
    // Setting the same text again raises nothing, so a listener that writes the value back into
    // the field does not set off an endless round.
    m_Field->SetText(S("hello"));
    EXPECT_TRUE(Changes().empty());
    m_Field->SetText(S("hi"));
    EXPECT_EQ(Changes(), (std::vector<std::string>{"hi"}));
    // Both ends stood at 5 in "hello" and are pulled back to 2, the length of "hi". The caret
    // setter keeps to the same range: 40 becomes 2 and -3 becomes 0.
    EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 2);
    EXPECT_EQ(m_Field->get_caretPosition(), 2);
    m_Field->set_caretPosition(40);
    EXPECT_EQ(m_Field->get_caretPosition(), 2);
    m_Field->set_caretPosition(-3);
    EXPECT_EQ(m_Field->get_caretPosition(), 0);
}

TEST_F(InputFieldTest, TheLabelShowsTheContentAndThePlaceholderOnlyWhileItIsEmpty)
{
    Ref<E::GameObject> labelHolder = MakeRect("Label", m_Field->get_ownerGameObject());
    Ref<ScriptUI::Text> label = labelHolder->AddComponent<ScriptUI::Text>();
    // A label shows the content only once it has a font to lay it out.
    label->set_font(MakeBitmapTestFont());
    Ref<E::GameObject> hintHolder = MakeRect("Placeholder", m_Field->get_ownerGameObject());
    Ref<ScriptUI::Text> hint = hintHolder->AddComponent<ScriptUI::Text>();
    m_Field->set_textComponent(label);
    m_Field->set_placeholder(hint);
    m_Field->SetText(S("abc"));
    EXPECT_EQ(Durnex::StringToUtf8(label->get_text()), "abc");
    EXPECT_FALSE(hint->get_enabled());
    m_Field->set_inputType(static_cast<int32_t>(ScriptUI::InputEntryKind::Password));
    // The entry kind is written first and the label is refreshed by this call before it is read.
    // The label then shows one asteriskChar for each of the three characters, while the content
    // itself stays "abc".
    m_Field->NotifyAndRefresh();
    EXPECT_EQ(Durnex::StringToUtf8(label->get_text()), "***");
    m_Field->SetText(S(""));
    EXPECT_TRUE(hint->get_enabled());
}

TEST_F(InputFieldTest, TheClipboardGoesThroughTheSystemCopyBuffer)
{
    // One direction is written through the field and read through the engine, the other the
    // reverse. A clipboard kept privately by the field would pass a round trip of its own but
    // fails here.
    InputField::SetClipboardText(S("copied"));
    EXPECT_EQ(Durnex::StringToUtf8(E::GUIUtility::get_systemCopyBuffer()), "copied");
    E::GUIUtility::set_systemCopyBuffer(S("pasted"));
    EXPECT_EQ(Durnex::StringToUtf8(InputField::GetClipboardText()), "pasted");
}

namespace
{
// A field with a label in the bitmap test font (printable ASCII has glyphs).
class InputFieldKeyTest : public InputFieldTest
{
protected:
    void SetUp() override
    {
        InputFieldTest::SetUp();
        if (HasFatalFailure())
            return;
        Ref<E::GameObject> labelHolder = MakeRect("Label", m_Field->get_ownerGameObject());
        Ref<ScriptUI::Text> label = labelHolder->AddComponent<ScriptUI::Text>();
        label->set_font(MakeBitmapTestFont());
        m_Field->set_textComponent(label);
    }
    // Key code and character are passed separately because HandleKey uses both: the code picks
    // commands such as backspace, the character is what gets typed. A key without a character,
    // such as 304 with shift, types nothing.
    static Ref<E::Event> Key(int32_t keyCode, int32_t modifiers = 0, char16_t character = 0)
    {
        Ref<E::Event> event = Durnex::New<E::Event>();
        event->set_type(E::EventType::KeyDown);
        event->set_keyCode(static_cast<E::KeyCode>(keyCode));
        event->set_modifiers(static_cast<E::EventModifiers>(modifiers));
        event->set_character(character);
        return event;
    }
};
} // namespace

TEST_F(InputFieldKeyTest, TheKeyRows)
{
    // The modifiers are bits and are combined with OR, so command with shift is 9.
    constexpr int kShift = 1, kControl = 2, kAlt = 4, kCommand = 8;
    struct Case
    {
        const char* what;
        int32_t key, modifiers;
        char16_t character;
        // As the row names show, 0 is a single line, 1 a multi-line field that submits on return
        // and 2 one that takes return as a newline.
        int32_t lineKind;
        int32_t anchor, focus;
        const char* content;
        int32_t anchorAfter, focusAfter;
        // Finish only tells the caller that editing should end. HandleKey does not submit by
        // itself; the selected tick or a call to EndEditing does that.
        ScriptUI::InputEditState result;
        size_t changes;
    };
    using ScriptUI::InputEditState;
    const InputEditState kGoOn = InputEditState::Continue, kEnd = InputEditState::Finish;
    // The content starts as "one two" ("one" and "two" separated at 3).
    const Case cases[] = {
        {"backspace", 8, 0, 0, 0, 7, 7, "one tw", 6, 6, kGoOn, 1},
        {"return, single line", 13, 0, u'\n', 0, 7, 7, "one two", 7, 7, kEnd, 0},
        {"return, multi-line submit", 13, 0, u'\n', 1, 7, 7, "one two", 7, 7, kEnd, 0},
        {"return, multi-line newline", 13, 0, u'\r', 2, 7, 7, "one two\n", 8, 8, kGoOn, 1},
        {"keypad enter, single line", 271, 0, u'\n', 0, 7, 7, "one two", 7, 7, kEnd, 0},
        {"keypad enter, multi-line newline", 271, 0, u'\n', 2, 3, 3, "one\n two", 4, 4, kGoOn, 1},
        {"delete", 127, 0, 0, 0, 0, 0, "ne two", 0, 0, kGoOn, 1},
        {"command A", 97, kCommand, u'a', 0, 2, 2, "one two", 7, 0, kGoOn, 0},
        {"control A is a character here", 97, kControl, u'a', 0, 2, 2, "onae two", 3, 3, kGoOn, 1},
        {"command shift A is a character", 97, kCommand | kShift, u'A', 0, 0, 0, "Aone two", 1, 1, kGoOn, 1},
        {"command shift C is a character", 99, kCommand | kShift, u'C', 0, 0, 0, "Cone two", 1, 1, kGoOn, 1},
        {"command shift V is a character", 118, kCommand | kShift, u'V', 0, 0, 0, "Vone two", 1, 1, kGoOn, 1},
        {"command shift X is a character", 120, kCommand | kShift, u'X', 0, 0, 0, "Xone two", 1, 1, kGoOn, 1},
        {"command alt X is a character", 120, kCommand | kAlt, u'x', 0, 0, 0, "xone two", 1, 1, kGoOn, 1},
        {"command X cuts", 120, kCommand, u'x', 0, 0, 4, "two", 0, 0, kGoOn, 1},
        {"up, single line", 273, 0, 0, 0, 5, 5, "one two", 0, 0, kGoOn, 0},
        {"down with shift, single line", 274, kShift, 0, 0, 1, 1, "one two", 1, 7, kGoOn, 0},
        {"right", 275, 0, 0, 0, 0, 0, "one two", 1, 1, kGoOn, 0},
        {"command right moves by words", 275, kCommand, 0, 0, 0, 0, "one two", 4, 4, kGoOn, 0},
        {"command shift right moves by words", 275, kCommand | kShift, 0, 0, 0, 0, "one two", 0, 4, kGoOn, 0},
        {"command shift left moves by words", 276, kCommand | kShift, 0, 0, 7, 7, "one two", 7, 4, kGoOn, 0},
        {"left", 276, 0, 0, 0, 7, 7, "one two", 6, 6, kGoOn, 0},
        {"home with shift", 278, kShift, 0, 0, 5, 5, "one two", 5, 0, kGoOn, 0},
        {"end", 279, 0, 0, 0, 1, 1, "one two", 7, 7, kGoOn, 0},
        {"tab, single line", 9, 0, u'\t', 0, 7, 7, "one two", 7, 7, kGoOn, 0},
        {"tab, multi-line", 9, 0, u'\t', 1, 7, 7, "one two\t", 8, 8, kGoOn, 1},
        {"a character", 272, 0, u'!', 0, 3, 3, "one! two", 4, 4, kGoOn, 1},
        {"a character without a glyph", 277, 0, u'\u00e9', 0, 3, 3, "one two", 3, 3, kGoOn, 0},
        {"no character", 304, kShift, 0, 0, 3, 3, "one two", 3, 3, kGoOn, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Field->lineKind = c.lineKind;
        // Every row starts again from "one two" with its own selection, so the rows are
        // independent of each other, unlike the chained moves above.
        Start("one two", c.anchor, c.focus);
        m_Field->canceled = false;
        // For select all, copy, cut and paste the action modifier has to be held alone: command A
        // selects, but with shift it types "A". The arrow keys accept shift beside it, which
        // extends the selection by words. In the newline kind a '\r' is stored as '\n'.
        EXPECT_EQ(m_Field->HandleKey(Key(c.key, c.modifiers, c.character)), c.result);
        EXPECT_EQ(Content(), c.content);
        EXPECT_EQ(m_Field->get_selectionAnchorPosition(), c.anchorAfter);
        EXPECT_EQ(m_Field->get_selectionFocusPosition(), c.focusAfter);
        EXPECT_EQ(Changes().size(), c.changes);
        // Return also ends editing with Finish, so the result alone cannot tell a submit from a
        // cancel. Only escape, checked after the loop, sets this flag.
        EXPECT_FALSE(m_Field->canceled);
    }
    Start("one two", 7, 7);
    EXPECT_EQ(m_Field->HandleKey(Key(27)), InputEditState::Finish);
    EXPECT_TRUE(m_Field->get_wasCanceled()) << "escape cancels";
}

TEST_F(InputFieldKeyTest, TheActionModifierFollowsThePlatform)
{
    constexpr int32_t kControl = 2, kCommand = 8;
    for (int32_t platform : {0, 1, 3, 8, 11, 22})
    {
        SCOPED_TRACE(platform);
        // The second value stays false on every platform, since characters are typed in place only
        // where there is no on-screen keyboard.
        g_Platform = {platform, false};
        ScriptUI::SetInputFieldPlatformFunction(&TestPlatform);
        // Platforms 0, 1 and 3 act on command, the others listed on control. On each of them the
        // modifier that is not the action modifier must leave the key an ordinary character.
        const bool command = platform == 0 || platform == 1 || platform == 3;
        Start("one two", 2, 2);
        m_Field->HandleKey(Key(97, command ? kControl : kCommand, u'a'));
        EXPECT_EQ(Content(), "onae two") << "the other modifier types the letter";
        m_Field->HandleKey(Key(97, command ? kCommand : kControl, u'a'));
        // The first key typed its letter, so the content is now "onae two" with 8 characters.
        // Select all therefore puts the anchor at 8 and not at 7.
        EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 8);
        EXPECT_EQ(m_Field->get_selectionFocusPosition(), 0);
    }
}

TEST_F(InputFieldKeyTest, CopyCutAndPaste)
{
    Start("one two", 4, 7);
    // The 8 is the command bit, which is the action modifier on the platform that InPlace reports.
    m_Field->HandleKey(Key(99, 8, u'c'));
    EXPECT_EQ(Durnex::StringToUtf8(E::GUIUtility::get_systemCopyBuffer()), "two");
    // Setting the caret also drops the selection. Otherwise the paste would replace "two" instead
    // of going in at the front.
    m_Field->set_caretPosition(0);
    m_Field->HandleKey(Key(118, 8, u'v'));
    EXPECT_EQ(Content(), "twoone two");

    // A password or PIN field keeps its characters off the clipboard; pasting still works.
    for (InputContentKind kind : {InputContentKind::Password, InputContentKind::Pin})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        m_Field->SetContentKind(static_cast<int32_t>(kind));
        // The buffer gets a known value, so a copy or cut that reached it would show. It holds
        // digits because the paste below has to pass the integer rule of a PIN.
        E::GUIUtility::set_systemCopyBuffer(S("42"));
        // All four characters are selected. The refused cut has to leave them in place, and the
        // paste then replaces them, which gives "42" and not "123442".
        Start("1234", 0, 4);
        m_Field->HandleKey(Key(99, 8, u'c'));
        m_Field->HandleKey(Key(120, 8, u'x'));
        EXPECT_EQ(Durnex::StringToUtf8(E::GUIUtility::get_systemCopyBuffer()), "42");
        EXPECT_EQ(Content(), "1234");
        m_Field->HandleKey(Key(118, 8, u'v'));
        EXPECT_EQ(Content(), "42");
        m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::Standard));
    }
}

namespace
{
// Editing through the shell's on-screen keyboard (the engine's own answer:
// the keyboard is supported), with a router that selects the field.
class InputFieldKeyboardTest : public InputFieldKeyTest
{
protected:
    void SetUp() override
    {
        // The shell has to be there before the field and until the base fixture is gone, so that
        // opening or closing a keyboard at either end still finds it.
        m_Shell.emplace();
        InputFieldKeyTest::SetUp();
        if (HasFatalFailure())
            return;
        // This has to follow the base SetUp, which installs the in-place platform. In the other
        // order the fields would edit in place and no keyboard would open.
        ScriptUI::SetInputFieldPlatformFunction(nullptr);
        Submits().clear();
        m_Field->onSubmit->AddAction(E::ListenerAction<Ref<System::String>>::Create<&OnSubmit>());
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Router"));
        m_Router = holder->AddComponent<ScriptUI::UIEventRouter>();
        ScriptUI::UIEventRouter::set_activeRouter(m_Router);
    }
    void TearDown() override
    {
        // The keyboard is shared by all fields through a static member. Left set, it would make
        // the fields of the next test refuse presses.
        InputField::sharedKeyboard = nullptr;
        m_Router = nullptr;
        InputFieldKeyTest::TearDown();
        m_Shell.reset();
    }
    // Selected through the router, then one frame: its late update opens the keyboard.
    void Focus()
    {
        m_Router->SetSelection(m_Field->get_ownerGameObject());
        // Selecting the field only marks it; the late update of the next frame does the opening. A
        // test that looks at the shell therefore has to run a frame first.
        EXPECT_TRUE(m_Field->activatePending);
        EXPECT_TRUE(m_Shell->opens.empty()) << "the keyboard opens in the late update";
        Frame();
        ASSERT_TRUE(m_Field->get_isFocused());
        ASSERT_EQ(m_Shell->opens.size(), 1u);
        // Whatever was raised before or while getting focus is dropped, so the lists in the tests
        // hold only what editing raised.
        Changes().clear();
    }

    std::optional<FakeKeyboardShell> m_Shell;
    Ref<ScriptUI::UIEventRouter> m_Router;
};
} // namespace

TEST_F(InputFieldKeyboardTest, TheKeyboardOpensWithTheFieldsSettingsAndItsTextComesBack)
{
    m_Field->SetText(S("start"));
    m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::EmailAddress));
    Focus();
    const FakeKeyboardShell::OpenRequest& opened = m_Shell->opens[0];
    EXPECT_EQ(opened.text, "start");
    // Layout 7 is the one the EmailAddress kind forces, so the preset reaches the shell through
    // the field's own setting.
    EXPECT_EQ(opened.keyboardType, 7);
    EXPECT_FALSE(opened.secure);
    EXPECT_FALSE(opened.multiline);
    EXPECT_EQ(m_Field->get_caretPosition(), 0) << "opening places no caret";

    // Read back through the rule: the second at sign is dropped.
    m_Shell->text = "me@x@y";
    Frame();
    EXPECT_EQ(Durnex::StringToUtf8(m_Field->textValue), "me@xy");
    EXPECT_EQ(m_Shell->text, "me@xy") << "the keyboard shows what the field kept";
    // A text read back from the keyboard raises one change for the whole string. Typing in place
    // raises one for each character, as the escape test below shows.
    EXPECT_EQ(Changes(), (std::vector<std::string>{"me@xy"}));
    // Reading back puts the caret after the last kept character: "me@xy" has 5.
    EXPECT_EQ(m_Field->get_caretPosition(), 5);

    // When the shell reports that it is finished, one frame ends editing, submits, closes the
    // keyboard once and lets go of the shared one, which leaves it free for another field.
    m_Shell->finished = true;
    Frame();
    EXPECT_FALSE(m_Field->get_isFocused());
    EXPECT_EQ(Submits(), (std::vector<std::string>{"me@xy"}));
    EXPECT_EQ(InputField::sharedKeyboard.Get(), nullptr);
    EXPECT_EQ(m_Shell->closes, 1);
}

TEST_F(InputFieldKeyboardTest, TheKeyboardHidesItsOwnTextBoxAsThePlatformAllows)
{
    struct Case
    {
        int32_t platform;
        bool hideMobileInput;
        bool hidden;
    };
    // Platforms 8, 11 and 22 follow the field's setting in these rows: 8 shows the box with false
    // and hides it with true. Platforms 1 and 3 hide it although the setting is false.
    const Case cases[] = {{8, false, false}, {8, true, true}, {11, false, false},
                          {22, true, true},  {1, false, true},  {3, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        g_Platform = {c.platform, true};
        ScriptUI::SetInputFieldPlatformFunction(&TestPlatform);
        m_Field->set_shouldHideMobileInput(c.hideMobileInput);
        m_Shell->hideInputRequests.clear();
        // Editing is begun directly, without the router or a frame, so each case makes exactly one
        // request to the shell. EndEditing then closes the keyboard, so that the next case starts
        // without one.
        m_Field->BeginEditing();
        EXPECT_EQ(m_Shell->hideInputRequests, (std::vector<bool>{c.hidden}));
        m_Field->EndEditing();
    }
}

TEST_F(InputFieldKeyboardTest, ASecureKeyboardForAPassword)
{
    m_Field->SetContentKind(static_cast<int32_t>(InputContentKind::Pin));
    Focus();
    // A PIN has the same entry kind as a password, and the secure flag follows from that. The
    // layout 4 is the one its preset shares with IntegerNumber.
    EXPECT_TRUE(m_Shell->opens[0].secure);
    EXPECT_EQ(m_Shell->opens[0].keyboardType, 4);
}

TEST_F(InputFieldKeyboardTest, ANewlineInAMultiLineSubmitFieldKeepsTheFirstLineAndSubmitsOnce)
{
    m_Field->set_lineType(static_cast<int32_t>(ScriptUI::InputLineKind::MultiLineSubmit));
    Focus();
    // A field that submits on return still opens a multi-line keyboard, so a newline can arrive
    // inside its text and has to be looked for when the text is read back.
    EXPECT_TRUE(m_Shell->opens[0].multiline);
    m_Shell->text = "first\nsecond";
    Frame();
    EXPECT_EQ(Durnex::StringToUtf8(m_Field->textValue), "first");
    EXPECT_EQ(m_Shell->text, "first");
    EXPECT_EQ(Submits(), (std::vector<std::string>{"first"}));
    EXPECT_FALSE(m_Field->get_isFocused());
    // The extra frames would show a second submit if the closed keyboard were still being read.
    Frames(2);
    EXPECT_EQ(Submits().size(), 1u);
}

TEST_F(InputFieldKeyboardTest, AKeyboardClosedWithCancelRestoresTheTextAtFocus)
{
    m_Field->SetText(S("kept"));
    Focus();
    m_Shell->text = "typed";
    Frame();
    EXPECT_EQ(Durnex::StringToUtf8(m_Field->textValue), "typed");
    // Cancelling is told by two flags together: the keyboard is no longer shown, and it was
    // cancelled and not finished.
    m_Shell->cancelled = true;
    m_Shell->shown = false;
    Frame();
    EXPECT_TRUE(m_Field->get_wasCanceled());
    EXPECT_EQ(Durnex::StringToUtf8(m_Field->GetText()), "kept");
    // "typed" had already been raised, so putting the old text back has to raise a change of its
    // own; otherwise listeners would keep a value the field no longer has.
    EXPECT_EQ(Changes(), (std::vector<std::string>{"typed", "kept"}));
    // A cancelled edit still submits, and with the restored text. A listener that must tell the
    // two apart can read get_wasCanceled.
    EXPECT_EQ(Submits(), (std::vector<std::string>{"kept"}));
}

TEST_F(InputFieldKeyboardTest, AFieldMadeNonInteractableWhileEditingStillClosesTheKeyboard)
{
    Focus();
    m_Field->set_interactable(false);
    // EndEditing has to do its work although the field can no longer be used. If it gave up on a
    // field that is not interactable, the shared keyboard would stay open and block the other
    // fields.
    m_Field->EndEditing();
    EXPECT_FALSE(m_Field->get_isFocused());
    EXPECT_EQ(InputField::sharedKeyboard.Get(), nullptr);
    EXPECT_EQ(m_Shell->closes, 1);

    // Another field can open the keyboard afterwards.
    Ref<InputField> other = MakeControl<InputField>("Other", E::Vector2{0.0F, 60.0F}, E::Vector2{160.0F, 30.0F});
    other->set_textComponent(m_Field->get_textComponent());
    m_Router->SetSelection(other->get_ownerGameObject());
    Frame();
    EXPECT_TRUE(other->get_isFocused());
    // The count covers the whole test: one opening for the first field and one for this one.
    EXPECT_EQ(m_Shell->opens.size(), 2u);
}

TEST_F(InputFieldKeyboardTest, EscapeInPlaceRestoresRaisesTheChangeThenSubmits)
{
    // This overrides the keyboard platform the fixture chose. The shell is still there, so its
    // empty list of openings shows that the in-place path was taken.
    ScriptUI::SetInputFieldPlatformFunction(&InPlace);
    m_Field->SetText(S("kept"));
    m_Router->SetSelection(m_Field->get_ownerGameObject());
    Frame();
    ASSERT_TRUE(m_Field->get_isFocused());
    EXPECT_TRUE(m_Shell->opens.empty()) << "in place, no keyboard";
    EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 4) << "editing in place selects everything";
    Changes().clear();
    // The whole of "kept" is selected, so the first character replaces it and the rest follow,
    // with the changes "n", "ne" and "new". The text from the time of focus comes back as a fourth
    // change.
    m_Field->AppendText(S("new"));
    EXPECT_EQ(m_Field->HandleKey(Key(27)), ScriptUI::InputEditState::Finish);
    m_Field->EndEditing();
    EXPECT_EQ(Content(), "kept");
    EXPECT_EQ(Changes(), (std::vector<std::string>{"n", "ne", "new", "kept"}));
    EXPECT_EQ(Submits(), (std::vector<std::string>{"kept"}));

    // Return ends editing in a single-line field; in a newline field it is a character.
    m_Router->SetSelection(nullptr);
    // The selection was cleared just above so that selecting the field again is a change, which is
    // what starts editing anew.
    m_Field->set_lineType(static_cast<int32_t>(ScriptUI::InputLineKind::MultiLineNewline));
    m_Router->SetSelection(m_Field->get_ownerGameObject());
    Frame();
    ASSERT_TRUE(m_Field->get_isFocused());
    // Editing in place has selected everything again, so without this the newline would replace
    // "kept" and not follow it.
    m_Field->set_caretPosition(4);
    EXPECT_EQ(m_Field->HandleKey(Key(13, 0, u'\n')), ScriptUI::InputEditState::Continue);
    EXPECT_EQ(Content(), "kept\n");
    EXPECT_TRUE(m_Field->get_isFocused());
}

TEST_F(InputFieldKeyboardTest, APressSelectsAnUnfocusedFieldAndTheKeyboardOpensInTheLateUpdate)
{
    m_Field->SetText(S("abc"));
    Ref<ScriptUI::PointerEventInfo> press = Pointer();
    m_Field->OnPressDown(press);
    // A press on a field without focus goes through the router and opens nothing itself, so
    // pressing and selecting from script lead to the same late update.
    EXPECT_TRUE(ScriptUI::SameObject(m_Router->get_currentSelection(), m_Field->get_ownerGameObject()));
    EXPECT_FALSE(press->consumed) << "the press goes on";
    EXPECT_TRUE(m_Shell->opens.empty());
    Frame();
    EXPECT_TRUE(m_Field->get_isFocused());
    EXPECT_EQ(m_Shell->opens.size(), 1u);
    EXPECT_EQ(m_Field->get_caretPosition(), 0) << "no caret is placed";

    // While the keyboard is open no field takes a press, nor a right press ever.
    Ref<InputField> other = MakeControl<InputField>("Other", E::Vector2{0.0F, 60.0F}, E::Vector2{160.0F, 30.0F});
    other->set_textComponent(m_Field->get_textComponent());
    // The list holds the field being edited as well as the other one, since the shared keyboard
    // blocks presses on both and the selection must not move.
    for (Ref<InputField> field : {m_Field, other})
    {
        Ref<ScriptUI::PointerEventInfo> again = Pointer();
        EXPECT_FALSE(field->CanDragSelect(again));
        field->OnPressDown(again);
        EXPECT_FALSE(again->consumed);
    }
    EXPECT_TRUE(ScriptUI::SameObject(m_Router->get_currentSelection(), m_Field->get_ownerGameObject()));
    // Dropping the shared keyboard is enough to let the other field take a press, although the
    // first was never told to end editing. A right press is refused even then.
    InputField::sharedKeyboard = nullptr;
    EXPECT_TRUE(other->CanDragSelect(Pointer()));
    EXPECT_FALSE(other->CanDragSelect(Pointer(ScriptUI::PointerButton::Right)));
}

TEST_F(InputFieldKeyboardTest, TheSelectedTickHandlesQueuedKeyDownsUntilOneEndsEditing)
{
    ScriptUI::SetInputFieldPlatformFunction(&InPlace);
    ASSERT_NE(GetGUIEventQueue(), nullptr);
    // The queue is global, so events left by another test would be typed into this field. The test
    // empties it again when it is done.
    GetGUIEventQueue()->Clear();
    m_Router->SetSelection(m_Field->get_ownerGameObject());
    Frame();
    ASSERT_TRUE(m_Field->get_isFocused());
    Changes().clear();
    const auto queue = [](Ref<E::Event> event) {
        GetGUIEventQueue()->QueueEvent(*static_cast<NativeEvent*>(event->m_Ptr));
    };
    queue(Key(104, 0, u'h'));
    // The key up carries the same character as the key down before it, so a tick that did not look
    // at the event type would type "hh".
    Ref<E::Event> up = Key(104, 0, u'h');
    up->set_type(E::EventType::KeyUp);
    queue(up);
    queue(Key(105, 0, u'i'));
    queue(Key(13, 0, u'\n'));
    queue(Key(122, 0, u'z'));
    Ref<ScriptUI::UIEventData> tick = Durnex::New<ScriptUI::UIEventData>(m_Router);
    // The tick types h, skips the key up, types i and ends editing on return, which submits "hi".
    // The z behind it stays in the queue, which is why one event is counted below.
    m_Field->OnSelectedTick(tick);
    EXPECT_EQ(Content(), "hi");
    EXPECT_FALSE(m_Field->get_isFocused());
    EXPECT_EQ(Submits(), (std::vector<std::string>{"hi"}));
    EXPECT_TRUE(tick->consumed);
    EXPECT_EQ(GetGUIEventQueue()->GetEventCount(), 1) << "popping stops where editing ended";

    // Without focus nothing is popped.
    m_Field->OnSelectedTick(Durnex::New<ScriptUI::UIEventData>(m_Router));
    EXPECT_EQ(GetGUIEventQueue()->GetEventCount(), 1);
    GetGUIEventQueue()->Clear();
}

// Escape popped by the selected tick: the text at focus comes back and its
// value change is raised before the submit.
TEST_F(InputFieldKeyboardTest, AQueuedEscapeRaisesTheRestoredTextBeforeTheSubmit)
{
    ScriptUI::SetInputFieldPlatformFunction(&InPlace);
    ASSERT_NE(GetGUIEventQueue(), nullptr);
    GetGUIEventQueue()->Clear();
    m_Field->SetText(S("kept"));
    m_Router->SetSelection(m_Field->get_ownerGameObject());
    Frame();
    ASSERT_TRUE(m_Field->get_isFocused());
    m_Field->AppendText(S("new"));
    ASSERT_EQ(Content(), "new") << "editing in place selects everything";
    // The list is cleared and the listeners are added only after "new" has gone in, so the two
    // entries expected below come from the escape alone.
    RaisedInOrder().clear();
    m_Field->onValueChange->AddAction(E::ListenerAction<Ref<System::String>>::Create<&OnChangeInOrder>());
    m_Field->onSubmit->AddAction(E::ListenerAction<Ref<System::String>>::Create<&OnSubmitInOrder>());
    GetGUIEventQueue()->QueueEvent(*static_cast<NativeEvent*>(Key(27)->m_Ptr));
    m_Field->OnSelectedTick(Durnex::New<ScriptUI::UIEventData>(m_Router));
    EXPECT_FALSE(m_Field->get_isFocused());
    EXPECT_EQ(Content(), "kept");
    EXPECT_EQ(RaisedInOrder(), (std::vector<std::string>{"change kept", "submit kept"}));
    GetGUIEventQueue()->Clear();
}

TEST_F(InputFieldKeyboardTest, OnceShownPressedAFocusedFieldLooksHighlightedUntilEditingEnds)
{
    ScriptUI::SetInputFieldPlatformFunction(&InPlace);
    const ScriptUI::TransitionColors colours = m_Field->get_colors();
    m_Router->SetSelection(m_Field->get_ownerGameObject());
    Frame();
    ASSERT_TRUE(m_Field->get_isFocused());
    m_Field->ApplyStateTransition(2, true);
    // The first move to state 2 still shows the pressed colour. Only after it does the focused
    // field answer with the highlighted colour, and then for state 2 as well as for 0 and 3.
    EXPECT_TRUE(SameTint(Tint(m_Field), colours.pressedColor));
    for (int32_t state : {0, 2, 3})
    {
        SCOPED_TRACE(state);
        m_Field->ApplyStateTransition(state, true);
        EXPECT_TRUE(SameTint(Tint(m_Field), colours.highlightedColor));
    }
    m_Field->EndEditing();
    // The same state 0 that gave the highlighted colour a moment ago now gives the normal one, so
    // the difference comes from editing and not from the state.
    m_Field->ApplyStateTransition(0, true);
    EXPECT_TRUE(SameTint(Tint(m_Field), colours.normalColor));
}

// A keyboard text of a million characters is read back in one pass, under
// each kind of limit, with and without a character rule.
TEST_F(InputFieldKeyboardTest, AMillionCharacterKeyboardTextIsReadBackWithinTheLimit)
{
    constexpr int32_t kTyped = 1000000;
    // A limit of 0 or below means none, and the largest int must not overflow in the count of
    // characters left. The last row adds a rule that accepts every 7, so each of the million
    // characters is checked and the result must still be complete.
    const struct
    {
        int32_t characterLimit;
        InputCharacterRule rule;
        int32_t kept;
    } cases[] = {
        {0, InputCharacterRule::None, kTyped},
        {-1, InputCharacterRule::None, kTyped},
        {std::numeric_limits<int32_t>::max(), InputCharacterRule::None, kTyped},
        {5, InputCharacterRule::None, 5},
        {0, InputCharacterRule::Integer, kTyped},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.characterLimit);
        m_Field->set_characterLimit(c.characterLimit);
        m_Field->set_characterValidation(static_cast<int32_t>(c.rule));
        m_Field->SetText(S(""));
        m_Field->ActivateField();
        Frame();
        ASSERT_TRUE(m_Field->get_isFocused());
        m_Shell->text = std::string(kTyped, '7');
        // One frame has to take in the whole text. Work that grew with the square of the length,
        // such as building a new string for each character, would make this test extremely slow.
        Frame();
        EXPECT_EQ(m_Field->textValue->get_Length(), c.kept);
        EXPECT_EQ(m_Field->get_caretPosition(), c.kept);
        EXPECT_EQ(m_Shell->text.size(), static_cast<size_t>(c.kept)) << "the keyboard shows what the field kept";
        // Ending the edit closes the keyboard, so the next case opens a new one with its own limit
        // and rule.
        m_Field->EndEditing();
    }
}
} // namespace InputFieldTests
