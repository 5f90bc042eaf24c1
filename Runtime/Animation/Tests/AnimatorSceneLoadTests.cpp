// A character as the player gets it: its scene (a model hierarchy below an
// extra object) read by a level operation, its controller, clip and avatar
// read from an asset file on the loading thread. The root search finds the
// model, the controller's animation set binds every curve to the loaded
// transforms with the scene's values as defaults, and values written on a
// worker of the job scheduler reach the transforms with one flush here.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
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

namespace
{
using setbindingtest::Crc;
using setbindingtest::SetTransformCurve;

// Character > Model > Hips > Spine, and where each stands.
struct LoadedSceneNode
{
    const char* name;
    // Index of an earlier entry in kLoadedScene, or -1 for the root. A parent has to stand before
    // its children, because WriteSceneFile looks it up among the objects it has already made.
    int parent;
    // Relative to the parent, so heights add up: Spine starts at 0 + 1 + 0.5 + 0.25 = 1.75 in the
    // world.
    Vector3f position;
};
// The order fixes the path ids in the scene file: entry i gets 2i + 1 for its game object and 2i +
// 2 for its transform, so Hips (entry 2) has 5 and 6. WriteSceneFile also picks Hips and the root
// by index, so a new entry belongs at the end.
const LoadedSceneNode kLoadedScene[] = {
    {"Character", -1, Vector3f(0, 0, 0)},
    {"Model", 0, Vector3f(0, 1, 0)},
    {"Hips", 1, Vector3f(0, 0.5F, 0)},
    {"Spine", 2, Vector3f(0, 0.25F, 0.125F)},
};

// Arguments of one job, all borrowed. The struct and what it points to must live until
// CompleteGroup has returned.
struct TransformWriteJob
{
    const AnimatorSceneBindings* bindings;
    const palvic::ValueArray* values;
    const Transform* excluded;
};

// Only stores values into the transforms. Sending the changes is left to FlushAnimatedTransforms
// on the test's thread.
void* RunTransformWriteJob(void* userData)
{
    const auto& job = *static_cast<TransformWriteJob*>(userData);
    WriteTransformValues(*job.bindings, *job.values, job.excluded);
    return nullptr;
}

class AnimatorSceneLoad : public ClipLoadFixture
{
protected:
    AnimatorSceneLoad() : ClipLoadFixture("animator-scene-load") {}
    void RegisterExtraClassCallbacks() override
    {
        ClipLoadFixture::RegisterExtraClassCallbacks();
        RuntimeAnimatorController::RegisterClassCallbacks();
        AnimatorController::RegisterClassCallbacks();
        Avatar::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // The preload manager is stopped before it is destroyed, and both happen before the
        // fixture takes down what the manager may have loaded into.
        StopPreloadManager();
        DestroyPreloadManager();
        ClipLoadFixture::TearDown();
    }

    // The scene file "level1": game objects at odd path ids, their transforms after them.
    void WriteSceneFile()
    {
        std::vector<GameObject*> gameObjects;
        for (const LoadedSceneNode& node : kLoadedScene)
        {
            GameObject& gameObject = MakeGameObject(node.name, false);
            TransformOf(gameObject).SetLocalPosition(node.position);
            if (node.parent != -1)
                LinkChildRaw(*gameObjects[static_cast<size_t>(node.parent)], gameObject, false);
            // The active flag is set only once the object has its place under its parent.
            gameObject.SetActiveFlagInternal(true);
            gameObjects.push_back(&gameObject);
        }
        // Entry 2 is Hips. The quaternion has unit length (0.36 + 0.64 = 1) and turns about the y
        // axis, so it gives the bind a default that differs from identity while the heights below
        // Hips stay the same.
        TransformOf(*gameObjects[2]).SetLocalRotation(Quaternionf(0, 0.6F, 0, 0.8F));
        // Maps each live object to the path id it is written under. The numbers must agree with
        // those given to AddObject below, or the links between objects and transforms would lead
        // to the wrong entries.
        std::vector<std::pair<int32_t, PersistentReference>> table;
        for (size_t i = 0; i < gameObjects.size(); ++i)
        {
            table.push_back({gameObjects[i]->GetInstanceID(), PersistentReference{0, static_cast<int32_t>(2 * i + 1)}});
            table.push_back({TransformOf(*gameObjects[i]).GetInstanceID(), PersistentReference{0, static_cast<int32_t>(2 * i + 2)}});
        }
        {
            // The block ends the mapper's life before m_Manager is set as the mapper for the load
            // that follows.
            TableReferenceMapper mapper(table);
            SerializedFileWriter writer;
            for (size_t i = 0; i < gameObjects.size(); ++i)
            {
                writer.AddObject(static_cast<int64_t>(2 * i + 1), *gameObjects[i]);
                writer.AddObject(static_cast<int64_t>(2 * i + 2), TransformOf(*gameObjects[i]));
            }
            ASSERT_TRUE(writer.WriteFile(m_Folder.File("level1")));
        }
        SetPersistentReferenceMapper(m_Manager);
        // Destroying the root takes the whole source hierarchy with it, so the scene that is
        // loaded later does not stand beside its originals.
        DestroyGameObjectHierarchyImmediate(*gameObjects[0]);
    }

    // Root, Hips and Hips/Spine, named by their own names.
    static palvic::AvatarConstant* BuildCharacterAvatar(Avatar& avatar)
    {
        palvic::memory::Allocator& allocator = avatar.GetAllocator();
        // The ids are hashes of paths from the model, with 0 for the root itself. The clip's
        // curves use the same hashes.
        palvic::Skeleton* skeleton =
            palvictest::SkeletonWithIds({-1, 0, 1}, {0, Crc("Hips"), Crc("Hips/Spine")}, allocator);
        palvic::AvatarConstant* constant = palvic::CreateAvatarConstant(
            skeleton, palvictest::PoseOf(*skeleton, allocator), palvictest::PoseOf(*skeleton, allocator), nullptr,
            nullptr, -1, palvic::xform(), allocator);
        // One name per skeleton node: three 32-bit hashes make the 12 bytes allocated next.
        constant->m_SkeletonNameIDArray.m_Count = 3;
        auto* names = static_cast<uint32_t*>(allocator.Allocate(12, 4));
        // Unlike its path id, which is 0, the root's name is a real hash. The search by names
        // depends on it.
        names[0] = Crc("Model");
        names[1] = Crc("Hips");
        names[2] = Crc("Spine");
        constant->m_SkeletonNameIDArray.m_Data.Set(names);
        return constant;
    }

    // Finds the first game object of that name with an instance id above zero, which is how loaded
    // objects are told from those made by the test. Gives nullptr when there is none.
    static Transform* LoadedTransformNamed(const char* name)
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(GameObject::kClassID, &objects, true);
        for (Object* object : objects)
        {
            auto* gameObject = static_cast<GameObject*>(object);
            if (std::strcmp(gameObject->GetName(), name) == 0 && gameObject->GetInstanceID() > 0)
                return gameObject->GetTransform();
        }
        return nullptr;
    }
};

TEST_F(AnimatorSceneLoad, ALoadedCharacterBindsEveryCurveAndTakesItsValuesWithOneFlush)
{
    // The assets: a clip animating Model/Hips's rotation, Model/Hips/Spine's
    // position and the model root's position, its controller and the avatar.
    AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
    clip.SetName("Walk");
    // The paths start at the model, not at Character. The list of constants is empty, so there is
    // no trailing constant binding to trim and all three curves are still there after the bind.
    setbindingtest::FillSetClip(clip, 11, 0, {},
                                {SetTransformCurve(0, 1), SetTransformCurve(Crc("Hips"), 2),
                                 SetTransformCurve(Crc("Hips/Spine"), 1)});
    AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
    controller.SetName("Character");
    const palvictest::ControllerSpec spec = setbindingtest::OneLayerController();
    palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
    controller.SetControllerConstant(builder.Build(spec));
    controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
    Avatar& avatar = Make<Avatar>(kMemAnimation);
    avatar.SetName("CharacterAvatar");
    avatar.SetAvatarConstant(BuildCharacterAvatar(avatar));
    // The results come back in the order of the list: clip, controller, avatar.
    const std::vector<Object*> assets = WriteAndLoadAs<Object>({&clip, &controller, &avatar}, true);
    ASSERT_EQ(assets.size(), 3u);
    auto* loadedController = dynamic_cast<AnimatorController*>(assets[1]);
    auto* loadedAvatar = dynamic_cast<Avatar*>(assets[2]);
    ASSERT_NE(loadedController, nullptr);
    ASSERT_NE(loadedAvatar, nullptr);
    ASSERT_NE(assets[0], nullptr);
    // The awakes run here, the clip's before that of the controller listing it, and all of them
    // before the animation set is asked for.
    assets[0]->AwakeAfterLoad(kAwakeIntegrated);
    loadedController->AwakeAfterLoad(kAwakeIntegrated);
    loadedAvatar->AwakeAfterLoad(kAwakeIntegrated);
    const palvic::AvatarConstant* avatarConstant = loadedAvatar->GetAvatarConstant();
    ASSERT_NE(avatarConstant, nullptr);
    AnimationSetBindings* set = loadedController->GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->transformBindingCount, 3u);

    // The scene, through a level operation added to the (empty) current
    // scene; its shared-assets file is the one the assets came from, with no
    // PreloadData at its start, so nothing more is preloaded.
    WriteSceneFile();
    PreloadLevelOperation* operation =
        PreloadLevelOperation::CreateAndQueue("level1", "sharedassets1.assets", 1, LevelLoadMode::kAdditive, false);
    PreloadManager& preload = PreloadManagerInstance();
    // Each poll also drives the main-thread part of the load. The result is kept in a variable so
    // that the reference is given back before a failed assert can leave the test.
    const bool finished = TestSupport::WaitUntil([&] {
        preload.UpdateOnMainThread();
        return operation->HasFinished() && !preload.IsBusy();
    });
    preload.UpdateOnMainThread();
    operation->RemoveReference();
    ASSERT_TRUE(finished);
    Transform* character = LoadedTransformNamed("Character");
    Transform* model = LoadedTransformNamed("Model");
    Transform* hips = LoadedTransformNamed("Hips");
    Transform* spine = LoadedTransformNamed("Spine");
    ASSERT_NE(character, nullptr);
    ASSERT_NE(spine, nullptr);

    // The model one level below the Animator's object.
    const palvic::Skeleton* skeleton = avatarConstant->m_AvatarSkeleton.Get();
    EXPECT_EQ(FindAvatarRoot(skeleton, avatarConstant->m_SkeletonNameIDArray.Data(),
                             avatarConstant->m_SkeletonNameIDArray.Size(), *character, true),
              model);
    EXPECT_EQ(FindAvatarRoot(skeleton, avatarConstant->m_SkeletonNameIDArray.Data(),
                             avatarConstant->m_SkeletonNameIDArray.Size(), *character, false),
              character)
        << "by names the Animator's own object wins: its child carries the root node's name";

    palvictest::CountingAllocator memory;
    // Binds from the model, since the curve paths are relative to it.
    AnimatorSceneBindings* bindings = BindAnimationSetToHierarchy(*set, *model, *avatarConstant,
                                                                  *loadedController->GetControllerConstant(), true, memory);
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->transformCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_NE(bindings->transforms[i].object, nullptr) << "curve " << i << " found its transform";
    // Bindings are sorted by channel, then path hash: root position (path 0), Spine position, Hips
    // rotation.
    EXPECT_EQ(bindings->rootPositionIndex, 0);
    const palvic::ValueArray& defaults = *bindings->valueBindings->defaultValues;
    ASSERT_EQ(defaults.m_PositionCount, 2u);
    // Positions and rotations are counted separately, so the model and Spine are positions 0 and
    // 1, while Hips is quaternion 0.
    const palvic::float4 modelDefault = defaults.m_PositionValues.Get()[0];
    const palvic::float4 spineDefault = defaults.m_PositionValues.Get()[1];
    const palvic::float4 hipsDefault = defaults.m_QuaternionValues.Get()[0];
    EXPECT_EQ(Vector3f(modelDefault.x, modelDefault.y, modelDefault.z), model->GetLocalPosition());
    EXPECT_EQ(Vector3f(spineDefault.x, spineDefault.y, spineDefault.z), Vector3f(0, 0.25F, 0.125F));
    EXPECT_FLOAT_EQ(hipsDefault.y, 0.6F);
    EXPECT_FLOAT_EQ(hipsDefault.w, 0.8F);
    EXPECT_EQ(hips->GetLocalRotation().y, 0.6F);

    // New values written by a worker, then one flush on this thread.
    palvic::ValueArray* values = palvic::CreateValueArray(*bindings->valueBindings->values, memory);
    // Starting from the defaults keeps the scene's value for what is not overwritten, here the
    // model's position.
    palvic::CopyValueArray(defaults, *values);
    values->m_PositionValues.Get()[1] = palvic::float4(0, 2, 0, 0);
    values->m_QuaternionValues.Get()[0] = palvic::float4(0, 0, 0, 1);
    // New transforms hold every change until they first send one.
    character->SendPendingTransformChanges();
    // The mask must be empty here, so that a bit seen after the job can only come from the job.
    ASSERT_EQ(spine->GetPendingMask(), 0);
    // Called for its effect: it fills the matrix cache, whose survival later shows that the worker
    // sent nothing.
    spine->GetLocalToWorldMatrix();
    JobScheduler scheduler(2, JobScheduler::kDefaultGroupCount, -1);
    // The model is passed as the excluded transform. Its value is still the default, so the
    // expected heights do not depend on it.
    TransformWriteJob job = {bindings, values, model};
    const int group = scheduler.ReserveGroup(1);
    ASSERT_GE(group, 0);
    ASSERT_TRUE(scheduler.QueueJob(group, &RunTransformWriteJob, &job, nullptr));
    // Waits for the job, so the reads below come after its writes.
    scheduler.CompleteGroup(group);
    EXPECT_EQ(spine->GetLocalPosition(), Vector3f(0, 2, 0));
    EXPECT_EQ(hips->GetLocalRotation().w, 1.0F);
    EXPECT_EQ(spine->GetPendingMask(), kPositionChanged) << "the worker only stored";
    EXPECT_TRUE(spine->HasValidMatrixCache()) << "and sent nothing";
    FlushAnimatedTransforms(*model, bindings, nullptr);
    EXPECT_EQ(spine->GetPendingMask(), 0);
    EXPECT_EQ(hips->GetPendingMask(), 0);
    // Character is at 0, so the height is 1 + 0.5 + 2 = 3.5. The matrix cached before the job
    // stood for 1.75, so a stale cache would show here.
    EXPECT_EQ(spine->GetPosition(), Vector3f(0, 1 + 0.5F + 2, 0)) << "the world position follows the new values";

    // Both go back to the counting allocator they came from, which must then hold nothing.
    palvic::DestroyValueArray(values, memory);
    DestroyAnimatorSceneBindings(bindings, memory);
    EXPECT_EQ(memory.Live(), 0u);
}
} // namespace
