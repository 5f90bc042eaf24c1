// Scripts called by the Animator's batch: an "OnAnimatorMove" script takes
// root motion over, an "OnAnimatorIK" script hears the IK layer, and a
// script destroying Animators of the batch from those callbacks leaves the
// others running.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/AnimatorWalkerRig.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace animatorscripttest
{
using CommonClassesTest::EngineObjectLayout;

// StartScripts registers the script image under this name and NewCharacter looks the script
// classes up in it by the same name, so both must go through this constant.
constexpr const char* kImageName = "AnimatorScripts.dll";

// What the scripts heard: "<game object> <method> [<layer>]".
std::vector<std::string> g_Heard;
// The game objects the next "OnAnimatorMove" and "OnAnimatorIK" destroy
// at once (0: none).
InstanceID g_DestroyOnMove = 0;
InstanceID g_DestroyOnIK = 0;

// Takes the id by reference, so the caller's global is used up: the first callback to arrive
// destroys the object and the later ones of the same batch find 0 and do nothing.
void DestroyNow(InstanceID& id)
{
    const InstanceID doomed = id;
    // Cleared before the destruction, so a callback that ran during it would not ask for the same
    // object again.
    id = 0;
    if (doomed != 0)
        DestroyObjectImmediate(FindLiveObject(doomed));
}

// Goes from the script to its game object through the instance id. The cast is unchecked, so the
// id has to belong to a Component; an id with no live object gives "?".
std::string OwnerName(EngineObjectLayout* script)
{
    auto* behaviour = static_cast<Component*>(FindLiveObject(script->m_InstanceID));
    return behaviour != nullptr ? behaviour->GetGameObject().GetName() : "?";
}

// One native class stands behind both script classes of RegisterScripts. Each registers just one
// of the two methods, so the class name given to NewCharacter decides which callback a character
// hears.
class AnimatorScript : public EngineObjectLayout
{
public:
    void OnAnimatorMove()
    {
        // The name is recorded before DestroyNow, because the destruction may take away the very
        // game object that OwnerName reads.
        g_Heard.push_back(OwnerName(this) + " OnAnimatorMove");
        DestroyNow(g_DestroyOnMove);
    }
    void OnAnimatorIK(int32_t layer)
    {
        g_Heard.push_back(OwnerName(this) + " OnAnimatorIK " + std::to_string(layer));
        DestroyNow(g_DestroyOnIK);
    }
};

void RegisterScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // The engine image is opened before the lookup below, since both script classes take their
    // parent class from it.
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<AnimatorScript>(image, "", "Mover")
        .Parent(behaviour)
        .Method<&AnimatorScript::OnAnimatorMove>("OnAnimatorMove")
        .Build();
    ClassBuilder<AnimatorScript>(image, "", "Looker")
        .Parent(behaviour)
        .Method<&AnimatorScript::OnAnimatorIK>("OnAnimatorIK")
        .Build();
}

void RegisterClassesWithAnimators()
{
    DurnexTest::RegisterScriptLayerClasses();
    RegisterAnimatorSceneClassCallbacks();
}

class AnimatorScriptTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        // The hook returns a reference to a shared function pointer. It is set ahead of
        // StartScripts, and TearDown puts the plain script-layer registration back so that later
        // fixtures don't inherit this one.
        DurnexTest::FixtureClassRegistration() = &RegisterClassesWithAnimators;
        StartScripts(&CommonClassesTest::RegisterEngineImage, kImageName, &RegisterScripts);
        // The log and the two ids are globals that outlive a test, so each test starts by
        // resetting them.
        g_Heard.clear();
        g_DestroyOnMove = 0;
        g_DestroyOnIK = 0;
    }
    void TearDown() override
    {
        // The characters go first, because their Animators still refer to the controllers and
        // avatars in m_Assets; the scripts stop only after both are gone.
        DeleteSceneObjects();
        for (Object* asset : m_Assets)
            if (FindLiveObject(asset->GetInstanceID()) == asset)
                DestroyObjectImmediate(asset);
        m_Assets.clear();
        StopScripts();
        DurnexTest::FixtureClassRegistration() = &DurnexTest::RegisterScriptLayerClasses;
        // Swapping with an empty vector gives the buffer back, where clear() would keep its
        // capacity.
        std::vector<std::string>().swap(g_Heard);
    }

    // Makes an object that sits on no game object and lists it for TearDown, which destroys the
    // list in order of creation. The caller gets a reference and must not destroy it.
    template<class T>
    T& Asset()
    {
        T* asset = Make<T>();
        m_Assets.push_back(asset);
        return *asset;
    }

    // The two-clip scene's clip A ("Hips" moves) in a one-state controller.
    AnimatorController& HipsController()
    {
        AnimationClip& clip = Asset<AnimationClip>();
        setbindingtest::TwoClipScene().FillA(clip);
        AnimatorController& controller = Asset<AnimatorController>();
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        return controller;
    }

    // `name` > Hips, active, with an Animator and the script class `script`.
    Animator& NewCharacter(const char* name, RuntimeAnimatorController& controller, const char* script,
                           Avatar* avatar = nullptr)
    {
        GameObject& character = MakeGameObject(name);
        GameObject& hips = MakeGameObject("Hips");
        TransformOf(hips).SetParent(&TransformOf(character));
        Animator* animator = Make<Animator>();
        character.AddComponentInternal(animator);
        // The empty namespace matches the one RegisterScripts builds its classes with.
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kImageName), "", script);
        DurnexScript* asset = CreateDurnexScriptForClass(klass);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        // The behaviour is tied to its script class before it joins the game object, and both
        // components are in place before anything is activated.
        behaviour->SetScript(asset->GetInstanceID());
        character.AddComponentInternal(behaviour);
        hips.Activate();
        character.Activate();
        // The avatar and controller are set before the Animator awakes, so it wakes with its final
        // setup. A null avatar is the case of the Hips characters.
        animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(&controller);
        animator->AwakeAfterLoad(kAwakeLoadedFromFile);
        return *animator;
    }

    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.GetTransform(); }

    // Plays one frame as two passes over the manager's list. The list is held by reference and its
    // start and size are read again for the second call, so Animators that a script destroyed in
    // the first pass are no longer handed over.
    static void Frame(float delta)
    {
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }

    std::vector<Object*> m_Assets;
};

TEST_F(AnimatorScriptTest, AnOnAnimatorMoveScriptTakesTheWalkersRootMotionOver)
{
    AnimationClip& walk = Asset<AnimationClip>();
    animatorwalkerrig::FillWalkClip(walk);
    AnimatorController& controller = Asset<AnimatorController>();
    // The flags go by layer: only layer 1 is set here, and only "OnAnimatorIK 1" is heard below.
    // The test with {true, true} hears layers 0 and 1.
    animatorwalkerrig::FillWalkController(controller, walk, {false, true, false});
    Avatar& avatar = Asset<Avatar>();
    animatorwalkerrig::FillHumanoidAvatar(avatar);
    Animator& mover = NewCharacter("Mover", controller, "Mover", &avatar);
    // The control case: same clip, controller and avatar, but a script without "OnAnimatorMove",
    // so its root motion is applied as usual.
    Animator& looker = NewCharacter("Looker", controller, "Looker", &avatar);
    ASSERT_TRUE(mover.IsReady());
    ASSERT_TRUE(mover.IsHumanoid());

    for (int frame = 0; frame < 4; ++frame)
        Frame(0.05F);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"Mover OnAnimatorMove", "Looker OnAnimatorIK 1",
                                                 "Mover OnAnimatorMove", "Looker OnAnimatorIK 1",
                                                 "Mover OnAnimatorMove", "Looker OnAnimatorIK 1",
                                                 "Mover OnAnimatorMove", "Looker OnAnimatorIK 1"}))
        << "each frame: the move script, then the IK layer's callback";
    EXPECT_EQ(mover.GetGameObject().GetTransform()->GetPosition(), Vector3f(0, 0, 0)) << "the script moved nothing";
    // Four frames of 0.05 make 0.2 seconds, so the expected distance is the elapsed time times the
    // human scale.
    EXPECT_NEAR(looker.GetGameObject().GetTransform()->GetPosition().z, 0.2F * animatorwalkerrig::kHumanScale, 1e-3F)
        << "without the script the walk moves the transform";
}

TEST_F(AnimatorScriptTest, AnOnAnimatorMoveScriptDestroyingAnimatorsOfTheBatchLeavesTheOthersRunning)
{
    AnimatorController& controller = HipsController();
    Animator& a = NewCharacter("A", controller, "Mover");
    Animator& b = NewCharacter("B", controller, "Mover");
    Animator& c = NewCharacter("C", controller, "Mover");
    // Kept as an id because the reference to B dangles once the script has run.
    const InstanceID bId = b.GetInstanceID();
    Transform& hipsC = *c.GetGameObject().GetTransform()->GetChild(0);
    const Vector3f rest = hipsC.GetLocalPosition();
    // Destroyed with its child by the script, not by the fixture.
    ForgetGameObject(b.GetGameObject().GetTransform()->GetChild(0)->GetGameObject());
    ForgetGameObject(b.GetGameObject());
    // This is the game object's id, so B's script and Animator go together; the IK test destroys
    // the Animator alone.
    g_DestroyOnMove = b.GetGameObject().GetInstanceID();

    // A's script destroys B before B's root motion; the sanitizer reports
    // any use of the destroyed Animator.
    Frame(0.1F);
    // B was created between A and C and is missing between them. C's callback also found the id
    // already cleared.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"A OnAnimatorMove", "C OnAnimatorMove"}));
    EXPECT_EQ(FindLiveObject(bId), nullptr);
    EXPECT_NE(hipsC.GetLocalPosition(), rest) << "the others' post pass still writes";
    EXPECT_EQ(AnimatorManager::Get()->GetNormalList().Size(), 2u);
    EXPECT_EQ(AnimatorManager::Get()->GetNormalList()[0], &a);
}
TEST_F(AnimatorScriptTest, AnOnAnimatorIKScriptDestroyingItsAnimatorEndsOnlyThatAnimatorsPass)
{
    AnimationClip& walk = Asset<AnimationClip>();
    animatorwalkerrig::FillWalkClip(walk);
    AnimatorController& controller = Asset<AnimatorController>();
    animatorwalkerrig::FillWalkController(controller, walk, {true, true});
    Avatar& avatar = Asset<Avatar>();
    animatorwalkerrig::FillHumanoidAvatar(avatar);
    Animator& quitter = NewCharacter("Quitter", controller, "Looker", &avatar);
    Animator& stayer = NewCharacter("Stayer", controller, "Looker", &avatar);
    // The script destroys the Animator beside it.
    g_DestroyOnIK = quitter.GetInstanceID();

    // The sanitizer reports any use of the destroyed Animator.
    Frame(0.05F);
    // The quitter hears layer 0 and loses its Animator there, so its layer 1 never comes, while
    // the stayer gets both layers.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"Quitter OnAnimatorIK 0", "Stayer OnAnimatorIK 0",
                                                 "Stayer OnAnimatorIK 1"}));
    Frame(0.05F);
    // Three entries from the first frame plus the stayer's two make five. The quitter's script is
    // still alive but has no Animator left to call it.
    EXPECT_EQ(g_Heard.size(), 5u) << "the next frame: the stayer's two layers only";
    EXPECT_EQ(AnimatorManager::Get()->GetNormalList().Size(), 1u);
    EXPECT_EQ(AnimatorManager::Get()->GetNormalList()[0], &stayer);
}
} // namespace animatorscripttest
