// The runtime's memory rules: the in-place allocator, self-relative links
// that survive a byte copy and are only read when followed (a clip in a
// read-only page sampled by many threads), and creators that give back what
// they made when a block cannot be had.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"
#include "Runtime/Core/TestSupport/ThreadsAtOnce.h"

using namespace palvic;
using palvic::memory::InPlaceAllocator;
using palvic::memory::PalvicAllocator;

namespace
{
// One request and where it must land. The rows run in order against a single allocator, so an
// offset depends on the rows before it.
struct InPlaceStep
{
    size_t size;
    size_t alignment;
    long offset; // from the buffer start; -1 = refused
};

// Three streamed curves, two dense, two constants.
palvictest::ClipCurveSet PalvicMemorySampleCurves()
{
    palvictest::ClipCurveSet curves;
    // A key starts with its time and its value, so curve 0 is worth 2 at time 0.5.
    curves.streamed = {{{0, 1, 0, 2}, {0.5F, 2, 1, -1}, {1, 0, 0, 0}},
                       {{0, 5, 0, 0}, {1, 6, 0, 0}},
                       {{0.25F, -1, 3, 3}, {0.75F, 1, 0, 0}}};
    curves.sampleRate = 4;
    // One row per frame, one column per dense curve. At 4 frames a second the five rows fall at 0,
    // 0.25, 0.5, 0.75 and 1, which covers the whole sampled range.
    curves.dense = {{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 50}};
    curves.constants = {7, 8};
    return curves;
}

// Samples `clip` at 0, 0.05, ... 1 with a fresh memory and returns every value.
std::vector<float> PalvicMemorySampleAll(const Clip& clip, uint32_t curveCount)
{
    PalvicAllocator allocator(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(clip, curveCount, allocator);
    ClipOutput* output = CreateClipOutput(curveCount, allocator);
    std::vector<float> values;
    if (memory != nullptr && output != nullptr)
    {
        for (int step = 0; step <= 20; ++step)
        {
            const float time = static_cast<float>(step) * 0.05F;
            SampleClip(clip, time, *memory, *output);
            values.insert(values.end(), output->m_CurveValues.Get(), output->m_CurveValues.Get() + curveCount);
        }
    }
    // Reached with null too when a creator failed, so both destroyers have to accept null.
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
    return values;
}

// The heap, with a budget of successful allocations and a count of blocks not given back.
class PalvicBudgetAllocator : public memory::Allocator
{
public:
    explicit PalvicBudgetAllocator(int budget) : m_Budget(budget) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        // The count drops on a refused call as well, so once the budget is spent all later
        // requests fail. A budget of 2 grants two blocks and refuses the third.
        if (m_Budget-- <= 0)
            return nullptr;
        void* block = m_Heap.Allocate(size, alignment);
        m_Live.insert(block);
        return block;
    }
    void Deallocate(void* block) override
    {
        // Erasing finds nothing for a block freed twice or taken from another allocator, and the
        // test then fails.
        EXPECT_EQ(m_Live.erase(block), 1u) << "a block this allocator gave";
        m_Heap.Deallocate(block);
    }
    size_t LiveBlocks() const { return m_Live.size(); }

private:
    PalvicAllocator m_Heap{kMemAnimation};
    int m_Budget;
    std::set<void*> m_Live;
};
} // namespace

TEST(PalvicInPlaceAllocator, AlignsTheCursorAndRefusesWhatDoesNotFitWithoutMovingIt)
{
    // The buffer itself is 16-aligned, so an aligned address is also an aligned offset and the
    // expected offsets hold on each run.
    alignas(16) unsigned char buffer[64];
    InPlaceAllocator allocator(buffer, sizeof(buffer));
    // The first byte leaves the cursor at 1, so the 4-byte block is pushed up to 4 and ends at 8,
    // and the next is pushed to 16 and ends at 32. The 32-byte request landing at 32 shows that
    // the refused one before it took nothing. With the cursor at 64, adding SIZE_MAX would wrap to
    // 63 and seem to fit, so the room left has to be compared without that sum.
    const InPlaceStep steps[] = {
        {1, 1, 0},   {4, 4, 4},   {16, 16, 16}, {40, 8, -1}, // 32 + 40 > 64: refused, cursor stays at 32
        {32, 16, 32}, {1, 1, -1}, {0, 1, 64},   // full; an empty block still fits at the end
        {SIZE_MAX, 1, -1}, {1, 3, -1},          // a size that would wrap; an alignment that is no power of two
    };
    for (const InPlaceStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "size " << step.size << " alignment " << step.alignment);
        void* block = allocator.Allocate(step.size, step.alignment);
        if (step.offset < 0)
            EXPECT_EQ(block, nullptr);
        else
            EXPECT_EQ(static_cast<unsigned char*>(block) - buffer, step.offset);
    }
    EXPECT_EQ(allocator.UsedBytes(), 64u);
    EXPECT_EQ(allocator.Capacity(), 64u);

    InPlaceAllocator freeing(buffer, sizeof(buffer));
    void* first = freeing.Allocate(16, 16);
    freeing.Deallocate(first);
    // The second block starts at 16 although the first was freed, hence 32 bytes used.
    EXPECT_NE(freeing.Allocate(16, 16), first) << "a free gives nothing back";
    EXPECT_EQ(freeing.UsedBytes(), 32u);

    // The stated capacity of 100 must not be enough on its own to hand out an address.
    InPlaceAllocator none(nullptr, 100);
    EXPECT_EQ(none.Allocate(1, 1), nullptr) << "no buffer, no room";
}

TEST(PalvicOffsetPtr, OffsetZeroIsNullAndAByteCopyOfABlockKeepsEveryInnerLink)
{
    OffsetPtr<float> none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.Get(), nullptr);
    OffsetArray<int32_t> empty;
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.Data(), nullptr);

    // A value array and a clip built in one block, then copied byte for byte.
    alignas(16) static unsigned char block[8192];
    alignas(16) static unsigned char copy[8192];
    // The buffer is static and is filled with 0xEE further down, so a repeated run in the same
    // process would otherwise start from that junk.
    std::memset(block, 0, sizeof(block));
    InPlaceAllocator allocator(block, sizeof(block));
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, 3, allocator);
    ASSERT_NE(constant, nullptr);
    // m_Index counts within one type: entry 1 becomes quaternion 0 and entry 2 becomes float 1.
    // This has to be done before CreateValueArray, which builds its arrays from these definitions.
    constant->m_ValueArray[1].m_Type = kQuaternionType;
    constant->m_ValueArray[1].m_Index = 0;
    constant->m_ValueArray[2].m_Index = 1;
    ValueArray* values = CreateValueArray(*constant, allocator);
    ASSERT_NE(values, nullptr);
    values->m_FloatValues[1] = 4.5F;
    const palvictest::ClipCurveSet curves = PalvicMemorySampleCurves();
    Clip* clip = palvictest::EncodeClip(curves, allocator);
    ASSERT_NE(clip, nullptr);
    const std::vector<float> original = PalvicMemorySampleAll(*clip, palvictest::TotalCurveCount(curves));
    // Without this, two failed samplings would compare as equal empty vectors at the end.
    ASSERT_FALSE(original.empty());

    // Kept as a distance from the block start, since the block's contents are overwritten before
    // the check.
    const ptrdiff_t definitionsAt = reinterpret_cast<unsigned char*>(constant->m_ValueArray.Data()) - block;
    std::memcpy(copy, block, allocator.UsedBytes());
    // A link that still led to the old block would now read 0xEE bytes instead of the right
    // values, so the checks below can't pass by accident.
    std::memset(block, 0xEE, sizeof(block)); // the original is gone
    // Finds the twin of an object at the same distance from the start of the copy. The pointers
    // into the block are used only for their address here.
    const auto moved = [](auto* p) { return reinterpret_cast<decltype(p)>(copy + (reinterpret_cast<unsigned char*>(p) - block)); };
    const ValueArrayConstant* movedConstant = moved(constant);
    const ValueArray* movedValues = moved(values);
    ASSERT_EQ(movedConstant->m_ValueArray.Size(), 3u);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(movedConstant->m_ValueArray.Data()) - copy, definitionsAt);
    EXPECT_EQ(movedConstant->m_ValueArray[1].m_Type, static_cast<uint32_t>(kQuaternionType));
    EXPECT_EQ(movedValues->m_FloatValues[1], 4.5F);
    // The test never writes this quaternion, so the identity comes from CreateValueArray and
    // travelled with the copy.
    EXPECT_EQ(movedValues->m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(PalvicMemorySampleAll(*moved(clip), palvictest::TotalCurveCount(curves)), original);
}

TEST(PalvicOffsetPtr, AClipInAReadOnlyPageIsSampledByEightThreadsAtOnce)
{
    // Protection works on whole pages, so the clip gets a mapping of its own and no unrelated data
    // becomes read-only with it.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = 4 * page;
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    InPlaceAllocator allocator(pages, size);
    const palvictest::ClipCurveSet curves = PalvicMemorySampleCurves();
    const uint32_t curveCount = palvictest::TotalCurveCount(curves);
    const Clip* clip = palvictest::EncodeClip(curves, allocator);
    ASSERT_NE(clip, nullptr);
    const std::vector<float> expected = PalvicMemorySampleAll(*clip, curveCount);
    // Encoding writes into the pages, so it must be finished by now. The allocator object lives on
    // the stack and isn't affected.
    ASSERT_EQ(mprotect(pages, size, PROT_READ), 0);

    // Any write into the constant (a cached address filled on access) faults here.
    constexpr int kThreads = 8;
    // Sized before the threads start and never resized by them. Each thread assigns only its own
    // slot, so no lock is needed, but the slots may be read only once all threads have finished.
    std::vector<std::vector<float>> results(kThreads);
    TestSupport::RunOnThreadsAtOnce(kThreads, [&](int t) {
        for (int pass = 0; pass < 20; ++pass)
            results[t] = PalvicMemorySampleAll(*clip, curveCount);
    });
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[t], expected) << "thread " << t;
    // Spot values against the keys: curve 0 at 0.5 is its second key, dense curve 1 at 0.25 is frame 1.
    EXPECT_FLOAT_EQ(expected[10 * curveCount + 0], 2.0F);
    EXPECT_FLOAT_EQ(expected[5 * curveCount + 4], 20.0F);
    EXPECT_FLOAT_EQ(expected[5 * curveCount + 6], 8.0F);
    EXPECT_EQ(munmap(pages, size), 0);
}

// Every creator, given a budget too small for all its blocks, returns null
// with every block it had given back; with enough it succeeds and its
// destroyer gives back all.
TEST(PalvicCreators, ACreatorShortOfABlockFreesWhatItMadeAndReturnsNull)
{
    PalvicAllocator heap(kMemAnimation);
    ValueArrayConstant* source = CreateValueArrayConstant(kFloatType, 6, heap);
    ASSERT_NE(source, nullptr);
    // One entry of each type, so that the value array and mask creators are tried with all six
    // types in use.
    const uint32_t types[] = {kFloatType, kIntType, kBoolType, kPositionType, kQuaternionType, kScaleType};
    for (uint32_t i = 0; i < 6; ++i)
        source->m_ValueArray[i].m_Type = types[i];
    Skeleton* skeleton = CreateSkeleton(3, 1, heap);
    ASSERT_NE(skeleton, nullptr);
    // Makes a chain, 0 to 1 to 2, with each parent stored before its child.
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    Skeleton* humanSkeleton = CreateSkeleton(2, 0, heap);
    Human human;
    // The link only refers to humanSkeleton; that skeleton is freed separately at the end.
    human.m_Skeleton.Set(humanSkeleton);
    const palvictest::ClipCurveSet curves = PalvicMemorySampleCurves();
    memory::ChainedAllocator clipBlocks(4096);
    Clip* clip = palvictest::EncodeClip(curves, clipBlocks);
    ASSERT_NE(clip, nullptr);

    struct Creator
    {
        const char* name;
        // Must be exact: if a creator needs more blocks, the last budget fails to make it, and if
        // it needs fewer, the budget one below already succeeds. Update it when a creator gains or
        // loses an allocation.
        int blocks; // the record and each sub-block
        // Tells whether the creator succeeded. The destroyer runs in both cases, so it is also
        // tried with null.
        std::function<bool(memory::Allocator&)> makeAndDestroy;
    };
    const std::vector<Creator> creators = {
        {"CreateValueArrayConstant", 2,
         [&](memory::Allocator& a) {
             ValueArrayConstant* made = CreateValueArrayConstant(kFloatType, 4, a);
             DestroyValueArrayConstant(made, a);
             return made != nullptr;
         }},
        {"CloneValueArrayConstant", 2,
         [&](memory::Allocator& a) {
             ValueArrayConstant* made = CloneValueArrayConstant(*source, 6, a);
             DestroyValueArrayConstant(made, a);
             return made != nullptr;
         }},
        {"CreateValueArray", 7,
         [&](memory::Allocator& a) {
             ValueArray* made = CreateValueArray(*source, a);
             DestroyValueArray(made, a);
             return made != nullptr;
         }},
        {"CreateValueArrayMask", 6,
         [&](memory::Allocator& a) {
             ValueArrayMask* made = CreateValueArrayMask(*source, a);
             DestroyValueArrayMask(made, a);
             return made != nullptr;
         }},
        {"CreateSkeleton", 4,
         [&](memory::Allocator& a) {
             Skeleton* made = CreateSkeleton(3, 2, a);
             DestroySkeleton(made, a);
             return made != nullptr;
         }},
        {"CreateSkeletonPose", 2,
         [&](memory::Allocator& a) {
             SkeletonPose* made = CreateSkeletonPose(*skeleton, a);
             DestroySkeletonPose(made, a);
             return made != nullptr;
         }},
        {"CreateAvatarConstant", 3,
         [&](memory::Allocator& a) {
             // The skeleton came from the heap, not from this allocator. If the destroyer freed it
             // here, the budget allocator would report a block it never gave.
             AvatarConstant* made = CreateAvatarConstant(skeleton, nullptr, nullptr, &human, nullptr, -1, xform(), a);
             DestroyAvatarConstant(made, a);
             return made != nullptr;
         }},
        {"CreateClipMemory", 2,
         [&](memory::Allocator& a) {
             ClipMemory* made = CreateClipMemory(*clip, palvictest::TotalCurveCount(curves), a);
             DestroyClipMemory(made, a);
             return made != nullptr;
         }},
        {"CreateClipOutput", 2,
         [&](memory::Allocator& a) {
             ClipOutput* made = CreateClipOutput(9, a);
             DestroyClipOutput(made, a);
             return made != nullptr;
         }},
    };
    for (const Creator& creator : creators)
    {
        SCOPED_TRACE(creator.name);
        // Moves the failure through the creator one allocation at a time. For CreateSkeleton,
        // budgets 0 to 3 fail at the first to fourth block and 4 succeeds.
        for (int budget = 0; budget <= creator.blocks; ++budget)
        {
            PalvicBudgetAllocator allocator(budget);
            EXPECT_EQ(creator.makeAndDestroy(allocator), budget == creator.blocks) << "budget " << budget;
            EXPECT_EQ(allocator.LiveBlocks(), 0u) << "budget " << budget;
        }
    }

    // An in-place copy into a buffer too small fails cleanly.
    alignas(16) unsigned char small[40];
    InPlaceAllocator inPlace(small, sizeof(small));
    EXPECT_EQ(CloneValueArrayConstant(*source, 6, inPlace), nullptr) << "6 definitions need 96 bytes";
    EXPECT_EQ(CreateValueArray(*source, inPlace), nullptr);

    // These wait until the creators have run, because the lambdas hold the objects by reference.
    // The human still links to its skeleton afterwards, but nothing follows that link again.
    DestroySkeleton(humanSkeleton, heap);
    DestroySkeleton(skeleton, heap);
    DestroyValueArrayConstant(source, heap);
}
