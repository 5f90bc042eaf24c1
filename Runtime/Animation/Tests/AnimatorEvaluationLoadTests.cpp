// Characters evaluated as the player runs them: scenes read by a level
// operation, controllers, clips and avatars read from an asset file on the
// loading thread, each character's animation set bound to its hierarchy,
// one evaluation job per character on the job scheduler writing its values
// to the transforms, and one flush per character on this thread.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ControllerEvaluation.h"
#include "Runtime/Animation/Palvic/RootMotion.h"
#include "Runtime/Animation/Palvic/MuscleCurveNames.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/AnimatorButtonRig.h"
#include "Runtime/Animation/TestSupport/AnimatorWalkerRig.h"
#include "Runtime/Animation/TestSupport/ClipLoadFixture.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"

// Named, so the helpers stay apart from other files compiled in the same unit.
namespace animatorevaluationtest
{
using setbindingtest::Crc;
using setbindingtest::SetTransformCurve;

// Character > Model > Hips > Spine, and where each stands.
struct SceneNode
{
    const char* name;
    // Index of the parent within kCharacter, or -1 for the root. A parent has to stand before its
    // children, because LoadCharacters links each node to an object it has already made.
    int parent;
    Vector3f position;
};
const SceneNode kCharacter[] = {
    {"Character", -1, Vector3f(0, 0, 0)},
    {"Model", 0, Vector3f(0, 1, 0)},
    {"Hips", 1, Vector3f(0, 0.5F, 0)},
    {"Spine", 2, Vector3f(0, 0.25F, 0.125F)},
};

// Seconds per step, so ten steps cover half a second of animation.
constexpr float kStep = 0.05F;

// One character's Animator: its bindings, runtime and clip memory.
struct Character
{
    // The two transforms belong to the loaded scene and outlive a binding. The three pointers
    // after them are made by Bind out of the fixture's m_Memory, are null while the character is
    // unbound, and are released by Unbind.
    Transform* model = nullptr;
    Transform* spine = nullptr;
    AnimatorSceneBindings* bindings = nullptr;
    palvic::ControllerRuntime* runtime = nullptr;
    palvic::ClipMemorySet* clipMemory = nullptr;
    float deltaTime = 0;
};

// The Animator's evaluation job: state machines, controller, root motion,
// then the values stored into the transforms (no message sent).
void* RunEvaluationJob(void* userData)
{
    // The pointer is to an element of m_Characters, so that vector must not grow or be sorted
    // while jobs are queued. What the job changes hangs off this one character, which is what lets
    // the characters run side by side.
    Character& character = *static_cast<Character*>(userData);
    palvic::ControllerRuntime& runtime = *character.runtime;
    const AnimatorValueBindings& values = *character.bindings->valueBindings;
    runtime.m_Input->m_DeltaTime = character.deltaTime;
    palvic::EvaluateStateMachines(*runtime.m_Avatar, *runtime.m_Input, runtime.m_Output, *runtime.m_Memory,
                                  *runtime.m_Workspace, *runtime.m_Controller, *runtime.m_ClipTable);
    palvic::EvaluateController(values, *runtime.m_Input, *runtime.m_Output, *runtime.m_Memory, *runtime.m_Workspace,
                               *character.clipMemory);
    // The humanoid test comes first because m_Human is read inside. The target's translation is in
    // the human's own units, so at scale 1.25 a length of 1 becomes 1.25; its rotation has no
    // length and is left alone. This has to happen before AccumulateAvatarX is handed the same
    // output.
    if (palvic::IsHumanoid(*runtime.m_Avatar) && runtime.m_Output->m_MotionOutput != nullptr)
    {
        palvic::MotionOutput& motion = *runtime.m_Output->m_MotionOutput;
        motion.m_TargetX.t = motion.m_TargetX.t * runtime.m_Avatar->m_Human->m_Scale;
    }
    // The accumulated placement is kept in m_Memory, not in the output, so it carries over from
    // one step to the next.
    palvic::AccumulateAvatarX(*runtime.m_Avatar, *runtime.m_Input, *runtime.m_Output, *runtime.m_Memory,
                              *runtime.m_Workspace);
    // Runs inside the job, so the transforms are only written here; Step does the flush later on
    // its own thread, once the whole group is complete.
    WriteTransformValues(*character.bindings, *runtime.m_Output->m_OutputValues, character.model);
    return nullptr;
}

class AnimatorEvaluationLoad : public ClipLoadFixture
{
protected:
    AnimatorEvaluationLoad() : ClipLoadFixture("animator-evaluation-load") {}
    // The base class registers its own classes first; the controller and avatar classes are added
    // because these tests also read objects of those types from files.
    void RegisterExtraClassCallbacks() override
    {
        ClipLoadFixture::RegisterExtraClassCallbacks();
        RuntimeAnimatorController::RegisterClassCallbacks();
        AnimatorController::RegisterClassCallbacks();
        Avatar::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // A failed ASSERT can leave characters bound, so they are released here whatever the test
        // got to. Characters a test has unbound itself pass through again with null pointers. This
        // comes before the fixture's own teardown takes the loaded objects down, and before the
        // live count is checked.
        for (Character& character : m_Characters)
            Unbind(character);
        StopPreloadManager();
        DestroyPreloadManager();
        ClipLoadFixture::TearDown();
        EXPECT_EQ(m_Memory.Live(), 0u);
    }

    // A clip whose one curve set holds Model/Hips/Spine's scale at `scale`.
    static void FillScaleClip(AnimationClip& clip, float scale)
    {
        // The path is relative to Model, the transform Bind starts from, and must hash to the same
        // ID as the avatar's third node. The 3 selects the scale channel, with one value for each
        // axis.
        setbindingtest::FillSetClip(clip, 0, 0, {scale, scale, scale}, {SetTransformCurve(Crc("Hips/Spine"), 3)});
    }

    // Root, Hips and Hips/Spine, named by their own names.
    static palvic::AvatarConstant* BuildCharacterAvatar(Avatar& avatar)
    {
        palvic::memory::Allocator& allocator = avatar.GetAllocator();
        // The first list gives each node's parent by index, the second its ID. An ID is the hash
        // of the whole path below the root, so the last node is "Hips/Spine" here but plain
        // "Spine" in the name table filled further down.
        palvic::Skeleton* skeleton =
            palvictest::SkeletonWithIds({-1, 0, 1}, {0, Crc("Hips"), Crc("Hips/Spine")}, allocator);
        palvic::AvatarConstant* constant = palvic::CreateAvatarConstant(
            skeleton, palvictest::PoseOf(*skeleton, allocator), palvictest::PoseOf(*skeleton, allocator), nullptr,
            nullptr, -1, palvic::xform(), allocator);
        constant->m_SkeletonNameIDArray.m_Count = 3;
        // Three 4-byte hashes make the 12 bytes, matching the count of 3 set above and the three
        // skeleton nodes. The block comes from the avatar's allocator, like the skeleton and the
        // poses.
        auto* names = static_cast<uint32_t*>(allocator.Allocate(12, 4));
        names[0] = Crc("Model");
        names[1] = Crc("Hips");
        names[2] = Crc("Spine");
        constant->m_SkeletonNameIDArray.m_Data.Set(names);
        return constant;
    }

    // The assets written to "sharedassets1.assets" and read back: the two
    // clips, the controller and the avatar.
    bool LoadCharacterAssets(float duration)
    {
        AnimationClip& idle = Make<AnimationClip>(kMemAnimation);
        idle.SetName("Idle");
        FillScaleClip(idle, 1);
        AnimationClip& grow = Make<AnimationClip>(kMemAnimation);
        grow.SetName("Grow");
        FillScaleClip(grow, 1.2F);
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        animatorbuttonrig::FillButtonController(controller, duration);
        // Idle takes position 0 in the clip list and Grow position 1.
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&idle));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&grow));
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        avatar.SetName("ButtonAvatar");
        avatar.SetAvatarConstant(BuildCharacterAvatar(avatar));
        // The results are taken by position, in the order of this list: clips at 0 and 1,
        // controller at 2, avatar at 3.
        const std::vector<Object*> assets = WriteAndLoadAs<Object>({&idle, &grow, &controller, &avatar}, true);
        if (assets.size() != 4 || assets[0] == nullptr || assets[1] == nullptr)
            return false;
        // A dynamic_cast of null gives null, so the check after these casts catches an asset that
        // was not read as well as one of the wrong type.
        m_Controller = dynamic_cast<AnimatorController*>(assets[2]);
        m_Avatar = dynamic_cast<Avatar*>(assets[3]);
        if (m_Controller == nullptr || m_Avatar == nullptr)
            return false;
        // Awakened in list order, so both clips come before the controller that lists them, and
        // only after all four are known to be there.
        for (Object* asset : assets)
            asset->AwakeAfterLoad(kAwakeIntegrated);
        // Bind dereferences both of these without a check, so a load that lacks either has to fail
        // here.
        return m_Avatar->GetAvatarConstant() != nullptr && m_Controller->GetAnimationSetBindings() != nullptr;
    }

    // The scene file "level1" with `count` characters, through a level
    // operation added to the current scene; then each loaded model and spine.
    bool LoadCharacters(int count)
    {
        std::vector<GameObject*> gameObjects;
        std::vector<std::pair<int32_t, PersistentReference>> table;
        for (int c = 0; c < count; ++c)
        {
            // Index of this character's root in the flat list. For the third character it is 8, so
            // its Spine, whose parent is node 2, is linked to object 10.
            const size_t first = gameObjects.size();
            for (const SceneNode& node : kCharacter)
            {
                GameObject& gameObject = MakeGameObject(node.name, false);
                // The character's number is added to the local x of every node, not just the
                // root's. Model's local x therefore identifies the character after loading, and
                // character 0 keeps exactly the positions in kCharacter.
                TransformOf(gameObject).SetLocalPosition(node.position + Vector3f(static_cast<float>(c), 0, 0));
                if (node.parent != -1)
                    LinkChildRaw(*gameObjects[first + static_cast<size_t>(node.parent)], gameObject, false);
                gameObject.SetActiveFlagInternal(true);
                gameObjects.push_back(&gameObject);
            }
        }
        for (size_t i = 0; i < gameObjects.size(); ++i)
        {
            // Object i is given ID 2i + 1 and its transform 2i + 2, so object 3 has 7 and 8. The
            // writer loop below must use the same numbers, or references between the objects would
            // point at the wrong entries.
            table.push_back({gameObjects[i]->GetInstanceID(), PersistentReference{0, static_cast<int32_t>(2 * i + 1)}});
            table.push_back(
                {TransformOf(*gameObjects[i]).GetInstanceID(), PersistentReference{0, static_cast<int32_t>(2 * i + 2)}});
        }
        {
            // The block limits the table mapper to the writing; after it, m_Manager is set as the
            // mapper for the load.
            TableReferenceMapper mapper(table);
            SerializedFileWriter writer;
            for (size_t i = 0; i < gameObjects.size(); ++i)
            {
                writer.AddObject(static_cast<int64_t>(2 * i + 1), *gameObjects[i]);
                writer.AddObject(static_cast<int64_t>(2 * i + 2), TransformOf(*gameObjects[i]));
            }
            if (!writer.WriteFile(m_Folder.File("level1")))
                return false;
        }
        SetPersistentReferenceMapper(m_Manager);
        // The stride is the number of nodes per character, so each index is a root, and its
        // children go with it. The originals must be gone before the search below, which looks for
        // objects named "Model".
        for (size_t i = 0; i < gameObjects.size(); i += std::size(kCharacter))
            DestroyGameObjectHierarchyImmediate(*gameObjects[i]);
        PreloadLevelOperation* operation =
            PreloadLevelOperation::CreateAndQueue("level1", "sharedassets1.assets", 1, LevelLoadMode::kAdditive, false);
        PreloadManager& preload = PreloadManagerInstance();
        // Loading needs this thread as well as the loading thread, so the wait itself pumps the
        // manager. It ends when the operation is finished and the manager is idle, or gives up and
        // returns false.
        const bool finished = TestSupport::WaitUntil([&] {
            preload.UpdateOnMainThread();
            return operation->HasFinished() && !preload.IsBusy();
        });
        preload.UpdateOnMainThread();
        // Dropped before the result is tested, so the reference is released on the failing path
        // too.
        operation->RemoveReference();
        if (!finished)
            return false;
        std::vector<Object*> objects;
        FindAllObjectsOfClass(GameObject::kClassID, &objects, true);
        for (Object* object : objects)
        {
            auto* gameObject = static_cast<GameObject*>(object);
            if (std::strcmp(gameObject->GetName(), "Model") != 0 || gameObject->GetInstanceID() <= 0)
                continue;
            Character character;
            character.model = gameObject->GetTransform();
            // Each level must have exactly one child before GetChild(0) is called. Any other shape
            // leaves spine null and fails the load.
            Transform* hips = character.model->GetChildrenCount() == 1 ? character.model->GetChild(0) : nullptr;
            character.spine = hips != nullptr && hips->GetChildrenCount() == 1 ? hips->GetChild(0) : nullptr;
            if (character.spine == nullptr)
                return false;
            m_Characters.push_back(character);
        }
        // The search promises no order. Sorting by Model's local x, which is the character's
        // number, makes index i here the i-th character written.
        std::sort(m_Characters.begin(), m_Characters.end(), [](const Character& a, const Character& b) {
            return a.model->GetLocalPosition().x < b.model->GetLocalPosition().x;
        });
        return static_cast<int>(m_Characters.size()) == count;
    }

    bool Bind(Character& character)
    {
        const palvic::ControllerConstant& controller = *m_Controller->GetControllerConstant();
        const AnimationSetBindings& set = *m_Controller->GetAnimationSetBindings();
        const palvic::AvatarConstant& avatar = *m_Avatar->GetAvatarConstant();
        // The bindings come first because the other two are built from them: the runtime takes its
        // values from valueBindings, and the clip memory takes the sampleVaryingCurvesOnly flag.
        character.bindings = BindAnimationSetToHierarchy(set, *character.model, avatar, controller, true, m_Memory);
        if (character.bindings == nullptr)
            return false;
        character.runtime = palvic::CreateControllerRuntime(&avatar, controller, *set.animationSet,
                                                            *character.bindings->valueBindings->values, true, m_Memory);
        character.clipMemory = palvic::CreateAnimationSetMemory(
            *set.animationSet, character.bindings->sampleVaryingCurvesOnly, m_Memory);
        // If just one of the two was made, it stays in the character, where Unbind finds and
        // releases it.
        return character.runtime != nullptr && character.clipMemory != nullptr;
    }

    void Unbind(Character& character)
    {
        // Released in the reverse of the order in which Bind made them.
        palvic::DestroyAnimationSetMemory(character.clipMemory, m_Memory);
        palvic::DestroyControllerRuntime(character.runtime, m_Memory);
        DestroyAnimatorSceneBindings(character.bindings, m_Memory);
        // Keeps the two scene transforms and resets the rest, so the pointers are null again and
        // deltaTime is back to 0. A test that binds again must set deltaTime again.
        character = Character{character.model, character.spine};
    }

    // One step of every character: a job each, then a flush each.
    void Step(JobScheduler& scheduler)
    {
        const int group = scheduler.ReserveGroup(static_cast<int>(m_Characters.size()));
        // An ASSERT in a helper returns from Step only; the calling test records the failure but
        // runs on.
        ASSERT_GE(group, 0);
        for (Character& character : m_Characters)
            ASSERT_TRUE(scheduler.QueueJob(group, &RunEvaluationJob, &character, nullptr));
        // The flushes below work on transforms the jobs write, so the whole group has to be
        // complete first.
        scheduler.CompleteGroup(group);
        for (Character& character : m_Characters)
        {
            FlushAnimatedTransforms(*character.model, character.bindings, nullptr);
            // A step with a delta of 0 does not use up the first evaluation; the flag falls after
            // the first step that moves time.
            if (character.deltaTime != 0)
                character.runtime->m_Memory->m_FirstEval = false;
        }
    }

    static bool& Pressed(Character& character)
    {
        // A reference to the controller's first bool value, which the tests use as the button's
        // trigger. The character must be bound, and the reference is good only until Unbind
        // destroys the runtime. Set it between steps, while no job is running.
        return palvic::GetControllerMemory(*character.runtime).m_Values->m_BoolValues[0];
    }

    palvictest::CountingAllocator m_Memory;
    AnimatorController* m_Controller = nullptr;
    Avatar* m_Avatar = nullptr;
    std::vector<Character> m_Characters;
};

TEST_F(AnimatorEvaluationLoad, ALoadedButtonGrowsItsChildAfterItsTriggerAndConsumesTheTrigger)
{
    ASSERT_TRUE(LoadCharacterAssets(0.25F));
    ASSERT_TRUE(LoadCharacters(1));
    Character& character = m_Characters[0];
    ASSERT_TRUE(Bind(character));
    character.deltaTime = kStep;
    JobScheduler scheduler(2, JobScheduler::kDefaultGroupCount, -1);
    // One step before the press shows the resting scale, so the growth checked later can only come
    // from the trigger.
    Step(scheduler);
    EXPECT_EQ(character.spine->GetLocalScale(), Vector3f(1, 1, 1)) << "idle";
    Pressed(character) = true;
    // Ten steps of 0.05 come to 0.5, twice the 0.25 given to LoadCharacterAssets, so the growth
    // has ended by the time the scale is read.
    for (int step = 0; step < 10; ++step)
        Step(scheduler);
    const Vector3f scale = character.spine->GetLocalScale();
    EXPECT_NEAR(scale.x, 1.2F, 1e-5F);
    EXPECT_NEAR(scale.y, 1.2F, 1e-5F);
    EXPECT_NEAR(scale.z, 1.2F, 1e-5F);
    EXPECT_FALSE(Pressed(character)) << "the transition consumed it";
    EXPECT_EQ(character.spine->GetPendingMask(), 0) << "flushed";
    EXPECT_EQ(character.spine->GetLocalPosition(), Vector3f(0, 0.25F, 0.125F)) << "unanimated channels stay";
}

TEST_F(AnimatorEvaluationLoad, AHundredButtonsGiveTheSameTransformsOnNoWorkersAndOnThree)
{
    ASSERT_TRUE(LoadCharacterAssets(0.3F));
    ASSERT_TRUE(LoadCharacters(100));
    std::vector<std::vector<Vector3f>> results;
    // Both passes use the same loaded characters, but each binds them anew, so the second starts
    // with fresh state machines.
    for (int workers : {0, 3})
    {
        JobScheduler scheduler(workers, JobScheduler::kDefaultGroupCount, -1);
        for (size_t i = 0; i < m_Characters.size(); ++i)
        {
            ASSERT_TRUE(Bind(m_Characters[i]));
            // The deltas run from 0.05 (i % 7 is 0) to 0.08 (i % 7 is 6), so characters pressed at
            // the same step still differ in how far they get. They are set in each pass because
            // Unbind clears them.
            m_Characters[i].deltaTime = kStep * (1 + static_cast<float>(i % 7) * 0.1F);
        }
        for (int step = 0; step < 12; ++step)
        {
            // Character i is pressed at step i % 12: some are still cross-fading at the end.
            for (size_t i = 0; i < m_Characters.size(); ++i)
            {
                if (static_cast<int>(i % 12) == step)
                    Pressed(m_Characters[i]) = true;
            }
            Step(scheduler);
        }
        std::vector<Vector3f> scales;
        for (Character& character : m_Characters)
        {
            // Read before the reset below, which puts the spine back to scale 1 so that the second
            // pass starts from the same transforms as the first.
            scales.push_back(character.spine->GetLocalScale());
            Unbind(character);
            character.spine->SetLocalScale(Vector3f(1, 1, 1));
        }
        results.push_back(scales);
    }
    ASSERT_EQ(results[0].size(), 100u);
    int fading = 0;
    for (size_t i = 0; i < results[0].size(); ++i)
    {
        // Compared for equality, without a tolerance: the number of workers must not change the
        // result at all.
        EXPECT_EQ(results[0][i], results[1][i]) << "character " << i;
        // The conditional binds more loosely than the &&, so 1 is added only when the scale lies
        // strictly between the two bounds, clear of both the idle 1 and the grown 1.2.
        fading += results[0][i].x > 1.0001F && results[0][i].x < 1.1999F ? 1 : 0;
    }
    EXPECT_GT(fading, 0) << "some characters were caught in their cross-fade";
    // Character 0 is pressed before the first step and gets all twelve, 0.6 in time against the
    // 0.3 given to the load. Character 11 is pressed before the last and gets only that one.
    EXPECT_NEAR(results[0][0].x, 1.2F, 1e-5F) << "pressed first, long grown";
    EXPECT_EQ(results[0][11].x, 1.0F) << "pressed at the last step: the fade has not moved yet";
}

TEST_F(AnimatorEvaluationLoad, AHumanoidAvatarAndClipFromFilesMoveTheAvatarByTheClipsRootMotion)
{
    // A walk whose motion frame goes 1 m forward (in the human's own units)
    // over its one second, on the five-bone humanoid of scale 1.25.
    AnimationClip& walk = Make<AnimationClip>(kMemAnimation);
    animatorwalkerrig::FillWalkClip(walk);
    AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
    animatorwalkerrig::FillWalkController(controller, walk);
    Avatar& avatar = Make<Avatar>(kMemAnimation);
    animatorwalkerrig::FillHumanoidAvatar(avatar);
    const std::vector<Object*> assets = WriteAndLoadAs<Object>({&walk, &controller, &avatar}, true);
    ASSERT_EQ(assets.size(), 3u);
    // The fixture's members are set by hand, since LoadCharacterAssets would make the button's
    // controller and avatar. Bind then works on the walker's without any change.
    m_Controller = dynamic_cast<AnimatorController*>(assets[1]);
    m_Avatar = dynamic_cast<Avatar*>(assets[2]);
    ASSERT_NE(assets[0], nullptr);
    ASSERT_NE(m_Controller, nullptr);
    ASSERT_NE(m_Avatar, nullptr);
    for (Object* asset : assets)
        asset->AwakeAfterLoad(kAwakeIntegrated);
    const palvic::AvatarConstant* human = m_Avatar->GetAvatarConstant();
    ASSERT_NE(human, nullptr);
    ASSERT_TRUE(palvic::IsHumanoid(*human)) << "the human was read with the avatar";
    ASSERT_FLOAT_EQ(human->m_Human->m_Scale, 1.25F);

    ASSERT_TRUE(LoadCharacters(1));
    Character& character = m_Characters[0];
    ASSERT_TRUE(Bind(character));
    character.deltaTime = kStep;
    JobScheduler scheduler(3, JobScheduler::kDefaultGroupCount, -1);
    for (int step = 0; step < 10; ++step)
        Step(scheduler);
    // The placement is read from the runtime's memory, where the steps have added it up, not from
    // a transform.
    const palvic::xform& avatarX = character.runtime->m_Memory->m_AvatarX;
    // Ten steps of 0.05 s play half of the one-second clip: 0.5 m in the human's units, times
    // 1.25, is 0.625.
    EXPECT_NEAR(avatarX.t.z, 0.5F * 1.25F, 1e-3F) << "half the clip's metre, at the human's scale";
    EXPECT_NEAR(avatarX.t.x, 0, 1e-4F);
    // A w near 1 is a rotation near identity: the walk goes straight ahead without turning the
    // avatar.
    EXPECT_NEAR(avatarX.q.w, 1, 1e-5F);
}
} // namespace animatorevaluationtest
