// A controller's animation set bound to the scene of one Animator: the
// transform, float and reference records, the constant-binding trim, the
// defaults read from the scene and the controller, the skeleton and exposed
// transforms, the writers, and the watch that empties records of destroyed
// objects.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <zlib.h>
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

namespace
{
using setbindingtest::Crc;
using setbindingtest::SetFloatCurve;
using setbindingtest::SetTransformCurve;

// A component with three animatable floats that counts the animation notices it gets.
class SceneBindingProbe : public Component
{
    ORVEL_OBJECT_CLASS(SceneBindingProbe, Component, 235)
    ORVEL_OBJECT_TRANSFERS()
public:
    SceneBindingProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<SceneBindingProbe>(&ProduceObject<SceneBindingProbe>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    // Counts kAwakeAfterAnimation alone, so the awakes a component gets for other reasons do not
    // disturb the exact counts of 1 that the job-write test expects after ApplyFloatValues.
    void AwakeAfterLoad(AwakeMode mode) override
    {
        if (mode == kAwakeAfterAnimation)
            ++notices;
    }

    // The tests read and write these fields directly, and one compares the address of m_A with the
    // target stored in a float record. The binding therefore has to point into the component
    // itself, not at a copy.
    float m_A = 0;
    float m_B = 0;
    float m_C = 0;
    int notices = 0;

private:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The name strings are what the curves are matched by: MakeSet hashes the same texts with
        // Crc to name its attributes. Changing a string here without changing it there leaves that
        // curve unbound.
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_C, "m_C");
    }
};

// Paths and attributes use the same hash. The root is the exception: its path is written as a
// literal 0 and does not go through this function.
uint32_t ScenePathCrc(const char* text)
{
    return Crc(text);
}

class AnimatorSceneBindingsTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        SceneBindingProbe::RegisterClassCallbacks();
        AnimationClip::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        // The base set-up runs first because the lines below create game objects, and the binding
        // registry is filled before a test binds its first curve.
        SceneTest::SetUp();
        EnsureAnimationBindingRegistry();
        // Model (1, 2, 3) > Hips (a probe; rotation about z) > Spine.
        m_Model = MakeGameObject("Model").GetTransform();
        m_Model->SetLocalPosition(Vector3f(1, 2, 3));
        m_Hips = Child("Hips", *m_Model);
        // The quaternion has unit length, 0.36 + 0.64 = 1, so normalising it leaves it as it is.
        // It is a turn of about 74 degrees about z, well away from the identity that several tests
        // expect after a write.
        m_Hips->SetLocalRotation(Quaternionf(0, 0, 0.6F, 0.8F));
        m_Spine = Child("Spine", *m_Hips);
        m_Probe = &AddComponent<SceneBindingProbe>(*m_Hips->GetGameObjectPtr());
        // The three values differ from each other and from the field default 0, so a default read
        // from the wrong field shows up. All three are exact in binary, which lets the tests
        // compare them with EXPECT_EQ.
        m_Probe->m_A = 0.25F;
        m_Probe->m_B = 0.5F;
        m_Probe->m_C = 0.75F;
    }
    void TearDown() override
    {
        // The set is released while its allocator and the scene still exist. In a test that never
        // calls MakeSet, m_Set is still null when this line is reached.
        DestroyAnimationSetBindings(m_Set, m_SetMemory);
        SceneTest::TearDown();
    }

    // Creates the object first and attaches it afterwards. Siblings are therefore added in call
    // order, which the test with two children named "Hips" relies on. The last parameter lets a
    // test ask for another transform class, as the panel test does.
    static Transform* Child(const char* name, Transform& parent, ClassID transformClass = Transform::kClassID)
    {
        Transform* child = MakeGameObject(name, true, transformClass).GetTransform();
        child->SetParent(&parent);
        return child;
    }

    // The set of one clip: streamed position of the root, rotation of
    // "Hips", position of "Hips/Spine", the probe's three floats and the
    // Animator parameter "Speed"; then the constant bindings given.
    const AnimationSetBindings& MakeSet(const std::vector<GenericBinding>& constantBindings,
                                        const std::vector<float>& constants)
    {
        // The second argument of SetTransformCurve is the channel: 1 for position, 2 for rotation,
        // 3 for scale. Path 0 in the first entry is the root, the Animator's own transform.
        std::vector<GenericBinding> bindings = {SetTransformCurve(0, 1),
                                                SetTransformCurve(ScenePathCrc("Hips"), 2),
                                                SetTransformCurve(ScenePathCrc("Hips/Spine"), 1),
                                                SetFloatCurve(SceneBindingProbe::kClassID, Crc("m_A"), 0, ScenePathCrc("Hips")),
                                                SetFloatCurve(SceneBindingProbe::kClassID, Crc("m_B"), 0, ScenePathCrc("Hips")),
                                                SetFloatCurve(SceneBindingProbe::kClassID, Crc("m_C"), 0, ScenePathCrc("Hips")),
                                                SetFloatCurve(95, Crc("Speed"))};
        // Constant bindings go behind the streamed ones, in the order of their numbers in
        // `constants`. A position or scale takes three floats, so a caller that passes two
        // constant scales must pass six numbers.
        bindings.insert(bindings.end(), constantBindings.begin(), constantBindings.end());
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        // The sum counts the streamed floats in binding order: 3 for the root position, 4 for the
        // Hips rotation, 3 for the Spine position and 4 for the single floats, 14 in all. A
        // streamed binding added above has to be counted here too.
        setbindingtest::FillSetClip(clip, 3 + 4 + 3 + 4, 0, constants, bindings);
        palvictest::ControllerSpec spec;
        spec.machines.resize(1);
        spec.machines[0].states.resize(1);
        // Two layers, with a mask given to the second only, produce one layer without root motion
        // and one with it. The first test checks both results.
        spec.layers.resize(2);
        // The first element with the bone's path decides; a later one at weight 0 does not.
        spec.layers[1].skeletonMask = {palvic::SkeletonMaskElement(), palvic::SkeletonMaskElement()};
        spec.layers[1].skeletonMask[0].m_PathHash = ScenePathCrc("Hips");
        spec.layers[1].skeletonMask[0].m_Weight = 1;
        spec.layers[1].skeletonMask[1].m_PathHash = ScenePathCrc("Hips");
        palvictest::ParameterSpec speed;
        speed.id = Crc("Speed");
        // This default appears nowhere in the scene, so finding 0.625 among the float defaults
        // shows that the value was taken from the controller.
        speed.floatValue = 0.625F;
        spec.parameters = {speed};
        palvictest::ControllerConstantBuilder builder(m_ConstantMemory);
        m_Controller = builder.Build(spec);
        AnimationClipList list;
        list.PushBack(PPtr<AnimationClip>(&clip));
        // Each call overwrites m_Set, and TearDown destroys only the last one. A test that needs a
        // second set has to destroy the first before calling again. m_Controller is replaced as
        // well and always belongs to the latest call.
        m_Set = CreateAnimationSetBindings(m_Controller, list, m_SetMemory);
        EXPECT_NE(m_Set, nullptr);
        return *m_Set;
    }

    // Root, Hips, Hips/Spine; Hips is the root-motion bone, the pose's
    // node i stands at (i, 2i, 0). `humanBones` is the human index array.
    palvic::AvatarConstant& MakeAvatar(const std::vector<int32_t>& humanBones, const std::vector<uint32_t>& names = {})
    {
        // The parent indices form a chain: node 0 has no parent, node 1 hangs below 0 and node 2
        // below 1. The ids are the path hashes that the clip's bindings use, with 0 for the root,
        // so a binding's path can be matched to a node.
        palvic::Skeleton* skeleton = palvictest::SkeletonWithIds(
            {-1, 0, 1}, {0, ScenePathCrc("Hips"), ScenePathCrc("Hips/Spine")}, m_AvatarMemory);
        palvic::AvatarConstant* avatar = palvic::CreateAvatarConstant(
            skeleton, palvictest::PoseOf(*skeleton, m_AvatarMemory), nullptr, nullptr, nullptr, 1, palvic::xform(),
            m_AvatarMemory);
        // With an empty vector the index array stays as the avatar was created, which gives the
        // tests their generic avatar. An entry of -1 marks a human bone without a node.
        if (!humanBones.empty())
        {
            // The indices are copied into the avatar's allocator because the avatar keeps a
            // pointer to them, while the vector passed in is usually a temporary that ends with
            // the call.
            auto* bones = static_cast<int32_t*>(m_AvatarMemory.Allocate(4 * humanBones.size(), 4));
            std::memcpy(bones, humanBones.data(), 4 * humanBones.size());
            avatar->m_HumanSkeletonIndexArray.m_Count = static_cast<uint32_t>(humanBones.size());
            avatar->m_HumanSkeletonIndexArray.m_Data.Set(bones);
        }
        // The name list may be longer than the skeleton. The test of exposed transforms passes
        // four names for three nodes to show that a name past the last node is not followed.
        if (!names.empty())
        {
            auto* copy = static_cast<uint32_t*>(m_AvatarMemory.Allocate(4 * names.size(), 4));
            std::memcpy(copy, names.data(), 4 * names.size());
            avatar->m_SkeletonNameIDArray.m_Count = static_cast<uint32_t>(names.size());
            avatar->m_SkeletonNameIDArray.m_Data.Set(copy);
        }
        return *avatar;
    }

    // The place of a transform binding in the set, -1 when absent.
    static int TransformPlace(const AnimationSetBindings& set, const char* path, uint32_t channel)
    {
        // The empty path has to become 0, the value MakeSet gives the root binding. The tests use
        // the result directly as an index, so they ask only for bindings they have put into the
        // set.
        const uint32_t hash = path[0] == '\0' ? 0 : ScenePathCrc(path);
        for (uint32_t i = 0; i < set.transformBindingCount; ++i)
            if (set.transformBindings[i].path == hash && set.transformBindings[i].channel == channel)
                return static_cast<int>(i);
        return -1;
    }
    // Comparing the attribute alone is enough here because the four float curves of MakeSet have
    // different names. The place found is also the index into the bound float records and into the
    // float values, which keep the set's order.
    static int FloatPlace(const AnimationSetBindings& set, const char* attribute)
    {
        for (uint32_t i = 0; i < set.floatBindingCount; ++i)
            if (set.floatBindings[i].attribute == Crc(attribute))
                return static_cast<int>(i);
        return -1;
    }

    // Controllers and avatars are allocated here and stay valid as long as the fixture does.
    // Bindings point at them without owning them, so they have to outlive every binding made in a
    // test.
    palvic::memory::ChainedAllocator m_ConstantMemory{4096};
    palvic::memory::ChainedAllocator m_AvatarMemory{4096};
    palvic::memory::PalvicAllocator m_SetMemory{kMemAnimation};
    // Receives the bindings, value arrays and poses, but not the set, the controller or the
    // avatar. A test can therefore expect Live() to be 0 once it has destroyed what it created
    // from this allocator.
    palvictest::CountingAllocator m_Memory;
    palvic::ControllerConstant* m_Controller = nullptr;
    // Owned by the fixture: made by MakeSet with m_SetMemory and released with the same allocator
    // in TearDown.
    AnimationSetBindings* m_Set = nullptr;
    Transform* m_Model = nullptr;
    Transform* m_Hips = nullptr;
    Transform* m_Spine = nullptr;
    SceneBindingProbe* m_Probe = nullptr;
};

// Binds with trimming off and follows one clip through the whole result: the records, the indices
// of the root channels, the default values, the node table and the layer flags.
TEST_F(AnimatorSceneBindingsTest, EveryCurveBindsAndTheDefaultsComeFromTheSceneAndTheController)
{
    // The constant scale equals the scene's scale, so trimming would drop it. It is bound here
    // only because the bind call passes false for the optimisation.
    const AnimationSetBindings& set = MakeSet({SetTransformCurve(ScenePathCrc("Hips/Spine"), 3)}, {1, 1, 1});
    palvic::AvatarConstant& avatar = MakeAvatar({});
    AnimatorSceneBindings* bindings = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, false, m_Memory);
    ASSERT_NE(bindings, nullptr);

    ASSERT_EQ(bindings->transformCount, 4u) << "without the optimisation every transform binding";
    for (uint32_t i = 0; i < bindings->transformCount; ++i)
    {
        EXPECT_EQ(bindings->transforms[i].kind, static_cast<int32_t>(set.transformBindings[i].channel)) << i;
        EXPECT_NE(bindings->transforms[i].object, nullptr) << i;
    }
    EXPECT_EQ(bindings->transforms[TransformPlace(set, "", 1)].object, m_Model);
    EXPECT_EQ(bindings->transforms[TransformPlace(set, "Hips", 2)].object, m_Hips);
    // This index counts within the position values, not over all transform bindings. A value of -1
    // means that the set has no root curve for that channel.
    EXPECT_EQ(bindings->rootPositionIndex, 0) << "the root's position is the first position binding";
    EXPECT_EQ(bindings->rootRotationIndex, -1);
    EXPECT_EQ(bindings->rootScaleIndex, -1);
    EXPECT_TRUE(HasRootTransformChannels(*bindings));
    // 11 is 3 + 8. The tests below expect 3 when no scale record finds a transform, so the 8 is
    // the part that stands for scale.
    EXPECT_EQ(bindings->changedMask, 11) << "a scale is bound";
    EXPECT_FALSE(bindings->rectFlag);

    ASSERT_EQ(bindings->floatCount, 4u);
    const int a = FloatPlace(set, "m_A");
    const int speed = FloatPlace(set, "Speed");
    EXPECT_EQ(bindings->floats[a].object, m_Probe);
    // The record points straight at the field inside the component, so a write needs no lookup.
    // The pointer is valid only while the component lives, which is why destroyed objects have to
    // be watched.
    EXPECT_EQ(bindings->floats[a].target, &m_Probe->m_A);
    // The parameter keeps its record although nothing is written through it. Without that entry
    // the float records would no longer line up with the float values.
    EXPECT_EQ(bindings->floats[speed].kind, kUnboundBinding) << "a parameter curve writes no object";

    const AnimatorValueBindings& values = *bindings->valueBindings;
    EXPECT_EQ(values.values->m_ValueArray.Size(), set.animationSet->m_Values->m_ValueArray.Size());
    const palvic::ValueArray& defaults = *values.defaultValues;
    const palvic::float4 rootPosition = defaults.m_PositionValues.Get()[0];
    EXPECT_EQ(std::vector<float>({rootPosition.x, rootPosition.y, rootPosition.z, rootPosition.w}),
              std::vector<float>({1, 2, 3, 0}));
    // Each kind of value has its own array and its own numbering. The Hips rotation is therefore
    // at 0 among the quaternions, although the set also holds position bindings.
    const palvic::float4 hipsRotation = defaults.m_QuaternionValues.Get()[0];
    EXPECT_FLOAT_EQ(hipsRotation.z, 0.6F);
    EXPECT_FLOAT_EQ(hipsRotation.w, 0.8F);
    EXPECT_EQ(defaults.m_ScaleValues.Get()[0].x, 1.0F);
    EXPECT_EQ(defaults.m_FloatValues.Get()[a], 0.25F);
    EXPECT_EQ(defaults.m_FloatValues.Get()[FloatPlace(set, "m_C")], 0.75F);
    EXPECT_EQ(defaults.m_FloatValues.Get()[speed], 0.625F) << "the parameter's default from the controller";

    // Node table: Hips has the rotation, Spine the position and the scale.
    ASSERT_EQ(values.nodeCount, 3u);
    // For each skeleton node the table gives the slot in the array of that kind, or -1 when
    // nothing animates it. Spine's position is slot 1 because the root holds slot 0, while its
    // scale is slot 0 as the only scale.
    EXPECT_EQ(values.nodeIndices[0].position, 0);
    EXPECT_EQ(values.nodeIndices[1].rotation, 0);
    EXPECT_EQ(values.nodeIndices[1].position, -1);
    EXPECT_EQ(values.nodeIndices[2].position, 1);
    EXPECT_EQ(values.nodeIndices[2].scale, 0);
    // Root motion on Hips: the second layer's mask gives it a weight, the first has none.
    ASSERT_EQ(values.layerCount, 2u);
    EXPECT_FALSE(values.layerHasRootMotion[0]);
    EXPECT_TRUE(values.layerHasRootMotion[1]);
    // The avatar and the animation set are referenced, not copied, so both must stay alive for as
    // long as these bindings are used.
    EXPECT_EQ(values.avatar, &avatar);
    EXPECT_EQ(values.animationSet, set.animationSet);

    DestroyAnimatorSceneBindings(bindings, m_Memory);
    EXPECT_EQ(m_Memory.Live(), 0u) << "everything is given back";
}

// Paths are resolved once, during the bind. Later changes of name do not reach existing records,
// and a path that matches nothing leaves a record with a null object.
TEST_F(AnimatorSceneBindingsTest, PathsTakeTheFirstTransformAndTheSceneAsItWasWhenBound)
{
    // A second "Hips" below the model comes after the first in the walk.
    Transform* twin = Child("Hips", *m_Model);
    const AnimationSetBindings& set = MakeSet({}, {});
    palvic::AvatarConstant& avatar = MakeAvatar({});
    // The capture starts before the first bind, so its count covers both the bind that finds every
    // path and the later one that misses the renamed bone.
    TestSupport::LogCapture log;
    AnimatorSceneBindings* bindings = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, false, m_Memory);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->transforms[TransformPlace(set, "Hips", 2)].object, m_Hips) << "the first collected transform";
    EXPECT_NE(bindings->transforms[TransformPlace(set, "Hips", 2)].object, twin);

    // Renamed after binding: the records keep what they found until the next bind.
    m_Spine->GetGameObjectPtr()->SetName("Chest");
    EXPECT_EQ(bindings->transforms[TransformPlace(set, "Hips/Spine", 1)].object, m_Spine);
    // Both bindings exist over the same scene at once and are destroyed separately. The new one no
    // longer finds "Hips/Spine" because the object is now reached as "Hips/Chest".
    AnimatorSceneBindings* again = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, false, m_Memory);
    EXPECT_EQ(again->transforms[TransformPlace(set, "Hips/Spine", 1)].object, nullptr);
    EXPECT_EQ(log.Count(), 0u) << "binding logs nothing, found or not";
    DestroyAnimatorSceneBindings(again, m_Memory);
    DestroyAnimatorSceneBindings(bindings, m_Memory);
    EXPECT_EQ(m_Memory.Live(), 0u);
}

TEST_F(AnimatorSceneBindingsTest, TrailingConstantBindingsAtTheirSceneValueAreDropped)
{
    palvic::AvatarConstant& avatar = MakeAvatar({});
    // Two constant scales, both (1 1 1) as in the scene.
    const AnimationSetBindings& set = MakeSet(
        {SetTransformCurve(ScenePathCrc("Hips/Spine"), 3), SetTransformCurve(ScenePathCrc("Hips"), 3)}, {1, 1, 1, 1, 1, 1});
    ASSERT_EQ(set.transformBindingCount, 5u);
    // Trimming may only remove bindings from this place on. The three before it vary over time, so
    // their present scene value says nothing about later frames.
    ASSERT_EQ(set.varyingTransformCount, 3);
    const uint32_t allValues = set.animationSet->m_Values->m_ValueArray.Size();

    AnimatorSceneBindings* trimmed = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, true, m_Memory);
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->transformCount, 3u) << "both constants hold in the scene already";
    EXPECT_EQ(trimmed->changedMask, 3) << "no scale is bound";
    // The size counts values, not floats: each dropped scale takes away one entry, although it was
    // stored in the clip as three numbers.
    EXPECT_EQ(trimmed->valueBindings->values->m_ValueArray.Size(), allValues - 2);
    EXPECT_EQ(trimmed->valueBindings->nodeIndices[2].scale, -1);
    DestroyAnimatorSceneBindings(trimmed, m_Memory);

    // A scale within 1e-5 of the constant still counts as held, on either
    // side; one beyond it keeps itself and every binding before it.
    const int spineScale = TransformPlace(set, "Hips/Spine", 3);
    // The expected count is derived from the place of the Spine scale because the set decides the
    // order of the two constants. At place 3 four bindings remain and the Hips scale behind it is
    // dropped. At place 4 all five remain.
    struct ToleranceCase
    {
        float sceneScaleZ;
        uint32_t boundTransforms;
    };
    // The offsets lie on both sides of the limit: 5e-6 and 8e-6 are below 1e-5, and 1.2e-5 is
    // above it. Floats near 1 are about 1e-7 apart or closer, so rounding the literals cannot move
    // a case across the limit.
    const ToleranceCase tolerances[] = {{1.000005F, 3u},
                                        {1.000008F, 3u},
                                        {0.999992F, 3u},
                                        {1.000012F, static_cast<uint32_t>(spineScale + 1)},
                                        {0.999988F, static_cast<uint32_t>(spineScale + 1)}};
    for (const ToleranceCase& c : tolerances)
    {
        SCOPED_TRACE(testing::Message() << "scene scale z " << c.sceneScaleZ);
        // The comparison reads the scene during the bind, so the scale has to be set before each
        // bind and a new binding made for every case.
        m_Spine->SetLocalScale(Vector3f(1, 1, c.sceneScaleZ));
        AnimatorSceneBindings* near = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, true, m_Memory);
        ASSERT_NE(near, nullptr);
        EXPECT_EQ(near->transformCount, c.boundTransforms);
        DestroyAnimatorSceneBindings(near, m_Memory);
    }
    m_Spine->SetLocalScale(Vector3f(1, 1, 1.5F));
    AnimatorSceneBindings* kept = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, true, m_Memory);
    EXPECT_EQ(kept->transformCount, static_cast<uint32_t>(spineScale + 1));
    EXPECT_EQ(kept->changedMask, 11);
    // With the Spine scale at place 3 this is allValues - (5 - 4), one value fewer. At place 4
    // nothing is subtracted.
    EXPECT_EQ(kept->valueBindings->values->m_ValueArray.Size(), allValues - (5 - static_cast<uint32_t>(spineScale + 1)));
    DestroyAnimatorSceneBindings(kept, m_Memory);

    // A root without the bound children: only the root's own binding finds a transform.
    Transform& bare = *MakeGameObject("Bare").GetTransform();
    AnimatorSceneBindings* lonely = BindAnimationSetToHierarchy(set, bare, avatar, *m_Controller, false, m_Memory);
    // The set still contains two scales, but neither finds its transform below "Bare". The mask
    // follows the transforms found, not the curves in the set.
    EXPECT_EQ(lonely->changedMask, 3);
    EXPECT_EQ(lonely->floats[FloatPlace(set, "m_A")].kind, kUnboundBinding);
    EXPECT_EQ(lonely->transforms[TransformPlace(set, "Hips", 2)].object, nullptr);
    DestroyAnimatorSceneBindings(lonely, m_Memory);
    EXPECT_EQ(m_Memory.Live(), 0u);
}

TEST_F(AnimatorSceneBindingsTest, WithoutAHierarchyConstantsAreComparedWithTheAvatarPose)
{
    palvic::AvatarConstant& avatar = MakeAvatar({});
    // The pose's Spine (node 2) has scale 1: a constant scale of 1 is left out.
    const AnimationSetBindings& held = MakeSet({SetTransformCurve(ScenePathCrc("Hips/Spine"), 3)}, {1, 1, 1});
    const uint32_t allValues = held.animationSet->m_Values->m_ValueArray.Size();
    // The skeleton variant compares constants with the avatar's pose, where
    // BindAnimationSetToHierarchy compares them with the scene. The rest of the trimming rule is
    // the same.
    AnimatorSceneBindings* trimmed = BindAnimationSetToSkeleton(held, *m_Model, avatar, *m_Controller, true, m_Memory);
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->valueBindings->values->m_ValueArray.Size(), allValues - 1);
    EXPECT_EQ(trimmed->valueBindings->nodeIndices[2].scale, -1);
    DestroyAnimatorSceneBindings(trimmed, m_Memory);
    // MakeSet is about to overwrite m_Set, so the first set has to go now. Clearing the pointer
    // keeps TearDown from seeing a freed set. `held` refers to that set and must not be used below
    // this line.
    DestroyAnimationSetBindings(m_Set, m_SetMemory);
    m_Set = nullptr;

    const AnimationSetBindings& differs = MakeSet({SetTransformCurve(ScenePathCrc("Hips/Spine"), 3)}, {2, 2, 2});
    AnimatorSceneBindings* kept = BindAnimationSetToSkeleton(differs, *m_Model, avatar, *m_Controller, true, m_Memory);
    ASSERT_NE(kept, nullptr);
    // The size taken from the first set can be reused because both sets have the same bindings and
    // differ only in the constants.
    EXPECT_EQ(kept->valueBindings->values->m_ValueArray.Size(), allValues);
    EXPECT_EQ(kept->valueBindings->nodeIndices[2].scale, 0);
    // The clip's constant is 2, but a default is the value that holds without animation, so it
    // remains the pose's 1.
    EXPECT_EQ(kept->valueBindings->defaultValues->m_ScaleValues.Get()[0].x, 1.0F) << "the default is the pose's";
    DestroyAnimatorSceneBindings(kept, m_Memory);
    EXPECT_EQ(m_Memory.Live(), 0u);
}

// Writing and notifying are separate steps. WriteTransformValues stores the values and marks them
// as pending, and FlushAnimatedTransforms later sends the changes and clears the marks.
TEST_F(AnimatorSceneBindingsTest, JobWritesStoreWithoutNoticeAndOneFlushSendsThem)
{
    const AnimationSetBindings& set = MakeSet({SetTransformCurve(ScenePathCrc("Hips/Spine"), 3)}, {1, 1, 1});
    palvic::AvatarConstant& avatar = MakeAvatar({});
    AnimatorSceneBindings* bindings = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, false, m_Memory);
    ASSERT_NE(bindings, nullptr);
    const AnimatorValueBindings& valueBindings = *bindings->valueBindings;
    palvic::ValueArray* values = palvic::CreateValueArray(*valueBindings.values, m_Memory);
    // Starting from the defaults gives every slot a valid value, so the slots the test does not
    // set write back what the scene already holds.
    palvic::CopyValueArray(*valueBindings.defaultValues, *values);
    values->m_PositionValues.Get()[0] = palvic::float4(9, 9, 9, 0);
    values->m_PositionValues.Get()[1] = palvic::float4(0, 0.5F, 0, 0);
    // The length is 2 on purpose: a w of 1 on the transform afterwards can only come from
    // normalising during the write.
    values->m_QuaternionValues.Get()[0] = palvic::float4(0, 0, 0, 2);
    values->m_ScaleValues.Get()[0] = palvic::float4(2, 2, 2, 0);

    // Reading the matrix fills the cache. It has to be valid before the write, otherwise the later
    // check that the write left it alone would prove nothing.
    m_Spine->GetLocalToWorldMatrix();
    ASSERT_TRUE(m_Spine->HasValidMatrixCache());
    // The last argument names the transform to leave out. Position slot 0 holds (9, 9, 9) for the
    // root, so Model still standing at (1, 2, 3) shows that the record was skipped.
    WriteTransformValues(*bindings, *values, m_Model);
    EXPECT_EQ(m_Model->GetLocalPosition(), Vector3f(1, 2, 3)) << "the Animator's own transform is skipped";
    EXPECT_EQ(m_Spine->GetLocalPosition(), Vector3f(0, 0.5F, 0));
    EXPECT_EQ(m_Spine->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(m_Hips->GetLocalRotation().w, 1.0F) << "rotations are normalised";
    EXPECT_EQ(m_Spine->GetPendingMask(), kPositionChanged | kScaleChanged);
    EXPECT_EQ(m_Hips->GetPendingMask(), kRotationChanged);
    EXPECT_TRUE(m_Spine->HasValidMatrixCache()) << "no change was sent";

    // Only the scene records are flushed here. The null stands for the skeleton bindings, which
    // this test does not have.
    FlushAnimatedTransforms(*m_Model, bindings, nullptr);
    EXPECT_EQ(m_Spine->GetPendingMask(), 0);
    EXPECT_EQ(m_Hips->GetPendingMask(), 0);
    EXPECT_FALSE(m_Spine->HasValidMatrixCache()) << "the flush sent the changes";

    // The root channels are written to the given transform and sent at once.
    WriteRootTransformValues(*bindings, *values, *m_Model);
    EXPECT_EQ(m_Model->GetLocalPosition(), Vector3f(9, 9, 9));
    EXPECT_EQ(m_Model->GetPendingMask(), 0);

    // Three changed fields of one component: one notice.
    values->m_FloatValues.Get()[FloatPlace(set, "m_A")] = 1;
    values->m_FloatValues.Get()[FloatPlace(set, "m_B")] = 2;
    values->m_FloatValues.Get()[FloatPlace(set, "m_C")] = 3;
    // The three records share one object, so the component is told once after its fields are
    // stored and not once per field. In the second call every field already equals its value and
    // no notice is sent.
    ApplyFloatValues(*bindings, *values);
    EXPECT_EQ(m_Probe->m_B, 2.0F);
    EXPECT_EQ(m_Probe->notices, 1);
    ApplyFloatValues(*bindings, *values);
    EXPECT_EQ(m_Probe->notices, 1) << "nothing changed";
    // The set has only transform and float curves, so this covers the call with no reference
    // records to apply.
    ApplyReferenceValues(*bindings, *values);

    palvic::DestroyValueArray(values, m_Memory);
    DestroyAnimatorSceneBindings(bindings, m_Memory);
}

TEST_F(AnimatorSceneBindingsTest, ARectTransformMakesEveryWriteCompareFirst)
{
    Transform* panel = Child("Panel", *m_Model, 224);
    (void)panel;
    const AnimationSetBindings& set = MakeSet({SetTransformCurve(ScenePathCrc("Panel"), 1)}, {5, 5, 5});
    palvic::AvatarConstant& avatar = MakeAvatar({});
    AnimatorSceneBindings* bindings = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, false, m_Memory);
    ASSERT_NE(bindings, nullptr);
    // One RectTransform among the bound objects sets the flag for the whole binding. The moves
    // below are made on Spine, an ordinary Transform, and are compared first all the same.
    EXPECT_TRUE(bindings->rectFlag);
    palvic::ValueArray* values = palvic::CreateValueArray(*bindings->valueBindings->values, m_Memory);
    palvic::CopyValueArray(*bindings->valueBindings->defaultValues, *values);
    const int spine = TransformPlace(set, "Hips/Spine", 1);
    int positionSlot = 0;
    // The position array numbers only position bindings, so those placed before Spine's are
    // counted. With the order root position, Hips rotation, Spine position, the place is 2 but the
    // slot is 1.
    for (int i = 0; i < spine; ++i)
        positionSlot += set.transformBindings[i].channel == 1 ? 1 : 0;
    // The compare's distance is 1e-5: a squared change below 1e-10 is ignored.
    const Vector3f spineAtBind = m_Spine->GetLocalPosition();
    struct MoveCase
    {
        float moveY;
        int pending;
    };
    // Squared, a move of 8e-6 is 6.4e-11 and stays below 1e-10, while 1.2e-5 gives 1.44e-10 and
    // counts as a change. Both signs are tried because the distance has none.
    const MoveCase moves[] = {{1e-6F, 0}, {8e-6F, 0}, {-8e-6F, 0}, {1.2e-5F, kPositionChanged},
                              {-1.2e-5F, kPositionChanged}, {0.5F, kPositionChanged}};
    for (const MoveCase& c : moves)
    {
        SCOPED_TRACE(testing::Message() << "moved by " << c.moveY);
        // Each case starts from the same position with nothing pending. Without the reset and the
        // flush, a mark left by the case before would be taken for the result of this one.
        m_Spine->SetLocalPosition(spineAtBind);
        FlushAnimatedTransforms(*m_Model, bindings, nullptr);
        ASSERT_EQ(m_Spine->GetPendingMask(), 0);
        values->m_PositionValues.Get()[positionSlot].y = spineAtBind.y + c.moveY;
        WriteTransformValues(*bindings, *values, m_Model);
        EXPECT_EQ(m_Spine->GetPendingMask(), c.pending);
        EXPECT_EQ(m_Hips->GetPendingMask(), 0) << "the same rotation is no change";
    }
    palvic::DestroyValueArray(values, m_Memory);
    DestroyAnimatorSceneBindings(bindings, m_Memory);
}

TEST_F(AnimatorSceneBindingsTest, DestroyedObjectsLeaveTheirRecordsAndTheCallbacksGoWithTheBindings)
{
    const AnimationSetBindings& set = MakeSet({SetTransformCurve(ScenePathCrc("Hips/Spine"), 3)}, {1, 1, 1});
    palvic::AvatarConstant& avatar = MakeAvatar({});
    AnimatorSceneBindings* bindings = BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, false, m_Memory);
    ASSERT_NE(bindings, nullptr);
    // Model, Hips, Spine and the probe (bound three times) are watched once each.
    EXPECT_EQ(bindings->watched.count, 4u);
    palvic::ValueArray* values = palvic::CreateValueArray(*bindings->valueBindings->values, m_Memory);
    palvic::CopyValueArray(*bindings->valueBindings->defaultValues, *values);

    // Only the component is destroyed, and its game object and transform stay. The three float
    // records are emptied in place, so the indices of the records behind them do not shift.
    DestroyObjectImmediate(m_Probe);
    for (int place : {FloatPlace(set, "m_A"), FloatPlace(set, "m_B"), FloatPlace(set, "m_C")})
    {
        EXPECT_EQ(bindings->floats[place].kind, kUnboundBinding);
        EXPECT_EQ(bindings->floats[place].object, nullptr);
        EXPECT_EQ(bindings->floats[place].target, nullptr);
        // A value that differs from the old fields makes sure the following ApplyFloatValues has
        // something to write and must pass over the emptied records.
        values->m_FloatValues.Get()[place] = 4;
    }
    ApplyFloatValues(*bindings, *values);

    // The spine goes: its records are emptied, the others still get their values.
    GameObject* spineObject = m_Spine->GetGameObjectPtr();
    // Destroying the game object takes its transform with it, so both records on "Hips/Spine",
    // position and scale, lose their object.
    DestroyObjectImmediate(spineObject);
    EXPECT_EQ(bindings->transforms[TransformPlace(set, "Hips/Spine", 1)].object, nullptr);
    EXPECT_EQ(bindings->transforms[TransformPlace(set, "Hips/Spine", 3)].object, nullptr);
    values->m_QuaternionValues.Get()[0] = palvic::float4(0, 1, 0, 0);
    // With null as the last argument no transform is left out, so the root record is written too.
    // Its value is still the default read from Model.
    WriteTransformValues(*bindings, *values, nullptr);
    EXPECT_EQ(m_Hips->GetLocalRotation().y, 1.0F);
    FlushAnimatedTransforms(*m_Model, bindings, nullptr);

    // The bindings go before the objects they watch, which is the opposite order to the
    // destruction above. The two destroy calls that end the test then run with no binding left to
    // tell.
    DestroyAnimatorSceneBindings(bindings, m_Memory);
    palvic::DestroyValueArray(values, m_Memory);
    EXPECT_EQ(m_Memory.Live(), 0u);
    // No callback is left: destroying bound objects afterwards touches nothing freed.
    DestroyObjectImmediate(m_Hips->GetGameObjectPtr());
    DestroyObjectImmediate(m_Model->GetGameObjectPtr());
}

TEST_F(AnimatorSceneBindingsTest, RotationsWithoutADirectionAreWrittenAsTheIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // None of the four can be normalised: the first has length 0, the next two hold a component
    // that is not finite, and the square of 1e-30 is about 1e-60, which a float rounds to 0.
    const std::vector<palvic::float4> undirected = {palvic::float4(0, 0, 0, 0), palvic::float4(nan, 0, 0, 1),
                                                   palvic::float4(infinity, 0, 0, 1), palvic::float4(1e-30F, 0, 0, 0)};
    const AnimationSetBindings& set = MakeSet({}, {});
    // The first human bone is node 2, so its ancestor Hips is bound in the skeleton as well. The
    // same transform can then be written by both paths in the loop.
    palvic::AvatarConstant& avatar = MakeAvatar({2, -1});
    AnimatorSceneBindings* bindings =
        BindAnimationSetToHierarchy(set, *m_Model, avatar, *m_Controller, false, m_Memory);
    ASSERT_NE(bindings, nullptr);
    AvatarTransformBindings* skeleton = BindAvatarSkeletonTransforms(*m_Model, avatar, m_Memory);
    ASSERT_NE(skeleton, nullptr);
    palvic::ValueArray* values = palvic::CreateValueArray(*bindings->valueBindings->values, m_Memory);
    palvic::CopyValueArray(*bindings->valueBindings->defaultValues, *values);
    palvic::SkeletonPose* pose = palvictest::PoseOf(*avatar.m_AvatarSkeleton.Get(), m_Memory);
    const Quaternionf identity(0, 0, 0, 1);
    for (const palvic::float4& value : undirected)
    {
        SCOPED_TRACE(testing::Message() << value.x << " " << value.y << " " << value.z << " " << value.w);
        // The write job: the hips' rotation is the set's only rotation value.
        m_Hips->SetLocalRotation(Quaternionf(0, 0, 0.6F, 0.8F));
        // The hips were just turned away from the identity, so an identity found afterwards comes
        // from this write and not from the case before.
        values->m_QuaternionValues.Get()[0] = value;
        WriteTransformValues(*bindings, *values, m_Model);
        EXPECT_EQ(m_Hips->GetLocalRotation(), identity);
        // The skeleton pose, into the bound bones.
        m_Hips->SetLocalRotation(Quaternionf(0, 0, 0.6F, 0.8F));
        pose->m_X[1].q = value;
        WriteSkeletonPoseToTransforms(*skeleton, *pose);
        EXPECT_EQ(m_Hips->GetLocalRotation(), identity);
        // Clears the pending marks of both writers, so each value starts with nothing left over
        // from the previous one.
        FlushAnimatedTransforms(*m_Model, bindings, skeleton);
    }
    palvic::DestroySkeletonPose(pose, m_Memory);
    palvic::DestroyValueArray(values, m_Memory);
    DestroyAvatarTransformBindings(skeleton, m_Memory);
    DestroyAnimatorSceneBindings(bindings, m_Memory);
    EXPECT_EQ(m_Memory.Live(), 0u);
}

TEST_F(AnimatorSceneBindingsTest, SkeletonSlotsBindTheHumanBonesAndTheirAncestorsOnly)
{
    // The human's first bone is Spine: Spine, Hips and the root are bound.
    palvic::AvatarConstant& human = MakeAvatar({2, -1});
    // Binding starts at the first human bone and climbs through the parent indices: node 2, then
    // 1, then 0. The -1 in the second entry adds nothing.
    AvatarTransformBindings* bound = BindAvatarSkeletonTransforms(*m_Model, human, m_Memory);
    ASSERT_NE(bound, nullptr);
    ASSERT_EQ(bound->nodeCount, 3u);
    EXPECT_EQ(bound->nodes[0], m_Model);
    EXPECT_EQ(bound->nodes[1], m_Hips);
    EXPECT_EQ(bound->nodes[2], m_Spine);
    EXPECT_EQ(bound->boundFlag, 3);

    // The pose goes to every node but the root: position and normalised rotation.
    palvic::SkeletonPose* pose = palvictest::PoseOf(*human.m_AvatarSkeleton.Get(), m_Memory);
    pose->m_X[1].q = palvic::float4(0, 0, 0, 3);
    // The pose has scale 1 for this node, so a scale of 2 that survives the write shows that the
    // pose's scale is not applied.
    m_Spine->SetLocalScale(Vector3f(2, 2, 2));
    WriteSkeletonPoseToTransforms(*bound, *pose);
    EXPECT_EQ(m_Model->GetLocalPosition(), Vector3f(1, 2, 3));
    // Node 1 of the pose stands at (1, 2, 0) and node 2 at (2, 4, 0). Each is written as a local
    // position, with no parent offset added.
    EXPECT_EQ(m_Hips->GetLocalPosition(), Vector3f(1, 2, 0));
    EXPECT_EQ(m_Hips->GetLocalRotation().w, 1.0F);
    EXPECT_EQ(m_Spine->GetLocalPosition(), Vector3f(2, 4, 0));
    EXPECT_EQ(m_Spine->GetLocalScale(), Vector3f(2, 2, 2)) << "scale is not written";
    EXPECT_EQ(m_Hips->GetPendingMask(), kPositionChanged | kRotationChanged);
    FlushAnimatedTransforms(*m_Model, nullptr, bound);
    EXPECT_EQ(m_Hips->GetPendingMask(), 0);

    DestroyObjectImmediate(m_Spine->GetGameObjectPtr());
    EXPECT_EQ(bound->nodes[2], nullptr) << "a destroyed transform empties its slot";
    // The slot of the destroyed Spine is null now, so this write has to pass over it.
    WriteSkeletonPoseToTransforms(*bound, *pose);
    DestroyAvatarTransformBindings(bound, m_Memory);

    // Only a mapped bone (Hips), no first bone: Hips alone.
    palvic::AvatarConstant& mapped = MakeAvatar({-1, 1});
    // The climb to the ancestors belongs to the first entry only. Here that entry is -1, so Hips
    // is bound through the second one and the root stays empty.
    AvatarTransformBindings* hipsOnly = BindAvatarSkeletonTransforms(*m_Model, mapped, m_Memory);
    EXPECT_EQ(hipsOnly->nodes[0], nullptr);
    EXPECT_EQ(hipsOnly->nodes[1], m_Hips);
    DestroyAvatarTransformBindings(hipsOnly, m_Memory);

    // A generic avatar binds nothing.
    palvic::AvatarConstant& generic = MakeAvatar({});
    AvatarTransformBindings* none = BindAvatarSkeletonTransforms(*m_Model, generic, m_Memory);
    // An avatar without human indices still gets a table with a slot for each node, but every slot
    // is null and the flag stays 0.
    EXPECT_EQ(none->boundFlag, 0);
    for (uint32_t i = 0; i < none->nodeCount; ++i)
        EXPECT_EQ(none->nodes[i], nullptr) << i;
    DestroyAvatarTransformBindings(none, m_Memory);
    palvic::DestroySkeletonPose(pose, m_Memory);
    EXPECT_EQ(m_Memory.Live(), 0u);
}

TEST_F(AnimatorSceneBindingsTest, WithoutAHierarchyDirectChildrenFollowTheirNodes)
{
    // Names: node 1 is "Hips"; "Body" is listed beyond the skeleton's nodes.
    palvic::AvatarConstant& avatar =
        MakeAvatar({}, {Crc("Model"), Crc("Hips"), Crc("Spine"), Crc("Body")});
    // "Body" is the fourth name, index 3, while the skeleton has nodes 0 to 2. The name is found
    // in the list but has no node to follow.
    Transform* body = Child("Body", *m_Model);
    Transform* skin = Child("Skin", *m_Model);
    Mesh& mesh = Make<Mesh>();
    // The hash is that of the bone's path, which is also the id of node 2. This is how Skin gets a
    // node to follow although its own name is not in the list.
    mesh.SetRootBoneNameHash(ScenePathCrc("Hips/Spine"));
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(*skin->GetGameObjectPtr());
    renderer.SetMesh(&mesh);
    Transform* plain = Child("Plain", *m_Model);
    (void)plain;

    AvatarTransformBindings* exposed = BindExposedTransforms(*m_Model, avatar, m_Memory);
    ASSERT_NE(exposed, nullptr);
    // Only direct children of the model are considered, so Spine, a child of Hips, is not among
    // them. The two entries keep the order in which the children were added.
    ASSERT_EQ(exposed->exposedCount, 2u) << "Hips by its name, Skin by its mesh's root bone; Body and Plain follow nothing";
    EXPECT_EQ(exposed->exposed[0].transform, m_Hips);
    EXPECT_EQ(exposed->exposed[0].nodeByName, 1);
    EXPECT_EQ(exposed->exposed[0].followedNode, 1);
    EXPECT_EQ(exposed->exposed[1].transform, skin);
    // The node found by name and the node followed are stored separately. For Skin the name gives
    // -1 and the mesh's root bone supplies node 2. For Hips both are node 1.
    EXPECT_EQ(exposed->exposed[1].nodeByName, -1);
    EXPECT_EQ(exposed->exposed[1].followedNode, 2);
    (void)body;

    palvic::SkeletonPose* pose = palvictest::PoseOf(*avatar.m_AvatarSkeleton.Get(), m_Memory);
    pose->m_X[2].q = palvic::float4(0, 0, 2, 0);
    WriteExposedTransforms(*exposed, *pose);
    // The pose is written in world space: Skin ends at (2, 4, 0) although its parent Model stands
    // at (1, 2, 3).
    EXPECT_EQ(skin->GetPosition(), Vector3f(2, 4, 0));
    EXPECT_FLOAT_EQ(skin->GetRotation().z, 1.0F) << "the world rotation, normalised";
    EXPECT_EQ(m_Hips->GetPosition(), Vector3f(1, 2, 0));
    palvic::DestroySkeletonPose(pose, m_Memory);
    DestroyAvatarTransformBindings(exposed, m_Memory);

    // The skeleton mode binds floats by node: the probe's path is node 1.
    const AnimationSetBindings& set = MakeSet({}, {});
    AnimatorSceneBindings* bindings = BindAnimationSetToSkeleton(set, *m_Model, avatar, *m_Controller, false, m_Memory);
    ASSERT_NE(bindings, nullptr);
    // In skeleton mode no transform of the scene is bound, so the mask is 0 too. The transform
    // curves still have their values and defaults, while floats go to the component found through
    // its node.
    EXPECT_EQ(bindings->transformCount, 0u);
    EXPECT_EQ(bindings->changedMask, 0);
    EXPECT_EQ(bindings->floats[FloatPlace(set, "m_A")].object, m_Probe);
    // The defaults of the transform values come from the avatar's pose.
    const palvic::ValueArray& defaults = *bindings->valueBindings->defaultValues;
    // The scene has the root at x = 1 and the pose has node 0 at x = 0, so 0 shows which of the
    // two was read. The float default below still comes from the probe in the scene.
    EXPECT_EQ(defaults.m_PositionValues.Get()[0].x, 0.0F);
    EXPECT_EQ(defaults.m_PositionValues.Get()[1].x, 2.0F) << "Spine's position from pose node 2";
    EXPECT_EQ(defaults.m_FloatValues.Get()[FloatPlace(set, "m_A")], 0.25F);
    DestroyAnimatorSceneBindings(bindings, m_Memory);
    EXPECT_EQ(m_Memory.Live(), 0u);
}
} // namespace
