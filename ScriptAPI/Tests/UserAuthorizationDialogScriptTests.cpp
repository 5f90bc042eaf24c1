// The user-authorization dialog's script component on the engine's image:
// its start on screens of several sizes, and its window contents laid out
// and answered the way the window list runs them (the window's layout
// pass, then the event's), with the screen size, the drawn texts and the
// replies seen through doubles of the engine's calls.
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Streaming/UserAuthorization.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/LayoutCell.h"
#include "ScriptAPI/TestSupport/GUIPassSupport.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"
#include "ScriptAPI/UserAuthorizationDialog.h"

namespace UserAuthorizationDialogScriptTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

// The screen the dialog starts on.
bool s_ScreenSet = false;
// Puts doubles in front of four engine calls: the screen's width, its height, the authorization
// reply and the label drawing. Each is installed with a predicate over a static flag, which the
// tests raise and the tear-down lowers. The reply and label doubles note their arguments and then
// make the replaced call, so the engine's record still changes. The window's contents run through
// WindowPass, where a layout pass has to come before any pass that draws or takes the mouse.
int32_t s_ScreenWidth = 0, s_ScreenHeight = 0;
bool ScreenSet() { return s_ScreenSet; }
int32_t DialogScreenWidth() { return s_ScreenWidth; }
int32_t DialogScreenHeight() { return s_ScreenHeight; }

// The replies, passed on to the engine's record.
bool s_RecordReplies = false;
// Each entry is the pair (granted, remember), in the order of the calls.
std::vector<std::pair<bool, bool>> s_Replies;
bool RepliesRecorded() { return s_RecordReplies; }
void RecordReply(bool granted, bool remember)
{
    s_Replies.emplace_back(granted, remember);
    // Handing the reply on is what lets the tests check the granted and requested modes in the
    // engine's record.
    SwitchedInternalCall<&RecordReply>::CallReplaced(granted, remember);
}

// The texts the labels draw.
bool s_RecordTexts = false;
std::vector<std::string> s_Texts;
bool TextsRecorded() { return s_RecordTexts; }
void RecordLabel(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    auto* shown = reinterpret_cast<E::GUIContent*>(content);
    // A label without content or text is not noted, but the call below is still passed on for it.
    if (shown != nullptr && shown->m_Text.Get() != nullptr)
        s_Texts.push_back(Durnex::StringToUtf8(shown->m_Text.Get()));
    SwitchedInternalCall<&RecordLabel>::CallReplaced(rect, content, style);
}

// The names must match the script methods the calls are bound to. Width and height share one
// switch, so a test cannot replace just one of them.
void InstallDialogDoubles()
{
    SwitchedInternalCall<&DialogScreenWidth>::Install("OrvelEngine.Screen::get_width", &ScreenSet);
    SwitchedInternalCall<&DialogScreenHeight>::Install("OrvelEngine.Screen::get_height", &ScreenSet);
    SwitchedInternalCall<&RecordReply>::Install("OrvelEngine.Application::ReplyToUserAuthorizationRequest", &RepliesRecorded);
    SwitchedInternalCall<&RecordLabel>::Install("OrvelEngine.GUI::INTERNAL_CALL_DoLabel", &TextsRecorded);
}
// The initializer is run for its effect: it registers the installer during static initialization,
// and the stored value is not read here.
const bool s_DialogDoublesAdded = InternalCallSwitches::Add(&InstallDialogDoubles);

namespace
{
class UserAuthorizationDialogTest : public EngineImageTest::EngineImageFixture
{
protected:
    void SetUp() override
    {
        EngineImageTest::EngineImageFixture::SetUp();
        // The skin's script, as the game's scripts hold it: the dialog makes its skin by that name.
        m_SkinScript = CreateDurnexScriptForClass(FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "GUISkin"));
        ASSERT_NE(m_SkinScript, nullptr);
        s_Replies.clear();
        s_Texts.clear();
        s_RecordReplies = true;
        s_ScreenSet = true;
        // The record is shared engine state. Zeroed here, it holds only the modes a test asks for
        // itself.
        UserAuthorizationRecord& record = GetUserAuthorizationRecord();
        record.grantedModes = 0;
        record.requestedModes = 0;
    }
    void TearDown() override
    {
        // The switches go off first, so the rest of the tear-down runs without the doubles.
        s_RecordReplies = s_ScreenSet = s_RecordTexts = false;
        GetUserAuthorizationRecord() = UserAuthorizationRecord();
        GetGUIState().SetCurrentEventRecord(nullptr);
        // A press without its release, as after a failed assertion between the two, would
        // otherwise leave a hot control to the next test.
        GetGUIIDState().hotControl = 0;
        EngineScriptStartup::DestroyScene();
        EngineImageTest::EngineImageFixture::TearDown();
    }

    // One pass of the window's contents for an event, as the window list
    // runs them in the dialog's own skin with its rect forced.
    System::Exception* WindowPass(int64_t type, Vector2f mouse, const Ref<E::UserAuthorizationDialog>& dialog)
    {
        // Returns the exception raised in the pass, or null when it ran through, so callers
        // compare the result with null.
        return GUIPassSupport::RunPass(m_Ids, type, mouse, [&] {
            E::GUIUtility::BeginGUI(1, 61, 0);
            Ref<E::GUISkin> skin = E::UserAuthorizationDialog::BuildSkin();
            // The window has id 0, the one WindowRoot looks up afterwards, and is forced to 385 by
            // 155, the size of the dialog's rect.
            E::GUI::CallWindowDelegate(E::GuiWindowCallback::Create<&E::UserAuthorizationDialog::DrawDialogBody>(dialog), 0,
                                       skin, 1, 385, 155, skin->get_window());
            E::GUIUtility::EndGUI(0);
        });
    }
    static std::string Described(System::Exception* raised)
    {
        // The null check matters because callers pass the result on without testing it first.
        return raised == nullptr ? std::string("(none)") : ClassNameOf(raised) + ": " + Durnex::StringToUtf8(raised->get_Message());
    }
    // Clicks the middle of a rect: one at (0, 0) sized 80 by 20 is hit at (40, 10). Press and
    // release each get a layout pass before them with the mouse in the same place, and a button
    // needs both to answer.
    void Tap(const E::Rect& where, const Ref<E::UserAuthorizationDialog>& dialog)
    {
        const Vector2f centre(where.x + where.width / 2, where.y + where.height / 2);
        for (int64_t type : {kEventMouseDown, kEventMouseUp})
        {
            ASSERT_EQ(WindowPass(kEventLayout, centre, dialog), nullptr);
            ASSERT_EQ(WindowPass(type, centre, dialog), nullptr);
        }
    }
    // The window root the last layout pass left: its cells in the order
    // the dialog adds them.
    static Ref<E::LayoutCellGroup> WindowRoot()
    {
        Ref<E::LayoutState> state;
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        // When the layout is missing, the caller gets a null group.
        EXPECT_TRUE(E::GUILayoutUtility::windowLayoutsById->TryGetValue(0, state));
        return state.Get() != nullptr ? state->topGroup : Ref<E::LayoutCellGroup>();
    }

    // Kept across all passes of a test, so that the release is handled with the same id state as
    // the press.
    ObjectGUIState m_Ids;
    DurnexScript* m_SkinScript = nullptr;
};

TEST_F(UserAuthorizationDialogTest, TheStartDeniesOnlyOnTooSmallScreensAndCentresTheRect)
{
    struct Case
    {
        int32_t width, height;
        bool denied;
        E::Rect rect;
    };
    // 385 by 155 just fits; one pixel less in either direction is denied. The expected corners
    // agree with halving in whole numbers: for 1024 by 768, 512 - 192 = 320 and 384 - 77 = 307. At
    // a width of 384 this gives 192 - 192 = 0, so the rect does not start left of the screen.
    const Case cases[] = {{384, 800, true, {0, 323, 385, 155}},
                          {385, 155, false, {0, 0, 385, 155}},
                          {1024, 768, false, {320, 307, 385, 155}},
                          {385, 154, true, {0, 0, 385, 155}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        s_ScreenWidth = c.width;
        s_ScreenHeight = c.height;
        s_Replies.clear();
        GetUserAuthorizationRecord().requestedModes = 1;
        // A new log for each case keeps the count of too-small messages from running over into the
        // next one.
        m_Log.reset();
        m_Log.emplace();
        Ref<E::UserAuthorizationDialog> dialog;
        ASSERT_EQ(RaisedBy([&] {
                      dialog = Durnex::New<E::UserAuthorizationDialog>();
                      dialog->Start();
                      // The second start is deliberate: on a small screen it must not deny again,
                      // so exactly one reply is expected.
                      dialog->Start();
                  }),
                  nullptr);
        EXPECT_EQ(dialog->dialogRect, c.rect);
        EXPECT_EQ(s_Replies.size(), c.denied ? 1u : 0u) << "denied once, at the start";
        if (c.denied)
        {
            EXPECT_EQ(s_Replies[0], std::make_pair(false, false));
        }
        // The denial went through the double to the engine and cleared the request. On a screen
        // that fits, the request must stay open.
        EXPECT_EQ(GetUserAuthorizationRecord().requestedModes, c.denied ? 0 : 1);
        int said = 0;
        for (const std::string& message : m_Log->Messages())
            said += message.find("too small") != std::string::npos ? 1 : 0;
        EXPECT_EQ(said, c.denied ? 1 : 0) << "the too-small screen is said";
        EXPECT_EQ(dialog->signImage.Get(), nullptr) << "no built-in picture in this engine";
    }
}

TEST_F(UserAuthorizationDialogTest, TheSkinTakesTheDialogsOffsetsColoursAndLayoutNumbers)
{
    System::Exception* raised = RaisedBy([&] {
                  Ref<E::GUISkin> skin = E::UserAuthorizationDialog::BuildSkin();
                  // The first skin is still held while the second is built, so two different
                  // addresses really mean two skins.
                  ASSERT_NE(skin.Get(), E::UserAuthorizationDialog::BuildSkin().Get()) << "a new skin every time";
                  struct Sides
                  {
                      Ref<E::RectOffset> offset;
                      int32_t left, right, top, bottom;
                  };
                  // The window's top and bottom differ (18 and 8 for the border, 20 and 5 for the
                  // padding), so swapped sides would show there.
                  const Sides sides[] = {{skin->get_box()->get_border(), 6, 6, 6, 6},
                                         {skin->get_box()->get_padding(), 6, 6, 4, 4},
                                         {skin->get_button()->get_padding(), 8, 8, 4, 4},
                                         {skin->get_button()->get_margin(), 4, 4, 4, 4},
                                         {skin->get_label()->get_padding(), 6, 6, 4, 4},
                                         {skin->get_window()->get_border(), 8, 8, 18, 8},
                                         {skin->get_window()->get_padding(), 8, 8, 20, 5}};
                  for (const Sides& s : sides)
                  {
                      EXPECT_EQ(s.offset->get_left(), s.left);
                      EXPECT_EQ(s.offset->get_right(), s.right);
                      EXPECT_EQ(s.offset->get_top(), s.top);
                      EXPECT_EQ(s.offset->get_bottom(), s.bottom);
                  }
                  // Reads the engine's style behind the script object, so the check covers what
                  // arrived there and not what a script getter returns.
                  const auto& button = *static_cast<::GUIStyle*>(skin->get_button()->m_Ptr);
                  EXPECT_EQ(button.m_States[0].m_TextColor.r, 0.9F) << "normal";
                  EXPECT_EQ(button.m_States[1].m_TextColor.r, 1.0F) << "hover";
                  EXPECT_EQ(button.m_States[2].m_TextColor.r, 0.9F) << "active";
                  const auto& window = *static_cast<::GUIStyle*>(skin->get_window()->m_Ptr);
                  EXPECT_EQ(window.m_Alignment, 1);
                  EXPECT_EQ(window.m_ContentOffset.y, -18.0F);
                  EXPECT_EQ(static_cast<::GUIStyle*>(skin->get_label()->m_Ptr)->m_Alignment, 0);
              });
    EXPECT_EQ(raised, nullptr) << Described(raised);
}

// Each mode shows its own text; the three buttons of the bottom row reply
// deny, always allow (with the flag) and allow.
TEST_F(UserAuthorizationDialogTest, EachModeShowsItsTextAndTheButtonsReplyTheirAnswers)
{
    // A size the dialog fits on, so that starting it does not send a denial.
    s_ScreenWidth = 1024;
    s_ScreenHeight = 768;
    Ref<E::UserAuthorizationDialog> dialog;
    ASSERT_EQ(RaisedBy([&] {
                  dialog = Durnex::New<E::UserAuthorizationDialog>();
                  dialog->Start();
              }),
              nullptr);
    {
        // No mode is requested yet, and laying out the contents must still work without raising.
        System::Exception* raised = WindowPass(kEventLayout, Vector2f(0, 0), dialog);
        ASSERT_EQ(raised, nullptr) << Described(raised);
    }
    std::vector<std::string> shown;
    for (int32_t mode : {1, 2, 3})
    {
        SCOPED_TRACE(mode);
        GetUserAuthorizationRecord().requestedModes = mode;
        s_Texts.clear();
        ASSERT_EQ(WindowPass(kEventLayout, Vector2f(0, 0), dialog), nullptr);
        // Switched on for the repaint pass alone, so the list holds drawn labels and nothing from
        // the layout pass.
        s_RecordTexts = true;
        ASSERT_EQ(WindowPass(kEventRepaint, Vector2f(0, 0), dialog), nullptr);
        s_RecordTexts = false;
        const std::string message = E::UserAuthorizationDialog::MessageFor(mode);
        EXPECT_NE(std::find(s_Texts.begin(), s_Texts.end(), message), s_Texts.end()) << "the mode's message is drawn";
        // Compared with the messages of the earlier modes, so two modes sharing one text would
        // fail.
        EXPECT_EQ(std::find(shown.begin(), shown.end(), message), shown.end()) << "a text of its own";
        shown.push_back(message);
    }
    EXPECT_EQ(WindowRoot()->placedRect, (E::Rect{0, 0, 385, 155})) << "the window's forced size";

    // The bottom row: deny, filler, always allow, the 5-pixel space, allow.
    Ref<E::LayoutCellGroup> buttons = Durnex::Cast<E::LayoutCellGroup>(WindowRoot()->cells->get_Item(3));
    ASSERT_EQ(buttons->cells->get_Count(), 5);
    EXPECT_EQ(buttons->cells->get_Item(3)->placedRect.width, 5.0F);
    struct Answer
    {
        int32_t cell;
        std::pair<bool, bool> reply;
        int32_t granted;
    };
    // Cells 0, 2 and 4 are the buttons; 1 is the filler and 3 the space. Both ways of allowing
    // grant all the requested modes, 3, and differ only in the remember flag. Denying grants 0.
    for (const Answer& a : {Answer{0, {false, false}, 0}, Answer{2, {true, true}, 3}, Answer{4, {true, false}, 3}})
    {
        SCOPED_TRACE(a.cell);
        UserAuthorizationRecord& record = GetUserAuthorizationRecord();
        record.grantedModes = 0;
        // Requested again for every button, since the answer before it cleared the request.
        record.requestedModes = 3;
        s_Replies.clear();
        // A failed assertion in Tap leaves only Tap; this wrapper ends the test as well.
        ASSERT_NO_FATAL_FAILURE(Tap(buttons->cells->get_Item(a.cell)->placedRect, dialog));
        ASSERT_EQ(s_Replies.size(), 1u);
        EXPECT_EQ(s_Replies[0], a.reply);
        EXPECT_EQ(record.grantedModes, a.granted);
        EXPECT_EQ(record.requestedModes, 0);
        // The tap ran new layout passes, so the row is fetched again and the next button is aimed
        // at by its latest rect.
        buttons = Durnex::Cast<E::LayoutCellGroup>(WindowRoot()->cells->get_Item(3));
    }
}
} // namespace
} // namespace UserAuthorizationDialogScriptTests
