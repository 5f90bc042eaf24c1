/*
 * Pins down the copy-on-write behaviour of the engine's strings by looking past their interface,
 * into the header that sits right before the characters. The tests follow buffer addresses, which
 * show who shares with whom, the header's reference count, and capacities, which show the growth
 * rule. Where that is not enough, a string kind with its own label sends its requests to an
 * allocator that counts them. The fixture starts the runtime before each test, since the strings
 * draw their memory from the engine's memory manager.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
class EngineStringTest : public testing::Test
{
protected:
    // Runs before every test of the fixture with no matching cleanup here, so repeated calls in
    // one process have to be accepted.
    void SetUp() override { RuntimeInitialize(); }
};

template<typename S>
const EngineStringHeader* HeaderOf(const S& s)
{
    // Relies on the header ending exactly where the characters begin; any padding between them
    // would make the header checks read the wrong bytes.
    return reinterpret_cast<const EngineStringHeader*>(s.c_str() - sizeof(EngineStringHeader));
}

// Counts the owners beyond the first: 0 means a sole owner, 2 means three. A buffer that may not
// be shared holds -1.
template<typename S>
int32_t RefCount(const S& s)
{
    return HeaderOf(s)->refCount.load();
}

// Serves a custom label and records every request it gets.
class RecordingAllocator : public BaseAllocator
{
public:
    RecordingAllocator() : BaseAllocator("Recording") {}
    void* Allocate(size_t size, int align) override
    {
        ++allocations;
        lastSize = size;
        lastAlign = align;
        // aligned_alloc wants a size that is a multiple of the alignment, so the request is
        // rounded up: 35 bytes become 50 / 16 * 16 = 48. lastSize keeps the unrounded 35.
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void Deallocate(void* p) override
    {
        ++frees;
        std::free(p);
    }
    bool OwnsBlock(const void*) const override { return true; }

    int allocations = 0;
    int frees = 0;
    size_t lastSize = 0;
    int lastAlign = 0;
};

// The label is part of the string's type, so RecordedString sends its requests to whichever
// allocator is registered for this value.
constexpr MemoryLabel kRecordingLabel = static_cast<MemoryLabel>(200);
typedef BasicEngineString<kRecordingLabel> RecordedString;
} // namespace

TEST_F(EngineStringTest, CopiesShareOneBufferUntilOneWrites)
{
    EngineString a("shared text");
    EngineString b = a;
    EngineString c;
    c = b;
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), c.c_str());
    EXPECT_EQ(2, RefCount(a)); // three owners
    EXPECT_TRUE(a.IsShared());

    // Writing detaches the writer: b moves to a buffer of its own, and the count of the one it
    // leaves drops from 2 to 1.
    b += "!";
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_EQ("shared text", a);
    EXPECT_EQ("shared text!", b);
    EXPECT_EQ(1, RefCount(a));

    // The non-const index operator hands out a writable reference, so c has to detach before the
    // assignment happens.
    c[0] = 'S';
    EXPECT_EQ("shared text", a);
    EXPECT_EQ("Shared text", c);
    EXPECT_EQ(0, RefCount(a));
    EXPECT_FALSE(a.IsShared());
}

TEST_F(EngineStringTest, WritableAccessStopsSharing)
{
    EngineString a("abc");
    // A writable pointer may be used at any later time, so the buffer is marked -1, and copying
    // the string then duplicates the characters instead of sharing them.
    char* p = a.data();
    EXPECT_EQ(-1, RefCount(a));
    const EngineString copy = a;
    // The copy must not see writes through the pointer handed out earlier.
    EXPECT_NE(a.c_str(), copy.c_str());
    p[0] = 'X';
    EXPECT_EQ("Xbc", a);
    EXPECT_EQ("abc", copy);
    EXPECT_EQ(0, RefCount(copy));
}

TEST_F(EngineStringTest, MovingLeavesTheSourceEmpty)
{
    EngineString a("moved text");
    const char* buffer = a.c_str();
    // A move hands the buffer over without counting a new owner, which is why the count is still 0
    // after two moves.
    EngineString b(std::move(a));
    EXPECT_EQ(buffer, b.c_str());
    EXPECT_TRUE(a.empty());
    EngineString c;
    c = std::move(b);
    EXPECT_EQ(buffer, c.c_str());
    EXPECT_EQ(0, RefCount(c));
}

TEST_F(EngineStringTest, EmptyStringsOfEveryKindShareOneRepresentation)
{
    EngineString a;
    EngineString b("");
    StaticEngineString c;
    ScratchString d("x");
    // Strings that become empty, by clear() or by erasing everything from position 0, must return
    // to the common representation and not keep an empty buffer.
    d.clear();
    EngineString e("abc");
    e.erase(0);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), static_cast<const void*>(c.c_str()));
    EXPECT_EQ(a.c_str(), d.c_str());
    EXPECT_EQ(a.c_str(), e.c_str());
    EXPECT_STREQ("", a.c_str());
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(0u, a.capacity());
    {
        // A hundred copies are made and destroyed; if they were counted, an imbalance would show
        // in the count read below.
        std::vector<EngineString> many(100, a);
    }
    EXPECT_STREQ("", a.c_str());
    EXPECT_EQ(0, RefCount(a)); // never counted
}

TEST_F(EngineStringTest, BufferHoldsHeaderCharactersAndTerminator)
{
    EngineString s("hello");
    const EngineStringHeader* header = HeaderOf(s);
    // The header sits on a 16-byte boundary, and its length and capacity leave out the terminator.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(header) % 16);
    EXPECT_EQ(5u, header->length);
    EXPECT_EQ(5u, header->capacity);
    EXPECT_EQ('\0', s.c_str()[5]);
}

TEST_F(EngineStringTest, BuffersAreChargedToTheKindsLabel)
{
    MemoryManager& manager = AccessMemoryManager();
    const EngineString ordinary("ordinary");
    const StaticEngineString lasting("lasting");
    const ScratchString scratch("scratch");
    EXPECT_TRUE(manager.AllocatorForLabel(kMemString)->OwnsBlock(HeaderOf(ordinary)));
    // Static strings live in the fallback allocator, which outlives the others.
    EXPECT_TRUE(manager.GetFallbackAllocator()->OwnsBlock(HeaderOf(lasting)));
    EXPECT_TRUE(manager.AllocatorForLabel(kMemTempAlloc)->OwnsBlock(HeaderOf(scratch)));
}

TEST_F(EngineStringTest, OneBufferPerRepresentationFreedByTheLastOwner)
{
    RecordingAllocator recorder;
    // Has to come before the first RecordedString. The strings live in an inner scope, so their
    // buffers are returned while the recorder still exists and is registered.
    ASSERT_TRUE(MemoryManager::RegisterCustomLabelAllocator(kRecordingLabel, &recorder));
    {
        RecordedString a("0123456789");
        EXPECT_EQ(1, recorder.allocations);
        EXPECT_EQ(24u + 10 + 1, recorder.lastSize);
        EXPECT_EQ(16, recorder.lastAlign);
        {
            RecordedString b = a;
            RecordedString c = b;
            EXPECT_EQ(1, recorder.allocations);
            c += "x"; // copy on write
            EXPECT_EQ(2, recorder.allocations);
            // Eleven characters do not fit into 10, so the detached buffer gets the doubled
            // capacity: 24 header bytes, 20 characters and the terminator make 45.
            EXPECT_EQ(24u + 20 + 1, recorder.lastSize);
        }
        EXPECT_EQ(1, recorder.frees); // c's buffer; a and b still share theirs
        RecordedString empty;
        RecordedString emptyCopy = empty;
        EXPECT_EQ(2, recorder.allocations);
    }
    // The second free comes from a, the last owner of the first buffer; the empty strings had
    // nothing to return.
    EXPECT_EQ(2, recorder.frees);
    // It claims every block, so it must not outlive the test in the manager.
    EXPECT_TRUE(MemoryManager::UnregisterCustomLabelAllocator(kRecordingLabel));
}

TEST_F(EngineStringTest, GrowthAtLeastDoublesAndLargeBuffersEndOnAPage)
{
    struct Case { size_t initial; size_t initialCapacity; size_t appended; size_t expectedCapacity; };
    // The block is reckoned as capacity + 57, and above 4096 it is rounded up to whole pages. From
    // 4039, one more character doubles the capacity to 8078; 8078 + 57 = 8135 is rounded to 8192,
    // which leaves a capacity of 8135.
    const Case cases[] = {
        {10, 10, 1, 20},                   // doubled
        {10, 10, 30, 40},                  // more than double: exactly what is asked
        {1000, 1000, 1, 2000},             // 2000 + 57 stays within a page
        {4039, 4039, 1, 8192 - 57},        // 4039 + 57 is one page exactly; the doubling is rounded to two
        {2100, 2100, 1, 8192 - 57},        // 4200 + 57 rounded to two pages
        {5000, 8192 - 57, 6000, 16384 - 57}, // a new large string is rounded too
    };
    for (const Case& c : cases)
    {
        EngineString s(c.initial, 'a');
        ASSERT_EQ(c.initialCapacity, s.capacity()) << c.initial;
        s.append(c.appended, 'b');
        EXPECT_EQ(c.expectedCapacity, s.capacity()) << c.initial << " + " << c.appended;
        EXPECT_EQ(c.initial + c.appended, s.size());
        // The 57 of the table taken apart: terminator, 24 header bytes and 32 more.
        const size_t block = s.capacity() + 1 + 24 + 32;
        if (block > 4096)
        {
            EXPECT_EQ(0u, block % 4096);
        }
    }

    // Appending one character at a time reallocates only a logarithmic number of times.
    EngineString s;
    // Starts at the address of the shared empty representation, so the first character already
    // counts as a reallocation.
    const char* last = s.c_str();
    int reallocations = 0;
    for (int i = 0; i < 100000; ++i)
    {
        s.push_back(static_cast<char>('a' + i % 26));
        if (s.c_str() != last)
        {
            ++reallocations;
            last = s.c_str();
        }
    }
    // Plain doubling from 1 to 131072 takes 18 buffers, so 20 leaves a little room, while growth
    // by a fixed step would far exceed it.
    EXPECT_LE(reallocations, 20);
    EXPECT_EQ(100000u, s.size());
    EXPECT_EQ('a' + 99999 % 26, s.back());
}

TEST_F(EngineStringTest, CopyBetweenKindsTakesItsOwnBuffer)
{
    EngineString a("between kinds");
    // Each kind has its own label, so a buffer cannot pass from one kind to another. Even d, of
    // the same kind as a, gets new characters because it is copied from c.
    StaticEngineString b = a;
    ScratchString c = b;
    EngineString d = c;
    EXPECT_NE(static_cast<const void*>(a.c_str()), static_cast<const void*>(b.c_str()));
    EXPECT_NE(static_cast<const void*>(b.c_str()), static_cast<const void*>(c.c_str()));
    EXPECT_NE(a.c_str(), d.c_str());
    EXPECT_EQ("between kinds", d);
    EXPECT_EQ(0, RefCount(a));
}

TEST_F(EngineStringTest, EditingOperations)
{
    EngineString s("hello world");
    EXPECT_EQ(6u, s.find("world"));
    EXPECT_EQ(EngineString::npos, s.find("xyz"));
    EXPECT_EQ(9u, s.rfind('l'));
    EXPECT_EQ("world", s.substr(6));
    EXPECT_EQ("lo w", s.substr(3, 4));
    // A start past the end gives an empty string, not an error.
    EXPECT_EQ("", s.substr(100));

    s.insert(5, ",");
    EXPECT_EQ("hello, world", s);
    s.insert(0, ">> ");
    // A position past the end is taken as the end, so the mark lands after the last character.
    s.insert(1000, "!");
    EXPECT_EQ(">> hello, world!", s);
    s.erase(0, 3);
    s.erase(5, 1);
    EXPECT_EQ("hello world!", s);
    s.erase(s.size() - 1);
    EXPECT_EQ("hello world", s);
    s.resize(5);
    EXPECT_EQ("hello", s);
    s.resize(7, '.');
    EXPECT_EQ("hello..", s);
    s.pop_back();
    EXPECT_EQ("hello.", s);
    s = "replaced";
    EXPECT_EQ("replaced", s);
    EXPECT_EQ(8u, std::strlen(s.c_str()));

    const EngineString joined = EngineString("a") + "b" + 'c' + EngineString("d");
    EXPECT_EQ("abcd", joined);
}

TEST_F(EngineStringTest, AppendingAndAssigningPartsOfItself)
{
    EngineString s("abc");
    s.append(s.c_str(), s.size());
    EXPECT_EQ("abcabc", s);
    // Force a reallocation while the source lies in the old buffer.
    s.append(s.c_str() + 1, 4);
    EXPECT_EQ("abcabcbcab", s);
    // Source and target overlap in one buffer: characters 3 to 5 move to the front.
    s.assign(s.c_str() + 3, 3);
    EXPECT_EQ("abc", s);
    // Making room shifts the tail, and with it the source's second character. The inserted text
    // must still be the old "ab", which gives a + ab + bc.
    s.insert(1, std::string_view(s.c_str(), 2));
    EXPECT_EQ("aabbc", s);
    s = s;
    EXPECT_EQ("aabbc", s);
}

// A count that went negative on its way in (a script's -1 or -2 as a size)
// must not wrap the new length to a small one: the request is refused with
// one error and the text stays as it was, shared or not.
TEST_F(EngineStringTest, AppendingMoreCharactersThanAStringCanHoldIsRefused)
{
    // Added to the length 3, the first three counts wrap to 2, 1 and 0, each looking like a
    // harmless shrink. The last does not wrap and must be refused for its size alone.
    const size_t counts[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 2, (size_t(1) << 48) + 1};
    for (const size_t count : counts)
    {
        for (const bool shared : {false, true})
        {
            TestSupport::LogCapture log;
            EngineString s("abc");
            // With a second owner the append would have to detach first, so the refusal is checked
            // on that path too.
            const EngineString copy = shared ? s : EngineString();
            s.append(count, 'x');
            EXPECT_EQ("abc", s) << count << (shared ? " shared" : "");
            EXPECT_EQ(std::vector<std::string>{"String too long: the requested length cannot be allocated"},
                      log.Errors())
                << count << (shared ? " shared" : "");
        }
    }
}

TEST_F(EngineStringTest, ComparesAndHashesByContent)
{
    const EngineString a("apple");
    const EngineString b("banana");
    const StaticEngineString a2("apple");
    EXPECT_TRUE(a == "apple");
    EXPECT_TRUE(a == std::string_view("apple"));
    EXPECT_TRUE(a == EngineString(a2));
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > "apple");
    EXPECT_FALSE(a != "apple");
    EXPECT_EQ(0, a.compare("apple"));
    EXPECT_LT(a.compare("b"), 0);

    std::unordered_set<EngineString> set;
    set.insert(a);
    // Equal text in a different buffer must hash and compare as the same key, so the set does not
    // grow.
    set.insert(EngineString("apple"));
    set.insert(b);
    EXPECT_EQ(2u, set.size());
    EXPECT_EQ(1u, set.count(EngineString("banana")));

    // Bytes after a NUL count too.
    EXPECT_FALSE(EngineString("a\0b", 3) == EngineString("a\0c", 3));
    // The explicit length keeps the characters after the NUL, where measuring the literal would
    // stop at 1.
    EXPECT_EQ(3u, EngineString("a\0b", 3).size());
}

TEST_F(EngineStringTest, CopiesMayBeReleasedOnManyThreads)
{
    const EngineString original(std::string(200, 'z'));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&original] {
            for (int i = 0; i < 20000; ++i)
            {
                EngineString copy = original;
                EngineString other = copy;
                if (other.size() != 200)
                    std::abort();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Read after the joins, when every copy is gone: a lost increment or decrement among the
    // 160,000 copies would leave another number.
    EXPECT_EQ(0, RefCount(original));
    EXPECT_EQ(std::string(200, 'z'), std::string_view(original));
}

TEST_F(EngineStringTest, ScratchStringsLiveOnTheThreadsStack)
{
    ScratchString a("first");
    ScratchString b("second");
    // b was allocated after a, so a is not the newest block when it grows and must not run into
    // b's characters.
    a += " grown beyond its first buffer";
    EXPECT_EQ("first grown beyond its first buffer", a);
    EXPECT_EQ("second", b);
}

TEST_F(EngineStringTest, FormatScratchStringCutsAt10239Characters)
{
    EXPECT_EQ("7-seven", FormatScratchString("%d-%s", 7, "seven"));
    const std::string longText(20000, 'w');
    const ScratchString cut = FormatScratchString("%s", longText.c_str());
    EXPECT_EQ(10239u, cut.size());
    EXPECT_EQ(std::string_view(longText).substr(0, 10239), std::string_view(cut));
    EXPECT_TRUE(FormatScratchString("%s", "").empty());
}

TEST_F(EngineStringTest, FormatScratchStringCutsLongOutputBeforeAWholeLetter)
{
    // The kept length is 10,239 bytes; each letter starts `lead` bytes before the cut.
    struct Case
    {
        const char* name;
        std::string letter;
        // A letter longer than its lead crosses the cut and is dropped whole: 4 bytes with a lead
        // of 3 keep 10239 - 3 = 10236. With a lead of 4 it just fits and 10239 stay.
        size_t lead;
        size_t tailLength;
        size_t keptLength;
    };
    const Case cases[] = {
        {"2-byte letter split after 1", "\xC3\xA9", 1, 500, 10238},
        {"2-byte letter split after 1, nothing after it", "\xC3\xA9", 1, 0, 10238},
        {"3-byte letter split after 2", "\xE2\x82\xAC", 2, 500, 10237},
        {"4-byte letter split after 1", "\xF0\x9F\x98\x80", 1, 500, 10238},
        {"4-byte letter split after 3", "\xF0\x9F\x98\x80", 3, 500, 10236},
        {"4-byte letter ending at the cut", "\xF0\x9F\x98\x80", 4, 500, 10239},
        {"4-byte letter ending the whole text at the cut", "\xF0\x9F\x98\x80", 4, 0, 10239},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string padding(10239 - c.lead, 'a');
        const std::string tail(c.tailLength, 'b');
        const std::string full = padding + c.letter + tail;
        const ScratchString cut = FormatScratchString("%s%s%s", padding.c_str(), c.letter.c_str(), tail.c_str());
        EXPECT_EQ(full.substr(0, c.keptLength), std::string_view(cut));
    }
}
