// The automatic layout's script entry points run as the dispatcher runs a
// script's OnGUI: a layout pass that builds the tree and solves it at the
// end, then the event's own pass that reads the placed rects back: the
// automatic-layout controls, scroll areas, word-wrapped cells and the
// group kinds scripts ask for by type.
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/LayoutCell.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptAPI/TestSupport/GUIPassSupport.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace LayoutEntryPointScriptTests
{
namespace E = OrvelEngine;
using Durnex::Ref;
using U = E::GUILayoutUtility;
using C = E::GUILayoutControls;

constexpr const char* kLayoutImage = "LayoutEntryScripts.dll";

void RegisterLayoutScripts(Durnex::Image*)
{
    Durnex::OpenImage("OrvelEngine.dll");
}

Ref<System::String> S(const char* text)
{
    return Durnex::NewString(text);
}

using GUIPassSupport::FixedSizeStyle;

// A scroll bar style: its fixed thickness and its margin toward the view.
Ref<E::GUIStyle> BarStyle(float width, float height, int32_t marginLeft, int32_t marginTop)
{
    Ref<E::GUIStyle> style = FixedSizeStyle(width, height);
    style->set_margin(Durnex::New<E::RectOffset>(marginLeft, 0, marginTop, 0));
    return style;
}

Ref<E::LayoutRuleArray> RulesOf(std::vector<Ref<E::LayoutRule>> rules)
{
    Ref<E::LayoutRuleArray> array = E::LayoutRuleArray::New(static_cast<int32_t>(rules.size()));
    for (size_t i = 0; i < rules.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = rules[i];
    return array;
}

E::Rect Centre(const E::Rect& r)
{
    return E::Rect{r.x + r.width / 2, r.y + r.height / 2, 0, 0};
}

namespace
{
class LayoutEntryPointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kLayoutImage, &RegisterLayoutScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kLayoutImage);
        ASSERT_NE(GetGUIStatePtr(), nullptr);
        m_Log.reset();
        m_Log.emplace();
    }
    void TearDown() override
    {
        GetGUIState().SetCurrentEventRecord(nullptr);
        GetGUIIDState().hotControl = 0;
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // One pass of the script's GUI for one event at the mouse position,
    // framed by the GUI pass's begin and end with automatic layout on.
    template<class Body>
    System::Exception* OnePass(int64_t type, Vector2f mouse, Body body, int32_t layoutKind = 1)
    {
        return GUIPassSupport::RunPass(m_Ids, type, mouse, [&] {
            E::GUIUtility::BeginGUI(1, kOwner, 1);
            body();
            E::GUIUtility::EndGUI(layoutKind);
        });
    }
    // The layout pass, then the event's own.
    template<class Body>
    void Pass(int64_t type, Vector2f mouse, Body body)
    {
        ASSERT_EQ(OnePass(kEventLayout, mouse, body), nullptr);
        if (type != kEventLayout)
        {
            ASSERT_EQ(OnePass(type, mouse, body), nullptr);
        }
    }
    static Ref<E::LayoutCellGroup> Root()
    {
        Ref<E::LayoutState> state;
        EXPECT_TRUE(U::layoutsById->TryGetValue(kOwner, state));
        return state.Get() != nullptr ? state->topGroup : Ref<E::LayoutCellGroup>();
    }

    static constexpr int32_t kOwner = 4242;
    ObjectGUIState m_Ids;
    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
};

// Each form reserves a cell in its skin style sized by the style, and the
// plain control runs at the placed rect: a tap there presses the button
// and flips the toggle; the field hands its text back.
TEST_F(LayoutEntryPointTest, AutoFormsReserveTheirSkinStylesCellAndRunThePlainControlThere)
{
    Ref<E::GUISkin> skin;
    ASSERT_EQ(DurnexTest::RaisedBy([&] {
                  skin = E::ScriptableObject::CreateInstance<E::GUISkin>();
                  skin->set_label(FixedSizeStyle(60, 10));
                  skin->set_button(FixedSizeStyle(70, 20));
                  skin->set_toggle(FixedSizeStyle(30, 30));
                  skin->set_horizontalSlider(FixedSizeStyle(90, 12));
                  skin->set_textField(FixedSizeStyle(80, 18));
              }),
              nullptr);
    struct Seen
    {
        bool clicked = false, toggled = false;
        float slider = -1;
        std::string field;
    } seen;
    Ref<E::Texture> noImage;
    auto body = [&] {
        E::GUI::set_activeSkin(skin);
        C::AutoTextLabel(S("Label"), nullptr);
        C::AutoImageLabel(noImage, nullptr);
        seen.clicked = C::AutoTextButton(S("Button"), nullptr);
        seen.toggled = C::AutoContentToggle(false, E::GUIContent::ScratchText(S("Toggle")), nullptr);
        seen.slider = C::AutoSlider(0.25F, 0, 1, nullptr);
        seen.field = Durnex::StringToUtf8(C::AutoTextField(S("abc"), nullptr));
    };
    ASSERT_NO_FATAL_FAILURE(Pass(kEventRepaint, Vector2f(0, 0), body));
    Ref<E::LayoutCellGroup> root = Root();
    ASSERT_EQ(root->cells->get_Count(), 6);
    struct Expected
    {
        Ref<E::GUIStyle> style;
        float width, height;
    };
    const Expected expected[] = {{skin->get_label(), 60, 10},         {skin->get_label(), 60, 10},
                                 {skin->get_button(), 70, 20},        {skin->get_toggle(), 30, 30},
                                 {skin->get_horizontalSlider(), 90, 12}, {skin->get_textField(), 80, 18}};
    float y = 0;
    for (int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        Ref<E::LayoutCell> cell = root->cells->get_Item(i);
        EXPECT_EQ(cell->cellStyle.Get(), expected[i].style.Get());
        EXPECT_EQ(cell->placedRect, (E::Rect{0, y, expected[i].width, expected[i].height})) << "stacked in the column";
        y += expected[i].height;
    }
    EXPECT_FALSE(seen.clicked);
    EXPECT_FALSE(seen.toggled);
    EXPECT_EQ(seen.slider, 0.25F);
    EXPECT_EQ(seen.field, "abc");

    // A tap on the button's placed rect: pressed at the release only.
    const E::Rect button = Centre(root->cells->get_Item(2)->placedRect);
    ASSERT_NO_FATAL_FAILURE(Pass(kEventMouseDown, Vector2f(button.x, button.y), body));
    EXPECT_FALSE(seen.clicked);
    ASSERT_NO_FATAL_FAILURE(Pass(kEventMouseUp, Vector2f(button.x, button.y), body));
    EXPECT_TRUE(seen.clicked) << "the button ran at the rect the layout placed";
    const E::Rect toggle = Centre(Root()->cells->get_Item(3)->placedRect);
    ASSERT_NO_FATAL_FAILURE(Pass(kEventMouseDown, Vector2f(toggle.x, toggle.y), body));
    ASSERT_NO_FATAL_FAILURE(Pass(kEventMouseUp, Vector2f(toggle.x, toggle.y), body));
    EXPECT_TRUE(seen.toggled) << "the toggle's new value";

    // The styled forms take the given style; outside a GUI pass the rect
    // request raises the argument exception.
    Ref<E::GUIStyle> own = FixedSizeStyle(11, 7);
    ASSERT_NO_FATAL_FAILURE(Pass(kEventRepaint, Vector2f(0, 0), [&] {
        C::AutoLabelStyled(E::GUIContent::ScratchText(S("a")), own, nullptr);
        C::AutoTextButtonStyled(S("b"), own, nullptr);
        C::AutoButtonStyled(E::GUIContent::ScratchText(S("c")), own, nullptr);
        C::AutoToggleStyled(true, E::GUIContent::ScratchText(S("d")), own, nullptr);
        C::AutoSliderStyled(2, 0, 4, own, own, nullptr);
        C::AutoTextFieldFull(S("e"), 3, true, own, RulesOf({C::ExactWidth(40)}));
    }));
    root = Root();
    ASSERT_EQ(root->cells->get_Count(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(root->cells->get_Item(i)->cellStyle.Get(), own.Get()) << i;
    EXPECT_EQ(root->cells->get_Item(5)->placedRect.width, 40.0F) << "the field's own rules";
    System::Exception* outside = DurnexTest::RaisedBy([&] { C::AutoTextButtonStyled(S("x"), own, nullptr); });
    EXPECT_EQ(DurnexTest::RaisedClassName(outside), "System.ArgumentException");
}

// A word-wrapped style's cell is measured by the style: it may shrink to 32
// pixels and widens to the whole line; its height comes from the lines the
// text breaks into at the width it was placed at.
TEST_F(LayoutEntryPointTest, AWordWrappedCellIsMeasuredByItsStyleAtThePlacedWidth)
{
    Ref<E::Font> font;
    ASSERT_EQ(DurnexTest::RaisedBy([&] { font = MakeBitmapTestFont(); }), nullptr);
    Ref<E::GUIStyle> wrapped;
    ASSERT_EQ(DurnexTest::RaisedBy([&] {
                  wrapped = Durnex::New<E::GUIStyle>();
                  auto& record = *static_cast<::GUIStyle*>(wrapped->m_Ptr);
                  record.m_Font = font->m_InstanceID;
                  record.m_WordWrap = 1;
              }),
              nullptr);
    struct Case
    {
        float areaWidth;
        int lines;
    };
    // Four words of four characters, ten pixels each, lines 16 high.
    for (const Case& c : {Case{500, 1}, Case{100, 2}, Case{45, 4}})
    {
        SCOPED_TRACE(c.areaWidth);
        Ref<E::LayoutWrapCell> cell;
        E::Rect read{};
        auto body = [&] {
            U::BeginFixedArea(E::Rect{0, 0, c.areaWidth, 200});
            read = U::ReserveRect(E::GUIContent::ScratchText(S("aaaa bbbb cccc dddd")), wrapped, nullptr);
            U::EndFixedArea();
        };
        ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0), [&] {
                      body();
                      Ref<E::LayoutState> state;
                      ASSERT_TRUE(U::layoutsById->TryGetValue(kOwner, state));
                      cell = Durnex::As<E::LayoutWrapCell>(
                          Durnex::Cast<E::LayoutCellGroup>(state->freeGroups->cells->get_Item(0))->cells->get_Item(0));
                  }),
                  nullptr);
        ASSERT_NE(cell.Get(), nullptr) << "a word-wrapped style gets a wrap cell";
        float minWidth = 0, maxWidth = 0;
        wrapped->CalcMinMaxWidth(cell->content, minWidth, maxWidth);
        EXPECT_EQ(cell->minimumWidth, minWidth);
        EXPECT_EQ(cell->maximumWidth, maxWidth);
        EXPECT_EQ(minWidth, 32.0F) << "a wrapped text may shrink to 32 pixels";
        EXPECT_EQ(maxWidth, 190.0F) << "the whole text on one line";
        EXPECT_EQ(cell->minimumHeight, wrapped->CalcHeight(cell->content, cell->placedRect.width));
        EXPECT_EQ(cell->minimumHeight, 16.0F * c.lines);
        ASSERT_EQ(OnePass(kEventRepaint, Vector2f(0, 0), body), nullptr);
        EXPECT_EQ(read.height, 16.0F * c.lines) << "the rect the repaint reads back";
    }
}

// A scroll area decides its bars while it is placed and reports the
// content's size as its view.
TEST_F(LayoutEntryPointTest, AScrollAreaTakesBarsWhereItsContentDoesNotFitAndOffersASmallMinimum)
{
    Ref<E::GUIStyle> horizontalBar, verticalBar, background, stretching;
    ASSERT_EQ(DurnexTest::RaisedBy([&] {
                  horizontalBar = BarStyle(0, 15, 0, 2);
                  verticalBar = BarStyle(12, 0, 3, 0);
                  background = Durnex::New<E::GUIStyle>();
                  stretching = Durnex::New<E::GUIStyle>();
              }),
              nullptr);
    struct Case
    {
        const char* what;
        float areaWidth, areaHeight;
        float contentWidth, contentHeight;
        bool horizontalBar;
        float viewWidth, viewHeight;
        float contentPlacedWidth;
        bool alwaysHorizontal = false, alwaysVertical = false;
    };
    const Case cases[] = {
        {"too wide", 200, 100, 300, 50, true, 300, 83, 300},
        {"fits", 400, 100, 300, 50, false, 400, 100, 400},
        // Too high: re-placed beside the vertical bar (400 - 12 - 3).
        {"too high", 400, 100, 100, 300, false, 385, 300, 385},
        // The always-shown vertical bar takes its room from the view even
        // when the content fits; the always-shown horizontal one is decided
        // again by the placement and takes no height when the content fits.
        {"vertical bar always", 400, 100, 100, 50, false, 385, 100, 385, false, true},
        {"horizontal bar always", 400, 100, 100, 50, false, 400, 100, 400, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<E::LayoutScrollGroup> area;
        E::Rect read{};
        auto body = [&] {
            U::BeginFixedArea(E::Rect{10, 20, c.areaWidth, c.areaHeight});
            U::BeginScrollAreaFull(E::Vector2{0, 0}, c.alwaysHorizontal, c.alwaysVertical, horizontalBar, verticalBar, background,
                                   nullptr);
            area = Durnex::Cast<E::LayoutScrollGroup>(U::current->topGroup);
            read = U::ReserveRangeRect(c.contentWidth, 10000, c.contentHeight, c.contentHeight, stretching, nullptr);
            U::EndScrollArea();
            U::EndFixedArea();
        };
        ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0), body), nullptr);
        EXPECT_TRUE(area->originAtZero);
        EXPECT_EQ(area->showsHorizontalBar, c.horizontalBar);
        EXPECT_EQ(area->viewWidth, c.viewWidth);
        EXPECT_EQ(area->viewHeight, c.viewHeight);
        EXPECT_EQ(area->placedRect.width, c.areaWidth) << "the area itself keeps the room it was given";
        EXPECT_EQ(area->placedRect.height, c.areaHeight);
        ASSERT_EQ(OnePass(kEventRepaint, Vector2f(0, 0), body), nullptr);
        EXPECT_EQ(read.width, c.contentPlacedWidth) << "the content as placed in the view";
        EXPECT_EQ(read.height, c.contentHeight);
    }

    // What the area offers its parent: 32 when the content needs more, the
    // content's own minimum when smaller, a width rule over both.
    struct Offer
    {
        float contentWidth;
        Ref<E::LayoutRuleArray> rules;
        float minimumWidth;
    };
    const Offer offers[] = {{300, nullptr, 32}, {20, nullptr, 20}, {300, RulesOf({C::ExactWidth(150)}), 150}};
    for (const Offer& o : offers)
    {
        SCOPED_TRACE(o.contentWidth);
        Ref<E::LayoutScrollGroup> area;
        ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0),
                          [&] {
                              U::BeginScrollAreaFull(E::Vector2{0, 0}, false, false, horizontalBar, verticalBar, background,
                                                     o.rules);
                              area = Durnex::Cast<E::LayoutScrollGroup>(U::current->topGroup);
                              U::ReserveSizedRect(o.contentWidth, 10, stretching, nullptr);
                              U::EndScrollArea();
                              area->MeasureWidth();
                          },
                          3),
                  nullptr);
        EXPECT_EQ(area->minimumWidth, o.minimumWidth);
        EXPECT_EQ(area->contentMinWidth, o.contentWidth);
    }
}

// Scripts name the group kind by its type: a derived group is made by its
// own constructor, a class that is no group raises the argument exception.
TEST_F(LayoutEntryPointTest, ScriptsOpenGroupsAndAreasOfTheKindTheirTypeNames)
{
    Durnex::Class* utility = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "GUILayoutUtility");
    ASSERT_NE(utility, nullptr);
    Durnex::Method* create = Durnex::FindMethod(utility, "CreateGroupOfKind", 1, 0);
    Durnex::Method* openGroup = Durnex::FindMethod(utility, "OpenGroup", 3, 0);
    Durnex::Method* openArea = Durnex::FindMethod(utility, "OpenArea", 2, 0);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(openGroup, nullptr);
    ASSERT_NE(openArea, nullptr);
    Ref<System::Type> scrollType = Durnex::TypeOf<E::LayoutScrollGroup>();
    Ref<System::Type> cellType = Durnex::TypeOf<E::LayoutCell>();
    {
        void* arguments[] = {scrollType.Get()};
        System::Object* exception = nullptr;
        System::Object* made = Durnex::Invoke(create, nullptr, arguments, &exception);
        ASSERT_EQ(exception, nullptr);
        auto* group = static_cast<E::LayoutScrollGroup*>(made);
        ASSERT_EQ(Durnex::ObjectClass(made), Durnex::ClassOf<E::LayoutScrollGroup>());
        EXPECT_TRUE(group->scrollsHorizontally && group->scrollsVertically) << "its own constructor ran";
        EXPECT_EQ(group->windowNumber, -1) << "and the group's";
    }
    for (System::Type* type : {cellType.Get(), static_cast<System::Type*>(nullptr)})
    {
        void* arguments[] = {type};
        System::Object* exception = nullptr;
        Durnex::Invoke(create, nullptr, arguments, &exception);
        EXPECT_EQ(DurnexTest::RaisedClassName(static_cast<System::Exception*>(exception)), "System.ArgumentException");
    }

    // Through the script calls at the layout event, then read back at the repaint.
    Ref<E::GUIStyle> style = FixedSizeStyle(25, 5);
    Ref<E::LayoutCellGroup> group, area;
    auto body = [&] {
        Ref<E::GUIStyle> none = E::GUIStyle::get_none();
        Ref<System::Type> plain = Durnex::TypeOf<E::LayoutCellGroup>();
        void* groupArguments[] = {none.Get(), nullptr, plain.Get()};
        System::Object* exception = nullptr;
        group = Ref<E::LayoutCellGroup>(static_cast<E::LayoutCellGroup*>(Durnex::Invoke(openGroup, nullptr, groupArguments, &exception)));
        ASSERT_EQ(exception, nullptr);
        U::ReserveSizedRect(25, 5, style, nullptr);
        U::EndLayoutGroup();
        void* areaArguments[] = {none.Get(), plain.Get()};
        area = Ref<E::LayoutCellGroup>(static_cast<E::LayoutCellGroup*>(Durnex::Invoke(openArea, nullptr, areaArguments, &exception)));
        ASSERT_EQ(exception, nullptr);
        U::EndLayoutGroup();
    };
    ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0), body), nullptr);
    Ref<E::LayoutCellGroup> made = group;
    EXPECT_EQ(Durnex::ObjectClass(made.Get()), Durnex::ClassOf<E::LayoutCellGroup>());
    EXPECT_EQ(Root()->cells->get_Item(0).Get(), made.Get()) << "added to the open group";
    Ref<E::LayoutState> state;
    ASSERT_TRUE(U::layoutsById->TryGetValue(kOwner, state));
    EXPECT_EQ(state->freeGroups->cells->get_Item(0).Get(), area.Get()) << "areas go to the free-area group";
    ASSERT_EQ(OnePass(kEventRepaint, Vector2f(0, 0), body), nullptr);
    EXPECT_EQ(group.Get(), made.Get()) << "the later event takes the same group back";
    EXPECT_EQ(group->nextCell, 1) << "rewound, then its one cell handed out";
}

// Errors the script code logged (the script log's error level).
std::vector<std::string> LayoutScriptErrors(const TestSupport::LogCapture& log)
{
    constexpr int32_t kScriptErrorMode = 0x4100;
    std::vector<std::string> errors;
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        if (entry.mode == kScriptErrorMode)
            errors.push_back(entry.message);
    return errors;
}

// A skin made as a script makes it, and a style of 40 by 10 cells.
void MakeSkinAndCellStyle(Ref<E::GUISkin>& skin, Ref<E::GUIStyle>& cellStyle)
{
    ASSERT_EQ(DurnexTest::RaisedBy([&] {
                  skin = E::ScriptableObject::CreateInstance<E::GUISkin>();
                  cellStyle = FixedSizeStyle(40, 10);
              }),
              nullptr);
}

std::string LayoutRaisedText(System::Exception* raised)
{
    return raised != nullptr ? DurnexTest::RaisedClassName(raised) + ": " + Durnex::StringToUtf8(raised->get_Message())
                             : std::string("(none)");
}

// A scroll area read back where the layout event opened a row, or a row
// where it opened a scroll area: the calls of the two passes differ, and
// the event's pass says so with the layout's argument exception (not a
// failed cast, nor a row silently taking the scroll area's group). The
// same calls in both passes are read back as before.
TEST_F(LayoutEntryPointTest, AGroupOfAnotherKindThanTheLayoutEventsIsAMismatch)
{
    Ref<E::GUISkin> skin;
    Ref<E::GUIStyle> cellStyle;
    ASSERT_NO_FATAL_FAILURE(MakeSkinAndCellStyle(skin, cellStyle));
    auto row = [&] {
        E::GUI::set_activeSkin(skin);
        U::BeginRow(nullptr);
        U::ReserveSizedRect(40, 10, cellStyle, nullptr);
        U::EndRow();
    };
    auto scrollArea = [&] {
        E::GUI::set_activeSkin(skin);
        U::BeginScrollArea(E::Vector2{0, 0}, nullptr);
        U::ReserveSizedRect(40, 10, cellStyle, nullptr);
        U::EndScrollArea();
    };
    struct Case
    {
        const char* what;
        std::function<void()> layout, event;
        const char* found;
        const char* opened;
    };
    const Case cases[] = {
        {"row, then a scroll area", row, scrollArea, "LayoutCellGroup", "LayoutScrollGroup"},
        {"scroll area, then a row", scrollArea, row, "LayoutScrollGroup", "LayoutCellGroup"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0), c.layout), nullptr);
        System::Exception* raised = OnePass(kEventRepaint, Vector2f(0, 0), c.event);
        const std::string text = LayoutRaisedText(raised);
        EXPECT_EQ(DurnexTest::RaisedClassName(raised), "System.ArgumentException") << text;
        EXPECT_NE(text.find("differ from those of the layout event"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("is a ") + c.found + " where this event opens a " + c.opened), std::string::npos)
            << text;
        // The same calls in both passes still read their tree back.
        for (const std::function<void()>* body : {&c.layout, &c.event})
        {
            ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0), *body), nullptr);
            System::Exception* again = OnePass(kEventRepaint, Vector2f(0, 0), *body);
            EXPECT_EQ(again, nullptr) << LayoutRaisedText(again);
        }
    }
}

// An End call without its Begin, in the layout event or in a later one:
// the error log names the call, the pass ends with the empty-stack error,
// and the root group and the cells it took stay for the layout of the pass.
TEST_F(LayoutEntryPointTest, AnEndWithoutItsBeginSaysWhichCallItWas)
{
    Ref<E::GUISkin> skin;
    Ref<E::GUIStyle> cellStyle;
    ASSERT_NO_FATAL_FAILURE(MakeSkinAndCellStyle(skin, cellStyle));
    struct Case
    {
        const char* call;
        const char* begin;
        std::function<void()> balanced; // a matching Begin and End
        std::function<void()> extraEnd;
        int32_t rootCells; // made before the bad End: the cell, and the group unless it is an area
    };
    const Case cases[] = {
        {"EndRow", "BeginRow", [] { U::BeginRow(nullptr); U::EndRow(); }, [] { U::EndRow(); }, 2},
        {"EndColumn", "BeginColumn", [] { U::BeginColumn(nullptr); U::EndColumn(); }, [] { U::EndColumn(); }, 2},
        {"EndFixedArea", "BeginFixedArea", [] { U::BeginFixedArea(E::Rect{0, 0, 50, 50}); U::EndFixedArea(); },
         [] { U::EndFixedArea(); }, 1},
        {"EndScrollArea", "BeginScrollArea",
         [] {
             U::BeginScrollArea(E::Vector2{0, 0}, nullptr);
             U::EndScrollArea();
         },
         [] { U::EndScrollArea(); }, 2},
        {"EndScrollAreaWheel", "BeginScrollArea",
         [] {
             U::BeginScrollArea(E::Vector2{0, 0}, nullptr);
             U::EndScrollAreaWheel(false);
         },
         [] { U::EndScrollAreaWheel(false); }, 2},
        {"EndLayoutGroup", "OpenGroup", [] { U::BeginRow(nullptr); U::EndLayoutGroup(); }, [] { U::EndLayoutGroup(); }, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        auto body = [&] {
            E::GUI::set_activeSkin(skin);
            U::ReserveSizedRect(40, 10, cellStyle, nullptr);
            c.balanced();
            c.extraEnd();
        };
        for (int64_t type : {kEventLayout, kEventRepaint})
        {
            SCOPED_TRACE(type);
            m_Log->Clear();
            System::Exception* raised = OnePass(type, Vector2f(0, 0), body);
            EXPECT_EQ(LayoutRaisedText(raised), "System.InvalidOperationException: Stack empty.");
            const std::vector<std::string> errors = LayoutScriptErrors(*m_Log);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(std::string("GUILayoutUtility.") + c.call + " has no matching " + c.begin),
                      std::string::npos)
                << errors[0];
            EXPECT_EQ(U::current->openGroups->get_Count(), 1) << "the root stays open";
            Ref<E::LayoutCellGroup> root = Root();
            ASSERT_NE(root.Get(), nullptr);
            EXPECT_EQ(U::current->topGroup.Get(), root.Get());
            EXPECT_EQ(root->cells->get_Count(), c.rootCells) << "what the pass made before the bad End";
        }
        // Without the extra End the same calls run clean again.
        m_Log->Clear();
        auto clean = [&] {
            E::GUI::set_activeSkin(skin);
            U::ReserveSizedRect(40, 10, cellStyle, nullptr);
            c.balanced();
        };
        ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0), clean), nullptr);
        System::Exception* again = OnePass(kEventRepaint, Vector2f(0, 0), clean);
        EXPECT_EQ(again, nullptr) << LayoutRaisedText(again);
        EXPECT_TRUE(LayoutScriptErrors(*m_Log).empty());
    }
}
} // namespace
} // namespace LayoutEntryPointScriptTests
