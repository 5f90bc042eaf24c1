// The one on-screen keyboard that every input field shares: what it sends
// back keeps to the character limit (also when a newline in it submits a
// multi-line field), and only the field editing with it writes its text.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace InputFieldSharedKeyboardTests
{
using namespace UITestScene;
using ScriptUI::InputField;
using ScriptUI::InputLineKind;

// The list is a function static because the listener is bound as a template argument and cannot
// capture anything. It outlives each test, so SetUp has to empty it.
std::vector<std::string>& KeyboardSubmits()
{
    static std::vector<std::string> s_Submits;
    return s_Submits;
}
void RecordKeyboardSubmit(Ref<System::String> text) { KeyboardSubmits().push_back(Durnex::StringToUtf8(text)); }

namespace
{
// A field with a label in the bitmap test font, edited through the shell's
// keyboard, with a router that selects it.
class InputFieldSharedKeyboardTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        // The shell stands before the base fixture is built and is dropped after it is torn down,
        // so the field does not outlive the shell its keyboard talks to.
        m_Shell.emplace();
        ControlFixture::SetUp();
        // A fatal assertion returns only from the function it stands in, so without this check the
        // rest would run on a fixture that is half set up.
        if (HasFatalFailure())
            return;
        KeyboardSubmits().clear();
        m_Field = MakeControl<InputField>("Field", E::Vector2{0.0F, 0.0F}, E::Vector2{160.0F, 60.0F});
        Ref<ScriptUI::Text> label = MakeRect("Label", m_Field->get_ownerGameObject())->AddComponent<ScriptUI::Text>();
        label->set_font(MakeBitmapTestFont());
        m_Field->set_textComponent(label);
        m_Field->onSubmit->AddAction(E::ListenerAction<Ref<System::String>>::Create<&RecordKeyboardSubmit>());
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Router"));
        m_Router = holder->AddComponent<ScriptUI::UIEventRouter>();
        ScriptUI::UIEventRouter::set_activeRouter(m_Router);
    }
    void TearDown() override
    {
        // The shared keyboard is a static member, so one left open here would carry over into the
        // next test.
        InputField::sharedKeyboard = nullptr;
        m_Router = nullptr;
        m_Field = nullptr;
        ControlFixture::TearDown();
        m_Shell.reset();
    }

    std::optional<FakeKeyboardShell> m_Shell;
    Ref<ScriptUI::UIEventRouter> m_Router;
    Ref<InputField> m_Field;
};

TEST_F(InputFieldSharedKeyboardTest, TheKeyboardTextIsCutToTheLimitWhetherOrNotANewlineSubmitsIt)
{
    // With a limit of 3, "abcdef\nxyz" reaches the limit before its newline, yet the submit kind
    // still has to end editing. In "ab\nxyz" the newline comes first, so "ab" is kept although
    // there was room for a third character.
    const struct
    {
        InputLineKind lineKind;
        const char* typed;
        const char* kept;
        bool stillEditing;
    } cases[] = {
        {InputLineKind::MultiLineSubmit, "abcdef\nxyz", "abc", false},
        {InputLineKind::MultiLineSubmit, "ab\nxyz", "ab", false},
        {InputLineKind::MultiLineNewline, "abcdef\nxyz", "abc", true},
        {InputLineKind::SingleLine, "abcdef", "abc", true},
    };
    m_Field->set_characterLimit(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        m_Field->set_lineType(static_cast<int32_t>(c.lineKind));
        m_Field->SetText(S(""));
        KeyboardSubmits().clear();
        // The field may still be the router's selection from the case before, so ActivateField
        // asks for editing directly.
        m_Router->SetSelection(m_Field->get_ownerGameObject());
        m_Field->ActivateField();
        Frame();
        ASSERT_TRUE(m_Field->get_isFocused());
        m_Shell->text = c.typed;
        Frame();
        EXPECT_EQ(Durnex::StringToUtf8(m_Field->textValue), c.kept);
        EXPECT_EQ(m_Shell->text, c.kept) << "the keyboard shows what the field kept";
        EXPECT_EQ(m_Field->get_isFocused(), c.stillEditing);
        // A newline has already submitted the first two cases. The others are ended by hand, so
        // every case must arrive at exactly one submit.
        if (c.stillEditing)
        {
            m_Field->EndEditing();
        }
        EXPECT_EQ(KeyboardSubmits(), (std::vector<std::string>{c.kept}));
    }
}
TEST_F(InputFieldSharedKeyboardTest, ScriptTextForAnotherFieldLeavesTheKeyboardOfTheFieldBeingEdited)
{
    Ref<InputField> other = MakeControl<InputField>("Other", E::Vector2{0.0F, 80.0F}, E::Vector2{160.0F, 60.0F});
    // Both fields use one label. The checks below read textValue, so it does not matter whose text
    // the label shows.
    other->set_textComponent(m_Field->get_textComponent());
    m_Router->SetSelection(m_Field->get_ownerGameObject());
    Frame();
    ASSERT_TRUE(m_Field->get_isFocused());
    m_Shell->text = "typed";
    Frame();
    ASSERT_EQ(Durnex::StringToUtf8(m_Field->textValue), "typed");

    other->SetText(S("set by a script"));
    Frame();
    EXPECT_EQ(Durnex::StringToUtf8(other->textValue), "set by a script");
    EXPECT_EQ(m_Shell->text, "typed") << "the keyboard shows the edited field's text";
    EXPECT_EQ(Durnex::StringToUtf8(m_Field->textValue), "typed") << "the edited field keeps what was typed";

    // The field being edited still sets its own keyboard's text.
    m_Field->SetText(S("replaced"));
    // There is no frame between the call and this check, so SetText has to reach the keyboard at
    // once. The submit below then carries "replaced" and not "typed".
    EXPECT_EQ(m_Shell->text, "replaced");
    m_Shell->finished = true;
    Frame();
    EXPECT_EQ(KeyboardSubmits(), (std::vector<std::string>{"replaced"}));
}
} // namespace
} // namespace InputFieldSharedKeyboardTests
