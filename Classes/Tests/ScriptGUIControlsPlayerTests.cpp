// A script's text field and scrollbar from end to end: a scene written by
// our scene writer and loaded through the persistent manager holds a script
// whose OnGUI shows both in the built-in default skin; fingers on the touch
// table drive the player loop, which draws on the real OpenGL ES 2.0 device.
// A tap on the field opens the shell's keyboard, what the user types on the
// platform keyboard and the return key come back to the field, and a finger
// held on the scrollbar's right button steps it on the GUI's repeat timing,
// which reads the time the test moves.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Classes/Tests/ScriptScenePlayerFixture.h"
#include "Classes/UI/KeyboardDelegate.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptDateTime.h"
#include "Platform/UIKit/OnScreenKeyboard.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/GUIClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace ScriptGUIControlsPlayerTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr const char* kFieldImage = "FieldScripts.dll";
constexpr int kFieldScreen = 128;
constexpr E::Rect kNameField{8.0F, 8.0F, 112.0F, 28.0F};
// The default skin's buttons are 15 wide: the left one over 8..23, the
// right one over 105..120, the track between.
constexpr E::Rect kVolumeBar{8.0F, 80.0F, 112.0F, 15.0F};
constexpr float kVolumeSize = 10.0F;

// What the panel's OnGUI saw.
struct FieldPanelNotes
{
    int32_t changes = 0;
    std::string text;
    float volume = 0.0F;
    int32_t repaints = 0;
};
FieldPanelNotes& PanelNotes()
{
    static FieldPanelNotes s_Notes;
    return s_Notes;
}

class FieldPanel : public E::DurnexBehaviour
{
public:
    Ref<E::GUIContent> name;
    float volume;

    void OnGUI()
    {
        if (name.Get() == nullptr)
            name = Durnex::New<E::GUIContent>(Durnex::NewString(""));
        Ref<E::GUISkin> skin = E::GUI::get_activeSkin();
        const int32_t id = E::GUIUtility::GetControlIDOfKind(1);
        E::GUI::RunTextField(kNameField, id, name, false, -1, skin->get_textField(), nullptr, 0);
        if (E::GUI::get_changed())
            ++PanelNotes().changes;
        volume = E::GUI::ScrollbarAcross(kVolumeBar, volume, kVolumeSize, 0.0F, 100.0F, skin->get_horizontalScrollbar());
        PanelNotes().text = Durnex::StringToUtf8(name->m_Text.Get());
        PanelNotes().volume = volume;
        if (E::Event::get_current()->get_type() == E::EventType::Repaint)
            ++PanelNotes().repaints;
    }
};

void RegisterFieldScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<FieldPanel>(image, "", "FieldPanel")
        .Parent<E::DurnexBehaviour>()
        .Field("name", &FieldPanel::name, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Field("volume", &FieldPanel::volume, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Method<&FieldPanel::OnGUI>("OnGUI")
        .Build();
}

// The GUI's repeat timing reads the frame clock the test moves.
FakeTimeManager* s_FieldClock = nullptr;
System::DateTime FieldClockNow()
{
    System::DateTime start;
    start.ctor(2026, 12, 30, 3, 0, 0);
    return start.AddMilliseconds(s_FieldClock != nullptr ? s_FieldClock->GetFrameTime() * 1000.0 : 0.0);
}

namespace
{
class ScriptGUIControlsPlayerTest : public ScriptScenePlayerFixture
{
protected:
    ScriptGUIControlsPlayerTest() : ScriptScenePlayerFixture(kFieldImage, &RegisterFieldScripts, kFieldScreen, "gui-field-scene") {}

    void SetUp() override
    {
        PanelNotes() = FieldPanelNotes();
        ASSERT_NO_FATAL_FAILURE(StartScriptsAndInput());
        s_FieldClock = &*m_Clock;
        System::DateTime::SetNowSource(&FieldClockNow);
        RunLoop::Main().Reset();
        OnScreenKeyboard::Shared().Reset();
        KeyboardDelegate::Initialize();
        ASSERT_NO_FATAL_FAILURE(StartFilesAndDevice());
        ASSERT_NO_FATAL_FAILURE(Frame(0));
        GetGUIEventQueue()->Clear();
    }
    void TearDown() override
    {
        StopSceneAndFiles();
        KeyboardDelegate::Destroy();
        OnScreenKeyboard::Shared().Reset();
        RunLoop::Main().Reset();
        System::DateTime::SetNowSource(nullptr);
        s_FieldClock = nullptr;
        StopScriptsAndInput();
    }

    // The panel's scene, written and loaded back as a level loads.
    void WriteAndLoadPanel()
    {
        SceneFileBuilder scene;
        GameObject& panel = scene.MakeGameObject("Panel", Vector3f(0, 0, 0), false);
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, panel, kFieldImage, "FieldPanel"), nullptr);
        panel.SetActiveFlagInternal(true);
        ASSERT_NO_FATAL_FAILURE(WriteAndLoadScene(scene, "field.scene"));
        ASSERT_EQ(GetGUIEventDispatcher()->GetBehaviourCount(), 1u);
    }

    // One player frame at `milliseconds` on the clock.
    void Frame(int milliseconds)
    {
        m_Touches.EndFrame();
        m_Clock->SetTime(milliseconds / 1000.0);
        ASSERT_TRUE(PlayerLoop());
    }
    // A finger at GUI (x, y): the touch table counts y up from the bottom.
    int Press(float x, float y) { return m_Touches.Down(x, static_cast<float>(kFieldScreen) - y); }
};

TEST_F(ScriptGUIControlsPlayerTest, TypingReachesTheFieldAndAHeldStepButtonRepeatsOnTheDevice)
{
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel());
    int now = 1000;
    ASSERT_NO_FATAL_FAILURE(Frame(now));
    EXPECT_GT(PanelNotes().repaints, 0) << "the render step repaints the panel";

    // A tap on the field opens the shell's keyboard.
    int finger = Press(40, 20);
    ASSERT_NO_FATAL_FAILURE(Frame(now += 17));
    m_Touches.Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame(now += 17));
    EXPECT_TRUE(KeyboardDelegate::Instance().IsActive()) << "the field's press reached the shell";
    RunLoop::Main().RunOnce();
    ASSERT_TRUE(OnScreenKeyboard::Shared().IsEditing());
    EXPECT_FALSE(OnScreenKeyboard::Shared().Traits().secure);

    // What the user types comes in at the next repaint; the return key
    // finishes it, which the field tells once.
    OnScreenKeyboard::Shared().Type("Hi");
    ASSERT_NO_FATAL_FAILURE(Frame(now += 17));
    EXPECT_EQ(PanelNotes().text, "Hi");
    EXPECT_EQ(PanelNotes().changes, 0);
    OnScreenKeyboard::Shared().Return();
    ASSERT_NO_FATAL_FAILURE(Frame(now += 17));
    ASSERT_NO_FATAL_FAILURE(Frame(now += 17));
    EXPECT_EQ(PanelNotes().text, "Hi");
    EXPECT_EQ(PanelNotes().changes, 1) << "done is a change, once";
    EXPECT_FALSE(OnScreenKeyboard::Shared().IsEditing());

    // A finger held on the right button: a step at once, the next after
    // 250 ms, then every 30 ms.
    finger = Press(112, 87);
    const int pressed = now += 17;
    ASSERT_NO_FATAL_FAILURE(Frame(pressed));
    EXPECT_FLOAT_EQ(PanelNotes().volume, 10.0F);
    struct Step
    {
        int after;
        float volume;
    };
    const Step held[] = {{100, 10}, {249, 10}, {250, 20}, {279, 20}, {280, 30}, {310, 40}};
    for (const Step& step : held)
    {
        SCOPED_TRACE(step.after);
        ASSERT_NO_FATAL_FAILURE(Frame(pressed + step.after));
        EXPECT_FLOAT_EQ(PanelNotes().volume, step.volume);
    }
    m_Touches.Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame(pressed + 320));
    ASSERT_NO_FATAL_FAILURE(Frame(pressed + 400));
    EXPECT_FLOAT_EQ(PanelNotes().volume, 40.0F) << "no step once let go";
    EXPECT_EQ(E::GUI::repeatScrollerId, 0);

    const std::vector<uint8_t> pixels = m_Renderer.RenderedFrame();
    // The field's text: light glyph pixels over the field's dark fill,
    // left of where "Hi" ends.
    int glyphPixels = 0;
    for (int y = 12; y < 32; ++y)
        for (int x = 11; x < 40; ++x)
            glyphPixels += ColourAt(pixels, x, y)[0] > 150 ? 1 : 0;
    EXPECT_GT(glyphPixels, 10) << "the typed text is drawn in the field";
    EXPECT_NEAR(ColourAt(pixels, 100, 22)[0], 31, 6) << "the field's fill past the text";
    // The thumb at 40: a range of 100 over the 70 pixels the 12-pixel thumb
    // leaves in the 82-pixel track puts it 28 pixels in, over 51..70; its
    // light fill (153) against the track's dark one (46).
    EXPECT_NEAR(ColourAt(pixels, 60, 87)[0], 153, 6) << "the thumb at the new value";
    EXPECT_NEAR(ColourAt(pixels, 40, 87)[0], 46, 6) << "the track before it";
    EXPECT_NEAR(ColourAt(pixels, 80, 87)[0], 46, 6) << "the track after it";
    for (const std::string& message : m_Log->Messages())
        EXPECT_EQ(message.find("Exception"), std::string::npos) << message;
    for (const std::string& message : m_Log->Messages())
        EXPECT_EQ(message.find("Unable to find style"), std::string::npos) << message;
}
} // namespace
} // namespace ScriptGUIControlsPlayerTests
