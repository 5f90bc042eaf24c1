// Merging the bindings of a controller's clips into one value layout: slot
// order, constant transform properties moved behind the varying ones,
// per-clip curve tables, layer masks, parameter routing and the gravity
// weight, checked against a layout worked out by hand.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Animation/TestSupport/SetBindingLayoutChecks.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using namespace setbindingtest;

// The distinct bindings of all clips in the order the set lists them.
void SortDistinct(std::vector<GenericBinding>& bindings)
{
    // Sorting has to come first, because std::unique drops only neighbouring duplicates.
    std::sort(bindings.begin(), bindings.end(), AnimationSetBindingLess);
    bindings.erase(std::unique(bindings.begin(), bindings.end(),
                               [](const GenericBinding& a, const GenericBinding& b) {
                                   // Two bindings count as one property when neither orders before
                                   // the other. This uses the merge's own comparison instead of
                                   // field equality, so transform bindings that differ only in
                                   // fields the comparison ignores collapse here too.
                                   return !AnimationSetBindingLess(a, b) && !AnimationSetBindingLess(b, a);
                               }),
                   bindings.end());
}

// Gives the tests a controller constant, clips made through the scene, and a merge whose
// allocations are counted. A test builds the constant first, then fills clips, calls Create, and
// destroys the result through m_Allocator before checking that nothing is live.
class AnimationSetBindingsTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { AnimationClip::RegisterClassCallbacks(); }

    // BuildConstant must have run before this, since the merge returns null for a null constant.
    // List order is kept, so clip i here is record i in the animation set, and a null pointer in
    // the vector becomes an entry that refers to no clip.
    AnimationSetBindings* Create(const std::vector<AnimationClip*>& clips)
    {
        AnimationClipList list;
        for (AnimationClip* clip : clips)
            list.PushBack(PPtr<AnimationClip>(clip));
        return CreateAnimationSetBindings(m_Constant, list, m_Allocator);
    }
    // The scene's controller and its two clips, filled.
    std::pair<AnimationClip*, AnimationClip*> MakeTwoClips(const TwoClipScene& scene)
    {
        // Building the constant here lets a caller go straight on to Create. The pair keeps the
        // scene's order, A then B, which the layout check relies on when it is given the clips.
        BuildConstant(scene.Controller());
        AnimationClip& a = Make<AnimationClip>(kMemAnimation);
        AnimationClip& b = Make<AnimationClip>(kMemAnimation);
        scene.FillA(a);
        scene.FillB(b);
        return {&a, &b};
    }
    void BuildConstant(const palvictest::ControllerSpec& spec)
    {
        palvictest::ControllerConstantBuilder builder(m_ConstantAllocator);
        m_Constant = builder.Build(spec);
    }

    // Kept apart from the constant's allocator so that Live() counts only what the merge
    // allocated. With one shared allocator the constant's blocks would still be counted after the
    // bindings are destroyed, and the checks for 0 would fail.
    palvictest::CountingAllocator m_Allocator;
    palvictest::CountingAllocator m_ConstantAllocator;
    palvic::ControllerConstant* m_Constant = nullptr;
};

TEST_F(AnimationSetBindingsTest, TwoClipsGiveTheHandWorkedLayout)
{
    const TwoClipScene scene;
    const auto [first, second] = MakeTwoClips(scene);
    AnimationClip& a = *first;
    AnimationClip& b = *second;
    AnimationSetBindings* bindings = Create({&a, &b});
    ASSERT_NE(bindings, nullptr);

    // The check reads memory owned by the bindings, so it has to run before they are destroyed.
    ExpectTwoClipLayout(*bindings, scene, a, b);
    DestroyAnimationSetBindings(bindings, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), 0u) << "everything the bindings owned is freed";
}

// Merging keeps its lists on the calling thread's "TempAlloc" stack. On a
// thread of its own with a fresh stack, the stack must have been used and
// must be empty again, with nothing spilled to the overflow allocator.
TEST_F(AnimationSetBindingsTest, MergingScratchLivesOnTheThreadStackAndIsGivenBack)
{
    const TwoClipScene scene;
    const auto [first, second] = MakeTwoClips(scene);
    AnimationClip& a = *first;
    AnimationClip& b = *second;
    AnimationClipList list;
    list.PushBack(PPtr<AnimationClip>(&a));
    list.PushBack(PPtr<AnimationClip>(&b));

    AnimationSetBindings* bindings = nullptr;
    // The starting values are ones the expectations below reject: a peak of 0, one used byte, one
    // entry and an overflow of -1. If the worker did not reach its measurements, the test could
    // not pass by accident.
    size_t peak = 0, used = 1, entries = 1;
    int64_t overflow = -1;
    bool hadStack = false;
    // The lambda captures by reference, so the main thread must not touch these locals until join
    // returns. The join also makes the worker's writes visible to the checks that follow.
    std::thread worker([&] {
        MemoryManagerThreadInitialize(256 * 1024);
        StackAllocator* stack = MemoryManagerDetail::ActiveThreadStack();
        hadStack = stack != nullptr;
        // Without a stack the merge is skipped and the remaining code still reaches the thread
        // cleanup. The failure is then reported through hadStack on the main thread, where a fatal
        // assertion ends the test itself and not just the lambda.
        if (stack != nullptr)
        {
            bindings = CreateAnimationSetBindings(m_Constant, list, m_Allocator);
            // The figures are copied out while the stack still exists, because the cleanup at the
            // end of the thread takes it down.
            peak = stack->PeakUsedBytes();
            used = stack->UsedBytes();
            entries = static_cast<size_t>(stack->BlockCount());
            overflow = stack->OverflowPeak();
        }
        MemoryManagerThreadCleanup();
    });
    worker.join();
    ASSERT_TRUE(hadStack);
    ASSERT_NE(bindings, nullptr);
    EXPECT_GT(peak, 0u) << "the merge lists were taken from the thread's stack";
    EXPECT_EQ(used, 0u) << "and all given back";
    EXPECT_EQ(entries, 0u);
    EXPECT_EQ(overflow, 0) << "nothing went past the stack";
    // The worker's stack has been cleaned up by this point, so the layout must hold without
    // relying on any of the scratch memory used while merging.
    ExpectTwoClipLayout(*bindings, scene, a, b);
    DestroyAnimationSetBindings(bindings, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), 0u);
}

// Many clips sharing some of many float properties: each property once, in
// the merge order, and every clip's table leading each of its properties
// to that clip's own curve.
TEST_F(AnimationSetBindingsTest, ManyClipsSharingPropertiesMergeEachOnceInOrder)
{
    palvictest::ControllerSpec spec = OneLayerController();
    BuildConstant(spec);
    // Over 256 distinct properties: the sort then goes byte by byte.
    const int kClips = 6;
    // Of the 150 properties in a clip, 50 have f divisible by 3 and are shared by all six clips.
    // The other 100 are shared within a pair of clips, and there are three pairs, so the distinct
    // total is 50 + 3 * 100 = 350.
    const int kPerClip = 150;
    std::vector<AnimationClip*> clips;
    std::vector<std::vector<GenericBinding>> clipBindings;
    std::vector<GenericBinding> expected;
    for (int c = 0; c < kClips; ++c)
    {
        std::vector<GenericBinding> bindings;
        for (int f = 0; f < kPerClip; ++f)
        {
            // Every third property is shared by all clips; the others by pairs of clips.
            const int owner = f % 3 == 0 ? -1 : c / 2;
            // The owner is part of the name, so the hash differs between pairs. For f = 4, clips 0
            // and 1 both use "m_Value4_0" while clips 2 and 3 use "m_Value4_1"; for f = 3 every
            // clip uses "m_Value3_-1".
            const std::string name = "m_Value" + std::to_string(f) + "_" + std::to_string(owner);
            const std::string path = "Body" + std::to_string(f % 5);
            bindings.push_back(SetFloatCurve(static_cast<uint16_t>(20 + f % 4), Crc(name.c_str()), 0, Crc(path.c_str())));
        }
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        // Each float binding takes one curve, so the curve count equals the binding count and
        // curve n belongs to binding n. The table check below depends on this when it uses a curve
        // number as a binding index.
        FillSetClip(clip, kPerClip, 0, {}, bindings);
        clips.push_back(&clip);
        clipBindings.push_back(bindings);
        expected.insert(expected.end(), bindings.begin(), bindings.end());
    }
    SortDistinct(expected);
    AnimationSetBindings* bindings = Create(clips);
    ASSERT_NE(bindings, nullptr);
    // Guards the test's own input: 900 bindings went in, and a hash collision or a change to the
    // naming would show up here before the merge is compared with the list.
    ASSERT_EQ(expected.size(), 350u);
    ASSERT_EQ(bindings->floatBindingCount, expected.size());
    for (uint32_t i = 0; i < bindings->floatBindingCount; ++i)
    {
        EXPECT_EQ(bindings->floatBindings[i].attribute, expected[i].attribute) << i;
        EXPECT_EQ(bindings->floatBindings[i].classID, expected[i].classID) << i;
        EXPECT_EQ(bindings->floatBindings[i].path, expected[i].path) << i;
    }
    using Clip = palvic::AnimationSetClip;
    for (int c = 0; c < kClips; ++c)
    {
        const std::vector<int16_t> table = Table(bindings->animationSet->m_Clips[c], Clip::kFloatTable,
                                                 bindings->floatBindingCount);
        int found = 0;
        for (uint32_t slot = 0; slot < bindings->floatBindingCount; ++slot)
        {
            // An entry of -1 means the clip has no curve for that slot. For clip 0 this holds for
            // the 200 properties that belong to the other two pairs.
            if (table[slot] == -1)
                continue;
            ++found;
            const GenericBinding& own = clipBindings[c][static_cast<size_t>(table[slot])];
            // Comparing the attribute is enough, since class and path are both derived from the
            // same f that is part of the hashed name.
            EXPECT_EQ(own.attribute, bindings->floatBindings[slot].attribute) << "clip " << c << " slot " << slot;
        }
        // The loop above only checks entries that are present. The count catches properties of the
        // clip that were left without a slot.
        EXPECT_EQ(found, kPerClip) << "clip " << c;
    }
    DestroyAnimationSetBindings(bindings, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), 0u);
}

// A property name of clip `c`: even `i` are shared by all clips, odd ones the clip's own.
uint32_t ShapeName(const char* stem, int c, int i)
{
    // ShapeName("Bone", 2, 4) hashes "Bone4_-1", the same for every clip, while ShapeName("Bone",
    // 2, 3) hashes "Bone3_2", which only clip 2 produces.
    return Crc((stem + std::to_string(i) + "_" + std::to_string(i % 2 == 0 ? -1 : c)).c_str());
}

// Many distinct properties in shapes that take every way of ordering them:
// more leading words (classes) than are grouped; one class over scripts of
// both signs and many paths; many transforms of each channel beside floats.
// Each shape merges every property once in the comparison order, and every
// clip's float table leads each of its floats to that clip's own curve.
TEST_F(AnimationSetBindingsTest, ManyPropertiesOfEveryShapeMergeInTheComparisonOrder)
{
    BuildConstant(OneLayerController());
    struct Shape
    {
        const char* name;
        // Binding i of clip c.
        GenericBinding (*make)(int c, int i);
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in Shape. Within one clip each shape must give distinct bindings for i from 0 to 199,
    // because the checks below expect one table entry per float binding.
    const Shape shapes[] = {
        {"a hundred classes",
         [](int c, int i) { return SetFloatCurve(static_cast<uint16_t>(100 + i % 100), ShapeName("m_F", c, i)); }},
        {"scripts of both signs",
         [](int c, int i) {
             const uint32_t path = Crc(("Body" + std::to_string(i % 7)).c_str());
             // The attribute repeats every 40 bindings, so the script set below is what keeps them
             // distinct. As 40 is even, i % 40 is odd or even just as i is, and the sharing
             // between clips still follows i.
             GenericBinding binding = SetFloatCurve(114, ShapeName("m_S", c, i % 40), 0, path);
             // i = 0 gives script -1, i = 1 gives 14 and i = 3 gives -4, so negative and positive
             // ids are mixed and none repeats within a clip.
             binding.script = PPtr<Object>(static_cast<InstanceID>(i % 3 == 0 ? -(i + 1) : 7 * (i + 1)));
             return binding;
         }},
        {"transforms beside floats",
         [](int c, int i) {
             // The first 160 bindings are 80 bones with channels 1 and 2 each; the remaining 40
             // are floats. Bones with an even number are shared by the clips.
             if (i < 160)
                 return SetTransformCurve(ShapeName("Bone", c, i / 2), 1 + static_cast<uint32_t>(i % 2));
             return SetFloatCurve(23, ShapeName("m_G", c, i));
         }},
        // Not hashes: the keys crowd the few values of their highest bits.
        {"small attributes beside one of the top bit",
         [](int c, int i) {
             // Clip c uses attributes from c * 1000 to c * 1000 + 199, except that binding 7 of
             // clip 1 takes 0x80000000 in place of 1007. No property is shared between clips in
             // this shape.
             return SetFloatCurve(23, c == 1 && i == 7 ? 0x80000000u : static_cast<uint32_t>(c * 1000 + i));
         }},
    };
    const int kClips = 3;
    const int kPerClip = 200;
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        std::vector<AnimationClip*> clips;
        std::vector<std::vector<GenericBinding>> clipBindings;
        std::vector<GenericBinding> expected;
        for (int c = 0; c < kClips; ++c)
        {
            std::vector<GenericBinding> bindings;
            uint32_t curves = 0;
            for (int i = 0; i < kPerClip; ++i)
            {
                bindings.push_back(shape.make(c, i));
                // Class 4 is the transform: attribute 2, the rotation, takes four curves, the
                // position takes three, and any other binding takes one. The transform shape
                // therefore has 80 * 3 + 80 * 4 + 40 = 600 curves per clip.
                curves += bindings.back().classID == 4 ? (bindings.back().attribute == 2 ? 4 : 3) : 1;
            }
            AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
            FillSetClip(clip, curves, 0, {}, bindings);
            clips.push_back(&clip);
            clipBindings.push_back(bindings);
            expected.insert(expected.end(), bindings.begin(), bindings.end());
        }
        SortDistinct(expected);
        AnimationSetBindings* bindings = Create(clips);
        ASSERT_NE(bindings, nullptr);
        ASSERT_EQ(bindings->transformBindingCount + bindings->floatBindingCount, expected.size());
        for (uint32_t i = 0; i < bindings->transformBindingCount; ++i)
        {
            EXPECT_EQ(bindings->transformBindings[i].path, expected[i].path) << i;
            EXPECT_EQ(bindings->transformBindings[i].channel, expected[i].attribute) << i;
        }
        // The comparison puts transforms ahead of everything else, so the floats in the sorted
        // list begin right after the last transform.
        const GenericBinding* floats = expected.data() + bindings->transformBindingCount;
        for (uint32_t i = 0; i < bindings->floatBindingCount; ++i)
        {
            EXPECT_EQ(bindings->floatBindings[i].attribute, floats[i].attribute) << i;
            EXPECT_EQ(bindings->floatBindings[i].classID, floats[i].classID) << i;
            EXPECT_EQ(bindings->floatBindings[i].path, floats[i].path) << i;
            EXPECT_EQ(bindings->floatBindings[i].script.GetInstanceID(), floats[i].script.GetInstanceID()) << i;
        }
        for (int c = 0; c < kClips; ++c)
        {
            // The clip's binding at each curve.
            std::vector<int> bindingOfCurve;
            for (size_t b = 0; b < clipBindings[c].size(); ++b)
            {
                const GenericBinding& binding = clipBindings[c][b];
                const int count = binding.classID == 4 ? (binding.attribute == 2 ? 4 : 3) : 1;
                // Repeats the binding's index once per curve, turning a curve number back into its
                // binding. In the transform shape, binding 0 covers curves 0 to 2, binding 1
                // covers 3 to 6, and the first float, binding 160, is at curve 560.
                bindingOfCurve.insert(bindingOfCurve.end(), static_cast<size_t>(count), static_cast<int>(b));
            }
            const std::vector<int16_t> table =
                Table(bindings->animationSet->m_Clips[c], palvic::AnimationSetClip::kFloatTable, bindings->floatBindingCount);
            int found = 0;
            for (uint32_t slot = 0; slot < bindings->floatBindingCount; ++slot)
            {
                if (table[slot] == -1)
                    continue;
                ++found;
                const size_t b = static_cast<size_t>(bindingOfCurve[static_cast<size_t>(table[slot])]);
                const GenericBinding& own = clipBindings[c][b];
                EXPECT_EQ(own.attribute, bindings->floatBindings[slot].attribute) << "clip " << c << " slot " << slot;
                EXPECT_EQ(own.script.GetInstanceID(), bindings->floatBindings[slot].script.GetInstanceID());
            }
            // Only floats appear in the float table, so a clip of the transform shape should fill
            // 200 - 160 = 40 slots and a clip of the other shapes 200.
            const int transformsOfClip = bindings->transformBindingCount != 0 ? 160 : 0;
            EXPECT_EQ(found, kPerClip - transformsOfClip) << "clip " << c;
        }
        DestroyAnimationSetBindings(bindings, m_Allocator);
    }
    EXPECT_EQ(m_Allocator.Live(), 0u);
}

TEST_F(AnimationSetBindingsTest, EdgeClipListsAndReferenceCurves)
{
    palvictest::ControllerSpec spec;
    spec.layers.resize(1);
    spec.layers[0].skeletonMask = {palvic::SkeletonMaskElement()};
    BuildConstant(spec);
    // Capturing starts before the first merge, so the count at the end covers the null constant,
    // the empty list and the clips that contribute nothing.
    TestSupport::LogCapture log;

    EXPECT_EQ(CreateAnimationSetBindings(nullptr, AnimationClipList(), m_Allocator), nullptr);
    // An empty clip list is not a failure: it yields a real object with an empty set, which has to
    // be destroyed like any other.
    AnimationSetBindings* empty = Create({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->floatBindingCount + empty->referenceBindingCount + empty->transformBindingCount, 0u);
    EXPECT_EQ(empty->constantValueCount, 0u);
    EXPECT_EQ(empty->varyingTransformCount, 0);
    EXPECT_EQ(empty->animationSet->m_ClipCount, 0u);
    EXPECT_EQ(empty->animationSet->m_GravityWeightIndex, -1);
    DestroyAnimationSetBindings(empty, m_Allocator);
    DestroyAnimationSetBindings(nullptr, m_Allocator);

    // A sprite curve and a float, a clip without a muscle clip, a missing clip.
    AnimationClip& sprites = Make<AnimationClip>(kMemAnimation);
    // Curves follow binding order, so the sprite reference is curve 0 and the float curve 1. The
    // expected tables below are {0} and {1} for that reason.
    FillSetClip(sprites, 2, 0, {}, {SetReferenceCurve(212, 0, 23), SetFloatCurve(23, Crc("m_Glow"))});
    sprites.m_ClipBindingConstant.pptrCurveMapping.PushBack(PPtr<Object>(&sprites));
    // Raises the curve count beyond the clip's two curves: an index of 40 needs 41 curves to be
    // valid.
    sprites.m_MuscleClip->m_IndexArray[5] = 40;
    AnimationClip& legacy = Make<AnimationClip>(kMemAnimation);
    legacy.m_ClipBindingConstant.genericBindings.PushBack(SetFloatCurve(23, Crc("m_Other")));
    AnimationSetBindings* bindings = Create({&sprites, &legacy, nullptr});
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->referenceBindingCount, 1u);
    EXPECT_EQ(bindings->referenceBindings[0].classID, 212);
    ASSERT_EQ(bindings->floatBindingCount, 1u) << "the clip without a muscle clip adds nothing";
    const palvic::AnimationSet& set = *bindings->animationSet;
    ASSERT_EQ(set.m_Values->m_ValueArray.Size(), 2u);
    EXPECT_EQ(set.m_Values->m_ValueArray[1].m_Type, palvic::kIntType) << "a reference is an instance id";
    using Clip = palvic::AnimationSetClip;
    EXPECT_EQ(Table(set.m_Clips[0], Clip::kReferenceTable, 1), std::vector<int16_t>({0}));
    EXPECT_EQ(Table(set.m_Clips[0], Clip::kFloatTable, 1), std::vector<int16_t>({1}));
    EXPECT_EQ(set.m_Clips[0].m_CurveCount, 41u) << "the index array reaches further than the curves";
    // The addresses are compared, not the contents: the record points into the clip, so the clip
    // has to outlive the bindings.
    EXPECT_EQ(set.m_Clips[0].m_ReferenceCurveObjects, &sprites.m_ClipBindingConstant.pptrCurveMapping);
    for (uint32_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(set.m_Clips[i].m_Clip, nullptr) << i;
        // A clip that contributes nothing still keeps its record and number, so the positions of
        // later clips do not shift.
        EXPECT_EQ(set.m_Clips[i].m_ClipIndex, i);
        for (int16_t* table : set.m_Clips[i].m_CurveIndexTables)
            EXPECT_EQ(table, nullptr) << "no tables for a clip that contributed nothing";
    }
    // A skeleton mask whose only element (path 0, weight 0) matches nothing.
    const palvic::ValueArrayMask& mask = *set.m_LayerMasks[0];
    EXPECT_TRUE(mask.m_FloatValues.Get()[0]);
    EXPECT_FALSE(mask.m_IntValues.Get()[0]);
    EXPECT_EQ(log.Count(), 0u) << "merging logs nothing, for missing clips neither";
    DestroyAnimationSetBindings(bindings, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), 0u);
}

// A clip of more curves than a 16-bit table entry can name: a float first,
// 21,846 constant positions (curves 1 to 65,538), then a float at curve
// 65,539. Entries past 32,767 are left at -1 instead of wrapping onto the
// curves of other properties.
TEST_F(AnimationSetBindingsTest, CurvesPastTheTablesReachAreLeftUnanimated)
{
    BuildConstant(OneLayerController());
    constexpr uint32_t kPositions = 21846;
    std::vector<GenericBinding> clipBindings = {SetFloatCurve(23, Crc("m_Near"))};
    for (uint32_t j = 0; j < kPositions; ++j)
        clipBindings.push_back(SetTransformCurve(1000 + j, 1));
    clipBindings.push_back(SetFloatCurve(23, Crc("m_Far")));
    AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
    // One curve, m_Near, comes ahead of the constants. The 3 * 21,846 + 1 = 65,539 constant values
    // then cover the positions and finally m_Far.
    FillSetClip(clip, 1, 0, std::vector<float>(3 * kPositions + 1, 0.5F), clipBindings);
    AnimationSetBindings* bindings = Create({&clip});
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->floatBindingCount, 2u);
    // Every path from 1000 upwards is used once, so no two positions merge.
    ASSERT_EQ(bindings->transformBindingCount, kPositions);

    using Clip = palvic::AnimationSetClip;
    const palvic::AnimationSetClip& record = bindings->animationSet->m_Clips[0];
    const std::vector<int16_t> floats = Table(record, Clip::kFloatTable, 2);
    for (uint32_t slot = 0; slot < 2; ++slot)
    {
        // Slot order follows the hashed names, so the slot is identified by its attribute. Cut
        // down to 16 bits, m_Far's curve 65,539 would become 3, a curve of the first position,
        // which is why -1 is expected.
        const bool near = bindings->floatBindings[slot].attribute == Crc("m_Near");
        EXPECT_EQ(floats[slot], near ? 0 : -1) << (near ? "m_Near" : "m_Far");
    }
    const std::vector<int16_t> positions = Table(record, Clip::kPositionTable, kPositions);
    uint32_t named = 0;
    uint32_t misnamed = 0;
    for (const int16_t entry : positions)
    {
        named += entry != -1 ? 1 : 0;
        // Position k starts at curve 1 + 3k, so a valid entry is at least 1 and leaves no
        // remainder after subtracting 1. A wrapped entry such as -32,766, from curve 32,770, is
        // caught by the first test.
        misnamed += entry != -1 && (entry < 1 || (entry - 1) % 3 != 0) ? 1 : 0;
    }
    // 1 + 3k reaches exactly 32,767 at k = 10,922, and counting from k = 0 gives 10,923 positions.
    EXPECT_EQ(named, 10923u) << "the positions whose first curve is at most 32,767";
    EXPECT_EQ(misnamed, 0u) << "entries naming no position's first curve";
    DestroyAnimationSetBindings(bindings, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), 0u);
}

TEST(AnimationSetBindingOrderTest, TransformsFirstByChannelThenTheOtherFields)
{
    // Read as a signed number this path would be negative and sort before 5.
    const GenericBinding positionHigh = SetTransformCurve(0xF0000000u, 1);
    const GenericBinding positionLow = SetTransformCurve(5, 1);
    const GenericBinding rotation = SetTransformCurve(1, 2);
    GenericBinding withScript = SetTransformCurve(5, 1);
    // Only customType is set, so this binding differs from positionLow in a field that transforms
    // leave out of the comparison.
    withScript.customType = 3;
    EXPECT_TRUE(AnimationSetBindingLess(positionLow, positionHigh)) << "paths unsigned";
    EXPECT_TRUE(AnimationSetBindingLess(positionHigh, rotation)) << "channel before path";
    EXPECT_FALSE(AnimationSetBindingLess(positionLow, withScript));
    // With neither ordered before the other, the two are equivalent and would share one slot in a
    // merge.
    EXPECT_FALSE(AnimationSetBindingLess(withScript, positionLow)) << "a transform ignores the other fields";
    // Class 1 is below the transform's class 4, so plain class order would give the opposite
    // result.
    EXPECT_TRUE(AnimationSetBindingLess(rotation, SetFloatCurve(1, 0))) << "transforms before class 1";
    // From here on the second argument, the attribute, is chosen to point the other way: 9 against
    // 1. The float still comes before the reference, so that distinction ranks above the
    // attribute, as do the third argument and the path in the next two checks.
    EXPECT_TRUE(AnimationSetBindingLess(SetFloatCurve(23, 9), SetReferenceCurve(23, 1, 0)));
    EXPECT_TRUE(AnimationSetBindingLess(SetFloatCurve(23, 9, 0), SetFloatCurve(23, 1, 8)));
    EXPECT_TRUE(AnimationSetBindingLess(SetFloatCurve(23, 9, 0, 1), SetFloatCurve(23, 1, 0, 2)));
    // With the other fields equal the attribute decides, compared unsigned: as a signed value
    // 0x80000000 would come before 1.
    EXPECT_TRUE(AnimationSetBindingLess(SetFloatCurve(23, 1), SetFloatCurve(23, 0x80000000u)));
}
} // namespace
