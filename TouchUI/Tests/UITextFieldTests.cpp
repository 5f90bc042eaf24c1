// The text field on the kit's player bench (a real field on an object of
// its own, its text object and caret the real objects it makes, real key
// and full sounds, the scene UI manager with the shell's keyboard stand-in):
// the keyboard protocol as the UI manager runs it (focus, every new text,
// the closing keyboard), the length limit, single-line and multiline
// Return, validation, masking, the caret on handheld platforms, commits;
// its text area, clipping, caret and scrolling; and a field tapped through
// the engine's touch table and filled by the keyboard stand-in.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/UITextField.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/CallbackDestroyer.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using E = InputEvent;

struct FieldLog
{
    int commits = 0;
    int focusTold = 0;
    static void Committed(void* self, IUIObject*) { ++static_cast<FieldLog*>(self)->commits; }
    static void Focused(void* self, UITextField*) { ++static_cast<FieldLog*>(self)->focusTold; }
    static std::string Upper(void*, UITextField*, const std::string& text, int32_t& insertionPoint)
    {
        std::string upper = text;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        insertionPoint = 1;
        return upper;
    }
};

// A validation callback that keeps the text and puts the insertion point at `to`.
struct FarInsertionPointMover
{
    static inline int32_t to = 0;
    static std::string Move(void*, UITextField*, const std::string& text, int32_t& insertionPoint)
    {
        insertionPoint = to;
        return text;
    }
};

// The platform the engine answers a field while a test states it: the
// handheld cases cannot be had from the player the tests run in.
struct TextFieldStatedPlatform
{
    static inline bool stating = false;
    static inline int32_t platform = 13;
    static bool Stating() { return stating; }
    static int32_t Platform() { return platform; }
    static void InstallSwitch()
    {
        SwitchedInternalCall<&Platform>::Install("OrvelEngine.Application::get_platform", &Stating);
    }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

class UITextFieldTest : public kit_player::ControlPlayerBench
{
protected:
    UITextFieldTest() : ControlPlayerBench("text field") {}

    OrvelEngine::AudioSource* keySound = nullptr;
    OrvelEngine::AudioSource* fullSound = nullptr;
    kit_player::BenchInvokeTarget* target = nullptr;
    CallbackLog log;
    FieldLog fieldLog;
    UIManager* manager = nullptr;
    std::optional<FakeKeyboardShell> keyboard;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.captureAudio = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        keyboard.emplace();
        TextFieldStatedPlatform::platform = 13;
        TextFieldStatedPlatform::stating = true;
        RemoveUIManager(uiManager);
        uiManager = AddUIManager(true, PointerMode::Touch);
        ASSERT_NO_FATAL_FAILURE(Frame());
        manager = UIManager::get_instance();
        ASSERT_NE(manager, nullptr);
        keySound = NewSound("Key sound");
        fullSound = NewSound("Full sound");
    }
    void TearDown() override
    {
        TextFieldStatedPlatform::stating = false;
        StopControlBench();
    }
    // The keyboard stand-in goes with the scene that used it.
    void ReleaseTestStorage() override
    {
        keyboard.reset();
        ControlPlayerBench::ReleaseTestStorage();
    }

    // A box of 1 x 0.5 centred on the origin with margins (0.1, 0.05): the
    // text area runs from x -0.4 to 0.4 (the grid font's letters advance
    // 0.1 under the bench's camera). Configured by `setUp` before it starts.
    template<class SetUpFn>
    UITextField& MakeField(SetUpFn setUp)
    {
        UITextField& field = Make<UITextField>("Name Field", 1.0F, 0.5F, false);
        field.SetAnchor(SpriteAnchor::MiddleCenter);
        field.margins = OrvelEngine::Vector2{0.1F, 0.05F};
        field.cursorSize = OrvelEngine::Vector2{0.02F, 0.1F};
        field.keySound = keySound;
        field.fullSound = fullSound;
        target = NewTarget();
        field.invokeTarget = target;
        field.invokeMethod = "OnNameEntered";
        field.AddChangeDelegate(log.ChangeEntry());
        field.AddCommitDelegate({&fieldLog, &FieldLog::Committed});
        setUp(field);
        field.Start();
        return field;
    }
    UITextField& MakeField()
    {
        return MakeField([](UITextField&) {});
    }
    // The keyboard's new text as the manager hands it over.
    std::string Type(UITextField& field, const std::string& text, int32_t caret)
    {
        return field.WriteTextFromKeyboard(text, caret);
    }
    static std::string Shown(UITextField& field)
    {
        std::string out;
        for (char16_t c : field.textObject->get_DisplayText())
            out.push_back(static_cast<char>(c));
        return out;
    }
    static OrvelEngine::Vector3 LocalPosition(OrvelEngine::Component& part) { return part.get_transform()->get_localPosition(); }
    float TextX(UITextField& field) { return LocalPosition(*field.textObject).x; }
    OrvelEngine::Vector3 CaretAt(UITextField& field) { return LocalPosition(*field.caret); }
    static std::string ObjectName(OrvelEngine::Component& part)
    {
        return Durnex::StringToUtf8(part.get_ownerGameObject()->get_name().Get());
    }
};

TEST_F(UITextFieldTest, ANewFieldHasItsDefaultsTextObjectAndHiddenCaret)
{
    UITextField& field = MakeField();
    EXPECT_EQ(field.states[0]->name, KitLiterals::kTextFieldStateNames[0]);
    EXPECT_EQ(field.states[1]->name, KitLiterals::kTextFieldStateNames[1]);
    EXPECT_EQ(field.GetTransitions(1)->GetNames(), std::vector<std::string>({KitLiterals::kCaretBlinkTransition}));
    EXPECT_EQ(field.maskCharacter, "*") << "the text mesh's own masking text";
    EXPECT_EQ(field.focusEventKind, static_cast<int32_t>(E::Press));
    EXPECT_EQ(field.cursorAnchor, static_cast<int32_t>(SpriteAnchor::LowerLeft));
    ASSERT_NE(field.textObject, nullptr) << "start makes the text object";
    EXPECT_EQ(field.get_Text(), "");
    EXPECT_TRUE(field.textObject->dropUnknownGlyphs);
    EXPECT_FALSE(field.textObject->colorTags);
    EXPECT_EQ(field.textAnchor, 0);
    EXPECT_FLOAT_EQ(field.initialTextPosition.x, -0.4F);
    EXPECT_FLOAT_EQ(field.initialTextPosition.y, 0.2F);
    ASSERT_NE(field.caret, nullptr);
    EXPECT_TRUE(field.caret->IsHidden());
    EXPECT_NE(field.collider, nullptr);
    EXPECT_EQ(ObjectName(*field.caret), std::string("Name Field") + KitLiterals::kCaretObjectSuffix);
}

TEST_F(UITextFieldTest, ASixthCharacterIntoAFullFieldIsRefused)
{
    UITextField& field = MakeField([](UITextField& f) { f.maxLength = 5; });
    field.set_Text("abcde");
    manager->set_KeyTarget(&field);
    log = CallbackLog{};
    EXPECT_EQ(Type(field, "abcdXe", 5), "abcde");
    EXPECT_EQ(field.get_Text(), "abcde");
    EXPECT_EQ(field.insertionPoint, 4) << "moved back by one";
    EXPECT_TRUE(field.get_lengthExceeded());
    EXPECT_TRUE(field.get_clearPlaceholder());
    EXPECT_EQ(Plays(fullSound), 1);
    EXPECT_EQ(Plays(keySound), 0);
    EXPECT_EQ(log.changes, 1) << "the change callbacks run once";

    // A paste longer than the limit into a shorter text keeps that text.
    field.set_Text("ab");
    log = CallbackLog{};
    Type(field, "abcdefgh", 8);
    EXPECT_EQ(field.get_Text(), "ab");
    EXPECT_EQ(field.insertionPoint, 5) << "7, kept within the limit";
    EXPECT_EQ(log.changes, 1);
    // An accepted text clears the flag and plays the key sound.
    Type(field, "abc", 3);
    EXPECT_EQ(field.get_Text(), "abc");
    EXPECT_FALSE(field.get_lengthExceeded());
    EXPECT_EQ(Plays(keySound), 1);
    EXPECT_EQ(field.insertionPoint, 3);
}

// The keyboard's caret counts bytes of its UTF-8 text, the field counts
// characters: a letter typed after a two-byte character, and one refused
// by the limit, put the insertion point after the right character.
TEST_F(UITextFieldTest, TheKeyboardsByteCaretAndTheFieldsCharacterInsertionPointMeetOverMultiByteText)
{
    const std::string e = "\xC3\xA9"; // e with an acute accent, two bytes
    const struct
    {
        int32_t maxLength;
        std::string typed;
        std::string kept;
        int32_t insertionPoint;
    } cases[] = {
        {0, e + "xa", e + "xa", 2}, // accepted: after the x
        {2, e + "xa", e + "a", 1},  // refused: one character back from the x
    };
    for (const auto& c : cases)
    {
        UITextField& field = MakeField([&](UITextField& f) { f.maxLength = c.maxLength; });
        // The bench's font has no accented letters: the text keeps them anyway.
        field.textObject->dropUnknownGlyphs = false;
        field.set_Text(e + "a");
        manager->set_KeyTarget(&field);
        ASSERT_EQ(manager->get_KeyTarget(), &field);
        EXPECT_EQ(field.insertionPoint, 2);
        EXPECT_EQ(manager->get_caretIndex(), 3) << "the end of the keyboard's three bytes";

        keyboard->text = c.typed;
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(field.get_Text(), c.kept);
        EXPECT_EQ(field.insertionPoint, c.insertionPoint) << "limit " << c.maxLength;
        manager->set_KeyTarget(nullptr);
    }
}

TEST_F(UITextFieldTest, SingleLineReturnEndsTheEditingKeepsTheTextAndCommitsOnce)
{
    for (bool commitWhenFocusLost : {false, true})
    {
        const size_t invokesBefore = Invokes().size();
        fieldLog = FieldLog{};
        UITextField& field = MakeField([&](UITextField& f) { f.commitWhenFocusLost = commitWhenFocusLost; });
        field.set_Text("abc");
        manager->set_KeyTarget(&field);
        ASSERT_TRUE(field.get_hasFocus());
        EXPECT_FALSE(field.caret->IsHidden()) << "the focused field shows its caret";
        EXPECT_EQ(Type(field, "abc\n", 4), "abc");
        EXPECT_EQ(field.get_Text(), "abc") << "the new text with the break is dropped";
        EXPECT_EQ(manager->get_KeyTarget(), nullptr);
        EXPECT_FALSE(field.get_hasFocus());
        EXPECT_TRUE(field.caret->IsHidden());
        EXPECT_EQ(fieldLog.commits, 1) << "commitWhenFocusLost " << commitWhenFocusLost;
        ASSERT_EQ(Invokes().size(), invokesBefore + 1U);
        EXPECT_EQ(Invokes().back().method, "OnNameEntered");
        EXPECT_FLOAT_EQ(Invokes().back().delay, 0.0F);
    }
}

TEST_F(UITextFieldTest, MultilineReturnInsertsALineBreakAndKeepsTheFocus)
{
    UITextField& field = MakeField([](UITextField& f) { f.multiline = true; });
    field.set_Text("ab");
    manager->set_KeyTarget(&field);
    Type(field, "ab\ncd", 5);
    EXPECT_EQ(field.get_Text(), "ab\ncd");
    EXPECT_EQ(manager->get_KeyTarget(), &field);
    EXPECT_EQ(fieldLog.commits, 0);
    EXPECT_EQ(field.textObject->CountLines(), 2);
}

TEST_F(UITextFieldTest, AValidationCallbackThatUpperCasesShowsUpperCaseAndMovesTheInsertionPoint)
{
    UITextField& field = MakeField();
    field.AddValidationDelegate({&fieldLog, &FieldLog::Upper});
    manager->set_KeyTarget(&field);
    Type(field, "hello", 5);
    EXPECT_EQ(field.get_Text(), "HELLO");
    EXPECT_EQ(Shown(field), "HELLO");
    EXPECT_EQ(field.insertionPoint, 1) << "the callback's insertion point is used";
}

TEST_F(UITextFieldTest, APasswordFieldMasksWhatItShowsAtOnce)
{
    UITextField& field = MakeField();
    field.set_Text("abc");
    EXPECT_EQ(Shown(field), "abc");
    field.set_password(true);
    EXPECT_EQ(Shown(field), "***");
    EXPECT_EQ(field.get_Text(), "abc");
    KeyboardSettings settings;
    manager->set_KeyTarget(nullptr);
    EXPECT_EQ(field.ReadTextForKeyboard(settings), "abc");
    EXPECT_TRUE(settings.secure);
    field.set_password(false);
    EXPECT_EQ(Shown(field), "abc");
}

TEST_F(UITextFieldTest, AFieldTakingFocusOnlyOnItsEventRefusesTheManagersFocusAndTellsItsPresses)
{
    UITextField& field = MakeField([](UITextField& f) { f.focusOnEventKind = true; });
    field.AddFocusDelegate({&fieldLog, &FieldLog::Focused});
    manager->set_KeyTarget(&field);
    EXPECT_EQ(manager->get_KeyTarget(), nullptr);
    EXPECT_FALSE(field.get_hasFocus());
    field.OnInput(Pointer(E::Press, kPointerTouch));
    field.OnInput(Pointer(E::Tap, kPointerTouch));
    EXPECT_EQ(fieldLog.focusTold, 1);
    field.set_isUsable(false);
    field.OnInput(Pointer(E::Press, kPointerTouch));
    EXPECT_EQ(fieldLog.focusTold, 1) << "a disabled field tells nobody";
}

TEST_F(UITextFieldTest, SettingTheTextKeepsTheCaretAtTheEndOrAtItsIndex)
{
    UITextField& field = MakeField();
    field.set_Text("abc");
    EXPECT_EQ(field.insertionPoint, 3);
    field.set_Text("abcdef");
    EXPECT_EQ(field.insertionPoint, 6) << "at the end it stays at the end";
    field.insertionPoint = 2;
    field.set_Text("xyz123");
    EXPECT_EQ(field.insertionPoint, 2) << "inside the text it keeps its index";
}

TEST_F(UITextFieldTest, HandheldPlatformsGetNoCaretUnlessAskedAndTypingStillWorks)
{
    const struct
    {
        int32_t platform;
        bool onHandhelds;
        bool caret;
    } cases[] = {{8, false, false}, {11, false, false}, {8, true, true}, {11, true, true}, {13, false, true}};
    for (const auto& c : cases)
    {
        TextFieldStatedPlatform::platform = c.platform;
        UITextField& field = MakeField([&](UITextField& f) { f.cursorOnHandhelds = c.onHandhelds; });
        EXPECT_EQ(field.caret != nullptr, c.caret) << "platform " << c.platform << " on handhelds " << c.onHandhelds;
        manager->set_KeyTarget(&field);
        Type(field, "typed", 5);
        EXPECT_EQ(field.get_Text(), "typed");
        EXPECT_EQ(Shown(field), "typed");
        manager->set_KeyTarget(nullptr);
    }
}

TEST_F(UITextFieldTest, WithCommitWhenFocusLostClosingTheKeyboardCommitsTwice)
{
    UITextField& field = MakeField([](UITextField& f) { f.commitWhenFocusLost = true; });
    manager->set_KeyTarget(&field);
    ASSERT_FALSE(keyboard->opens.empty());
    keyboard->text = "done";
    keyboard->finished = true;
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(field.get_Text(), "done");
    EXPECT_EQ(manager->get_KeyTarget(), nullptr);
    EXPECT_EQ(fieldLog.commits, 2) << "once on losing the focus, once on the keyboard's closing";
    EXPECT_EQ(Invokes().size(), 2U);
}

TEST_F(UITextFieldTest, TheMarginsGiveTheTextArea)
{
    UITextField& field = Make<UITextField>("Box", 100.0F, 40.0F, false);
    field.SetAnchor(SpriteAnchor::MiddleCenter);
    field.margins = OrvelEngine::Vector2{5.0F, 3.0F};
    field.Start();
    EXPECT_FLOAT_EQ(field.topLeft.x, -45.0F);
    EXPECT_FLOAT_EQ(field.topLeft.y, 17.0F);
    EXPECT_FLOAT_EQ(field.bottomRight.x, 45.0F);
    EXPECT_FLOAT_EQ(field.bottomRight.y, -17.0F);
    // The clipping rectangle is the area in the world (the field at the origin).
    EXPECT_FLOAT_EQ(field.clipRect.topLeft.x, -45.0F);
    EXPECT_FLOAT_EQ(field.clipRect.topLeft.y, 17.0F);
    EXPECT_FLOAT_EQ(field.clipRect.bottomRight.x, 45.0F);
    EXPECT_FLOAT_EQ(field.clipRect.bottomRight.y, -17.0F);
    EXPECT_TRUE(field.textObject->IsClipped());
}

TEST_F(UITextFieldTest, SingleLineTypingPastTheRightEdgeBringsTheCaretBackToTheCentre)
{
    UITextField& field = MakeField();
    manager->set_KeyTarget(&field);
    const float start = TextX(field);
    std::string typed;
    bool shifted = false;
    for (char c = 'a'; c <= 'p'; ++c)
    {
        typed.push_back(c);
        Type(field, typed, static_cast<int32_t>(typed.size()));
        const float caretX = CaretAt(field).x;
        EXPECT_LE(caretX, field.bottomRight.x + 1e-4F) << "never right of the area, at " << typed;
        EXPECT_LE(TextX(field), start + 1e-6F) << "never right of its start";
        if (TextX(field) < start - 1e-6F && !shifted)
        {
            shifted = true;
            EXPECT_NEAR(caretX, 0.0F, 1e-4F) << "the first shift puts the caret at the centre";
        }
    }
    EXPECT_TRUE(shifted) << "sixteen letters do not fit in the area";
    // Back to the start: the text shifts right, but never past where it started.
    for (int i = 0; i < 4; ++i)
    {
        field.insertionPoint = 0;
        field.PlaceCursor(true);
    }
    EXPECT_FLOAT_EQ(TextX(field), start);
    EXPECT_GE(CaretAt(field).x, field.topLeft.x - 1e-4F);
}

TEST_F(UITextFieldTest, MultilineScrollsOneLinePerCall)
{
    UITextField& field = MakeField([](UITextField& f) { f.multiline = true; });
    manager->set_KeyTarget(&field);
    const float startY = LocalPosition(*field.textObject).y;
    const float spacing = field.textObject->get_LineDistance();
    ASSERT_GT(spacing, 0.0F);
    // The 0.4-high area holds two lines of 0.2; the text grows line by line.
    std::string typed = "a";
    Type(field, typed, 1);
    float y = startY;
    for (int line = 2; line <= 5; ++line)
    {
        typed += "\na";
        Type(field, typed, static_cast<int32_t>(typed.size()));
        const float now = LocalPosition(*field.textObject).y;
        EXPECT_TRUE(std::fabs(now - y) < 1e-5F || std::fabs(now - y - spacing) < 1e-5F) << "line " << line << ": at most one line";
        y = now;
    }
    EXPECT_GT(y, startY) << "typing past the bottom scrolled the text up";
    // Moving the insertion point above the top scrolls down one line a call.
    field.insertionPoint = 0;
    field.PlaceCursor(true);
    EXPECT_NEAR(LocalPosition(*field.textObject).y, y - spacing, 1e-5F);
}

TEST_F(UITextFieldTest, HidingAndShowingKeepsAFocusedCaretAndAnUnfocusedOneHidden)
{
    UITextField& field = MakeField();
    field.Hide(true);
    field.Hide(false);
    EXPECT_TRUE(field.caret->IsHidden()) << "unfocused";
    manager->set_KeyTarget(&field);
    EXPECT_FALSE(field.caret->IsHidden());
    field.Hide(true);
    EXPECT_TRUE(field.caret->IsHidden());
    field.Hide(false);
    EXPECT_FALSE(field.caret->IsHidden()) << "focused: shown again";
    // Focus taken while hidden: the caret waits for the field to show.
    manager->set_KeyTarget(nullptr);
    field.Hide(true);
    manager->set_KeyTarget(&field);
    EXPECT_TRUE(field.caret->IsHidden());
    field.Hide(false);
    EXPECT_FALSE(field.caret->IsHidden());
}

TEST_F(UITextFieldTest, TheCaretBlinksThroughItsTransitionWithoutAnimationFrames)
{
    UITextField& field = MakeField([this](UITextField& f) { Slide(*f.transitions[1].list[0], 1.0F); });
    EXPECT_TRUE(field.caret->animations.empty());
    manager->set_KeyTarget(&field);
    EXPECT_TRUE(field.transitions[1].list[0]->IsRunning());
    manager->set_KeyTarget(nullptr);
    EXPECT_FALSE(field.transitions[1].list[0]->IsRunning());
}

TEST_F(UITextFieldTest, AClippedFieldCutsItsAreaToTheClippingRectangle)
{
    UITextField& field = MakeField();
    Rect3D visible = Rect3D::Make(OrvelEngine::Rect::FromMinMax(-0.2F, -1.0F, 1.0F, 0.1F));
    field.set_ClipArea(visible);
    EXPECT_NEAR(field.clipRect.topLeft.x, -0.2F, 1e-5F);
    EXPECT_NEAR(field.clipRect.topLeft.y, 0.1F, 1e-5F);
    EXPECT_NEAR(field.clipRect.bottomRight.x, 0.4F, 1e-5F) << "within the area";
    EXPECT_NEAR(field.clipRect.bottomRight.y, -0.2F, 1e-5F);
    EXPECT_NEAR(field.caret->get_ClipArea().topLeft.x, -0.2F, 1e-5F);
    EXPECT_NEAR(field.textObject->get_ClipRect().topLeft.x, -0.2F, 1e-5F);
}

TEST_F(UITextFieldTest, PositioningTheInsertionPointTakesTheNearestAndTellsTheManager)
{
    UITextField& field = MakeField();
    field.set_Text("abcd");
    manager->set_KeyTarget(&field);
    const OrvelEngine::Vector3 between = field.textObject->GetInsertionPointPos(2);
    field.PositionInsertionPoint(between);
    EXPECT_EQ(field.insertionPoint, 2);
    EXPECT_EQ(manager->get_caretIndex(), 2);
}

// A finger taps the field through the engine's touch table: the manager
// gives it the focus and opens the keyboard stand-in; the typed text is set
// there and marked done; the field shows it and commits once, and the
// password reaches no log line on the way.
TEST_F(UITextFieldTest, AFieldTappedThroughTheTouchTableIsFilledByTheKeyboardAndCommitsOnce)
{
    TestSupport::LogCapture capture;
    UITextField& field = MakeField([](UITextField& f) { f.password = true; });
    ASSERT_NE(field.collider, nullptr) << "the field's own trigger box, 100 x 50 pixels at the screen's centre";
    const size_t invokesBefore = Invokes().size();

    const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
    ASSERT_NO_FATAL_FAILURE(Frame());
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(manager->get_KeyTarget(), &field);
    EXPECT_TRUE(field.get_hasFocus());
    ASSERT_FALSE(keyboard->opens.empty());
    EXPECT_TRUE(keyboard->opens.back().secure);

    keyboard->text = "hunter2";
    keyboard->finished = true;
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(field.get_Text(), "hunter2");
    EXPECT_EQ(Shown(field), "*******");
    EXPECT_EQ(manager->get_KeyTarget(), nullptr);
    EXPECT_EQ(fieldLog.commits, 1);
    ASSERT_EQ(Invokes().size(), invokesBefore + 1U);
    EXPECT_EQ(Invokes().back().method, "OnNameEntered");

    std::vector<std::string> lines = capture.Messages();
    for (const TestSupport::PrintedText& printed : capture.Console())
        lines.push_back(printed.text);
    std::vector<std::string> errors = Logged(kLogKindError), warnings = Logged(kLogKindWarning);
    for (const std::vector<std::string>* logged : {&errors, &warnings})
        lines.insert(lines.end(), logged->begin(), logged->end());
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("hunter"), std::string::npos) << line;
}

// A focused field that goes, destroyed by a script or by its own change
// callback as the keyboard hands in its text: the manager lets go of it and
// the keyboard closes; the keyboard's later text, its closing and the next
// focus change reach nothing of the field, which commits nothing.
TEST_F(UITextFieldTest, AFocusedFieldThatIsDestroyedLetsGoOfTheFocusAndTheKeyboard)
{
    const struct
    {
        const char* how;
        bool byItsChangeCallback;
    } cases[] = {{"by a script", false}, {"by its change callback", true}};
    auto tap = [this] {
        const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
        ASSERT_NO_FATAL_FAILURE(Frame());
        m_Touches->Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        UITextField& field = MakeField();
        CallbackDestroyer destroyer;
        destroyer.owner = field.get_gameObject();
        destroyer.onChange = true;
        if (c.byItsChangeCallback)
            field.AddChangeDelegate(destroyer.ChangeEntry());
        ASSERT_NO_FATAL_FAILURE(tap());
        ASSERT_EQ(manager->get_KeyTarget(), &field);
        ASSERT_TRUE(keyboard->shown);
        const size_t invokesBefore = Invokes().size();
        fieldLog = FieldLog{};

        if (!c.byItsChangeCallback)
        {
            destroyer.DestroyNow();
            EXPECT_EQ(manager->get_KeyTarget(), nullptr);
            EXPECT_FALSE(keyboard->shown) << "the keyboard closes with the focus";
        }
        keyboard->text = "late";
        keyboard->finished = true;
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(destroyer.owner, nullptr);
        EXPECT_EQ(manager->get_KeyTarget(), nullptr);
        EXPECT_FALSE(keyboard->shown);
        EXPECT_EQ(fieldLog.commits, 0) << "a destroyed field commits nothing";
        EXPECT_EQ(Invokes().size(), invokesBefore);

        // The next focus goes to a new field as usual.
        UITextField& next = MakeField();
        const size_t opensBefore = keyboard->opens.size();
        ASSERT_NO_FATAL_FAILURE(tap());
        EXPECT_EQ(manager->get_KeyTarget(), &next);
        EXPECT_TRUE(next.get_hasFocus());
        EXPECT_EQ(keyboard->opens.size(), opensBefore + 1U);
        manager->set_KeyTarget(nullptr);
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(next.get_gameObject()));
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
// A full field whose change callback destroys it as the keyboard hands in a
// text too long for it: the refusal plays no sound of the destroyed field
// and commits nothing.
TEST_F(UITextFieldTest, AFullFieldItsChangeCallbackDestroysOnARefusedTextPlaysNoFullSound)
{
    UITextField& field = MakeField([](UITextField& f) { f.maxLength = 3; });
    field.set_Text("abc");
    const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
    ASSERT_NO_FATAL_FAILURE(Frame());
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_EQ(manager->get_KeyTarget(), &field);
    CallbackDestroyer destroyer;
    destroyer.owner = field.get_gameObject();
    destroyer.onChange = true;
    field.AddChangeDelegate(destroyer.ChangeEntry());
    const size_t invokesBefore = Invokes().size();
    fieldLog = FieldLog{};

    keyboard->text = "abcd";
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(destroyer.owner, nullptr) << "the refused text reached the field";
    EXPECT_EQ(destroyer.changes, 1);
    EXPECT_EQ(destroyer.changesAfter, 0);
    EXPECT_EQ(Plays(fullSound), 0);
    EXPECT_EQ(Plays(keySound), 0);
    EXPECT_EQ(manager->get_KeyTarget(), nullptr);
    EXPECT_EQ(fieldLog.commits, 0);
    EXPECT_EQ(Invokes().size(), invokesBefore);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace kit_test

namespace kit_test
{
namespace
{
// While a scene is edited the field mirrors its settings: new margins give
// a new text area and clipping, a new multiline flag reaches the text.
TEST_F(UITextFieldTest, AtEditTimeChangedMarginsAndMultilineReachTheAreaAndTheText)
{
    runMode.playing = false;
    UITextField& field = Make<UITextField>("Box", 100.0F, 40.0F, false);
    field.SetAnchor(SpriteAnchor::MiddleCenter);
    field.Start();
    field.CaptureSnapshot();
    EXPECT_EQ(field.caret, nullptr) << "no caret while editing";
    ASSERT_NE(field.textObject, nullptr);

    field.margins = OrvelEngine::Vector2{5.0F, 3.0F};
    field.CaptureSnapshot();
    EXPECT_FLOAT_EQ(field.topLeft.x, -45.0F);
    EXPECT_FLOAT_EQ(field.bottomRight.y, -17.0F);
    EXPECT_FLOAT_EQ(field.clipRect.topLeft.x, -45.0F);

    field.multiline = true;
    field.CaptureSnapshot();
    EXPECT_TRUE(field.textObject->allowLineBreaks);
    EXPECT_GT(field.textObject->wrapWidth, 0.0F) << "a multiline field wraps at its area";
    field.multiline = false;
    field.CaptureSnapshot();
    EXPECT_FALSE(field.textObject->allowLineBreaks);
    EXPECT_EQ(field.textObject->wrapWidth, 0.0F);
}
// An insertion point set by the game far before or past the text puts the
// caret at the nearer end of it, and gives the keyboard a byte index on the
// same side of the text (here with a two-byte letter in it).
TEST_F(UITextFieldTest, AnInsertionPointFarOutsideTheTextPutsTheCaretAtItsNearerEnd)
{
    const std::string text = "ab\xC3\xA9" "cd"; // five characters, six bytes
    const struct
    {
        int32_t insertionPoint;
        bool atEnd;
    } cases[] = {{INT32_MIN, false}, {-1, false}, {100, true}, {INT32_MAX, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.insertionPoint);
        UITextField& field = MakeField();
        field.textObject->dropUnknownGlyphs = false;
        field.set_Text(text);
        field.insertionPoint = c.atEnd ? 5 : 0;
        field.PlaceCursor(false);
        const OrvelEngine::Vector3 expected = CaretAt(field);
        field.insertionPoint = c.insertionPoint;
        field.PlaceCursor(false);
        EXPECT_NEAR(CaretAt(field).x, expected.x, 1e-5F);
        EXPECT_NEAR(CaretAt(field).y, expected.y, 1e-5F);
        manager->set_KeyTarget(&field);
        if (c.atEnd)
        {
            EXPECT_GE(manager->get_caretIndex(), 6);
        }
        else
        {
            EXPECT_LE(manager->get_caretIndex(), 0);
        }
        manager->set_KeyTarget(nullptr);
    }
}

// A validation callback that moves the insertion point of a refused text
// far before the start leaves it at the start, not at the limit.
TEST_F(UITextFieldTest, ARefusedTextsInsertionPointMovedFarOutsideStaysOnItsSide)
{
    const struct
    {
        int32_t movedTo;
        int32_t insertionPoint;
    } cases[] = {{INT32_MIN, 0}, {-1, 0}, {INT32_MAX, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.movedTo);
        UITextField& field = MakeField([](UITextField& f) { f.maxLength = 3; });
        field.set_Text("abc");
        FarInsertionPointMover::to = c.movedTo;
        field.AddValidationDelegate({nullptr, &FarInsertionPointMover::Move});
        manager->set_KeyTarget(&field);
        int32_t caret = 4;
        EXPECT_EQ(field.WriteTextFromKeyboard("abcd", caret), "abc");
        EXPECT_TRUE(field.get_lengthExceeded());
        EXPECT_EQ(field.insertionPoint, c.insertionPoint);
        if (c.insertionPoint == 0)
        {
            EXPECT_LE(caret, 0) << "the keyboard's caret stays before the text";
        }
        manager->set_KeyTarget(nullptr);
    }
}
} // namespace
} // namespace kit_test
