// A scene on the real runtime: the kit's UIManager component, a script
// control implementing the control interface on an object with a trigger box
// in the 3D physics scene, the engine's time manager and its Update pass run
// frame by frame. (Touches reaching a control through the player loop:
// UIManagerPlayerLoopTests.)
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScriptCalls.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"
#include "TouchUI/Tests/RecordingScriptControl.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/InputScriptCalls.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Animation/TweenKinds.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Controls/SliderKnob.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"

namespace ScriptControlFrameTests
{
namespace
{
// A component of the game image without the control interface.
class PlainScript : public OrvelEngine::DurnexBehaviour
{
};

// A control whose interface sits further into its object than the
// recording control's: a lookup that took one class's interface offset for
// another's would answer a pointer into the wrong place.
struct ScriptFrameLeadingBase
{
    virtual ~ScriptFrameLeadingBase() = default;
    int64_t lead[3] = {};
};
class OffsetScriptControl : public OrvelEngine::DurnexBehaviour, public ScriptFrameLeadingBase, public InertControl
{
public:
    std::string get_name() override { return "Offset"; }
};

// The engine image itself: its physics classes and hit record included.
void RegisterEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
}

void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    RegisterTouchUIScriptImage(image);
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    RegisterRecordingScriptControl(image, "ScriptButton");
    ClassBuilder<PlainScript>(image, "", "PlainScript").Parent(behaviour).Build();
    ClassBuilder<OffsetScriptControl>(image, "", "OffsetScriptControl")
        .Parent(behaviour)
        .Implements(FindClass(image, "", KitLiterals::kControlInterfaceName))
        .Build();
}

float& KitClock()
{
    static float s_Now = 10.0F;
    return s_Now;
}

// The kit's animations on the kit's clock for one test, their coroutines
// waiting in the delayed-call manager between frames (one is made for the
// test when the scene has none); all put back at the end.
class KitAnimationScope
{
public:
    KitAnimationScope()
    {
        AnimationRunner::ClearState();
        SetAnimationClock([] { return KitClock(); });
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            if (m_DelayedCalls != nullptr)
                SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
    }
    ~KitAnimationScope()
    {
        SetAnimationClock(nullptr);
        AnimationRunner::ClearState();
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
        }
    }
    KitAnimationScope(const KitAnimationScope&) = delete;
    KitAnimationScope& operator=(const KitAnimationScope&) = delete;
    bool Ready() const { return GetDelayedCallManager() != nullptr; }
    // The frame's Update pass, then the coroutines waiting for it.
    template<class Step>
    void Frame(Step step)
    {
        step();
        GetDelayedCallManager()->Update(RunAfterUpdate);
    }

private:
    Object* m_DelayedCalls = nullptr;
};

class ScriptControlFrameTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        UIManager::ClearInstance();
        RuntimeInitialize();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineImage}, {kTouchUIImageName, &RegisterGameImage}}));
        DurnexTest::RegisterFixtureClasses();
        TimeManager::RegisterClassCallbacks();
        Rigidbody::RegisterClassCallbacks();
        PhysicsManager::RegisterClassCallbacks();
        Collider::RegisterClassCallbacks();
        BoxCollider::RegisterClassCallbacks();
        PhysicMaterial::RegisterClassCallbacks();
        // The shaders', materials', meshes' and renderers' classes: the
        // kit's sprites add their own mesh filter and renderer.
        RegisterShadersClasses();
        RegisterGraphicsClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        BuildMessageHandlerTables();
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kTouchUIImageName});
        ASSERT_NE(m_Manager, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        m_Log.emplace();
        ScriptComponentTest::LoggedExceptions().clear();
        RegisterPhysicsInternalCalls();
        RegisterKitTestInternalCalls();

        m_Time = Make<TimeManager>();
        SetManagerInContext(kTimeManagerSlot, m_Time);
        m_Time->AwakeAfterLoad(kAwakeLoadedFromFile);
        m_Physics = Make<PhysicsManager>();
        SetManagerInContext(kPhysicsManagerSlot, m_Physics);
        m_Physics->AwakeAfterLoad(kAwakeLoadedFromFile);
        m_Touches.emplace();
        m_Touches->Start(1024, 768);
    }
    void TearDown() override
    {
        m_Touches->Stop();
        m_Touches.reset();
        DeleteSceneObjects();
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        DeleteObject(m_Physics);
        SetManagerInContext(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
        StopScripts();
        UIManager::ClearInstance();
    }

    // A new object, inactive until the test has added its components.
    GameObject& MakeAt(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeGameObject(name);
        gameObject.GetTransform()->SetPosition(position);
        return gameObject;
    }
    DurnexBehaviour& AddScript(GameObject& gameObject, const char* className)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTouchUIImageName), "", className);
        EXPECT_NE(klass, nullptr) << className;
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetEnabled(true);
        gameObject.AddComponentInternal(behaviour);
        return *behaviour;
    }
    BoxCollider& AddTriggerBox(GameObject& gameObject, const Vector3f& size)
    {
        std::string error;
        auto* box = static_cast<BoxCollider*>(AddComponent(gameObject, BoxCollider::kClassID, nullptr, &error));
        EXPECT_NE(box, nullptr) << error;
        box->SetSize(size);
        box->SetIsTrigger(true);
        return *box;
    }
    template<class T>
    static T& InstanceOf(DurnexBehaviour& behaviour)
    {
        return *static_cast<T*>(behaviour.GetInstance());
    }

    // One frame: the input frame closes, the clock moves, the Update pass runs.
    void Step()
    {
        m_Touches->EndFrame();
        m_Time->AdvanceFrameTime();
        GetBehaviourManager().Update();
    }

    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Physics = nullptr;
    // Reset before the engine stops: its storage is the engine's.
    std::optional<TouchInjector> m_Touches;
};

TEST_F(ScriptControlFrameTest, AControlIsFoundOnAHitColliderByTheInterfaceItsClassImplements)
{
    GameObject& button = MakeAt("Button", Vector3f(512, 384, 0));
    BoxCollider& buttonBox = AddTriggerBox(button, Vector3f(100, 50, 1));
    DurnexBehaviour& control = AddScript(button, "ScriptButton");
    button.Activate();
    GameObject& plain = MakeAt("Plain", Vector3f(100, 100, 0));
    BoxCollider& plainBox = AddTriggerBox(plain, Vector3f(100, 50, 1));
    AddScript(plain, "PlainScript");
    plain.Activate();

    GameObject& offset = MakeAt("Offset", Vector3f(300, 100, 0));
    BoxCollider& offsetBox = AddTriggerBox(offset, Vector3f(100, 50, 1));
    DurnexBehaviour& offsetControl = AddScript(offset, "OffsetScriptControl");
    offset.Activate();

    auto colliderOf = [](Collider& collider) { return reinterpret_cast<OrvelEngine::Collider*>(GetOrCreateScriptObject(&collider)); };
    IUIObject* const buttonInterface = static_cast<IUIObject*>(&InstanceOf<RecordingScriptControl>(control));
    IUIObject* const offsetInterface = static_cast<IUIObject*>(&InstanceOf<OffsetScriptControl>(offsetControl));
    ASSERT_NE(reinterpret_cast<char*>(offsetInterface) - reinterpret_cast<char*>(&InstanceOf<OffsetScriptControl>(offsetControl)),
              reinterpret_cast<char*>(buttonInterface) - reinterpret_cast<char*>(&InstanceOf<RecordingScriptControl>(control)));
    // Asked again and in turns: each class keeps its own answer.
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(KitInput::ControlOnCollider(colliderOf(buttonBox)), buttonInterface) << round;
        EXPECT_EQ(KitInput::ControlOnCollider(colliderOf(plainBox)), nullptr) << round;
        EXPECT_EQ(KitInput::ControlOnCollider(colliderOf(offsetBox)), offsetInterface) << round;
        EXPECT_EQ(KitInput::ControlOnCollider(nullptr), nullptr) << round;
    }
    EXPECT_EQ(KitInput::ControlOnCollider(colliderOf(offsetBox))->get_name(), "Offset");
}

// The ray pointer's transform as the manager reads it: where it stands and
// the world direction of its forward axis.
TEST_F(ScriptControlFrameTest, TheRayTransformsPositionAndForwardAxisAreTheEnginesWorldValues)
{
    GameObject& eye = MakeAt("Eye", Vector3f(3, 4, 5));
    eye.Activate();
    auto* transform = reinterpret_cast<OrvelEngine::Transform*>(GetOrCreateScriptObject(eye.GetTransform()));
    const OrvelEngine::Vector3 position = transform->get_position();
    EXPECT_FLOAT_EQ(position.x, 3.0F);
    EXPECT_FLOAT_EQ(position.y, 4.0F);
    EXPECT_FLOAT_EQ(position.z, 5.0F);
    struct Case
    {
        Quaternionf rotation;
        OrvelEngine::Vector3 forward;
    };
    const float half = std::sqrt(0.5F);
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 1), {0, 0, 1}},
        {Quaternionf(0, half, 0, half), {1, 0, 0}},  // a quarter turn about y
        {Quaternionf(half, 0, 0, half), {0, -1, 0}}, // a quarter turn about x
    };
    for (const Case& c : cases)
    {
        eye.GetTransform()->SetRotation(c.rotation);
        const OrvelEngine::Vector3 forward = transform->TransformDirection(OrvelEngine::Vector3{0.0F, 0.0F, 1.0F});
        EXPECT_NEAR(forward.x, c.forward.x, 1e-5F);
        EXPECT_NEAR(forward.y, c.forward.y, 1e-5F);
        EXPECT_NEAR(forward.z, c.forward.z, 1e-5F);
    }
}

} // namespace

namespace
{
TEST_F(ScriptControlFrameTest, TheSpriteClassesAreInTheKitImageWithTheSettingsScenesCarry)
{
    Durnex::Image* image = Durnex::FindOpenImage(kTouchUIImageName);
    Durnex::Class* sprite = Durnex::FindClass(image, "", "SpriteRoot");
    ASSERT_NE(sprite, nullptr);
    std::vector<std::string> fields;
    int32_t cursor = 0;
    while (Durnex::Field* field = Durnex::ClassFields(sprite, &cursor))
        fields.push_back(Durnex::FieldName(field));
    EXPECT_EQ(fields, (std::vector<std::string>{"batched", "drawOrder", "persistent", "plane", "winding", "width", "height",
                                                "edgeInset", "anchor", "pixelPerfect", "sizeFromFrame", "frameData", "offset",
                                                "color", "viewCamera", "hiddenAtStart", "exemptFromClipping"}));
    EXPECT_NE(Durnex::FindClass(image, "", "SpriteFrame"), nullptr);
    EXPECT_NE(Durnex::FindClass(image, "", "SpriteAnchor"), nullptr);
}

// A frame-animated object counting its steps.
struct CountingAnimated : IFrameAnimated
{
    bool StepFrameClip(float) override
    {
        ++steps;
        return true;
    }
    IFrameAnimated* get_prev() override { return prev; }
    void set_prev(IFrameAnimated* item) override { prev = item; }
    IFrameAnimated* get_next() override { return next; }
    void set_next(IFrameAnimated* item) override { next = item; }
    int steps = 0;
    IFrameAnimated* prev = nullptr;
    IFrameAnimated* next = nullptr;
};

TEST_F(ScriptControlFrameTest, TheFirstRegistrationMakesThePumpOnAnObjectThatSurvivesSceneLoads)
{
    FrameAnimationPump::ClearState();
    CountingAnimated animated;
    FrameAnimationPump::Add(&animated);
    FrameAnimationPump* pump = FrameAnimationPump::instance();
    ASSERT_NE(pump, nullptr);
    EXPECT_TRUE(FrameAnimationPump::get_pumpRunning());
    // Its coroutine ran up to its first wait: the loop has begun.
    EXPECT_FALSE(FrameAnimationPump::get_pumpFinished());
    auto* native = static_cast<Component*>(static_cast<::Object*>(GetScriptObjectNativePtr(pump)));
    ASSERT_NE(native, nullptr);
    GameObject* gameObject = native->GetGameObjectPtr();
    ASSERT_NE(gameObject, nullptr);
    EXPECT_EQ(std::string(gameObject->GetName()), KitLiterals::kFrameAnimationPumpObject);
    const std::vector<int32_t>& kept = GetLoadedLevelState().dontDestroyIds;
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), native->GetInstanceID()) != kept.end());
    FrameAnimationPump::Remove(&animated);
    FrameAnimationPump::ClearState();
}


// The animator made through the script API on its own object, its pump a
// coroutine of the engine, its clock the kit's replaceable one: a slide
// moves a real object's transform frame by frame.
TEST_F(ScriptControlFrameTest, TheAnimatorPumpsOnTheEngineAndSlidesARealTransformOnTheKitsClock)
{
    KitAnimationScope animations;
    ASSERT_TRUE(animations.Ready());
    GameObject& box = MakeAt("Box");
    box.Activate();
    auto* subject = reinterpret_cast<OrvelEngine::GameObject*>(GetOrCreateScriptObject(&box));
    int completions = 0;
    AnimationDelegate done;
    done.Add({&completions, [](void* count, KitoAnimation*) { ++*static_cast<int*>(count); }});
    Slide* slide = Slide::Do(subject, AnimationMode::To, &KitoAnimation::Linear, {}, done, OrvelEngine::Vector3{4, 0, 0}, 1.0F, 0.0F);
    ASSERT_TRUE(slide->running);
    ASSERT_TRUE(AnimationRunner::Exists());
    EXPECT_TRUE(AnimationRunner::get_pumpRunning());
    EXPECT_FALSE(AnimationRunner::get_pumpDone());
    auto* native = static_cast<Component*>(static_cast<::Object*>(GetScriptObjectNativePtr(AnimationRunner::Instance())));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(std::string(native->GetGameObjectPtr()->GetName()), "KitAnimator");

    KitClock() += 0.5F;
    animations.Frame([this] { Step(); });
    EXPECT_NEAR(box.GetTransform()->GetLocalPosition().x, 2.0F, 1e-4F);
    // The game's time scale does not reach the kit's animations.
    m_Time->ChangeTimeScale(0.0F);
    KitClock() += 0.6F;
    animations.Frame([this] { Step(); });
    EXPECT_EQ(box.GetTransform()->GetLocalPosition().x, 4.0F);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
}

// A transition element found on a real object: the sprite component by its
// script class, its colour faded frame by frame, the end reported.
TEST_F(ScriptControlFrameTest, ATransitionFadesTheSpriteComponentOfARealObject)
{
    KitAnimationScope animations;
    ASSERT_TRUE(animations.Ready());
    GameObject& label = MakeAt("Label");
    DurnexBehaviour& spriteComponent = AddScript(label, "SpriteRoot");
    SpriteRoot& sprite = InstanceOf<SpriteRoot>(spriteComponent);
    sprite.color = OrvelEngine::Color{1, 1, 1, 1};
    KitoTransition fade("fade");
    int ends = 0;
    fade.AddTransitionEndDelegate({&ends, [](void* count, KitoTransition*) { ++*static_cast<int*>(count); }});
    AnimationParams* element = fade.AddElement(AnimationKind::SpriteTint);
    element->colour1 = OrvelEngine::Color{1, 0, 0, 1};
    element->duration = 1.0F;
    fade.set_MainSubject(reinterpret_cast<OrvelEngine::GameObject*>(GetOrCreateScriptObject(&label)));
    fade.Start();
    ASSERT_TRUE(fade.IsRunning());

    KitClock() += 0.5F;
    animations.Frame([this] { Step(); });
    EXPECT_NEAR(sprite.color.g, 0.5F, 1e-4F);
    KitClock() += 0.5F;
    animations.Frame([this] { Step(); });
    EXPECT_EQ(sprite.color.g, 0.0F);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(fade.HasRunningAnimations());
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
}
} // namespace

// The material tint on a real material: the colour goes to the engine under
// the main colour's property id.
TEST_F(ScriptControlFrameTest, AMaterialTintFadesTheMainColourOfARealMaterial)
{
    KitAnimationScope animations;
    ASSERT_TRUE(animations.Ready());
    auto* shader = static_cast<::Shader*>(CreateObjectOfClass(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(shader, nullptr);
    shader->SetName("Tinted");
    shader->SetScriptText("Shader \"Tinted\" { Properties { _Color (\"C\", Color) = (1,1,1,1) } SubShader { Pass { } } }");
    ::Material* material = ::Material::CreateWithShader(shader, 0);
    ASSERT_NE(material, nullptr);
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(0, 0, 0, 1));
    auto* scriptMaterial = reinterpret_cast<OrvelEngine::Material*>(GetOrCreateScriptObject(material));
    MaterialTint::Do(scriptMaterial, AnimationMode::To, &KitoAnimation::Linear, {}, {}, OrvelEngine::Color{1, 0.5F, 0, 1}, 1.0F, 0.0F);

    KitClock() += 0.5F;
    animations.Frame([this] { Step(); });
    const ColorRGBA halfWay = material->GetColor(FastPropertyName("_Color"));
    EXPECT_NEAR(halfWay.r, 0.5F, 1e-4F);
    EXPECT_NEAR(halfWay.g, 0.25F, 1e-4F);
    KitClock() += 0.5F;
    animations.Frame([this] { Step(); });
    const ColorRGBA end = material->GetColor(FastPropertyName("_Color"));
    EXPECT_EQ(end.r, 1.0F);
    EXPECT_EQ(end.g, 0.5F);
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
    DestroyObjectImmediate(material);
    DestroyObjectImmediate(shader);
}

} // namespace ScriptControlFrameTests

// The manager's open keyboard, which the test frees as the collector would.
class UIManagerTestAccess
{
public:
    static OrvelEngine::TouchScreenKeyboard* Keyboard(UIManager& manager) { return manager.keyboard; }
};

namespace ScriptControlFrameTests
{
// A text field's focus side: the settings and text it hands the keyboard,
// and what the keyboard wrote back.
class ScriptFrameKeyboardField : public InertControl, public IKeyFocusable
{
public:
    KeyboardSettings settings{};
    bool AcceptFocus() override { return true; }
    void OnFocusLost() override {}
    std::vector<std::string> written;
    std::string WriteTextFromKeyboard(const std::string& text, int32_t&) override
    {
        written.push_back(text);
        return text;
    }
    std::string ReadTextForKeyboard(KeyboardSettings& out) override
    {
        out = settings;
        return "name";
    }
    void OnKeyboardClosed() override {}
    std::string get_Text() override { return "name"; }
    bool get_clearPlaceholder() override { return false; }
};

// A focused field's keyboard is made by the UI manager through the script
// class, so the engine's constructor reads the settings the field asked for.
TEST_F(ScriptControlFrameTest, TheKitOpensTheShellsKeyboardThroughTheScriptClass)
{
    FakeKeyboardShell shell;
    UIManager manager;
    manager.pointerMode = PointerMode::Touch;
    manager.Awake();
    ScriptFrameKeyboardField field;
    field.settings.keyboardType = 9;
    field.settings.autoCorrect = true;
    field.settings.secure = true;
    manager.set_KeyTarget(&field);
    OrvelEngine::TouchScreenKeyboard* keyboard = UIManagerTestAccess::Keyboard(manager);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(shell.opens.size(), 1u);
    EXPECT_EQ(shell.opens[0].keyboardType, 0) << "a type beyond the platform's opens the default keyboard";
    EXPECT_TRUE(shell.opens[0].autocorrection);
    EXPECT_TRUE(shell.opens[0].secure);
    EXPECT_EQ(shell.opens[0].text, "name");
    EXPECT_EQ(shell.opens[0].placeholder, "name");
    shell.text = "typed";
    Step();
    manager.Update();
    EXPECT_EQ(field.written, (std::vector<std::string>{"typed"}));
    manager.set_KeyTarget(nullptr);
    EXPECT_EQ(shell.closes, 1);
    keyboard->Finalize();
}

// The slider's parts as the engine makes them: the knob and the remainder
// sprite are new child objects carrying the kit's script classes, the knob
// wakes at its rest position, and a new value moves the knob's transform;
// each part draws a real mesh of its own.
TEST_F(ScriptControlFrameTest, ASliderMakesItsKnobAndRemainderAsChildObjectsOfTheEngine)
{
    GameObject& holder = MakeAt("Volume", Vector3f(100, 50, 0));
    DurnexBehaviour& component = AddScript(holder, "Slider");
    Slider& slider = InstanceOf<Slider>(component);
    slider.width = 10.0F;
    slider.height = 4.0F;
    slider.endInset = 1.0F;
    slider.anchor = SpriteAnchor::MiddleLeft;
    slider.defaultValue = 0.25F;
    holder.Activate();
    Step();
    if (!slider.started)
        slider.Start();
    ASSERT_NE(slider.knob, nullptr);
    ASSERT_NE(slider.remainderSprite, nullptr);
    OrvelEngine::Transform* knobTransform = slider.knob->get_transform();
    EXPECT_EQ(ControlScriptCalls::ObjectName(*slider.knob), std::string("Volume") + KitLiterals::kKnobObjectSuffix);
    EXPECT_EQ(ControlScriptCalls::ObjectName(*slider.remainderSprite), std::string("Volume") + KitLiterals::kRemainderObjectSuffix);
    EXPECT_EQ(ControlScriptCalls::Parent(ControlScriptCalls::TransformOf(*slider.knob)), ControlScriptCalls::TransformOf(slider));
    EXPECT_FLOAT_EQ(slider.knob->restPosition.x, 1.0F) << "woken where the slider put it";
    EXPECT_NEAR(knobTransform->get_localPosition().x, 1.0F + 0.25F * 8.0F, 1e-4F);
    EXPECT_NEAR(knobTransform->get_position().x, 103.0F, 1e-3F);
    slider.set_Value(1.0F);
    EXPECT_NEAR(knobTransform->get_localPosition().x, 9.0F, 1e-4F);
    EXPECT_NEAR(slider.cutBottomRight.x, 0.9F, 1e-5F);
    EXPECT_NEAR(slider.remainderSprite->cutTopLeft.x, 0.1F, 1e-5F);
    for (SpriteRoot* part : {static_cast<SpriteRoot*>(&slider), static_cast<SpriteRoot*>(slider.knob),
                             static_cast<SpriteRoot*>(slider.remainderSprite)})
    {
        EXPECT_EQ(kit_test::MeshContentsOf(*part).vertices.size(), 4U);
        EXPECT_NE(part->GetComponent<OrvelEngine::MeshRenderer>().Get(), nullptr);
    }
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
    // Gone while the meshes' engine still stands.
    DeleteSceneObjects();
    kit_test::DestroyEngineMaterialsAndMeshes();
}
} // namespace ScriptControlFrameTests
