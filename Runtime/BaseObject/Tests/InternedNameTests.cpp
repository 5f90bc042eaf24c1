// Interned names: shared common names, heap copies and their counts.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/CommonNames.h"
#include "Runtime/BaseObject/InternedName.h"
#include "Runtime/BaseObject/Tests/CountingAllocator.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace
{
// Checks how InternedName keeps a text: a common text points at the shared table entry, and
// another text gets a counted heap block that the last release frees. The fixture starts the
// runtime and then installs a counting allocator, so tests can compare exact numbers of
// allocations and frees. Most tests release by hand, because those numbers are read while the
// variables are still in scope. The last test skips the fixture and looks at an empty name before
// any start-up.
class InternedNames : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        // Start-up comes first, so what it allocates is not counted by the allocator installed
        // next.
        RuntimeInitialize();
        m_Allocator = &InstallCountingAllocator();
    }
    CountingAllocator* m_Allocator = nullptr;
};

// The heap copy's header sits just before its characters.
std::atomic<uint32_t>& CountOf(const InternedName& name)
{
    // Bit 0 of the raw word marks a heap copy and has to be cleared to get the address of the
    // characters. For example, the word 0x1011 gives characters at 0x1010 and a count at 0x1008.
    // Call this on heap copies alone, since table entries are not laid out this way.
    return *reinterpret_cast<std::atomic<uint32_t>*>((name.GetRawWord() & ~uintptr_t(1)) - 8);
}
} // namespace

TEST_F(InternedNames, TheCommonNamesTableHoldsTheEmptyNameFirst)
{
    ASSERT_EQ(CommonNameCount(), 2u);
    EXPECT_STREQ(CommonNameAt(0), "");
    EXPECT_STREQ(CommonNameAt(1), "TextMesh");
    // With two entries, index 2 is the first past the end and answers null.
    EXPECT_EQ(CommonNameAt(2), nullptr);
    // Compares addresses, not characters, as do the two lines that follow.
    EXPECT_EQ(EmptyCommonName(), CommonNameAt(0));
    EXPECT_EQ(FindCommonName("TextMesh"), CommonNameAt(1));
    EXPECT_EQ(FindCommonName("textmesh"), nullptr);
    EXPECT_EQ(FindCommonName(nullptr), nullptr);
}

TEST_F(InternedNames, CommonNamesAreSharedAndCostNoAllocation)
{
    InternedName fresh;
    // A fresh name holds the address of the table's empty entry, not zero.
    EXPECT_EQ(fresh.GetRawWord(), reinterpret_cast<uintptr_t>(CommonNameAt(0)));
    for (const char* text : {"", "TextMesh"})
    {
        InternedName name;
        name.Assign(text, kCountingTestLabel);
        EXPECT_FALSE(name.IsHeapCopy()) << text;
        EXPECT_STREQ(name.Text(), text);
        EXPECT_EQ(name.Text(), FindCommonName(text)) << "the table's own entry";
        InternedName copy(name);
        // Copying a common name copies the word alone; there is no count to raise, so the releases
        // below free nothing.
        EXPECT_EQ(copy.GetRawWord(), name.GetRawWord());
        copy.Release();
        name.Release();
    }
    InternedName fromNull;
    fromNull.Assign(nullptr, kCountingTestLabel);
    EXPECT_STREQ(fromNull.Text(), "");
    EXPECT_EQ(m_Allocator->Allocations(), 0);
    EXPECT_EQ(m_Allocator->Frees(), 0);
}

TEST_F(InternedNames, OtherTextsGetAHeapCopyUnderTheGivenLabel)
{
    InternedName name;
    name.Assign("Player", kCountingTestLabel);
    EXPECT_TRUE(name.IsHeapCopy());
    EXPECT_STREQ(name.Text(), "Player");
    EXPECT_EQ(name.GetReferenceCount(), 1u);
    EXPECT_EQ(m_Allocator->Allocations(), 1);
    // An equal text assigned elsewhere gets its own copy.
    InternedName other;
    other.Assign("Player", kCountingTestLabel);
    EXPECT_NE(other.Text(), name.Text());
    EXPECT_EQ(m_Allocator->Allocations(), 2);
    name.Release();
    other.Reset();
    EXPECT_EQ(m_Allocator->LiveBlocks(), 0u);
    // Release leaves a zero word, unlike a fresh name, so Text() has to read both states as empty.
    EXPECT_EQ(name.GetRawWord(), 0u);
    EXPECT_STREQ(name.Text(), "") << "a released name reads as empty";
    EXPECT_STREQ(other.Text(), "");
    EXPECT_FALSE(other.IsHeapCopy());
}

TEST_F(InternedNames, CopiesShareOneBlockFreedAtTheLastRelease)
{
    InternedName original;
    original.Assign("Enemy", kCountingTestLabel);
    InternedName first(original);
    InternedName second;
    second = first;
    EXPECT_EQ(first.Text(), original.Text());
    EXPECT_EQ(second.Text(), original.Text());
    // One holder from Assign, one from the copy constructor and one from the assignment.
    EXPECT_EQ(original.GetReferenceCount(), 3u);
    original.Release();
    first.Release();
    EXPECT_EQ(m_Allocator->Frees(), 0);
    EXPECT_STREQ(second.Text(), "Enemy");
    second.Release();
    EXPECT_EQ(m_Allocator->Frees(), 1);
    EXPECT_EQ(m_Allocator->Allocations(), 1);
}

TEST_F(InternedNames, AssigningOrCopyingANameOntoItselfKeepsItAlive)
{
    InternedName name;
    name.Assign("Self", kCountingTestLabel);
    // The argument points into the block that the name itself holds. Dropping that block before
    // copying the text would read freed memory.
    name.Assign(name.Text(), kCountingTestLabel);
    EXPECT_STREQ(name.Text(), "Self");
    name.Copy(name);
    EXPECT_STREQ(name.Text(), "Self");
    // Copying onto itself must neither add a holder nor drop the last one.
    EXPECT_EQ(name.GetReferenceCount(), 1u);
    InternedName& alias = name;
    name = alias;
    EXPECT_STREQ(name.Text(), "Self");
    name.Release();
    EXPECT_EQ(m_Allocator->LiveBlocks(), 0u);
}

TEST_F(InternedNames, MovingHandsTheCopyOver)
{
    InternedName source;
    source.Assign("Moved", kCountingTestLabel);
    InternedName target(std::move(source));
    EXPECT_STREQ(target.Text(), "Moved");
    // A move passes the holder on without adding one, so a single release at the end frees the
    // block.
    EXPECT_EQ(target.GetReferenceCount(), 1u);
    EXPECT_STREQ(source.Text(), "");
    InternedName third;
    third = std::move(target);
    EXPECT_STREQ(third.Text(), "Moved");
    third.Release();
    EXPECT_EQ(m_Allocator->LiveBlocks(), 0u);
}

TEST_F(InternedNames, TheCountNeverWrapsToZero)
{
    InternedName name;
    name.Assign("Crowd", kCountingTestLabel);
    // As if four billion holders shared it.
    CountOf(name).store(InternedName::kSaturatedCount - 1);
    // The first copy lifts the count to the saturated value; the next three must leave it there
    // instead of wrapping.
    InternedName one(name);
    InternedName two(name);
    InternedName keeper(name);
    InternedName returner(name);
    EXPECT_EQ(name.GetReferenceCount(), InternedName::kSaturatedCount);
    one.Release();
    two.Release();
    name.Release();
    // Three releases did not lower it, because a saturated count no longer tells how many holders
    // exist.
    EXPECT_EQ(keeper.GetReferenceCount(), InternedName::kSaturatedCount);
    EXPECT_STREQ(keeper.Text(), "Crowd");
    keeper.Release();
    // A saturated name is kept for good rather than freed under a holder.
    EXPECT_EQ(m_Allocator->Frees(), 0);
    // The holders were made up: counted back down to the one real holder,
    // the block goes, so nothing outlives the test.
    CountOf(returner).store(1);
    returner.Release();
    EXPECT_EQ(m_Allocator->Frees(), 1);
}

TEST_F(InternedNames, HoldersOnSeveralThreadsCopyAndReleaseSafely)
{
    InternedName shared;
    shared.Assign("Shared across threads", kCountingTestLabel);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i)
            {
                // Both locals release in their destructors, so 4 threads times 20000 rounds times
                // 2 holders makes 160000 counted up and down again.
                InternedName copy(shared);
                InternedName another;
                another = copy;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // A single lost update in either direction would leave a value other than 1. The joins above
    // have to come first, as the threads use shared by reference.
    EXPECT_EQ(shared.GetReferenceCount(), 1u);
    shared.Release();
    EXPECT_EQ(m_Allocator->Frees(), 1);
}

TEST(InternedNamesBeforeStartUp, TheEmptyNameNeedsNoTable)
{
    InternedName name;
    EXPECT_STREQ(name.Text(), "");
    EXPECT_FALSE(name.IsHeapCopy());
    // A clear low bit means that no heap block is held.
    EXPECT_EQ(name.GetRawWord() & 1u, 0u);
}
