// What an input field shows, on a field made through the script API under
// an overlay canvas and edited in place with key events popped by its
// selected tick: the label window that keeps the caret in view on one line
// and on several, asterisks for a password with the composition string,
// the caret quad and its blinking on the time manager's unscaled time, the
// selection quads, the caret object and the platforms whose own input box
// shows the text. The label is a real text laid out by the engine's text
// generator in the bitmap test font (10 pixels a character, lines 16 high);
// the overlay is read back from the caret object's native canvas renderer.
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TestSupport/FakeFontTextureDevice.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/GUIClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Layout/LayoutElement.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace InputFieldDisplayTests
{
using namespace UITestScene;
using ScriptUI::InputField;

ScriptUI::InputFieldPlatform g_Platform{1, false};
ScriptUI::InputFieldPlatform TestPlatform() { return g_Platform; }

constexpr int32_t kCommand = 8, kShift = 1;
// Generated positions carry the generator's rounding of the extents.
constexpr float kNear = 1e-3F;
constexpr int32_t kDelete = 127, kHome = 278, kEnd = 279, kLeft = 276;

namespace
{
class InputFieldDisplayTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_Platform = {1, false};
        ScriptUI::SetInputFieldPlatformFunction(&TestPlatform);
        ASSERT_NE(GetGUIEventQueue(), nullptr);
        GetGUIEventQueue()->Clear();
        m_Field = MakeControl<InputField>("Field", E::Vector2{0.0F, 0.0F}, E::Vector2{120.0F, 60.0F});
        Ref<E::GameObject> labelHolder = MakeRect("Label", m_Field->get_ownerGameObject());
        m_Label = labelHolder->AddComponent<ScriptUI::Text>();
        m_Label->set_font(MakeBitmapTestFont());
        m_Label->set_fontSize(16);
        SizeLabel(E::Vector2{100.0F, 20.0F});
        m_Field->set_textComponent(m_Label);
        // Enabled again with its label, as a field loaded with one is.
        m_Field->set_enabled(false);
        m_Field->set_enabled(true);
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Router"));
        m_Router = holder->AddComponent<ScriptUI::UIEventRouter>();
        ScriptUI::UIEventRouter::set_activeRouter(m_Router);
    }
    void TearDown() override
    {
        GetGUIEventQueue()->Clear();
        ScriptUI::SetInputFieldPlatformFunction(nullptr);
        m_Router = nullptr;
        m_Label = nullptr;
        m_Field = nullptr;
        ControlFixture::TearDown();
    }
    void SizeLabel(E::Vector2 size) { RectOf(m_Label->get_ownerGameObject())->set_sizeDelta(size); }
    // Selected through the router; editing starts in the next late update.
    void Focus()
    {
        m_Router->SetSelection(m_Field->get_ownerGameObject());
        Frame();
        ASSERT_TRUE(m_Field->get_isFocused());
    }
    // Key downs queued for the GUI and popped by one selected tick, then a frame.
    void Keys(std::initializer_list<std::pair<int32_t, int32_t>> keys)
    {
        for (const auto& [key, modifiers] : keys)
            Queue(key, modifiers, 0);
        m_Field->OnSelectedTick(Durnex::New<ScriptUI::UIEventData>(m_Router));
        Frame();
    }
    void Key(int32_t key, int32_t modifiers = 0) { Keys({{key, modifiers}}); }
    void Type(const std::string& characters)
    {
        for (char c : characters)
            Queue(0, 0, static_cast<char16_t>(c));
        m_Field->OnSelectedTick(Durnex::New<ScriptUI::UIEventData>(m_Router));
        Frame();
    }
    static void Queue(int32_t key, int32_t modifiers, char16_t character)
    {
        Ref<E::Event> event = Durnex::New<E::Event>();
        event->set_type(E::EventType::KeyDown);
        event->set_keyCode(static_cast<E::KeyCode>(key));
        event->set_modifiers(static_cast<E::EventModifiers>(modifiers));
        event->set_character(character);
        GetGUIEventQueue()->QueueEvent(*static_cast<NativeEvent*>(event->m_Ptr));
    }
    std::string Shown() { return Durnex::StringToUtf8(m_Label->get_text()); }
    // The overlay the caret object's renderer holds (none before it exists).
    std::vector<UIVertex> Overlay()
    {
        if (IsNone(m_Field->caretRenderer))
            return {};
        auto& renderer = *static_cast<::CanvasRenderer*>(
            static_cast<::Object*>(GetScriptObjectNativePtr(m_Field->caretRenderer.Get())));
        const UIVertex* vertices = renderer.GetVertices();
        return vertices != nullptr ? std::vector<UIVertex>(vertices, vertices + renderer.GetVertexCount())
                                   : std::vector<UIVertex>();
    }
    static bool IsNone(const Ref<E::CanvasRenderer>& renderer) { return ScriptUI::IsNone(renderer); }
    E::Rect LabelRect() { return m_Label->GetRectTransform()->get_rect(); }
    float SinceLastEdit() { return E::Time::get_unscaledTime() - m_Field->blinkStart; }

    Ref<InputField> m_Field;
    Ref<ScriptUI::Text> m_Label;
    Ref<ScriptUI::UIEventRouter> m_Router;
};
} // namespace

TEST_F(InputFieldDisplayTest, ALongSingleLineShowsItsTailAndScrollsLeftWithTheCaret)
{
    Focus();
    // Ten characters fill the 100-unit label; each one typed shows the last ten.
    const std::string typed = "abcdefghijklmnopqrst";
    for (size_t n = 1; n <= typed.size(); ++n)
    {
        Type(typed.substr(n - 1, 1));
        const size_t from = n > 10 ? n - 10 : 0;
        EXPECT_EQ(Shown(), typed.substr(from, n - from)) << n;
        EXPECT_EQ(m_Field->drawStart, static_cast<int32_t>(from));
    }
    // The caret stands at the label's right edge, after the last character.
    std::vector<UIVertex> caret = Overlay();
    ASSERT_EQ(caret.size(), 4u);
    const E::Rect r = LabelRect();
    EXPECT_NEAR(caret[0].position.x, r.x + r.width, kNear);
    EXPECT_NEAR(caret[1].position.x - caret[0].position.x, 1.0F, kNear);
    EXPECT_NEAR(caret[2].position.y - caret[1].position.y, 16.0F, kNear) << "as high as the font size";
    EXPECT_NEAR(caret[2].position.y, r.y + r.height, kNear) << "its top is the line's top";

    // Moving left keeps the window until the caret passes its start...
    for (int i = 0; i < 10; ++i)
        Key(kLeft);
    EXPECT_EQ(m_Field->get_caretPosition(), 10);
    EXPECT_EQ(Shown(), "klmnopqrst");
    caret = Overlay();
    ASSERT_EQ(caret.size(), 4u);
    EXPECT_NEAR(caret[0].position.x, r.x, kNear) << "at the left edge";
    // ... then the window follows it a character at a time.
    const char* const windows[] = {"jklmnopqrs", "ijklmnopqr", "hijklmnopq"};
    for (const char* window : windows)
    {
        Key(kLeft);
        EXPECT_EQ(Shown(), window);
        EXPECT_EQ(m_Field->drawStart, m_Field->get_caretPosition());
        caret = Overlay();
        ASSERT_EQ(caret.size(), 4u);
        EXPECT_NEAR(caret[0].position.x, r.x, kNear);
    }
    // Home shows the head, End the tail again.
    Key(kHome);
    EXPECT_EQ(Shown(), "abcdefghij");
    Key(kEnd);
    EXPECT_EQ(Shown(), "klmnopqrst");
    // Without focus there is no caret, and a content set from script shows from its start.
    m_Field->EndEditing();
    Frame();
    EXPECT_TRUE(Overlay().empty());
    m_Field->SetText(S("0123456789abc"));
    EXPECT_EQ(m_Field->drawStart, 0);
    EXPECT_EQ(Shown(), "0123456789");

    // Pasted into the middle of a short content, the text after the caret still shows.
    m_Field->SetText(S("abcd"));
    m_Router->SetSelection(nullptr);
    Focus();
    Keys({{kHome, 0}, {275, 0}, {275, 0}});
    E::GUIUtility::set_systemCopyBuffer(S("xyz"));
    Key(118 /* V */, kCommand);
    EXPECT_EQ(m_Field->get_caretPosition(), 5);
    EXPECT_EQ(Shown(), "abxyzcd");
}

TEST_F(InputFieldDisplayTest, AMultiLineWindowGrowsDownwardFirstAndUpwardOnlyWithNoLinesBelow)
{
    // Three lines of 16 fit the label.
    SizeLabel(E::Vector2{100.0F, 48.0F});
    m_Field->set_lineType(static_cast<int32_t>(ScriptUI::InputLineKind::MultiLineNewline));
    m_Field->SetText(S("l0\nl1\nl2\nl3\nl4"));
    Focus();
    Key(kEnd);
    EXPECT_EQ(Shown(), "l2\nl3\nl4") << "the caret at the end shows the last lines";
    EXPECT_EQ(m_Field->drawStart, 6);

    // Back to the end of the second line: the window starts there and takes the lines below.
    for (int i = 0; i < 9; ++i)
        Key(kLeft);
    EXPECT_EQ(m_Field->get_caretPosition(), 5);
    EXPECT_EQ(Shown(), "l1\nl2\nl3\n");
    EXPECT_EQ(m_Field->drawStart, 3);
    Key(kHome);
    EXPECT_EQ(Shown(), "l0\nl1\nl2\n");

    // On to the start of the fourth line: the window moves down with it.
    for (int i = 0; i < 9; ++i)
        Key(275);
    EXPECT_EQ(m_Field->get_caretPosition(), 9);
    EXPECT_EQ(Shown(), "l1\nl2\nl3\n");

    // Cutting the lines below the caret leaves none below: the window grows upward.
    Keys({{kEnd, kShift}, {kDelete, 0}});
    EXPECT_EQ(Durnex::StringToUtf8(m_Field->GetText()), "l0\nl1\nl2\n");
    EXPECT_EQ(m_Field->get_caretPosition(), 9);
    EXPECT_EQ(Shown(), "l1\nl2\n");
    EXPECT_EQ(m_Field->drawStart, 3);
}

TEST_F(InputFieldDisplayTest, AMultiLineLabelTallerThanAnIntHoldsShowsEveryLine)
{
    m_Field->set_lineType(static_cast<int32_t>(ScriptUI::InputLineKind::MultiLineNewline));
    m_Field->SetText(S("l0\nl1\nl2\nl3\nl4"));
    Focus();
    const float heights[] = {3e9F, 1e30F, 3.4e38F};
    for (float height : heights)
    {
        SizeLabel(E::Vector2{100.0F, height});
        Key(kHome);
        EXPECT_EQ(Shown(), "l0\nl1\nl2\nl3\nl4") << "height " << height;
        Key(kEnd);
        EXPECT_EQ(Shown(), "l0\nl1\nl2\nl3\nl4") << "height " << height;
        EXPECT_EQ(m_Field->drawStart, 0) << "height " << height;
    }
}

TEST_F(InputFieldDisplayTest, APasswordShowsOneAsteriskPerCharacterWithTheComposition)
{
    std::optional<MadeManager<InputManager>> input;
    input.emplace(kInputManagerSlot);
    for (ScriptUI::InputContentKind kind : {ScriptUI::InputContentKind::Password, ScriptUI::InputContentKind::Pin})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        input->Get()->SetCompositionString("");
        m_Field->SetContentKind(static_cast<int32_t>(kind));
        m_Field->SetText(S(""));
        Focus();
        Type("1234");
        EXPECT_EQ(Shown(), "****");
        EXPECT_EQ(Durnex::StringToUtf8(m_Field->GetText()), "1234");
        // Two characters being composed at the caret, after the second character.
        Keys({{kLeft, 0}, {kLeft, 0}});
        input->Get()->SetCompositionString("56");
        Key(0);
        EXPECT_EQ(Shown(), "******");
        EXPECT_EQ(m_Field->get_caretPosition(), 4) << "the caret stands after the composition";
        // The input method's candidate window goes to the caret.
        const std::vector<UIVertex> caret = Overlay();
        ASSERT_EQ(caret.size(), 4u);
        EXPECT_NEAR(input->Get()->GetCompositionCursorPos().x, caret[0].position.x, kNear);
        EXPECT_NEAR(input->Get()->GetCompositionCursorPos().y,
                    static_cast<float>(E::Screen::get_height()) - caret[3].position.y, kNear);
        input->Get()->SetCompositionString("");
        m_Field->set_asteriskChar(u'#');
        Key(0);
        EXPECT_EQ(Shown(), "####");
        m_Field->set_asteriskChar(u'*');
        m_Field->EndEditing();
        m_Router->SetSelection(nullptr);
    }
    // A plain field shows the composition as it stands.
    m_Field->SetContentKind(static_cast<int32_t>(ScriptUI::InputContentKind::Standard));
    m_Field->SetText(S("ab"));
    Focus();
    Key(kEnd);
    input->Get()->SetCompositionString("cd");
    Key(0);
    EXPECT_EQ(Shown(), "abcd");
    input->Get()->SetCompositionString("");
}

TEST_F(InputFieldDisplayTest, TheCaretBlinksOnUnscaledTimeAndStaysOnAtRateZero)
{
    m_Field->SetText(S("abc"));
    Focus();
    Key(kEnd);
    ASSERT_EQ(Overlay().size(), 4u);
    // Rate 1.7: on for the first 0.294 s of every 0.588 s after the last edit.
    const struct
    {
        float at;
        bool on;
    } samples[] = {{0.10F, true},  {0.28F, true},  {0.31F, false}, {0.57F, false},
                   {0.60F, true},  {0.87F, true},  {0.90F, false}, {1.17F, false}, {1.19F, true}};
    for (const auto& sample : samples)
    {
        SCOPED_TRACE(sample.at);
        Frame(sample.at - SinceLastEdit());
        ASSERT_NEAR(SinceLastEdit(), sample.at, 1e-3F);
        EXPECT_EQ(m_Field->caretVisible, sample.on);
        EXPECT_EQ(Overlay().size(), sample.on ? 4u : 0u);
    }
    // An edit shows the caret at once and starts the period again.
    Type("d");
    EXPECT_TRUE(m_Field->caretVisible);
    EXPECT_EQ(Overlay().size(), 4u);
    Frame(0.30);
    EXPECT_FALSE(m_Field->caretVisible);

    // At rate 0 the caret stays on.
    m_Field->set_caretBlinkRate(0.0F);
    EXPECT_TRUE(m_Field->caretVisible);
    for (int i = 0; i < 40; ++i)
    {
        Frame(0.05);
        ASSERT_TRUE(m_Field->caretVisible) << i;
        ASSERT_EQ(Overlay().size(), 4u) << i;
    }
    EXPECT_EQ(m_Field->blinkRoutine.Get(), nullptr) << "the routine ended";
}

TEST_F(InputFieldDisplayTest, ASelectionGetsOneQuadPerLineInTheSelectionColour)
{
    SizeLabel(E::Vector2{100.0F, 48.0F});
    m_Field->set_lineType(static_cast<int32_t>(ScriptUI::InputLineKind::MultiLineNewline));
    m_Field->SetText(S("one\ntwo\nsix"));
    Focus();
    Key(97 /* A */, kCommand);
    std::vector<UIVertex> quads = Overlay();
    ASSERT_EQ(quads.size(), 12u) << "three lines, three quads";
    const E::Rect r = LabelRect();
    const PackedColorRGBA colour(168, 206, 255, 192);
    for (size_t q = 0; q < 3; ++q)
    {
        SCOPED_TRACE(q);
        const float top = r.y + r.height - 16.0F * static_cast<float>(q);
        EXPECT_NEAR(quads[q * 4 + 0].position.x, r.x, kNear);
        EXPECT_NEAR(quads[q * 4 + 0].position.y, top - 16.0F, kNear);
        EXPECT_NEAR(quads[q * 4 + 1].position.x, r.x + 30.0F, kNear) << "three characters wide";
        EXPECT_NEAR(quads[q * 4 + 2].position.y, top, kNear);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(quads[q * 4 + k].color == colour);
    }

    // A line running past the label's right edge is highlighted up to the edge.
    m_Label->set_horizontalOverflowMode(1);
    m_Field->SetText(S("abcdefghijklmno"));
    Key(97 /* A */, kCommand);
    quads = Overlay();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_NEAR(quads[0].position.x, r.x, kNear);
    EXPECT_NEAR(quads[1].position.x, r.x + r.width, kNear) << "not the 150 units of the line";
    m_Label->set_horizontalOverflowMode(0);

    // On one line, from the second character to the fourth.
    m_Field->set_lineType(static_cast<int32_t>(ScriptUI::InputLineKind::SingleLine));
    m_Field->SetText(S("abcdef"));
    Keys({{kHome, 0}, {275, 0}, {275, kShift}, {275, kShift}, {275, kShift}});
    quads = Overlay();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_NEAR(quads[0].position.x, r.x + 10.0F, kNear);
    EXPECT_NEAR(quads[1].position.x, r.x + 40.0F, kNear);
    // Collapsing the selection brings the caret back.
    Key(kLeft);
    quads = Overlay();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_NEAR(quads[1].position.x - quads[0].position.x, 1.0F, kNear);
    EXPECT_NEAR(quads[0].position.x, r.x + 10.0F, kNear);
}

TEST_F(InputFieldDisplayTest, TheCaretObjectIsAHiddenUnsavedFirstSiblingOfTheLabelThatLayoutSkips)
{
    m_Field->get_ownerGameObject()->set_layer(5);
    Ref<E::GameObject> before = MakeRect("Before", m_Field->get_ownerGameObject());
    before->get_transform()->SetAsFirstSibling();
    Focus();
    ASSERT_FALSE(IsNone(m_Field->caretRenderer));
    Ref<E::GameObject> caret = m_Field->caretRenderer->get_ownerGameObject();
    EXPECT_EQ(Durnex::StringToUtf8(caret->get_name()), std::string("Field") + InputField::kCaretNameSuffix);
    EXPECT_EQ(caret->get_hideFlags(), E::HideFlags::DontSave);
    EXPECT_TRUE(ScriptUI::SameObject(caret->get_transform()->get_parentTransform(), m_Label->get_transform()->get_parentTransform()));
    EXPECT_TRUE(ScriptUI::SameObject(m_Field->get_transform()->GetChild(0), caret->get_transform()));
    EXPECT_EQ(caret->get_layer(), 5);
    Ref<ScriptUI::LayoutElement> element = caret->GetComponent<ScriptUI::LayoutElement>();
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->get_ignoreLayout());
    Ref<E::RectTransform> caretRect = Durnex::As<E::RectTransform>(caret->get_transform());
    EXPECT_TRUE(ScriptUI::SameObject(caretRect, m_Field->caretRect));
    EXPECT_EQ(caretRect->get_sizeDelta(), (E::Vector2{100.0F, 20.0F}));

    // The caret follows the label's placement in the late update.
    RectOf(m_Label->get_ownerGameObject())->set_anchoredPosition(E::Vector2{7.0F, -3.0F});
    SizeLabel(E::Vector2{90.0F, 20.0F});
    Frame();
    EXPECT_EQ(caretRect->get_anchoredPosition(), (E::Vector2{7.0F, -3.0F}));
    EXPECT_EQ(caretRect->get_sizeDelta(), (E::Vector2{90.0F, 20.0F}));

    // Ending editing and focusing again makes no second caret object.
    const int32_t children = m_Field->get_transform()->get_childCount();
    m_Field->EndEditing();
    m_Router->SetSelection(nullptr);
    Focus();
    EXPECT_EQ(m_Field->get_transform()->get_childCount(), children);

    // Disabling the field empties the caret, and the label no longer calls it.
    m_Field->set_enabled(false);
    EXPECT_TRUE(Overlay().empty());
    m_Label->set_text(S("other"));
    EXPECT_FALSE(ScriptUI::CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->Contains(
        Ref<System::Object>(m_Field.Get())));
}

TEST_F(InputFieldDisplayTest, WithThePlatformsOwnInputBoxNoCaretObjectIsMade)
{
    struct Case
    {
        int32_t platform;
        bool hideMobileInput;
        bool caret;
    };
    const Case cases[] = {{8, false, false}, {11, false, false}, {22, false, false},
                          {8, true, true},   {1, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        g_Platform = {c.platform, false};
        m_Field->set_shouldHideMobileInput(c.hideMobileInput);
        m_Field->SetText(S("text"));
        Focus();
        Frames(3);
        EXPECT_EQ(!IsNone(m_Field->caretRenderer), c.caret);
        EXPECT_EQ(m_Field->get_transform()->get_childCount(), c.caret ? 2 : 1);
        m_Field->EndEditing();
        m_Router->SetSelection(nullptr);
    }
}

TEST_F(InputFieldDisplayTest, OnALabelDrawnAtTwoPixelsAUnitTheCaretStandsOnTheLine)
{
    // The bitmap font's 16 pixels in a text of size 8: two generator pixels a unit.
    m_Label->set_fontSize(8);
    ASSERT_FLOAT_EQ(m_Label->PixelsPerUnit(), 2.0F);
    m_Field->SetText(S("abc"));
    Focus();
    Key(kEnd);
    const std::vector<UIVertex> caret = Overlay();
    ASSERT_EQ(caret.size(), 4u);
    const E::Rect r = LabelRect();
    EXPECT_NEAR(caret[0].position.x, r.x + 15.0F, kNear) << "three characters of 5 units";
    EXPECT_NEAR(caret[2].position.y, r.y + r.height, kNear) << "the line's top in units";
    EXPECT_NEAR(caret[2].position.y - caret[0].position.y, 8.0F, kNear);
}

TEST_F(InputFieldDisplayTest, TheLayoutQueriesMapPointsLinesAndIndices)
{
    SizeLabel(E::Vector2{100.0F, 48.0F});
    m_Field->set_lineType(static_cast<int32_t>(ScriptUI::InputLineKind::MultiLineNewline));
    // Lines start at 0, 6 and 9.
    m_Field->SetText(S("abcde\nfg\nhijkl"));
    Focus();
    Key(kHome);
    const E::Rect r = LabelRect();
    const float top = r.y + r.height;
    const struct
    {
        float x, y;
        int32_t index;
    } points[] = {
        {r.x - 5.0F, top + 1.0F, 0},   // above the text
        {r.x + 4.0F, top - 2.0F, 0},   // nearer the first character's left edge
        {r.x + 6.0F, top - 2.0F, 1},   // nearer its right edge
        {r.x + 26.0F, top - 20.0F, 8}, // past the end of the short second line: before its break
        {r.x + 11.0F, top - 40.0F, 10},
        {r.x + 11.0F, top - 60.0F, 14}, // below the last line
    };
    for (const auto& point : points)
    {
        SCOPED_TRACE(point.index);
        EXPECT_EQ(m_Field->CharacterIndexAt(E::Vector2{point.x, point.y}), point.index);
    }
    Ref<E::TextGenerator> g = m_Label->GetGenerator();
    EXPECT_EQ(m_Field->LineOfCharacter(5, g), 0);
    EXPECT_EQ(m_Field->LineOfCharacter(6, g), 1);
    EXPECT_EQ(m_Field->LineOfCharacter(13, g), 2);
    EXPECT_EQ(InputField::LineStartIndex(g, 7), 9) << "a line past the last is the last";
    EXPECT_EQ(InputField::LineEndIndex(g, -1), 6);
    EXPECT_EQ(InputField::LineEndIndex(g, 2), 14);
    // A line up or down keeps the column where the line is long enough.
    // Past the end of a shorter line: before its break, not on the line after it.
    EXPECT_EQ(m_Field->LineDownIndex(4, true), 8);
    EXPECT_EQ(m_Field->LineUpIndex(13, true), 8);
    EXPECT_EQ(m_Field->LineDownIndex(7, true), 10);
    EXPECT_EQ(m_Field->LineUpIndex(10, true), 7);
    EXPECT_EQ(m_Field->LineUpIndex(2, true), 0);
    EXPECT_EQ(m_Field->LineUpIndex(2, false), 2);
    EXPECT_EQ(m_Field->LineDownIndex(11, true), 14);
    EXPECT_EQ(m_Field->LineDownIndex(11, false), 11);

    // A world-space canvas without a camera has no screen mapping; an
    // overlay canvas maps screen points through the label's transform.
    const E::Vector3 world = m_Label->get_transform()->get_position();
    const E::Vector2 screen{world.x + 12.0F, world.y - 4.0F};
    auto& canvas = *static_cast<::Canvas*>(
        static_cast<::Object*>(GetScriptObjectNativePtr(m_Canvas->GetComponent<E::Canvas>().Get())));
    canvas.SetRenderMode(::Canvas::kRenderModeWorldSpace);
    EXPECT_EQ(m_Field->ScreenToFieldLocal(screen), (E::Vector2{0.0F, 0.0F}));
    canvas.SetRenderMode(::Canvas::kRenderModeScreenSpaceOverlay);
    const E::Vector2 local = m_Field->ScreenToFieldLocal(screen);
    EXPECT_NEAR(local.x, 12.0F, kNear);
    EXPECT_NEAR(local.y, -4.0F, kNear);

    // With a camera the screen point's ray meets the label's plane: the
    // middle of the screen is straight ahead of the camera.
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 400, 400));
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    eye->get_transform()->set_position(E::Vector3{world.x + 12.0F, world.y - 4.0F, world.z - 10.0F});
    Ref<E::Component> camera = eye->AddComponent(Durnex::TypeOf<E::Camera>());
    ASSERT_TRUE(camera);
    canvas.SetRenderMode(::Canvas::kRenderModeWorldSpace);
    canvas.SetCamera(static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(camera.Get()))));
    const E::Vector2 ahead = m_Field->ScreenToFieldLocal(E::Vector2{200.0F, 200.0F});
    EXPECT_NEAR(ahead.x, 12.0F, 1e-2F);
    EXPECT_NEAR(ahead.y, -4.0F, 1e-2F);
    canvas.SetCamera(nullptr);
}

namespace
{
// The label in DejaVu Sans as a dynamic font, 40 high at most, shrunk by best
// fit into its 20-unit rect.
class InputFieldBestFitTest : public InputFieldDisplayTest
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotTextures = 1;
        m_PreviousDevice = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        InputFieldDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        m_Font = static_cast<::Font*>(CreateObjectOfClass(::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Font->SetConvertCase(::Font::kDynamicFont);
        m_Font->SetFontSize(16);
        m_Font->SetLineSpacing(std::round(16.0F * 1.164F));
        m_Font->SetAscent(std::round(16.0F * 0.928F));
        m_Font->GetFontData().assign(bytes.begin(), bytes.end());
        m_Font->GetFontNames().push_back("DejaVu Sans");
        m_Font->SetTexture(PPtr<Texture>(m_Texture));
        m_Font->AwakeAfterLoad(kAwakeFromCode);
        m_Label->set_font(Ref<E::Font>(static_cast<E::Font*>(GetOrCreateScriptObject(m_Font))));
        m_Label->set_fontSize(40);
        m_Label->set_autoSizeMin(6);
        m_Label->set_autoSizeMax(40);
        m_Label->set_autoSize(true);
    }
    void TearDown() override
    {
        // The font and its texture go while the engine that made them is there.
        if (m_Label)
            m_Label->set_font(nullptr);
        if (m_Font != nullptr)
            DestroyObjectImmediate(m_Font);
        if (m_Texture != nullptr)
            DestroyObjectImmediate(m_Texture);
        InputFieldDisplayTest::TearDown();
        SetActiveGfxDevice(m_PreviousDevice);
        GetGraphicsCaps() = m_SavedCaps;
    }

    FakeFontTextureDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    GraphicsCapabilities m_SavedCaps;
    ::Font* m_Font = nullptr;
    Texture2D* m_Texture = nullptr;
};
} // namespace

TEST_F(InputFieldBestFitTest, WithBestFitTheCaretAndTheHighlightTakeTheFittedSize)
{
    m_Field->SetText(S("Hello"));
    Focus();
    Key(kEnd);
    const int32_t fitted = m_Label->GetGenerator()->get_fontSizeUsedForBestFit();
    ASSERT_GT(fitted, 6);
    ASSERT_LT(fitted, 40) << "best fit shrank the text";
    std::vector<UIVertex> caret = Overlay();
    ASSERT_EQ(caret.size(), 4u);
    EXPECT_NEAR(caret[2].position.y - caret[1].position.y, static_cast<float>(fitted), kNear)
        << "as high as the fitted size, not the 40 asked for";
    Keys({{kHome, 0}, {275, kShift}, {275, kShift}});
    const std::vector<UIVertex> highlight = Overlay();
    ASSERT_EQ(highlight.size(), 4u);
    EXPECT_NEAR(highlight[2].position.y - highlight[1].position.y,
                static_cast<float>(m_Field->GetInputGenerator()->get_fontSizeUsedForBestFit()), kNear);
    EXPECT_LT(highlight[2].position.y - highlight[1].position.y, 40.0F);
}
} // namespace InputFieldDisplayTests
