// The input field end to end: a scene written by our scene writer and read
// through the persistent manager holds an overlay canvas with its graphic
// raycaster, an event router with the touch input module, and a field over
// a dark image with a green placeholder and an empty white label in DejaVu
// Sans (a dynamic font with its material). PlayerLoop runs the frames on the
// OpenGL ES 2.0 and 3.0 devices with the shell's on-screen keyboard stood in
// for: a finger taps the field, the keyboard opens, the text typed on it
// comes back into the field and the keyboard's done submits it. onSubmit
// fires once with the text, the label's vertices change, and the read-back
// shows white glyphs in the field where the green placeholder was.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/TestSupport/UISceneFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace InputFieldSceneTests
{
using namespace UITestScene;
constexpr int kFrame = 128;
// The field's rect in the frame: x 8..120, y 44..84.
constexpr int kFieldLeft = 8, kFieldRight = 120, kFieldBottom = 44, kFieldTop = 84;

std::vector<std::string>& SceneSubmits()
{
    static std::vector<std::string> s_Submits;
    return s_Submits;
}
void NoteSceneSubmit(Ref<System::String> text) { SceneSubmits().push_back(Durnex::StringToUtf8(text)); }

namespace
{
class InputFieldSceneTest : public SceneFileFixture
{
protected:
    InputFieldSceneTest() : SceneFileFixture("input-field-scene", "input-field-programs", kFrame) {}

    void SetUp() override
    {
        SceneFileFixture::SetUp();
        if (HasFatalFailure())
            return;
        SceneSubmits().clear();
        m_Touches.Start(kFrame, kFrame);
        RegisterTouchScriptCalls();
    }
    void TearDown() override
    {
        ScriptUI::InputField::sharedKeyboard = nullptr;
        m_Touches.Stop();
        SceneFileFixture::TearDown();
    }

    ScriptUI::Text* AddText(SceneFileBuilder& scene, GameObject& holder, ::Font& font, E::Color colour, const char* text)
    {
        scene.AddComponent<CanvasRenderer>(holder);
        auto* label = AddScript<ScriptUI::Text>(scene, holder, "Text");
        if (label == nullptr)
            return nullptr;
        label->fontSettings.font = ScriptOf<E::Font>(&font);
        label->fontSettings.fontSize = 24;
        label->fontSettings.alignment = 3; // middle left
        label->color = colour;
        label->text = S(text);
        return label;
    }

    void WriteScene()
    {
        SceneFileBuilder scene;
        // DejaVu Sans as a dynamic font, with the canvas font shader's material over its texture.
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        auto* fontTexture = SceneFileBuilder::Make<Texture2D>();
        scene.Keep(*fontTexture);
        ASSERT_TRUE(fontTexture->InitTexture(4, 4, Alpha8, 0, 1));
        scene.Add(*fontTexture);
        auto* fontShader = SceneFileBuilder::Make<Shader>();
        scene.Keep(*fontShader);
        ASSERT_TRUE(fontShader->SetScriptText(kCanvasDefaultFontShaderText));
        scene.Add(*fontShader);
        Material* fontMaterial = Material::CreateWithShader(fontShader, 0);
        ASSERT_NE(fontMaterial, nullptr);
        scene.Keep(*fontMaterial);
        fontMaterial->SetTexture(FastPropertyName("_MainTex"), fontTexture);
        scene.Add(*fontMaterial);
        auto* font = SceneFileBuilder::Make<::Font>();
        scene.Keep(*font);
        font->SetName("DejaVu Sans");
        font->SetConvertCase(::Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetAscent(16.0F * 1901.0F / 2048.0F);
        font->SetLineSpacing(16.0F * 2384.0F / 2048.0F);
        font->GetFontNames().push_back("DejaVu Sans");
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->SetTexture(PPtr<Texture>(fontTexture));
        font->SetMaterial(PPtr<Material>(fontMaterial));
        scene.Add(*font);

        GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        ASSERT_NE(AddScript<ScriptUI::GraphicRaycaster>(scene, overlay, "GraphicRaycaster"), nullptr);

        // The field over a dark blue image, with its placeholder and its label inside.
        GameObject& fieldObject = AddRect(scene, "Field", overlay, Vector2f(0, 0), Vector2f(112, 40));
        scene.AddComponent<CanvasRenderer>(fieldObject);
        auto* background = AddScript<ScriptUI::Image>(scene, fieldObject, "Image");
        ASSERT_NE(background, nullptr);
        background->color = E::Color{0.0F, 0.0F, 0.4F, 1.0F};
        GameObject& placeholderObject = AddRect(scene, "Placeholder", fieldObject, Vector2f(0, 0), Vector2f(104, 32));
        ScriptUI::Text* placeholder =
            AddText(scene, placeholderObject, *font, E::Color{0.0F, 0.8F, 0.0F, 1.0F}, "Name");
        ASSERT_NE(placeholder, nullptr);
        GameObject& labelObject = AddRect(scene, "Label", fieldObject, Vector2f(0, 0), Vector2f(104, 32));
        ScriptUI::Text* label = AddText(scene, labelObject, *font, E::Color::get_white(), "");
        ASSERT_NE(label, nullptr);
        auto* field = AddScript<ScriptUI::InputField>(scene, fieldObject, "InputField");
        ASSERT_NE(field, nullptr);
        field->highlightGraphic = Ref<ScriptUI::UIGraphic>(background);
        field->displayText = Ref<ScriptUI::Text>(label);
        field->placeholder = Ref<ScriptUI::UIGraphic>(placeholder);

        GameObject& routerObject = scene.MakeGameObject("Router", Vector3f(0, 0, 0));
        ASSERT_NE(AddScript<ScriptUI::UIEventRouter>(scene, routerObject, "UIEventRouter"), nullptr);
        ASSERT_NE(AddScript<ScriptUI::TouchInputModule>(scene, routerObject, "TouchInputModule"), nullptr);

        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        ::Camera& camera = scene.AddComponent<::Camera>(cameraObject);
        camera.SetClearFlags(::Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        ASSERT_TRUE(scene.Write(m_Folder.File("field.scene")));
    }
    void Frame()
    {
        m_RealTime.now += 1.0 / 30.0;
        m_Touches.EndFrame();
        EXPECT_TRUE(PlayerLoop());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    std::vector<uint8_t> Capture(GLESDeviceScope& scope)
    {
        std::vector<uint8_t> pixels(kFrame * kFrame * 4, 0);
        EXPECT_TRUE(scope.Device()->CaptureScreenshot(0, 0, kFrame, kFrame, pixels.data()));
        return pixels;
    }
    // Pixels of the field's rect that are white label ink and green placeholder ink.
    struct Ink
    {
        int white = 0;
        int green = 0;
        int left = kFrame;
    };
    static Ink InkInField(const std::vector<uint8_t>& pixels)
    {
        Ink ink;
        for (int y = kFieldBottom; y < kFieldTop; ++y)
            for (int x = kFieldLeft; x < kFieldRight; ++x)
            {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * kFrame + static_cast<size_t>(x)) * 4];
                if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                {
                    ++ink.white;
                    ink.left = std::min(ink.left, x);
                }
                else if (p[1] > 100 && p[0] < 40)
                    ++ink.green;
            }
        return ink;
    }
    static int LabelVertices(const Ref<ScriptUI::Text>& label)
    {
        return static_cast<::CanvasRenderer*>(static_cast<::Object*>(GetScriptObjectNativePtr(label->GetCanvasRenderer().Get())))
            ->GetVertexCount();
    }

    void RunOnDevice(int level)
    {
        RunOnCanvasDevice(kFrame, level, [&](GLESDeviceScope& scope) {
            LoadScene("field.scene");
            if (!HasFatalFailure())
                Play(scope);
            ScriptUI::InputField::sharedKeyboard = nullptr;
            DeleteLoaded();
        });
    }

    void Play(GLESDeviceScope& scope)
    {
        FakeKeyboardShell keyboard;
        Ref<ScriptUI::InputField> field = ComponentOf<ScriptUI::InputField>("Field");
        Ref<ScriptUI::Text> label = ComponentOf<ScriptUI::Text>("Label");
        Ref<ScriptUI::Text> placeholder = ComponentOf<ScriptUI::Text>("Placeholder");
        ASSERT_TRUE(field && label && placeholder);
        ASSERT_EQ(field->displayText.Get(), label.Get()) << "the label reference was read";
        ASSERT_EQ(field->placeholder.Get(), static_cast<ScriptUI::UIGraphic*>(placeholder.Get()));
        SceneSubmits().clear();
        field->onSubmit->AddAction(E::ListenerAction<Ref<System::String>>::Create<&NoteSceneSubmit>());
        Frames(3); // the touch module is active from the second frame

        // At rest: the green placeholder in the field, no label glyphs.
        std::vector<uint8_t> pixels = Capture(scope);
        const Ink before = InkInField(pixels);
        EXPECT_GT(before.green, 20) << "the placeholder shows";
        EXPECT_EQ(before.white, 0) << "the label is empty";
        EXPECT_TRUE(placeholder->get_enabled());
        const int emptyVertices = LabelVertices(label);

        // A tap on the field selects it; the keyboard opens in the late update.
        const int finger = m_Touches.Down(64.0F, 64.0F);
        Frame();
        m_Touches.Lift(finger);
        Frames(2);
        ASSERT_EQ(keyboard.opens.size(), 1u) << "the tap opened the shell's keyboard";
        EXPECT_TRUE(field->get_isFocused());
        EXPECT_FALSE(keyboard.opens[0].secure);

        // Typed on the keyboard, then done.
        keyboard.text = "HIT";
        Frames(2);
        EXPECT_EQ(Durnex::StringToUtf8(field->textValue), "HIT");
        EXPECT_TRUE(SceneSubmits().empty()) << "typing alone submits nothing";
        EXPECT_TRUE(ScriptUI::IsNone(field->caretRenderer)) << "the keyboard's own input box shows the caret";
        keyboard.finished = true;
        Frames(3);
        EXPECT_FALSE(field->get_isFocused());
        EXPECT_EQ(SceneSubmits(), (std::vector<std::string>{"HIT"})) << "submitted once";
        EXPECT_EQ(keyboard.closes, 1);
        EXPECT_EQ(ScriptUI::InputField::sharedKeyboard.Get(), nullptr);

        // The label drew the glyphs where the placeholder was, and the placeholder is off.
        EXPECT_EQ(Durnex::StringToUtf8(label->get_text()), "HIT");
        EXPECT_FALSE(placeholder->get_enabled());
        EXPECT_NE(LabelVertices(label), emptyVertices) << "the label's vertices changed";
        pixels = Capture(scope);
        const Ink after = InkInField(pixels);
        EXPECT_GT(after.white, 30) << "white glyphs in the field";
        EXPECT_EQ(after.green, 0) << "no placeholder ink left";
        EXPECT_LT(after.left, kFieldLeft + 12) << "the text starts at the field's left like the placeholder";
        Frames(2);
        EXPECT_EQ(SceneSubmits().size(), 1u);
        EXPECT_TRUE(LoggedUIExceptions().empty()) << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
    }

    TouchInjector m_Touches;
};
} // namespace

TEST_F(InputFieldSceneTest, ALoadedFieldTappedTypedOnTheKeyboardAndDoneSubmitsAndDrawsItsTextOnBothDevices)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    for (int level : {2, 3})
    {
        SCOPED_TRACE("graphics level " + std::to_string(level));
        RunOnDevice(level);
        ASSERT_FALSE(HasFatalFailure());
    }
}
} // namespace InputFieldSceneTests
