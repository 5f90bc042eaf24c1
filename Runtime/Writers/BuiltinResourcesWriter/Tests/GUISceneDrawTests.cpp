// A GUI scene from our scene writer, loaded through the PersistentManager
// and drawn on the real OpenGL ES 2.0 device: a camera with a GUI layer, a
// bordered GUI texture whose texture is in the file, a GUI text without a
// font (the built-in "Arial.ttf"), and over them an immediate-mode label
// inside a pushed clip. The read-back shows each where it computes its
// rectangle; the layer's hit test finds the texture under its centre.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Graphics/TestSupport/RedColumnTestTexture.h"
#include "Runtime/Text/GUILayer.h"
#include "Runtime/Writers/BuiltinResourcesWriter/Tests/GUIDrawTestFixtures.h"

namespace builtin_test
{
namespace
{
class GUISceneDrawTest : public GUITexturePixelTest
{
protected:
    void SetUp() override
    {
        // The camera's classes join the built-in rows' before the engine starts.
        RegisterCameraClasses();
        GUITexturePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Registry.SetWindowRect(Rectf(0, 0, kSize, kSize));
        SetCameraRegistryPtr(&m_Registry);
        // The layers' element registry, as the class initialisation makes it.
        GUILayer::InitializeClass();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Made)
            gameObject->Deactivate(kDeactivateWithGameObject);
        TextLayoutCache::Clear();
        GUILayer::CleanupClass();
        SetCameraRegistryPtr(nullptr);
        if (!m_File.empty())
            m_Manager->UnloadFile(m_File);
        GUITexturePixelTest::TearDown();
    }

    // Writes the scene and loads it back; the loaded objects by name.
    void LoadScene()
    {
        {
            SceneFileBuilder scene;
            auto& texture = static_cast<Texture2D&>(scene.Keep(*SceneFileBuilder::Make<Texture2D>()));
            texture.SetName("Bordered");
            ASSERT_TRUE(FillRedColumnTestTexture(texture));
            scene.Add(texture);

            GameObject& eye = scene.MakeGameObject("Eye");
            scene.AddComponent<Camera>(eye);
            scene.AddComponent<GUILayer>(eye);

            GameObject& panel = scene.MakeGameObject("Panel", Vector3f(0.5F, 0.5F, 0));
            panel.GetTransform()->SetLocalScale(Vector3f(0, 0, 1));
            GUITexture& element = scene.AddComponent<GUITexture>(panel);
            element.SetTexture(PPtr<Texture>(&texture));
            element.SetPixelInset(Rectf(-32, -32, 64, 64));
            element.SetBorders(1, 0, 0, 0);

            GameObject& caption = scene.MakeGameObject("Caption", Vector3f(0.05F, 0.9F, 1));
            GUIText& text = scene.AddComponent<GUIText>(caption);
            text.SetText("Hi");
            text.SetColor(PackedColorRGBA(255, 255, 0, 255));
            ASSERT_TRUE(scene.Write(m_Bundle.File("Data/gui-scene.scene")));
        }
        m_File = m_Bundle.File("Data/gui-scene.scene");
        for (InstanceID id : LoadSceneFile(m_File))
        {
            auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id));
            if (gameObject == nullptr)
                continue;
            m_Made.push_back(gameObject);
            const std::string name = gameObject->GetName();
            if (name == "Eye")
                m_Camera = static_cast<Camera*>(gameObject->FindComponent(Camera::kClassID));
            else if (name == "Panel")
                m_Texture = static_cast<GUITexture*>(gameObject->FindComponent(GUITexture::kClassID));
            else if (name == "Caption")
                m_Text = static_cast<GUIText*>(gameObject->FindComponent(GUIText::kClassID));
        }
        ASSERT_NE(m_Camera, nullptr);
        ASSERT_NE(m_Texture, nullptr);
        ASSERT_NE(m_Text, nullptr);
        m_Log.emplace();
    }

    CameraRegistry m_Registry;
    std::string m_File;
    Camera* m_Camera = nullptr;
    GUITexture* m_Texture = nullptr;
    GUIText* m_Text = nullptr;
};

TEST_P(GUISceneDrawTest, ALoadedSceneDrawsItsElementsAndALabelWhereTheyComputeTheirRectangles)
{
    ASSERT_NO_FATAL_FAILURE(LoadScene());
    // The immediate-mode label: white text from x = 8, clipped at x = 40.
    GUIState gui;
    NativeEvent& event = gui.GetCurrentEvent();
    gui.clipState.BeginOnGUI(event);
    gui.clipState.Push(event, Rectf(0, 0, 40, kSize), Vector2f(0, 0), Vector2f(0, 0), true);
    event.type = kEventRepaint;
    GUIStyle style;
    style.m_States[0].m_TextColor = ColorRGBA(1, 1, 1, 1);
    const std::u16string label = u"WWWWWWWWWW";
    GUIContent content;
    content.text.Borrow(reinterpret_cast<const uint16_t*>(label.data()), static_cast<int32_t>(label.size()));
    const Rectf labelRect(8, 100, 120, 24);

    const std::vector<uint8_t> pixels = Frame([&] {
        GUILayer::RenderForCamera(*m_Camera);
        SetPixelOrthoProjection(Rectf(0, 0, kSize, kSize), *m_Scope.Device(), true, false);
        GUIControls::DoLabel(gui, labelRect, content, style);
    });

    // The bordered texture covers the centred 64 x 64: its left column red
    // at its own size, the rest green.
    const Rectf covered = m_Texture->ComputeScreenRect(Rectf(0, 0, kSize, kSize));
    EXPECT_EQ(covered, Rectf(32, 32, 64, 64));
    for (const auto& probe : std::vector<std::pair<std::pair<int, int>, std::vector<int>>>{
             {{32, 64}, {255, 0, 0}}, {{33, 64}, {0, 255, 0}}, {{95, 40}, {0, 255, 0}}, {{31, 64}, {0, 0, 255}},
             {{96, 64}, {0, 0, 255}}})
    {
        const std::vector<int> actual = Rgb(pixels, probe.first.first, probe.first.second);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], probe.second[c], 2) << "(" << probe.first.first << ", " << probe.first.second << ") channel " << c;
    }
    // The text's yellow glyphs all inside its screen rectangle; the label's
    // white ones none past the clip edge.
    const Rectf textRect = m_Text->ComputeScreenRect(Rectf(0, 0, kSize, kSize));
    int yellowInside = 0, yellowOutside = 0, whiteInside = 0, whiteOutside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const std::vector<int> rgb = Rgb(pixels, x, y);
            const bool inTexture = x >= 32 && x < 96 && y >= 32 && y < 96;
            if (inTexture || (rgb[0] < 16 && rgb[1] < 16 && rgb[2] > 240))
                continue;
            if (rgb[2] < 128)
            {
                const bool within = x >= textRect.x && x < textRect.x + textRect.width && y >= textRect.y && y < textRect.y + textRect.height;
                (within ? yellowInside : yellowOutside) += 1;
            }
            else
                (x < 40 ? whiteInside : whiteOutside) += 1;
        }
    EXPECT_GT(yellowInside, 10) << "text rect " << textRect.x << " " << textRect.y << " " << textRect.width << " " << textRect.height;
    EXPECT_EQ(yellowOutside, 0);
    EXPECT_GT(whiteInside, 30);
    EXPECT_EQ(whiteOutside, 0) << "nothing of the label past the clip";

    // The layer picks the texture under its centre and nothing beside it.
    auto* layer = static_cast<GUILayer*>(m_Camera->GetGameObject().FindComponent(GUILayer::kClassID));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->HitTest(Vector2f(64, 64)), m_Texture);
    EXPECT_EQ(layer->HitTest(Vector2f(8, 64)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, GUISceneDrawTest, ::testing::Values(2, 3));
} // namespace
} // namespace builtin_test
