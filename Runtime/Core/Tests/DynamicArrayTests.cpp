#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/TestSupport/DynamicArrayContents.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
class DynamicArrayTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};

using TestSupport::Contents;

// Counts live instances, to see construction and destruction.
struct Counted
{
    static int s_Live;
    int value;
    Counted(int v = 0) : value(v) { ++s_Live; }
    Counted(const Counted& other) : value(other.value) { ++s_Live; }
    ~Counted() { --s_Live; }
};
int Counted::s_Live = 0;

// Moves every block it grows and fills the old one with 0xDD, keeping it
// until the allocator goes, so a read from storage left behind shows.
class MovingAllocator : public BaseAllocator
{
public:
    MovingAllocator() : BaseAllocator("moving") {}
    ~MovingAllocator() override
    {
        for (void* block : m_Blocks)
            std::free(block);
    }
    void* Allocate(size_t size, int align) override
    {
        void* p = std::aligned_alloc(static_cast<size_t>(align), (size + align - 1) / align * align);
        m_Blocks.push_back(p);
        m_Sizes.push_back(size);
        return p;
    }
    void* Reallocate(void* p, size_t size, int align) override
    {
        void* moved = Allocate(size, align);
        const size_t old = SizeOf(p);
        std::memcpy(moved, p, old < size ? old : size);
        std::memset(p, 0xDD, old);
        return moved;
    }
    void Deallocate(void* p) override { std::memset(p, 0xDD, SizeOf(p)); }
    bool OwnsBlock(const void* p) const override
    {
        for (void* block : m_Blocks)
            if (block == p)
                return true;
        return false;
    }

private:
    size_t SizeOf(const void* p) const
    {
        for (size_t i = 0; i < m_Blocks.size(); ++i)
            if (m_Blocks[i] == p)
                return m_Sizes[i];
        return 0;
    }
    std::vector<void*> m_Blocks;
    std::vector<size_t> m_Sizes;
};
const MemoryLabel kMovingLabel = static_cast<MemoryLabel>(310);
} // namespace

TEST_F(DynamicArrayTest, StartsEmptyOnTheDynamicArrayLabel)
{
    DynamicArray<int> array;
    EXPECT_EQ(nullptr, array.Data());
    EXPECT_EQ(0u, array.Size());
    EXPECT_EQ(0u, array.Capacity());
    EXPECT_TRUE(array.OwnsData());
    EXPECT_EQ(kMemDynamicArray, array.Label());
    EXPECT_EQ(58, static_cast<int>(array.Label()));
    // Fields in their order: data, label, size, capacity.
    EXPECT_EQ(32u, sizeof(array));
}

TEST_F(DynamicArrayTest, StorageIsChargedToTheLabel)
{
    const struct
    {
        MemoryLabel label;
        const char* allocator;
    } cases[] = {{kMemDynamicArray, "ALLOC_DEFAULT"}, {kMemTexture, "ALLOC_GFX"}, {kMemBaseObject, "ALLOC_GAMEOBJECT"}};
    for (const auto& c : cases)
    {
        DynamicArray<uint32_t> array(c.label);
        BaseAllocator* allocator = AccessMemoryManager().AllocatorForLabel(c.label);
        const size_t used = allocator->UsedBytes();
        array.Reserve(10);
        EXPECT_STREQ(c.allocator, OwnerName(array.Data()));
        EXPECT_EQ(used + 40, allocator->UsedBytes());
        array.Clear();
        EXPECT_EQ(used, allocator->UsedBytes());
        EXPECT_EQ(nullptr, array.Data());
        EXPECT_EQ(0u, array.Capacity());
    }
}

TEST_F(DynamicArrayTest, AppendingDoublesTheCapacity)
{
    DynamicArray<int> array;
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16, 16};
    for (int i = 0; i < 10; ++i)
    {
        array.PushBack(i * 10);
        EXPECT_EQ(expected[i], array.Capacity()) << "after " << i + 1;
    }
    EXPECT_EQ(std::vector<int>({0, 10, 20, 30, 40, 50, 60, 70, 80, 90}), Contents(array));

    DynamicArray<uint16_t> slots;
    uint16_t* slot = slots.PushBackSlot();
    *slot = 7;
    EXPECT_EQ(slots.Data(), slot);
    slot = slots.PushBackSlot();
    EXPECT_EQ(slots.Data() + 1, slot);
    EXPECT_EQ(2u, slots.Capacity());
}

TEST_F(DynamicArrayTest, ReserveGivesExactlyWhatIsAsked)
{
    DynamicArray<float> array;
    EXPECT_TRUE(array.Reserve(13));
    EXPECT_EQ(13u, array.Capacity());
    EXPECT_TRUE(array.Reserve(5));
    EXPECT_EQ(13u, array.Capacity());
    array.PushBack(1.5f);
    EXPECT_TRUE(array.Reserve(100));
    EXPECT_EQ(100u, array.Capacity());
    EXPECT_EQ(1.5f, array[0]);
}

TEST_F(DynamicArrayTest, ResizeFillsAndGrowsAsAsked)
{
    DynamicArray<uint32_t> array;
    array.ResizeInitialized(4, 0xFFFFFFFFu);
    EXPECT_EQ(std::vector<uint32_t>(4, 0xFFFFFFFFu), Contents(array));
    EXPECT_EQ(4u, array.Capacity());

    array.Resize(5, 7u, true);
    EXPECT_EQ(8u, array.Capacity()) << "doubling is enough";
    array.Resize(20, 7u, true);
    EXPECT_EQ(20u, array.Capacity()) << "doubling is not enough";
    array.Resize(21, 9u, false);
    EXPECT_EQ(21u, array.Capacity());
    EXPECT_EQ(9u, array[20]);
    EXPECT_EQ(7u, array[19]);
    EXPECT_EQ(0xFFFFFFFFu, array[3]);

    array.ResizeInitialized(2);
    EXPECT_EQ(2u, array.Size());
    EXPECT_EQ(21u, array.Capacity());
    array.ResizeUninitialized(6);
    EXPECT_EQ(6u, array.Size());
}

TEST_F(DynamicArrayTest, BorrowedStorageIsNeverFreedOrWrittenOver)
{
    uint32_t outside[4] = {1, 2, 3, 4};
    DynamicArray<uint32_t> array(kMemTexture);
    array.PushBack(99);
    array.Borrow(outside, outside + 4);
    EXPECT_FALSE(array.OwnsData());
    EXPECT_EQ(outside, array.Data());
    EXPECT_EQ(4u, array.Size());
    EXPECT_EQ(4u, array.Capacity());

    // Growing copies into a block of its own on its label.
    array.PushBack(5);
    EXPECT_TRUE(array.OwnsData());
    EXPECT_NE(outside, array.Data());
    EXPECT_STREQ("ALLOC_GFX", OwnerName(array.Data()));
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 3, 4, 5}), Contents(array));
    array[0] = 100;
    EXPECT_EQ(1u, outside[0]);

    // Assigning to a borrowing array gives it storage of its own too.
    array.AssignExternal(outside, outside + 2);
    const uint32_t values[] = {7, 8};
    array.Assign(values, values + 2);
    EXPECT_TRUE(array.OwnsData());
    EXPECT_EQ(1u, outside[0]);
    EXPECT_EQ(2u, outside[1]);

    // Clearing a borrowing array frees nothing (the sanitizer run sees it).
    array.Borrow(outside, outside + 4);
    array.Clear();
    EXPECT_EQ(nullptr, array.Data());
    EXPECT_TRUE(array.OwnsData());
}

TEST_F(DynamicArrayTest, InsertRangeGrowsToDoubleOrWhatIsNeeded)
{
    DynamicArray<uint8_t> bytes;
    const uint8_t four[] = {1, 2, 3, 4};
    bytes.InsertRange(bytes.end(), four, four + 4);
    EXPECT_EQ(4u, bytes.Capacity());
    bytes.InsertRange(bytes.end(), four, four + 1);
    EXPECT_EQ(8u, bytes.Capacity()) << "twice the capacity";
    uint8_t many[30] = {};
    bytes.InsertRange(bytes.end(), many, many + 4);
    EXPECT_EQ(16u, bytes.Capacity()) << "twice the capacity is enough for 9";
    bytes.InsertRange(bytes.end(), many, many + 30);
    EXPECT_EQ(39u, bytes.Capacity()) << "the needed size";

    DynamicArray<int> array;
    const int tail[] = {1, 2, 5, 6};
    array.Assign(tail, tail + 4);
    const int middle[] = {3, 4};
    array.InsertRange(array.begin() + 2, middle, middle + 2);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5, 6}), Contents(array));
    array.Insert(array.begin(), 0);
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4, 5, 6}), Contents(array));
    // A range out of the array itself.
    array.InsertRange(array.begin() + 1, array.begin() + 4, array.begin() + 7);
    EXPECT_EQ(std::vector<int>({0, 4, 5, 6, 1, 2, 3, 4, 5, 6}), Contents(array));
    array.Insert(array.end(), array[0]);
    EXPECT_EQ(0, array.Back());
}

TEST_F(DynamicArrayTest, EraseAssignAndPop)
{
    DynamicArray<int> array;
    const int values[] = {0, 1, 2, 3, 4, 5};
    array.Assign(values, values + 6);
    array.Erase(array.begin() + 1);
    EXPECT_EQ(std::vector<int>({0, 2, 3, 4, 5}), Contents(array));
    array.Erase(array.begin() + 1, array.begin() + 3);
    EXPECT_EQ(std::vector<int>({0, 4, 5}), Contents(array));
    array.PopBack();
    EXPECT_EQ(std::vector<int>({0, 4}), Contents(array));
    EXPECT_EQ(0, array.Front());
    EXPECT_EQ(4, array.Back());

    // Assigning a part of itself.
    array.Assign(values, values + 6);
    array.Assign(array.begin() + 2, array.begin() + 5);
    EXPECT_EQ(std::vector<int>({2, 3, 4}), Contents(array));
    EXPECT_EQ(6u, array.Capacity());
}

TEST_F(DynamicArrayTest, CopiesOwnTheirStorageAndMovesTakeIt)
{
    DynamicArray<int> original(kMemBaseObject);
    for (int i = 0; i < 5; ++i)
        original.PushBack(i);
    DynamicArray<int> copy(original);
    EXPECT_NE(original.Data(), copy.Data());
    EXPECT_EQ(Contents(original), Contents(copy));
    EXPECT_EQ(kMemBaseObject, copy.Label());

    int* storage = original.Data();
    DynamicArray<int> moved(std::move(original));
    EXPECT_EQ(storage, moved.Data());
    EXPECT_EQ(nullptr, original.Data());
    EXPECT_EQ(0u, original.Size());

    DynamicArray<int> assigned;
    assigned = copy;
    EXPECT_EQ(Contents(copy), Contents(assigned));
    assigned = std::move(moved);
    EXPECT_EQ(storage, assigned.Data());
    assigned.Swap(copy);
    EXPECT_EQ(storage, copy.Data());
}

TEST_F(DynamicArrayTest, ElementsAreConstructedAndDestroyed)
{
    Counted::s_Live = 0;
    {
        DynamicArray<Counted> array;
        array.ResizeInitialized(3, Counted(4));
        EXPECT_EQ(3, Counted::s_Live);
        array.EmplaceBack(9);
        array.PushBack(Counted(1));
        EXPECT_EQ(5, Counted::s_Live);
        EXPECT_EQ(9, array[3].value);
        array.PopBack();
        array.Erase(array.begin());
        EXPECT_EQ(3, Counted::s_Live);
        array.ResizeInitialized(1);
        EXPECT_EQ(1, Counted::s_Live);
        DynamicArray<Counted> copy(array);
        EXPECT_EQ(2, Counted::s_Live);
    }
    EXPECT_EQ(0, Counted::s_Live);
}

TEST_F(DynamicArrayTest, FailedGrowthLeavesTheArrayAsItWas)
{
    // The general allocator refuses 2^31 bytes or more.
    DynamicArray<uint64_t> array(kMemDefault);
    array.PushBack(42);
    TestSupport::LogCapture capture;
    EXPECT_FALSE(array.Reserve(size_t(1) << 29));
    EXPECT_FALSE(array.Reserve(~size_t(0) / 4));
    EXPECT_EQ(1u, array.Size());
    EXPECT_EQ(1u, array.Capacity());
    EXPECT_EQ(42u, array[0]);
    // Each failure is reported like any failed allocation.
    EXPECT_EQ(2u, capture.Count());
    array.Resize(size_t(1) << 29, 0, false);
    EXPECT_EQ(1u, array.Size());
}

TEST_F(DynamicArrayTest, AnElementOfTheArrayItselfCanBeAppendedWhileItGrows)
{
    MovingAllocator moving;
    ASSERT_TRUE(MemoryManager::RegisterCustomLabelAllocator(kMovingLabel, &moving));
    const struct
    {
        const char* operation;
        void (*append)(DynamicArray<uint64_t>&);
        size_t size;
    } cases[] = {
        {"PushBack", [](DynamicArray<uint64_t>& a) { a.PushBack(a[0]); }, 2},
        {"EmplaceBack", [](DynamicArray<uint64_t>& a) { a.EmplaceBack(a.Back()); }, 2},
        {"ResizeInitialized", [](DynamicArray<uint64_t>& a) { a.ResizeInitialized(5, a[0]); }, 5},
    };
    for (const auto& c : cases)
    {
        DynamicArray<uint64_t> array(kMovingLabel);
        array.PushBack(0x1234567890ABCDEFull);
        ASSERT_EQ(1u, array.Capacity());
        c.append(array);
        ASSERT_EQ(c.size, array.Size()) << c.operation;
        for (uint64_t value : array)
            EXPECT_EQ(0x1234567890ABCDEFull, value) << c.operation;
    }
    EXPECT_TRUE(MemoryManager::UnregisterCustomLabelAllocator(kMovingLabel));
}

TEST(DynamicArrayBeforeSetUpIsolatedTest, WorksFromTheFallback)
{
    DynamicArray<int> array;
    for (int i = 0; i < 100; ++i)
        array.PushBack(i);
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(array.Data()));
    EXPECT_EQ(99, array.Back());
}
