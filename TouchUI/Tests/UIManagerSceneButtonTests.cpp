// A button as the player runs it: a scene written to disk by our scene
// writer (a main camera, the kit's UI manager, a button with its states'
// atlas frames, a press transition with its record, and a target script
// named with its method) is loaded by the player's replacing level load,
// frames run through the player loop and a finger goes in at the engine's
// touch table. The button adds its trigger box through the 3D physics
// script calls, the UI manager's ray cast finds it, and the method runs
// through the engine's delayed calls on the frames' clock. The click is the
// audio layer's own: a source with a generated clip, played once by the
// script call, with the audio manager on the kit's capture output.
// The file's name keeps it after the tests on the physics stand-in when the
// executable runs whole: a script call keeps the first body it resolves.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/TestSupport/AudioClipBody.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/KitLiterals.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Sprites/SharedSpriteQuad.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/TestSupport/GridFontAssets.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace UIManagerSceneButtonTests
{
namespace
{
constexpr const char* kTargetClass = "ClickTarget";
using kit_player::kScreenHeight;
using kit_player::kScreenWidth;

using kit_player::FrameClock;
FrameClock& Clock()
{
    static FrameClock s_Clock;
    return s_Clock;
}

// The game's script the button calls: it notes when its method ran. Its
// storage is fixed: the collector frees script objects without running
// their destructors.
class ClickTarget : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr int kMaxCalls = 8;
    int32_t calls = 0;
    double calledAt[kMaxCalls] = {};
    void OnClicked()
    {
        if (calls < kMaxCalls)
            calledAt[calls++] = Clock().now;
    }
};

void RegisterKitImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    Durnex::Class* behaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    Durnex::ClassBuilder<ClickTarget>(image, "", kTargetClass)
        .Parent(behaviour)
        .Method<&ClickTarget::OnClicked>("OnClicked")
        .Build();
}

const OrvelEngine::Rect kNormalFrame{0.0F, 0.5F, 0.5F, 0.5F};
const OrvelEngine::Rect kActiveFrame{0.5F, 0.0F, 0.5F, 0.5F};

class ButtonSceneFileTest : public kit_player::KitPlayerBench
{
protected:
    ButtonSceneFileTest() : KitPlayerBench("kit-button-scenes") {}

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterKitImage;
        parts.clock = &Clock();
        parts.captureAudio = true;
        parts.clearFontCache = true;
        StartBench(parts);
    }
    void TearDown() override { StopBench(); }

    // The menu: an orthographic main camera showing one world unit per
    // screen pixel, the UI manager, the target script, and a button of
    // 100 x 50 at the middle of the screen whose normal and active states
    // each show one frame of the atlas; the transition into the active
    // state from normal grows it. Objects are put together inactive and
    // written active.
    void WriteMenuScene(const std::string& fileName)
    {
        SceneFileBuilder scene;
        GameObject& eye = kit_player::WriteMainCamera(scene, Vector3f(kScreenWidth / 2, kScreenHeight / 2, -10)).eye;

        // The UI manager lends control texts a generated grid font.
        const std::string description = kit_test::GridFontDescription();
        auto* font = SceneFileBuilder::Make<::TextAsset>();
        ASSERT_NE(font, nullptr);
        scene.Keep(*font);
        font->SetName("Grid Font");
        font->SetScriptText(EngineString(description.data(), description.size()));
        scene.Add(*font);
        GameObject& ui = scene.MakeGameObject("UI", Vector3f(0, 0, 0), false);
        DurnexBehaviour* manager = SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager");
        ASSERT_NE(manager, nullptr);
        SceneLoadSupport::InstanceOf<UIManagerComponent>(*manager)->fallbackFont =
            Durnex::Ref<OrvelEngine::TextAsset>(reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(font)));

        GameObject& game = scene.MakeGameObject("Game", Vector3f(0, 0, 0), false);
        DurnexBehaviour* target = SceneLoadSupport::AddWrittenScriptComponent(scene, game, kTouchUIImageName, kTargetClass);
        ASSERT_NE(target, nullptr);

        GameObject& holder = scene.MakeGameObject("Play", Vector3f(kScreenWidth / 2, kScreenHeight / 2, 0), false);
        holder.SetLayer(5);
        // The click: a tenth of a second of a generated tone.
        auto& click = scene.AddComponent<AudioSource>(holder);
        click.SetPlayOnAwake(false);
        AudioClip& clip = *SceneFileBuilder::Make<AudioClip>();
        scene.AddWithBody(clip, ClipBody("click", kAudioKitSoundTypeWAV, false, AudioClip::kDecompressOnLoad,
                                         audio_test::MonoWav(audio_test::Sine(880, 4410, 0.5))));
        scene.Keep(clip);
        click.SetClip(&clip);
        DurnexBehaviour* written = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kTouchUIImageName, "Button");
        ASSERT_NE(written, nullptr);
        Button& button = *SceneLoadSupport::InstanceOf<Button>(*written);
        button.width = 100.0F;
        button.height = 50.0F;
        button.anchor = SpriteAnchor::MiddleCenter;
        for (auto [state, frame] : {std::pair{kButtonNormal, kNormalFrame}, std::pair{kButtonActive, kActiveFrame}})
        {
            button.states[static_cast<size_t>(state)]->frames.push_back(std::make_unique<SpriteFrameRecord>());
            button.states[static_cast<size_t>(state)]->frames.back()->uvs = frame;
        }
        AnimationParams* grow = button.transitions[kButtonActive].list[0]->AddElement(AnimationKind::Grow);
        grow->mode = AnimationMode::To;
        grow->duration = 0.2F;
        grow->vector1 = OrvelEngine::Vector3{1.25F, 1.25F, 1.0F};
        button.invokeTarget = static_cast<OrvelEngine::DurnexBehaviour*>(static_cast<System::Object*>(target->GetInstance()));
        button.invokeMethod = "OnClicked";
        button.delay = 0.5F;
        button.clickSound = static_cast<OrvelEngine::AudioSource*>(GetOrCreateScriptObject(&click));
        button.textDepthOffset = -0.5F;

        for (GameObject* gameObject : {&eye, &ui, &game, &holder})
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
    }


    static OrvelEngine::Rect ShownUVs(Button& button)
    {
        const OrvelEngine::Vector2* uv = button.get_spriteQuad()->get_uvs();
        return OrvelEngine::Rect{uv[1].x, uv[1].y, uv[3].x - uv[1].x, uv[3].y - uv[1].y};
    }

};

void ExpectRect(OrvelEngine::Rect actual, OrvelEngine::Rect expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5F) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-5F) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-5F) << what;
}

TEST_F(ButtonSceneFileTest, ATappedButtonShowsItsActiveFrameWhilePressedAndCallsItsTargetAfterTheDelay)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenuScene("menu.scene"));
    SceneLoadSupport::LoadScene("menu.scene", "Menu");
    Button* button = SceneLoadSupport::Loaded<Button>("Button");
    ClickTarget* target = SceneLoadSupport::Loaded<ClickTarget>(kTargetClass);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(target, nullptr);
    // What the scene carried.
    EXPECT_EQ(button->invokeTarget, target);
    EXPECT_EQ(button->invokeMethod, "OnClicked");
    EXPECT_FLOAT_EQ(button->delay, 0.5F);
    EXPECT_FLOAT_EQ(button->textDepthOffset, -0.5F);
    EXPECT_FLOAT_EQ(button->width, 100.0F);
    ASSERT_EQ(button->states[kButtonActive]->frames.size(), 1U);
    ExpectRect(button->states[kButtonActive]->frames[0]->uvs, kActiveFrame, "saved active frame");
    ASSERT_EQ(button->transitions[kButtonActive].list[0]->get_ElementCount(), 1);
    EXPECT_EQ(button->transitions[kButtonActive].list[0]->animationKinds[0], AnimationKind::Grow);

    Frame();
    ASSERT_NE(button->collider, nullptr) << "the button added its trigger box";
    ASSERT_NE(button->get_spriteQuad(), nullptr);
    ExpectRect(ShownUVs(*button), kNormalFrame, "normal");

    const int finger = m_Touches->Down(515, 380);
    Frame();
    EXPECT_EQ(button->shownState, kButtonActive);
    ExpectRect(ShownUVs(*button), kActiveFrame, "pressed");
    EXPECT_EQ(button->lastTransition, button->transitions[kButtonActive].list[0].get());

    ASSERT_NE(button->clickSound, nullptr);
    auto* source = static_cast<AudioSource*>(static_cast<::Object*>(GetScriptObjectNativePtr(button->clickSound)));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->GetClip(), nullptr);
    EXPECT_TRUE(source->GetOneShots().empty()) << "no click on the press";

    m_Touches->Lift(finger);
    Frame();
    const double tappedAt = Clock().now;
    ASSERT_EQ(source->GetOneShots().size(), 1U) << "the click on the tap";
    EXPECT_EQ(source->GetOneShots()[0]->clip, source->GetClip());
    EXPECT_EQ(button->shownState, kButtonNormal);
    ExpectRect(ShownUVs(*button), kNormalFrame, "released");
    EXPECT_EQ(target->calls, 0) << "not before the delay";
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(target->calls, 0) << "a third of a second later";
    for (int i = 0; i < 20; ++i)
        Frame();
    ASSERT_EQ(target->calls, 1);
    EXPECT_NEAR(target->calledAt[0] - tappedAt, 0.5, 1.0 / 30.0);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
// A button batched by the kit's sprite manager, made in the loaded scene:
// while a finger holds it, the manager's shared UV array holds the active
// frame at the button's slot, and the normal frame again after the tap.
TEST_F(ButtonSceneFileTest, AManagedButtonWritesItsActiveFrameIntoTheSharedArraysWhilePressed)
{
    namespace E = OrvelEngine;
    ASSERT_NO_FATAL_FAILURE(WriteMenuScene("menu.scene"));
    SceneLoadSupport::LoadScene("menu.scene", "Menu");
    Durnex::Ref<E::GameObject> batch = Durnex::New<E::GameObject>(Durnex::NewString("Sprites"));
    ASSERT_NE(batch->AddComponent<E::SkinnedMeshRenderer>().Get(), nullptr);
    SpriteBatchManager* manager = batch->AddComponent<SpriteBatchManager>().Get();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsSetUp());

    Durnex::Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Managed"));
    holder->SetActive(false);
    holder->get_transform()->set_position(E::Vector3{200.0F, kScreenHeight / 2, 0.0F});
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage(kTouchUIImageName), "", "Button");
    auto* button = dynamic_cast<Button*>(holder->AddComponent(Durnex::Ref<System::Type>(Durnex::ClassTypeObject(klass))).Get());
    ASSERT_NE(button, nullptr);
    button->batched = true;
    button->manager = manager;
    button->width = 100.0F;
    button->height = 50.0F;
    button->anchor = SpriteAnchor::MiddleCenter;
    for (auto [state, frame] : {std::pair{kButtonNormal, kNormalFrame}, std::pair{kButtonActive, kActiveFrame}})
    {
        button->states[static_cast<size_t>(state)]->frames.push_back(std::make_unique<SpriteFrameRecord>());
        button->states[static_cast<size_t>(state)]->frames.back()->uvs = frame;
    }
    holder->SetActive(true);
    Frame();
    auto* quad = dynamic_cast<SharedSpriteQuad*>(button->get_spriteQuad());
    ASSERT_NE(quad, nullptr) << "the button is in the manager's batch";
    ASSERT_NE(button->collider, nullptr);
    auto shared = [&] {
        const std::vector<E::Vector2>& uvs = manager->UVs();
        const E::Vector2 bottomLeft = uvs[static_cast<size_t>(quad->uvIndices[1])];
        const E::Vector2 topRight = uvs[static_cast<size_t>(quad->uvIndices[3])];
        return E::Rect{bottomLeft.x, bottomLeft.y, topRight.x - bottomLeft.x, topRight.y - bottomLeft.y};
    };
    ExpectRect(shared(), kNormalFrame, "normal");

    const int finger = m_Touches->Down(200.0F, kScreenHeight / 2);
    Frame();
    EXPECT_EQ(button->shownState, kButtonActive);
    ExpectRect(shared(), kActiveFrame, "pressed");
    m_Touches->Lift(finger);
    Frame();
    EXPECT_EQ(button->shownState, kButtonNormal);
    ExpectRect(shared(), kNormalFrame, "released");
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
// A text set on the loaded button: a child object on the button's layer
// carrying a renderer and the kit's text in the manager's font, and the
// trigger box widened to the text, through the engine's own objects.
TEST_F(ButtonSceneFileTest, ATextSetOnTheLoadedButtonIsAChildTextThatWidensItsTriggerBox)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenuScene("menu.scene"));
    SceneLoadSupport::LoadScene("menu.scene", "Menu");
    Button* button = SceneLoadSupport::Loaded<Button>("Button");
    ASSERT_NE(button, nullptr);
    Frame();
    ASSERT_NE(button->collider, nullptr);
    auto* box = static_cast<::BoxCollider*>(static_cast<::Object*>(GetScriptObjectNativePtr(button->collider)));
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->GetSize().x, 100.0F, 1e-3F);
    EXPECT_TRUE(box->GetIsTrigger());

    button->set_Text("ABCDEFGHIJKLMNOP");
    BitmapText* text = button->textObject;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_Text(), u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(text->get_transform()->get_parentTransform().Get(), button->get_transform());
    EXPECT_EQ(text->get_ownerGameObject()->get_layer(), 5);
    EXPECT_EQ(Durnex::StringToUtf8(text->get_ownerGameObject()->get_name()), KitLiterals::kControlTextObjectName);
    EXPECT_NE(text->get_ownerGameObject()->GetComponent<OrvelEngine::MeshRenderer>().Get(), nullptr);
    const float textWidth = text->get_LowerRight().x - text->get_UpperLeft().x;
    ASSERT_GT(textWidth, 100.0F) << "sixteen letters of ten pixels";
    EXPECT_NEAR(box->GetSize().x, textWidth, 1e-2F);
    EXPECT_NEAR(box->GetCenter().x, 0.0F, 1e-2F) << "widened on both sides";
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace UIManagerSceneButtonTests
