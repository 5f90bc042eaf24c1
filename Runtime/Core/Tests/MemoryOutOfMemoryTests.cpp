// The out-of-memory report: its exact text, the memory overview, where it is
// printed and logged, and the option that makes a failure silent.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/OutOfMemoryReport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Beyond what the general allocators' 31-bit size word can hold.
const size_t kTooLargeForAHeader = size_t(1) << 31;
// Beyond what the C library can give.
const size_t kTooLargeForTheSystem = size_t(1) << 62;

// The attribute lets the compiler check the arguments against the format string. It stands on a
// separate declaration because GCC does not accept attributes on a function definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // One call yields at most 1023 characters; vsnprintf cuts longer text without an error.
    // Formatting a single allocator per call keeps the overview clear of that limit.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// The overview as it must read for the manager's allocators right now.
std::string ExpectedOverview()
{
    std::string text = "Memory overview\n\n";
    const MemoryManager& manager = AccessMemoryManager();
    // The counters are read at call time, so the expected text has to be built right after the
    // failure, before the test frees a labelled block or asks for another.
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        const BaseAllocator* a = manager.GetAllocator(i);
        // Each entry brings its own leading and trailing newline, which leaves an empty line
        // between two entries. The space before the last newline is part of the compared text.
        text += Format("\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->Name(), a->UsedBytes(),
                       a->PeakUsedBytes(), a->ReservedBytes());
    }
    return text;
}

// `align` and `label` are what the report must show, not always what the caller passed: a request
// with alignment 8 is reported with 16, and one under kMemTempAlloc as Default.
std::string ExpectedReport(size_t size, int align, const char* label, int line, const char* file)
{
    return "Could not allocate memory: System out of memory!\n" +
           Format("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, align, label) +
           Format("Allocation happend at: Line:%d in %s\n", line, file) + ExpectedOverview();
}

// Gives each test an initialised runtime with one live block under kMemTexture and one under
// kMemBaseObject. Tests that count output create their LogCapture in the body, after SetUp, so
// output from setting up is not counted.
class MemoryOutOfMemory : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the allocations: a failure ahead of initialisation gives no report, as
        // the last test of this suite shows.
        RuntimeInitialize();
        // Some live blocks so the overview has numbers to show.
        m_Texture = AllocateWithLabel(5000, 16, kMemTexture, kAllocateOptionNone, "", __LINE__);
        m_Object = AllocateWithLabel(300, 16, kMemBaseObject, kAllocateOptionNone, "", __LINE__);
    }
    void TearDown() override
    {
        // gtest calls TearDown after a fatal failure in the body too, so the blocks are given back
        // either way, each under the label it was allocated with.
        FreeWithLabel(m_Texture, kMemTexture);
        FreeWithLabel(m_Object, kMemBaseObject);
    }

    // The report's own console print and its one log entry (which the log
    // prints on the console in turn).
    static void ExpectOneReport(const TestSupport::LogCapture& capture, const std::string& expected)
    {
        // Guards the indexing below. A failing ASSERT leaves only this helper, so the calling test
        // runs on and still reaches its own clean-up.
        ASSERT_EQ(2u, capture.Console().size());
        EXPECT_EQ(expected, capture.Console()[0].text);
        // Position 0 means the print begins with the report; what the log adds after it is left
        // open.
        EXPECT_EQ(0u, capture.Console()[1].text.find(expected));
        ASSERT_EQ(1u, capture.Count());
        EXPECT_EQ(expected, capture.Entries()[0].message);
        EXPECT_EQ(kLogModeOutOfMemory, capture.Entries()[0].mode);
        // Pins the number too: a changed constant would pass the line above but not this one.
        EXPECT_EQ(0x8011, capture.Entries()[0].mode);
        // The place of the allocation is told in the message text alone; the entry's file field
        // stays empty.
        EXPECT_EQ("", capture.Entries()[0].file);
    }

    void* m_Texture = nullptr;
    void* m_Object = nullptr;
};
} // namespace

namespace
{
// Script log receiver: notes whether it ran inside the failed allocation.
bool g_OutOfMemoryInsideAllocation = false;
// Pairs each message with the flag's value at the moment it arrived. The text is copied into a
// string, so the checks do not rely on the callback's pointer after it has returned.
std::vector<std::pair<std::string, bool>> g_OutOfMemoryScript;
void OutOfMemoryScriptCallback(const char* message, const char*, LogKind)
{
    g_OutOfMemoryScript.push_back({message, g_OutOfMemoryInsideAllocation});
}
} // namespace

// A script handler may destroy what the allocating code still uses: the
// report reaches it at the thread's next entry, after the allocation
// returned, word for word; the console and the log get it at once.
TEST_F(MemoryOutOfMemory, ReportReachesScriptsAfterTheAllocationReturned)
{
    TestSupport::LogCapture capture;
    g_OutOfMemoryScript.clear();
    SetScriptLogCallback(&OutOfMemoryScriptCallback, true);
    // The flag is up around this one call only, so a handler run from inside it would record true.
    g_OutOfMemoryInsideAllocation = true;
    void* p = AllocateWithLabel(kTooLargeForAHeader, 16, kMemTexture, kAllocateOptionNone, "Upload.cpp", 77);
    g_OutOfMemoryInsideAllocation = false;
    EXPECT_EQ(nullptr, p);
    const std::string expected = ExpectedReport(kTooLargeForAHeader, 16, "Texture", 77, "Upload.cpp");
    ExpectOneReport(capture, expected);
    EXPECT_TRUE(g_OutOfMemoryScript.empty()) << "the script handler ran inside the allocation";

    // This is the thread's next entry: the held report goes to the handler first and this message
    // second, which makes the two records checked below.
    LogString("after the allocation");
    // The callback is removed before the assertions, because a failing ASSERT would leave the test
    // with it still installed for later ones.
    SetScriptLogCallback(nullptr, false);
    ASSERT_EQ(2u, g_OutOfMemoryScript.size());
    EXPECT_EQ(expected, g_OutOfMemoryScript[0].first);
    EXPECT_FALSE(g_OutOfMemoryScript[0].second);
    EXPECT_EQ("after the allocation", g_OutOfMemoryScript[1].first);
}

TEST_F(MemoryOutOfMemory, ReportWordForWord)
{
    TestSupport::LogCapture capture;
    void* p = AllocateWithLabel(kTooLargeForAHeader, 8, kMemTexture, kAllocateOptionNone, "Renderer.cpp", 1234);
    EXPECT_EQ(nullptr, p);
    ExpectOneReport(capture, ExpectedReport(kTooLargeForAHeader, 16, "Texture", 1234, "Renderer.cpp"));
}

// The overview's figures are the allocators' own, taken over the whole
// process: they are checked against what the allocators held before.
class MemoryOutOfMemoryOverview : public MemoryOutOfMemory
{
protected:
    // What the graphics and game object allocators held before the fixture's
    // blocks: start-up callbacks of the linked modules may hold some.
    void SetUp() override
    {
        // The figures need the allocators to exist and must be read before the base class adds its
        // blocks. The base SetUp initialises again, so this relies on a repeated call being
        // harmless.
        RuntimeInitialize();
        m_GfxBefore = Figures(kMemTexture);
        m_ObjectBefore = Figures(kMemBaseObject);
        MemoryOutOfMemory::SetUp();
    }

    struct AllocatorFigures
    {
        size_t used;
        size_t peak;
        size_t reserved;
    };
    // Returns copies of the counters, so later allocations do not alter the snapshot. The
    // allocator is not checked for null, so pass only labels that have one.
    static AllocatorFigures Figures(MemoryLabel label)
    {
        const BaseAllocator* allocator = AccessMemoryManager().AllocatorForLabel(label);
        return {allocator->UsedBytes(), allocator->PeakUsedBytes(), allocator->ReservedBytes()};
    }
    // The overview line of an allocator after a block of `size` was added.
    static std::string LineWith(const char* name, const AllocatorFigures& before, size_t size)
    {
        // With nothing held before, a block of 5000 gives used 5000, peak 5000 and reserved 5019.
        // With 100 used and a peak of 9000 before, used becomes 5100 while the peak stays 9000.
        const size_t used = before.used + size;
        return Format("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", name, used, std::max(before.peak, used),
                      before.reserved + size + 19);
    }

    AllocatorFigures m_GfxBefore{};
    AllocatorFigures m_ObjectBefore{};
};

TEST_F(MemoryOutOfMemoryOverview, ListsTheFiveAllocatorsInOrder)
{
    TestSupport::LogCapture capture;
    // The refused request must not count in any figure: LineWith expects the fixture's blocks
    // alone on top of the earlier state.
    EXPECT_EQ(nullptr, AllocateWithLabel(kTooLargeForAHeader, 16, kMemDefault, kAllocateOptionNone, "", 7));
    ASSERT_FALSE(capture.Console().empty());
    const std::string report = capture.Console()[0].text;

    const char* const order[] = {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    size_t at = report.find("Memory overview\n\n");
    ASSERT_NE(std::string::npos, at);
    for (const char* name : order)
    {
        const size_t found = report.find(std::string("\n[ ") + name + " ]", at);
        ASSERT_NE(std::string::npos, found) << name;
        // The next search starts past this match, so a name that stands earlier in the report is
        // not found and the order is checked along with the presence.
        at = found + 1;
    }
    size_t lines = 0;
    // Counts the entries by their opening, so an allocator beyond the named ones would show as a
    // sixth.
    for (size_t pos = report.find("\n[ "); pos != std::string::npos; pos = report.find("\n[ ", pos + 1))
        ++lines;
    EXPECT_EQ(5u, lines);
    EXPECT_EQ(std::string::npos, report.find("ALLOC_FALLBACK"));
    EXPECT_EQ(std::string::npos, report.find("ALLOC_TEMP_THREAD"));
    // The live blocks of the fixture show in their allocators' lines.
    EXPECT_NE(std::string::npos, report.find(LineWith("ALLOC_GFX", m_GfxBefore, 5000))) << report;
    EXPECT_NE(std::string::npos, report.find(LineWith("ALLOC_GAMEOBJECT", m_ObjectBefore, 300))) << report;
}

TEST_F(MemoryOutOfMemory, SilentOptionReturnsNullWithoutAWord)
{
    TestSupport::LogCapture capture;
    EXPECT_EQ(nullptr, AllocateWithLabel(kTooLargeForAHeader, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory,
                                         "", __LINE__));
    EXPECT_EQ(nullptr, AllocateWithLabel(kTooLargeForTheSystem, 16, kMemNewDelete,
                                         kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    void* p = AllocateWithLabel(64, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    // The third way to fail: a resize. It leaves the old block alive, which is why p is still
    // freed at the end.
    EXPECT_EQ(nullptr, ReallocateWithLabel(p, kTooLargeForAHeader, 16, kMemDefault,
                                           kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    EXPECT_TRUE(capture.Console().empty());
    EXPECT_TRUE(capture.Entries().empty());
    FreeWithLabel(p, kMemDefault);
}

TEST_F(MemoryOutOfMemory, SystemRefusalIsReported)
{
    TestSupport::LogCapture capture;
    // The alignment of 32 must appear unchanged, unlike the 8 that is reported as 16 above.
    EXPECT_EQ(nullptr, AllocateWithLabel(kTooLargeForTheSystem, 32, kMemNewDelete, kAllocateOptionNone, "Big.cpp", 9));
    ExpectOneReport(capture, ExpectedReport(kTooLargeForTheSystem, 32, "NewDelete", 9, "Big.cpp"));
}

TEST_F(MemoryOutOfMemory, FailedGlobalNewReturnsNull)
{
#if defined(__clang__) && __clang_major__ < 17
    // Such a compiler has no -fcheck-new: it takes operator new's result to
    // be non-null and may drop the comparison below.
    GTEST_SKIP() << "this compiler assumes that operator new never returns null";
#endif
    TestSupport::LogCapture capture;
    void* p = ::operator new(kTooLargeForTheSystem);
    EXPECT_EQ(nullptr, p);
    ExpectOneReport(capture, ExpectedReport(kTooLargeForTheSystem, 16, "NewDelete", 0, "Overloaded New"));

    // ExpectOneReport wants exactly one entry and two prints, so the first report has to go before
    // the second failure. The nothrow form is reported like the plain one.
    capture.Clear();
    EXPECT_EQ(nullptr, ::operator new[](kTooLargeForTheSystem, std::nothrow));
    ExpectOneReport(capture, ExpectedReport(kTooLargeForTheSystem, 16, "NewDelete", 0, "Overloaded New[]"));
}

TEST_F(MemoryOutOfMemory, TempAllocFailureIsReportedAsDefault)
{
    TestSupport::LogCapture capture;
    EXPECT_EQ(nullptr, AllocateWithLabel(kTooLargeForAHeader, 16, kMemTempAlloc, kAllocateOptionNone, "", 55));
    ExpectOneReport(capture, ExpectedReport(kTooLargeForAHeader, 16, "Default", 55, ""));
}

TEST_F(MemoryOutOfMemory, FailedReallocateKeepsTheOldBlock)
{
    // The new/delete case takes the far larger size because the 31-bit limit belongs to the
    // general allocators; there the system itself has to refuse.
    const struct
    {
        MemoryLabel label;
        size_t size;
        const char* name;
    } cases[] = {
        {kMemDefault, kTooLargeForAHeader, "Default"},
        {kMemGeometry, kTooLargeForAHeader, "Geometry"},
        {kMemNewDelete, kTooLargeForTheSystem, "NewDelete"},
    };
    for (const auto& c : cases)
    {
        void* p = AllocateWithLabel(128, 16, c.label, kAllocateOptionNone, "", __LINE__);
        std::memset(p, 0x5A, 128);
        // Looked up before the failure, so the check below asks the original owner and not
        // whichever allocator answers afterwards.
        BaseAllocator* owner = AccessMemoryManager().FindOwningAllocator(p);
        TestSupport::LogCapture capture;
        EXPECT_EQ(nullptr, ReallocateWithLabel(p, c.size, 16, c.label, kAllocateOptionNone, "Resize.cpp", 77));
        ExpectOneReport(capture, ExpectedReport(c.size, 16, c.name, 77, "Resize.cpp"));
        EXPECT_TRUE(owner->OwnsBlock(p)) << c.name;
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(0x5A, static_cast<unsigned char*>(p)[i]) << c.name;
        FreeWithLabel(p, c.label);
    }
}

TEST_F(MemoryOutOfMemory, FailedMoveToAnotherAllocatorKeepsTheOldBlock)
{
    void* p = AllocateWithLabel(128, 16, kMemNewDelete, kAllocateOptionNone, "", __LINE__);
    std::memset(p, 0x3C, 128);
    TestSupport::LogCapture capture;
    // The block lives in the new/delete allocator and the new label belongs to another, so this
    // resize would be a move. The destination refuses before the source may be touched.
    EXPECT_EQ(nullptr, ReallocateWithLabel(p, kTooLargeForAHeader, 16, kMemTexture, kAllocateOptionNone, "", 12));
    ExpectOneReport(capture, ExpectedReport(kTooLargeForAHeader, 16, "Texture", 12, ""));
    EXPECT_STREQ("IOS new_delete", OwnerName(p));
    EXPECT_EQ(0x3C, static_cast<unsigned char*>(p)[127]);
    // The block never moved, so it goes back under its old label, not under kMemTexture.
    FreeWithLabel(p, kMemNewDelete);
}

TEST_F(MemoryOutOfMemory, CustomLabelsAreNamedCustom)
{
    // An allocator that never has memory, registered for a custom label.
    struct EmptyAllocator : BaseAllocator
    {
        EmptyAllocator() : BaseAllocator("EMPTY") {}
        void* Allocate(size_t, int) override { return nullptr; }
        void Deallocate(void*) override {}
        bool OwnsBlock(const void*) const override { return false; }
    };
    // A local object the manager can reach while it is registered. It must be unregistered before
    // this scope ends, so put no ASSERT of the test's own between the two calls.
    EmptyAllocator empty;
    ASSERT_TRUE(MemoryManager::RegisterCustomLabelAllocator(static_cast<MemoryLabel>(120), &empty));
    TestSupport::LogCapture capture;
    EXPECT_EQ(nullptr, AllocateWithLabel(64, 16, static_cast<MemoryLabel>(120), kAllocateOptionNone, "", 3));
    ExpectOneReport(capture, ExpectedReport(64, 16, "Custom", 3, ""));
    EXPECT_TRUE(MemoryManager::UnregisterCustomLabelAllocator(static_cast<MemoryLabel>(120)));
}

TEST_F(MemoryOutOfMemory, AppendMemoryOverviewAddsToTheText)
{
    ScratchString text("before\n");
    AppendMemoryOverview(text);
    EXPECT_EQ("before\n" + ExpectedOverview(), std::string(text.c_str()));
}

// Uses no fixture, so the runtime is not initialised here. Run after a fixture test in the same
// process, the first request would be reported and the test would fail.
TEST(MemoryOutOfMemoryBeforeSetUpIsolatedTest, FallbackFailureGivesNoReport)
{
    TestSupport::LogCapture capture;
    EXPECT_EQ(nullptr, AllocateWithLabel(kTooLargeForAHeader, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
    EXPECT_EQ(nullptr, AllocateWithLabel(kTooLargeForTheSystem, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
    // Other console output is allowed; only the report's opening words are barred. The log, in
    // contrast, must stay empty.
    for (const TestSupport::PrintedText& printed : capture.Console())
        EXPECT_EQ(std::string::npos, printed.text.find("Could not allocate memory")) << printed.text;
    EXPECT_TRUE(capture.Entries().empty());
}
